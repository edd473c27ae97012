// Parallel polling: the order of a parallel sweep, the PARALLEL_POLLING row, and the real cycle
// with real workers against the pymodbus peer (written by others), which logs every connection
// as it opens and closes. Also the gateway rule of both modes: a unit connects only after the
// previous unit's connection is closed.
// test-layer: core
// ctest-timeout: 180
#include "acquisition/Modbus_Port.h"
#include "acquisition/Worker_RTU.h"
#include "acquisition/Worker_TCP.h"
#include "base/Clock.h"
#include "storage/Polling_Setting.h"
#include "supervision/Site_Administration.h"
#include "supervision/Supervisor.h"
#include "supervision/Sweep_Schedule.h"
#include "tests/support/Modbus_Peer.h"
#include "tests/support/Sqlite_Fixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Worker_Harness.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using TestSupport::Wait_For;

namespace {
QJsonArray regs(int first, int count, int value = 1520) {
    QJsonArray a;
    for (int r = first; r < first + count; ++r)
        a.append(value);
    return a;
}

// Unit 1 answers a direct controller and a probe; units 2 to 4 are gateway units; unit 9 is
// not there, so the peer drops what is sent to it (a silent unit).
QByteArray peerConfig() {
    const QJsonObject unit1{{"999", regs(999, 80, 40)},
                            {"1999", regs(1999, 80, 40)},
                            {"3000", regs(3000, 41, 40)},
                            {"10", regs(10, 2, 45)}};
    const QJsonObject gatewayUnit{{"3", regs(3, 3)}, {"9", regs(9, 3, 0)}};
    const QJsonObject units{{"1", unit1}, {"2", gatewayUnit}, {"3", gatewayUnit}, {"4", gatewayUnit}};
    return QJsonDocument(QJsonObject{{"units", units}}).toJson(QJsonDocument::Compact);
}

struct Device {
    QString ip;
    int model;
    int mb = 1;
};

// A site in a fresh database, opened by a Supervisor without any window; the workers are real.
struct Site {
    QTemporaryDir dir;
    QString oldCwd = QDir::currentPath();
    std::unique_ptr<Supervisor> sup;
    QStringList order; // device names as their results were taken in ("!" before a failure)
    int sweeps = 0;
    QStringList warnings;

    Site(const QVector<Device> &devices, const QString &pollingRow) {
        QDir::setCurrent(dir.path());
        const QString path = dir.path() + "/Database_Corvalenti_v3.sqlite";
        Sqlite_Fixture::Create_Current_Database(path, 0, "x");
        QString sql = "INSERT INTO Rooms (ID, NAME) VALUES (1, 'Cella');";
        for (int i = 0; i < devices.size(); ++i)
            sql += QString("INSERT INTO Refrigerator VALUES (%1, 'D%1', 'd', '%2', 1, %3, %4, 8, 2, 1);")
                       .arg(i + 1)
                       .arg(devices[i].ip)
                       .arg(devices[i].model)
                       .arg(devices[i].mb);
        if (!pollingRow.isEmpty())
            sql += "INSERT INTO Settings (NAME, VALUE_TEXT_1, VALUE_INTEGER_1) VALUES " + pollingRow + ";";
        Sqlite_Fixture::Exec(path, sql);
        sup = std::make_unique<Supervisor>();
        QObject::connect(sup.get(), &Supervisor::Reading_Accepted,
                         [this](int i) { order << sup->Data().registry[i].name; });
        QObject::connect(sup.get(), &Supervisor::Device_Unreachable,
                         [this](int i) { order << "!" + sup->Data().registry[i].name; });
        QObject::connect(sup.get(), &Supervisor::Sweep_Ended, [this] { ++sweeps; });
        QObject::connect(sup.get(), &Supervisor::Warning,
                         [this](const QString &title, const QString &) { warnings << title; });
        sup->Open_Site();
    }
    ~Site() {
        sup.reset();
        QDir::setCurrent(oldCwd);
    }
    // Workers as start-up makes them, then one sweep of the cycle.
    bool sweepOnce(int timeoutMs) {
        sup->Reset_Workers();
        for (int i = 0; i < sup->Data().registry.size(); ++i)
            sup->Create_Worker(i);
        sup->Cycle().Enter(Cycle_State::New_Sweep, 10);
        const bool ended = Wait_For([&] { return sweeps >= 1; }, timeoutMs);
        sup->Cycle().Hold();
        return ended;
    }
};

// The most connections open at once in the peer's log, on `host` or (empty) on every host.
int mostOpen(const QStringList &lines, const QString &host = QString()) {
    int open = 0, most = 0;
    for (const QString &l : lines) {
        if (!host.isEmpty() && !l.startsWith(host + ' '))
            continue;
        if (l.endsWith(" connect"))
            most = std::max(most, ++open);
        else if (l.endsWith(" disconnect"))
            --open;
    }
    return most;
}
} // namespace

class Tst_Parallel_Polling : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { Clock::Reset(); }

    void scheduleKeepsLimitAndLanes();
    void scheduleOverdue();
    void connectionsText_data();
    void connectionsText();
    void settingRowReadAndWritten();
    void replyEndsTheWait();
    void pacedGatewayUnitsNeverOverlap();
    void parallelSweep();
    void workerOutTooLongFailsAndIsReplaced();
    void configurationFileCarriesTheMode();
};

// Two gateways (three units, two units), three direct devices, limit 3: the longest lane is
// served first, one unit per gateway at a time, never more than three out.
void Tst_Parallel_Polling::scheduleKeepsLimitAndLanes() {
    Sweep_Schedule s;
    QVERIFY(!s.Active());
    using K = Worker_Kind;
    s.Begin({{K::Direct, 0, ""},
             {K::Gateway, 0, "10.0.0.2"},
             {K::Gateway, 1, "10.0.0.1"},
             {K::Gateway, 2, "10.0.0.1"},
             {K::Direct, 1, ""},
             {K::Gateway, 3, "10.0.0.1"},
             {K::Gateway, 4, "10.0.0.2"},
             {K::Probe, 0, ""}},
            3);
    QVERIFY(s.Active());
    QVector<Sweep_Item> first = s.Take_Startable(0);
    QCOMPARE(first.size(), 3);
    QCOMPARE(first[0].kind, K::Gateway);
    QCOMPARE(first[0].index, 1); // 10.0.0.1 has three units: first
    QCOMPARE(first[1].index, 0); // then 10.0.0.2's first unit
    QCOMPARE(first[2].kind, K::Direct);
    QVERIFY(s.Take_Startable(0).isEmpty()); // limit reached
    QCOMPARE(s.Open(), 3);

    // A direct device ends: the next free place goes to the next item that may start; the
    // gateways' next units still wait for their running ones.
    s.Mark_Reported({K::Direct, 0, ""});
    QVector<Sweep_Item> next = s.Take_Startable(1);
    QCOMPARE(next.size(), 1);
    QCOMPARE(next[0].kind, K::Direct);
    QCOMPARE(next[0].index, 1);
    s.Mark_Reported({K::Gateway, 1, ""});
    next = s.Take_Startable(2);
    QCOMPARE(next.size(), 1);
    QCOMPARE(next[0].index, 2); // same gateway, next unit

    // To the end: every item exactly once, never two of one gateway out together.
    QVector<Sweep_Item> started = first + QVector<Sweep_Item>{{K::Direct, 1, ""}, {K::Gateway, 2, ""}};
    while (!s.Finished()) {
        const QVector<Sweep_Item> running = s.Running();
        QVERIFY(!running.isEmpty());
        QVERIFY(running.size() <= 3);
        int lane1 = 0, lane2 = 0;
        for (const Sweep_Item &r : running) {
            lane1 += r.kind == K::Gateway && (r.index == 1 || r.index == 2 || r.index == 3);
            lane2 += r.kind == K::Gateway && (r.index == 0 || r.index == 4);
        }
        QVERIFY(lane1 <= 1 && lane2 <= 1);
        s.Mark_Reported(running.first());
        started += s.Take_Startable(3);
    }
    QCOMPARE(started.size(), 8);
    for (int i = 0; i < started.size(); ++i)
        QCOMPARE(started.count(started[i]), 1);
    QCOMPARE(s.Open(), 0);
}

void Tst_Parallel_Polling::scheduleOverdue() {
    Sweep_Schedule s;
    s.Begin({{Worker_Kind::Direct, 0, ""}, {Worker_Kind::Direct, 1, ""}}, 0); // 0 still lets one go
    QCOMPARE(s.Take_Startable(100).size(), 1);
    QVERIFY(s.Overdue(60100, 60000).isEmpty());
    QCOMPARE(s.Overdue(60101, 60000).size(), 1);
    s.Mark_Reported(s.Overdue(60101, 60000).first());
    QCOMPARE(s.Take_Startable(60200).size(), 1);
    QVERIFY(s.Overdue(60300, 60000).isEmpty());
    s.Clear();
    QVERIFY(!s.Active() && s.Finished());
}

void Tst_Parallel_Polling::connectionsText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("connections");
    QTest::newRow("default") << "32" << 32;
    QTest::newRow("one") << "1" << 1;
    QTest::newRow("most") << "999" << 999;
    QTest::newRow("spaces around") << " 8 " << 8;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("too many") << "1000" << 0;
    QTest::newRow("sign") << "+5" << 0;
    QTest::newRow("negative") << "-5" << 0;
    QTest::newRow("not digits") << "3a" << 0;
    QTest::newRow("other digits") << QString::fromUtf8("٣٢") << 0; // Arabic-Indic 32
    QTest::newRow("empty") << "" << 0;
}

void Tst_Parallel_Polling::connectionsText() {
    QFETCH(QString, text);
    QFETCH(int, connections);
    QCOMPARE(Polling_Setting::Connections_From_Text(text), connections);
}

// Missing row: off with 32. The row as written reads back; a second write updates, never adds.
void Tst_Parallel_Polling::settingRowReadAndWritten() {
    QTemporaryDir dir;
    const QString path = dir.path() + "/site.sqlite";
    QVERIFY(Sqlite_Fixture::Create_Current_Database(path, 0, "x"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "polling");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        Settings_Service service;
        service.Read(q);
        QCOMPARE(service.polling, Polling_Mode());
        QVERIFY(!service.polling.parallel);
        QCOMPARE(service.polling.connections, 32);
        // Reading adds no row.
        QCOMPARE(
            Sqlite_Fixture::Rows(path, "SELECT COUNT(*) FROM Settings WHERE NAME='PARALLEL_POLLING'")[0][0],
            QString("0"));

        QSqlError error;
        QVERIFY(service.Write_Polling(db, Polling_Mode{true, 12}, &error));
        QVERIFY(service.Write_Polling(db, Polling_Mode{true, 7}, &error));
        QCOMPARE(Sqlite_Fixture::Rows(path, "SELECT VALUE_TEXT_1, VALUE_INTEGER_1 FROM Settings WHERE "
                                            "NAME='PARALLEL_POLLING'"),
                 (QList<QStringList>{{"7", "1"}}));
        Settings_Service again;
        again.Read(q);
        QCOMPARE(again.polling, (Polling_Mode{true, 7}));

        // A number that cannot be used reads as the default; only 1 switches it on.
        Sqlite_Fixture::Exec(path, "UPDATE Settings SET VALUE_TEXT_1='lots', VALUE_INTEGER_1=2 WHERE "
                                   "NAME='PARALLEL_POLLING'");
        again.Read(q);
        QCOMPARE(again.polling, Polling_Mode());
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase("polling");
}

// Unscaled periods: the paced sweep of a direct controller waits out its request timers
// (1 s after connecting, then 1.2 + 1.4 + 1.4 s) before the data; in parallel polling each reply
// ends its wait, so the data follows the 1 s pause by a few milliseconds.
void Tst_Parallel_Polling::replyEndsTheWait() {
    Clock::Set_Period_Scale(1.0);
    Modbus_Peer peer;
    QVERIFY2(peer.Start(TestSupport::Source_Dir() + "/tests/peers/pymodbus_peer.py",
                        {"--config", "{config}", "--log", "{log}", "127.0.0.81"}, peerConfig()),
             qPrintable(peer.Error_Text()));
    Modbus_Port::Set(peer.port());
    Worker_Harness h;
    auto *w = new Worker_TCP(0, "127.0.0.81", 0);
    w->Set_Parallel(true);
    h.attach(w);
    QElapsedTimer t;
    t.start();
    w->Request_Start();
    QVERIFY(h.results(1, 10000));
    const qint64 took = t.elapsed();
    QCOMPARE(h.events, QStringList{"data"});
    QCOMPARE(w->words.word(1003), quint16(40));
    QVERIFY2(took < 3000, qPrintable(QString::number(took)));
    // Closed before the data was signalled.
    QVERIFY(peer.Lines().endsWith("127.0.0.81 disconnect"));
    // A second start by call works the same.
    w->Request_Start();
    QVERIFY(h.results(2, 10000));
    QCOMPARE(peer.Requests("127.0.0.81").size(), 6);
}

// Paced mode: three units behind one gateway and a direct device. The units still run one after
// another, and each connects only after the previous one's connection is closed.
void Tst_Parallel_Polling::pacedGatewayUnitsNeverOverlap() {
    Clock::Set_Period_Scale(0.15);
    Modbus_Peer peer;
    QVERIFY2(peer.Start(TestSupport::Source_Dir() + "/tests/peers/pymodbus_peer.py",
                        {"--config", "{config}", "--log", "{log}", "127.0.0.82", "127.0.0.83"}, peerConfig()),
             qPrintable(peer.Error_Text()));
    Modbus_Port::Set(peer.port());
    Site site({{"127.0.0.83", 0}, {"127.0.0.82", 3, 2}, {"127.0.0.82", 3, 3}, {"127.0.0.82", 3, 4}},
              QString());
    QVERIFY(!site.sup->Pool().Parallel());
    QVERIFY(site.sweepOnce(60000));
    QCOMPARE(site.order, (QStringList{"D1", "D2", "D3", "D4"}));
    QVERIFY(Wait_For([&] { return peer.Lines().count("127.0.0.82 disconnect") == 3; }, 5000));
    const QStringList lines = peer.Lines();
    QCOMPARE(lines.count("127.0.0.82 connect"), 3);
    QCOMPARE(mostOpen(lines, "127.0.0.82"), 1);
}

// Parallel polling, four connections at once: two gateways of three units (the first unit of the
// second one silent), four direct devices and two probes, all in one sweep. Never more than four
// connections, one per gateway; the silent unit holds up only the units of its own gateway.
void Tst_Parallel_Polling::parallelSweep() {
    Clock::Set_Period_Scale(0.15);
    Modbus_Peer peer;
    QStringList hosts;
    for (int h = 84; h <= 91; ++h)
        hosts << QString("127.0.0.%1").arg(h);
    QVERIFY2(peer.Start(TestSupport::Source_Dir() + "/tests/peers/pymodbus_peer.py",
                        QStringList{"--config", "{config}", "--log", "{log}"} + hosts, peerConfig()),
             qPrintable(peer.Error_Text()));
    Modbus_Port::Set(peer.port());
    Site site({{"127.0.0.84", 3, 2},
               {"127.0.0.84", 3, 3},
               {"127.0.0.84", 3, 4},
               {"127.0.0.85", 3, 9}, // D4: silent
               {"127.0.0.85", 3, 2},
               {"127.0.0.85", 3, 3},
               {"127.0.0.86", 0},
               {"127.0.0.87", 1},
               {"127.0.0.88", 2},
               {"127.0.0.89", 0},
               {"127.0.0.90", 4},
               {"127.0.0.91", 4}},
              "('PARALLEL_POLLING', '4', 1)");
    QCOMPARE(site.sup->Data().settings.polling, (Polling_Mode{true, 4}));
    QVERIFY(site.sweepOnce(60000));
    QVERIFY(site.sup->Pool().Parallel());
    QCOMPARE(site.order.size(), 12);
    for (int d = 1; d <= 12; ++d)
        QCOMPARE(site.order.count(d == 4 ? "!D4" : QString("D%1").arg(d)), 1);
    // Everything not behind the silent unit's gateway was in before its failure; its own
    // gateway's other units came after it.
    const int silent = site.order.indexOf("!D4");
    for (const char *d : {"D1", "D2", "D3", "D7", "D8", "D9", "D10", "D11", "D12"})
        QVERIFY2(site.order.indexOf(d) < silent, d);
    QVERIFY(site.order.indexOf("D5") > silent && site.order.indexOf("D6") > silent);
    QVERIFY(site.warnings.isEmpty());

    QVERIFY(
        Wait_For([&] { return peer.Lines().filter(QRegularExpression(" disconnect$")).size() == 12; }, 5000));
    const QStringList lines = peer.Lines();
    QCOMPARE(mostOpen(lines), 4);
    QCOMPARE(mostOpen(lines, "127.0.0.84"), 1);
    QCOMPARE(mostOpen(lines, "127.0.0.85"), 1);
    // The silent unit was asked three times, in its own connection.
    QCOMPARE(peer.Requests("127.0.0.85").count("9 3 3"), 3);

    // Stopped for a settings change: workers that wait for a call, not a look at their flags,
    // are told to end all the same.
    bool settingsWanted = false;
    QObject::connect(site.sup.get(), &Supervisor::User_Settings_Wanted, [&] { settingsWanted = true; });
    QVERIFY(site.sup->Pause_For_Changes());
    QVERIFY(Wait_For([&] { return settingsWanted; }, 20000));
    QVERIFY(site.sup->Pool().tcp.threads.isEmpty() && site.sup->Pool().rtu.threads.isEmpty());
}

// A worker whose thread never runs (it hangs): once out longer than the limit it fails for the
// sweep, with the warning, and a fresh worker takes its place; its gateway's next unit goes on.
void Tst_Parallel_Polling::workerOutTooLongFailsAndIsReplaced() {
    Clock::Set_Period_Scale(0.001); // the 60 s limit becomes 60 ms
    Site site({{"127.0.0.92", 3, 2}, {"127.0.0.92", 3, 3}, {"127.0.0.93", 0}},
              "('PARALLEL_POLLING', '8', 1)");
    Supervisor &sup = *site.sup;
    sup.Reset_Workers();
    Worker_Pool &pool = sup.Pool();
    QVector<QObject *> inert;
    for (int i = 0; i < 3; ++i) {
        const Refrigerator_Record &r = sup.Data().registry[i];
        Acquisition_Worker *w = nullptr;
        if (r.model == MODEL_RTU) {
            auto *u = new Worker_RTU(i, r.ip_address, pool.rtu.worker_count++, quint8(r.mb_address));
            pool.rtu.workers.append(u);
            pool.rtu.threads.append(new QThread());
            u->moveToThread(pool.rtu.threads.last());
            w = u;
        } else {
            auto *d = new Worker_TCP(i, r.ip_address, pool.tcp.worker_count++);
            pool.tcp.workers.append(d);
            pool.tcp.threads.append(new QThread());
            d->moveToThread(pool.tcp.threads.last());
            w = d;
        }
        w->Set_Parallel(true);
        inert << w;
    }
    auto tick = [&] {
        sup.Cycle().Tick();
        sup.Cycle().Timer()->stop();
    };
    sup.Cycle().Set_State(Cycle_State::Direct_Phase);
    tick();
    QCOMPARE(pool.rtu.done_flags, (QVector<qint32>{0, 1})); // one unit of the gateway out
    QCOMPARE(pool.tcp.done_flags, QVector<qint32>{0});
    sup.On_Error(pool.tcp.workers[0]);
    QVERIFY(Wait_For(
        [&] {
            tick();
            return !site.warnings.isEmpty();
        },
        5000));
    QCOMPARE(site.warnings, QStringList{"Corvalenti SS - Main_Loop_Case_2"});
    QVERIFY(site.order.contains("!D1"));
    QVERIFY(pool.rtu.workers[0] != inert[0]); // replaced
    QVERIFY(static_cast<Acquisition_Worker *>(pool.rtu.workers[0])->Parallel());
    QCOMPARE(pool.rtu.done_flags, (QVector<qint32>{1, 0})); // the next unit went out
    sup.On_Error(pool.rtu.workers[1]);
    tick();
    QCOMPARE(sup.Cycle().State(), Cycle_State::End_Of_Sweep);
    QCOMPARE(site.warnings.size(), 1);
}

// Saved with the site's file, loaded into a site that polls paced: the row and the mode in use.
void Tst_Parallel_Polling::configurationFileCarriesTheMode() {
    QTemporaryDir files;
    const QString path = files.filePath("site.cfg");
    {
        Site from({{"127.0.0.94", 0}}, "('PARALLEL_POLLING', '12', 1)");
        QCOMPARE(from.sup->Administration().Save_Configuration(path).kind,
                 Site_Administration::Save_Outcome::Kind::Saved);
    }
    Site to({{"127.0.0.95", 4}}, QString());
    QCOMPARE(to.sup->Data().settings.polling, Polling_Mode());
    QCOMPARE(to.sup->Administration().Load_Configuration(path).kind,
             Site_Administration::Load_Outcome::Kind::Loaded);
    QCOMPARE(to.sup->Data().settings.polling, (Polling_Mode{true, 12}));
    QCOMPARE(Sqlite_Fixture::Rows(
                 QDir::current().filePath("Database_Corvalenti_v3.sqlite"),
                 "SELECT VALUE_TEXT_1, VALUE_INTEGER_1 FROM Settings WHERE NAME='PARALLEL_POLLING'"),
             (QList<QStringList>{{"12", "1"}}));
    to.sup->Reset_Workers();
    QVERIFY(to.sup->Pool().Parallel());
}

QTEST_GUILESS_MAIN(Tst_Parallel_Polling)
#include "tst_parallel_polling.moc"
