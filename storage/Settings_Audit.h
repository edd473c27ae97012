#pragma once

#include "base/Audit_Entry.h"

#include <QMap>
#include <QString>
#include <QVector>
#include <functional>

class QSqlDatabase;
class QSqlError;
class QSqlQuery;

// A settings save as the audit trail records it: the Settings rows are read before and after the
// save inside its transaction, and each row whose stored value changed gives one "setting changed"
// row with the old and the new value. Any row counts, whoever added it. A password shows no value,
// not even a hash: only "changed".
class Settings_Audit {
public:
    struct Value {
        QString text;
        qint64 integer = 0;
        bool operator==(const Value &o) const { return text == o.text && integer == o.integer; }
        bool operator!=(const Value &o) const { return !(*this == o); }
    };
    using Snapshot = QMap<QString, Value>; // by NAME

    // Every row of table Settings; false when it cannot be read.
    static bool Read(QSqlQuery &query, Snapshot &snapshot);
    // The changes from `before` to `after`, in key-name order.
    static QVector<Audit_Entry> Changes(const Snapshot &before, const Snapshot &after, const QString &who,
                                        const QDateTime &at = QDateTime());
    static bool Is_Secret(const QString &name);
    // Runs `write` in one transaction together with the audit rows of what it changed: both land or
    // neither does. `written`: the audit rows, to be announced after the commit.
    static bool Write(QSqlDatabase &db, const QString &who, const std::function<bool(QSqlQuery &)> &write,
                      QSqlError *error, QVector<Audit_Row> *written);
};
