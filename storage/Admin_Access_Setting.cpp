/*
 * Reads and writes one on/off row of the Settings table, found by its name. Both methods run on
 * the query the caller passes in and finish it on success, so the caller decides on connection and
 * transaction.
 */
#include "storage/Admin_Access_Setting.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

const char *const Admin_Access_Setting::kName = "SIGNED_ADMIN_ACCESS";

bool Admin_Access_Setting::Read(QSqlQuery &q) {
    q.prepare(QStringLiteral("SELECT VALUE_INTEGER_1 FROM Settings WHERE NAME = ? ORDER BY ID LIMIT 1"));
    q.addBindValue(QLatin1String(kName));
    // A failed query, a missing row and a stored 0 all read as off.
    const bool on = q.exec() && q.next() && q.value(0).toInt() != 0;
    q.finish();
    return on;
}

bool Admin_Access_Setting::Write(QSqlQuery &q, bool on, QSqlError *error) {
    auto run = [&]() {
        if (q.exec())
            return true;
        if (error)
            *error = q.lastError();
        return false;
    };
    q.prepare(QStringLiteral("UPDATE Settings SET VALUE_INTEGER_1 = ? WHERE NAME = ?"));
    q.addBindValue(on ? 1 : 0);
    q.addBindValue(QLatin1String(kName));
    if (!run())
        return false;
    // SQLite counts matched rows even when the value stays the same, so zero means that the row is
    // missing.
    if (q.numRowsAffected() == 0) {
        q.prepare(QStringLiteral(
            "INSERT INTO Settings ( NAME, VALUE_TEXT_1, VALUE_INTEGER_1) VALUES ( ?, '', ? )"));
        q.addBindValue(QLatin1String(kName));
        q.addBindValue(on ? 1 : 0);
        if (!run())
            return false;
    }
    q.finish();
    return true;
}
