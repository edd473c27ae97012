#pragma once

#include <QtGlobal>

// The alarm rules of one device and compartment (1 = A, 2 = B), as a row of table Alarm_Rules
// holds them. A device without a row has every value 0: alarms as the controller and the limits
// decide them, at once.
struct Alarm_Rule {
    qint32 device_id = 0;
    int compartment = 1;
    qint32 on_delay_s = 0;
    qint32 cumulative_s = 0;
    qint32 cumulative_window_s = 0;
    double deadband = 0;
    qint32 door_grace_s = 0;
    qint32 startup_grace_s = 0;
    qint32 repeat_min = 0;
    qint32 escalate_min = 0;
    bool own_limits = false;

    bool operator==(const Alarm_Rule &o) const {
        return device_id == o.device_id && compartment == o.compartment && on_delay_s == o.on_delay_s &&
               cumulative_s == o.cumulative_s && cumulative_window_s == o.cumulative_window_s &&
               deadband == o.deadband && door_grace_s == o.door_grace_s &&
               startup_grace_s == o.startup_grace_s && repeat_min == o.repeat_min &&
               escalate_min == o.escalate_min && own_limits == o.own_limits;
    }
    bool operator!=(const Alarm_Rule &o) const { return !(*this == o); }

    // No rule changes when an alarm is raised or cleared (repeats and escalation aside).
    bool Plain_Latches() const {
        return on_delay_s == 0 && cumulative_s == 0 && deadband == 0 && door_grace_s == 0 &&
               startup_grace_s == 0 && !own_limits;
    }
    bool All_Zero() const { return Plain_Latches() && repeat_min == 0 && escalate_min == 0; }
};
