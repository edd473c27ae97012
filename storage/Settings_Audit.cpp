/*
 * Records what a settings save really changed by comparing the whole Settings table before and
 * after it. Write drives the sequence on one query: snapshot, the caller's write, second snapshot,
 * then one audit row per difference from Changes. The commit comes last, so a failure at any step
 * undoes the settings and their audit rows together.
 */
#include "storage/Settings_Audit.h"

#include "storage/Audit_Actions.h"
#include "storage/Audit_Trail.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
// The column that changed tells what the key holds; a key whose two columns both changed shows both.
QString shown(const Settings_Audit::Value &v, bool text, bool integer) {
    // A row going from "08:00" with 0 to "09:00" with 1 shows as "08:00 | 0" and "09:00 | 1"; had
    // the integer stayed 0, just the two times would show.
    if (text && integer)
        return v.text + QStringLiteral(" | ") + QString::number(v.integer);
    return text ? v.text : QString::number(v.integer);
}
} // namespace

bool Settings_Audit::Read(QSqlQuery &query, Snapshot &snapshot) {
    snapshot.clear();
    if (!query.exec(QStringLiteral("SELECT NAME, VALUE_TEXT_1, VALUE_INTEGER_1 FROM Settings ORDER BY ID")))
        return false;
    // If a name occurs twice, the row with the higher ID replaces the earlier one in the map.
    while (query.next())
        snapshot.insert(query.value(0).toString(),
                        Value{query.value(1).toString(), query.value(2).toLongLong()});
    query.finish();
    return true;
}

bool Settings_Audit::Is_Secret(const QString &name) {
    return name.contains(QLatin1String("PASSWORD"), Qt::CaseInsensitive);
}

QVector<Audit_Entry> Settings_Audit::Changes(const Snapshot &before, const Snapshot &after,
                                             const QString &who, const QDateTime &at) {
    QVector<Audit_Entry> changes;
    for (auto it = after.constBegin(); it != after.constEnd(); ++it) {
        const bool existed = before.contains(it.key());
        // For a missing key value() gives an empty text and 0, which a new row may hold too;
        // `existed` tells the two cases apart.
        const Value old = before.value(it.key());
        if (existed && old == it.value())
            continue;
        Audit_Entry e{at,        who,      QLatin1String(Audit_Actions::kSettingChanged), it.key(), QString(),
                      QString(), QString()};
        if (Is_Secret(it.key())) {
            e.new_value = QLatin1String(Audit_Actions::kChanged);
        } else {
            // A new row counts as changed in both columns, so its new value shows both, while its
            // old value stays empty.
            const bool text = !existed || old.text != it.value().text;
            const bool integer = !existed || old.integer != it.value().integer;
            if (existed)
                e.old_value = shown(old, text, integer);
            e.new_value = shown(it.value(), text, integer);
        }
        changes.append(e);
    }
    return changes;
}

bool Settings_Audit::Write(QSqlDatabase &db, const QString &who,
                           const std::function<bool(QSqlQuery &)> &write, QSqlError *error,
                           QVector<Audit_Row> *written) {
    if (!db.transaction()) {
        if (error)
            *error = db.lastError();
        return false;
    }
    bool ok = false;
    QVector<Audit_Row> rows;
    {
        // The query is finished and destroyed before commit or rollback, since a statement still
        // active can make either fail in SQLite.
        QSqlQuery query(db);
        Snapshot before, after;
        ok = Read(query, before) && write(query) && Read(query, after);
        if (ok) {
            for (const Audit_Entry &e : Changes(before, after, who)) {
                Audit_Row row;
                if (!Audit_Trail::Append(query, e, &row)) {
                    ok = false;
                    break;
                }
                rows.append(row);
            }
        }
        // An error that `write` has already filled in is kept, so *error must come in invalid for
        // the query's own error to be reported.
        if (!ok && error && !error->isValid())
            *error = query.lastError();
        query.finish();
    }
    if (ok && !db.commit()) {
        if (error)
            *error = db.lastError();
        ok = false;
    }
    if (!ok) {
        db.rollback();
        // After a rollback the caller gets no rows, so it cannot announce changes that were never
        // stored.
        rows.clear();
    }
    if (written)
        *written = rows;
    return ok;
}
