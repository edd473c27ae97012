#include "notify/Report_Schedule.h"

namespace {
bool sameMinute(const QDateTime &a, const QDateTime &b) {
    return a.isValid() && b.isValid() && a.date() == b.date() && a.time().hour() == b.time().hour() &&
           a.time().minute() == b.time().minute();
}

bool atTime(const QDateTime &now, bool enabled, const QTime &time) {
    return enabled && time.isValid() && now.time().hour() == time.hour() &&
           now.time().minute() == time.minute();
}
} // namespace

void Report_Schedule::Request() {
    report_request = true;
    report_minute_latch = true;
}

bool Report_Schedule::Due(const QDateTime &now, const Admin_Live_Settings &times) {
    // The whole minute (date, hour and minute) is compared: after an hour without checks the
    // next time with the same minute is still a new minute.
    if (!report_minute_latch) {
        if (sameMinute(last_report_time, now))
            return false;
        report_minute_latch = true;
    }
    const bool due = atTime(now, times.time1_enabled, times.report_time_1) ||
                     atTime(now, times.time2_enabled, times.report_time_2) || report_request;
    if (!due)
        return false;
    report_request = false;
    report_minute_latch = false;
    last_report_time = now;
    return true;
}
