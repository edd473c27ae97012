// What the cycle asks the window to show inside its tick (a warning, the wait box, the user
// settings, the writing pass's progress) is shown after the tick has ended, never in a loop of its
// own inside it, and the cycle goes on ticking while the box is up.
#include "base/Clock.h"
#include "gui/MainWindow.h"
#include "gui/User_Prompt.h"
#include "tests/support/Sqlite_Fixture.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

using TestSupport::Wait_For;

using Cycle_Action = std::function<void(Supervisor &)>;
Q_DECLARE_METATYPE(Cycle_Action)

class TestCycleBoxes : public QObject {
    Q_OBJECT
    QTemporaryDir *dir = nullptr;
    MainWindow *w = nullptr;

private slots:
    void init() {
        dir = new QTemporaryDir();
        QVERIFY(QDir::setCurrent(dir->path()));
        const QString db = dir->filePath("Database_Corvalenti_v3.sqlite");
        QVERIFY(Sqlite_Fixture::Create_Current_Database(db, 0, "x"));
        // Nothing answers on these addresses: the sweeps go on with the devices not connected.
        QVERIFY(Sqlite_Fixture::Exec(
            db, "INSERT INTO Rooms (ID, NAME) VALUES (4, 'Cold room');"
                "INSERT INTO Refrigerator VALUES (11, 'A', '', '127.0.0.204', 4, 0, 0, 8, 2, 1);"
                "INSERT INTO Refrigerator VALUES (12, 'B', '', '127.0.0.205', 4, 0, 0, 8, 2, 1);"));
        User_Prompt::Set_Automatic(false); // real boxes and dialogs
        Clock::Set_Period_Scale(0.05);
        w = new MainWindow();
        w->Ciclo_Partenza(1);
        w->Ciclo_Partenza(5);
        w->show();
        w->Supervision().Cycle().Set_State(Cycle_State(0));
        w->Supervision().Cycle().Timer()->start(Clock::Period(500));
    }
    void cleanup() {
        for (int i = 0; i < 5 && QApplication::activeModalWidget(); ++i) {
            QApplication::activeModalWidget()->close();
            QTest::qWait(20);
        }
        w->Supervision().Cycle().Timer()->stop();
        delete w;
        delete dir;
        Clock::Reset();
    }

    void shownAfterTheTick_data() {
        QTest::addColumn<Cycle_Action>("action");
        QTest::addColumn<bool>("staysUp"); // up until someone closes it (the pass's ends by itself)
        QTest::newRow("warning") << Cycle_Action([](Supervisor &s) {
            emit s.Warning("Corvalenti SS - Main_Loop_Case_1", "Errore Main Loop ciclico caso 1........");
        }) << true;
        QTest::newRow("wait box") << Cycle_Action([](Supervisor &s) { s.Show_Wait(); }) << true;
        QTest::newRow("user settings")
            << Cycle_Action([](Supervisor &s) { emit s.User_Settings_Wanted(); }) << true;
        QTest::newRow("writing pass") << Cycle_Action([](Supervisor &s) { s.Writer().Start(); }) << false;
    }

    // The checks run from a timer, as a person would act: a dialog's own loop holds up the test's
    // code too, wherever it runs.
    void shownAfterTheTick() {
        QFETCH(Cycle_Action, action);
        QFETCH(bool, staysUp);
        QTimer *cycleTimer = w->Supervision().Cycle().Timer();
        bool inTick = false, seenInTick = false, seenAfter = false, acted = false, over = false;
        int ticks = 0, ticksAtSeen = 0, ticksWhileUp = 0;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            QWidget *m = QApplication::activeModalWidget();
            const bool up = m && m->isVisible();
            if (up && inTick) {
                seenInTick = true;
                m->close(); // a loop of its own inside the tick: let it end, the test has failed
                return;
            }
            if (up && !seenAfter) {
                seenAfter = true;
                ticksAtSeen = ticks;
            }
            if (up && staysUp && ticks >= ticksAtSeen + 2) {
                ticksWhileUp = ticks - ticksAtSeen;
                m->close();
            }
            if (seenAfter && !up)
                over = true;
        });
        poll.start(1);
        connect(cycleTimer, &QTimer::timeout, [&] { ++ticks; });
        // Done where the cycle announces the end of a sweep: inside its tick.
        const QMetaObject::Connection c = connect(&w->Supervision(), &Supervisor::Sweep_Ended, [&] {
            QVERIFY(w->Supervision().Cycle().In_Tick());
            if (acted)
                return;
            acted = true;
            inTick = true;
            action(w->Supervision());
            inTick = false;
        });
        QVERIFY(Wait_For([&] { return over || seenInTick; }, 15000));
        disconnect(c);
        QVERIFY2(!seenInTick, "a dialog ran its own loop inside the cycle's tick");
        QVERIFY(seenAfter);
        if (staysUp)
            QVERIFY(ticksWhileUp >= 2); // the cycle went on behind it
    }
};

QTEST_MAIN(TestCycleBoxes)
#include "tst_cycle_boxes.moc"
