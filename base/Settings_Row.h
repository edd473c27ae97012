#pragma once

#include <QString>

// One row of table Settings, by name (the rows beyond the 19 of the configuration file's fields).
struct Settings_Row {
    QString name;
    QString text;
    qint64 integer = 0;
};
