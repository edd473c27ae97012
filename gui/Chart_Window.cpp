/*
 * Does the arithmetic of the trend charts without touching a widget: moving and zooming a time
 * window, letting it follow the clock, collecting a device's points inside it and deriving axis
 * ranges and door ticks. The results chain: the window from Chart_Follow_Step is what
 * Points_In_Window takes, and its temperatures and `any` flag are arguments of the range
 * functions. What has to survive between refreshes lives in the Chart_Follow and Window_Reduction
 * objects that the caller passes in.
 */
#include "gui/Chart_Window.h"

#include "base/Message_Table.h"
#include "base/Refrigerator_Record.h"

#include <algorithm>
#include <cmath>

namespace Chart_Window_Math {

static qint64 quarter(const Chart_Window &w) {
    // The fraction is cut off: a length of 3001 s gives 750.
    return static_cast<qint64>(w.length() * 0.25);
}

bool Zoom_In(Chart_Window &w) {
    if (w.length() <= 3000)
        return false;
    // Taken once, before either end moves, because the length changes with the first move. A
    // window of 23400 s has a quarter of 5850 and shrinks to 11700.
    const qint64 q = quarter(w);
    w.start += q;
    w.end -= q;
    return true;
}

bool Zoom_Out(Chart_Window &w) {
    if (w.length() > 31999999)
        return false;
    // A length of exactly 31999999 s still passes the test, so a window can grow to 47999997 s.
    const qint64 q = quarter(w);
    w.start -= q;
    w.end += q;
    return true;
}

void Move_Left(Chart_Window &w) {
    const qint64 q = quarter(w);
    w.start -= q;
    w.end -= q;
}

// The length is kept, so a move right undoes a move left exactly. Zooming does not cancel like
// that: 23400 s zoomed in is 11700, and zoomed out again 17550.
void Move_Right(Chart_Window &w) {
    const qint64 q = quarter(w);
    w.start += q;
    w.end += q;
}

Chart_Window Today(qint64 now) {
    return {now - 21600, now + 1800};
}

} // namespace Chart_Window_Math

// Slides the window only if the one last drawn held the present, the refresh comes from the cycle
// and a width and offset are known; otherwise `w` stays as the caller set it. With width 23400,
// offset 1800 and now = 100060 the window becomes 78460 to 101860.
void Chart_Follow_Step(Chart_Follow &f, bool &ready, bool &cycleRefresh, qint64 now, Chart_Window &w) {
    const double t = static_cast<double>(now);
    if (t > f.window_start && t < f.window_end && cycleRefresh && ready) {
        const qint64 offset = static_cast<qint64>(f.follow_offset);
        const qint64 width = static_cast<qint64>(f.follow_width);
        w.end = now + offset;
        w.start = now + offset - width;
    }
    // Stored after the slide, so that the next step tests the present against the window really
    // returned; remember() reads these values too.
    f.window_start = static_cast<double>(w.start);
    f.window_end = static_cast<double>(w.end);
    auto remember = [&] {
        f.follow_width = f.window_end - f.window_start;
        f.follow_offset = f.window_end - t;
    };
    // A refresh from elsewhere may bring a window the user chose, so its width and offset are
    // taken over. A cycle refresh leaves them alone: in a window that did not slide, the offset
    // would otherwise shrink as the clock runs.
    if (cycleRefresh)
        cycleRefresh = false;
    else
        remember();
    // The first step has nothing to slide by, so it takes width and offset even when it came from
    // the cycle.
    if (!ready) {
        ready = true;
        remember();
    }
}

Window_Points Points_In_Window(const Refrigerator_Record &d, const Chart_Window &w, int columns) {
    Window_Points p;
    Points_In_Window(d, w, p, columns);
    return p;
}

void Points_In_Window(const Refrigerator_Record &d, const Chart_Window &w, Window_Points &p, int columns,
                      Window_Reduction *kept) {
    const int model = d.model;
    const Chart_Series none; // for a series the model does not plot
    Window_Reduction once;
    Window_Reduction &r = kept ? *kept : once;
    auto take = [&](const Chart_Series &s, Series_Reduction &reduction, QVector<double> &times,
                    QVector<double> &values) {
        times.clear();
        values.clear();
        reduction.Window(s, w.start, w.end, columns, times, values);
        // Room left from a far wider window is given back.
        if (times.capacity() > 4 * times.size() + 4096) {
            // With 1000 points this happens above a capacity of 8096; the constant part keeps
            // small windows from reallocating over and over.
            times.squeeze();
            values.squeeze();
        }
    };
    // A door series is taken by its own times: months stored under another model or rows skipped
    // as unreadable leave it of another length than its temperature series.
    take(d.chart_temp_a, r.temp_a, p.time_temp_a, p.temp_a);
    // An unplotted series is replaced by the empty one rather than skipped, so that a reused `p`
    // loses the points of the device shown before.
    take(model != MODEL_PROBE ? d.chart_door_a : none, r.door_a, p.time_door_a, p.door_a);
    p.any = !p.temp_a.isEmpty();
    const bool plotsB = model == MODEL_COMBINED || model == MODEL_BLOOD_BANK;
    take(plotsB ? d.chart_temp_b : none, r.temp_b, p.time_temp_b, p.temp_b);
    if (plotsB) {
        p.any = p.any || !p.temp_b.isEmpty();
    } else if (!p.any) {
        // Points of B count as points even where B is not drawn.
        d.chart_temp_b.forEachIn(w.start, w.end, [&p](qint64, double) { p.any = true; });
    }
    take(model == MODEL_COMBINED ? d.chart_door_b : none, r.door_b, p.time_door_b, p.door_b);
}

namespace {
// In any other state the alarm limits have no influence on the axis.
bool limitsActive(qint32 state) {
    return state == STATE_NORMAL || state == STATE_ALARM;
}

void widen(Value_Range &r, double v) {
    r.highest = std::max(r.highest, v);
    r.lowest = std::min(r.lowest, v);
}

void widenOver(Value_Range &r, const QVector<double> &values) {
    for (double v : values)
        widen(r, v);
}

// Used when there are neither points nor limits to go by; with the margin the axis runs from -150
// to 150.
Value_Range fixedRange() {
    return {-100, 100, 50};
}

// A quarter of the span on each side; values all alike get one degree, since the chart refuses an
// empty range and would keep the axis of the device shown before.
void quarterMargin(Value_Range &r) {
    r.margin = std::abs(r.highest - r.lowest) * 0.25;
    // The negated test also catches NaN, which `<= 0` would let through.
    if (!(r.margin > 0))
        r.margin = 1;
}
} // namespace

// Without points the limits alone make the range; with points the readings do, widened by the
// limits. For limits 2 and 8 the margin is 1.5 and the axis runs from 0.5 to 9.5; a reading of 12
// stretches that to -0.5 and 14.5.
Value_Range Calcola_Range_Y(const Refrigerator_Record &d, bool pointsPresent, const QVector<double> &tempA,
                            const QVector<double> &tempB) {
    const bool baseOrCombined = d.model == MODEL_STANDARD || d.model == MODEL_COMBINED;
    Value_Range r;
    // A window with points of B only has no first A value: it is treated as a window without points.
    if (!pointsPresent || tempA.isEmpty()) {
        if (limitsActive(d.status_a) && baseOrCombined) {
            r.highest = d.alarm_high_a;
            r.lowest = d.alarm_low_a;
        } else if (limitsActive(d.status_a) && d.model == MODEL_BLOOD_BANK) {
            r.highest = std::max(d.alarm_high_a, d.alarm_high_b);
            r.lowest = std::min(d.alarm_low_a, d.alarm_low_b);
        } else if (d.model == MODEL_PROBE) {
            r.highest = d.high_limit;
            r.lowest = d.low_limit;
        } else {
            return fixedRange();
        }
        quarterMargin(r);
        return r;
    }
    // Starts from a real reading, since the defaults of -100 and 100 could only be widened, never
    // narrowed.
    r.highest = r.lowest = tempA.first();
    widenOver(r, tempA);
    if (baseOrCombined && limitsActive(d.status_a)) {
        widen(r, d.alarm_high_a);
        widen(r, d.alarm_low_a);
    } else if (d.model == MODEL_PROBE) {
        // A probe's limits come from its own two fields and count whatever its status.
        widen(r, d.high_limit);
        widen(r, d.low_limit);
    } else if (d.model == MODEL_BLOOD_BANK) {
        // A BLOOD BANK draws A and B in one chart, so both widen the range; status_a decides for
        // the limits of both.
        widenOver(r, tempB);
        if (limitsActive(d.status_a)) {
            widen(r, d.alarm_high_a);
            widen(r, d.alarm_low_a);
            widen(r, d.alarm_high_b);
            widen(r, d.alarm_low_b);
        }
    }
    quarterMargin(r);
    return r;
}

// Works like Calcola_Range_Y but from B's points, limits and status alone; the model is not looked
// at.
Value_Range Calcola_Range_Y_2(const Refrigerator_Record &d, bool pointsPresent,
                              const QVector<double> &tempB) {
    Value_Range r;
    if (pointsPresent && !tempB.isEmpty()) {
        r.highest = r.lowest = tempB.first();
        widenOver(r, tempB);
        if (limitsActive(d.status_b)) {
            widen(r, d.alarm_high_b);
            widen(r, d.alarm_low_b);
        }
    } else if (limitsActive(d.status_b)) {
        r.highest = d.alarm_high_b;
        r.lowest = d.alarm_low_b;
    } else {
        return fixedRange();
    }
    quarterMargin(r);
    return r;
}

Door_Ticks Door_Ticks_For(int model, bool doorHidden, int language) {
    Door_Ticks t;
    if (model == MODEL_PROBE || doorHidden)
        return t;
    // Values and labels belong together by position, so both lists must stay equally long.
    t.values = {0, 1, 2};
    t.labels = {Message_Table::text(Message_Table::DOOR_CLOSED, language),
                Message_Table::text(Message_Table::CHART_DOOR_OPEN, language),
                Message_Table::text(Message_Table::CHART_DOOR_ALARM, language)};
    return t;
}
