// The three acquisition workers against real Modbus TCP servers on loopback: the pymodbus peer
// (written by others) for the protocol paths, our device simulator for segmented and foreign replies.
// ctest-timeout: 180
#include "acquisition/Modbus_Port.h"
#include "acquisition/Worker_PROBE.h"
#include "acquisition/Worker_RTU.h"
#include "acquisition/Worker_TCP.h"
#include "base/Clock.h"
#include "gui/MainWindow.h"
#include "storage/Database_Schema.h"
#include "tests/support/Modbus_Peer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Worker_Harness.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>
#include <memory>

using TestSupport::Wait_For;

namespace {
constexpr double kScale = 0.15; // every period and pause at 15 %

// The values equal their register numbers: regs(999, 80) yields 999 to 1078. A test can then
// compare word(reg) with reg itself, and a block stored one place off shows at once.
QJsonArray regs(int first, int count) {
    QJsonArray a;
    for (int r = first; r < first + count; ++r)
        a.append(r);
    return a;
}
QByteArray json(const QJsonObject &o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// A direct controller: each register holds its own number, except 3001 (a negative temperature).
QJsonObject directUnit(bool withExtended = true) {
    // Each key is the first register of a block and the array length its size, so "999" covers 999
    // to 1078 and "1999" covers 1999 to 2078. A request for registers outside the configured
    // blocks finds no data on the peer.
    QJsonObject u{{"999", regs(999, 80)}, {"1999", regs(1999, 80)}};
    if (withExtended) {
        QJsonArray ext = regs(3000, 41);
        // Index 1 of the block from 3000 is register 3001. 0xFF38 is 65336 unsigned and 65336 -
        // 65536 = -200 as a signed word, so the test can tell a signed read from an unsigned one.
        ext[1] = 0xFF38;
        u["3000"] = ext;
    }
    return u;
}

// Asks every worker of the window to stop and waits until all threads have ended.
bool stopAll(MainWindow &mw) {
    // The flags of all three groups are raised before any waiting, so the workers wind down side
    // by side and share the one time limit below. A group without workers counts as ended from the
    // start, since both its lists have size 0.
    for (Worker_TCP *w : mw.Supervision().Pool().tcp.workers)
        w->stop_flag = true;
    for (Worker_RTU *w : mw.Supervision().Pool().rtu.workers)
        w->stop_flag = true;
    for (Worker_PROBE *w : mw.Supervision().Pool().probe.workers)
        w->stop_flag = true;
    const bool ended = Wait_For(
        [&] {
            return mw.Supervision().Pool().tcp.finished_threads.size() ==
                       mw.Supervision().Pool().tcp.workers.size() &&
                   mw.Supervision().Pool().rtu.finished_threads.size() ==
                       mw.Supervision().Pool().rtu.workers.size() &&
                   mw.Supervision().Pool().probe.finished_threads.size() ==
                       mw.Supervision().Pool().probe.workers.size();
        },
        15000);
    // A worker counted as finished may still have a thread that is returning from its event loop,
    // hence the wait on the thread itself. Destroying a running QThread aborts the program, so a
    // thread that does not end within five seconds leaves the function with false before its
    // delete.
    for (QThread *t : mw.Supervision().Pool().tcp.threads + mw.Supervision().Pool().rtu.threads +
                          mw.Supervision().Pool().probe.threads) {
        if (!t->wait(5000))
            return false;
        delete t;
    }
    // The loop ran over a temporary joined list, so the groups still hold the pointers just
    // deleted. Clearing them keeps the window, which outlives this call, from reaching a dead
    // thread.
    mw.Supervision().Pool().tcp.threads.clear();
    mw.Supervision().Pool().rtu.threads.clear();
    mw.Supervision().Pool().probe.threads.clear();
    return ended;
}

QString script(const QString &rel) {
    return TestSupport::Source_Dir() + "/" + rel;
}

} // namespace

// Each test first starts its peer, then hands the peer's port to Modbus_Port, and then raises a
// worker's start_flag. The port setting belongs to no object and outlasts a test, so a test that
// skips it would connect to the port of the one before. The tests use different loopback
// addresses, by which the peer logs are searched.
class TestWorkers : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the first test function, so the scale is in force before any
    // worker exists. No test in this class changes it afterwards.
    void initTestCase() { Clock::Set_Period_Scale(kScale); }

    void directSweepKeepsWordsAndDisconnects();
    void gatewaySweepReadsOnlyItsUnit();
    void probeSweepDecodesSignedValue();
    void failedSweepSends_data();
    void failedSweepSends();
    void unreachableDevice_data();
    void unreachableDevice();
    void stopDuringSweepLetsItFinish();
    void mainWindowCreatesWiresAndClosesWorkers();
    void demoDatabaseMatchesSimulator();
    void simulatorFollowsItsFile();
    void simulatorFaults_data();
    void simulatorFaults();
};

void TestWorkers::directSweepKeepsWordsAndDisconnects() {
    // Declared before the harness and therefore destroyed after it: the server is still there
    // while the harness and its worker go away.
    Modbus_Peer peer;
    QVERIFY2(peer.Start(script("tests/peers/pymodbus_peer.py"),
                        {"--config", "{config}", "--log", "{log}", "127.0.0.21"},
                        json({{"units", QJsonObject{{"1", directUnit()}}}})),
             qPrintable(peer.Error_Text()));
    Modbus_Port::Set(peer.port());

    Worker_Harness h;
    // Index 4 and kind 2 differ on purpose from each other and from 0, so swapped or dropped
    // constructor arguments fail the two comparisons below.
    auto *w = new Worker_TCP(4, "127.0.0.21", 2);
    h.attach(w);
    w->start_flag = 1;
    QVERIFY(h.results(1));
    QCOMPARE(h.events, QStringList{"data"});
    QCOMPARE(w->device_index, 4);
    QCOMPARE(w->kind_index, 2);
    // The sample takes registers from all three blocks, with their first and last ones: 3000 and
    // 3040, 1999 and 2078, 999 and 1078. A block cut short or shifted by one would miss at an end.
    for (int reg : {3000, 3005, 3014, 3040, 1999, 2003, 2078, 999, 1042, 1078})
        QCOMPARE(w->words.word(reg), quint16(reg));
    QCOMPARE(w->words.signedWord(3001), qint16(-200));
    // Register 1000 lies inside the block 999 to 1078 and the peer answers it with 1000, yet the
    // worker reports the invalid mark. Words outside the kept set must not be read as data.
    QCOMPARE(w->words.word(1000), Direct_Words::kInvalid); // read, not kept

    // The socket is closed after the sweep, and a new start opens a new connection.
    QVERIFY(Wait_For([&] { return peer.Lines().endsWith("127.0.0.21 disconnect"); }, 5000));
    w->start_flag = 1;
    QVERIFY(h.results(2));
    // Waiting for the second disconnect line comes before the log is compared, so that both sweeps
    // are complete in it when the requests are counted.
    QVERIFY(Wait_For([&] { return peer.Lines().count("127.0.0.21 disconnect") == 2; }, 5000));
    QCOMPARE(h.events, (QStringList{"data", "data"}));
    // A log entry is unit, first register and count. The extended block from 3000 comes first,
    // then 1999, then 999; the comparison fixes this order as well as the sizes.
    const QStringList sweep{"1 3000 41", "1 1999 80", "1 999 80"};
    QCOMPARE(peer.Requests("127.0.0.21"), sweep + sweep);
    QCOMPARE(peer.Lines().count("127.0.0.21 connect"), 2);
}

void TestWorkers::gatewaySweepReadsOnlyItsUnit() {
    // Three units behind one gateway; the worker of unit 7 must talk to unit 7 only.
    QJsonObject units;
    // Unit 3 holds values that differ from those of unit 7 in both blocks, so a reply taken from
    // the wrong unit changes the decoded results and not just the log.
    units["3"] = QJsonObject{{"3", QJsonArray{1500, 1500, 0}}, {"9", QJsonArray{1, 1, 1}}};
    units["7"] = QJsonObject{{"3", QJsonArray{1480, 1570, 0}}, {"9", QJsonArray{0x0002, 0x0010, 0x0101}}};
    units["44"] = QJsonObject{{"3", QJsonArray{1320, 0xFFFF, 0}}, {"9", QJsonArray{0, 0, 0}}};
    Modbus_Peer peer;
    QVERIFY2(peer.Start(script("tests/peers/pymodbus_peer.py"),
                        {"--config", "{config}", "--log", "{log}", "127.0.0.22"}, json({{"units", units}})),
             qPrintable(peer.Error_Text()));
    Modbus_Port::Set(peer.port());

    Worker_Harness h7, h44;
    auto *w7 = new Worker_RTU(0, "127.0.0.22", 0, 7);
    h7.attach(w7);
    w7->start_flag = 1;
    QVERIFY(h7.results(1));
    QCOMPARE(h7.events, QStringList{"data"});
    // The expected temperatures fit (raw - 1520) / 10: register 3 gives (1480 - 1520) / 10 = -4.0
    // for the setpoint, register 4 gives (1570 - 1520) / 10 = 5.0 for the temperature.
    QCOMPARE(w7->setpoint, -4.0f);
    QCOMPARE(w7->temperature, 5.0f);
    QCOMPARE(w7->word_9, quint16(0x0002));
    QCOMPARE(w7->word_10, quint16(0x0010));
    QCOMPARE(w7->word_11, quint16(0x0101));

    // mb_address 300 is unit 44; its 0xFFFF temperature is kept as it decodes.
    auto *w44 = new Worker_RTU(1, "127.0.0.22", 1, quint8(300 & 0xFF));
    h44.attach(w44);
    w44->start_flag = 1;
    QVERIFY(h44.results(1));
    QCOMPARE(h44.events, QStringList{"data"});
    // The raw word is taken as unsigned: (65535 - 1520) / 10 = 6401.5. Read as signed -1 it would
    // give -152.1, so this value also pins the type used in the decoding.
    QCOMPARE(w44->temperature, 6401.5f);
    QCOMPARE(w44->setpoint, -20.0f);
    // Worker 44 was started after worker 7 had reported, which makes the order of the four entries
    // certain. No entry begins with 3: the gateway's first unit is never asked.
    QCOMPARE(peer.Requests("127.0.0.22"), (QStringList{"7 3 3", "7 9 3", "44 3 3", "44 9 3"}));
}

void TestWorkers::probeSweepDecodesSignedValue() {
    Modbus_Peer peer;
    QVERIFY2(peer.Start(script("tests/peers/pymodbus_peer.py"),
                        {"--config", "{config}", "--log", "{log}", "127.0.0.23"},
                        json({{"units", QJsonObject{{"1", QJsonObject{{"10", QJsonArray{0xFF9C, 7}}}}}}})),
             qPrintable(peer.Error_Text()));
    Modbus_Port::Set(peer.port());

    Worker_Harness h;
    auto *w = new Worker_PROBE(2, "127.0.0.23", 0);
    h.attach(w);
    w->start_flag = 1;
    QVERIFY(h.results(1));
    QCOMPARE(h.events, QStringList{"data"});
    // 0xFF9C is 65436, and 65436 - 65536 = -100. The float carries the same number without a
    // division by ten, and the second register's 7 appears in neither field.
    QCOMPARE(w->value_int, qint16(-100));
    QCOMPARE(w->value_float, -100.0f);
    QCOMPARE(peer.Requests("127.0.0.23"), QStringList{"1 10 2"});
}

void TestWorkers::failedSweepSends_data() {
    // The model number picks the worker: 0 gives the direct one, 3 the gateway one and 4 the probe
    // one. The unit matters to the gateway rows, and the sends column lists the whole request log
    // expected for the one sweep.
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QStringList>("sends");

    QTest::newRow("direct: exception to step 1, steps 2 and 3 never sent")
        << 0 << 1 << json({{"units", QJsonObject{{"1", directUnit(false)}}}})
        << QStringList{"1 3000 41", "1 3000 41", "1 3000 41"};
    // Without the block from 999, steps 1 and 2 succeed at their first send and step 3 is sent
    // three times: 1 + 1 + 3 = 5 entries. The steps already answered are not repeated.
    QJsonObject noA = directUnit();
    noA.remove("999");
    QTest::newRow("direct: step 3 unanswered uses the sweep's three timeouts")
        << 0 << 1 << json({{"units", QJsonObject{{"1", noA}}}})
        << QStringList{"1 3000 41", "1 1999 80", "1 999 80", "1 999 80", "1 999 80"};
    // The peer knows unit 7 and the worker asks for unit 9. Step 1 is sent three times and step 2,
    // the block from register 9, never goes out.
    QTest::newRow("gateway: silent unit")
        << 3 << 9 << json({{"units", QJsonObject{{"7", QJsonObject{{"3", QJsonArray{1, 2, 3}}}}}}})
        << QStringList{"9 3 3", "9 3 3", "9 3 3"};
    // Unit 7 has registers 3 to 5 but none from 9, so one good step is followed by three sends of
    // the other. The sweep still ends in an error: half a result is not reported as data.
    QTest::newRow("gateway: step 1 answered, step 2 not")
        << 3 << 7 << json({{"units", QJsonObject{{"7", QJsonObject{{"3", QJsonArray{1, 2, 3}}}}}}})
        << QStringList{"7 3 3", "7 9 3", "7 9 3", "7 9 3"};
    QTest::newRow("probe: exception")
        << 4 << 1 << json({{"units", QJsonObject{{"1", QJsonObject{{"20", QJsonArray{1}}}}}}})
        << QStringList{"1 10 2", "1 10 2", "1 10 2"};
}

void TestWorkers::failedSweepSends() {
    QFETCH(int, model);
    QFETCH(int, unit);
    QFETCH(QByteArray, config);
    QFETCH(QStringList, sends);

    Modbus_Peer peer;
    QVERIFY2(peer.Start(script("tests/peers/pymodbus_peer.py"),
                        {"--config", "{config}", "--log", "{log}", "127.0.0.24"}, config),
             qPrintable(peer.Error_Text()));
    Modbus_Port::Set(peer.port());

    Worker_Harness h;
    h.attach_model(model, "127.0.0.24", quint8(unit));
    h.worker->start_flag = 1;
    QVERIFY(h.results(1));
    // The error is the sweep's one signal, and the connection is closed after it.
    QVERIFY(Wait_For([&] { return peer.Lines().endsWith("127.0.0.24 disconnect"); }, 5000));
    // Compared only after the disconnect line is in the log, so a further signal or request sent
    // before the connection closed would be seen here and in the next comparison.
    QCOMPARE(h.events, QStringList{"error"});
    QCOMPARE(peer.Requests("127.0.0.24"), sends);
}

void TestWorkers::unreachableDevice_data() {
    QTest::addColumn<int>("model");
    QTest::addColumn<QString>("address");
    // The connect wait in milliseconds at full scale, longer for the direct controller than for
    // the other two. The test scales it before using it as a limit.
    QTest::addColumn<int>("connectWait");
    QTest::newRow("direct, nobody listening") << 0 << "127.0.0.25" << 4500;
    QTest::newRow("gateway, nobody listening") << 3 << "127.0.0.25" << 3500;
    QTest::newRow("probe, address text is no IP literal") << 4 << "probe.local" << 3500;
}

void TestWorkers::unreachableDevice() {
    QFETCH(int, model);
    QFETCH(QString, address);
    QFETCH(int, connectWait);
    Modbus_Port::Set(1); // nothing listens on port 1 of 127.0.0.25

    Worker_Harness h;
    h.attach_model(model, address, 5);
    // Each start ends with exactly one error signal, within the connect wait.
    for (int start = 1; start <= 2; ++start) {
        // The clock starts before the flag is raised, so the measured time includes the delay
        // until the worker notices it. For the direct row the limit is 0.15 * (1000 + 4500) = 825
        // ms plus 2000 ms of slack that is not scaled, 2825 ms in all.
        QElapsedTimer t;
        t.start();
        h.worker->start_flag = 1;
        QVERIFY(h.results(start));
        QVERIFY2(t.elapsed() < Clock::Period(1000 + connectWait) + 2000,
                 qPrintable(QString::number(t.elapsed())));
    }
    // The second error shows that a failed connection leaves the worker able to take a new start,
    // and that the first start did not signal twice.
    QCOMPARE(h.events, (QStringList{"error", "error"}));
}

void TestWorkers::stopDuringSweepLetsItFinish() {
    Modbus_Peer peer;
    QVERIFY2(peer.Start(script("tests/peers/pymodbus_peer.py"),
                        {"--config", "{config}", "--log", "{log}", "127.0.0.26"},
                        json({{"units", QJsonObject{{"1", directUnit()}}}})),
             qPrintable(peer.Error_Text()));
    Modbus_Port::Set(peer.port());

    Worker_Harness h;
    auto *w = new Worker_TCP(0, "127.0.0.26", 0);
    h.attach(w);
    w->start_flag = 1;
    // The stop must fall after the sweep has begun. Raised earlier, the flag could end the worker
    // before its first request and the test would say nothing about a sweep under way.
    QVERIFY(Wait_For([&] { return !peer.Requests("127.0.0.26").isEmpty(); }, 10000));
    w->stop_flag = true;
    QVERIFY(Wait_For([&] { return h.events.contains("finished"); }, 10000));
    // The order matters: the sweep's result comes first and "finished" last. The log below
    // confirms that the two steps after the first were still sent.
    QCOMPARE(h.events, (QStringList{"data", "finished"}));
    QCOMPARE(peer.Requests("127.0.0.26"), (QStringList{"1 3000 41", "1 1999 80", "1 999 80"}));
}

void TestWorkers::mainWindowCreatesWiresAndClosesWorkers() {
    Modbus_Peer peer;
    QVERIFY2(peer.Start(script("tests/peers/pymodbus_peer.py"),
                        {"--config", "{config}", "--log", "{log}", "127.0.0.27"},
                        json({{"units", QJsonObject{{"1", directUnit()}}}})),
             qPrintable(peer.Error_Text()));
    Modbus_Port::Set(peer.port());

    MainWindow mw;
    // Models 0..4, one unknown model, and a gateway unit configured as 300.
    const QVector<int> models{1, 3, 7, 0, 4, 3, 2};
    // The models are out of order on purpose, so position in the registry and position in a group
    // differ. Devices 0, 3 and 6 go to the direct group, 1 and 5 to the gateway group and 4 to the
    // probe group; device 2 with model 7 gets no worker.
    for (int i = 0; i < models.size(); ++i) {
        Refrigerator_Record r;
        r.id = i + 1;
        r.model = models[i];
        r.ip_address = "127.0.0.27";
        // An address of 300 does not fit one byte; the worker is expected to hold its low byte,
        // 300 - 256 = 44, as checked further down.
        r.mb_address = i == 5 ? 300 : 5;
        mw.Supervision().Data().registry.append(r, 0);
    }
    mw.Reset_Gruppi();
    for (int i = 0; i < mw.Supervision().Data().registry.size(); ++i)
        mw.Crea_Worker(i);

    QCOMPARE(mw.Supervision().Pool().tcp.worker_count, 3);
    QCOMPARE(mw.Supervision().Pool().rtu.worker_count, 2);
    QCOMPARE(mw.Supervision().Pool().probe.worker_count, 1);
    QCOMPARE(mw.Supervision().Pool().tcp.threads.size(), 3);
    QVector<int> tcpDevices, tcpKinds;
    for (Worker_TCP *w : mw.Supervision().Pool().tcp.workers) {
        tcpDevices << w->device_index;
        tcpKinds << w->kind_index;
    }
    // device_index points into the registry and so has gaps, while kind_index counts within the
    // group without any. Mixing them up would mark the wrong device or the wrong done flag.
    QCOMPARE(tcpDevices, (QVector<int>{0, 3, 6}));
    QCOMPARE(tcpKinds, (QVector<int>{0, 1, 2}));
    QCOMPARE(mw.Supervision().Pool().rtu.workers[0]->device_index, 1);
    QCOMPARE(mw.Supervision().Pool().rtu.workers[1]->mb_address, quint8(44));
    QCOMPARE(mw.Supervision().Pool().probe.workers[0]->device_index, 4);

    // A started worker reaches the main window's handler, which marks it done.
    mw.Supervision().Pool().tcp.done_flags = {1, 0, 1};
    // The middle flag is the one left at 0, so the wait below can end only through worker 1's own
    // result. The single sweep in the peer's log shows that the other direct workers stayed idle.
    mw.Supervision().Pool().tcp.workers[1]->start_flag = 1;
    QVERIFY(Wait_For([&] { return mw.Supervision().Pool().tcp.done_flags[1] == 1; }, 15000));
    QCOMPARE(peer.Requests("127.0.0.27"), (QStringList{"1 3000 41", "1 1999 80", "1 999 80"}));

    // Stop: every worker reports finished, its thread ends, and the group counts them.
    QVERIFY(stopAll(mw));
    QCOMPARE(mw.Supervision().Pool().tcp.closed_workers.size(), 3);
    QCOMPARE(mw.Supervision().Pool().rtu.closed_workers.size(), 2);
    QCOMPARE(mw.Supervision().Pool().probe.closed_workers.size(), 1);
}

void TestWorkers::demoDatabaseMatchesSimulator() {
    // The demo: a database made by tools/make_demo_db.py whose devices the simulator plays.
    QTemporaryDir dir;
    const QString dbPath = dir.filePath("Database_Corvalenti_v3.sqlite");
    QProcess make;
    make.start("/usr/bin/python3", {script("tools/make_demo_db.py"), "--devices",
                                    script("tools/demo_devices.json"), "--output", dbPath});
    // This returns false when the interpreter cannot be started as well as when 15 seconds pass.
    // The exit code is checked after it, since a script that failed also counts as finished.
    QVERIFY(make.waitForFinished(15000));
    QCOMPARE(make.exitCode(), 0);

    QFile devicesFile(script("tools/demo_devices.json"));
    QVERIFY(devicesFile.open(QIODevice::ReadOnly));
    Modbus_Peer sim;
    QVERIFY2(sim.Start(script("tools/device_simulator.py"),
                       {"--config", "{config}", "--log", "{log}", "--port", "0"}, devicesFile.readAll()),
             qPrintable(sim.Error_Text()));
    Modbus_Port::Set(sim.port());

    MainWindow mw;
    {
        // The inner block ends the lives of the query and the database handle before
        // removeDatabase is called. Qt warns about a connection still in use when one of them is
        // alive at that point.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "demo");
        db.setDatabaseName(dbPath);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(Database_Schema::Load_Devices(q, mw.Supervision().Data().registry, 0));
        db.close();
    }
    QSqlDatabase::removeDatabase("demo");
    QVector<int> models;
    for (const Refrigerator_Record &r : mw.Supervision().Data().registry.devices)
        models << r.model;
    // Four direct controllers, three gateway units and one probe, in registry order. The worker
    // positions used below and the total of eight results rest on this list.
    QCOMPARE(models, (QVector<int>{0, 1, 2, 0, 3, 3, 3, 4}));

    mw.Reset_Gruppi();
    for (int i = 0; i < mw.Supervision().Data().registry.size(); ++i)
        mw.Crea_Worker(i);
    int data = 0, errors = 0;
    for (Worker_TCP *w : mw.Supervision().Pool().tcp.workers) {
        // Passing this as the context makes the lambda run in the test's thread although the
        // worker signals from its own. The plain int counters are therefore changed by one thread
        // and need no lock.
        connect(w, &Worker_TCP::Invia_Dati_Ricevuti_TCP, this, [&] { ++data; });
        connect(w, &Worker_TCP::Errore_Connessione_Worker_TCP, this, [&] { ++errors; });
    }
    for (Worker_RTU *w : mw.Supervision().Pool().rtu.workers) {
        connect(w, &Worker_RTU::Invia_Dati_Ricevuti_RTU, this, [&] { ++data; });
        connect(w, &Worker_RTU::Errore_Connessione_Worker_RTU, this, [&] { ++errors; });
    }
    for (Worker_PROBE *w : mw.Supervision().Pool().probe.workers) {
        connect(w, &Worker_PROBE::Invia_Dati_Ricevuti_PROBE, this, [&] { ++data; });
        connect(w, &Worker_PROBE::Errore_Connessione_Worker_PROBE, this, [&] { ++errors; });
    }
    // fill with a size sets the list's length as well as its values, so there is one 0 for each
    // worker. The later contains(0) then means that some worker has not reported yet.
    mw.Supervision().Pool().tcp.done_flags.fill(0, mw.Supervision().Pool().tcp.workers.size());
    mw.Supervision().Pool().rtu.done_flags.fill(0, mw.Supervision().Pool().rtu.workers.size());
    mw.Supervision().Pool().probe.done_flags.fill(0, mw.Supervision().Pool().probe.workers.size());
    for (Worker_TCP *w : mw.Supervision().Pool().tcp.workers)
        w->start_flag = 1;
    for (Worker_PROBE *w : mw.Supervision().Pool().probe.workers)
        w->start_flag = 1;
    // Units behind the one gateway are polled one after another.
    for (Worker_RTU *w : mw.Supervision().Pool().rtu.workers) {
        w->start_flag = 1;
        QVERIFY(Wait_For([&] { return mw.Supervision().Pool().rtu.done_flags[w->kind_index] == 1; }, 15000));
    }
    QVERIFY(Wait_For(
        [&] {
            return !mw.Supervision().Pool().tcp.done_flags.contains(0) &&
                   !mw.Supervision().Pool().probe.done_flags.contains(0);
        },
        15000));
    QCOMPARE(errors, 0);
    // 4 direct + 3 gateway + 1 probe = 8 results. With no errors counted, each device has answered
    // its sweep once, including the controller without an extended block.
    QCOMPARE(data, 8);
    QCOMPARE(mw.Supervision().Pool().rtu.workers[2]->temperature, 9.5f);
    QCOMPARE(mw.Supervision().Pool().probe.workers[0]->value_int, qint16(213));
    QCOMPARE(mw.Supervision().Pool().tcp.workers[3]->words.word(3000), quint16(0xFFFF)); // no extended block
    // The entries run unit by unit with both steps together, which holds because each gateway
    // worker waited for the one before. Started at once, their requests could interleave.
    QCOMPARE(sim.Requests("127.0.0.14"), (QStringList{"1 3 3", "1 9 3", "2 3 3", "2 9 3", "3 3 3", "3 9 3"}));
    QVERIFY(stopAll(mw));
}

void TestWorkers::simulatorFollowsItsFile() {
    // Builds a complete file for one probe, so that two edits differ in the temperature or the
    // fault and in nothing else.
    auto config = [](double temperature, const QString &fault) {
        QJsonObject probe{
            {"address", "127.0.0.29"}, {"kind", "probe"}, {"temperature", temperature}, {"fault", fault}};
        return json({{"devices", QJsonArray{probe}}});
    };
    Modbus_Peer sim;
    QVERIFY2(sim.Start(script("tools/device_simulator.py"),
                       {"--config", "{config}", "--log", "{log}", "--port", "0"}, config(-18.5, "none")),
             qPrintable(sim.Error_Text()));
    Modbus_Port::Set(sim.port());

    Worker_Harness h;
    auto *w = new Worker_PROBE(0, "127.0.0.29", 0);
    h.attach(w);
    w->start_flag = 1;
    QVERIFY(h.results(1));
    // The simulator's probe sends tenths of a degree: -18.5 * 10 = -185. After the edit to 6.0 the
    // same rule gives 60.
    QCOMPARE(w->value_int, qint16(-185));

    // Edited while it runs: a new value, then silence.
    auto rewrite = [&](const QByteArray &text) {
        // Truncating first keeps the tail of a longer old text out of the new one. The comparison
        // with the text's size catches a short write, and the file is closed when f goes out of
        // scope.
        QFile f(sim.config_path());
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
    };
    // The simulator looks at its file twice a second and says when a change is in force.
    auto reread = [&](int before) {
        // The log keeps its old lines, so a plain search would find the first reread again after
        // the second edit. The caller passes how many there were before: 0 for the first edit, 1
        // for the second.
        return Wait_For([&] { return sim.Lines().count("config reread") > before; }, 5000);
    };
    QVERIFY(rewrite(config(6.0, "none")));
    QVERIFY(reread(0));
    w->start_flag = 1;
    QVERIFY(h.results(2));
    QCOMPARE(w->value_int, qint16(60));
    QVERIFY(rewrite(config(6.0, "silent")));
    QVERIFY(reread(1));
    w->start_flag = 1;
    QVERIFY(h.results(3));
    QCOMPARE(h.events, (QStringList{"data", "data", "error"}));
}

void TestWorkers::simulatorFaults_data() {
    QTest::addColumn<int>("model");
    QTest::addColumn<QJsonObject>("device");
    QTest::addColumn<QStringList>("sends");
    QTest::addColumn<QString>("result");

    // One set of values serves the direct rows: 4.5 degrees is expected as 45 in registers 999 and
    // 3000, and register 1078 as 1.
    const QJsonObject a{{"on", true}, {"temperature", 4.5}, {"setpoint", 4.0}, {"high", 8.0}, {"low", 2.0}};
    QTest::newRow("direct: every reply in two segments is accepted")
        << 0 << QJsonObject{{"kind", "direct"}, {"A", a}, {"fault", "split"}, {"split_ms", 40}}
        << QStringList{"1 3000 41", "1 1999 80", "1 999 80"} << "data";
    QTest::newRow("probe: reply in two segments is accepted")
        << 4 << QJsonObject{{"kind", "probe"}, {"temperature", -10.0}, {"fault", "split"}}
        << QStringList{"1 10 2"} << "data";
    // fault_count 1 spoils a single reply. Step 1 is therefore sent twice and step 2 once, and the
    // sweep still delivers data.
    QTest::newRow("gateway: one reply from another unit is ignored, then repeated")
        << 3
        << QJsonObject{{"kind", "gateway"},
                       {"units",
                        QJsonArray{QJsonObject{
                            {"unit", 7}, {"temperature", 3.5}, {"fault", "wrong_unit"}, {"fault_count", 1}}}}}
        << QStringList{"7 3 3", "7 3 3", "7 9 3"} << "data";
    QTest::newRow("direct: a wrong MBAP length is not examined")
        << 0 << QJsonObject{{"kind", "direct"}, {"A", a}, {"fault", "bad_length"}}
        << QStringList{"1 3000 41", "1 1999 80", "1 999 80"} << "data";
    QTest::newRow("gateway: a wrong MBAP length is not examined")
        << 3
        << QJsonObject{{"kind", "gateway"},
                       {"units", QJsonArray{QJsonObject{{"unit", 7}, {"temperature", 3.5}}}},
                       {"fault", "bad_length"}}
        << QStringList{"7 3 3", "7 9 3"} << "data";
    QTest::newRow("probe: a wrong MBAP length is not examined")
        << 4 << QJsonObject{{"kind", "probe"}, {"temperature", -10.0}, {"fault", "bad_length"}}
        << QStringList{"1 10 2"} << "data";
    // Here no count limits the fault, so no reply ever matches. Step 1 uses up its three sends,
    // and a reply from the wrong unit ends like no reply at all.
    QTest::newRow("direct: always another unit")
        << 0 << QJsonObject{{"kind", "direct"}, {"A", a}, {"fault", "wrong_unit"}}
        << QStringList{"1 3000 41", "1 3000 41", "1 3000 41"} << "error";
    // At 15 % the 1500 ms request period lasts 225 ms, while the 3000 ms delay reaches the
    // simulator unscaled. All three sends are over before the first reply is due.
    QTest::newRow("gateway: reply after the request period counts as none")
        << 3
        << QJsonObject{{"kind", "gateway"},
                       {"units", QJsonArray{QJsonObject{{"unit", 7}, {"fault", "slow"}, {"delay_ms", 3000}}}}}
        << QStringList{"7 3 3", "7 3 3", "7 3 3"} << "error";
}

void TestWorkers::simulatorFaults() {
    QFETCH(int, model);
    QFETCH(QJsonObject, device);
    QFETCH(QStringList, sends);
    QFETCH(QString, result);

    // The rows leave the address out and it is added here, so it stays the same as the one used
    // for the worker and for the log searches below.
    device["address"] = "127.0.0.28";
    Modbus_Peer sim;
    QVERIFY2(sim.Start(script("tools/device_simulator.py"),
                       {"--config", "{config}", "--log", "{log}", "--port", "0"},
                       json({{"devices", QJsonArray{device}}})),
             qPrintable(sim.Error_Text()));
    Modbus_Port::Set(sim.port());

    Worker_Harness h;
    // The unit 7 shows up in the gateway's requests alone; the direct and probe rows expect unit 1
    // in the log whatever is passed here.
    h.attach_model(model, "127.0.0.28", 7);
    h.worker->start_flag = 1;
    QVERIFY(h.results(1));
    QVERIFY(Wait_For([&] { return sim.Lines().endsWith("127.0.0.28 disconnect"); }, 5000));
    QCOMPARE(h.events, QStringList{result});
    QCOMPARE(sim.Requests("127.0.0.28"), sends);
    if (model == 0 && result == "data") {
        auto *w = static_cast<Worker_TCP *>(h.worker);
        QCOMPARE(w->words.signedWord(999), qint16(45));
        QCOMPARE(w->words.signedWord(3000), qint16(45));
        QCOMPARE(w->words.word(1078), quint16(1));
    }
    // No test of the result is needed for the probe, as both of its rows end in data with -10.0 *
    // 10 = -100. The direct and gateway rows also include errors, where there are no values to
    // compare.
    if (model == 4)
        QCOMPARE(static_cast<Worker_PROBE *>(h.worker)->value_int, qint16(-100));
    if (model == 3 && result == "data")
        QCOMPARE(static_cast<Worker_RTU *>(h.worker)->temperature, 3.5f);
}

// The tests that build a MainWindow need a full application object, which QTEST_MAIN provides and
// its GUI-less counterpart does not.
QTEST_MAIN(TestWorkers)
#include "tst_workers.moc"
