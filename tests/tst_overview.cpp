// The overview: room states, tree colours and dots, the room screen's button pool, the blinking
// toolbar and the sound stop, the tree double click.
#include "gui/Dialog_Settings_Admin.h"
#include "gui/MainWindow.h"
#include "gui/MyButton.h"
#include "gui/Overview_Rules.h"
#include "gui/Worker_SOUND.h"
#include "tests/support/gui/Screen_Fixture.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QMenuBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>

using namespace Screen_Fixture;

namespace {
// The tests compare the toolbar's whole style sheet with these strings, so spacing and punctuation
// must match the sheet the window sets, character for character.
const char *const WHITE = "QToolBar {background: rgb(255, 255, 255)}";
const char *const BRIGHT_RED = "QToolBar {background: rgb(212, 0, 0)}";
const char *const DARK_RED = "QToolBar {background: rgb(138, 10, 10)}";

// State codes used throughout: 0 not connected (orange), 1 normal (green), 2 alarm (red), 3 off
// (grey). The state indexes the array directly, so it must be 0 to 3.
QString dotPath(int state) {
    static const char *const paths[] = {":/Images/bollino_Arancione.png", ":/Images/bollino_Verde.png",
                                        ":/Images/bollino_Rosso.png", ":/Images/bollino_Grigio.png"};
    return paths[state];
}

// Compares pixel by pixel. Both images are first brought to one format, because QImage equality
// also depends on the format. The null check matters: with a missing resource both sides would be
// null and compare equal.
bool showsDot(const QIcon &icon, int state) {
    const QImage want = QImage(dotPath(state)).convertToFormat(QImage::Format_ARGB32);
    const QImage got = icon.pixmap(want.size()).toImage().convertToFormat(QImage::Format_ARGB32);
    return !want.isNull() && got == want;
}

// The expected picture is scaled with a fixed aspect mode and the fast transformation; a label
// pixmap made with another size or smoothing would differ in its pixels and fail. The label's
// pixmap is checked for null first, so an unset label cannot match an image that failed to load.
bool labelShowsDot(const QLabel *label, int state, int size) {
    const QImage want = QPixmap(dotPath(state))
                            .scaled(size, size, Qt::KeepAspectRatio, Qt::FastTransformation)
                            .toImage()
                            .convertToFormat(QImage::Format_ARGB32);
    return !label->pixmap(Qt::ReturnByValue).isNull() &&
           label->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32) == want;
}

// Uses isHidden(), which reads the button's own flag. isVisible() would be false for every button
// as long as the window itself is not on screen. Pool order is kept.
QVector<MyButton *> visibleButtons(const MainWindow &w) {
    QVector<MyButton *> v;
    for (MyButton *b : w.Pool_Bottoni)
        if (!b->isHidden())
            v.append(b);
    return v;
}
} // namespace

// Qt Test runs the private slots as tests, with init() and cleanup() around each one and around
// each data row. A slot ending in _data fills the table for the slot of the same name.
class TestOverview : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void roomStateTable_data();
    void roomStateTable();
    void treeRowsAndDots();
    void alarmOfADeviceWithoutRoomStillAlerts();
    void buttonPoolGrowsAndHides();
    void roomScreenRefreshFollowsStates();
    void buttonStylesPerState();
    void buttonLiveLine_data();
    void buttonLiveLine();
    void blinkSequence();
    void noAlarmStopsPlayingSound();
    void silencedAlarmStaysQuietUntilTheAlarmEnds();
    void treeDoubleClick();
    void headerAndCloseTexts_data();
    void headerAndCloseTexts();
    void toolbarStatusTipsReachTheStatusBar();

private:
    // Owned by the fixture: made in init(), deleted in cleanup(). Registry and room indexes in the
    // tests therefore count from 0 in the order the test adds things.
    MainWindow *w = nullptr;
};

void TestOverview::init() {
    w = new MainWindow();
    w->Costruisci_Interfaccia();
    // Clicks on buttons and tree rows are accepted or refused by cycle state, so each test starts
    // from a known one and sets another where it matters.
    w->Supervision().Cycle().Set_State(Cycle_State(0));
}

// Qt Test also calls this after a failed check, which returns early from the test function, so the
// window is freed either way.
void TestOverview::cleanup() {
    delete w;
    w = nullptr;
}

// The rank is alarm (2), not connected (0), normal (1), off (3), which is not the numeric order,
// so neither a plain minimum nor a maximum gives the room state. Several rows swap the order of
// the devices to show that position does not count.
void TestOverview::roomStateTable_data() {
    QTest::addColumn<QVector<int>>("devices");
    QTest::addColumn<int>("room");
    // With no device nothing outranks the starting value, so the result is 3, the same as for a
    // room whose devices are all off.
    QTest::newRow("empty room is grey") << QVector<int>{} << 3;
    QTest::newRow("all off is grey") << QVector<int>{3, 3} << 3;
    QTest::newRow("normal beats off") << QVector<int>{3, 1, 3} << 1;
    QTest::newRow("not connected beats normal") << QVector<int>{1, 0, 1} << 0;
    QTest::newRow("not connected after off") << QVector<int>{3, 0} << 0;
    QTest::newRow("alarm beats not connected") << QVector<int>{0, 2} << 2;
    QTest::newRow("alarm stays after later devices") << QVector<int>{2, 0, 1, 3} << 2;
    QTest::newRow("normal after not connected keeps not connected") << QVector<int>{0, 1} << 0;
}

// Feeds the rule a bare list of states. The names fetched here must equal the column names of the
// data function, or the fetch fails.
void TestOverview::roomStateTable() {
    QFETCH(QVector<int>, devices);
    QFETCH(int, room);
    QCOMPARE(Overview_Rules::Stato_Room(devices), room);
}

void TestOverview::treeRowsAndDots() {
    Add_Room(*w, 10, "Lab");     // alarm and not connected: red
    Add_Room(*w, 20, "Store");   // not connected and normal: orange
    Add_Room(*w, 30, "Cellar");  // only off: grey
    Add_Room(*w, 40, "Empty");   // no device: grey
    Add_Room(*w, 50, "Kitchen"); // normal and off: green
    // The arguments are name, room ID, model and state. Devices are added out of room order, so a
    // registry index differs from a tree position: "d" is registry entry 3 but the second child of
    // the second room.
    Add_Device(*w, Device("a", 10, 0, 2));
    Add_Device(*w, Device("b", 20, 0, 0));
    Add_Device(*w, Device("c", 10, 1, 0));
    Add_Device(*w, Device("d", 20, 2, 1));
    Add_Device(*w, Device("e", 30, 4, 3));
    Add_Device(*w, Device("f", 50, 3, 1));
    Add_Device(*w, Device("g", 50, 0, 3));
    w->Aggiorna_Stato_Albero();

    const QColor orange(255, 163, 1);
    struct Row {
        int room, child, state;
        QColor colour;
    };
    // Each entry gives room row, child row within that room, expected dot and expected background.
    // Alarm rows are red, not connected ones orange, and both normal and off rows white, so only
    // the dot tells the last two apart. Room row 3 has no children and is left out.
    const Row rows[] = {{0, 0, 2, Qt::red},   {0, 1, 0, orange},    {1, 0, 0, orange},   {1, 1, 1, Qt::white},
                        {2, 0, 3, Qt::white}, {4, 0, 1, Qt::white}, {4, 1, 3, Qt::white}};
    for (const Row &r : rows) {
        QTreeWidgetItem *item = w->TREE->topLevelItem(r.room)->child(r.child);
        QVERIFY2(showsDot(item->icon(0), r.state), qPrintable(item->text(0)));
        for (int c = 0; c < 3; ++c)
            QCOMPARE(item->background(c).color(), r.colour);
    }
    // Worked out with the room rule: Lab holds {2, 0} and gives 2, Store {0, 1} gives 0, Cellar
    // {3} gives 3, the empty room gives 3, and Kitchen {1, 3} gives 1.
    const int roomStates[] = {2, 0, 3, 3, 1};
    for (int r = 0; r < 5; ++r) {
        QCOMPARE(w->Supervision().Data().rooms[r].state, roomStates[r]);
        QVERIFY(showsDot(w->TREE->topLevelItem(r)->icon(0), roomStates[r]));
        QCOMPARE(w->TREE->topLevelItem(r)->background(0).style(), Qt::NoBrush); // room rows keep theirs
    }
    QVERIFY(w->Supervision().Data().status.alarm_active);
    QVERIFY(w->Supervision().Data().status.sound_wanted);

    // The alarm clears: the room turns orange, the alarm flags and the silence are reset.
    w->Supervision().Data().status.sound_silenced = true;
    // Entry 0 is "a", the only alarm in the site. Lab now holds {1, 0}, so it falls to 0 rather
    // than to normal.
    w->Supervision().Data().registry[0].status = 1;
    w->Aggiorna_Stato_Albero();
    QCOMPARE(w->Supervision().Data().rooms[0].state, 0);
    QCOMPARE(w->TREE->topLevelItem(0)->child(0)->background(1).color(), QColor(Qt::white));
    QVERIFY(!w->Supervision().Data().status.alarm_active);
    QVERIFY(!w->Supervision().Data().status.sound_wanted);
    QVERIFY(!w->Supervision().Data().status.sound_silenced);
    // The blink phase is back at its starting value; blinkSequence() checks that a later alarm
    // then begins with bright red.
    QVERIFY(w->Bool_Fase_Lampeggio);
}

// A device whose room is gone is still monitored; its alarm must blink and sound like any other.
void TestOverview::alarmOfADeviceWithoutRoomStillAlerts() {
    Screen_Fixture::Add_Room(*w, 1, "Room");
    Screen_Fixture::Add_Device(*w, Screen_Fixture::Device("In room", 1, 0, 1));
    // Room ID 99 was never added, so this device can raise the alarm flags only if they are worked
    // out from the registry and not from the room states.
    Screen_Fixture::Add_Device(*w, Screen_Fixture::Device("Orphan", 99, 0, 2));
    w->Aggiorna_Stato_Albero();
    QVERIFY(w->Supervision().Data().status.alarm_active);
    QVERIFY(w->Supervision().Data().status.sound_wanted);
    QCOMPARE(w->Supervision().Data().rooms[0].state, 1); // the room itself is fine
    // Entry 1 is the device without a room. Its recovery must clear the flag too, or the alarm
    // could never end.
    w->Supervision().Data().registry[1].status = 1;
    w->Aggiorna_Stato_Albero();
    QVERIFY(!w->Supervision().Data().status.alarm_active);
}

// Opens rooms with five, three and no devices in turn, so the one button pool first grows and is
// then reused with fewer buttons. The order matters: the hiding checks need the larger room to
// have come first.
void TestOverview::buttonPoolGrowsAndHides() {
    Add_Room(*w, 1, "Five");
    Add_Room(*w, 2, "Three");
    Add_Room(*w, 3, "None");
    for (int k = 0; k < 5; ++k)
        Add_Device(*w, Device(QString("F%1").arg(k), 1, k, 1));
    Add_Device(*w, Device("T0", 2, 0, 1));
    Add_Device(*w, Device("T1", 2, 3, 0));
    Add_Device(*w, Device("T2", 2, 4, 2));
    // Entries 0 to 4 are F0 to F4, so 6 is T1, an RTU model, whose button text includes the Modbus
    // address.
    w->Supervision().Data().registry[6].mb_address = 7;

    // The arguments are room ID, title name and room state; the state picks the dot in the header.
    // Page 0 of the stack is the tree, 1 the room screen and 2 the device screen.
    w->Mostra_Schermata_Room(1, "Five", 1);
    QCOMPARE(w->stackedWidget->currentIndex(), 1);
    QCOMPARE(w->label_Titolo_Room->text(), QString("Five  -  5 Active Devices"));
    QCOMPARE(w->Pool_Bottoni.size(), 5);
    QCOMPARE(visibleButtons(*w).size(), 5);
    const QStringList texts = {"F0\nBASE - 127.0.0.1", "F1\nCOMBINED - 127.0.0.1",
                               "F2\nBLOOD BANK - 127.0.0.1", "F3\nRTU - 127.0.0.1  MB:0",
                               "F4\nPROBE - 127.0.0.1"};
    for (int k = 0; k < 5; ++k) {
        // Takes only the first two lines of the text; the third is the live line, which
        // buttonLiveLine() checks.
        QCOMPARE(w->Pool_Bottoni[k]->text().section('\n', 0, 1), texts[k]);
        QCOMPARE(w->Pool_Bottoni[k]->device_index, k);
        int row, col, rs, cs;
        w->grid_Bottoni_Room->getItemPosition(w->grid_Bottoni_Room->indexOf(w->Pool_Bottoni[k]), &row, &col,
                                              &rs, &cs);
        // The grid is filled row by row in two columns: button 3 sits at row 1, column 1, and
        // button 4 at row 2, column 0.
        QCOMPARE(row, k / 2);
        QCOMPARE(col, k % 2);
    }

    // Must be registered before the call that prints them. Qt Test fails the test if an announced
    // message does not arrive, so these two lines also prove that buttons 3 and 4 are the ones
    // being hidden.
    QTest::ignoreMessage(QtDebugMsg, "Nascondo bottoni in eccesso   3");
    QTest::ignoreMessage(QtDebugMsg, "Nascondo bottoni in eccesso   4");
    w->Mostra_Schermata_Room(2, "Three", 2);
    QCOMPARE(w->Pool_Bottoni.size(), 5); // never shrinks
    QCOMPARE(visibleButtons(*w).size(), 3);
    QVERIFY(w->Pool_Bottoni[3]->isHidden() && w->Pool_Bottoni[4]->isHidden());
    QCOMPARE(w->Pool_Bottoni[1]->text().section('\n', 0, 1), QString("T1\nRTU - 127.0.0.1  MB:7"));
    // The third button pointed at entry 2 in the first room; reuse must bind it to T2, entry 7, or
    // a click would open a device of another room.
    QCOMPARE(w->Pool_Bottoni[2]->device_index, 7);
    QCOMPARE(w->label_Titolo_Room->text(), QString("Three  -  3 Active Devices"));
    QVERIFY(labelShowsDot(w->label_Bollino_Room, 2, 40));
    // The ID and the index are different things: room ID 2 is the second room added, hence index
    // 1.
    QCOMPARE(w->ID_Room_Attuale, 2);
    QCOMPARE(w->Indice_Room_Attuale, 1);

    // Set before opening the room, since the title is written in the language in force at that
    // moment.
    w->Supervision().Data().settings.language_index = 1;
    w->Mostra_Schermata_Room(3, "None", 3);
    QCOMPARE(w->label_Titolo_Room->text(), QString("None  -  Nessun Frigorifero Attivo"));
    QVERIFY(visibleButtons(*w).isEmpty());

    // A click opens the device unless the cycle is past its sweeping states.
    w->Mostra_Schermata_Room(2, "Three", 2);
    // State 5 refuses the click and the room page stays; state 3 lets it through. The same button
    // is clicked both times, so only the cycle state makes the difference.
    w->Supervision().Cycle().Set_State(Cycle_State(5));
    QTest::mouseClick(w->Pool_Bottoni[2], Qt::LeftButton);
    QCOMPARE(w->stackedWidget->currentIndex(), 1);
    w->Supervision().Cycle().Set_State(Cycle_State(3));
    QTest::mouseClick(w->Pool_Bottoni[2], Qt::LeftButton);
    QCOMPARE(w->stackedWidget->currentIndex(), 2);
    QCOMPARE(w->Indice_Frigo_Selezionato, 7);
}

void TestOverview::roomScreenRefreshFollowsStates() {
    Add_Room(*w, 1, "Lab");
    Add_Device(*w, Device("a", 1, 0, 1));
    Add_Device(*w, Device("b", 1, 0, 1));
    w->Aggiorna_Stato_Albero();
    // Passes the room state just computed by the tree update, so header and buttons start from the
    // same data.
    w->Mostra_Schermata_Room(1, "Lab", w->Supervision().Data().rooms[0].state);
    QCOMPARE(w->Pool_Bottoni[1]->styleSheet(), Overview_Rules::Stile_Bottone(1));

    // Both records change behind the open screen: the new state must reach the button, while the
    // new name must not show until the room is opened again.
    w->Supervision().Data().registry[1].status = 2;
    w->Supervision().Data().registry[0].name = "renamed";
    w->Aggiorna_Schermate_Fine_Giro(); // end of a sweep while the room screen is shown
    QCOMPARE(w->Pool_Bottoni[1]->styleSheet(), Overview_Rules::Stile_Bottone(2));
    QCOMPARE(w->Pool_Bottoni[0]->styleSheet(), Overview_Rules::Stile_Bottone(1));
    QVERIFY(labelShowsDot(w->label_Bollino_Room, 2, 40));
    // Name, model and address wait for the next opening; the live line follows the sweep.
    QCOMPARE(w->Pool_Bottoni[0]->text(), QString::fromUtf8("a\nBASE - 127.0.0.1\n0.0 °C - Connected"));
    // 9.5 has an exact float value, so the one-decimal text cannot shift by rounding.
    w->Supervision().Data().registry[1].last_temp_a = 9.5f;
    w->Aggiorna_Schermate_Fine_Giro();
    QCOMPARE(w->Pool_Bottoni[1]->text(),
             QString::fromUtf8("b\nBASE - 127.0.0.1\n9.5 °C - Connected - ALARM"));

    w->Supervision().Data().registry[1].status = 9; // a code the overview does not know keeps the colours
    // Stile_Bottone() gives an empty string for an unknown state such as 4. Applying that here
    // would strip the button, so the last valid style, red, has to stay.
    w->Aggiorna_Bollino_Room();
    QCOMPARE(w->Pool_Bottoni[1]->styleSheet(), Overview_Rules::Stile_Bottone(2));
}

// The state in words beside the colour: temperature(s) and connection, per model and language.
void TestOverview::buttonLiveLine_data() {
    // Every row uses the same temperatures, 4.2 for A and -18.5 for B, set in the test itself. A
    // dash line in the expected text therefore means the value was held back because of the state,
    // not that it was absent.
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("statusB");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("line");
    const auto u = [](const char *s) { return QString::fromUtf8(s); };
    QTest::newRow("standard normal") << 0 << 1 << 0 << 0 << u("4.2 °C - Connected");
    QTest::newRow("not connected, no old value") << 0 << 0 << 0 << 0 << u("--- °C - Not Connected");
    QTest::newRow("alarm, Italian") << 4 << 2 << 0 << 1 << u("4.2 °C - Connesso - ALLARME");
    // Models 1 and 2 show two temperatures, the others one. Each value follows its own state: B is
    // off, so only its half becomes dashes, while the connection word follows A.
    QTest::newRow("combined, B off") << 1 << 1 << 3 << 0 << u("4.2 °C / --- °C - Connected");
    QTest::newRow("blood bank, German") << 2 << 1 << 1 << 2 << u("4.2 °C / -18.5 °C - Verbunden");
    QTest::newRow("switched off") << 3 << 3 << 0 << 0 << u("--- °C - DEVICE OFF");
    QTest::newRow("not connected, German") << 1 << 0 << 0 << 2 << u("--- °C / --- °C - Nicht Verbunden");
}

void TestOverview::buttonLiveLine() {
    QFETCH(int, model);
    QFETCH(int, status);
    QFETCH(int, statusB);
    QFETCH(int, language);
    QFETCH(QString, line);
    Add_Room(*w, 1, "Lab");
    // The record is completed before it is added, and the language is set before the room opens,
    // because the button text is built on opening.
    Refrigerator_Record d = Device("dev", 1, model, status);
    d.status_b = statusB;
    d.last_temp_a = 4.2f;
    d.last_temp_b = -18.5f;
    Add_Device(*w, d);
    w->Supervision().Data().settings.language_index = language;
    w->Mostra_Schermata_Room(1, "Lab", status);
    // Takes everything from the third line on, so an unexpected fourth line would fail as well.
    // The accessible name must carry the same line, and the rule called directly on the record
    // must agree with both.
    QCOMPARE(w->Pool_Bottoni[0]->text().section('\n', 2), line);
    QCOMPARE(w->Pool_Bottoni[0]->accessibleName().section('\n', 2), line);
    QCOMPARE(Overview_Rules::Riga_Stato(d, language), line);
}

void TestOverview::buttonStylesPerState() {
    struct Case {
        int state;
        const char *top, *bottom, *hoverTop, *hoverBottom;
    };
    // Each case lists the gradient's top and bottom colour, first at rest and then under the
    // mouse.
    const Case cases[] = {{0, "#DF9500", "#C99329", "#AC7300", "#815D16"},
                          {1, "#00BC19", "#009214", "#3E8147", "#006B0E"},
                          {2, "#AF2424", "#A40000", "#771111", "#6C0000"},
                          {3, "#4A4A4A", "#585858", "#6C6B6B", "#898888"}};
    for (const Case &c : cases) {
        const QString style = Overview_Rules::Stile_Bottone(c.state);
        // The style is read by lines: the first must hold the whole normal rule and the second the
        // whole hover rule, so wrapping either rule over several lines breaks these checks.
        const QString normal = style.section('\n', 0, 0), hover = style.section('\n', 1, 1);
        QVERIFY(normal.startsWith("QPushButton {"));
        QVERIFY(normal.contains(QString("stop:0 %1, stop:1 %2").arg(c.top, c.bottom)));
        QVERIFY(hover.startsWith("QPushButton:hover {"));
        QVERIFY(hover.contains(QString("stop:0 %1, stop:1 %2").arg(c.hoverTop, c.hoverBottom)));
        QVERIFY(normal.contains("font-family: 'Bitstream Charter'; font-size: 8pt"));
        QVERIFY(normal.contains("color: white"));
    }
    // States past 3 have no style. roomScreenRefreshFollowsStates() shows the refresh leaving a
    // button alone in such a case.
    QVERIFY(Overview_Rules::Stile_Bottone(4).isEmpty());
}

void TestOverview::blinkSequence() {
    Add_Room(*w, 1, "Lab");
    Add_Device(*w, Device("a", 1, 0, 2));
    QCOMPARE(w->toolBar->styleSheet(), QString(WHITE));
    w->Aggiorna_Stato_Albero(); // turns red at once, bright red first
    QCOMPARE(w->toolBar->styleSheet(), QString(BRIGHT_RED));
    const char *const expected[] = {DARK_RED, BRIGHT_RED, DARK_RED};
    // Calls the blink slot directly instead of waiting for a timer. The alarm already set bright
    // red, so the first step has to give dark red.
    for (const char *e : expected) {
        w->Slot_Lampeggio_allarmi();
        QCOMPARE(w->toolBar->styleSheet(), QString(e));
    }
    w->Supervision().Data().registry[0].status = 1;
    // The toolbar turns white in the tree update itself, without waiting for the next blink step.
    w->Aggiorna_Stato_Albero();
    QCOMPARE(w->toolBar->styleSheet(), QString(WHITE));
    // White is set once: later steps leave the toolbar alone.
    w->toolBar->setStyleSheet("marker");
    // "marker" is a sheet the window would not set itself, so any needless rewrite by the blink
    // step or the tree update would replace it and show up here.
    w->Slot_Lampeggio_allarmi();
    w->Aggiorna_Stato_Albero();
    QCOMPARE(w->toolBar->styleSheet(), QString("marker"));
    // The next alarm starts with bright red again.
    w->Supervision().Data().registry[0].status = 2;
    w->Aggiorna_Stato_Albero();
    QCOMPARE(w->toolBar->styleSheet(), QString(BRIGHT_RED));
}

void TestOverview::noAlarmStopsPlayingSound() {
    Add_Room(*w, 1, "Lab");
    Add_Device(*w, Device("a", 1, 0, 2));
    // The test sets the sound worker's flags by hand. In sound_command, 1 asks for play, 2 for
    // stop, and 0 means no request.
    w->worker_SOUND->sound_playing = true;
    w->worker_SOUND->sound_command = 0;
    w->Aggiorna_Stato_Albero();
    // Checks only that no stop was asked for; whether play is requested depends on the sound
    // setting, which this test leaves as it is.
    QVERIFY(w->worker_SOUND->sound_command != 2); // the alarm still stands
    w->Supervision().Data().registry[0].status = 1;
    w->Aggiorna_Stato_Albero();
    QCOMPARE(w->worker_SOUND->sound_command.load(), 2);
    w->worker_SOUND->sound_playing = false;
    w->worker_SOUND->sound_command = 0;
    w->Aggiorna_Stato_Albero();
    QCOMPARE(w->worker_SOUND->sound_command.load(), 0); // nothing playing, nothing to stop
}

void TestOverview::silencedAlarmStaysQuietUntilTheAlarmEnds() {
    Add_Room(*w, 1, "Lab");
    Add_Device(*w, Device("a", 1, 0, 2));
    // Without this setting no play command is given, as the end of this test shows, and the
    // silence could not be told from sound being off.
    w->Supervision().Data().settings.values.sound_active = 1;
    Worker_SOUND *sound = w->worker_SOUND;
    w->Aggiorna_Stato_Albero();
    QCOMPARE(sound->sound_command.load(), 1); // play
    sound->sound_playing = true;
    w->Tacitazione_Suoneria();
    QCOMPARE(sound->sound_command.load(), 2);
    sound->sound_playing = false;
    // Clears the stop command, so that a wrongly repeated play request would be visible after the
    // next update.
    sound->sound_command = 0;
    w->Aggiorna_Stato_Albero(); // the alarm still stands, but it was silenced
    QCOMPARE(sound->sound_command.load(), 0);
    w->Supervision().Data().registry[0].status = 1;
    w->Aggiorna_Stato_Albero(); // no alarm left: the silence is forgotten
    // The update between the two state changes is essential: it sees a site without alarm and
    // drops the silence. Going straight on with state 2 would look like the same alarm, still
    // silenced.
    w->Supervision().Data().registry[0].status = 2;
    w->Aggiorna_Stato_Albero();
    QCOMPARE(sound->sound_command.load(), 1);

    w->Supervision().Data().settings.values.sound_active = 0; // sound off: the toolbar still blinks, no sound
    // The silence was already dropped and is not set again, so the missing play command below can
    // come only from the sound setting.
    sound->sound_command = 0;
    w->Supervision().Data().registry[0].status = 1;
    w->Aggiorna_Stato_Albero();
    w->Supervision().Data().registry[0].status = 2;
    w->Aggiorna_Stato_Albero();
    QCOMPARE(sound->sound_command.load(), 0);
    QCOMPARE(w->toolBar->styleSheet(), QString(BRIGHT_RED));
}

void TestOverview::treeDoubleClick() {
    Add_Room(*w, 7, "Lab");
    Add_Room(*w, 8, "Store");
    // Two devices share both name and room, at registry entries 0 and 2 with "other" between them.
    // Looking up by name would find entry 0; the second row under the room must give 2.
    Add_Device(*w, Device("twin", 8, 0, 1));
    Add_Device(*w, Device("other", 7, 0, 1));
    Add_Device(*w, Device("twin", 8, 0, 2));
    w->Aggiorna_Stato_Albero();
    QTreeWidgetItem *store = w->TREE->topLevelItem(1);

    w->Supervision().Cycle().Set_State(Cycle_State(4));
    // Set to true so the next check can see it cleared: the click resets it even when the cycle
    // state then keeps the device from opening.
    w->Bool_Date_Attive = true;
    w->TREE_itemClicked(store->child(1), 0);
    QVERIFY(!w->Bool_Date_Attive);
    QCOMPARE(w->stackedWidget->currentIndex(), 0); // ignored while the cycle is busy

    w->Supervision().Cycle().Set_State(Cycle_State(2));
    w->TREE_itemClicked(store->child(1), 0); // the row, not the name, picks the device
    QCOMPARE(w->Indice_Frigo_Selezionato, 2);
    QCOMPARE(w->stackedWidget->currentIndex(), 2);
    QVERIFY(!w->textEdit_Eventi->isHidden());

    // Collapsed first, so that the expanded row checked at the end is the result of the click on
    // the room.
    w->TREE->collapseAll();
    w->TREE_itemClicked(store, 0);
    QCOMPARE(w->stackedWidget->currentIndex(), 1);
    QCOMPARE(w->label_Titolo_Room->text(), QString("Store  -  2 Active Devices"));
    QVERIFY(labelShowsDot(w->label_Bollino_Room, 2, 40));
    QVERIFY(w->textEdit_Eventi->isHidden());
    QVERIFY(store->isExpanded());
}

void TestOverview::headerAndCloseTexts_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("English") << 0 << QStringList{"Name", "Description", "Model"} << "Closing..."
                             << "Are you sure?\n";
    QTest::newRow("Italian") << 1 << QStringList{"Nome", "Descrizione", "Modello"} << "Chiusura..."
                             << "Sei sicuro di voler chiudere?\n";
    QTest::newRow("German") << 2
                            << QStringList{"Name", "Beschreibung", QString::fromUtf8("Kühlschrank Modell")}
                            << QString::fromUtf8("Schließen...") << "Bist du sicher?\n";
    // A language index with no texts must yield empty strings, not the wording of some other
    // language.
    QTest::newRow("unknown") << 7 << QStringList{"", "", ""} << ""
                             << "";
}

void TestOverview::headerAndCloseTexts() {
    QFETCH(int, language);
    QFETCH(QStringList, header);
    QFETCH(QString, title);
    QFETCH(QString, text);
    w->Supervision().Data().settings.language_index = language;
    // The report action follows the daily report setting, not the language; tying it to language 1
    // just covers both the shown and the hidden case in one table.
    w->Supervision().Data().settings.live.daily_report = language == 1;
    w->Aggiorna_Intestazione_Albero();
    QTreeWidgetItem *h = w->TREE->headerItem();
    QCOMPARE((QStringList{h->text(0), h->text(1), h->text(2)}), header);
    QCOMPARE(w->action_Report->isVisible(), language == 1);
    // Starts with a non-empty value, so the unknown language passes only if the method really
    // overwrites both strings with empty ones.
    QString t = "x", x = "x";
    w->Chiusura_Titolo_Testo(t, x);
    QCOMPARE(t, title);
    QCOMPARE(x, text);
}

// The window has its (empty) menu and status bars; an action's status tip shows in the latter.
void TestOverview::toolbarStatusTipsReachTheStatusBar() {
    // findChild() only looks for the bars. QMainWindow's own menuBar() and statusBar() create a
    // missing one, which would make the check pass every time.
    QVERIFY(w->findChild<QMenuBar *>());
    auto *bar = w->findChild<QStatusBar *>();
    QVERIFY(bar);
    const QList<QAction *> actions{w->action_Settings, w->action_Ringtone, w->action_Report, w->action_Exit};
    const QStringList tips{"Settings", "Ringtone", "Send Report", "Exit"};
    for (int i = 0; i < actions.size(); ++i) {
        QCOMPARE(actions[i]->statusTip(), tips[i]);
        // Sends the same status tip event that hovering over the action does, so this covers the
        // way through the window to the bar and not just the stored text.
        actions[i]->showStatusText(w);
        QCOMPARE(bar->currentMessage(), tips[i]);
    }
}

// Creates the QApplication that widgets need and runs the class. The moc file is included after it
// because a Q_OBJECT class defined in a .cpp has its generated code compiled in the same unit.
QTEST_MAIN(TestOverview)
#include "tst_overview.moc"
