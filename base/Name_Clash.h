#pragma once

#include <QString>
#include <QStringList>

// Two rooms or two devices of the same name show as two identical rows; the program allows it
// but asks first. Names match whatever their case and surrounding spaces.
// The position in `names` of another entry called `name` (the entry at `except`, the one being
// renamed, does not count); -1 when none.
int Name_Clash(const QStringList &names, const QString &name, int except = -1);
