#pragma once

#include "base/Alarm_Rule.h"
#include "base/Refrigerator_Record.h"

#include <QString>
#include <QVector>

// What an alarm rule may hold: whole seconds and minutes, none negative, none beyond a month (a
// larger one is a typing slip that would keep an alarm from ever being raised or mailed); a
// cumulative time needs a window at least as long; the deadband is smaller than the distance
// between the compartment's limits (else an alarm raised at one limit could never clear).
class Alarm_Rule_Check {
public:
    enum Field {
        NONE,
        ON_DELAY,
        CUMULATIVE,
        CUMULATIVE_WINDOW,
        DEADBAND,
        DOOR_GRACE,
        STARTUP_GRACE,
        REPEAT,
        ESCALATE,
    };

    static constexpr qint32 kMaxSeconds = 31 * 24 * 3600;
    static constexpr qint32 kMaxMinutes = 31 * 24 * 60;

    // The first bad field in the dialog's order. `limitsDistance` is high minus low limit of the
    // compartment; 0 or less when the limits are not known (never read from the device yet), and
    // then the deadband is only checked for being a number, not negative and below 100 °C.
    static Field First_Bad_Field(const Alarm_Rule &rule, double limitsDistance);

    // The field's caption in the language (0 English, 1 Italian, 2 German), without the colon.
    static QString Field_Name(Field field, int language);
    // "Compartment A" / "Compartment B" in the language.
    static QString Compartment_Name(int compartment, int language);
    // The warning for a bad field: what it is and what it must be, e.g. "Alarm delays,
    // compartment B: Deadband (°C) must be smaller than the distance between the limits (2.0 °C)".
    // The first bad rule of a configuration, in its order: a rule of a device the configuration
    // does not hold, of compartment B of a model with one, or a bad field (a PROBE's deadband
    // against its configured limits; another model's limits come from the device). `index` is
    // the rule's position, -1 when all are good.
    struct File_Result {
        int index = -1;
        bool unknown_device = false; // or a compartment the model does not have
        Field field = NONE;
        bool Ok() const { return index < 0; }
    };
    static File_Result First_Bad_Rule(const QVector<Alarm_Rule> &rules,
                                      const QVector<Refrigerator_Record> &devices);
    // "Alarm rule 3 (device ID 12): Alarm delays, compartment B: Deadband (°C) must be ..." in the language.
    static QString Describe(const File_Result &result, const QVector<Alarm_Rule> &rules,
                            const QVector<Refrigerator_Record> &devices, int language);

    // A field the dialog could not read as a number is named with `field` and a rule holding -1.
    static QString Message(Field field, const Alarm_Rule &rule, double limitsDistance, int language);
};
