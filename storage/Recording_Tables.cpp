#include "storage/Recording_Tables.h"

#include "storage/Database_Schema.h"
#include "storage/Recording_Date.h"
#include "storage/Recording_Statements.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

QVector<qint64> Recording_Tables::Rows_After(QSqlDatabase &db, const QString &table, const QDateTime &now) {
    QVector<qint64> ids;
    // SQLite narrows the scan: a well-formed 19-character text is zero-padded and orders like its
    // date-time; any other text is parsed and judged here.
    const QString threshold = Recording_Date::Format(now).left(16) + ":59";
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare("SELECT ID, DATE FROM " + table + " WHERE length(DATE) <> 19 OR DATE > ?"))
        return ids;
    q.bindValue(0, threshold);
    if (!q.exec())
        return ids;
    // Compared as instants: a text of the hour that occurs twice in autumn counts at its first
    // occurrence, so the rows of that hour's first pass survive a restart in its second pass.
    const qint64 nowKey = Recording_Date::Minute_Key(now);
    const qint64 nowMinute = now.toSecsSinceEpoch() - now.time().second();
    Recording_Date::Fields f;
    while (q.next()) {
        if (!Recording_Date::Parse(q.value(1).toString(), f))
            continue;
        const qint64 earliest = Recording_Date::Earliest_Minute_Epoch(f);
        const bool after = earliest >= 0 ? earliest > nowMinute : Recording_Date::Minute_Key(f) > nowKey;
        if (after)
            ids.append(q.value(0).toLongLong());
    }
    return ids;
}

void Recording_Tables::Verify_Month(QSqlDatabase &db, const Refrigerator_Record &device,
                                    const QDateTime &now) {
    const int month = now.date().month();
    const int year = now.date().year();
    QSqlQuery q(db);
    for (Recording_Statements::Table_Kind kind : Recording_Statements::Tables_To_Check(device.model)) {
        const QString table = Recording_Statements::Table_Name(kind, device.id, month, year);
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
        if (!q.exec() && ok) {
            ok = false;
            if (error)
                *error = q.lastError().text();
        }
        qDebug().noquote() << QString("*******************   Cancello      %1").arg(statement);
    }
    return ok;
}
