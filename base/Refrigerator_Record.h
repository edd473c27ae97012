#pragma once

#include "base/Chart_Series.h"
#include "base/Measurement_Record.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

// Model codes of column FRI_MODEL.
enum Device_Model : qint32 {
    MODEL_STANDARD = 0,
    MODEL_COMBINED = 1,
    MODEL_BLOOD_BANK = 2,
    MODEL_RTU = 3,
    MODEL_PROBE = 4,
};

// States of a device or compartment.
enum Device_State : qint32 {
    STATE_NOT_CONNECTED = 0,
    STATE_NORMAL = 1,
    STATE_ALARM = 2,
    STATE_OFF = 3,
};

// Configuration, live values, alarm state, chart series and pending rows of one device.
struct Refrigerator_Record {
    QString name;
    QString description;
    QString ip_address;
    qint32 id = 0;
    qint32 room_id = 0;
    qint32 model = 0;
    qint32 mb_address = 0;
    float high_limit = 0;
    float low_limit = 0;
    bool high_latched = false;
    bool low_latched = false;
    float alarm_high_a = 0;
    float alarm_low_a = 0;
    float alarm_high_b = 0;
    float alarm_low_b = 0;
    float setpoint_a = 0;
    float setpoint_b = 0;
    float last_temp_a = 0;
    float last_temp_b = 0;
    qint32 last_door_a = 0;
    qint32 last_door_b = 0;
    QDateTime last_time;
    bool valid_a = false;
    bool valid_b = false;
    QVector<Measurement_Record> pending_measurements;
    qint32 status = STATE_NOT_CONNECTED;
    qint32 status_a = STATE_NOT_CONNECTED;
    qint32 status_b = STATE_NOT_CONNECTED;
    QStringList event_log;
    QStringList pending_events;
    // Chart series, each holding its points' times: temperatures and door states of A and B.
    Chart_Series chart_temp_a, chart_temp_b;
    Chart_Series chart_door_a, chart_door_b;
    quint16 alarm_latch_1 = 0;
    quint16 alarm_latch_2 = 0;
    bool door_alarm_enabled = true;
    // The device stopped answering and has not answered since ("Connection lost" is in its events).
    bool connection_lost = false;
};
