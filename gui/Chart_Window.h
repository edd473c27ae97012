#pragma once

#include "base/Series_Reduction.h"

#include <QString>
#include <QVector>

struct Refrigerator_Record;

// The time window of the trend chart and the arithmetic of its navigation buttons. Times are
// seconds since the epoch.
struct Chart_Window {
    qint64 start = 0;
    qint64 end = 0;
    qint64 length() const { return end - start; }
};

namespace Chart_Window_Math {
// Zoom in halves the window around its centre; refused (false, window untouched) once the
// window is 3000 s or shorter.
bool Zoom_In(Chart_Window &w);
// Zoom out makes the window 1.5 times as long; refused once it is longer than 31999999 s.
bool Zoom_Out(Chart_Window &w);
// Moves shift the window by a quarter of its length.
void Move_Left(Chart_Window &w);
void Move_Right(Chart_Window &w);
// The default window: the last six hours and the next thirty minutes.
Chart_Window Today(qint64 now);
} // namespace Chart_Window_Math

// What the chart remembers between refreshes to keep a window that holds the present moving
// with the clock.
struct Chart_Follow {
    double window_start = 0; // the window as last drawn
    double window_end = 0;
    double follow_width = 0;  // end - start, as chosen by the user
    double follow_offset = 0; // end - cycle time, as chosen by the user
};

// One refresh step of the window (the chart's "following"). `now` is the cycle time in whole
// seconds; `cycleRefresh` says the refresh comes from the supervision cycle (it is cleared);
// `ready` says width and offset are valid (set on the first step). On return `w` holds the
// window to draw and `f` remembers it.
void Chart_Follow_Step(Chart_Follow &f, bool &ready, bool &cycleRefresh, qint64 now, Chart_Window &w);

// The points of a device's chart series that fall into a window (ends included). The screen and
// printing plot them reduced to the chart's pixel columns (Column_Reducer), the data export takes
// every point; all three read the series only through Points_In_Window.
struct Window_Points {
    QVector<double> temp_a, time_temp_a, temp_b, time_temp_b;
    QVector<double> door_a, time_door_a, door_b, time_door_b;
    bool any = false; // at least one temperature point of A or B
};
// What a screen keeps between refreshes so that a sliding window reduces only what changed.
struct Window_Reduction {
    Series_Reduction temp_a, door_a, temp_b, door_b;
};
// Temperature B only for COMBINED and BLOOD BANK, door A for all but PROBE, door B for COMBINED.
// `columns` > 0: each series reduced to about two points per column of a chart that many pixels
// wide (a window with fewer points keeps them all), through `kept` when given.
Window_Points Points_In_Window(const Refrigerator_Record &d, const Chart_Window &w, int columns = 0);
// The same into p, whose vectors keep their room (shrunk when far larger than the window).
void Points_In_Window(const Refrigerator_Record &d, const Chart_Window &w, Window_Points &p, int columns = 0,
                      Window_Reduction *kept = nullptr);

// Lowest value, highest value and margin of a value axis.
struct Value_Range {
    double lowest = -100;
    double highest = 100;
    double margin = 50;
    double lower() const { return lowest - margin; }
    double upper() const { return highest + margin; }
};

// Value range of the main chart from the plotted temperatures A and B of device d.
Value_Range Calcola_Range_Y(const Refrigerator_Record &d, bool pointsPresent, const QVector<double> &tempA,
                            const QVector<double> &tempB);
// Value range of the second chart (compartment B of a COMBINED device).
Value_Range Calcola_Range_Y_2(const Refrigerator_Record &d, bool pointsPresent, const QVector<double> &tempB);

// The fixed ticks of the door axis: values 0, 1, 2 with the texts closed, open, open alarm;
// empty for a probe or while the door series is hidden.
struct Door_Ticks {
    QVector<double> values;
    QVector<QString> labels;
};
Door_Ticks Door_Ticks_For(int model, bool doorHidden, int language);
