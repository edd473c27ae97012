#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

class QSqlError;
class QSqlQuery;

// The messages waiting for the broker's acknowledgement, in table Outbox of the site's database.
// A row goes in with the change it reports (a sweep's readings, an alarm, an audit record) and
// out only once the broker has acknowledged it; the order of IDs is the order of publishing.
class Outbox_Store {
public:
    static const char *const kCreateTable;

    struct Message {
        qint64 id = 0;
        QString topic;
        QByteArray payload;
        qint64 created = 0; // seconds since the epoch
    };

    // Made when publishing first starts on a site.
    static void Check_Table(QSqlQuery &query);
    // One message, inside the caller's transaction.
    static bool Append(QSqlQuery &query, const QString &topic, const QByteArray &payload, qint64 createdSecs,
                       QSqlError *error = nullptr);
    // Up to `limit` messages after `afterId`, oldest first.
    static QVector<Message> Next(QSqlQuery &query, qint64 afterId, int limit);
    static bool Remove(QSqlQuery &query, const QVector<qint64> &ids, QSqlError *error = nullptr);
    static qint64 Count(QSqlQuery &query);
    // Seconds since the epoch of the oldest message; 0 when empty.
    static qint64 Oldest(QSqlQuery &query);
    // Drops the messages made before `beforeSecs`; the number dropped, -1 on failure.
    static int Drop_Older_Than(QSqlQuery &query, qint64 beforeSecs);
};
