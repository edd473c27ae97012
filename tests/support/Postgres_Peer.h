#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

struct pg_conn;

// A real PostgreSQL 15 server made by the test with initdb and started with pg_ctl on a free
// loopback port and a socket folder of its own (as the user postgres when the test runs as root).
class Postgres_Peer {
public:
    ~Postgres_Peer();
    // `serverOptions` go to the server after the defaults (fsync and synchronous commit off), e.g.
    // "-c fsync=on -c synchronous_commit=on" for a server that waits for its disk.
    bool Start(const QString &serverOptions = QString());
    void Stop();
    // postgresql://postgres@127.0.0.1:PORT/postgres
    QString Uri() const;
    // Every row of a query, each column as text ("<null>" for NULL); empty on error (see Error).
    QList<QStringList> Rows(const QString &sql);
    QString Value(const QString &sql) { return Rows(sql).value(0).value(0); }
    bool Exec(const QString &sql);
    QString Error() const { return error; }

private:
    bool Run(const QStringList &command, QString *output = nullptr);
    QTemporaryDir dir;
    quint16 port = 0;
    bool started = false;
    pg_conn *conn = nullptr;
    QString error;
};
