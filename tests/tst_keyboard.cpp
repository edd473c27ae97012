// The program by keyboard alone: toolbar shortcuts and tab order, Enter and Space in the tree,
// the first-start language box, and a walk from start-up to a device screen, into the settings
// and out again, driven by key events only.
#include "base/Clock.h"
#include "gui/Dialog_Lingua_Iniziale.h"
#include "gui/Dialog_Settings_Admin.h"
#include "gui/Dialog_Settings_User.h"
#include "gui/MainWindow.h"
#include "gui/User_Prompt.h"
#include "tests/support/Sqlite_Fixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/gui/Screen_Fixture.h"
#include "tests/support/gui/Start_Up_Sequence.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>

using TestSupport::Wait_For;

namespace {
// A key as the keyboard gives it: to the widget that has the focus.
void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget *target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow();
    QVERIFY2(target, "no widget has the keyboard");
    QTest::keyClick(target, Qt::Key(key), modifiers);
}

// Tab until `wanted` has the focus; false after `limit` presses.
bool tabTo(QWidget *wanted, int limit = 30) {
    for (int i = 0; i < limit && QApplication::focusWidget() != wanted; ++i)
        press(Qt::Key_Tab);
    return QApplication::focusWidget() == wanted;
}

QWidget *button(MainWindow &w, QAction *a) {
    return w.toolBar->widgetForAction(a);
}
} // namespace

class TestKeyboard : public QObject {
    Q_OBJECT
private slots:
    void init() {
        User_Prompt::Set_Automatic(true);
        User_Prompt::Clear_Shown();
    }
    void toolbarByTabAndShortcut();
    void treeEnterAndSpaceOpenLikeADoubleClick_data();
    void treeEnterAndSpaceOpenLikeADoubleClick();
    void languageBoxHasATitleAndEnterPicks_data();
    void languageBoxHasATitleAndEnterPicks();
    void walkFromStartUpToADeviceIntoTheSettingsAndOut();
};

void TestKeyboard::toolbarByTabAndShortcut() {
    MainWindow w;
    w.Costruisci_Interfaccia();
    w.Supervision().Data().settings.live.daily_report = true;
    w.Aggiorna_Intestazione_Albero();
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));

    // Every action has its own shortcut, shown in its tip.
    const QList<QAction *> actions{w.action_Settings, w.action_Ringtone, w.action_Report,
                                   w.action_Reports,  w.action_Alarms,   w.action_Exit};
    QSet<QString> keys;
    for (QAction *a : actions) {
        QVERIFY2(!a->shortcut().isEmpty(), qPrintable(a->text()));
        keys.insert(a->shortcut().toString());
        QVERIFY(a->toolTip().contains(a->shortcut().toString(QKeySequence::NativeText)));
    }
    QCOMPARE(keys.size(), actions.size());

    // Tab goes through the toolbar left to right, then into the tree.
    button(w, w.action_Settings)->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), button(w, w.action_Settings));
    for (QAction *a : actions.mid(1)) {
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), button(w, a));
    }
    press(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.TREE));

    // Space on a focused toolbar button and the shortcut both trigger the action.
    QSignalSpy ringtone(w.action_Ringtone, &QAction::triggered);
    QVERIFY(tabTo(button(w, w.action_Ringtone)));
    press(Qt::Key_Space);
    QCOMPARE(ringtone.count(), 1);
    w.TREE->setFocus();
    for (QAction *a : actions) {
        disconnect(a, &QAction::triggered, nullptr, nullptr); // count only: no settings, no close
        QSignalSpy spy(a, &QAction::triggered);
        QTest::keySequence(QApplication::focusWidget(), a->shortcut());
        QVERIFY2(spy.count() == 1, qPrintable(a->text()));
    }
}

void TestKeyboard::treeEnterAndSpaceOpenLikeADoubleClick_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("row"); // -1: the room itself
    QTest::addColumn<int>("screen");
    QTest::addColumn<int>("device");
    QTest::newRow("Enter on a room") << int(Qt::Key_Return) << -1 << 1 << -1;
    QTest::newRow("keypad Enter on a device") << int(Qt::Key_Enter) << 1 << 2 << 2;
    QTest::newRow("Space on a device") << int(Qt::Key_Space) << 0 << 2 << 0;
}

void TestKeyboard::treeEnterAndSpaceOpenLikeADoubleClick() {
    QFETCH(int, key);
    QFETCH(int, row);
    QFETCH(int, screen);
    QFETCH(int, device);
    using namespace Screen_Fixture;
    MainWindow w;
    w.Costruisci_Interfaccia();
    w.Supervision().Cycle().Set_State(Cycle_State(0));
    Add_Room(w, 8, "Store");
    Add_Device(w, Device("one", 8, 0, 1));
    Add_Room(w, 9, "Other");
    Add_Device(w, Device("elsewhere", 9, 0, 1));
    Add_Device(w, Device("two", 8, 0, 1));
    w.Aggiorna_Stato_Albero();
    QTreeWidgetItem *room = w.TREE->topLevelItem(0);
    w.TREE->setCurrentItem(row < 0 ? room : room->child(row));
    w.TREE->setFocus();
    QTest::keyClick(w.TREE, Qt::Key(key));
    QCOMPARE(w.stackedWidget->currentIndex(), screen);
    if (device >= 0)
        QCOMPARE(w.Indice_Frigo_Selezionato, device);

    // As with a double click, nothing opens while the cycle is busy.
    w.stackedWidget->setCurrentIndex(0);
    w.Supervision().Cycle().Set_State(Cycle_State(5));
    QTest::keyClick(w.TREE, Qt::Key(key));
    QCOMPARE(w.stackedWidget->currentIndex(), 0);
}

void TestKeyboard::languageBoxHasATitleAndEnterPicks_data() {
    QTest::addColumn<int>("tabs");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("language");
    QTest::newRow("Enter at once: English") << 0 << int(Qt::Key_Return) << 0;
    QTest::newRow("one Tab, Enter: Italian") << 1 << int(Qt::Key_Return) << 1;
    QTest::newRow("two Tabs, Space: German") << 2 << int(Qt::Key_Space) << 2;
}

void TestKeyboard::languageBoxHasATitleAndEnterPicks() {
    QFETCH(int, tabs);
    QFETCH(int, key);
    QFETCH(int, language);
    Dialog_Lingua_Iniziale d;
    d.Lingua_Scelta = -1;
    QVERIFY(!d.windowTitle().isEmpty());
    QVERIFY(d.windowFlags() & Qt::WindowTitleHint);
    QTimer::singleShot(0, &d, [&] {
        QVERIFY(QTest::qWaitForWindowActive(&d));
        for (int i = 0; i < tabs; ++i)
            press(Qt::Key_Tab);
        press(key);
    });
    QTimer::singleShot(5000, &d, &QDialog::reject); // never left waiting
    d.exec();
    QCOMPARE(d.Lingua_Scelta, language);
}

void TestKeyboard::walkFromStartUpToADeviceIntoTheSettingsAndOut() {
    QTemporaryDir dir;
    QVERIFY(QDir::setCurrent(dir.path()));
    const QString db = dir.filePath("Database_Corvalenti_v3.sqlite");
    QVERIFY(Sqlite_Fixture::Create_Current_Database(db, 0, "x"));
    QVERIFY(Sqlite_Fixture::Exec(db, "INSERT INTO Rooms (ID, NAME) VALUES (4, 'Cold room');"
                                     "INSERT INTO Refrigerator VALUES (11, 'Fridge', 'left', '127.0.0.201', "
                                     "4, 0, 0, 0, 0, 1);"));
    Clock::Set_Period_Scale(0.02);
    MainWindow w;
    Run_Start_Up(w);
    QVERIFY(w.isVisible());
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));

    // Tab from wherever the focus starts to the tree; Down to the room, Enter opens it.
    QVERIFY(tabTo(w.TREE));
    press(Qt::Key_Home);
    QVERIFY(Wait_For([&] { return int(w.Supervision().Cycle().State()) <= 3; }, 10000));
    press(Qt::Key_Return);
    QCOMPARE(w.stackedWidget->currentIndex(), 1);
    // Down to the device, Space opens its screen.
    press(Qt::Key_Down);
    QCOMPARE(w.TREE->currentItem()->text(0), QString("Fridge"));
    QVERIFY(Wait_For([&] { return int(w.Supervision().Cycle().State()) <= 3; }, 10000));
    press(Qt::Key_Space);
    QCOMPARE(w.stackedWidget->currentIndex(), 2);
    QCOMPARE(w.Indice_Frigo_Selezionato, 0);

    // The Settings shortcut stops the cycle and opens the user settings; Tab to Close, Space.
    bool shown = false, closedByKeys = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
        auto *d = qobject_cast<Dialog_Settings_User *>(QApplication::activeModalWidget());
        if (!d || shown)
            return;
        shown = true;
        QTimer::singleShot(0, d, [&, d] {
            if (!QTest::qWaitForWindowActive(d) || !tabTo(d->pushButton_Cancel))
                return d->reject();
            press(Qt::Key_Space);
            closedByKeys = !d->isVisible();
        });
    });
    poll.start(5);
    QTimer::singleShot(0, &w, [] { press(Qt::Key_F2); });
    QVERIFY(Wait_For(
        [&] {
            return shown && !QApplication::activeModalWidget() &&
                   w.Supervision().Cycle().Timer()->isActive() && int(w.Supervision().Cycle().State()) <= 4;
        },
        20000));
    QVERIFY(closedByKeys);
    QCOMPARE(w.stackedWidget->currentIndex(), 0); // the settings went back to the logo

    // Polling goes on: the device is asked again (and, with nobody at its address, stays not connected).
    const int ticks = w.Supervision().Cycle().Ticks();
    QVERIFY(Wait_For([&] { return w.Supervision().Cycle().Ticks() > ticks + 3; }, 10000));
    QVERIFY(w.Supervision().Pool().tcp.worker_count == 1);

    // Ctrl+Q asks whether to close; No keeps the window.
    User_Prompt::Queue_Answer(QMessageBox::No);
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    press(Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(User_Prompt::Shown().value(0), QString("Closing...|Are you sure?\n"));
    QVERIFY(w.isVisible());
    w.Supervision().Cycle().Timer()->stop();
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
