// The real supervision cycle (no widgets) against simulated devices on loopback: the pymodbus
// peer of tests/peers/ answering at once on one address per direct controller, gateway and probe.
//
//   bench_cycle [--devices N] [--parallel 0|1] [--connections C] [--intervals K] [--scale S]
//               [--limit-s T]
//
// N devices: half direct controllers, 3/10 units behind gateways of six units, 1/5 probes (200:
// 100 direct, 60 units behind 10 gateways, 40 probes). Prints the start-up, the first poll of
// every device, the time between two polls of a device (median, max), the program's CPU, its
// resident memory, the longest wait of the main thread on a 10 ms timer probe, and the limit:
// the peer's answer time x the requests of a sweep / the connections at once + the 30 s rest.
// --scale runs every period of the program S times as fast (the paced mode takes minutes per
// sweep at 200 devices); times are then printed in program time (measured / S).
#include "acquisition/Modbus_Port.h"
#include "base/Clock.h"
#include "bench/Resident_Memory.h"
#include "supervision/Site_Start_Up.h"
#include "supervision/Supervisor.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sqlite3.h>
#include <sys/resource.h>

namespace {
struct Layout {
    int direct = 0, units = 0, gateways = 0, probes = 0;
};

Layout layoutFor(int n) {
    Layout l;
    l.probes = n / 5;
    l.units = n * 3 / 10;
    l.direct = n - l.probes - l.units;
    l.gateways = (l.units + 5) / 6;
    return l;
}

QString directIp(int k) {
    return QString("127.0.%1.%2").arg(10 + k / 200).arg(1 + k % 200);
}
QString gatewayIp(int g) {
    return QString("127.0.20.%1").arg(1 + g);
}
QString probeIp(int k) {
    return QString("127.0.30.%1").arg(1 + k);
}

QJsonArray zeros(int count, int value = 0) {
    QJsonArray a;
    for (int i = 0; i < count; ++i)
        a.append(value);
    return a;
}

qint64 cpuMicros() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return qint64(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000000 + u.ru_utime.tv_usec + u.ru_stime.tv_usec;
}

bool exec(sqlite3 *db, const QString &sql) {
    char *err = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", err ? err : "?");
        sqlite3_free(err);
        return false;
    }
    return true;
}

double median(QVector<double> v) {
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Round trip of one request of a direct controller to the peer, median of 50.
double answerTimeMs(const QString &ip, quint16 port) {
    QTcpSocket s;
    s.connectToHost(ip, port);
    if (!s.waitForConnected(3000))
        return -1;
    const QByteArray frame = QByteArray::fromHex("000000000006010307cf0050");
    QVector<double> times;
    for (int i = 0; i < 50; ++i) {
        QElapsedTimer t;
        t.start();
        s.write(frame);
        QByteArray got;
        while (got.size() < 169 && s.waitForReadyRead(2000))
            got += s.readAll();
        times << t.nsecsElapsed() / 1e6;
    }
    return median(times);
}
} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    int devices = 200, connections = 32, intervals = 2;
    bool parallel = true;
    double scale = 1.0, limitS = 900;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString k = args[i], v = args[i + 1];
        if (k == "--devices")
            devices = v.toInt();
        else if (k == "--parallel")
            parallel = v.toInt() != 0;
        else if (k == "--connections")
            connections = v.toInt();
        else if (k == "--intervals")
            intervals = v.toInt();
        else if (k == "--scale")
            scale = v.toDouble();
        else if (k == "--limit-s")
            limitS = v.toDouble();
    }
    Clock::Set_Period_Scale(scale);
    const Layout l = layoutFor(devices);

    // The peer: unit 1 answers direct controllers and probes, units 2 to 7 the gateway units.
    QTemporaryDir dir;
    QJsonObject units;
    units["1"] =
        QJsonObject{{"999", zeros(80)}, {"1999", zeros(80)}, {"3000", zeros(41, 0xFFFF)}, {"10", zeros(2)}};
    for (int u = 2; u <= 7; ++u)
        units[QString::number(u)] = QJsonObject{{"3", zeros(3, 1520)}, {"9", zeros(3)}};
    {
        QFile f(dir.filePath("peer.json"));
        f.open(QIODevice::WriteOnly);
        f.write(QJsonDocument(QJsonObject{{"units", units}}).toJson());
    }
    QStringList peerArgs{QString(BENCH_SOURCE_DIR) + "/tests/peers/pymodbus_peer.py", "--config",
                         dir.filePath("peer.json"), "--log", "/dev/null"};
    for (int k = 0; k < l.direct; ++k)
        peerArgs << directIp(k);
    for (int g = 0; g < l.gateways; ++g)
        peerArgs << gatewayIp(g);
    for (int k = 0; k < l.probes; ++k)
        peerArgs << probeIp(k);
    QProcess peer;
    peer.start("/usr/bin/python3", peerArgs);
    quint16 port = 0;
    QElapsedTimer wait;
    wait.start();
    while (port == 0 && wait.elapsed() < 30000 && peer.state() != QProcess::NotRunning) {
        peer.waitForReadyRead(200);
        const QString out = QString::fromUtf8(peer.readAllStandardOutput());
        const int at = out.indexOf("PORT ");
        if (at >= 0)
            port = quint16(out.mid(at + 5).trimmed().toUInt());
    }
    if (port == 0) {
        std::fprintf(stderr, "the peer did not start: %s\n", peer.readAllStandardError().constData());
        return 1;
    }
    Modbus_Port::Set(port);
    const double answerMs = answerTimeMs(directIp(0), port);

    // The site: made by the program, then rooms, devices and the polling row put in directly.
    QDir::setCurrent(dir.path());
    {
        Supervisor maker;
        maker.Set_Language_Question([] { return 0; });
        maker.Open_Site();
    }
    {
        sqlite3 *db = nullptr;
        sqlite3_open((dir.path() + "/Database_Corvalenti_v3.sqlite").toUtf8().constData(), &db);
        QString sql = "BEGIN; INSERT INTO Rooms (ID, NAME) VALUES (1, 'Cella');";
        int id = 0;
        auto add = [&](const QString &ip, int model, int mb) {
            ++id;
            sql += QString("INSERT INTO Refrigerator VALUES (%1, 'D%1', 'd', '%2', 1, %3, %4, 10, -10, 1);")
                       .arg(id)
                       .arg(ip)
                       .arg(model)
                       .arg(mb);
        };
        for (int k = 0; k < l.direct; ++k)
            add(directIp(k), k % 3, 1);
        for (int u = 0; u < l.units; ++u)
            add(gatewayIp(u / 6), 3, 2 + u % 6);
        for (int k = 0; k < l.probes; ++k)
            add(probeIp(k), 4, 1);
        sql +=
            QString("INSERT INTO Settings (NAME, VALUE_TEXT_1, VALUE_INTEGER_1) VALUES ('PARALLEL_POLLING', "
                    "'%1', %2); COMMIT;")
                .arg(connections)
                .arg(parallel ? 1 : 0);
        const bool ok = exec(db, sql);
        sqlite3_close(db);
        if (!ok)
            return 1;
    }
    { // the month's tables made, as on any start after the first
        Supervisor maker;
        maker.Open_Site();
    }

    // The main thread's probe: the longest gap between two 10 ms ticks.
    QElapsedTimer probeClock;
    qint64 lastProbe = 0, stallStartUp = 0, stallRun = 0;
    qint64 startUp = -1;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = probeClock.elapsed();
        qint64 &worst = startUp < 0 ? stallStartUp : stallRun;
        worst = std::max(worst, now - lastProbe - 10);
        lastProbe = now;
    });

    QElapsedTimer clock;
    const qint64 cpuStart = cpuMicros();
    clock.start();
    probeClock.start();
    probe.start(10);
    Supervisor sup;
    sup.Set_Language_Question([] { return -1; });
    QVector<QVector<qint64>> polls; // per device: times of the results taken in, ms since the start
    int failures = 0;
    QObject::connect(&sup, &Supervisor::Reading_Accepted, [&](int i) { polls[i] << clock.elapsed(); });
    QObject::connect(&sup, &Supervisor::Device_Unreachable, [&](int) { ++failures; });
    // The desktop program's start-up: its steps one at a time with their pauses, the history read
    // on loader threads, up to the moment the main window is shown and the cycle released.
    Site_Start_Up::View view;
    view.site_opened = [&] { polls.resize(sup.Data().registry.size()); };
    view.running = [&] { startUp = clock.elapsed(); };
    Site_Start_Up start(sup, view, true);
    int slowestStep = -1;
    qint64 slowestStepMs = -1;
    std::function<void(int)> runStep = [&](int step) {
        QElapsedTimer took;
        took.start();
        const Site_Start_Up::Next next = start.Run(step);
        if (took.elapsed() > slowestStepMs) {
            slowestStepMs = took.elapsed();
            slowestStep = step;
        }
        if (next.done || next.wait)
            return;
        QTimer::singleShot(Clock::Period(next.delay_ms), [&, next] { runStep(next.step); });
    };
    QObject::connect(&sup, &Supervisor::History_Progress, [&](int done, int total) {
        if (done == total)
            runStep(int(Site_Start_Up::Step::History));
    });
    QTimer::singleShot(0, [&] { runStep(0); });
    const int n = l.direct + l.units + l.probes;
    qint64 firstAll = -1;
    qint64 cpuAtFirst = 0, timeAtFirst = 0;
    auto done = [&] {
        for (const auto &p : polls) {
            if (p.size() < intervals + 1)
                return false;
        }
        return true;
    };
    // The event loop runs as in the program; a 100 ms check ends it.
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (firstAll < 0 && !polls.isEmpty() &&
            std::all_of(polls.begin(), polls.end(), [](const auto &p) { return !p.isEmpty(); })) {
            firstAll = clock.elapsed();
            cpuAtFirst = cpuMicros();
            timeAtFirst = firstAll;
        }
        if ((startUp >= 0 && done()) || clock.elapsed() > qint64(limitS * 1000))
            QCoreApplication::exit(0);
    });
    check.start(100);
    QCoreApplication::exec();
    const qint64 end = clock.elapsed();
    if (startUp < 0) {
        std::fprintf(stderr, "the start-up did not end\n");
        return 1;
    }
    const qint64 cpuEnd = cpuMicros();
    probe.stop();

    QVector<double> gaps;
    double worstGap = 0;
    int polled = 0;
    for (const auto &p : polls) {
        polled += !p.isEmpty();
        for (int k = 1; k < p.size(); ++k) {
            gaps << double(p[k] - p[k - 1]);
            worstGap = std::max(worstGap, double(p[k] - p[k - 1]));
        }
    }
    const int requests = 3 * l.direct + 2 * l.units + l.probes;
    const int at_once = parallel ? connections : 1;
    const double limitMs = answerMs * requests / at_once + 30000;
    const double cpuRunPct = end > timeAtFirst && timeAtFirst > 0
                                 ? 100.0 * double(cpuEnd - cpuAtFirst) / 1000.0 / double(end - timeAtFirst)
                                 : 0;
    const double toProgram = 1.0 / scale;

    std::printf(
        "devices %d (%d direct, %d units behind %d gateways, %d probes), parallel %s, connections %d, "
        "scale %.2f\n",
        n, l.direct, l.units, l.gateways, l.probes, parallel ? "on" : "off", connections, scale);
    std::printf("  start-up to the main window (the desktop steps and their pauses): %.1f s (slowest step "
                "%d: %lld ms)\n",
                startUp * toProgram / 1000.0, slowestStep, (long long)slowestStepMs);
    if (firstAll >= 0)
        std::printf("  first poll of every device: %.1f s\n", firstAll * toProgram / 1000.0);
    else
        std::printf("  first poll of every device: not reached (%d of %d polled)\n", polled, n);
    std::printf("  time between two polls: median %.1f s, max %.1f s (%lld intervals)\n",
                median(gaps) * toProgram / 1000.0, worstGap * toProgram / 1000.0, (long long)gaps.size());
    std::printf("  failed polls: %d\n", failures);
    std::printf(
        "  CPU: %.2f %% of one core over the sweeps after the first poll of all (%.2f s CPU in %.1f s)%s\n",
        cpuRunPct, double(cpuEnd - cpuAtFirst) / 1e6, double(end - timeAtFirst) / 1000.0,
        scale != 1.0 ? " [measured at the scaled speed]" : "");
    std::printf("  CPU over the whole run: %.2f s\n", double(cpuEnd - cpuStart) / 1e6);
    std::printf("  resident memory: %.1f MB\n", Resident_Bytes() / 1048576.0);
    std::printf("  longest main-thread stall on a 10 ms probe: start-up %lld ms, polling %lld ms\n",
                (long long)stallStartUp, (long long)stallRun);
    std::printf("  limit: answer %.2f ms x %d requests / %d + 30 s rest = %.1f s per poll\n", answerMs,
                requests, at_once, limitMs / 1000.0);
    std::fflush(stdout);

    sup.Hold();
    peer.kill();
    peer.waitForFinished(3000);
    return 0;
}
