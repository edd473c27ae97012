/*
 * Keeps alarm rules in an SQL table, one row for a device and compartment, on a query the caller
 * supplies. The statements that read or write whole rows share one column list, whose order
 * fromRow and Save follow by position. The writing methods return false and pass on the database
 * error, while the reading ones fall back to a default rule or an empty list, so a failed read
 * looks like missing data.
 */
#include "storage/Alarm_Rules_Store.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

// Fails when the table already exists, so it is to be run only where the table is missing. The
// primary key is what lets Save replace a row instead of adding a second one.
const char *const Alarm_Rules_Store::kCreate =
    "CREATE TABLE Alarm_Rules ( ID_DEVICE INTEGER NOT NULL, COMPARTMENT INTEGER NOT NULL, ON_DELAY_S INTEGER "
    "NOT NULL DEFAULT 0, CUMULATIVE_S INTEGER NOT NULL DEFAULT 0, CUMULATIVE_WINDOW_S INTEGER NOT NULL "
    "DEFAULT "
    "0, DEADBAND REAL NOT NULL DEFAULT 0, DOOR_GRACE_S INTEGER NOT NULL DEFAULT 0, STARTUP_GRACE_S INTEGER "
    "NOT "
    "NULL DEFAULT 0, REPEAT_MIN INTEGER NOT NULL DEFAULT 0, ESCALATE_MIN INTEGER NOT NULL DEFAULT 0, "
    "OWN_LIMITS INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (ID_DEVICE, COMPARTMENT));";

namespace {
// The order is binding: fromRow reads values 0 to 10 by it and Save binds its 11 values in it. A
// new column needs a change in all three places.
const char *const kColumns =
    "ID_DEVICE, COMPARTMENT, ON_DELAY_S, CUMULATIVE_S, CUMULATIVE_WINDOW_S, DEADBAND, "
    "DOOR_GRACE_S, STARTUP_GRACE_S, REPEAT_MIN, ESCALATE_MIN, OWN_LIMITS";

Alarm_Rule fromRow(const QSqlQuery &q) {
    Alarm_Rule r;
    r.device_id = q.value(0).toInt();
    r.compartment = q.value(1).toInt();
    r.on_delay_s = q.value(2).toInt();
    r.cumulative_s = q.value(3).toInt();
    r.cumulative_window_s = q.value(4).toInt();
    r.deadband = q.value(5).toDouble();
    r.door_grace_s = q.value(6).toInt();
    r.startup_grace_s = q.value(7).toInt();
    r.repeat_min = q.value(8).toInt();
    r.escalate_min = q.value(9).toInt();
    r.own_limits = q.value(10).toInt() != 0;
    return r;
}

// Takes the error before the query is used again, as the next statement would overwrite it.
bool fail(QSqlQuery &q, QSqlError *error) {
    if (error)
        *error = q.lastError();
    return false;
}
} // namespace

Alarm_Rule Alarm_Rules_Store::Load(QSqlQuery &q, qint32 deviceId, int compartment) {
    Alarm_Rule none;
    none.device_id = deviceId;
    none.compartment = compartment;
    if (!q.prepare(QStringLiteral("SELECT %1 FROM Alarm_Rules WHERE ID_DEVICE = ? AND COMPARTMENT = ?")
                       .arg(QLatin1String(kColumns))))
        return none;
    q.addBindValue(deviceId);
    q.addBindValue(compartment);
    if (!q.exec() || !q.next())
        return none;
    Alarm_Rule r = fromRow(q);
    // Ends the SELECT after its one row, so the caller's query does not keep it open.
    q.finish();
    return r;
}

QVector<Alarm_Rule> Alarm_Rules_Store::Load_All(QSqlQuery &q) {
    QVector<Alarm_Rule> rules;
    if (!q.prepare(QStringLiteral("SELECT %1 FROM Alarm_Rules ORDER BY ID_DEVICE, COMPARTMENT")
                       .arg(QLatin1String(kColumns))) ||
        !q.exec())
        return rules;
    while (q.next())
        rules.append(fromRow(q));
    return rules;
}

// Writes the whole row, so no column falls back to its default; a rule that is to change in one
// value must be loaded first.
bool Alarm_Rules_Store::Save(QSqlQuery &q, const Alarm_Rule &r, QSqlError *error) {
    if (!q.prepare(QStringLiteral("INSERT OR REPLACE INTO Alarm_Rules (%1) VALUES (?,?,?,?,?,?,?,?,?,?,?)")
                       .arg(QLatin1String(kColumns))))
        return fail(q, error);
    for (const QVariant &v : {QVariant(r.device_id), QVariant(r.compartment), QVariant(r.on_delay_s),
                              QVariant(r.cumulative_s), QVariant(r.cumulative_window_s), QVariant(r.deadband),
                              QVariant(r.door_grace_s), QVariant(r.startup_grace_s), QVariant(r.repeat_min),
                              QVariant(r.escalate_min), QVariant(r.own_limits ? 1 : 0)})
        q.addBindValue(v);
    return q.exec() || fail(q, error);
}

// A device without rows also counts as success, since a DELETE that matches nothing is no error.
bool Alarm_Rules_Store::Remove_Device(QSqlQuery &q, qint32 deviceId, QSqlError *error) {
    if (!q.prepare(QStringLiteral("DELETE FROM Alarm_Rules WHERE ID_DEVICE = ?")))
        return fail(q, error);
    q.addBindValue(deviceId);
    return q.exec() || fail(q, error);
}
