#pragma once

#include <QDateTime>
#include <QString>
#include <QVector>

// One device in the daily report: the day's lowest and highest temperature of each compartment
// and when they were recorded.
struct Report_Entry {
    QString name;
    double min_a = 0, max_a = 0; // 0 when there is no data
    double min_b = 0, max_b = 0;
    QDateTime time_min_a, time_max_a;
    QDateTime time_min_b, time_max_b;
    bool has_data_a = false; // compartment A had rows today
    bool has_b = false;      // the device has a compartment B (models 1 and 2)
    bool has_data_b = false; // compartment B had rows today; without them B shows dashes, not 0.0
};

// One list of entries per room of the room list, in the same order.
using Report_Rooms = QVector<QVector<Report_Entry>>;
