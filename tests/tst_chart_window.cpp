// Window arithmetic of the trend chart: zoom, move, following, value ranges, door ticks.
#include "base/Refrigerator_Record.h"
#include "gui/Chart_Window.h"

#include <QtTest>

// Works out chart windows and axis ranges from one fixed time, so the expected results are exact
// numbers. The zoom and move checks change a window in place and read it back. The following
// checks call the step function repeatedly with the same state, flags and window, so the order of
// those calls matters. Range checks take their devices from device(), point checks from
// seriesRecord(). A slot ending in _data fills the rows that the slot of the same name then
// fetches one at a time.
class TestChartWindow : public QObject {
    Q_OBJECT
private slots:
    void zoomIn_data();
    void zoomIn();
    void zoomOut_data();
    void zoomOut();
    void moveAndToday();
    void followingSlidesWindowHoldingPresent();
    void followingLeavesPastWindowAlone();
    void userWindowIsRememberedForFollowing();
    void rangeWithoutPoints_data();
    void rangeWithoutPoints();
    void rangeWithPoints_data();
    void rangeWithPoints();
    void rangeOfEqualValuesIsNeverEmpty();
    void rangeOfOnlyTheOtherSeriesUsesNoPointRule();
    void secondRange();
    void doorTicks();
    void pointsInWindow_data();
    void pointsInWindow();
    void pointsOfOnlyTheOtherSeries();
};

// Whole seconds. The expected times below are offsets from this value, so no result depends on the
// clock of the machine.
static const qint64 T0 = 1700000000;

void TestChartWindow::zoomIn_data() {
    QTest::addColumn<qint64>("length");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<qint64>("after");
    // The limit is tested on the length before zooming: 3000 is refused and 3001 passes, although
    // its result of 1501 lies below 3000. The quarter is truncated, 3001 / 4 = 750, and comes off
    // both ends: 3001 - 1500 = 1501.
    QTest::newRow("3000 s refused") << qint64(3000) << false << qint64(3000);
    QTest::newRow("3001 s allowed") << qint64(3001) << true << qint64(1501);
    QTest::newRow("six and a half hours") << qint64(23400) << true << qint64(11700);
}

void TestChartWindow::zoomIn() {
    QFETCH(qint64, length);
    QFETCH(bool, allowed);
    QFETCH(qint64, after);
    Chart_Window w{T0, T0 + length};
    QCOMPARE(Chart_Window_Math::Zoom_In(w), allowed);
    QCOMPARE(w.length(), after);
    // Zooming keeps the centre (up to the truncated quarter).
    QCOMPARE(w.start, allowed ? T0 + length / 4 : T0);
}

void TestChartWindow::zoomOut_data() {
    QTest::addColumn<qint64>("length");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<qint64>("after");
    // Here too the length before the zoom decides: 31999999 / 4 truncates to 7999999, which is
    // added at both ends and gives 47999997, well past the 32000000 at which the next zoom out is
    // refused.
    QTest::newRow("31999999 s allowed") << qint64(31999999) << true << qint64(31999999 + 2 * 7999999);
    QTest::newRow("32000000 s refused") << qint64(32000000) << false << qint64(32000000);
    QTest::newRow("one hour") << qint64(3600) << true << qint64(5400);
}

void TestChartWindow::zoomOut() {
    QFETCH(qint64, length);
    QFETCH(bool, allowed);
    QFETCH(qint64, after);
    Chart_Window w{T0, T0 + length};
    QCOMPARE(Chart_Window_Math::Zoom_Out(w), allowed);
    QCOMPARE(w.length(), after);
}

void TestChartWindow::moveAndToday() {
    Chart_Window w{T0, T0 + 1001};
    // A move shifts both ends by a truncated quarter, 1001 / 4 = 250. The length stays 1001, so
    // left and right steps are equal and two moves right after one left end at T0 + 250.
    Chart_Window_Math::Move_Left(w);
    QCOMPARE(w.start, T0 - 250);
    QCOMPARE(w.end, T0 + 751);
    Chart_Window_Math::Move_Right(w);
    Chart_Window_Math::Move_Right(w);
    QCOMPARE(w.start, T0 + 250);
    QCOMPARE(w.length(), qint64(1001));
    // Six hours before the given time and half an hour after it: 21600 + 1800 = 23400 s in all.
    const Chart_Window t = Chart_Window_Math::Today(T0);
    QCOMPARE(t.start, T0 - 21600);
    QCOMPARE(t.end, T0 + 1800);
}

// Opening the screen (user refresh) then cycle refreshes 30 s apart.
void TestChartWindow::followingSlidesWindowHoldingPresent() {
    Chart_Follow f;
    bool ready = false, cycle = false;
    Chart_Window w = Chart_Window_Math::Today(T0);
    // With ready still false and no cycle request, this first step leaves the window where it is
    // and sets ready.
    Chart_Follow_Step(f, ready, cycle, T0, w);
    QVERIFY(ready);
    QCOMPARE(w.start, T0 - 21600);
    // Each expectation counts from T0 and not from the round before, so an error that adds up over
    // the rounds would show by the third one.
    for (int k = 1; k <= 3; ++k) {
        cycle = true;
        Chart_Follow_Step(f, ready, cycle, T0 + 30 * k, w);
        QVERIFY(!cycle); // the refresh consumes the cycle's request
        QCOMPARE(w.start, T0 + 30 * k - 21600);
        QCOMPARE(w.end, T0 + 30 * k + 1800);
    }
}

void TestChartWindow::followingLeavesPastWindowAlone() {
    Chart_Follow f;
    bool ready = false, cycle = false;
    Chart_Window w{T0 - 7200, T0 - 3600}; // wholly in the past
    Chart_Follow_Step(f, ready, cycle, T0, w);
    cycle = true;
    Chart_Follow_Step(f, ready, cycle, T0 + 30, w);
    QCOMPARE(w.start, T0 - 7200);
    QCOMPARE(w.end, T0 - 3600);
    // A window whose end is exactly the cycle time does not hold it either.
    Chart_Window edge{T0 - 600, T0 + 30};
    // Makes the next step count as a user refresh, which takes over the new window: width 630,
    // offset 30 from T0. Had the cycle step then slid it, its end would be T0 + 30 + 30 = T0 + 60.
    cycle = false;
    Chart_Follow_Step(f, ready, cycle, T0, edge);
    cycle = true;
    Chart_Follow_Step(f, ready, cycle, T0 + 30, edge);
    QCOMPARE(edge.start, T0 - 600);
    QCOMPARE(edge.end, T0 + 30);
}

// A user refresh (not from the cycle) redefines width and offset; cycle refreshes keep them.
void TestChartWindow::userWindowIsRememberedForFollowing() {
    Chart_Follow f;
    bool ready = false, cycle = false;
    Chart_Window w = Chart_Window_Math::Today(T0);
    Chart_Follow_Step(f, ready, cycle, T0, w);
    Chart_Window_Math::Zoom_Out(w); // 23400 s -> 35100 s, end at T0 + 1800 + 5850
    // A user refresh stores the window as it now stands: width 23400 + 2 * 5850 = 35100, and
    // offset 1800 + 5850 = 7650 from the given time. The cycle step below rebuilds the window from
    // these two numbers.
    Chart_Follow_Step(f, ready, cycle, T0, w);
    QCOMPARE(f.follow_width, 35100.0);
    QCOMPARE(f.follow_offset, 7650.0);
    cycle = true;
    Chart_Follow_Step(f, ready, cycle, T0 + 60, w);
    QCOMPARE(w.end, T0 + 60 + 7650);
    QCOMPARE(w.length(), qint64(35100));
}

// Gives each source of limits its own numbers, so that a range shows which one was used: 2..8 for
// compartment A, -25..-15 for B, and 10..30 for the limits of the database.
static Refrigerator_Record device(int model, int statusA, int statusB = STATE_NORMAL) {
    Refrigerator_Record d;
    d.model = model;
    // An alarm in either compartment makes the whole device alarmed; otherwise the device takes
    // the status of A, even when B is off.
    d.status = statusA == STATE_ALARM || statusB == STATE_ALARM ? STATE_ALARM : statusA;
    d.status_a = statusA;
    d.status_b = statusB;
    d.alarm_high_a = 8;
    d.alarm_low_a = 2;
    d.alarm_high_b = -15;
    d.alarm_low_b = -25;
    d.high_limit = 30;
    d.low_limit = 10;
    return d;
}

void TestChartWindow::rangeWithoutPoints_data() {
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("statusA");
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    // limits with a quarter margin: 2..8 -> 0.5..9.5
    QTest::newRow("standard normal") << int(MODEL_STANDARD) << int(STATE_NORMAL) << 0.5 << 9.5;
    QTest::newRow("combined alarm") << int(MODEL_COMBINED) << int(STATE_ALARM) << 0.5 << 9.5;
    // Without a usable status there are no compartment limits to show, so the range falls back to
    // a fixed -150..150.
    QTest::newRow("standard off: fixed") << int(MODEL_STANDARD) << int(STATE_OFF) << -150.0 << 150.0;
    QTest::newRow("standard not connected: fixed")
        << int(MODEL_STANDARD) << int(STATE_NOT_CONNECTED) << -150.0 << 150.0;
    // blood bank: -25..8 -> margin 8.25
    QTest::newRow("blood bank both compartments")
        << int(MODEL_BLOOD_BANK) << int(STATE_NORMAL) << -33.25 << 16.25;
    // A probe takes high_limit and low_limit, 10..30, even when it is not connected: a quarter of
    // 20 is 5 on either side.
    QTest::newRow("probe database limits") << int(MODEL_PROBE) << int(STATE_NOT_CONNECTED) << 5.0 << 35.0;
    QTest::newRow("rtu fixed") << int(MODEL_RTU) << int(STATE_NORMAL) << -150.0 << 150.0;
}

void TestChartWindow::rangeWithoutPoints() {
    QFETCH(int, model);
    QFETCH(int, statusA);
    QFETCH(double, lower);
    QFETCH(double, upper);
    const Value_Range r = Calcola_Range_Y(device(model, statusA), false, {}, {});
    QCOMPARE(r.lower(), lower);
    QCOMPARE(r.upper(), upper);
}

void TestChartWindow::rangeWithPoints_data() {
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("statusA");
    QTest::addColumn<double>("lowest");
    // These rows state the range before its margin, unlike the rows without points, which state
    // the outer bounds.
    QTest::addColumn<double>("highest");
    // points A 4..5, points B -20..-18
    QTest::newRow("standard widens to limits") << int(MODEL_STANDARD) << int(STATE_NORMAL) << 2.0 << 8.0;
    QTest::newRow("standard off: points alone") << int(MODEL_STANDARD) << int(STATE_OFF) << 4.0 << 5.0;
    QTest::newRow("rtu: points alone") << int(MODEL_RTU) << int(STATE_ALARM) << 4.0 << 5.0;
    // Points and limits are joined and neither replaces the other: 4..5 with 10..30 gives 4..30.
    QTest::newRow("probe widens to database limits") << int(MODEL_PROBE) << int(STATE_NORMAL) << 4.0 << 30.0;
    QTest::newRow("blood bank both series and limits")
        << int(MODEL_BLOOD_BANK) << int(STATE_NORMAL) << -25.0 << 8.0;
    QTest::newRow("blood bank off: both series") << int(MODEL_BLOOD_BANK) << int(STATE_OFF) << -20.0 << 5.0;
}

// Values all alike, without limits to widen to: one degree either side, never an empty range.
void TestChartWindow::rangeOfEqualValuesIsNeverEmpty() {
    const Value_Range a = Calcola_Range_Y(device(MODEL_RTU, STATE_NORMAL), true, {3.5, 3.5}, {});
    QCOMPARE(a.lower(), 2.5);
    QCOMPARE(a.upper(), 4.5);
}

void TestChartWindow::rangeWithPoints() {
    QFETCH(int, model);
    QFETCH(int, statusA);
    QFETCH(double, lowest);
    QFETCH(double, highest);
    // The first value of each list is neither its lowest nor its highest, so the extremes must
    // really be searched. The B values are passed for every model, and the rows for a standard
    // device and an RTU show them being ignored.
    const Value_Range r = Calcola_Range_Y(device(model, statusA), true, {4.5, 5, 4}, {-19, -20, -18});
    QCOMPARE(r.lowest, lowest);
    QCOMPARE(r.highest, highest);
    QCOMPARE(r.margin, (highest - lowest) * 0.25);
}

// Points of B only: the main range has no first A value and falls back to the no-point rule.
void TestChartWindow::rangeOfOnlyTheOtherSeriesUsesNoPointRule() {
    const Value_Range a = Calcola_Range_Y(device(MODEL_COMBINED, STATE_NORMAL), true, {}, {-19});
    QCOMPARE(a.lowest, 2.0);
    QCOMPARE(a.highest, 8.0);
    const Value_Range off = Calcola_Range_Y(device(MODEL_COMBINED, STATE_OFF), true, {}, {-19});
    QCOMPARE(off.lower(), -150.0);
    // Only B is off here. The second range must follow the status of B, since the normal status of
    // A would have given it limits.
    const Value_Range b = Calcola_Range_Y_2(device(MODEL_COMBINED, STATE_NORMAL, STATE_OFF), true, {});
    QCOMPARE(b.lower(), -150.0);
    QCOMPARE(b.upper(), 150.0);
}

void TestChartWindow::secondRange() {
    // The points -18 and -22 lie inside -25..-15, so the limits decide both ends and the margin is
    // a quarter of 10.
    const Value_Range withLimits = Calcola_Range_Y_2(device(MODEL_COMBINED, STATE_NORMAL), true, {-18, -22});
    QCOMPARE(withLimits.lowest, -25.0);
    QCOMPARE(withLimits.highest, -15.0);
    QCOMPARE(withLimits.margin, 2.5);
    const Value_Range off =
        Calcola_Range_Y_2(device(MODEL_COMBINED, STATE_NORMAL, STATE_OFF), true, {-18, -18});
    QCOMPARE(off.margin, 1.0); // all values equal: one degree either side, never an empty range
    // An alarm keeps the limits in use just as a normal status does: -25..-15 with 2.5 on either
    // side.
    const Value_Range none = Calcola_Range_Y_2(device(MODEL_COMBINED, STATE_NORMAL, STATE_ALARM), false, {});
    QCOMPARE(none.lower(), -27.5);
    QCOMPARE(none.upper(), -12.5);
}

void TestChartWindow::doorTicks() {
    // The second argument set to true empties the ticks, as the last check shows; the third
    // selects the language, 0 for English and 1 for Italian.
    const Door_Ticks shown = Door_Ticks_For(MODEL_STANDARD, false, 0);
    QCOMPARE(shown.values, (QVector<double>{0, 1, 2}));
    QCOMPARE(shown.labels, (QVector<QString>{"Closed", "Open", "Open\nAlarm"}));
    QCOMPARE(Door_Ticks_For(MODEL_COMBINED, false, 1).labels.first(), QString("Chiusa"));
    QVERIFY(Door_Ticks_For(MODEL_PROBE, false, 0).values.isEmpty());
    QVERIFY(Door_Ticks_For(MODEL_STANDARD, true, 0).labels.isEmpty());
}

namespace {
// Eleven points ten seconds apart from T0 in every series; door series of `doorPoints` points
// (the last ones) when they are not in step.
Refrigerator_Record seriesRecord(int model, int doorPoints = 11) {
    Refrigerator_Record d;
    d.model = model;
    for (int i = 0; i < 11; ++i) {
        const qint64 t = T0 + 10 * i;
        // The value is the number of the point, negated for B, so a result tells which points were
        // taken and from which series.
        d.chart_temp_a.append(t, i);
        d.chart_temp_b.append(t, -i);
        // With 7 door points the doors start at i = 4, and position 0 of a door series then
        // belongs to temperature point 4.
        if (i >= 11 - doorPoints) {
            d.chart_door_a.append(t, i % 3);
            d.chart_door_b.append(t, (i + 1) % 3);
        }
    }
    return d;
}
} // namespace

void TestChartWindow::pointsInWindow_data() {
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("doorPoints");
    QTest::addColumn<int>("tempB");
    QTest::addColumn<int>("doorA");
    QTest::addColumn<int>("doorB");
    // The window T0+20 .. T0+50 holds points 2 to 5, its ends included.
    QTest::newRow("standard") << 0 << 11 << 0 << 4 << 0;
    QTest::newRow("rtu") << 3 << 11 << 0 << 4 << 0;
    QTest::newRow("probe: no door") << 4 << 11 << 0 << 0 << 0;
    QTest::newRow("blood bank: product, no door B") << 2 << 11 << 4 << 4 << 0;
    QTest::newRow("combined") << 1 << 11 << 4 << 4 << 4;
    // Doors of points 4 to 10 only: taken by their own times (points 4 and 5).
    QTest::newRow("combined, doors not in step") << 1 << 7 << 4 << 2 << 2;
}

void TestChartWindow::pointsInWindow() {
    QFETCH(int, model);
    QFETCH(int, doorPoints);
    QFETCH(int, tempB);
    QFETCH(int, doorA);
    QFETCH(int, doorB);
    const Window_Points p = Points_In_Window(seriesRecord(model, doorPoints), {T0 + 20, T0 + 50});
    QVERIFY(p.any);
    QCOMPARE(p.temp_a, (QVector<double>{2, 3, 4, 5}));
    QCOMPARE(p.time_temp_a, (QVector<double>{T0 + 20., T0 + 30., T0 + 40., T0 + 50.}));
    QCOMPARE(p.temp_b.size(), tempB);
    QCOMPARE(p.time_temp_b.size(), tempB);
    QCOMPARE(p.door_a.size(), doorA);
    QCOMPARE(p.time_door_a.size(), doorA);
    QCOMPARE(p.door_b.size(), doorB);
    if (doorA > 0) {
        // Doors have to be matched by time. In the row with 7 door points, position 5 of the door
        // series is point 9, whose value is 9 % 3 = 0 at T0 + 90 instead of 2 at T0 + 50.
        QCOMPARE(p.door_a.last(), 5. - 3); // the door value beside temperature point 5
        QCOMPARE(p.time_door_a.last(), T0 + 50.);
    }
    if (tempB > 0)
        QCOMPARE(p.temp_b.first(), -2.);
}

// A single-temperature device whose window holds only points of the other series still has
// points; a window before every point has none.
void TestChartWindow::pointsOfOnlyTheOtherSeries() {
    Refrigerator_Record d = seriesRecord(MODEL_STANDARD);
    // Only A is emptied. B still has its eleven points inside the window, which is enough for
    // `any`, though this model returns no B values.
    d.chart_temp_a.clear();
    Window_Points p = Points_In_Window(d, {T0, T0 + 100});
    QVERIFY(p.any);
    QVERIFY(p.temp_a.isEmpty() && p.temp_b.isEmpty());
    p = Points_In_Window(seriesRecord(MODEL_COMBINED), {T0 - 100, T0 - 1});
    QVERIFY(!p.any);
    QVERIFY(p.temp_a.isEmpty() && p.door_a.isEmpty() && p.temp_b.isEmpty() && p.door_b.isEmpty());
}

// Runs the slots without an application object, as nothing here needs an event loop. The moc
// include after it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_APPLESS_MAIN(TestChartWindow)
#include "tst_chart_window.moc"
