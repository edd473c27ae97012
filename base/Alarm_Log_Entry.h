#pragma once

#include <QDateTime>
#include <QString>

// One alarm as a row of table Alarm_Log keeps it, from its raising to its acknowledgement.
struct Alarm_Log_Entry {
    qint64 id = 0;
    qint32 device_id = 0;
    int compartment = 0; // 1 (A), 2 (B); 0 the device as a whole (offline, mains failure)
    QString kind;        // the alarm's English text without the compartment, e.g. "HIGH TEMPERATURE"
    QDateTime raised_at;
    double raised_value = 0;
    double peak_value = 0;
    QDateTime cleared_at;
    QDateTime acked_at;
    QString acked_by;
    QString ack_comment;
    int repeats = 0;
    QDateTime escalated_at;

    bool Active() const { return !cleared_at.isValid(); }
    bool Acknowledged() const { return acked_at.isValid(); }
    // In the list of open alarms: still active, or cleared and never acknowledged.
    bool Open() const { return Active() || !Acknowledged(); }
    bool Escalated() const { return escalated_at.isValid(); }
};
