/*
 * Keeps the switch of the monthly excursion report and the last month mailed in a single row of
 * table Settings, found by its name. Read turns that row into a State, and Write stores a State by
 * updating the row or inserting it when the update matched nothing. Both work on the caller's
 * query and finish it before returning.
 */
#include "storage/Monthly_Report_Setting.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

const char *const Monthly_Report_Setting::kName = "MONTHLY_EXCURSION_REPORT";

Monthly_Report_Setting::State Monthly_Report_Setting::Read(QSqlQuery &query) {
    State s;
    if (query.prepare(
            "SELECT VALUE_INTEGER_1, VALUE_TEXT_1 FROM Settings WHERE NAME = ? ORDER BY ID LIMIT 1")) {
        query.addBindValue(QString::fromLatin1(kName));
        // A statement that fails and a missing row end alike: the default State, off and with no
        // month.
        if (query.exec() && query.next()) {
            // Only 1 means on; a NULL or any other number reads as off.
            s.enabled = query.value(0).toInt() == 1;
            s.last_month = query.value(1).toString();
        }
    }
    query.finish();
    return s;
}

bool Monthly_Report_Setting::Write(QSqlQuery &query, const State &s, QSqlError *error) {
    const QString text = s.last_month.isEmpty() ? QStringLiteral("---") : s.last_month;
    bool ok = query.prepare("UPDATE Settings SET VALUE_INTEGER_1 = ?, VALUE_TEXT_1 = ? WHERE NAME = ?");
    if (ok) {
        query.addBindValue(s.enabled ? 1 : 0);
        query.addBindValue(text);
        query.addBindValue(QString::fromLatin1(kName));
        ok = query.exec();
    }
    // The update ran but matched no row, so the row has yet to be added.
    if (ok && query.numRowsAffected() == 0) {
        ok = query.prepare("INSERT INTO Settings (NAME, VALUE_TEXT_1, VALUE_INTEGER_1) VALUES (?, ?, ?)");
        if (ok) {
            query.addBindValue(QString::fromLatin1(kName));
            query.addBindValue(text);
            query.addBindValue(s.enabled ? 1 : 0);
            ok = query.exec();
        }
    }
    // The error is copied before finish(), which clears it.
    if (!ok && error)
        *error = query.lastError();
    query.finish();
    return ok;
}
