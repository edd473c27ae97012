#pragma once

#include "ingest/Ingest_Message.h"

#include <QString>
#include <QVector>

struct pg_conn;

// The central PostgreSQL database of the ingest: its schema (made on the first run), the rows each
// message becomes and the views of the overview. Every value goes in as a bound parameter.
// Readings are keyed by site, device, time and compartment, alarms by site and alarm, audit
// records by site and ID: a message delivered twice changes nothing the second time.
class Central_Store {
public:
    Central_Store() = default;
    ~Central_Store();
    Central_Store(const Central_Store &) = delete;
    Central_Store &operator=(const Central_Store &) = delete;

    // Connects (a libpq connection string or URI) and makes the schema where missing.
    bool Open(const QString &connection);
    bool Is_Open() const;
    // Tries once to get a lost connection back.
    bool Reconnect();
    // The messages in one transaction; false (and nothing written) with Error().
    bool Write(const QVector<Ingest_Message> &messages);
    QString Error() const { return error_text; }

    static const char *Schema_Sql();

private:
    bool Exec(const char *sql);
    bool Exec_Params(const char *sql, const QVector<QByteArray> &values, const QVector<bool> &nulls);
    bool Write_Batch(const QVector<Ingest_Message> &messages);
    bool Write_Status(const Ingest_Message &m);
    // An alarm change or an audit record, in the order they came.
    bool Write_One(const Ingest_Message &m);

    pg_conn *conn = nullptr;
    QString connection_text;
    QString error_text;
};
