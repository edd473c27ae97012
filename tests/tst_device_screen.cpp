// The device screen: information panel per model and state, opening, the plotted window,
// following, navigation, date editors, door and legend buttons, event list.
#include "base/Clock.h"
#include "gui/Graph_Feed.h"
#include "gui/MainWindow.h"
#include "gui/Panel_View.h"
#include "gui/Pannello_Frigo.h"
#include "tests/support/gui/Screen_Fixture.h"

#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextEdit>
#include <QtTest>
#include <qcustomplot.h>

using namespace Screen_Fixture;
using C = Panel_View::Cell;

namespace {
// Noon, so that the opening window, 06:00 to 12:30, lies within one date. The date editor tests
// count on both editors starting at 10 March.
const QDateTime NOW(QDate(2026, 3, 10), QTime(12, 0, 0));

// Fills both compartments and both pairs of limits whatever the model, so the panel itself has to
// pick what a model shows. The figures differ from one another on purpose: a cell fed from the
// wrong compartment or the wrong limits gives a different text.
Refrigerator_Record sample(int model, int status, int statusA, int statusB) {
    Refrigerator_Record d;
    d.name = "Fridge";
    d.ip_address = "10.0.0.5";
    d.model = model;
    d.mb_address = 7;
    d.status = status;
    d.status_a = statusA;
    d.status_b = statusB;
    d.last_temp_a = 4.2f;
    d.last_temp_b = -18.5f;
    d.setpoint_a = 4;
    d.setpoint_b = -20;
    d.alarm_high_a = 8;
    d.alarm_low_a = 2;
    d.alarm_high_b = -15;
    d.alarm_low_b = -25;
    // Door codes as the tests below read them: 0 closed, 1 open, 2 open with alarm. A is open and
    // B closed, so swapped doors would be noticed.
    d.last_door_a = 1;
    d.last_door_b = 0;
    // Limits that the probe shows in place of the alarm limits above; 30 and 10 cannot be mistaken
    // for 8 and 2.
    d.high_limit = 30;
    d.low_limit = 10;
    return d;
}

// One expectation on a panel cell. The cell must also be visible, which panelValues checks without
// a field for it.
struct Check {
    C cell;
    const char *text;
    const char *colour; // nullptr: colour not checked
};

// Takes the seven characters after the first "color: ", as in "#C37B00", or an empty string if
// there is none. The search would also match inside "background-color: ", so the text colour has
// to come first in the style.
QString styleColour(const QString &style) {
    const int i = style.indexOf("color: ");
    return i < 0 ? QString() : style.mid(i + 7, 7);
}

// Reads the x values back from the chart's own container, so a test can compare what is really
// plotted with the vectors that were handed over.
QVector<double> keys(QCPGraph *g) {
    QVector<double> k;
    for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it)
        k.append(it->key);
    return k;
}

// Reads the labels of the right-hand axis. The cast succeeds only for a text ticker, so call this
// once the screen has set up its charts.
QMap<double, QString> doorTicks(QCustomPlot *p) {
    return qSharedPointerDynamicCast<QCPAxisTickerText>(p->yAxis2->ticker())->ticks();
}

} // namespace

// Qt Test runs the private slots as tests, with init() and cleanup() around each test and each
// data row, so no window or device passes from one to the next. Some tests call
// Aggiorna_Pannello() on a bare Panel_View and need no device; others put a device in the
// registry, show its screen and read the widgets, charts and window limits of MainWindow.
class TestDeviceScreen : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void panelValues();
    // Qt Test pairs this with the test of the same name by the _data suffix; renaming one means
    // renaming both.
    void panelVisibilityAndCaptions_data();
    void panelVisibilityAndCaptions();
    void panelKeepsWhatItDoesNotKnow();
    void singleReadingNeverKeepsAnOffGrey();
    void panelOnScreenCombinedBOffAAlarm();
    void openingBloodBank();
    void openingProbe();
    void rtuShowsNoLimits();
    void plotsOnlyTheWindow();
    void doorSeriesOfOtherLengthKeepsItsOwnTimes();
    void emptyWindowFallsBackToLimits();
    void eachDeviceTakesItsOwnRange();
    void followingOnCycleRefresh();
    void navigation();
    void refusedDatesPutEditorsBack();
    void hideDoorAndLegend();
    void eventListNewestFirst();
    void graphFeedRefillsInPlace();

private:
    // Owned by the fixture: created in init(), deleted in cleanup().
    MainWindow *w = nullptr;
    // Returns the device's index in the registry, which is also left selected.
    int open(const Refrigerator_Record &d);
};

// The clock is fixed before the window is built, so any time that construction takes from Clock is
// already NOW. The cycle time is set to the same instant because the plotted window is placed
// around it. Room 1 must exist before open() assigns devices to it.
void TestDeviceScreen::init() {
    Clock::Set_Test_Time(NOW, 0.0);
    w = new MainWindow();
    w->Costruisci_Interfaccia();
    w->Supervision().Cycle().Set_State(Cycle_State(0));
    w->Supervision().Data().cycle_time = NOW;
    Add_Room(*w, 1, "Lab");
}

// Qt Test calls this after a failed test too, so the real clock comes back in any case. The window
// goes first, while the test time still holds.
void TestDeviceScreen::cleanup() {
    delete w;
    w = nullptr;
    Clock::Reset();
}

// Adds the device with a series: one point a minute over the last 12 hours, door open every
// tenth minute; compartment B 20 degrees colder.
int TestDeviceScreen::open(const Refrigerator_Record &d) {
    // Works on a copy: the room and the twelve hours of points are added here, and the caller's
    // record stays as it was.
    Refrigerator_Record r = d;
    r.room_id = 1;
    Add_Twelve_Hours(r, NOW);
    const int i = Add_Device(*w, r);
    // The selection must be set before the screen is shown, since the screen is filled from the
    // selected device.
    w->Indice_Frigo_Selezionato = i;
    w->Mostra_Schermata_Frigo();
    return i;
}

// Table test of the panel's texts and colours. A case lists just the cells that matter to it;
// cells left out are not checked here, and their visibility is covered by
// panelVisibilityAndCaptions.
void TestDeviceScreen::panelValues() {
    struct Case {
        const char *name;
        int model, status, statusA, statusB, doorA;
        QVector<Check> checks;
    };
    // For doors, green is closed, orange open, red alarm and blue the "---" of an unknown state.
    // The connection cell uses green and orange. The same blue is also the normal colour of the
    // title and of the first reading.
    const char *green = "#00C306", *orange = "#C37B00", *red = "#C30000", *blue = "#0000C3";
    // The numbers after the name are model, overall status, status A, status B and door A. Models
    // run 0 standard, 1 combined, 2 blood bank, 3 RTU, 4 probe; states run 0 not connected, 1
    // normal, 2 alarm, 3 off. So 1, 2, 2, 3, 1 is a combined unit in alarm with B off and door A
    // open: A keeps its reading, B turns to dashes and the connection stays "Connected". A blood
    // bank differs: with A off its product reading is dashed too, although status B is 1.
    const QVector<Case> cases = {
        {"standard normal",
         0,
         1,
         1,
         0,
         1,
         {{C::PRIMARY, "Temperature\n4.2 °C", nullptr},
          {C::DOOR_A_VALUE, "Open", orange},
          {C::SETPOINT_A_VALUE, "4.0 °C", nullptr},
          {C::HIGH_A_VALUE, "8.0 °C", nullptr},
          {C::LOW_A_VALUE, "2.0 °C", nullptr},
          {C::CONNECTION_VALUE, "Connected", green},
          {C::IP_VALUE, "10.0.0.5", nullptr}}},
        {"standard door alarm", 0, 2, 2, 0, 2, {{C::DOOR_A_VALUE, "Open Door Alarm", red}}},
        {"standard closed door", 0, 1, 1, 0, 0, {{C::DOOR_A_VALUE, "Close", green}}},
        {"standard off",
         0,
         3,
         3,
         0,
         1,
         {{C::PRIMARY, "Temperature\n--- °C", nullptr},
          {C::DOOR_A_VALUE, "---", blue},
          {C::SETPOINT_A_VALUE, "---", nullptr},
          {C::HIGH_A_VALUE, "---", nullptr},
          {C::CONNECTION_VALUE, "Connected", green}}},
        {"standard not connected",
         0,
         0,
         0,
         0,
         1,
         {{C::PRIMARY, "Temperature\n--- °C", nullptr},
          {C::DOOR_A_VALUE, "---", blue},
          {C::LOW_A_VALUE, "---", nullptr},
          {C::CONNECTION_VALUE, "Not Connected", orange}}},
        {"combined normal",
         1,
         1,
         1,
         1,
         1,
         {{C::PRIMARY, "Temperature\nCompartment 1\n4.2 °C", "#0000C3"},
          {C::SECONDARY, "Temperature\nCompartment 2\n-18.5 °C", "#004A0A"},
          {C::DOOR_B_VALUE, "Close", green},
          {C::SETPOINT_B_VALUE, "-20.0 °C", nullptr},
          {C::HIGH_B_VALUE, "-15.0 °C", nullptr},
          {C::LOW_B_VALUE, "-25.0 °C", nullptr}}},
        {"combined B off, A alarm",
         1,
         2,
         2,
         3,
         1,
         {{C::PRIMARY, "Temperature\nCompartment 1\n4.2 °C", "#0000C3"},
          {C::SECONDARY, "Temperature\nCompartment 2\n--- °C", "#373737"},
          {C::DOOR_A_VALUE, "Open", orange},
          {C::DOOR_B_VALUE, "---", blue},
          {C::SETPOINT_B_VALUE, "---", nullptr},
          {C::HIGH_B_VALUE, "---", nullptr},
          {C::LOW_B_VALUE, "---", nullptr},
          {C::HIGH_A_VALUE, "8.0 °C", nullptr},
          {C::CONNECTION_VALUE, "Connected", green}}},
        {"combined A off",
         1,
         1,
         3,
         1,
         1,
         {{C::PRIMARY, "Temperature\nCompartment 1\n--- °C", "#373737"},
          {C::DOOR_A_VALUE, "---", blue},
          {C::SECONDARY, "Temperature\nCompartment 2\n-18.5 °C", "#004A0A"}}},
        {"combined not connected",
         1,
         0,
         0,
         0,
         1,
         {{C::PRIMARY, "Temperature\nCompartment 1\n--- °C", nullptr},
          {C::SECONDARY, "Temperature\nCompartment 2\n--- °C", nullptr},
          {C::DOOR_B_VALUE, "---", blue},
          {C::CONNECTION_VALUE, "Not Connected", orange}}},
        {"blood bank normal",
         2,
         1,
         1,
         1,
         0,
         {{C::PRIMARY, "Temperature\nDevice\n4.2 °C", "#0000C3"},
          {C::SECONDARY, "Temperature\nProduct\n-18.5 °C", "#BD0B0B"},
          {C::DOOR_A_VALUE, "Close", green},
          {C::HIGH_B_VALUE, "-15.0 °C", nullptr},
          {C::LOW_B_VALUE, "-25.0 °C", nullptr}}},
        {"blood bank off follows A",
         2,
         3,
         3,
         1,
         0,
         {{C::PRIMARY, "Temperature\nDevice\n--- °C", "#373737"},
          {C::SECONDARY, "Temperature\nProduct\n--- °C", "#373737"},
          {C::HIGH_B_VALUE, "---", nullptr},
          {C::DOOR_A_VALUE, "---", blue}}},
        {"blood bank not connected",
         2,
         0,
         0,
         0,
         0,
         {{C::PRIMARY, "Temperature\nDevice\n--- °C", nullptr},
          {C::SECONDARY, "Temperature\nProduct\n--- °C", nullptr}}},
        {"rtu alarm",
         3,
         2,
         2,
         0,
         1,
         {{C::PRIMARY, "Temperature\n4.2 °C", nullptr},
          {C::DOOR_A_VALUE, "Open", orange},
          {C::SETPOINT_A_VALUE, "4.0 °C", nullptr},
          {C::MB_VALUE, "7", nullptr}}},
        {"rtu not connected",
         3,
         0,
         0,
         0,
         1,
         {{C::PRIMARY, "Temperature\n--- °C", nullptr},
          {C::SETPOINT_A_VALUE, "---", nullptr},
          {C::MB_VALUE, "7", nullptr}}},
        {"probe normal",
         4,
         1,
         1,
         0,
         0,
         {{C::PRIMARY, "Temperature\n4.2 °C", nullptr},
          {C::HIGH_A_VALUE, "30.0 °C", nullptr},
          {C::LOW_A_VALUE, "10.0 °C", nullptr}}},
        {"probe not connected keeps database limits",
         4,
         0,
         0,
         0,
         0,
         {{C::PRIMARY, "Temperature\n--- °C", nullptr},
          {C::HIGH_A_VALUE, "30.0 °C", nullptr},
          {C::LOW_A_VALUE, "10.0 °C", nullptr},
          {C::CONNECTION_VALUE, "Not Connected", orange}}},
    };
    // A new view for each case, because the panel keeps earlier contents for codes it does not
    // know and one case could otherwise pass on the leftovers of another.
    for (const Case &c : cases) {
        Refrigerator_Record d = sample(c.model, c.status, c.statusA, c.statusB);
        // Replaces the open door that sample() always sets.
        d.last_door_a = c.doorA;
        Panel_View v;
        Aggiorna_Pannello(v, d, 0);
        for (const Check &k : c.checks) {
            const QString where = QString("%1, cell %2").arg(c.name).arg(int(k.cell));
            // QVERIFY2 instead of QCOMPARE so that a failure names the case and the cell; line
            // breaks are turned into bars to keep the message on one line.
            QVERIFY2(v[k.cell].text == QString::fromUtf8(k.text),
                     qPrintable(where + ": " + v[k.cell].text.replace('\n', "|")));
            // A cell showing dashes must still be visible: a missing value is never expressed by
            // hiding the cell.
            QVERIFY2(v[k.cell].visible, qPrintable(where + " hidden"));
            if (k.colour)
                QVERIFY2(styleColour(v[k.cell].style) == k.colour,
                         qPrintable(where + ": " + v[k.cell].style));
        }
        // Title and dot follow status A alone. In "combined B off, A alarm" status B is 3, yet the
        // title stays "Fridge" in blue and the dot is 2.
        const bool off = c.statusA == 3;
        QCOMPARE(v.title, off ? QString("Fridge  ---  OFF") : QString("Fridge"));
        QCOMPARE(styleColour(v.title_style), off ? QString("#373737") : QString("#0000C3"));
        QCOMPARE(v.dot_state, c.statusA);
    }
}

// One row per model: the complete set of visible cells and the six captions that change with the
// model. An empty caption stands for a cell the model hides.
void TestDeviceScreen::panelVisibilityAndCaptions_data() {
    QTest::addColumn<int>("model");
    QTest::addColumn<QVector<int>>("shown");
    QTest::addColumn<QStringList>("captions"); // set point A, set point B, high A, low A, high B, low B
    // Cells that every model shows; the rows add their own to these.
    const QVector<int> common = {C::PRIMARY, C::IP_CAPTION, C::IP_VALUE, C::CONNECTION_CAPTION,
                                 C::CONNECTION_VALUE};
    // Adding two vectors gives a new one, so the common list is the same for each row.
    auto with = [&](QVector<int> extra) { return common + extra; };
    QTest::newRow("standard") << 0
                              << with({C::SETPOINT_A_CAPTION, C::SETPOINT_A_VALUE, C::DOOR_A_CAPTION,
                                       C::DOOR_A_VALUE, C::HIGH_A_CAPTION, C::HIGH_A_VALUE, C::LOW_A_CAPTION,
                                       C::LOW_A_VALUE})
                              << QStringList{"Setpoint:", "", "High Limit:", "Low Limit:", "", ""};
    // The fullest layout: both compartments have their own reading, set point, door and limits,
    // and the captions are numbered to tell them apart.
    QTest::newRow("combined") << 1
                              << with({C::SECONDARY, C::SETPOINT_A_CAPTION, C::SETPOINT_A_VALUE,
                                       C::SETPOINT_B_CAPTION, C::SETPOINT_B_VALUE, C::DOOR_A_CAPTION,
                                       C::DOOR_A_VALUE, C::DOOR_B_CAPTION, C::DOOR_B_VALUE, C::HIGH_A_CAPTION,
                                       C::HIGH_A_VALUE, C::HIGH_B_CAPTION, C::HIGH_B_VALUE, C::LOW_A_CAPTION,
                                       C::LOW_A_VALUE, C::LOW_B_CAPTION, C::LOW_B_VALUE})
                              << QStringList{"Setpoint 1:",  "Setpoint 2:",   "High Limit 1:",
                                             "Low Limit 1:", "High Limit 2:", "Low Limit 2:"};
    // Two readings with their own limits, but a single door and a single set point, so the set
    // point caption carries no number.
    QTest::newRow("blood bank") << 2
                                << with({C::SECONDARY, C::SETPOINT_A_CAPTION, C::SETPOINT_A_VALUE,
                                         C::DOOR_A_CAPTION, C::DOOR_A_VALUE, C::HIGH_A_CAPTION,
                                         C::HIGH_A_VALUE, C::HIGH_B_CAPTION, C::HIGH_B_VALUE,
                                         C::LOW_A_CAPTION, C::LOW_A_VALUE, C::LOW_B_CAPTION, C::LOW_B_VALUE})
                                << QStringList{"Setpoint:",           "",
                                               "High Limit Ref.:",    "Low Limit Ref.:",
                                               "High Limit Product:", "Low Limit Product:"};
    // No limit cells at all; the MB cells are shown instead. The caption here is "Set point:" in
    // two words, unlike the other models, and the comparison is exact.
    QTest::newRow("rtu") << 3
                         << with({C::SETPOINT_A_CAPTION, C::SETPOINT_A_VALUE, C::DOOR_A_CAPTION,
                                  C::DOOR_A_VALUE, C::MB_CAPTION, C::MB_VALUE})
                         << QStringList{"Set point:", "", "", "", "", ""};
    // No set point and no door, just one reading and its limits.
    QTest::newRow("probe") << 4
                           << with({C::HIGH_A_CAPTION, C::HIGH_A_VALUE, C::LOW_A_CAPTION, C::LOW_A_VALUE})
                           << QStringList{"", "", "High Limit:", "Low Limit:", "", ""};
}

// Runs each model through the four states with the same expectations, which fixes the rule that
// layout depends on the model and never on the state.
void TestDeviceScreen::panelVisibilityAndCaptions() {
    QFETCH(int, model);
    QFETCH(QVector<int>, shown);
    QFETCH(QStringList, captions);
    for (int status = 0; status <= 3; ++status) {
        Panel_View v;
        // Models 1 and 2 have a second reading, so B gets the same state as A; for the others
        // status B stays 0.
        Aggiorna_Pannello(v, sample(model, status, status, model == 1 || model == 2 ? status : 0), 0);
        // Walks over all cells, not only the expected ones, so a cell that appears by mistake
        // fails as well. A new cell has to be added to the rows of the models that show it.
        for (int c = 0; c < Panel_View::CELL_COUNT; ++c)
            QVERIFY2(v.cells[c].visible == shown.contains(c),
                     qPrintable(QString("status %1 cell %2").arg(status).arg(c)));
        const C cells[] = {C::SETPOINT_A_CAPTION, C::SETPOINT_B_CAPTION, C::HIGH_A_CAPTION,
                           C::LOW_A_CAPTION,      C::HIGH_B_CAPTION,     C::LOW_B_CAPTION};
        // The text of a hidden cell is free, so it is compared only if the cell is visible or a
        // caption is expected.
        for (int k = 0; k < 6; ++k)
            if (v[cells[k]].visible || !captions[k].isEmpty())
                QCOMPARE(v[cells[k]].text, captions[k]);
        // These captions are the same for each model and are set even where the cell is hidden, as
        // the door caption is on a probe.
        QCOMPARE(v[C::DOOR_A_CAPTION].text, QString("Door Status:"));
        QCOMPARE(v[C::IP_CAPTION].text, QString("IP Address:"));
        QCOMPARE(v[C::CONNECTION_CAPTION].text, QString("Connection:"));
    }
}

// One view is reused from step to step on purpose: the test is about what an update replaces and
// what it leaves from the one before.
void TestDeviceScreen::panelKeepsWhatItDoesNotKnow() {
    Panel_View v;
    Aggiorna_Pannello(v, sample(3, 1, 1, 0), 0); // RTU first: MB shown in the cells of high B
    QVERIFY(v[C::MB_VALUE].visible);
    // The same record is changed and shown again below, so each step differs from the last by a
    // single field.
    Refrigerator_Record d = sample(0, 1, 1, 0);
    Aggiorna_Pannello(v, d, 0);
    QVERIFY(!v[C::MB_VALUE].visible && !v[C::MB_CAPTION].visible);
    QVERIFY(!v[C::HIGH_B_VALUE].visible && !v[C::HIGH_B_CAPTION].visible);
    QCOMPARE(v[C::DOOR_A_VALUE].text, QString("Open"));
    d.last_door_a = 5; // unknown door code leaves the cell as it was
    Aggiorna_Pannello(v, d, 0);
    QCOMPARE(v[C::DOOR_A_VALUE].text, QString("Open"));
    QCOMPARE(styleColour(v[C::DOOR_A_VALUE].style), QString("#C37B00"));
    d.status_a = 7; // unknown state keeps the previous dot
    Aggiorna_Pannello(v, d, 0);
    QCOMPARE(v.dot_state, 1);
    // Italian texts
    Aggiorna_Pannello(v, sample(2, 1, 1, 1), 1);
    // The last argument of Aggiorna_Pannello is the language index: 0 gives English, 1 Italian.
    // The captions of the date editors travel in the same view.
    QCOMPARE(v[C::SECONDARY].text, QString::fromUtf8("Temperatura\nProdotto\n-18.5 °C"));
    QCOMPARE(v.from_text, QString("Dal:"));
}

// The panel is shared by every device shown: a reading greyed for a switched-off compartment must
// not stay grey on the next device, which has only one reading and sets no colour of its own.
void TestDeviceScreen::singleReadingNeverKeepsAnOffGrey() {
    // The three models with a single reading.
    for (int model : {0, 3, 4}) {
        Panel_View v;
        // Checked first, so that the test cannot pass merely because the grey was never set.
        Aggiorna_Pannello(v, sample(1, 1, 3, 1), 0); // COMBINED with A off: primary grey
        QCOMPARE(styleColour(v[C::PRIMARY].style), QString("#373737"));
        Aggiorna_Pannello(v, sample(model, 1, 1, 0), 0);
        QCOMPARE(v[C::PRIMARY].text, QString::fromUtf8("Temperature\n4.2 °C"));
        QVERIFY2(styleColour(v[C::PRIMARY].style) == "#0000C3", qPrintable(QString::number(model)));
    }
}

// The "combined B off, A alarm" case of panelValues again, this time through the real labels and
// the charts, to show that the view's contents reach the widgets.
void TestDeviceScreen::panelOnScreenCombinedBOffAAlarm() {
    open(sample(1, 2, 2, 3));
    Pannello_Frigo *p = w->pannello_Frigo;
    QCOMPARE(p->label(C::PRIMARY)->text(), QString::fromUtf8("Temperature\nCompartment 1\n4.2 °C"));
    QCOMPARE(styleColour(p->label(C::PRIMARY)->styleSheet()), QString("#0000C3"));
    QCOMPARE(p->label(C::SECONDARY)->text(), QString::fromUtf8("Temperature\nCompartment 2\n--- °C"));
    QCOMPARE(styleColour(p->label(C::SECONDARY)->styleSheet()), QString("#373737"));
    QCOMPARE(p->label(C::DOOR_B_VALUE)->text(), QString("---"));
    QCOMPARE(p->label(C::CONNECTION_VALUE)->text(), QString("Connected"));
    // isHidden() tells whether the label itself was hidden; isVisible() would also require its
    // parents to be on screen.
    QVERIFY(!p->label(C::HIGH_B_VALUE)->isHidden());
    QVERIFY(p->label(C::MB_VALUE)->isHidden());
    // A combined unit has a title per chart, and here each one follows its own compartment, so
    // only the second is marked OFF.
    QCOMPARE(w->label_Titolo_Frigo->text(), QString("Fridge - Compartment 1"));
    QCOMPARE(w->label_Titolo_Frigo_2->text(), QString("Fridge - Compartment 2  --  OFF"));
    QCOMPARE(styleColour(w->label_Titolo_Frigo_2->styleSheet()), QString("#373737"));
    QCOMPARE(w->label_Dal->text(), QString("From:"));
    QVERIFY(!w->Grafico_2->isHidden());
    // Compartment B off: its limit lines are empty, A's are drawn.
    QCOMPARE(w->Grafico_2->graph(2)->dataCount(), 0);
    // A limit is a flat line, hence two points. The graphs of the first chart are 0 temperature, 1
    // product, 2 door, 3 and 4 high and low limit, 5 and 6 the product's limits. The second chart
    // has no product, so its door is graph 1 and its high limit graph 2.
    QCOMPARE(w->Grafico_1->graph(3)->dataCount(), 2);
    QCOMPARE(w->Grafico_1->graph(3)->data()->constBegin()->value, 8.0);
    QCOMPARE(Legend_Names(w->Grafico_1),
             (QStringList{"Temperature", "Door Status", "High Limit", "Low Limit"}));
    // Six hours at one point a minute is 360 steps, and 361 points with both ends counted. The
    // half hour after NOW adds none.
    QCOMPARE(w->Grafico_2->graph(0)->dataCount(), 361); // B points of the last six hours
}

// A blood bank draws both temperatures in the first chart, so the second chart and its title are
// hidden.
void TestDeviceScreen::openingBloodBank() {
    open(sample(2, 1, 1, 1));
    QCOMPARE(w->stackedWidget->currentIndex(), 2);
    // The opening window reaches from six hours before the cycle time to half an hour after it:
    // 06:00 to 12:30.
    QCOMPARE(w->Inizio_Grafico, NOW.addSecs(-21600));
    QCOMPARE(w->Fine_Grafico, NOW.addSecs(1800));
    QCOMPARE(w->dateEdit_Inizio->date(), NOW.date());
    QVERIFY(w->Bool_Date_Attive);
    QVERIFY(w->Grafico_2->isHidden() && w->label_Titolo_Frigo_2->isHidden());
    QVERIFY(!w->Grafico_1->legend->visible());
    QCOMPARE(Legend_Names(w->Grafico_1),
             (QStringList{"Temperature", "Product", "Door Status", "High Limit", "Low Limit",
                          "High Limit Product", "Low Limit Product"}));
    // The tick positions are the door codes themselves, so the door curve can be plotted without
    // conversion.
    QCOMPARE(doorTicks(w->Grafico_1),
             (QMap<double, QString>{{0, "Closed"}, {1, "Open"}, {2, "Open\nAlarm"}}));
    QCOMPARE(w->Grafico_1->graph(1)->dataCount(), 361);
    QCOMPARE(w->Grafico_1->graph(5)->data()->constBegin()->value, -15.0);
    QCOMPARE(w->Grafico_1->graph(6)->data()->constBegin()->value, -25.0);
    QVERIFY(w->Grafico_1->graph(2)->visible());
    QCOMPARE(w->pushButton_Today->text(), QString("Today"));
    QCOMPARE(w->pushButton_Legend->text(), QString("Show Legend"));
    // Range over both series (A 4..4.6, B -16.4..-16) and all four limits: -25..8.
    QCOMPARE(w->Grafico_1->yAxis->range().lower, -25 - 33 * 0.25);
    // A quarter of the span is added at both ends: 8 - (-25) = 33, a quarter is 8.25, so the axis
    // runs from -33.25 to 16.25.
    QCOMPARE(w->Grafico_1->yAxis->range().upper, 8 + 33 * 0.25);
}

// open() gives the probe a door series like any other device; the screen has to leave it out of
// the points, the legend and the axis labels.
void TestDeviceScreen::openingProbe() {
    open(sample(4, 1, 1, 0));
    QVERIFY(doorTicks(w->Grafico_1).isEmpty());
    QVERIFY(!w->Grafico_1->graph(2)->visible());
    QCOMPARE(w->Plot_Points.door_a.size(), 0);
    // The right axis stays visible even without labels.
    QVERIFY(w->Grafico_1->yAxis2->visible());
    QCOMPARE(Legend_Names(w->Grafico_1), (QStringList{"Temperature", "High Limit", "Low Limit"}));
    QCOMPARE(w->Grafico_1->graph(3)->data()->constBegin()->value, 30.0); // database limits
    // Graph 1 is the product curve, used by the blood bank; for a probe it stays empty though the
    // record has B points.
    QCOMPARE(w->Grafico_1->graph(1)->dataCount(), 0);
    w->Button_Nav_Hide_Door_Status_MAIN(); // nothing for a probe
    QVERIFY(!w->Bool_hide_Door_Status);
}

void TestDeviceScreen::rtuShowsNoLimits() {
    // Set before opening, because the texts are chosen when the screen is filled.
    w->Supervision().Data().settings.language_index = 1;
    open(sample(3, 2, 2, 0));
    QCOMPARE(Legend_Names(w->Grafico_1), (QStringList{"Temperatura", "Stato Porta"}));
    // Empty although sample() sets alarm limits: the model decides, not the values in the record.
    QCOMPARE(w->Grafico_1->graph(3)->dataCount(), 0);
    QCOMPARE(w->Grafico_1->graph(4)->dataCount(), 0);
    QVERIFY(w->Grafico_2->isHidden());
    QCOMPARE(w->pushButton_Today->text(), QString("Oggi"));
    QCOMPARE(doorTicks(w->Grafico_1).value(0), QString("Chiusa"));
}

void TestDeviceScreen::plotsOnlyTheWindow() {
    open(sample(0, 1, 1, 0));
    // As a double, the type of the chart's keys, in seconds since the epoch.
    const double start = NOW.addSecs(-21600).toSecsSinceEpoch();
    QCOMPARE(w->Plot_Points.time_temp_a.size(), 361);
    QCOMPARE(w->Plot_Points.time_temp_a.first(), start); // the window's ends are inside
    // Three stages are compared here: the window, the points picked from the record and the keys
    // that reached the graph.
    QCOMPARE(keys(w->Grafico_1->graph(0)), w->Plot_Points.time_temp_a);
    QCOMPARE(w->Plot_Points.door_a.size(), 361);
    QCOMPARE(w->Plot_Points.temp_b.size(), 0); // a STANDARD device plots no B
    // The upper axis is not tied to the lower one by the chart library, so both ranges are
    // checked.
    QCOMPARE(w->Grafico_1->xAxis->range().lower, start);
    QCOMPARE(w->Grafico_1->xAxis2->range().lower, start);
    QCOMPARE(w->Grafico_1->yAxis2->range().lower, -3.0);
    QCOMPARE(Legend_Names(w->Grafico_1),
             (QStringList{"Temperature", "Door Status", "High Limit", "Low Limit"}));
}

// Older months without door tables: the door series are shorter than the temperature series.
void TestDeviceScreen::doorSeriesOfOtherLengthKeepsItsOwnTimes() {
    // The record is built by hand because open() would add door rows for the whole twelve hours.
    Refrigerator_Record r = sample(1, 1, 1, 1);
    r.room_id = 1;
    const qint64 now = NOW.toSecsSinceEpoch();
    // Counts down so that the times rise: 721 temperatures, from twelve hours ago up to now.
    for (int k = 720; k >= 0; --k) {
        const qint64 t = now - 60 * k;
        r.chart_temp_a.append(t, 4);
        r.chart_temp_b.append(t, -18);
        if (k <= 120) { // door rows of the last two hours only
            // Gives 121 door rows. A changes each minute and B opens each third minute, so the two
            // series cannot be confused.
            r.chart_door_a.append(t, k % 2);
            r.chart_door_b.append(t, k % 3 == 0 ? 1 : 0);
        }
    }
    w->Indice_Frigo_Selezionato = Add_Device(*w, r);
    w->Mostra_Schermata_Frigo();
    // 361 temperatures stand beside 121 door rows. Pairing door values with temperature times
    // would shift them to the start of the window, so the doors need times of their own.
    QCOMPARE(w->Plot_Points.time_temp_a.size(), 361);
    QCOMPARE(w->Plot_Points.time_door_a, r.chart_door_a.times());
    QCOMPARE(w->Plot_Points.door_a, r.chart_door_a.values());
    QCOMPARE(keys(w->Grafico_1->graph(2)), r.chart_door_a.times());
    QCOMPARE(w->Plot_Points.time_door_b, r.chart_door_b.times());
    QCOMPARE(w->Plot_Points.door_b, r.chart_door_b.values());
    QCOMPARE(keys(w->Grafico_2->graph(1)), r.chart_door_b.times());
    // A window before the door rows holds temperatures but no door points.
    w->Inizio_Grafico = NOW.addSecs(-43200);
    // From twelve to ten hours ago: 120 minutes, 121 points with both ends. The first door row is
    // only two hours old.
    w->Fine_Grafico = NOW.addSecs(-36000);
    w->Aggiorna_dati_Schermata_Frigo_Attuale();
    QCOMPARE(w->Plot_Points.time_temp_a.size(), 121);
    QVERIFY(w->Plot_Points.door_a.isEmpty() && w->Plot_Points.door_b.isEmpty());
}

void TestDeviceScreen::emptyWindowFallsBackToLimits() {
    open(sample(0, 1, 1, 0));
    // Years before the first point. The window is set directly and then refreshed, without passing
    // through the date editors.
    w->Inizio_Grafico = QDateTime(QDate(2017, 1, 1), QTime(0, 0));
    w->Fine_Grafico = QDateTime(QDate(2017, 1, 2), QTime(0, 0));
    w->Aggiorna_dati_Schermata_Frigo_Attuale();
    QVERIFY(!w->Bool_Punti_Presenti);
    QVERIFY(!w->Grafico_1->graph(0)->visible());
    // With no points the range comes from the alarm limits 2 and 8: a quarter of the span of 6 is
    // 1.5, giving 0.5 to 9.5.
    QCOMPARE(w->Grafico_1->yAxis->range().lower, 0.5);
    QCOMPARE(w->Grafico_1->yAxis->range().upper, 9.5);
}

// Switched off (no limits) and every plotted value equal: an empty range, which the chart refuses.
// Each device's chart takes its own value range: values all alike get one degree either side (an
// empty range would be refused and leave the axis of the device shown before).
void TestDeviceScreen::eachDeviceTakesItsOwnRange() {
    // A probe at 7 to 28 degrees first.
    Refrigerator_Record probe = sample(MODEL_PROBE, 1, 1, 0);
    probe.high_limit = 28;
    probe.low_limit = 7;
    probe.room_id = 1;
    const qint64 end = NOW.toSecsSinceEpoch();
    // Readings from 7 to 28, the same span as the limits.
    for (int k = 60; k >= 0; --k)
        probe.chart_temp_a.append(end - 60 * k, 7 + k % 22);
    w->Indice_Frigo_Selezionato = Add_Device(*w, probe);
    w->Mostra_Schermata_Frigo();
    // Leaves an axis far from the next device's readings, so a range that was not renewed would
    // show.
    QVERIFY(w->Grafico_1->yAxis->range().upper > 28);
    // Then a gateway unit that has read 3.5 for ten minutes: its curve is on the scale.
    Refrigerator_Record unit = sample(MODEL_RTU, 1, 1, 0);
    unit.room_id = 1;
    // 21 points, 30 seconds apart, all 3.5.
    for (int k = 20; k >= 0; --k)
        unit.chart_temp_a.append(end - 30 * k, 3.5);
    w->Indice_Frigo_Selezionato = Add_Device(*w, unit);
    w->Mostra_Schermata_Frigo();
    // The lowest and highest value are both 3.5, so a quarter of the span would be zero; the
    // margin is 1 instead and the axis runs from 2.5 to 4.5. The record's alarm limits 2 and 8
    // must not count, or the range would be 0.5 to 9.5.
    QCOMPARE(w->Range_A.margin, 1.0);
    QCOMPARE(w->Grafico_1->yAxis->range(), QCPRange(2.5, 4.5));
    QCOMPARE(w->Grafico_1->graph(0)->dataCount() > 0, true);
    QCOMPARE(w->Grafico_1->graph(3)->dataCount(), 0); // no limit lines for a gateway unit
}

// After a cycle the window moves along with the cycle time as long as it has not been moved into
// the past.
void TestDeviceScreen::followingOnCycleRefresh() {
    open(sample(0, 1, 1, 0));
    // Two cycles, 30 seconds apart: the first gives 06:00:30 to 12:30:30. The second shows that
    // following goes on after the first shift.
    for (int k = 1; k <= 2; ++k) {
        w->Supervision().Data().cycle_time = NOW.addSecs(30 * k);
        w->Aggiorna_Schermate_Fine_Giro();
        QVERIFY(!w->Bool_Refresh_Ciclo);
        QCOMPARE(w->Inizio_Grafico, NOW.addSecs(30 * k - 21600));
        QCOMPARE(w->Fine_Grafico, NOW.addSecs(30 * k + 1800));
    }
    // Moved wholly into the past: it stays.
    for (int k = 0; k < 6; ++k)
        w->Button_Nav_Move_SX_MAIN();
    const QDateTime start = w->Inizio_Grafico, end = w->Fine_Grafico;
    // Makes sure the six moves were enough: the window must end before the cycle time for the next
    // check to mean anything.
    QVERIFY(end < w->Supervision().Data().cycle_time);
    w->Supervision().Data().cycle_time = w->Supervision().Data().cycle_time.addSecs(30);
    w->Aggiorna_Schermate_Fine_Giro();
    QCOMPARE(w->Inizio_Grafico, start);
    QCOMPARE(w->Fine_Grafico, end);
}

void TestDeviceScreen::navigation() {
    open(sample(0, 1, 1, 0));
    // Each end moves inwards by a quarter of the width, 23400 / 4 = 5850 seconds, so the centre
    // stays where it was.
    w->Button_Nav_Zoom_IN_MAIN(); // 23400 -> 11700
    QCOMPARE(w->Inizio_Grafico, NOW.addSecs(-21600 + 5850));
    QCOMPARE(w->Fine_Grafico, NOW.addSecs(1800 - 5850));
    QCOMPARE(w->Grafico_1->xAxis->range().size(), 11700.0);
    // A window of 50 minutes, too narrow to be zoomed any further.
    w->Inizio_Grafico = NOW.addSecs(-3000);
    w->Fine_Grafico = NOW;
    w->Button_Nav_Zoom_IN_MAIN(); // refused: nothing at all, not even a redraw
    QCOMPARE(w->Inizio_Grafico, NOW.addSecs(-3000));
    // The ends were set directly, without a redraw, so the axis still has the width of the last
    // zoom. Had the refused call redrawn, it would be 3000.
    QCOMPARE(w->Grafico_1->xAxis->range().size(), 11700.0);
    // Four days wide, so that one move is exactly a day and shows in the date editors.
    w->Inizio_Grafico = QDateTime(QDate(2026, 3, 1), QTime(0, 0));
    w->Fine_Grafico = QDateTime(QDate(2026, 3, 5), QTime(0, 0));
    w->Button_Nav_Move_DX_MAIN(); // a day forward: editors follow
    QCOMPARE(w->dateEdit_Inizio->date(), QDate(2026, 3, 2));
    QCOMPARE(w->dateEdit_Fine->date(), QDate(2026, 3, 6));
    QCOMPARE(w->Inizio_Grafico, QDateTime(QDate(2026, 3, 2), QTime(0, 0)));
    // Returns to the opening window around the cycle time, whatever was shown before.
    w->Button_Nav_Today_MAIN();
    QCOMPARE(w->Inizio_Grafico, NOW.addSecs(-21600));
    QCOMPARE(w->dateEdit_Fine->date(), NOW.date());
}

// Changes the editors as a user would. setDate() emits its signal at once, so the outcome can be
// checked on the next line.
void TestDeviceScreen::refusedDatesPutEditorsBack() {
    open(sample(0, 1, 1, 0));
    QVERIFY(w->Bool_Date_Attive);
    w->dateEdit_Inizio->setDate(QDate(2026, 3, 12)); // after the end's date: refused
    QCOMPARE(w->dateEdit_Inizio->date(), QDate(2026, 3, 10));
    // Putting the editor back is itself a change: the start becomes midnight of its own date.
    QCOMPARE(w->Inizio_Grafico, QDateTime(QDate(2026, 3, 10), QTime(0, 0)));
    QCOMPARE(w->Grafico_1->xAxis->range().lower,
             double(QDateTime(QDate(2026, 3, 10), QTime(0, 0)).toSecsSinceEpoch()));

    w->dateEdit_Fine->setDate(QDate(2026, 3, 8)); // before the start's date: refused
    QCOMPARE(w->dateEdit_Fine->date(), QDate(2026, 3, 10));
    // An end date stands for the whole day, up to 23:59:00, and here too putting the editor back
    // counts as a change. Before this step the end was 12:30.
    QCOMPARE(w->Fine_Grafico, QDateTime(QDate(2026, 3, 10), QTime(23, 59, 0)));

    w->dateEdit_Inizio->setDate(QDate(2026, 3, 1)); // accepted
    // A start date means midnight of that day.
    QCOMPARE(w->Inizio_Grafico, QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
    QCOMPARE(w->dateEdit_Inizio->date(), QDate(2026, 3, 1));
}

void TestDeviceScreen::hideDoorAndLegend() {
    open(sample(1, 1, 1, 1));
    // A real click rather than a direct call, so the connection from the button to its handler is
    // tested as well.
    QTest::mouseClick(w->pushButton_Hide_Door, Qt::LeftButton);
    QVERIFY(w->Bool_hide_Door_Status);
    QCOMPARE(w->pushButton_Hide_Door->text(), QString("Show Door"));
    // One button acts on both charts; the door is graph 2 in the first and graph 1 in the second.
    QVERIFY(!w->Grafico_1->graph(2)->visible());
    QVERIFY(!w->Grafico_2->graph(1)->visible());
    // The labels must go with the curve, or the axis would describe something no longer drawn.
    QVERIFY(doorTicks(w->Grafico_1).isEmpty() && doorTicks(w->Grafico_2).isEmpty());
    QTest::mouseClick(w->pushButton_Hide_Door, Qt::LeftButton);
    QCOMPARE(w->pushButton_Hide_Door->text(), QString("Hide Door"));
    QVERIFY(w->Grafico_2->graph(1)->visible());
    QCOMPARE(doorTicks(w->Grafico_2).value(2), QString("Open\nAlarm"));

    // The legend button also switches both charts together, and its text names what the next click
    // will do.
    QTest::mouseClick(w->pushButton_Legend, Qt::LeftButton);
    QCOMPARE(w->pushButton_Legend->text(), QString("Hide Legend"));
    QVERIFY(w->Grafico_1->legend->visible() && w->Grafico_2->legend->visible());
    QCOMPARE(Legend_Names(w->Grafico_2),
             (QStringList{"Temperature", "Door Status", "High Limit", "Low Limit"}));
    QTest::mouseClick(w->pushButton_Legend, Qt::LeftButton);
    QVERIFY(!w->Grafico_1->legend->visible() && !w->Grafico_2->legend->visible());
    QCOMPARE(w->pushButton_Legend->text(), QString("Show Legend"));
}

void TestDeviceScreen::eventListNewestFirst() {
    Refrigerator_Record d = sample(0, 1, 1, 0);
    // The log is kept oldest first and turned round only for display.
    d.event_log = QStringList{"first", "second", "third"};
    open(d);
    QCOMPARE(w->textEdit_Eventi->toPlainText(), QString("third\nsecond\nfirst"));
    // The cursor at the start keeps the newest event, the top line, in view.
    QCOMPARE(w->textEdit_Eventi->textCursor().position(), 0);
    // Appended to the record in the registry: open() worked on a copy, so changing d would have no
    // effect on the screen.
    w->Supervision().Data().registry[w->Indice_Frigo_Selezionato].event_log << "fourth";
    w->Aggiorna_dati_Schermata_Frigo_Attuale();
    QCOMPARE(w->textEdit_Eventi->toPlainText(), QString("fourth\nthird\nsecond\nfirst"));
    // An emptied log must clear the text too, not leave the last list standing.
    w->Supervision().Data().registry[w->Indice_Frigo_Selezionato].event_log.clear();
    w->Aggiorna_dati_Schermata_Frigo_Attuale();
    QCOMPARE(w->textEdit_Eventi->toPlainText(), QString());
}

// Supplies main() with a QApplication, which the widgets in these tests need.
QTEST_MAIN(TestDeviceScreen)
// The graphs get each refresh's points in the memory of the previous one, yet whoever still holds
// the earlier points keeps them as they were.
void TestDeviceScreen::graphFeedRefillsInPlace() {
    QCustomPlot plot;
    QCPGraph *g = plot.addGraph();
    // One feed serves all the steps, since its reuse of memory from one call to the next is what
    // is being tested.
    Graph_Feed feed;
    // Builds n rising keys and their values; the shift makes each set different, so old points
    // cannot pass for new ones. points(3, 3) gives keys 1003, 1033, 1063 and values -3, -2.9,
    // -2.8.
    auto points = [](int n, double shift) {
        QPair<QVector<double>, QVector<double>> p;
        for (int i = 0; i < n; ++i) {
            p.first.append(1000 + 30 * i + shift);
            p.second.append(0.1 * i - shift);
        }
        return p;
    };
    auto values = [](QCPGraph *graph) {
        QVector<double> v;
        for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it)
            v.append(it->value);
        return v;
    };
    // Sizes that shrink, drop to nothing, grow again and repeat: points left over from a longer
    // series, or missing after a short one, would show in the comparison.
    for (int n : {5, 3, 0, 7, 20000, 10, 10}) {
        const auto p = points(n, n);
        feed.Set(g, p.first, p.second);
        QCOMPARE(keys(g), p.first);
        QCOMPARE(values(g), p.second);
    }
    const auto first = points(20000, 1), second = points(20000, 2), third = points(19999, 3);
    feed.Set(g, first.first, first.second);
    // Address of the first stored point. constBegin() is used because a non-const begin() could
    // detach shared data and so move it.
    const QCPGraphData *memory = &*g->data()->constBegin();
    feed.Set(g, second.first, second.second);
    QCOMPARE(&*g->data()->constBegin(), memory); // refilled, not allocated anew
    QCOMPARE(keys(g), second.first);

    // Copying the container shares its memory until one side writes. The feed must therefore
    // notice the second holder and not refill in place this time.
    const QCPGraphDataContainer held = *g->data(); // e.g. a copy taken for printing
    feed.Set(g, third.first, third.second);
    QCOMPARE(keys(g), third.first);
    QCOMPARE(values(g), third.second);
    // The copy still has the second set: 20000 points, first key 1002. The graph itself has moved
    // on to 19999.
    QCOMPARE(held.size(), 20000);
    QCOMPARE(held.constBegin()->key, second.first.first());
    QCOMPARE((held.constEnd() - 1)->value, second.second.last());
}

#include "tst_device_screen.moc"
