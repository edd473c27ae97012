#pragma once

#include "base/Alarm_Rule.h"
#include "storage/Alarm_Rule_Check.h"

#include <QString>

// The "Alarm delays" of one compartment as typed in a device dialog.
struct Alarm_Delays_Form {
    int compartment = 1;
    QString on_delay_s;
    QString cumulative_s;
    QString cumulative_window_s;
    QString deadband;
    QString door_grace_s;
    QString startup_grace_s;
    QString repeat_min;
    QString escalate_min;
    bool own_limits = false;

    // The first field that is not a number or breaks a rule (Alarm_Rule_Check), in the dialog's
    // order; an empty field is 0. On NONE, *rule (when given) holds the values for `deviceId`.
    Alarm_Rule_Check::Field Check(qint32 deviceId, double limitsDistance, Alarm_Rule *rule = nullptr) const;
    // The warning for that field, naming it and the compartment in the language.
    QString Message(Alarm_Rule_Check::Field field, double limitsDistance, int language) const;

    // The texts the fields show for a stored rule (0 as "0", the deadband with one decimal, more
    // when it has them).
    static Alarm_Delays_Form From_Rule(const Alarm_Rule &rule);
};
