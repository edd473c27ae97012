/*
 * Keeps one address and its on/off flag in a single row of table Settings, found by name. Both
 * methods run on the query the caller passes in, so a write belongs to whatever transaction that
 * connection has open.
 */
#include "storage/Second_Level_Store.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

const char *const Second_Level_Store::kName = "EMAIL_SECOND_LEVEL";

Second_Level_Recipient Second_Level_Store::Read(QSqlQuery &q) {
    Second_Level_Recipient r;
    if (!q.prepare(
            QStringLiteral("SELECT VALUE_TEXT_1, VALUE_INTEGER_1 FROM Settings WHERE NAME = ? ORDER BY ID")))
        return r;
    q.addBindValue(QLatin1String(kName));
    // No row and a failed query look the same to the caller: inactive, with an empty address.
    if (q.exec() && q.next()) {
        r.address = q.value(0).toString();
        r.active = q.value(1).toInt() != 0;
    }
    q.finish();
    return r;
}

bool Second_Level_Store::Write(QSqlQuery &q, const Second_Level_Recipient &r, QSqlError *error) {
    auto fail = [&] {
        if (error)
            *error = q.lastError();
        return false;
    };
    if (!q.prepare(
            QStringLiteral("UPDATE Settings SET VALUE_TEXT_1 = ?, VALUE_INTEGER_1 = ? WHERE NAME = ?")))
        return fail();
    q.addBindValue(r.address);
    q.addBindValue(r.active ? 1 : 0);
    q.addBindValue(QLatin1String(kName));
    if (!q.exec())
        return fail();
    // An UPDATE that matches no row still succeeds, so the count decides whether to insert. SQLite
    // counts matched rows even when their values stay the same, so saving twice adds no second
    // row.
    if (q.numRowsAffected() > 0)
        return true;
    if (!q.prepare(
            QStringLiteral("INSERT INTO Settings (NAME, VALUE_TEXT_1, VALUE_INTEGER_1) VALUES (?, ?, ?)")))
        return fail();
    q.addBindValue(QLatin1String(kName));
    q.addBindValue(r.address);
    q.addBindValue(r.active ? 1 : 0);
    return q.exec() || fail();
}
