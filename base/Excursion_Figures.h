#pragma once

#include <QDateTime>
#include <QString>
#include <QVector>

// One stored temperature: seconds since the epoch and the value in °C.
struct Excursion_Sample {
    qint64 t = 0;
    double value = 0;
};

// An alarm of the alarm log, as far as the excursion report shows it.
struct Excursion_Alarm {
    QString kind;
    QDateTime raised_at, cleared_at, acked_at;
    QString acked_by, comment;
};

// A stretch of time past a limit, within the period.
struct Excursion {
    bool high = true; // above the high limit, else below the low limit
    qint64 start = 0, end = 0;
    qint64 duration = 0;       // counted seconds: equal to end - start, a gap ends an excursion
    double peak = 0;           // highest value of a high excursion, lowest of a low one
    bool began_before = false; // already past the limit when the period began
    bool ended_after = false;  // still past the limit when the period (or the record) ended
    bool alarm_raised = false;
    Excursion_Alarm alarm; // the first alarm of the log that was active during it
};

// Two samples further apart than the record allows, or the record missing at a period's end.
struct Record_Gap {
    qint64 start = 0, end = 0;
};

// The clock went back: a stored sample is older than the one stored before it.
struct Clock_Set_Back {
    qint64 before = 0, after = 0; // time of the earlier stored row and of the row that followed
};

// One column of the small chart: lowest and highest value within it.
struct Chart_Column {
    qint64 t = 0;
    double low = 0, high = 0;
};

// Everything the excursion report says about one compartment of one device over one period.
struct Compartment_Figures {
    int device_id = 0;
    QString device_name, room_name;
    int compartment = 1;                     // 1 = A, 2 = B
    qint64 period_start = 0, period_end = 0; // [start, end) asked for
    qint64 counted_end = 0;                  // end of the period, or now when it lies before
    bool has_limits = false;
    double low_limit = 0, high_limit = 0;
    int samples = 0;         // stored samples within the period
    qint64 expected = 0;     // 30-second samples the period should hold
    double completeness = 0; // samples / expected, at most 1
    bool has_data = false;   // some time was counted
    double minimum = 0, maximum = 0, mean = 0, mkt = 0;
    qint64 time_counted = 0, time_above = 0, time_below = 0; // seconds
    QVector<Excursion> excursions;
    QVector<Record_Gap> gaps;
    QVector<Clock_Set_Back> set_backs;
    QVector<Chart_Column> chart;
};
