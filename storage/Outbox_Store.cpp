/*
 * A queue of messages held in one database table, so that they outlast a restart. Append adds at
 * the end, Next reads a batch in ID order without removing it, and Remove deletes the IDs it is
 * given. Drop_Older_Than goes by creation time instead, while Count and Oldest report on what is
 * waiting.
 */
#include "storage/Outbox_Store.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

// AUTOINCREMENT never gives out the ID of a deleted row again, so new messages stay above any
// `afterId` taken from an earlier row, even after the table has been emptied.
const char *const Outbox_Store::kCreateTable =
    "CREATE TABLE Outbox ( ID INTEGER PRIMARY KEY AUTOINCREMENT, TOPIC TEXT NOT NULL, PAYLOAD BLOB NOT NULL, "
    "CREATED INTEGER NOT NULL);";

void Outbox_Store::Check_Table(QSqlQuery &query) {
    // Preparing fails when the table is missing, so this tests for it without reading a row.
    if (query.prepare("SELECT * FROM Outbox"))
        return;
    if (query.prepare(kCreateTable))
        query.exec();
}

bool Outbox_Store::Append(QSqlQuery &query, const QString &topic, const QByteArray &payload,
                          qint64 createdSecs, QSqlError *error) {
    if (query.prepare("INSERT INTO Outbox (TOPIC, PAYLOAD, CREATED) VALUES (?, ?, ?);")) {
        query.addBindValue(topic);
        query.addBindValue(payload);
        query.addBindValue(createdSecs);
        if (query.exec())
            return true;
    }
    if (error)
        *error = query.lastError();
    return false;
}

// To go on, pass the last ID received: with rows 5, 6 and 9, afterId 5 and limit 2 give 6 and 9.
// An empty result can mean the end of the queue or a failed query.
QVector<Outbox_Store::Message> Outbox_Store::Next(QSqlQuery &query, qint64 afterId, int limit) {
    QVector<Message> out;
    query.setForwardOnly(true);
    if (!query.prepare("SELECT ID, TOPIC, PAYLOAD, CREATED FROM Outbox WHERE ID > ? ORDER BY ID LIMIT ?;"))
        return out;
    query.addBindValue(afterId);
    query.addBindValue(limit);
    if (!query.exec())
        return out;
    while (query.next())
        out.append({query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toByteArray(),
                    query.value(3).toLongLong()});
    query.finish();
    return out;
}

bool Outbox_Store::Remove(QSqlQuery &query, const QVector<qint64> &ids, QSqlError *error) {
    // Bounds the length of each statement: 1200 IDs go as 500, 500 and 200. No IDs means no
    // statement and true. When a later batch fails, the earlier deletions stand unless the caller
    // rolls back.
    constexpr int kPerStatement = 500;
    for (int start = 0; start < ids.size(); start += kPerStatement) {
        const int end = qMin(ids.size(), start + kPerStatement);
        QString text = QStringLiteral("DELETE FROM Outbox WHERE ID IN (");
        for (int i = start; i < end; ++i)
            text += (i > start ? QStringLiteral(",") : QString()) + QString::number(ids[i]);
        if (!query.exec(text + QStringLiteral(");"))) {
            if (error)
                *error = query.lastError();
            return false;
        }
    }
    return true;
}

qint64 Outbox_Store::Count(QSqlQuery &query) {
    if (!query.exec("SELECT COUNT(*) FROM Outbox;") || !query.next())
        return 0;
    const qint64 n = query.value(0).toLongLong();
    query.finish();
    return n;
}

qint64 Outbox_Store::Oldest(QSqlQuery &query) {
    // Oldest by ID, not by the smallest CREATED; a failed query gives 0, as an empty table does.
    if (!query.exec("SELECT CREATED FROM Outbox ORDER BY ID LIMIT 1;") || !query.next())
        return 0;
    const qint64 t = query.value(0).toLongLong();
    query.finish();
    return t;
}

// The bound is exclusive: a message created exactly at beforeSecs stays.
int Outbox_Store::Drop_Older_Than(QSqlQuery &query, qint64 beforeSecs) {
    if (!query.prepare("DELETE FROM Outbox WHERE CREATED < ?;"))
        return -1;
    query.addBindValue(beforeSecs);
    if (!query.exec())
        return -1;
    return query.numRowsAffected();
}
