/*
 * Keeps the count of wrong passwords and the lock time per login, so that both outlast a restart.
 * Read and Write use the caller's query, and Write stores a clear tally as the absence of a row,
 * which Read turns back into a clear tally.
 */
#include "storage/Sign_In_Store.h"

#include "storage/Operator_Store.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

// The primary key on LOGIN is what makes INSERT OR REPLACE in Write overwrite a login's row
// instead of adding another.
const char *const Sign_In_Store::kCreate =
    "CREATE TABLE Sign_In_Tally ( LOGIN TEXT PRIMARY KEY NOT NULL, WRONG_IN_A_ROW INTEGER NOT NULL, "
    "LOCKED_UNTIL TEXT);";

Sign_In_Tally Sign_In_Store::Read(QSqlQuery &query, const QString &key, bool *read) {
    Sign_In_Tally tally;
    bool ok = query.prepare(QStringLiteral("SELECT WRONG_IN_A_ROW, LOCKED_UNTIL FROM Sign_In_Tally WHERE "
                                           "LOGIN = ?"));
    if (ok) {
        query.addBindValue(key);
        ok = query.exec();
    }
    if (ok && query.next()) {
        tally.wrong_in_a_row = query.value(0).toInt();
        // NULL means no lock, and locked_until then stays as a new tally has it.
        if (!query.value(1).isNull())
            tally.locked_until = QDateTime::fromString(query.value(1).toString(), Qt::ISODate);
    }
    query.finish();
    if (read)
        *read = ok;
    return tally;
}

bool Sign_In_Store::Write(QSqlQuery &query, const QString &key, const Sign_In_Tally &tally,
                          QSqlError *error) {
    bool ok;
    if (tally.Clear()) {
        ok = query.prepare(QStringLiteral("DELETE FROM Sign_In_Tally WHERE LOGIN = ?"));
        query.addBindValue(key);
    } else {
        ok = query.prepare(QStringLiteral("INSERT OR REPLACE INTO Sign_In_Tally ( LOGIN, WRONG_IN_A_ROW, "
                                          "LOCKED_UNTIL ) VALUES ( ?, ?, ? )"));
        query.addBindValue(key);
        query.addBindValue(tally.wrong_in_a_row);
        // The empty QVariant of type String is bound as NULL, which is what Read tests for.
        query.addBindValue(tally.locked_until.isValid() ? QVariant(Time_Text(tally.locked_until))
                                                        : QVariant(QVariant::String));
    }
    ok = ok && query.exec();
    if (!ok && error)
        *error = query.lastError();
    query.finish();
    return ok;
}

QString Sign_In_Store::Time_Text(const QDateTime &at) {
    QDateTime whole = at;
    // 10:00:00.250 gets 750 ms added and becomes 10:00:01; a time already on a full second is
    // unchanged.
    if (at.time().msec() != 0)
        whole = at.addMSecs(1000 - at.time().msec());
    return Operator_Store::Time_Text(whole);
}
