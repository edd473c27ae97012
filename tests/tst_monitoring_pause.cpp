// Monitoring stopped for the settings never goes unseen: the status line and the title say so in
// the site's language, every device's events record the pause and the resume with their times,
// and a settings or admin dialog left without input closes itself (after a warning) so polling
// resumes.
#include "base/Clock.h"
#include "gui/Dialog_Idle_Close.h"
#include "gui/Dialog_PSW_Admin.h"
#include "gui/Dialog_Settings_Admin.h"
#include "gui/Dialog_Settings_User.h"
#include "gui/Dialog_add_Room.h"
#include "gui/MainWindow.h"
#include "gui/User_Prompt.h"
#include "storage/Admin_Password.h"
#include "tests/support/Sqlite_Fixture.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>

using TestSupport::Wait_For;

class TestMonitoringPause : public QObject {
    Q_OBJECT
    QTemporaryDir *dir = nullptr;
    MainWindow *w = nullptr;

    QLabel *pauseLabel() const { return w->findChild<QLabel *>("label_Pausa"); }
    bool pausedShown() const { return pauseLabel() && pauseLabel()->isVisible(); }
    bool runningAgain() const {
        return !QApplication::activeModalWidget() && w->Supervision().Cycle().Timer()->isActive() &&
               int(w->Supervision().Cycle().State()) <= 4 && !w->Supervision().Cycle().Rebuild_Pending();
    }
    // Runs `act` once the modal window is the dialog named `name` (the dialogs open inside the
    // cycle's own modal loops, so the test acts from a timer, as a person would).
    void when(const char *name, std::function<void(QWidget *)> act) {
        auto *poll = new QTimer(w);
        connect(poll, &QTimer::timeout, [poll, name, act] {
            QWidget *m = QApplication::activeModalWidget();
            if (!m || m->objectName() != QLatin1String(name) || !m->isVisible())
                return;
            poll->stop();
            poll->deleteLater();
            QTimer::singleShot(0, m, [m, act] { act(m); });
        });
        poll->start(5);
    }
    // The Settings action; true when the cycle runs again within the time.
    bool settingsThenRunning(int timeoutMs = 15000) {
        QTimer::singleShot(0, w->action_Settings, &QAction::trigger);
        QTest::qWait(50);
        return Wait_For([&] { return runningAgain(); }, timeoutMs);
    }

private slots:
    void init() {
        dir = new QTemporaryDir();
        QVERIFY(QDir::setCurrent(dir->path()));
        const QString db = dir->filePath("Database_Corvalenti_v3.sqlite");
        QVERIFY(Sqlite_Fixture::Create_Current_Database(db, 0, Admin_Password::Hash("Adm1n-Pw")));
        QVERIFY(Sqlite_Fixture::Exec(db,
                                     "UPDATE Settings SET VALUE_TEXT_1='Depot' WHERE NAME='NOME_CENTRALE';"
                                     "INSERT INTO Rooms (ID, NAME) VALUES (4, 'Cold room');"
                                     "INSERT INTO Refrigerator VALUES (11, 'Fridge', '', '127.0.0.202', 4, "
                                     "0, 0, 0, 0, 1);"));
        User_Prompt::Set_Automatic(true);
        User_Prompt::Clear_Shown();
        Clock::Set_Period_Scale(0.02);
        w = new MainWindow();
        w->Ciclo_Partenza(1);
        w->Ciclo_Partenza(5);
        w->show();
        w->Supervision().Cycle().Set_State(Cycle_State(0));
        w->Supervision().Cycle().Timer()->start(Clock::Period(500));
    }
    void cleanup() {
        Dialog_Idle_Close::Idle_Limit_Ms = Dialog_Idle_Close::kIdleLimitMs;
        Dialog_Idle_Close::Warning_Before_Ms = Dialog_Idle_Close::kWarningBeforeMs;
        if (QWidget *m = QApplication::activeModalWidget())
            m->close();
        w->Supervision().Cycle().Timer()->stop();
        delete w;
        delete dir;
    }

    void pausedTextsAndEvents_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("paused");
        QTest::addColumn<QString>("resumed");
        QTest::newRow("English") << 0 << "Monitoring paused - settings open"
                                 << "Monitoring resumed (paused since ";
        QTest::newRow("Italian") << 1 << "Monitoraggio in pausa - impostazioni aperte"
                                 << "Monitoraggio ripreso (in pausa dalle ";
        QTest::newRow("German") << 2 << QString::fromUtf8("Überwachung angehalten - Einstellungen geöffnet")
                                << QString::fromUtf8("Überwachung fortgesetzt (angehalten seit ");
    }
    void pausedTextsAndEvents() {
        QFETCH(int, language);
        QFETCH(QString, paused);
        QFETCH(QString, resumed);
        w->Supervision().Data().settings.language_index = language;
        const QDateTime start(QDate(2026, 12, 21), QTime(9, 5));
        Clock::Set_Test_Time(start, 1.0);
        QCOMPARE(w->windowTitle(), QString("Depot"));
        const int eventsBefore = w->Supervision().Data().registry[0].event_log.size();

        QString label, title;
        when("Dialog_Settings_User", [&](QWidget *d) {
            label = pausedShown() ? pauseLabel()->text() : QString();
            title = w->windowTitle();
            Clock::Advance(3 * 60);
            static_cast<Dialog_Settings_User *>(d)->pushButton_Cancel->click();
        });
        QVERIFY(settingsThenRunning());
        QCOMPARE(label, paused);
        QCOMPARE(title, "Depot - " + paused);
        QVERIFY(!pausedShown());
        QCOMPARE(w->windowTitle(), QString("Depot"));
        const QStringList events = w->Supervision().Data().registry[0].event_log.mid(eventsBefore);
        QCOMPARE(events.size(), 2);
        QCOMPARE(events[0], "21.12.2026 - 09:05 - " + paused);
        QCOMPARE(events[1], "21.12.2026 - 09:08 - " + resumed + "09:05:00)");
        // They reach the database with the next writing pass.
        QVERIFY(w->Supervision().Data().registry[0].pending_events.endsWith(events[1]));
        Clock::Reset();
    }

    // Saved settings restart the cycle their own way; the pause ends there too.
    void acceptedSettingsEndThePause() {
        bool shown = false;
        when("Dialog_Settings_User", [&](QWidget *d) {
            shown = pausedShown();
            static_cast<Dialog_Settings_User *>(d)->pushButton_ok->click();
        });
        QVERIFY(settingsThenRunning());
        QVERIFY(shown);
        QVERIFY(!pausedShown());
        QVERIFY(w->Supervision().Data().registry[0].event_log.last().contains("Monitoring resumed"));
    }

    void idleUserDialogWarnsThenClosesAndPollingResumes() {
        Dialog_Idle_Close::Idle_Limit_Ms = 600;
        Dialog_Idle_Close::Warning_Before_Ms = 300;
        QElapsedTimer open;
        qint64 openFor = -1;
        when("Dialog_Settings_User", [&](QWidget *d) {
            open.start();
            connect(static_cast<QDialog *>(d), &QDialog::rejected, [&] { openFor = open.elapsed(); });
        });
        QVERIFY(settingsThenRunning());
        QVERIFY2(openFor >= 550, qPrintable(QString::number(openFor)));
        const QStringList warnings = User_Prompt::Shown().filter("No input|");
        QCOMPARE(warnings.size(), 1);
        QVERIFY(warnings[0].contains("closes in one minute"));
        QVERIFY(!pausedShown());
        const int ticks = w->Supervision().Cycle().Ticks();
        QVERIFY(Wait_For([&] { return w->Supervision().Cycle().Ticks() > ticks + 2; }, 10000));
    }

    void inputKeepsTheDialogOpen() {
        // Wide margins: a loaded machine may be late with a key by far more than a timer's jitter.
        Dialog_Idle_Close::Idle_Limit_Ms = 1500;
        Dialog_Idle_Close::Warning_Before_Ms = 500;
        bool stayed = true;
        QElapsedTimer open;
        qint64 openFor = -1, lastKey = -1;
        when("Dialog_Settings_User", [&](QWidget *d) {
            auto *u = static_cast<Dialog_Settings_User *>(d);
            connect(u, &QDialog::rejected, [&] { openFor = open.elapsed(); });
            open.start();
            while (open.elapsed() < 3500) { // more than twice the limit, a key every 100 ms
                QTest::keyClick(u->lineEdit_Nome_Sito, Qt::Key_End);
                lastKey = open.elapsed();
                QTest::qWait(100);
                stayed = stayed && u->isVisible();
            }
            // Then left alone, it closes.
        });
        QVERIFY(settingsThenRunning());
        QVERIFY2(stayed, "closed although typed into");
        QVERIFY(User_Prompt::Shown().filter("No input|").size() == 1); // only once left alone
        QVERIFY2(openFor > 3500 && lastKey > 3000, qPrintable(QString("%1 %2").arg(openFor).arg(lastKey)));
    }

    // The admin dialog with a room dialog open on top of it: both close, as their Close would, and
    // the cycle starts again.
    void idleAdminDialogClosesWithWhatIsOpenOnIt() {
        bool adminPaused = false, roomShown = false;
        when("Dialog_Settings_User", [&](QWidget *d) {
            Dialog_Idle_Close::Idle_Limit_Ms = 700;
            Dialog_Idle_Close::Warning_Before_Ms = 200;
            static_cast<Dialog_Settings_User *>(d)->pushButton_Admin_Setting->click();
        });
        when("Dialog_PSW_Admin", [&](QWidget *d) {
            QTest::keyClicks(d->findChild<QLineEdit *>("lineEdit_PSW"), "Adm1n-Pw");
            d->findChild<QPushButton *>("pushButton_OK_PSW")->click();
        });
        when("Dialog_Settings_Admin", [&](QWidget *d) {
            adminPaused = pausedShown();
            when("Dialog_add_Room", [&](QWidget *) { roomShown = true; });
            static_cast<Dialog_Settings_Admin *>(d)->pushButton_Add_Room->click();
        });
        QVERIFY(settingsThenRunning());
        QVERIFY(adminPaused);
        QVERIFY(roomShown);
        QVERIFY(!w->dialog_Settings_Admin->isVisible());
        QVERIFY(!pausedShown());
        QCOMPARE(w->Supervision().Data().rooms.size(), 1); // nothing was added
    }
};

QTEST_MAIN(TestMonitoringPause)
#include "tst_monitoring_pause.moc"
