#pragma once

#include <QDateTime>
#include <QString>

// Date and time put in front of every event and mail text: "7.3.2024 - 08:05 - ".
QString Sample_Header(const QDateTime &time);
