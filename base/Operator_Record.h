#pragma once

#include <QString>

// One row of table Operators. The hash never leaves the storage and sign-in code: no screen, log,
// mail or configuration file (unless asked for) shows it.
struct Operator_Record {
    qint64 id = 0;
    QString login;
    QString full_name;
    QString role; // "operator" or "admin"
    QString password_hash;
    bool active = true;
    QString created_at; // ISO 8601 with the UTC offset
};
