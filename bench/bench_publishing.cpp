// Publishing to one central PostgreSQL through one broker, on loopback: a real Mosquitto and a real
// PostgreSQL 15 started here, the real cold-storage-ingest, the sites' own payloads.
//
//   bench_publishing [--sites N] [--devices D] [--seconds S] [--days K] [--backlog M]
//                    [--skip live,outbox,bare] [--states] [--durable] [--ingest PATH]
//
// 1. Live: N sites x D devices (100 x 20), each site its own MQTT client (persistent session, its
//    fixed client id, QoS 1), one reading per device per 30 s for S seconds (60), then ten times
//    that rate for S seconds. The ingest lag of a reading is the time from its publish to the
//    first poll (every 100 ms) that sees its row in PostgreSQL: median and maximum per phase, and
//    the rows written per second. --states: each reading followed by its device's retained state,
//    as a site's sweep sends them.
// 2. Outbox: one site's outbox of K days (7) of D devices at one reading per 30 s, filled in a
//    real SQLite file through the outbox code, drained by the real Site_Publisher: the time until
//    the outbox is empty and until PostgreSQL holds every row.
// 3. Backlog: M messages (the 10x phase's count) waiting in the broker for two persistent
//    sessions: the ingest's, and a bare `mosquitto_sub | psql -c "COPY ... FROM STDIN"` into a
//    plain table. Messages per second of each, and the ratio ingest / bare.
//
// --durable: PostgreSQL waits for its disk (fsync and synchronous commit on; off as in the tests
// otherwise).
//
// Everything started here (broker, server, ingest, pipeline, temporary folders) ends with the
// program, also on Ctrl-C or SIGTERM.
#include "base/Refrigerator_Record.h"
#include "notify/Mqtt_Client.h"
#include "storage/Outbox_Store.h"
#include "supervision/Publishing_Messages.h"
#include "supervision/Signal_Watcher.h"
#include "supervision/Site_Publisher.h"
#include "tests/support/Mqtt_Broker_Peer.h"
#include "tests/support/Postgres_Peer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <libpq-fe.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {
const QString kPrefix = QStringLiteral("coldstore");
const QString kBacklogPrefix = QStringLiteral("backlog");
constexpr int kPollMs = 100;

bool interrupted = false;

bool stopAsked() {
    return interrupted || Signal_Watcher::Pending();
}

// Runs the event loop until `done()` or the time is up (or Ctrl-C); returns done().
template <typename F> bool waitFor(F done, qint64 timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs && !stopAsked()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
    return done();
}

// The processor time of a process, in ms (utime + stime of /proc/PID/stat).
qint64 cpuMsOf(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = f.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return (fields[11].toLongLong() + fields[12].toLongLong()) * 1000 / sysconf(_SC_CLK_TCK);
}

// The broker the peer started: this program's child running mosquitto (0 when there is none).
qint64 brokerPid() {
    const QByteArray self = QByteArray::number(qint64(getpid()));
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile f(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = f.readAll();
        const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (line.contains("(mosquitto)") && rest.size() > 1 && rest[1] == self)
            return entry.toLongLong();
    }
    return 0;
}

double percentile(std::vector<qint64> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return double(v[size_t(p * double(v.size() - 1) + 0.5)]);
}

QString siteId(int s) {
    return QStringLiteral("site-%1").arg(s, 3, 10, QLatin1Char('0'));
}

// A device as a site reads it: a STANDARD fridge at +4 degrees, one compartment, one row a reading.
Refrigerator_Record deviceOf(int id) {
    Refrigerator_Record d;
    d.id = id;
    d.room_id = 1;
    d.name = QStringLiteral("Fridge %1").arg(id);
    d.model = MODEL_STANDARD;
    d.status = d.status_a = STATE_NORMAL;
    d.valid_a = true;
    d.setpoint_a = 4;
    d.alarm_high_a = 8;
    d.alarm_low_a = 0;
    return d;
}

QByteArray readingOf(Refrigerator_Record &d, const QString &site, const QDateTime &at, int step) {
    d.last_time = at;
    d.last_temp_a = 3.5f + float(step % 10) * 0.1f;
    d.last_door_a = step % 7 == 0 ? 1 : 0;
    return Publishing_Messages::Reading(d, site, QStringLiteral("Cold room"));
}

// One simulated site: its own MQTT client with the site's fixed client id and a persistent
// session, publishing QoS 1 as the program does.
struct Sim_Site {
    QString id;
    Mqtt_Client client;
    std::vector<Refrigerator_Record> devices;
    std::vector<qint64> last_secs; // the last reading time of each device (one per second at most)
    qint64 published = 0, acked = 0;
};

// A PostgreSQL connection of the bench's own, for counting and polling.
class Pg {
public:
    ~Pg() {
        if (conn)
            PQfinish(conn);
    }
    bool Open(const QString &uri) {
        conn = PQconnectdb(uri.toUtf8().constData());
        return PQstatus(conn) == CONNECTION_OK;
    }
    QString Error() const { return QString::fromUtf8(PQerrorMessage(conn)).trimmed(); }
    bool Exec(const char *sql) {
        PGresult *r = PQexec(conn, sql);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        if (!ok)
            std::fprintf(stderr, "postgres: %s\n", PQresultErrorMessage(r));
        PQclear(r);
        return ok;
    }
    // The first column of the first row as a number; -1 when the query fails (the table may not
    // exist yet).
    qint64 Number(const QString &sql) {
        PGresult *r = PQexec(conn, sql.toUtf8().constData());
        qint64 n = -1;
        if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0)
            n = QByteArray(PQgetvalue(r, 0, 0)).toLongLong();
        PQclear(r);
        return n;
    }
    // The processor time of the server's processes serving the other connections (the ingest's).
    qint64 Backends_Cpu_Ms() {
        PGresult *r =
            Query("SELECT pid FROM pg_stat_activity WHERE backend_type = 'client backend' AND pid <> "
                  "pg_backend_pid()");
        qint64 ms = 0;
        for (int i = 0; r && i < PQntuples(r); ++i)
            ms += cpuMsOf(QByteArray(PQgetvalue(r, i, 0)).toLongLong());
        if (r)
            PQclear(r);
        return ms;
    }
    PGresult *Query(const QByteArray &sql) {
        PGresult *r = PQexec(conn, sql.constData());
        if (PQresultStatus(r) == PGRES_TUPLES_OK)
            return r;
        PQclear(r);
        return nullptr;
    }

private:
    pg_conn *conn = nullptr;
};

// The ingest program as a process of the bench; its log goes to a file.
class Ingest {
public:
    Ingest(QString program, QString logPath) : program(std::move(program)), log_path(std::move(logPath)) {}
    ~Ingest() { Stop(); }
    bool Start(const QStringList &args) {
        process.setStandardOutputFile(log_path, QIODevice::Append);
        process.setStandardErrorFile(log_path, QIODevice::Append);
        process.start(program, args);
        return process.waitForStarted(5000);
    }
    void Stop() {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(20000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    bool Running() const { return process.state() == QProcess::Running; }
    qint64 Pid() const { return process.processId(); }
    QString Log() const {
        QFile f(log_path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll().right(2000)) : QString();
    }

private:
    QString program, log_path;
    QProcess process;
};

struct Bench {
    int sites = 100, devices = 20, seconds = 60, days = 7;
    bool states = false;
    qint64 backlog = 0;
    Mqtt_Broker_Peer broker;
    Postgres_Peer postgres;
    QTemporaryDir work;
    std::vector<std::unique_ptr<Sim_Site>> site_list;
    QElapsedTimer clock;

    bool Start_Sites(const QString &idSuffix);
    void Stop_Sites();
    bool Wait_Rows(Pg &pg, const QString &sql, qint64 rows, qint64 timeoutMs);
    bool Live(const QString &ingestProgram);
    bool Outbox(const QString &ingestProgram);
    bool Backlog(const QString &ingestProgram);
};

QStringList ingestArgs(const Bench &b, const QString &uri, const QString &prefix, const QString &clientId) {
    return {"--broker",    QStringLiteral("127.0.0.1:%1").arg(b.broker.Port()),
            "--database",  uri,
            "--prefix",    prefix,
            "--client-id", clientId};
}

bool Bench::Start_Sites(const QString &idSuffix) {
    site_list.clear();
    for (int s = 0; s < sites; ++s) {
        auto site = std::make_unique<Sim_Site>();
        site->id = siteId(s);
        for (int d = 1; d <= devices; ++d)
            site->devices.push_back(deviceOf(d));
        site->last_secs.assign(size_t(devices), 0);
        Sim_Site *raw = site.get();
        QObject::connect(&site->client, &Mqtt_Client::Acknowledged, [raw](int) { ++raw->acked; });
        Mqtt_Client::Options o;
        o.client_id = QStringLiteral("cold-storage-") + site->id + idSuffix;
        o.host = QStringLiteral("127.0.0.1");
        o.port = broker.Port();
        o.clean_session = false;
        if (!site->client.Start(o)) {
            std::fprintf(stderr, "site client: %s\n", qPrintable(site->client.Error()));
            return false;
        }
        site_list.push_back(std::move(site));
    }
    return waitFor(
        [this] {
            return std::all_of(site_list.begin(), site_list.end(),
                               [](const std::unique_ptr<Sim_Site> &s) { return s->client.Connected(); });
        },
        30000);
}

void Bench::Stop_Sites() {
    for (auto &s : site_list)
        s->client.Stop();
    site_list.clear();
}

bool Bench::Wait_Rows(Pg &pg, const QString &sql, qint64 rows, qint64 timeoutMs) {
    qint64 seen = -1;
    QElapsedTimer poll;
    poll.start();
    return waitFor(
        [&] {
            if (seen < rows && poll.elapsed() >= kPollMs) {
                poll.restart();
                seen = pg.Number(sql);
            }
            return seen >= rows;
        },
        timeoutMs);
}

// --- 1. Live sites at 1x and 10x ---------------------------------------------------------------

struct Phase {
    const char *name = "";
    int period_s = 30;
    qint64 start_ms = 0, end_ms = 0, last_seen_ms = 0;
    qint64 published = 0, seen = 0, ingest_cpu_ms = 0, server_cpu_ms = 0;
    std::vector<qint64> lags;
};

bool Bench::Live(const QString &ingestProgram) {
    std::printf(
        "\n1. Live: %d sites x %d devices, %d s at one reading per device per 30 s, then %d s at 10x%s\n",
        sites, devices, seconds, seconds, states ? " (each reading followed by its device's state)" : "");
    std::fflush(stdout);
    Ingest ingest(ingestProgram, work.filePath("ingest-live.log"));
    if (!ingest.Start(ingestArgs(*this, postgres.Uri(), kPrefix, "cold-storage-ingest")))
        return false;
    Pg pg;
    if (!pg.Open(postgres.Uri()))
        return false;
    if (!Start_Sites(QString()))
        return false;
    // One reading of every site before the clock starts: the ingest is subscribed and every site
    // and device has its row, as in a running installation.
    // The ingest's first subscription may still be on its way: one reading sent again each second
    // until it is in, then one reading of every device.
    const QDateTime first = QDateTime::currentDateTime().addSecs(-60);
    bool subscribed = false;
    for (int attempt = 0; attempt < 60 && !subscribed && !stopAsked(); ++attempt) {
        Sim_Site &s = *site_list[0];
        s.client.Publish(Publishing_Messages::Reading_Topic(kPrefix, s.id, 1),
                         readingOf(s.devices[0], s.id, first, 0), false);
        subscribed = Wait_Rows(pg, "SELECT COUNT(*) FROM readings", 1, 1000);
    }
    for (auto &s : site_list)
        for (int d = 0; d < devices; ++d)
            s->client.Publish(Publishing_Messages::Reading_Topic(kPrefix, s->id, d + 1),
                              readingOf(s->devices[size_t(d)], s->id, first, 0), false);
    const qint64 warm = qint64(sites) * devices;
    if (!subscribed || !Wait_Rows(pg, "SELECT COUNT(*) FROM readings", warm, 300000)) {
        std::fprintf(stderr, "the first readings did not arrive: %s\n", qPrintable(ingest.Log()));
        return false;
    }
    qint64 lastArrival = pg.Number("SELECT MAX(arrival) FROM readings");

    // Publish time of every reading, by site, device and reading time.
    QHash<qint64, std::pair<qint64, int>> published; // key -> (publish ms, phase)
    auto key = [](int site, int device, qint64 secs) { return (qint64(site * 1000 + device) << 33) | secs; };
    Phase phases[2];
    phases[0].name = "1x";
    phases[0].period_s = 30;
    phases[1].name = "10x";
    phases[1].period_s = 3;
    const int all = sites * devices;

    // Every row the ingest committed since the last poll.
    auto pollRows = [&] {
        PGresult *r =
            pg.Query("SELECT site_id, device_id, EXTRACT(EPOCH FROM at)::bigint, arrival FROM readings "
                     "WHERE arrival > " +
                     QByteArray::number(lastArrival));
        if (!r)
            return;
        const qint64 now = clock.elapsed();
        for (int i = 0; i < PQntuples(r); ++i) {
            const int site = QByteArray(PQgetvalue(r, i, 0)).mid(5).toInt();
            const int device = QByteArray(PQgetvalue(r, i, 1)).toInt();
            const qint64 secs = QByteArray(PQgetvalue(r, i, 2)).toLongLong();
            lastArrival = qMax(lastArrival, QByteArray(PQgetvalue(r, i, 3)).toLongLong());
            const auto it = published.constFind(key(site, device, secs));
            if (it == published.constEnd())
                continue;
            Phase &p = phases[it->second];
            p.lags.push_back(now - it->first);
            ++p.seen;
            p.last_seen_ms = now;
        }
        PQclear(r);
    };

    for (int pi = 0; pi < 2 && !stopAsked(); ++pi) {
        Phase &p = phases[pi];
        const double perMs = double(all) / (p.period_s * 1000.0);
        const qint64 total = qint64(double(seconds) * 1000.0 * perMs + 0.5);
        const qint64 cpu0 = cpuMsOf(ingest.Pid()), server0 = pg.Backends_Cpu_Ms();
        p.start_ms = clock.elapsed();
        qint64 k = 0, lastPoll = p.start_ms;
        while (k < total && !stopAsked()) {
            const qint64 now = clock.elapsed();
            // Message k is due at k / rate: device k mod all, so each device once per period.
            while (k < total && double(k) <= double(now - p.start_ms) * perMs) {
                const int slot = int(k % all);
                Sim_Site &s = *site_list[size_t(slot / devices)];
                const int d = slot % devices;
                qint64 secs = QDateTime::currentSecsSinceEpoch();
                secs = qMax(secs, s.last_secs[size_t(d)] + 1);
                s.last_secs[size_t(d)] = secs;
                const QByteArray payload =
                    readingOf(s.devices[size_t(d)], s.id, QDateTime::fromSecsSinceEpoch(secs), int(k / all));
                published.insert(key(slot / devices, d + 1, secs), {clock.elapsed(), pi});
                if (s.client.Publish(Publishing_Messages::Reading_Topic(kPrefix, s.id, d + 1), payload,
                                     false) >= 0)
                    ++p.published;
                // The site's sweep also sends the device's retained state after its reading.
                if (states)
                    s.client.Publish(Publishing_Messages::State_Topic(kPrefix, s.id, d + 1),
                                     Publishing_Messages::State(s.devices[size_t(d)], s.id,
                                                                QStringLiteral("Cold room"),
                                                                QDateTime::currentDateTime()),
                                     true);
                ++k;
            }
            if (now - lastPoll >= kPollMs) {
                lastPoll = now;
                pollRows();
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            QThread::usleep(500);
        }
        p.end_ms = clock.elapsed();
        // The phase's last rows: every one published, or 60 s more.
        waitFor(
            [&] {
                if (clock.elapsed() - lastPoll >= kPollMs) {
                    lastPoll = clock.elapsed();
                    pollRows();
                }
                return p.seen >= p.published;
            },
            60000);
        p.ingest_cpu_ms = cpuMsOf(ingest.Pid()) - cpu0;
        p.server_cpu_ms = pg.Backends_Cpu_Ms() - server0;
    }
    Stop_Sites();
    ingest.Stop();
    if (stopAsked())
        return false;

    std::printf("%-5s %10s %10s %10s %10s %12s %12s %12s %12s\n", "rate", "published", "in table",
                "publish/s", "written/s", "lag median", "lag max", "ingest CPU", "its server");
    for (const Phase &p : phases) {
        const double pubSecs = (p.end_ms - p.start_ms) / 1000.0;
        const double wroteSecs = (qMax(p.last_seen_ms, p.end_ms) - p.start_ms) / 1000.0;
        std::printf("%-5s %10lld %10lld %10.1f %10.1f %9.0f ms %9.0f ms %10.1f %% %10.1f %%\n", p.name,
                    (long long)p.published, (long long)p.seen, pubSecs > 0 ? p.published / pubSecs : 0,
                    wroteSecs > 0 ? p.seen / wroteSecs : 0, percentile(p.lags, 0.5),
                    p.lags.empty() ? 0.0 : double(*std::max_element(p.lags.begin(), p.lags.end())),
                    wroteSecs > 0 ? 100.0 * p.ingest_cpu_ms / (wroteSecs * 1000.0) : 0,
                    wroteSecs > 0 ? 100.0 * p.server_cpu_ms / (wroteSecs * 1000.0) : 0);
    }
    std::printf("(lag: publish to the first %d ms poll that sees the row; 95th percentile at 10x %.0f ms; "
                "target at 10x: under 5000 ms)\n",
                kPollMs, percentile(phases[1].lags, 0.95));
    backlog = backlog > 0 ? backlog : phases[1].published;
    return phases[0].seen == phases[0].published && phases[1].seen == phases[1].published;
}

// --- 2. A week's outbox drained by the Site_Publisher -------------------------------------------

bool Bench::Outbox(const QString &ingestProgram) {
    const QString site = QStringLiteral("outbox-site");
    const qint64 steps = qint64(days) * 86400 / 30;
    const qint64 total = steps * devices;
    std::printf("\n2. Outbox: %d days of %d devices, one reading per 30 s: %lld messages\n", days, devices,
                (long long)total);
    std::fflush(stdout);
    const QString path = work.filePath("outbox-site.db");
    QElapsedTimer t;
    t.start();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fill");
        db.setDatabaseName(path);
        if (!db.open())
            return false;
        QSqlQuery q(db);
        Outbox_Store::Check_Table(q);
        // The outbox as a week without the broker leaves it: the oldest a minute inside the bound.
        const qint64 start = QDateTime::currentSecsSinceEpoch() - qint64(days) * 86400 + 60;
        std::vector<Refrigerator_Record> list;
        for (int d = 1; d <= devices; ++d)
            list.push_back(deviceOf(d));
        db.transaction();
        for (qint64 step = 0; step < steps && !stopAsked(); ++step) {
            const qint64 secs = start + step * 30;
            const QDateTime at = QDateTime::fromSecsSinceEpoch(secs);
            for (int d = 0; d < devices; ++d)
                if (!Outbox_Store::Append(q, Publishing_Messages::Reading_Topic(kPrefix, site, d + 1),
                                          readingOf(list[size_t(d)], site, at, int(step)), secs)) {
                    std::fprintf(stderr, "outbox row not written\n");
                    return false;
                }
            // A sweep's readings go in by one transaction in the program: here a day at a time.
            if (step % 2880 == 2879) {
                db.commit();
                db.transaction();
            }
        }
        db.commit();
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase("fill");
    if (stopAsked())
        return false;
    std::printf("filled through Outbox_Store::Append in %.1f s, file %.1f MB\n", t.elapsed() / 1000.0,
                QFileInfo(path).size() / 1e6);

    Ingest ingest(ingestProgram, work.filePath("ingest-outbox.log"));
    if (!ingest.Start(ingestArgs(*this, postgres.Uri(), kPrefix, "cold-storage-ingest")))
        return false;
    Pg pg;
    if (!pg.Open(postgres.Uri()))
        return false;
    // The ingest is there (its schema made) before the site comes back.
    waitFor([&] { return pg.Number("SELECT COUNT(*) FROM readings") >= 0; }, 30000);
    const qint64 before =
        pg.Number(QStringLiteral("SELECT COUNT(*) FROM readings WHERE site_id = '%1'").arg(site));

    Site_Publisher publisher;
    Publishing_Values v;
    v.enabled = true;
    v.host = QStringLiteral("127.0.0.1");
    v.port = broker.Port();
    v.site_id = site;
    v.topic_prefix = kPrefix;
    const qint64 cpu0 = cpuMsOf(ingest.Pid()), server0 = pg.Backends_Cpu_Ms();
    t.restart();
    if (!publisher.Configure(v, QStringLiteral("Outbox site"), path, days)) {
        std::fprintf(stderr, "publisher: %s\n", qPrintable(publisher.Problem()));
        return false;
    }
    qint64 emptyMs = -1, rowsMs = -1, rows = 0;
    QElapsedTimer poll;
    poll.start();
    qint64 nextReport = 60000;
    waitFor(
        [&] {
            if (poll.elapsed() < 500)
                return false;
            poll.restart();
            if (emptyMs < 0 && publisher.Outbox_Rows() == 0)
                emptyMs = t.elapsed();
            rows = pg.Number(QStringLiteral("SELECT COUNT(*) FROM readings WHERE site_id = '%1'").arg(site)) -
                   before;
            if (rowsMs < 0 && rows >= total)
                rowsMs = t.elapsed();
            if (t.elapsed() >= nextReport) {
                nextReport += 60000;
                std::printf("  after %3lld s: %lld rows in PostgreSQL, %lld in the outbox\n",
                            (long long)t.elapsed() / 1000, (long long)rows,
                            (long long)publisher.Outbox_Rows());
                std::fflush(stdout);
            }
            return emptyMs >= 0 && rowsMs >= 0;
        },
        30 * 60000);
    const qint64 cpu = cpuMsOf(ingest.Pid()) - cpu0, server = pg.Backends_Cpu_Ms() - server0;
    publisher.Stop();
    ingest.Stop();
    std::printf(
        "outbox empty after %.1f s, every row in PostgreSQL after %.1f s (%lld of %lld): %.0f messages/s, "
        "ingest CPU %.1f %%, its server %.1f %% (target: under 600 s)\n",
        emptyMs / 1000.0, rowsMs / 1000.0, (long long)rows, (long long)total,
        rowsMs > 0 ? total * 1000.0 / rowsMs : 0, rowsMs > 0 ? 100.0 * cpu / rowsMs : 0,
        rowsMs > 0 ? 100.0 * server / rowsMs : 0);
    std::printf("(the publisher's bound: %d messages per %d ms tick, %d in flight: at most %d messages/s, "
                "%.0f s for this outbox)\n",
                Site_Publisher::kPerTick, Site_Publisher::kTickMs, Site_Publisher::kInFlight,
                Site_Publisher::kPerTick * 1000 / Site_Publisher::kTickMs,
                double(total) / (Site_Publisher::kPerTick * 1000.0 / Site_Publisher::kTickMs));
    return rowsMs >= 0 && emptyMs >= 0;
}

// --- 3. A backlog through the ingest and through a bare mosquitto_sub | psql COPY ---------------

bool Bench::Backlog(const QString &ingestProgram) {
    if (backlog <= 0)
        backlog = qint64(sites) * devices * seconds / 3;
    std::printf(
        "\n3. Backlog: %lld readings of %d sites waiting in the broker, read by the ingest and by a bare "
        "mosquitto_sub | psql COPY\n",
        (long long)backlog, sites);
    std::fflush(stdout);
    if (!postgres.Exec("CREATE DATABASE backlog"))
        return false;
    QString uri = postgres.Uri();
    uri = uri.left(uri.lastIndexOf('/')) + QStringLiteral("/backlog");
    Pg pg;
    if (!pg.Open(uri) || !pg.Exec("CREATE TABLE bare (topic text NOT NULL, payload text NOT NULL)"))
        return false;
    const QString bareId = QStringLiteral("bare-copy");
    const QString url = QStringLiteral("127.0.0.1");
    const QStringList subArgs{"-h", url, "-p", QString::number(broker.Port()), "-c", "-i", bareId,
                              "-q", "1", "-t", kBacklogPrefix + "/#"};
    // Both sessions made first, so that the broker keeps every message for each.
    if (QProcess::execute("mosquitto_sub", subArgs + QStringList{"-E"}) != 0) {
        std::fprintf(stderr, "mosquitto_sub did not subscribe\n");
        return false;
    }
    const QStringList args = ingestArgs(*this, uri, kBacklogPrefix, "backlog-ingest");
    if (!Start_Sites(QStringLiteral("-backlog")))
        return false;
    qint64 probes = 0; // the bare session gets every copy of the first message
    {
        Ingest ingest(ingestProgram, work.filePath("ingest-backlog.log"));
        if (!ingest.Start(args))
            return false;
        // The ingest's session is there once a first message reaches its table.
        Sim_Site &s = *site_list[0];
        const QDateTime at = QDateTime::currentDateTime().addDays(-1);
        bool in = false;
        for (int attempt = 0; attempt < 30 && !in && !stopAsked(); ++attempt) {
            if (s.client.Publish(Publishing_Messages::Reading_Topic(kBacklogPrefix, s.id, 1),
                                 readingOf(s.devices[0], s.id, at, 0), false) >= 0)
                ++probes;
            in = Wait_Rows(pg, "SELECT COUNT(*) FROM readings", 1, 2000);
        }
        if (!in) {
            std::fprintf(stderr, "the ingest did not subscribe: %s\n", qPrintable(ingest.Log()));
            return false;
        }
    }
    // The backlog: every device's readings 3 s apart, as the 10x phase sent them.
    const int all = sites * devices;
    const qint64 start = QDateTime::currentSecsSinceEpoch() - 86400 / 2;
    QElapsedTimer t;
    t.start();
    for (qint64 k = 0; k < backlog && !stopAsked(); ++k) {
        const int slot = int(k % all);
        Sim_Site &s = *site_list[size_t(slot / devices)];
        const int d = slot % devices;
        const qint64 step = k / all;
        s.client.Publish(
            Publishing_Messages::Reading_Topic(kBacklogPrefix, s.id, d + 1),
            readingOf(s.devices[size_t(d)], s.id, QDateTime::fromSecsSinceEpoch(start + step * 3), int(step)),
            false);
        if (k % 1000 == 999)
            QCoreApplication::processEvents();
    }
    const qint64 expected = backlog + 1, bareExpected = backlog + probes;
    waitFor(
        [&] {
            qint64 acked = 0;
            for (auto &s : site_list)
                acked += s->acked;
            return acked >= bareExpected;
        },
        120000);
    std::printf("published and acknowledged by the broker in %.1f s\n", t.elapsed() / 1000.0);
    Stop_Sites();
    if (stopAsked())
        return false;

    // The ingest: from its start to the last row.
    double ingestRate = 0;
    {
        Ingest ingest(ingestProgram, work.filePath("ingest-backlog.log"));
        t.restart();
        if (!ingest.Start(args))
            return false;
        const qint64 cpu0 = cpuMsOf(ingest.Pid()), broker0 = cpuMsOf(brokerPid());
        const bool all = Wait_Rows(pg, "SELECT COUNT(*) FROM readings", expected, 20 * 60000);
        const qint64 ms = t.elapsed();
        const qint64 cpu = cpuMsOf(ingest.Pid()) - cpu0, server = pg.Backends_Cpu_Ms();
        const qint64 brokerCpu = cpuMsOf(brokerPid()) - broker0;
        ingestRate = backlog * 1000.0 / ms;
        std::printf(
            "ingest:                  %lld rows in %.1f s: %.0f messages/s; CPU: ingest %.1f %%, its server "
            "%.1f %%, broker %.1f %%%s\n",
            (long long)pg.Number("SELECT COUNT(*) FROM readings"), ms / 1000.0, ingestRate, 100.0 * cpu / ms,
            100.0 * server / ms, 100.0 * brokerCpu / ms, all ? "" : " (NOT ALL)");
    }
    // The bare pipeline: from its start to psql's end (COPY commits at the end of its input).
    QProcess sub, psql;
    sub.setStandardOutputProcess(&psql);
    psql.setProcessChannelMode(QProcess::MergedChannels);
    const qint64 broker0 = cpuMsOf(brokerPid());
    t.restart();
    psql.start("psql", {uri, "-q", "-c", "COPY bare (topic, payload) FROM STDIN"});
    sub.start("mosquitto_sub", subArgs + QStringList{"-C", QString::number(bareExpected), "-F", "%t\\t%p"});
    // Their processor time, taken while they run (the server's process ends with psql).
    qint64 clientsCpu = 0, serverCpu = 0;
    QElapsedTimer sample;
    sample.start();
    const bool done = waitFor(
        [&] {
            if (sample.elapsed() >= kPollMs && psql.state() == QProcess::Running) {
                sample.restart();
                clientsCpu = qMax(clientsCpu, cpuMsOf(sub.processId()) + cpuMsOf(psql.processId()));
                serverCpu = qMax(serverCpu, pg.Backends_Cpu_Ms());
            }
            return psql.state() == QProcess::NotRunning;
        },
        20 * 60000);
    const qint64 ms = t.elapsed();
    const qint64 brokerCpu = cpuMsOf(brokerPid()) - broker0;
    if (!done) {
        sub.kill();
        psql.kill();
        sub.waitForFinished(5000);
        psql.waitForFinished(5000);
    }
    sub.waitForFinished(5000);
    const qint64 bareRows = pg.Number("SELECT COUNT(*) FROM bare");
    const double bareRate = backlog * 1000.0 / ms;
    std::printf(
        "bare mosquitto_sub|COPY: %lld rows in %.1f s: %.0f messages/s; CPU: mosquitto_sub + psql %.1f %%, "
        "its server %.1f %% (sampled every %d ms), broker %.1f %%%s\n",
        (long long)bareRows, ms / 1000.0, bareRate, 100.0 * clientsCpu / ms, 100.0 * serverCpu / ms, kPollMs,
        100.0 * brokerCpu / ms, bareRows == bareExpected ? "" : " (NOT ALL)");
    if (bareRows != bareExpected)
        std::fprintf(stderr, "psql: %s\n", psql.readAll().constData());
    std::printf("ratio ingest / bare: %.2f\n", bareRate > 0 ? ingestRate / bareRate : 0);
    return bareRows == bareExpected;
}
} // namespace

int main(int argc, char *argv[]) {
    Signal_Watcher::Install();
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption sitesOpt("sites", "Simulated sites (100).", "N", "100");
    const QCommandLineOption devicesOpt("devices", "Devices per site (20).", "D", "20");
    const QCommandLineOption secondsOpt("seconds", "Length of each live phase in seconds (60).", "S", "60");
    const QCommandLineOption daysOpt("days", "Days of the outbox (7).", "K", "7");
    const QCommandLineOption backlogOpt("backlog", "Messages of the backlog (the 10x phase's).", "M", "0");
    const QCommandLineOption skipOpt("skip", "Parts not to run: live, outbox, bare (comma-separated).",
                                     "LIST");
    const QCommandLineOption statesOpt("states",
                                       "Live sites send each device's retained state after its reading.");
    const QCommandLineOption durableOpt("durable", "PostgreSQL with fsync and synchronous commit on.");
    const QCommandLineOption ingestOpt("ingest", "The ingest program.", "PATH", QStringLiteral(BENCH_INGEST));
    parser.addOptions(
        {sitesOpt, devicesOpt, secondsOpt, daysOpt, backlogOpt, skipOpt, statesOpt, durableOpt, ingestOpt});
    parser.process(app);

    Signal_Watcher watcher;
    QObject::connect(&watcher, &Signal_Watcher::Shutdown_Requested, [](int) { interrupted = true; });

    Bench b;
    b.sites = qBound(1, parser.value(sitesOpt).toInt(), 999);
    b.devices = qBound(1, parser.value(devicesOpt).toInt(), 999);
    b.seconds = qMax(1, parser.value(secondsOpt).toInt());
    b.days = qMax(1, parser.value(daysOpt).toInt());
    b.backlog = parser.value(backlogOpt).toLongLong();
    b.states = parser.isSet(statesOpt);
    const bool durable = parser.isSet(durableOpt);
    const QStringList skip = parser.value(skipOpt).split(',', Qt::SkipEmptyParts);
    const QString ingest = parser.value(ingestOpt);
    b.clock.start();

    std::printf("bench_publishing: %d sites x %d devices; mosquitto, PostgreSQL 15 (%s) and %s on loopback\n",
                b.sites, b.devices, durable ? "fsync on" : "fsync off", qPrintable(ingest));
    if (!b.broker.Start()) {
        std::fprintf(stderr, "broker: %s\n", qPrintable(b.broker.Error()));
        return 1;
    }
    if (!b.postgres.Start(durable ? QStringLiteral("-c fsync=on -c synchronous_commit=on") : QString())) {
        std::fprintf(stderr, "postgres: %s\n", qPrintable(b.postgres.Error()));
        return 1;
    }
    bool ok = true;
    if (!skip.contains("live") && !stopAsked())
        ok = b.Live(ingest) && ok;
    if (!skip.contains("outbox") && !stopAsked())
        ok = b.Outbox(ingest) && ok;
    if (!skip.contains("bare") && !stopAsked())
        ok = b.Backlog(ingest) && ok;
    if (stopAsked())
        std::printf("interrupted: everything started is stopped\n");
    std::fflush(stdout);
    return ok && !stopAsked() ? 0 : 1;
}
