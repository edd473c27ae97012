#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

// One thing done on the site, as the audit trail records it. `who` is an operator's login, "admin"
// for the admin password or "system" for the program itself. An invalid `at` means now.
struct Audit_Entry {
    QDateTime at;
    QString who;
    QString action;
    QString object;
    QString old_value;
    QString new_value;
    QString reason;
};

// A row as it was written: the fields in their stored text and the chain's two hashes.
struct Audit_Row {
    qint64 id = 0;
    QString at; // ISO 8601 with the UTC offset
    QString who;
    QString action;
    QString object;
    QString old_value;
    QString new_value;
    QString reason;
    QString prev_hash;
    QString hash;
};

Q_DECLARE_METATYPE(Audit_Row)
