// The supervision cycle, without a window. Phase rules are driven tick by tick with workers that
// are never started (the test plays their part); the paths through the settings, the close, the
// month change and the periodic write run on the scaled cycle timer, the test answering what a
// window would show; the last tests poll real workers against a pymodbus server.
// ctest-timeout: 300
#include "acquisition/Modbus_Port.h"
#include "acquisition/Worker_PROBE.h"
#include "acquisition/Worker_RTU.h"
#include "acquisition/Worker_TCP.h"
#include "base/Clock.h"
#include "supervision/Supervisor.h"
#include "tests/support/Modbus_Peer.h"
#include "tests/support/Sqlite_Fixture.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

using TestSupport::Wait_For;

namespace {

struct Device {
    int model;
    QString ip = "127.0.0.61"; // nothing listens there
    int mb = 1;
};

// A database with one room and the given devices, loaded the way start-up loads it. What a window
// would show is recorded: the warnings ("title|text"), the sound commands, the user settings.
struct Bench {
    QTemporaryDir dir;
    QString oldCwd = QDir::currentPath();
    std::unique_ptr<Supervisor> w;
    QSet<QObject *> inert;
    QStringList shown;
    int soundCommand = 0;
    bool settingsOpen = false;
    bool waitShown = false;
    bool closed = false; // Close_Approved: a window would close now
    int settingsShown = 0;
    std::function<void()> onSettings; // the user's part while the settings are shown

    explicit Bench(const QVector<Device> &devices) {
        QDir::setCurrent(dir.path());
        const QString path = dir.path() + "/Database_Corvalenti_v3.sqlite";
        Sqlite_Fixture::Create_Current_Database(path, 0, "x");
        QString sql = "INSERT INTO Rooms (ID, NAME) VALUES (1, 'Cella');";
        for (int i = 0; i < devices.size(); ++i) {
            sql += QString("INSERT INTO Refrigerator VALUES (%1, 'Frigo %1', 'd', '%2', 1, %3, %4, 8, 2, 1);")
                       .arg(i + 1)
                       .arg(devices[i].ip)
                       .arg(devices[i].model)
                       .arg(devices[i].mb);
        }
        Sqlite_Fixture::Exec(path, sql);
        w = std::make_unique<Supervisor>();
        auto record = [this](const QString &title, const QString &text) { shown << title + "|" + text; };
        QObject::connect(w.get(), &Supervisor::Warning, record);
        QObject::connect(w.get(), &Supervisor::Warning_Without_Waiting, record);
        w->Data().status.sound.command = [this](int c) { soundCommand = c; };
        w->Data().status.sound.playing = [] { return false; };
        QObject::connect(w.get(), &Supervisor::User_Settings_Wanted, [this] {
            settingsOpen = true;
            ++settingsShown;
            if (onSettings)
                onSettings();
        });
        QObject::connect(w.get(), &Supervisor::Wait_Shown, [this] { waitShown = true; });
        QObject::connect(w.get(), &Supervisor::Close_Approved, [this] { closed = true; });
        QObject::connect(w.get(), &Supervisor::Wait_Closed, [this] { waitShown = false; });
        w->Open_Site();
    }
    // The user closes the settings: as the dialog does, it restarts the cycle with a rebuild.
    void closeSettings(bool signalled = true) {
        settingsOpen = false;
        if (signalled)
            w->Resume();
        w->Cycle().Settings_Returned(true);
    }
    // A writing pass, run to its end.
    void writePass() {
        bool ended = false;
        QMetaObject::Connection c =
            QObject::connect(w.get(), &Supervisor::Writing_Pass_Ended, [&] { ended = true; });
        w->Writer().Start();
        QVERIFY(Wait_For([&] { return ended; }, 15000));
        QObject::disconnect(c);
    }
    ~Bench() {
        w.reset();
        QDir::setCurrent(oldCwd);
    }

    // Workers that are never started; their threads are never run either.
    void makeInert() {
        for (int i = 0; i < w->Data().registry.size(); ++i) {
            const Refrigerator_Record &r = w->Data().registry[i];
            if (r.model == MODEL_RTU)
                add(w->Pool().rtu,
                    new Worker_RTU(i, r.ip_address, w->Pool().rtu.worker_count, quint8(r.mb_address)));
            else if (r.model == MODEL_PROBE)
                add(w->Pool().probe, new Worker_PROBE(i, r.ip_address, w->Pool().probe.worker_count));
            else if (r.model >= MODEL_STANDARD && r.model <= MODEL_BLOOD_BANK)
                add(w->Pool().tcp, new Worker_TCP(i, r.ip_address, w->Pool().tcp.worker_count));
        }
    }
    template <typename W> void add(Connection_Group<W> &g, W *worker) {
        inert.insert(worker);
        g.workers.append(worker);
        g.threads.append(new QThread());
        ++g.worker_count;
    }
    void makeLive() {
        for (int i = 0; i < w->Data().registry.size(); ++i)
            w->Create_Worker(i);
    }

    // One tick by hand; returns the period the state chose (-1: timer left stopped).
    int tick() {
        w->Cycle().Tick();
        const int period = w->Cycle().Timer()->isActive() ? w->Cycle().Timer()->interval() : -1;
        w->Cycle().Timer()->stop();
        return period;
    }
    int tickUntilStateChanges(int limit = 500) {
        const int from = int(w->Cycle().State());
        int n = 0;
        while (int(w->Cycle().State()) == from && n < limit) {
            tick();
            ++n;
        }
        return n;
    }
};

void healthyWords(Worker_TCP *t) {
    for (int base : {999, 1999}) {
        for (int k : {0, 4, 8, 9, 24, 26, 34, 38, 39, 40, 43, 44, 45, 53, 55, 56, 57, 76, 79})
            t->words.set(base + k, 0);
    }
    for (int reg : {3000, 3001, 3002, 3003, 3004, 3005, 3014, 3016, 3018, 3020, 3026, 3036, 3038, 3039, 3040})
        t->words.set(reg, 0);
    t->words.set(1078, 1);
    t->words.set(3000, 45);
}

// Plays the part of the never-started workers while the cycle runs on its timer: answers a start
// after the worker's delay, finishes a stopped worker, and logs what it saw.
class Responder : public QObject {
public:
    explicit Responder(Bench &b) : b(b) {
        connect(&timer, &QTimer::timeout, this, &Responder::poll);
        timer.start(1);
    }
    Bench &b;
    QTimer timer;
    QHash<QObject *, int> delayMs;
    QSet<QObject *> held;
    QStringList events;
    QHash<QObject *, int> answers;
    int rtuActive = 0, rtuMax = 0;
    std::function<void()> onPoll;

private:
    struct Pending {
        QObject *worker;
        int kind;
        QElapsedTimer since;
    };
    QVector<Pending> pending;
    QSet<QObject *> finished;

    void poll() {
        scan(b.w->Pool().tcp, 1);
        scan(b.w->Pool().rtu, 2);
        scan(b.w->Pool().probe, 3);
        for (int i = 0; i < pending.size();) {
            Pending &p = pending[i];
            if (held.contains(p.worker) || p.since.elapsed() < delayMs.value(p.worker, 0)) {
                ++i;
                continue;
            }
            const Pending done = p;
            pending.remove(i);
            answer(done);
        }
        if (onPoll)
            onPoll();
    }
    template <typename W> void scan(Connection_Group<W> &g, int kind) {
        for (W *x : g.workers) {
            if (!b.inert.contains(x) || finished.contains(x))
                continue;
            if (x->start_flag == 1) {
                x->start_flag = 0;
                Pending p{x, kind, {}};
                p.since.start();
                pending.append(p);
                events << QString("s%1.%2").arg(kind).arg(x->kind_index);
                if (kind == 2)
                    rtuMax = qMax(rtuMax, ++rtuActive);
            } else if (x->stop_flag && !isPending(x)) {
                finished.insert(x);
                events << QString("f%1.%2").arg(kind).arg(x->kind_index);
                finish(x);
            }
        }
    }
    bool isPending(QObject *x) const {
        for (const Pending &p : pending) {
            if (p.worker == x)
                return true;
        }
        return false;
    }
    void answer(const Pending &p) {
        ++answers[p.worker];
        if (p.kind == 1) {
            auto *t = static_cast<Worker_TCP *>(p.worker);
            events << QString("a1.%1").arg(t->kind_index);
            healthyWords(t);
            b.w->On_Data(t);
        } else if (p.kind == 2) {
            auto *r = static_cast<Worker_RTU *>(p.worker);
            events << QString("a2.%1").arg(r->kind_index);
            --rtuActive;
            r->temperature = 4.0f;
            b.w->On_Data(r);
        } else {
            auto *pr = static_cast<Worker_PROBE *>(p.worker);
            events << QString("a3.%1").arg(pr->kind_index);
            pr->value_float = 50;
            b.w->On_Data(pr);
        }
    }
    // What a worker's finished signal and its thread's end do.
    template <typename W> void finish(W *x) {
        b.w->Pool().Worker_Finished(x);
        b.w->Pool().Thread_Finished(std::is_same<W, Worker_TCP>::value   ? Worker_Kind::Direct
                                    : std::is_same<W, Worker_RTU>::value ? Worker_Kind::Gateway
                                                                         : Worker_Kind::Probe);
    }
};

// Cycle time that follows the cycle timer: the test clock stands still, and each tick of the
// cycle timer first moves it on by the tick's unscaled period. The month end can then be met at
// an exact second, whatever the load of the machine. `before` runs ahead of every tick.
struct Virtual_Time {
    Supervisor &w;
    std::function<void()> before;
    Virtual_Time(Supervisor &w, const QDateTime &start) : w(w) {
        Clock::Set_Test_Time(start, 0.0);
        QObject::disconnect(w.Cycle().Timer(), &QTimer::timeout, &w.Cycle(), &Supervision_Cycle::Tick);
        QObject::connect(w.Cycle().Timer(), &QTimer::timeout, &w, [this] {
            Clock::Advance(qRound64(this->w.Cycle().Timer()->interval() / Clock::Period_Scale() / 1000.0));
            if (before)
                before();
            this->w.Cycle().Tick();
        });
    }
};

QString count(const QString &db, const QString &table) {
    const QList<QStringList> rows = Sqlite_Fixture::Rows(db, "SELECT COUNT(*) FROM " + table);
    return rows.isEmpty() ? QString("<no table>") : rows[0].value(0);
}

QJsonArray regs(int first, int count, int value = 0) {
    QJsonArray a;
    for (int r = first; r < first + count; ++r)
        a.append(value);
    return a;
}

} // namespace

class Tst_Cycle : public QObject {
    Q_OBJECT
private slots:
    void init() {
        Clock::Set_Test_Time(QDateTime(QDate(2024, 3, 10), QTime(12, 0)));
        Clock::Set_Period_Scale(0.1);
    }
    void cleanup() { Clock::Reset(); }

    void tcpPhaseStartsOnePerTickAndWaitsForAll();
    void rtuPhaseStartsOneAtATime();
    void overrunFailsTheSilentWorkerAndCarriesOn_data();
    void overrunFailsTheSilentWorkerAndCarriesOn();
    void silentGatewayUnitDoesNotHoldTheBus();
    void stopWaitsForTheSweepButNotForever();
    void endOfSweepHandsOverMail();
    void noDevicesSweepsWithoutWriting();
    void everyTwentiethSweepWrites();
    void monthChangeDuringTcpPhase();
    void settingsPathStopsEveryWorkerAndRebuilds_data();
    void settingsPathStopsEveryWorkerAndRebuilds();
    void closePathStopsWritesAndCloses();
    void monthChangeWhileStoppingKeepsTheStopMode_data();
    void monthChangeWhileStoppingKeepsTheStopMode();
    void realDevicesPolledSweepAfterSweep();
    void hungProbeThreadWarnsOnceAndIsReplaced();
    void lastSweepBeforeMidnightStaysInItsMonth_data();
    void lastSweepBeforeMidnightStaysInItsMonth();
    void settingsOpenAcrossMidnightKeepTheOldMonth();
    void clockSetBackAcrossTheYearIsNoMonthChange();
    void systemCloseWithTheSettingsOpenWritesAndExits();
    void acceptedReadingCopiesNoSeries();
    void withoutAViewNoSeriesNorEventListGrows();
};

void Tst_Cycle::tcpPhaseStartsOnePerTickAndWaitsForAll() {
    Bench b({{MODEL_STANDARD}, {MODEL_COMBINED}, {MODEL_BLOOD_BANK}, {MODEL_RTU}});
    b.makeInert();
    Supervisor &w = *b.w;
    w.Cycle().Set_State(Cycle_State(1));
    auto flags = [&] {
        QVector<int> f;
        for (Worker_TCP *t : w.Pool().tcp.workers)
            f << t->start_flag;
        return f;
    };
    QCOMPARE(b.tick(), Clock::Period(1000));
    QCOMPARE(flags(), (QVector<int>{1, 0, 0}));
    QCOMPARE(b.tick(), Clock::Period(1000));
    QCOMPARE(flags(), (QVector<int>{1, 1, 0}));
    QCOMPARE(b.tick(), Clock::Period(1000));
    QCOMPARE(flags(), (QVector<int>{1, 1, 1}));
    QCOMPARE(w.Pool().tcp.done_flags, (QVector<qint32>{0, 0, 0}));
    QCOMPARE(w.Pool().rtu.workers[0]->start_flag.load(), 0);

    // All started: the phase checks every second until each has reported.
    QCOMPARE(b.tick(), Clock::Period(1000));
    healthyWords(w.Pool().tcp.workers[0]);
    w.On_Data(w.Pool().tcp.workers[0]);
    w.On_Error(w.Pool().tcp.workers[2]);
    QCOMPARE(b.tick(), Clock::Period(1000));
    QCOMPARE(int(w.Cycle().State()), 1);
    w.On_Error(w.Pool().tcp.workers[1]);
    QCOMPARE(b.tick(), Clock::Period(2500));
    QCOMPARE(int(w.Cycle().State()), 2);
    QVERIFY(w.Pool().rtu_free);
    QCOMPARE(w.Cycle().Started(1), 0);
    QCOMPARE(w.Data().registry[0].status, 1);
    QCOMPARE(w.Data().registry[1].status, 0);
    QVERIFY(b.shown.isEmpty());
}

void Tst_Cycle::rtuPhaseStartsOneAtATime() {
    Bench b({{MODEL_RTU, "127.0.0.61", 5}, {MODEL_RTU, "127.0.0.61", 6}});
    b.makeInert();
    Supervisor &w = *b.w;
    w.Cycle().Set_State(Cycle_State(2));
    w.Pool().rtu_free = true;
    Worker_RTU *first = w.Pool().rtu.workers[0], *second = w.Pool().rtu.workers[1];
    QCOMPARE(b.tick(), Clock::Period(500));
    QCOMPARE(first->start_flag.load(), 1);
    QVERIFY(!w.Pool().rtu_free);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(b.tick(), Clock::Period(800));
    QCOMPARE(second->start_flag.load(), 0);

    first->temperature = 3.0f;
    w.On_Data(first);
    QVERIFY(w.Pool().rtu_free);
    QCOMPARE(b.tick(), Clock::Period(500));
    QCOMPARE(second->start_flag.load(), 1);
    QCOMPARE(b.tick(), Clock::Period(500));
    QCOMPARE(int(w.Cycle().State()), 2);
    w.On_Error(second);
    QCOMPARE(b.tick(), Clock::Period(2500));
    QCOMPARE(int(w.Cycle().State()), 3);
    QCOMPARE(w.Data().registry[0].last_temp_a, 3.0f);
    QCOMPARE(w.Data().registry[1].status, 0);
}

void Tst_Cycle::overrunFailsTheSilentWorkerAndCarriesOn_data() {
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("phase");
    QTest::newRow("tcp") << int(MODEL_STANDARD) << 1;
    QTest::newRow("rtu") << int(MODEL_RTU) << 2;
    QTest::newRow("probe") << int(MODEL_PROBE) << 3;
}

// A worker that never reports fails for its sweep and is replaced; monitoring goes on.
void Tst_Cycle::overrunFailsTheSilentWorkerAndCarriesOn() {
    QFETCH(int, model);
    QFETCH(int, phase);
    Bench b({{model}, {MODEL_PROBE == model ? MODEL_STANDARD : MODEL_PROBE}});
    b.makeInert();
    Supervisor &w = *b.w;
    w.Data().registry[0].status = w.Data().registry[0].status_a = 1;
    QObject *silent = phase == 1   ? static_cast<QObject *>(w.Pool().tcp.workers[0])
                      : phase == 2 ? static_cast<QObject *>(w.Pool().rtu.workers[0])
                                   : static_cast<QObject *>(w.Pool().probe.workers[0]);
    auto current = [&]() -> QObject * {
        return phase == 1   ? static_cast<QObject *>(w.Pool().tcp.workers[0])
               : phase == 2 ? static_cast<QObject *>(w.Pool().rtu.workers[0])
                            : static_cast<QObject *>(w.Pool().probe.workers[0]);
    };
    auto doneFlags = [&] {
        return phase == 1   ? w.Pool().tcp.done_flags
               : phase == 2 ? w.Pool().rtu.done_flags
                            : w.Pool().probe.done_flags;
    };
    w.Cycle().Set_State(Cycle_State(phase));
    w.Pool().rtu_free = true;
    b.tick(); // start
    const int waited = b.tickUntilStateChanges();
    QCOMPARE(int(w.Cycle().State()), phase + 1);
    QVERIFY2(waited > 51, qPrintable(QString::number(waited)));
    const QString expected =
        QString("Corvalenti SS - Main_Loop_Case_%1|Errore Main Loop ciclico caso %1........").arg(phase);
    QCOMPARE(b.shown, QStringList{expected});
    QCOMPARE(w.Data().registry[0].status, 0);
    QCOMPARE(w.Data().registry[0].status_a, 0);
    QCOMPARE(doneFlags(), QVector<qint32>{1});
    QVERIFY(current() != silent);
    QCOMPARE(w.Pool().Abandoned_Count(), 1);

    // The sweep ends and the next one starts the replacement, a real worker on its own thread.
    if (phase == 2)
        QVERIFY(w.Pool().rtu_free);
    int ticks = 0;
    while (!(int(w.Cycle().State()) == phase && doneFlags().size() == 1) && ticks++ < 400) {
        b.tick();
        // The other device answers whenever asked.
        for (Worker_TCP *t : w.Pool().tcp.workers) {
            if (b.inert.contains(t) && t->start_flag == 1) {
                healthyWords(t);
                w.On_Data(t);
            }
        }
        for (Worker_PROBE *p : w.Pool().probe.workers) {
            if (b.inert.contains(p) && p->start_flag == 1) {
                p->value_float = 50;
                w.On_Data(p);
            }
        }
    }
    QCOMPARE(w.Cycle().Sweeps(), 1);
    QCOMPARE(doneFlags(), QVector<qint32>{0});
    // Nothing listens at its address: its error report reaches the window through the new wiring.
    QVERIFY(Wait_For([&] { return doneFlags() == QVector<qint32>{1}; }, 15000));
    QCOMPARE(b.shown.size(), 1);
}

// The wait for each RTU worker is bounded too: the next unit gets its turn.
void Tst_Cycle::silentGatewayUnitDoesNotHoldTheBus() {
    Bench b({{MODEL_RTU, "127.0.0.61", 5}, {MODEL_RTU, "127.0.0.61", 6}});
    b.makeInert();
    Supervisor &w = *b.w;
    w.Data().registry[0].status = 1;
    Worker_RTU *second = w.Pool().rtu.workers[1];
    w.Cycle().Set_State(Cycle_State(2));
    w.Pool().rtu_free = true;
    b.tick();
    int ticks = 0;
    while (second->start_flag == 0 && ticks++ < 200)
        b.tick();
    QVERIFY(ticks > 51);
    QCOMPARE(b.shown,
             QStringList{"Corvalenti SS - Main_Loop_Case_2|Errore Main Loop ciclico caso 2........"});
    QCOMPARE(w.Data().registry[0].status, 0);
    QCOMPARE(w.Pool().rtu.done_flags, (QVector<qint32>{1, 0}));
    QVERIFY(!w.Pool().rtu_free);
    w.On_Data(second);
    QCOMPARE(b.tick(), Clock::Period(2500));
    QCOMPARE(int(w.Cycle().State()), 3);
    QCOMPARE(b.shown.size(), 1);
}

// Stopping waits for the running sweep; a worker that never reports fails after the same bound.
void Tst_Cycle::stopWaitsForTheSweepButNotForever() {
    Bench b({{MODEL_STANDARD}, {MODEL_STANDARD}});
    b.makeInert();
    Supervisor &w = *b.w;
    w.Cycle().Set_State(Cycle_State(1));
    b.tick();
    b.tick();
    healthyWords(w.Pool().tcp.workers[1]);
    w.On_Data(w.Pool().tcp.workers[1]);
    w.Cycle().Set_State(Cycle_State(5)); // the settings action in the middle of the TCP phase
    w.Cycle().Set_Stop_Mode(Stop_Mode(0));
    QCOMPARE(b.tick(), Clock::Period(1500));
    QVERIFY(!w.Pool().tcp.workers[1]->stop_flag);
    const int waited = b.tickUntilStateChanges();
    QVERIFY(waited > 50);
    QCOMPARE(int(w.Cycle().State()), 6);
    QCOMPARE(b.shown,
             QStringList{"Corvalenti SS - Main_Loop_Case_1|Errore Main Loop ciclico caso 1........"});
    QCOMPARE(w.Data().registry[0].status, 0);
    QCOMPARE(w.Data().registry[1].status, 1);
    // Every worker of the group is asked to stop, the replacement included.
    QVERIFY(w.Pool().tcp.workers[0]->stop_flag && w.Pool().tcp.workers[1]->stop_flag);
    QVERIFY(!b.inert.contains(w.Pool().tcp.workers[0]));
}

void Tst_Cycle::endOfSweepHandsOverMail() {
    Bench b(QVector<Device>{{MODEL_PROBE}});
    b.makeInert();
    Supervisor &w = *b.w;
    w.Cycle().Set_State(Cycle_State(4));
    w.Data().mail_list = QStringList{
        "7.3.2024 - 08:05 - Room: Cella - Refrigerator: Frigo 1 - Temperature: 9.0 C", "HIGH TEMPERATURE"};
    w.Pool().probe.done_flags = {1};
    QCOMPARE(b.tick(), Clock::Period(30000));
    QVERIFY(w.Data().mail_list.isEmpty());
    QVERIFY(w.Pool().probe.done_flags.isEmpty());
    QCOMPARE(w.Cycle().Sweeps(), 1);
    QCOMPARE(int(w.Cycle().State()), 0);
    QCOMPARE(w.Cycle().Writing_Passes(), 0);
}

void Tst_Cycle::noDevicesSweepsWithoutWriting() {
    Bench b(QVector<Device>{});
    Supervisor &w = *b.w;
    w.Cycle().Set_State(Cycle_State(1));
    w.Data().month_in_use = QDate(2020, 1, 1); // without devices the month is never looked at
    QCOMPARE(b.tick(), Clock::Period(200));
    QCOMPARE(b.tick(), Clock::Period(200));
    QCOMPARE(b.tick(), Clock::Period(200));
    QCOMPARE(int(w.Cycle().State()), 4);
    w.Cycle().Set_Sweeps(19);
    QCOMPARE(b.tick(), Clock::Period(30000));
    QCOMPARE(int(w.Cycle().State()), 0);
    QCOMPARE(w.Cycle().Sweeps(), 20);
    QVERIFY(!w.Cycle().Month_Change_Under_Way());
}

void Tst_Cycle::everyTwentiethSweepWrites() {
    Clock::Set_Period_Scale(0.002);
    Bench b({{MODEL_STANDARD},
             {MODEL_COMBINED},
             {MODEL_RTU, "127.0.0.61", 3},
             {MODEL_RTU, "127.0.0.61", 4},
             {MODEL_PROBE}});
    b.makeInert();
    Supervisor &w = *b.w;
    Responder r(b);
    r.delayMs[w.Pool().tcp.workers[0]] = 100; // the first started answers last
    r.delayMs[w.Pool().rtu.workers[0]] = 5;
    int maxSweepsBeforeWrite = 0;
    QHash<QObject *, int> answersAtWrite;
    r.onPoll = [&] {
        if (w.Cycle().Writing_Passes() == 0)
            maxSweepsBeforeWrite = qMax(maxSweepsBeforeWrite, w.Cycle().Sweeps());
        else if (answersAtWrite.isEmpty())
            answersAtWrite = r.answers;
    };
    w.Cycle().Set_State(Cycle_State(0));
    w.Cycle().Timer()->start(Clock::Period(2000));
    QVERIFY(Wait_For([&] { return w.Cycle().Writing_Passes() == 1 && int(w.Cycle().State()) == 1; }, 60000));
    QCOMPARE(maxSweepsBeforeWrite, 19);
    QCOMPARE(w.Cycle().Sweeps(), 0);
    QCOMPARE(int(w.Cycle().Mode()), 2);
    QCOMPARE(b.soundCommand, 2);
    QCOMPARE(answersAtWrite.size(), 5);
    for (int n : answersAtWrite)
        QCOMPARE(n, 20);
    QCOMPARE(r.rtuMax, 1);

    // Within every sweep: TCP, then RTU one after the other, then probes; a phase ends only when
    // all its workers have answered.
    const QStringList sweep{"s1.0", "s1.1", "a1.1", "a1.0", "s2.0", "a2.0", "s2.1", "a2.1", "s3.0", "a3.0"};
    QCOMPARE(r.events.mid(0, sweep.size()), sweep);
    QCOMPARE(r.events.mid(sweep.size() * 19, sweep.size()), sweep);
    QVERIFY(b.shown.isEmpty());
}

// The month ends during the TCP phase: the started workers report, the old month is written, the
// new month's tables are made, and the phase goes on where it stopped.
void Tst_Cycle::monthChangeDuringTcpPhase() {
    Clock::Set_Period_Scale(0.01);
    Bench b({{MODEL_STANDARD}, {MODEL_STANDARD}, {MODEL_STANDARD}});
    b.makeInert();
    Supervisor &w = *b.w;
    // The test clock runs a hundred times faster from here.
    Clock::Set_Test_Time(QDateTime(QDate(2024, 3, 31), QTime(23, 59, 0)), 100.0);
    w.Data().month_in_use = QDate(2024, 3, 31);
    Responder r(b);
    Worker_TCP *slow = w.Pool().tcp.workers[1];
    r.held.insert(slow);
    QStringList seen;
    r.onPoll = [&] {
        const QString state = QString("w%1 m%2 c%3")
                                  .arg(w.Cycle().Writing_Passes())
                                  .arg(w.Data().month_in_use.month())
                                  .arg(w.Cycle().Month_Change_Under_Way());
        if (seen.isEmpty() || seen.last() != state)
            seen << state;
        // Released once the month change has been waiting for it a while.
        if (int(w.Cycle().State()) == 9 && r.held.contains(slow) && w.Cycle().Wait_Ticks() >= 3) {
            QCOMPARE(w.Cycle().Writing_Passes(), 0);
            r.held.clear();
        }
    };
    w.Cycle().Set_State(Cycle_State(1));
    b.tick();
    b.tick();
    QCOMPARE(w.Cycle().Started(1), 2);
    Clock::Advance(35); // 23:59:35 and more: the next tick sees April coming
    w.Cycle().Timer()->start(Clock::Period(1000));
    QVERIFY(Wait_For([&] { return r.events.contains("a1.2"); }, 30000));
    QCOMPARE(w.Cycle().Writing_Passes(), 1);
    QCOMPARE(w.Data().month_in_use, QDate(2024, 4, 1));
    QVERIFY(!w.Cycle().Month_Change_Under_Way());
    if (seen.first() == "w0 m3 c0")
        seen.removeFirst();
    QCOMPARE(seen, (QStringList{"w0 m3 c1", "w1 m3 c1", "w1 m4 c0"}));
    // The third start came after the switch; the first two were not started again.
    QCOMPARE(r.events.filter(QRegularExpression("^s1")), (QStringList{"s1.0", "s1.1", "s1.2"}));
    // The held worker's sample still belongs to March; the third device's to April.
    QCOMPARE(w.Data().registry[1].last_time.date().month(), 3);
    QCOMPARE(w.Data().registry[2].last_time.date(), QDate(2024, 4, 1));
    const QStringList tables = Sqlite_Fixture::Tables(b.dir.path() + "/Database_Corvalenti_v3.sqlite");
    QVERIFY2(tables.contains("Temperatura_2_1_3_2024") && tables.contains("Temperatura_2_1_4_2024"),
             qPrintable(tables.join(' ')));
    // The old month's sample was written before the switch.
    QCOMPARE(Sqlite_Fixture::Rows(b.dir.path() + "/Database_Corvalenti_v3.sqlite",
                                  "SELECT COUNT(*) FROM Temperatura_2_1_3_2024")
                 .value(0)
                 .value(0),
             QString("1"));
    QVERIFY2(b.shown.isEmpty(), qPrintable(b.shown.join('\n')));
}

void Tst_Cycle::settingsPathStopsEveryWorkerAndRebuilds_data() {
    QTest::addColumn<bool>("signalled");
    QTest::newRow("dialog says it closed") << true;
    QTest::newRow("dialog just closes") << false;
}

void Tst_Cycle::settingsPathStopsEveryWorkerAndRebuilds() {
    QFETCH(bool, signalled);
    Clock::Set_Period_Scale(0.01);
    Bench b({{MODEL_STANDARD}, {MODEL_RTU}, {MODEL_PROBE}, {9}});
    b.makeInert();
    Supervisor &w = *b.w;
    Responder r(b);
    bool dialogShown = false, dialogSawAllStopped = false;
    r.onPoll = [&] {
        if (!b.settingsOpen)
            return;
        dialogShown = true;
        dialogSawAllStopped = r.events.filter(QRegularExpression("^f")).size() == 3 &&
                              w.Pool().tcp.threads.isEmpty() && w.Pool().rtu.threads.isEmpty() &&
                              w.Pool().probe.threads.isEmpty();
        b.closeSettings(signalled);
    };
    w.Cycle().Set_State(Cycle_State(0));
    w.Cycle().Timer()->start(Clock::Period(50));
    // In the middle of the TCP phase of a sweep.
    QVERIFY(Wait_For([&] { return int(w.Cycle().State()) == 1 && w.Cycle().Started(1) == 1; }, 10000));
    QTimer::singleShot(0, &w, [&w] { QVERIFY(w.Pause_For_Changes()); });
    QVERIFY(Wait_For(
        [&] { return dialogShown && int(w.Cycle().State()) == 1 && !w.Cycle().Rebuild_Pending(); }, 30000));
    QVERIFY(dialogSawAllStopped);
    QCOMPARE(int(w.Cycle().Mode()), 0);
    QCOMPARE(w.Pool().tcp.workers.size(), 1);
    QCOMPARE(w.Pool().rtu.workers.size(), 1);
    QCOMPARE(w.Pool().probe.workers.size(), 1);
    // Rebuilt: each worker on its own running thread (the stopped ones never had one).
    QVERIFY(w.Pool().tcp.threads[0]->isRunning() &&
            w.Pool().tcp.workers[0]->thread() == w.Pool().tcp.threads[0]);
    QVERIFY(w.Pool().rtu.threads[0]->isRunning() &&
            w.Pool().rtu.workers[0]->thread() == w.Pool().rtu.threads[0]);
    QVERIFY(w.Pool().probe.threads[0]->isRunning() &&
            w.Pool().probe.workers[0]->thread() == w.Pool().probe.threads[0]);
    QVERIFY(!b.waitShown);
    QVERIFY(b.shown.isEmpty());
}

void Tst_Cycle::closePathStopsWritesAndCloses() {
    Clock::Set_Period_Scale(0.01);
    Bench b({{MODEL_COMBINED}, {MODEL_RTU}, {MODEL_PROBE}});
    b.makeInert();
    Supervisor &w = *b.w;
    Responder r(b);
    w.Cycle().Set_State(Cycle_State(0));
    w.Cycle().Timer()->start(Clock::Period(50));
    QVERIFY(Wait_For([&] { return int(w.Cycle().State()) == 2; }, 10000));
    QTimer::singleShot(0, &w, [&w] { w.Close(); }); // the close confirmed
    QVERIFY(Wait_For([&] { return b.closed; }, 30000));
    QCOMPARE(r.events.filter(QRegularExpression("^f")).size(), 3);
    QCOMPARE(w.Cycle().Writing_Passes(), 1);
    QCOMPARE(int(w.Cycle().Mode()), 1);
    QVERIFY(w.Cycle().Close_Approved());
    QVERIFY(w.Pool().tcp.threads.isEmpty() && w.Pool().rtu.threads.isEmpty() &&
            w.Pool().probe.threads.isEmpty());
    QCOMPARE(b.soundCommand, 3);
}

void Tst_Cycle::monthChangeWhileStoppingKeepsTheStopMode_data() {
    QTest::addColumn<int>("stopMode");
    QTest::newRow("close") << 1;
    QTest::newRow("periodic write") << 2;
}

// The month ends while the workers are being stopped or the samples written: the month change
// runs in between, and what was under way then goes on as it was meant to.
void Tst_Cycle::monthChangeWhileStoppingKeepsTheStopMode() {
    QFETCH(int, stopMode);
    Clock::Set_Period_Scale(0.01);
    Bench b(QVector<Device>{{MODEL_STANDARD}});
    b.makeInert();
    Supervisor &w = *b.w;
    Clock::Set_Test_Time(QDateTime(QDate(2024, 3, 31), QTime(23, 59, 40)), 100.0);
    w.Data().month_in_use = QDate(2024, 3, 31);
    Responder r(b);
    b.onSettings = [&] { b.closeSettings(); };
    QElapsedTimer running;
    running.start();
    r.onPoll = [&] {
        if (running.elapsed() > 10000) // stuck: let the waits below fail instead of hanging
            w.Cycle().Timer()->stop();
    };
    if (stopMode == 1) {
        QTimer::singleShot(0, &w, [&w] { w.Close(); });
        QVERIFY(Wait_For([&] { return b.closed; }, 15000));
        QVERIFY(w.Cycle().Close_Approved());
    } else {
        w.Cycle().Set_Stop_Mode(Stop_Mode(2)); // as the end of the 20th sweep leaves it
        w.Cycle().Set_State(Cycle_State(8));
        w.Cycle().Timer()->start(Clock::Period(500));
        QVERIFY(Wait_For([&] { return int(w.Cycle().State()) == 1; }, 15000));
    }
    QCOMPARE(b.settingsShown, 0);
    QCOMPARE(w.Data().month_in_use.month(), 4);
    QVERIFY(!w.Cycle().Month_Change_Under_Way());
    QCOMPARE(int(w.Cycle().Mode()), stopMode);
    QCOMPARE(w.Cycle().Writing_Passes(), 2); // the old month's, then the one that was due
    const QStringList warnings = b.shown.filter("Corvalenti SS");
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
}

namespace {
// One STANDARD controller, a gateway with two units, two probes; register values of each.
QByteArray peerConfig() {
    QJsonObject direct{{"999", regs(999, 80)}, {"1999", regs(1999, 80)}, {"3000", regs(3000, 41)}};
    QJsonArray a = direct["999"].toArray();
    a[79] = 1; // 1078: on
    direct["999"] = a;
    QJsonArray ext = direct["3000"].toArray();
    ext[0] = 42; // 4.2 degrees
    direct["3000"] = ext;
    direct["10"] = QJsonArray{55, 0}; // the probes answer as unit 1 too
    QJsonObject gw5{{"3", QJsonArray{1560, 1570, 0}}, {"9", QJsonArray{0, 0, 0}}};
    QJsonObject gw6{{"3", QJsonArray{1500, 1480, 0}}, {"9", QJsonArray{0, 0, 0x0020}}};
    return QJsonDocument(QJsonObject{{"units", QJsonObject{{"1", direct}, {"5", gw5}, {"6", gw6}}}})
        .toJson(QJsonDocument::Compact);
}
} // namespace

// Real workers on their threads against a pymodbus server: sweep after sweep, the gateway serves
// one connection at a time, and an unreachable probe only turns its device to "not connected".
void Tst_Cycle::realDevicesPolledSweepAfterSweep() {
    Clock::Set_Period_Scale(0.05);
    Modbus_Peer peer;
    QVERIFY2(peer.Start(TestSupport::Source_Dir() + "/tests/peers/pymodbus_peer.py",
                        {"--config", "{config}", "--log", "{log}", "127.0.0.71", "127.0.0.72", "127.0.0.73"},
                        peerConfig()),
             qPrintable(peer.Error_Text()));
    Modbus_Port::Set(peer.port());
    Bench b({{MODEL_STANDARD, "127.0.0.71"},
             {MODEL_RTU, "127.0.0.72", 5},
             {MODEL_RTU, "127.0.0.72", 6},
             {MODEL_PROBE, "127.0.0.73"},
             {MODEL_PROBE, "127.0.0.74"}});
    b.makeLive();
    Supervisor &w = *b.w;
    w.Cycle().Set_State(Cycle_State(1));
    w.Cycle().Timer()->start(Clock::Period(2000));
    QVERIFY(Wait_For([&] { return w.Cycle().Sweeps() >= 2; }, 60000));
    const Device_Registry &reg = w.Data().registry;
    QCOMPARE(reg[0].status, 1);
    QCOMPARE(reg[0].last_temp_a, 4.2f);
    QCOMPARE(reg[1].status, 1);
    QCOMPARE(reg[1].last_temp_a, 5.0f);
    QCOMPARE(reg[1].setpoint_a, 4.0f);
    QCOMPARE(reg[2].last_temp_a, -4.0f);
    QCOMPARE(reg[2].last_door_a, 1);
    QCOMPARE(reg[3].status, 1);
    QCOMPARE(reg[3].last_temp_a, 5.5f);
    QCOMPARE(reg[4].status, 0);
    QCOMPARE(reg[0].pending_measurements.size(), 2);
    QVERIFY(b.shown.isEmpty());

    // The units behind the gateway took turns: one complete request chain after the other.
    QCOMPARE(peer.Requests("127.0.0.72").mid(0, 8),
             (QStringList{"5 3 3", "5 9 3", "6 3 3", "6 9 3", "5 3 3", "5 9 3", "6 3 3", "6 9 3"}));

    // Closing: every worker thread ends, the pending samples are written, the close is approved.
    QTimer::singleShot(0, &w, [&w] { w.Close(); });
    QVERIFY(Wait_For([&] { return w.Cycle().Close_Approved(); }, 30000));
    QVERIFY(w.Pool().tcp.threads.isEmpty() && w.Pool().rtu.threads.isEmpty() &&
            w.Pool().probe.threads.isEmpty());
    QCOMPARE(w.Pool().tcp.closed_workers.size() + w.Pool().rtu.closed_workers.size() +
                 w.Pool().probe.closed_workers.size(),
             5);
    const QString rows = Sqlite_Fixture::Rows(b.dir.path() + "/Database_Corvalenti_v3.sqlite",
                                              "SELECT COUNT(*) FROM Temperatura_1_1_3_2024")
                             .value(0)
                             .value(0);
    QVERIFY2(rows.toInt() >= 2, qPrintable(rows));
    QVERIFY(reg[0].pending_measurements.isEmpty());
}

// A probe whose thread hangs: one warning, its device "not connected", a fresh worker in its place,
// and the following sweeps poll the probe again.
void Tst_Cycle::hungProbeThreadWarnsOnceAndIsReplaced() {
    Clock::Set_Period_Scale(0.05);
    Modbus_Peer peer;
    QVERIFY2(peer.Start(TestSupport::Source_Dir() + "/tests/peers/pymodbus_peer.py",
                        {"--config", "{config}", "--log", "{log}", "127.0.0.73"}, peerConfig()),
             qPrintable(peer.Error_Text()));
    Modbus_Port::Set(peer.port());
    QSemaphore gate; // outlives the window, whose end waits for the hung thread
    Bench b({{MODEL_PROBE, "127.0.0.73"}});
    struct Opener {
        QSemaphore &s;
        ~Opener() { s.release(); }
    } opener{gate};
    b.makeLive();
    Supervisor &w = *b.w;
    Worker_PROBE *hung = w.Pool().probe.workers[0];
    QMetaObject::invokeMethod(
        hung, [&gate] { gate.acquire(); }, Qt::QueuedConnection);
    w.Cycle().Set_State(Cycle_State(1));
    w.Cycle().Timer()->start(Clock::Period(2000));
    QVERIFY(Wait_For([&] { return w.Cycle().Sweeps() >= 3; }, 90000));
    QCOMPARE(b.shown,
             QStringList{"Corvalenti SS - Main_Loop_Case_3|Errore Main Loop ciclico caso 3........"});
    QVERIFY(w.Pool().probe.workers[0] != hung);
    QCOMPARE(w.Data().registry[0].status, 1);
    QCOMPARE(w.Data().registry[0].last_temp_a, 5.5f);
    QCOMPARE(w.Data().registry[0].pending_measurements.size(), 2);
}

void Tst_Cycle::lastSweepBeforeMidnightStaysInItsMonth_data() {
    QTest::addColumn<int>("secondsBefore");
    QTest::newRow("32 s before midnight") << 32;
    QTest::newRow("34 s before midnight") << 34;
    QTest::newRow("50 s before midnight") << 50;
}

// The last sweep of the year ends half a minute before midnight: the month change is met only at
// the next tick, after the 30 s wait, and its writing pass runs after midnight. Every sample of
// December is in December's table, January's table is there and empty.
void Tst_Cycle::lastSweepBeforeMidnightStaysInItsMonth() {
    QFETCH(int, secondsBefore);
    Clock::Set_Period_Scale(0.01);
    const QDateTime midnight(QDate(2027, 1, 1), QTime(0, 0));
    Clock::Set_Test_Time(midnight.addSecs(-120), 0.0);
    Bench b({{MODEL_STANDARD}, {MODEL_PROBE}});
    b.makeInert();
    Supervisor &w = *b.w;
    QCOMPARE(w.Data().month_in_use, QDate(2026, 12, 31));
    Virtual_Time time(w, midnight.addSecs(-80));
    const QDateTime sweepEnd = midnight.addSecs(-secondsBefore);
    int decemberSamples = 0;
    QDateTime passTime;
    time.before = [&] {
        // The last sweep's end is put at its second; every sample so far is December's.
        if (int(w.Cycle().State()) == 4 && Clock::now() < sweepEnd && Clock::now().addSecs(40) > sweepEnd)
            Clock::Set_Test_Time(sweepEnd, 0.0);
        if (int(w.Cycle().State()) == 9 && !passTime.isValid() && !w.Pool().tcp.done_flags.contains(0) &&
            !w.Pool().probe.done_flags.contains(0))
            passTime = Clock::now(); // this tick runs the month change's pass
    };
    Responder r(b);
    r.onPoll = [&] {
        int n = 0;
        for (const Refrigerator_Record &d : w.Data().registry.devices) {
            for (const Measurement_Record &m : d.pending_measurements)
                n += m.time < midnight ? 1 : 0;
        }
        decemberSamples = qMax(decemberSamples, n);
    };
    w.Cycle().Set_State(Cycle_State(0));
    w.Cycle().Timer()->start(Clock::Period(500));
    QVERIFY(Wait_For(
        [&] { return w.Data().month_in_use.month() == 1 && !w.Cycle().Month_Change_Under_Way(); }, 30000));
    w.Cycle().Timer()->stop();
    if (secondsBefore < 35)
        QVERIFY2(passTime > midnight, qPrintable(passTime.toString())); // the case that used to lose them
    const QString db = b.dir.path() + "/Database_Corvalenti_v3.sqlite";
    QVERIFY(decemberSamples >= 2);
    QCOMPARE(count(db, "Temperatura_1_1_12_2026").toInt() + count(db, "Temperatura_2_1_12_2026").toInt(),
             decemberSamples);
    QCOMPARE(count(db, "Porta_1_1_12_2026"), count(db, "Temperatura_1_1_12_2026"));
    QCOMPARE(count(db, "Temperatura_2_1_12_2026"), count(db, "Temperatura_1_1_12_2026"));
    QCOMPARE(count(db, "Temperatura_1_1_1_2027"), QString("0"));
    QCOMPARE(count(db, "Porta_1_1_1_2027"), QString("0"));
    QCOMPARE(count(db, "Temperatura_2_1_1_2027"), QString("0"));
    for (const Refrigerator_Record &d : w.Data().registry.devices) {
        for (const Measurement_Record &m : d.pending_measurements)
            QVERIFY(m.time >= midnight);
    }
    QVERIFY2(b.shown.isEmpty(), qPrintable(b.shown.join('\n')));
}

// The settings dialog stays open across midnight, so the cycle has no tick there: the samples
// taken before it opened are written into December's tables when it closes.
void Tst_Cycle::settingsOpenAcrossMidnightKeepTheOldMonth() {
    Clock::Set_Period_Scale(0.01);
    const QDateTime midnight(QDate(2027, 1, 1), QTime(0, 0));
    Clock::Set_Test_Time(midnight.addSecs(-300), 0.0);
    Bench b(QVector<Device>{{MODEL_STANDARD}});
    b.makeInert();
    Supervisor &w = *b.w;
    Virtual_Time time(w, midnight.addSecs(-150));
    Responder r(b);
    bool opened = false;
    r.onPoll = [&] {
        if (b.settingsOpen && !opened) {
            opened = true;
            QVERIFY(Clock::now() < midnight);
            Clock::Advance(300); // five minutes into January
            b.closeSettings();
        }
    };
    w.Cycle().Set_State(Cycle_State(0));
    w.Cycle().Timer()->start(Clock::Period(500));
    QVERIFY(Wait_For([&] { return w.Cycle().Sweeps() == 1; }, 10000));
    QTimer::singleShot(0, &w, [&w] { w.Pause_For_Changes(); });
    QVERIFY(Wait_For(
        [&] { return opened && w.Data().month_in_use.month() == 1 && !w.Cycle().Month_Change_Under_Way(); },
        30000));
    w.Cycle().Timer()->stop();
    const QString db = b.dir.path() + "/Database_Corvalenti_v3.sqlite";
    QCOMPARE(count(db, "Temperatura_1_1_12_2026"), QString("1"));
    QCOMPARE(count(db, "Porta_1_1_12_2026"), QString("1"));
    QCOMPARE(count(db, "Temperatura_1_1_1_2027"), QString("0"));
    QVERIFY(w.Data().registry[0].pending_measurements.isEmpty());
}

// The clock is set back from the middle of January 2025 to December 2024: no month change, and
// December 2024 keeps every row it had.
void Tst_Cycle::clockSetBackAcrossTheYearIsNoMonthChange() {
    Clock::Set_Period_Scale(0.01);
    Clock::Set_Test_Time(QDateTime(QDate(2025, 1, 15), QTime(10, 0)), 0.0);
    Bench b(QVector<Device>{{MODEL_STANDARD}});
    b.makeInert();
    Supervisor &w = *b.w;
    const QString db = b.dir.path() + "/Database_Corvalenti_v3.sqlite";
    QVERIFY(Sqlite_Fixture::Exec(
        db,
        "CREATE TABLE Temperatura_1_1_12_2024 ( ID INTEGER PRIMARY KEY AUTOINCREMENT, DATE TEXT NOT NULL, "
        "VALUE REAL NOT NULL);"
        "INSERT INTO Temperatura_1_1_12_2024 (DATE, VALUE) VALUES ('2024-12-01 08:00:00', 4.5), "
        "('2024-12-19 23:00:00', 4.6);"));
    Virtual_Time time(w, QDateTime(QDate(2024, 12, 20), QTime(10, 0)));
    Responder r(b);
    bool monthChange = false;
    r.onPoll = [&] { monthChange = monthChange || w.Cycle().Month_Change_Under_Way(); };
    w.Cycle().Set_State(Cycle_State(0));
    w.Cycle().Timer()->start(Clock::Period(500));
    QVERIFY(Wait_For([&] { return w.Cycle().Sweeps() == 2; }, 10000));
    w.Cycle().Timer()->stop();
    QVERIFY(!monthChange);
    QCOMPARE(w.Data().month_in_use, QDate(2025, 1, 15));
    w.Cycle().Set_Stop_Mode(Stop_Mode(2));
    b.writePass();
    w.Cycle().Timer()->stop();
    QCOMPARE(count(db, "Temperatura_1_1_12_2024"), QString("4"));
    QCOMPARE(Sqlite_Fixture::Rows(db, "SELECT VALUE FROM Temperatura_1_1_12_2024 LIMIT 2"),
             (QList<QStringList>{{"4.5"}, {"4.6"}}));
    QCOMPARE(count(db, "Temperatura_1_1_1_2025"), QString("0"));
}

// The system ends the program while the user settings are open (the workers are already stopped):
// no question, the pending samples are written, and the event loop ends with 0.
void Tst_Cycle::systemCloseWithTheSettingsOpenWritesAndExits() {
    Clock::Set_Period_Scale(0.01);
    Bench b(QVector<Device>{{MODEL_STANDARD}});
    b.makeInert();
    Supervisor &w = *b.w;
    Responder r(b);
    bool asked = false;
    r.onPoll = [&] {
        if (b.settingsOpen && !asked) {
            asked = true;
            QVERIFY(w.System_Close());
        }
    };
    w.Cycle().Set_State(Cycle_State(0));
    w.Cycle().Timer()->start(Clock::Period(50));
    QVERIFY(Wait_For([&] { return w.Cycle().Sweeps() == 1; }, 10000));
    QCOMPARE(w.Data().registry[0].pending_measurements.size(), 1);
    QTimer::singleShot(0, &w, [&w] { w.Pause_For_Changes(); });
    QTimer::singleShot(30000, QCoreApplication::instance(),
                       [] { QCoreApplication::exit(99); }); // stuck: fail, not hang
    const int code = QCoreApplication::exec();
    QCOMPARE(code, 0);
    QVERIFY(asked);
    QVERIFY(w.Cycle().Close_Approved());
    QVERIFY(b.closed);
    QCOMPARE(int(w.Cycle().Mode()), 1);
    QCOMPARE(b.shown, QStringList());
    QVERIFY(w.Data().registry[0].pending_measurements.isEmpty());
    QCOMPARE(count(b.dir.path() + "/Database_Corvalenti_v3.sqlite", "Temperatura_1_1_3_2024"), QString("1"));
}

// A reading of a device with a long history appends its chart points where the series are:
// neither the series it extends nor the others are copied.
void Tst_Cycle::acceptedReadingCopiesNoSeries() {
    Bench b(QVector<Device>{{MODEL_COMBINED}});
    b.makeInert();
    Supervisor &w = *b.w;
    auto all = [](Refrigerator_Record &r) {
        return QVector<Chart_Series *>{&r.chart_temp_a, &r.chart_door_a, &r.chart_temp_b, &r.chart_door_b};
    };
    for (Chart_Series *s : all(w.Data().registry[0])) {
        for (int k = 0; k < 10000; ++k)
            s->append(1000000 + 30 * k, k % 50);
    }
    auto storage = [&] {
        QVector<const void *> ids;
        for (Chart_Series *s : all(w.Data().registry[0]))
            ids.append(s->storageId());
        return ids;
    };
    const QVector<const void *> before = storage();

    healthyWords(w.Pool().tcp.workers[0]); // compartment A on, B off
    w.On_Data(w.Pool().tcp.workers[0]);

    const Refrigerator_Record &d = w.Data().registry[0];
    QCOMPARE(d.pending_measurements.size(), 1);
    QCOMPARE(d.chart_temp_a.size(), 10001);
    QCOMPARE(d.chart_temp_a.lastValue(), 4.5);
    QCOMPARE(d.chart_temp_b.size(), 10000);
    QCOMPARE(storage(), before);
}

// The service keeps what goes to the database, not what only a chart or an event list shows.
void Tst_Cycle::withoutAViewNoSeriesNorEventListGrows() {
    Bench b(QVector<Device>{{MODEL_COMBINED}});
    b.makeInert();
    Supervisor &w = *b.w;
    w.Data().view_history = false;
    w.Cycle().Set_State(Cycle_State::End_Of_Sweep);
    for (int sweep = 0; sweep < 5; ++sweep) {
        healthyWords(w.Pool().tcp.workers[0]);
        w.On_Data(w.Pool().tcp.workers[0]);
        w.Data().registry[0].event_log << "7.3.2024 - 08:05 - OFFLINE";
        w.Data().registry[0].pending_events << "7.3.2024 - 08:05 - OFFLINE";
        w.Cycle().Set_State(Cycle_State::End_Of_Sweep);
        b.tick();
    }
    const Refrigerator_Record &d = w.Data().registry[0];
    QCOMPARE(d.pending_measurements.size(), 5);
    QCOMPARE(d.pending_events.filter("OFFLINE").size(), 5); // still written, with what the readings raised
    QVERIFY(d.event_log.isEmpty());
    for (const Chart_Series *s : {&d.chart_temp_a, &d.chart_door_a, &d.chart_temp_b, &d.chart_door_b})
        QCOMPARE(s->size(), 0);
}

QTEST_GUILESS_MAIN(Tst_Cycle)
#include "tst_cycle.moc"
