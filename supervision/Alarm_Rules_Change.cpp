/*
 * Stores a device's changed alarm rules together with their audit rows. Each rule is compared with
 * the stored one, saved if it differs and described before and after in words. Rule and audit row
 * share one transaction, so neither is kept without the other.
 */
#include "supervision/Alarm_Rules_Change.h"

#include "base/Audit_Entry.h"
#include "storage/Alarm_Rules_Store.h"
#include "storage/Audit_Actions.h"
#include "storage/Audit_Trail.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

// The 'g' format drops trailing zeros, so a deadband of 0.5 reads "0.5" and not "0.500000".
QString Alarm_Rules_Change::Audit_Text(const Alarm_Rule &r) {
    return QStringLiteral("on-delay %1 s, cumulative %2 s within %3 s, deadband %4 °C, door grace %5 s, "
                          "start-up grace %6 s, repeat %7 min, escalate %8 min, own limits %9")
        .arg(r.on_delay_s)
        .arg(r.cumulative_s)
        .arg(r.cumulative_window_s)
        .arg(QString::number(r.deadband, 'g', 6))
        .arg(r.door_grace_s)
        .arg(r.startup_grace_s)
        .arg(r.repeat_min)
        .arg(r.escalate_min)
        .arg(r.own_limits ? QStringLiteral("yes") : QStringLiteral("no"));
}

// Name and letter go into one arg call, so a name that contains "%3" stays as it is. Any
// compartment other than 2 is written as A.
QString Alarm_Rules_Change::Audit_Object(const Alarm_Rule &r, const QString &deviceName) {
    return QStringLiteral("device %1 \"%2\" compartment %3")
        .arg(r.device_id)
        .arg(deviceName, r.compartment == 2 ? QStringLiteral("B") : QStringLiteral("A"));
}

bool Alarm_Rules_Change::Store(QSqlDatabase &db, QSqlQuery &query, const QVector<Alarm_Rule> &rules,
                               const QString &deviceName, const QString &who, QString *error,
                               QVector<Audit_Row> *written) {
    // Collected here first, so that the caller never gets rows of a transaction that was rolled
    // back.
    QVector<Audit_Row> rows;
    // The reason is read before this runs, so the rollback cannot overwrite the error it reports.
    const auto fail = [&](const QString &why) {
        db.rollback();
        if (error)
            *error = why;
        return false;
    };
    if (!db.transaction())
        return fail(db.lastError().text());
    for (const Alarm_Rule &r : rules) {
        Alarm_Rule before = Alarm_Rules_Store::Load(query, r.device_id, r.compartment);
        // A compartment without a row has every value 0: setting it to 0 changes nothing.
        before.device_id = r.device_id;
        before.compartment = r.compartment;
        if (before == r)
            continue;
        QSqlError saveError;
        // One failure gives up the whole list, including the rules saved earlier in this loop.
        if (!Alarm_Rules_Store::Save(query, r, &saveError))
            return fail(saveError.text());
        Audit_Entry e;
        e.who = who;
        e.action = Audit_Actions::kAlarmRuleChanged;
        e.object = Audit_Object(r, deviceName);
        e.old_value = Audit_Text(before);
        e.new_value = Audit_Text(r);
        Audit_Row row;
        if (!Audit_Trail::Append(query, e, &row))
            return fail(query.lastError().text());
        rows.append(row);
    }
    if (!db.commit())
        return fail(db.lastError().text());
    // Appended after the commit; rows the caller already holds stay.
    if (written)
        *written += rows;
    return true;
}
