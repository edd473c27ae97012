/*
 * Creates, trims, empties and drops the tables of one device, with statement texts taken from
 * Recording_Statements and Database_Schema. Verify_Month creates a missing table, or else asks
 * Rows_After which rows lie in the future and deletes those. A SELECT or DROP that does not
 * prepare is taken as the sign that its table is missing. No transaction is opened here, so a
 * caller that needs all or nothing must start one first. Only Drop_Device reports a failure to its
 * caller.
 */
#include "storage/Recording_Tables.h"

#include "storage/Database_Schema.h"
#include "storage/Recording_Date.h"
#include "storage/Recording_Statements.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <limits>

QVector<qint64> Recording_Tables::Rows_After(QSqlDatabase &db, const QString &table, const QDateTime &now) {
    QVector<qint64> ids;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Pages from the end of the ID index; a month table can hold ninety thousand rows.
    if (!q.prepare("SELECT ID, DATE FROM " + table + " WHERE ID < ? ORDER BY ID DESC LIMIT 200"))
        return ids;
    // Compared as instants: a text of the hour that occurs twice in autumn counts at its first
    // occurrence, so the rows of that hour's first pass survive a restart in its second pass.
    const qint64 nowKey = Recording_Date::Minute_Key(now);
    // Cut to the full minute: at 10:15:42 the limit is 10:15:00, so a row dated 10:15 is not after
    // now and stays.
    const qint64 nowMinute = now.toSecsSinceEpoch() - now.time().second();
    Recording_Date::Fields f;
    // Each page starts below the last ID read, passed-over rows included. With IDs 1 to 450 all
    // dated after now, the pages are 450 to 251, 250 to 51 and 50 to 1; a fourth, empty page
    // leaves `more` false and ends the loop.
    qint64 below = std::numeric_limits<qint64>::max();
    bool more = true;
    while (more) {
        q.bindValue(0, below);
        if (!q.exec())
            break;
        more = false;
        while (q.next()) {
            more = true;
            below = q.value(0).toLongLong();
            // A text that is no date at all is passed over, as it always was.
            if (!Recording_Date::Parse(q.value(1).toString(), f))
                continue;
            // A negative result means no instant could be given for the text; the calendar fields
            // are then compared as minute keys instead.
            const qint64 earliest = Recording_Date::Earliest_Minute_Epoch(f);
            const bool after = earliest >= 0 ? earliest > nowMinute : Recording_Date::Minute_Key(f) > nowKey;
            if (!after) {
                // The break leaves only the inner loop; without this the next page would be read
                // as well.
                more = false;
                break;
            }
            ids.append(below);
        }
    }
    // Collected from the highest ID down, returned in ascending order.
    std::reverse(ids.begin(), ids.end());
    return ids;
}

void Recording_Tables::Verify_Month(QSqlDatabase &db, const Refrigerator_Record &device,
                                    const QDateTime &now) {
    const int month = now.date().month();
    const int year = now.date().year();
    QSqlQuery q(db);
    for (Recording_Statements::Table_Kind kind : Recording_Statements::Tables_To_Check(device.model)) {
        const QString table = Recording_Statements::Table_Name(kind, device.id, month, year);
        // SQLite resolves table names while preparing, so this tests for the table without reading
        // a row. A table just created has no rows to check, hence the continue.
        if (!q.prepare("SELECT * FROM " + table)) {
            const QString create = Recording_Statements::Create_Statement(kind, device.id, month, year);
            if (q.prepare(create) && q.exec())
                qDebug().noquote() << create;
            continue;
        }
        q.finish();
        const QVector<qint64> ids = Rows_After(db, table, now);
        for (const QString &statement : Recording_Statements::Delete_Ids(table, ids)) {
            if (q.prepare(statement)) {
                q.exec();
                qDebug().noquote() << statement;
            } else {
                qDebug().noquote() << QString("Errore  ------------- %1 ").arg(statement);
            }
        }
    }
    const QString events = Database_Schema::Event_Table(device.id);
    if (!q.prepare("SELECT * FROM " + events)) {
        const QString create = Database_Schema::Create_Event_Table(device.id);
        if (q.prepare(create) && q.exec())
            qDebug().noquote() << create;
    }
}

void Recording_Tables::Empty_Month(QSqlDatabase &db, const Refrigerator_Record &device, int month, int year) {
    QSqlQuery q(db);
    for (const QString &statement : Recording_Statements::Empty_Month(device.id, device.model, month, year)) {
        qDebug().noquote() << statement;
        if (q.prepare(statement) && q.exec())
            qDebug().noquote() << statement;
    }
}

bool Recording_Tables::Drop_Device(QSqlDatabase &db, int deviceId, int lastYear, QString *error) {
    bool ok = true;
    QSqlQuery q(db);
    for (const QString &statement : Recording_Statements::Drop_Device(deviceId, lastYear)) {
        // Preparing fails for a table that does not exist.
        if (!q.prepare(statement))
            continue;
        // exec() stands before `ok` so that later tables are still dropped after a failure, while
        // the first error text is kept.
        if (!q.exec() && ok) {
            ok = false;
            if (error)
                *error = q.lastError().text();
        }
        qDebug().noquote() << QString("*******************   Cancello      %1").arg(statement);
    }
    return ok;
}
