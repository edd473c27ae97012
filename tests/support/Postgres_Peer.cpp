/*
 * Creates, runs and queries a throw-away PostgreSQL cluster inside a temporary folder. Start
 * builds the cluster with initdb, launches it with pg_ctl and then opens one libpq connection,
 * which Rows and Exec share, so both need a successful Start first. The command-line tools go
 * through Run, which switches user when the test runs as root. Failures leave their text in error,
 * and Stop undoes Start in reverse order.
 */
#include "tests/support/Postgres_Peer.h"

#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <libpq-fe.h>
#include <pwd.h>
#include <unistd.h>

namespace {
const QString kBin = QStringLiteral("/usr/lib/postgresql/15/bin/");

// Binding to port 0 makes the system pick an unused port. The socket closes on return, which
// leaves the number free for the server to bind.
quint16 freePort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}
} // namespace

Postgres_Peer::~Postgres_Peer() {
    Stop();
}

// The first item of the command is the program, the rest its arguments, so the list must not be
// empty. As root, "initdb -D x" becomes "runuser -u postgres -- initdb -D x", because the
// PostgreSQL server tools refuse to run as root.
bool Postgres_Peer::Run(const QStringList &command, QString *output) {
    QStringList args = command;
    QString program = args.takeFirst();
    if (::geteuid() == 0) {
        args = QStringList{"-u", "postgres", "--", program} + args;
        program = "runuser";
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setWorkingDirectory(dir.path());
    p.start(program, args);
    const bool ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    const QString text = QString::fromUtf8(p.readAll());
    if (output)
        *output = text;
    if (!ok)
        error = program + " " + args.join(' ') + ": " + text;
    return ok;
}

bool Postgres_Peer::Start(const QString &serverOptions) {
    if (!dir.isValid())
        return false;
    // The temporary folder belongs to root here, so it is handed to postgres before initdb,
    // running as that user, has to create the data folder in it.
    if (::geteuid() == 0) {
        const passwd *pw = ::getpwnam("postgres");
        if (!pw || ::chown(dir.path().toLocal8Bit().constData(), pw->pw_uid, pw->pw_gid) != 0) {
            error = "no user postgres to run the server";
            return false;
        }
    }
    port = freePort();
    if (!Run({kBin + "initdb", "-D", dir.filePath("data"), "-A", "trust", "-U", "postgres", "-E", "UTF8",
              "--no-sync"}))
        return false;
    // With -w, pg_ctl returns only once the server is ready or the start has failed, so the
    // connection below needs no retry loop. Everything after -o is a single argument that pg_ctl
    // passes on to the server.
    started =
        Run({kBin + "pg_ctl", "-D", dir.filePath("data"), "-l", dir.filePath("server.log"), "-w", "-o",
             QString("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off %3")
                 .arg(port)
                 .arg(dir.path(), serverOptions)
                 .trimmed(),
             "start"});
    // The server's own reason for not starting goes to its log file, so that is added to what
    // pg_ctl printed.
    if (!started) {
        QFile log(dir.filePath("server.log"));
        if (log.open(QIODevice::ReadOnly))
            error += QString::fromUtf8(log.readAll());
        return false;
    }
    conn = PQconnectdb(Uri().toUtf8().constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        error = QString::fromUtf8(PQerrorMessage(conn));
        return false;
    }
    return true;
}

// The connection closes before the server goes down. Both members are reset, so a second call,
// such as the destructor's after an explicit Stop, does nothing.
void Postgres_Peer::Stop() {
    if (conn) {
        PQfinish(conn);
        conn = nullptr;
    }
    if (started)
        Run({kBin + "pg_ctl", "-D", dir.filePath("data"), "-m", "fast", "-w", "stop"});
    started = false;
}

QString Postgres_Peer::Uri() const {
    return QString("postgresql://postgres@127.0.0.1:%1/postgres").arg(port);
}

QList<QStringList> Postgres_Peer::Rows(const QString &sql) {
    QList<QStringList> rows;
    PGresult *r = PQexec(conn, sql.toUtf8().constData());
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        error = QString::fromUtf8(PQresultErrorMessage(r));
        PQclear(r);
        return rows;
    }
    for (int i = 0; i < PQntuples(r); ++i) {
        QStringList row;
        // libpq returns an empty string for a NULL column, so only the null check tells NULL from
        // empty text.
        for (int c = 0; c < PQnfields(r); ++c)
            row << (PQgetisnull(r, i, c) ? QStringLiteral("<null>") : QString::fromUtf8(PQgetvalue(r, i, c)));
        rows << row;
    }
    PQclear(r);
    return rows;
}

bool Postgres_Peer::Exec(const QString &sql) {
    PGresult *r = PQexec(conn, sql.toUtf8().constData());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    if (!ok)
        error = QString::fromUtf8(PQresultErrorMessage(r));
    PQclear(r);
    return ok;
}
