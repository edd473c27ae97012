// test-layer: core
// The start-up sequence without a window: the service's run at once and the desktop program's
// step by step, with what a view is told on the way.
#include "base/Clock.h"
#include "supervision/Site_Start_Up.h"
#include "supervision/Supervisor.h"
#include "tests/support/Sqlite_Fixture.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

namespace {
// A site of a room with a direct controller, a gateway unit and a probe; nothing answers on the
// addresses (the workers are made, not reached: the cycle stays held by the test's timer).
struct Site_Fixture {
    QTemporaryDir dir;
    QString oldCwd = QDir::currentPath();
    QString path;
    QTimer timer; // never started by a test: the cycle's ticks are not wanted here
    Supervisor sup{nullptr, &timer};
    QStringList warnings;

    explicit Site_Fixture(bool withDatabase = true) {
        QDir::setCurrent(dir.path());
        path = dir.path() + "/Database_Corvalenti_v3.sqlite";
        if (withDatabase) {
            Sqlite_Fixture::Create_Current_Database(path, 0, "x");
            Sqlite_Fixture::Exec(
                path, "INSERT INTO Rooms (ID, NAME) VALUES (1, 'Cella');"
                      "INSERT INTO Refrigerator VALUES (1, 'F1', 'd', '127.0.0.91', 1, 0, 1, 8, 2, 1);"
                      "INSERT INTO Refrigerator VALUES (2, 'F2', 'd', '127.0.0.91', 1, 3, 5, 8, 2, 1);"
                      "INSERT INTO Refrigerator VALUES (3, 'F3', 'd', '127.0.0.92', 1, 4, 1, 8, 2, 1);");
        } else {
            QDir().mkdir(path); // a folder where the file would be: nothing opens it
        }
        QObject::connect(&sup, &Supervisor::Warning,
                         [this](const QString &title, const QString &) { warnings << title; });
    }
    ~Site_Fixture() { QDir::setCurrent(oldCwd); }
    int workers() {
        return sup.Pool().tcp.workers.size() + sup.Pool().rtu.workers.size() +
               sup.Pool().probe.workers.size();
    }
};
} // namespace

class Tst_Site_Start_Up : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { Clock::Reset(); }

    void serviceRunsEveryStepAtOnce();
    void siteThatCannotBeOpenedStartsNothing();
    void desktopStepsWaitForTheHistoryAndMakeAWorkerAtATime();
};

// The site read, every device with the start of the monitoring among its events, a worker per
// device and the cycle released.
void Tst_Site_Start_Up::serviceRunsEveryStepAtOnce() {
    Site_Fixture f;
    Site_Start_Up s(f.sup, Site_Start_Up::View(), false);
    QVERIFY(s.Run_All());
    QVERIFY(s.Site_Opened());
    QCOMPARE(f.sup.Data().registry.size(), 3);
    for (const Refrigerator_Record &d : f.sup.Data().registry.devices) {
        QCOMPARE(d.event_log.size(), 1);
        QVERIFY(d.event_log[0].contains("Start UP Monitoring"));
        QCOMPARE(d.pending_events, d.event_log);
    }
    QCOMPARE(f.sup.Pool().tcp.workers.size(), 1);
    QCOMPARE(f.sup.Pool().rtu.workers.size(), 1);
    QCOMPARE(f.sup.Pool().probe.workers.size(), 1);
    QVERIFY(f.sup.Mail_Thread()->isRunning());
    QVERIFY(f.timer.isActive());
    QCOMPARE(f.timer.interval(), Clock::Period(2000));
    QVERIFY(!f.sup.Database().db.isOpen());
    QVERIFY(f.warnings.isEmpty());
}

void Tst_Site_Start_Up::siteThatCannotBeOpenedStartsNothing() {
    Site_Fixture f(false);
    Site_Start_Up s(f.sup, Site_Start_Up::View(), false);
    QVERIFY(!s.Run_All());
    QCOMPARE(f.warnings, QStringList{"Corvalenti SS - Verifica_Iniziale_DB"});
    QVERIFY(!f.sup.Mail_Thread()->isRunning());
    QCOMPARE(f.workers(), 0);
    QVERIFY(!f.timer.isActive());
    QVERIFY(QFileInfo(f.path).isDir()); // no new database in its place
}

// As the start-up dialog runs it: each step names the next and its pause; the history step waits
// until every device's history is in; one worker per run of the workers' step.
void Tst_Site_Start_Up::desktopStepsWaitForTheHistoryAndMakeAWorkerAtATime() {
    Site_Fixture f;
    QStringList calls, texts;
    Site_Start_Up::View v;
    v.build = [&] { calls << "build"; };
    v.site_opened = [&] { calls << QString("opened %1").arg(f.sup.Data().registry.size()); };
    v.text = [&](const QString &t) { texts << t; };
    v.start_sound = [&] { calls << "sound"; };
    v.workers_reset = [&] { calls << "reset"; };
    v.running = [&] { calls << QString("running %1").arg(f.workers()); };
    Site_Start_Up s(f.sup, v, true);

    struct Expected {
        int step, next, delay;
    };
    for (const Expected &e :
         {Expected{0, 1, 600}, Expected{1, 2, 800}, Expected{2, 3, 800}, Expected{3, 4, 800}}) {
        const Site_Start_Up::Next n = s.Run(e.step);
        QCOMPARE(n.step, e.next);
        QCOMPARE(n.delay_ms, e.delay);
        QVERIFY(!n.wait && !n.done);
    }
    QCOMPARE(calls, (QStringList{"build", "opened 3", "sound"}));

    // The history arrives on loader threads, after the step has asked for it.
    int progress = 0;
    QObject::connect(&f.sup, &Supervisor::History_Progress, [&](int done, int) { progress = done; });
    Site_Start_Up::Next n = s.Run(4);
    QVERIFY(n.wait);
    QCOMPARE(n.step, 4);
    QVERIFY(TestSupport::Wait_For([&] { return progress == 3; }, 10000));
    n = s.Run(4);
    QVERIFY(!n.wait);
    QCOMPARE(n.step, 5);
    QCOMPARE(s.Devices_Loaded(), 3);
    for (const Refrigerator_Record &d : f.sup.Data().registry.devices)
        QVERIFY(d.event_log.last().contains("Start UP Monitoring"));

    QCOMPARE(s.Run(5).step, 6);
    for (int made = 1; made <= 3; ++made) {
        n = s.Run(6);
        QCOMPARE(s.Workers_Made(), made);
        QCOMPARE(f.workers(), made);
        QCOMPARE(n.step, made < 3 ? 6 : 7);
        QCOMPARE(n.delay_ms, 400);
        QVERIFY(texts.last().endsWith(QString::asprintf(" %i", made)));
    }
    QVERIFY(!f.timer.isActive());
    QVERIFY(s.Run(7).done);
    QVERIFY(f.timer.isActive());
    QCOMPARE(calls, (QStringList{"build", "opened 3", "sound", "reset", "running 3"}));
    QCOMPARE(texts.size(), 6); // two threads started, the connections made, one per worker
}

QTEST_GUILESS_MAIN(Tst_Site_Start_Up)
#include "tst_site_start_up.moc"
