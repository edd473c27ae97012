// Offline detection and the reading handling of the supervision, with the test clock; no window.
#include "acquisition/Worker_PROBE.h"
#include "acquisition/Worker_TCP.h"
#include "base/Clock.h"
#include "supervision/Supervisor.h"

#include <QtTest>
#include <memory>

namespace {
const QDateTime kStart(QDate(2024, 3, 7), QTime(8, 5, 0));

// A supervision with one device per model given, each with a worker that is never started: the
// test plays the worker's part by handing its results over as the pool would.
struct Bench {
    std::unique_ptr<Supervisor> w = std::make_unique<Supervisor>();
    Site_State &site = w->Data();

    explicit Bench(const QVector<int> &models, bool sendOffline = true) {
        site.settings.live.send_offline_email = sendOffline;
        site.Set_Rooms({Room_Entry{4, "Cella 4", 3}});
        for (int i = 0; i < models.size(); ++i) {
            Refrigerator_Record r;
            r.id = i + 1;
            r.name = QString("Frigo %1").arg(i + 1);
            r.room_id = 4;
            r.model = models[i];
            r.ip_address = "127.0.0.99";
            r.high_limit = 8;
            r.low_limit = 2;
            site.registry.append(r, Clock::nowSecs());
            Worker_Pool &pool = w->Pool();
            if (models[i] == MODEL_PROBE)
                add(pool.probe, new Worker_PROBE(i, r.ip_address, pool.probe.worker_count));
            else
                add(pool.tcp, new Worker_TCP(i, r.ip_address, pool.tcp.worker_count));
        }
    }
    template <typename W> void add(Connection_Group<W> &g, W *worker) {
        g.workers.append(worker);
        g.threads.append(new QThread());
        g.done_flags.append(0);
        ++g.worker_count;
    }
    void failProbe() {
        site.cycle_time = Clock::now();
        w->On_Error(w->Pool().probe.workers[0]);
    }
    void answerProbe(float raw) {
        site.cycle_time = Clock::now();
        w->Pool().probe.workers[0]->value_float = raw;
        w->On_Data(w->Pool().probe.workers[0]);
    }
};
} // namespace

class Tst_Offline : public QObject {
    Q_OBJECT
private slots:
    void init() { Clock::Set_Test_Time(kStart, 0.0); } // the clock moves only when told
    void cleanup() { Clock::Reset(); }

    void oneTextPerOutage();
    void settingOffQueuesNothing();
    void shortOutageLeavesLostAndRestored();
    void dataHandlerQueuesAlarmAndWakesSound();
    void replacedWorkersReportIsIgnored();
};

void Tst_Offline::oneTextPerOutage() {
    Bench b({MODEL_PROBE});
    b.answerProbe(50);
    QCOMPARE(b.site.registry[0].status, 1);
    QCOMPARE(b.w->Pool().probe.done_flags[0], 1);

    Clock::Advance(599);
    b.failProbe();
    QCOMPARE(b.site.registry[0].status, 0);
    QCOMPARE(b.site.registry[0].status_a, 0);
    QVERIFY(b.site.mail_list.isEmpty());

    Clock::Advance(1);
    b.failProbe();
    QCOMPARE(b.site.mail_list,
             QStringList{"7.3.2024 - 08:15 - Room: Cella 4 - Refrigerator: Frigo 1 - OFFLINE"});
    QCOMPARE(b.site.registry[0].event_log,
             (QStringList{"7.3.2024 - 08:14 - Connection lost", "7.3.2024 - 08:15 - OFFLINE"}));
    QCOMPARE(b.site.registry[0].pending_events, b.site.registry[0].event_log);
    QVERIFY(!b.site.registry.device_seen[0]);

    // Still out an hour later: nothing new.
    Clock::Advance(3600);
    b.failProbe();
    QCOMPARE(b.site.mail_list.size(), 1);

    // One answer ends the outage; the next one is announced after another ten minutes.
    b.answerProbe(50);
    QVERIFY(b.site.registry.device_seen[0]);
    QCOMPARE(b.site.registry.device_last_contact[0], Clock::nowSecs());
    b.failProbe();
    QCOMPARE(b.site.mail_list.size(), 1);
    Clock::Advance(600);
    b.failProbe();
    QCOMPARE(b.site.mail_list.size(), 2);
    QCOMPARE(b.site.mail_list[1],
             QString("7.3.2024 - 09:25 - Room: Cella 4 - Refrigerator: Frigo 1 - OFFLINE"));
}

void Tst_Offline::settingOffQueuesNothing() {
    Bench b({MODEL_PROBE}, false);
    b.answerProbe(50);
    Clock::Advance(5000);
    b.failProbe();
    QCOMPARE(b.site.registry[0].status, 0);
    QVERIFY(b.site.mail_list.isEmpty());
    QCOMPARE(b.site.registry[0].event_log, QStringList{"7.3.2024 - 09:28 - Connection lost"});
    QVERIFY(b.site.registry.device_seen[0]);
}

// An outage far shorter than the offline mail's delay still leaves its trace: one event when the
// device stops answering, one when it answers again, with their times.
void Tst_Offline::shortOutageLeavesLostAndRestored() {
    Bench b({MODEL_PROBE});
    b.answerProbe(50);
    Clock::Advance(30);
    b.failProbe();
    Clock::Advance(30);
    b.failProbe();
    Clock::Advance(45);
    b.answerProbe(50);
    b.answerProbe(50);
    QCOMPARE(b.site.registry[0].event_log,
             (QStringList{"7.3.2024 - 08:05 - Connection lost", "7.3.2024 - 08:06 - Connection restored"}));
    QCOMPARE(b.site.registry[0].pending_events, b.site.registry[0].event_log);
    QVERIFY(b.site.mail_list.isEmpty());
}

void Tst_Offline::dataHandlerQueuesAlarmAndWakesSound() {
    Bench b({MODEL_STANDARD});
    b.site.status.sound_silenced = true;
    Worker_TCP *t = b.w->Pool().tcp.workers[0];
    for (int reg : {999, 1003, 1007, 1008, 1023, 1025, 1033, 1037, 1038, 1039, 1042, 1043, 1044, 1052, 1054,
                    1055, 1056, 1075, 3026})
        t->words.set(reg, 0);
    t->words.set(1078, 1);
    t->words.set(3000, 0xFFFF);
    t->words.set(999, 61);
    t->words.set(1023, 1);
    b.site.cycle_time = Clock::now();
    b.w->On_Data(t);
    QVERIFY(!b.site.status.sound_silenced);
    QCOMPARE(b.site.mail_list,
             (QStringList{"7.3.2024 - 08:05 - Room: Cella 4 - Refrigerator: Frigo 1 - Temperature: 6.1 C",
                          "HIGH TEMPERATURE"}));
    QCOMPARE(b.site.registry[0].status, 2);
    QCOMPARE(b.site.register_choice, Register_Set::A_Block);
    QCOMPARE(b.site.registry[0].pending_measurements.size(), 1);
    QCOMPARE(b.site.registry[0].pending_measurements[0].time, kStart);

    // The same alarm next sweep: silenced stays silenced.
    b.site.status.sound_silenced = true;
    b.w->On_Data(t);
    QVERIFY(b.site.status.sound_silenced);
    QCOMPARE(b.site.mail_list.size(), 2);

    // A device that never answered since the load is announced 600 s after it.
    Bench silent({MODEL_PROBE});
    Clock::Advance(601);
    silent.failProbe();
    QCOMPARE(silent.site.mail_list.size(), 1);
}

void Tst_Offline::replacedWorkersReportIsIgnored() {
    Bench b({MODEL_PROBE});
    Worker_PROBE stale(0, "127.0.0.99", 0); // same indexes, not the group's worker
    stale.value_float = 500;
    b.site.cycle_time = Clock::now();
    b.w->On_Data(&stale);
    b.w->On_Error(&stale);
    QCOMPARE(b.w->Pool().probe.done_flags[0], 0);
    QVERIFY(b.site.registry[0].pending_measurements.isEmpty());
    QVERIFY(b.site.mail_list.isEmpty());
}

QTEST_GUILESS_MAIN(Tst_Offline)
#include "tst_offline.moc"
