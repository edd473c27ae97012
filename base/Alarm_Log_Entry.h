#pragma once

#include <QDateTime>
#include <QString>

// One alarm as a row of table Alarm_Log keeps it, from its raising to its acknowledgement.
struct Alarm_Log_Entry {
    qint64 id = 0;
    qint32 device_id = 0;
    int compartment = 0;
    QString kind;
    QDateTime raised_at;
    double raised_value = 0;
    double peak_value = 0;
    QDateTime cleared_at;
    QDateTime acked_at;
    QString acked_by;
    QString ack_comment;
    int repeats = 0;
    QDateTime escalated_at;
};
