#pragma once

#include "base/Settings_Values.h"

#include <QDateTime>

// When the daily report is due: at each enabled report time once in its minute, and at once
// when asked for. Times that pass while nobody checks are not caught up.
class Report_Schedule {
public:
    bool report_request = false;     // Send Report was pressed
    bool report_minute_latch = true; // the minute has moved on since the last report
    QDateTime last_report_time;      // the last report's date, hour and minute; invalid before it

    // Send Report: a report is due at the next check, whatever the time.
    void Request();
    // The check at `now`. When a report is due it is taken: the request and the latch are
    // cleared and now becomes the last report time.
    bool Due(const QDateTime &now, const Admin_Live_Settings &times);
};
