/*
 * Checks alarm rules field by field and words the first problem in one of three languages.
 * First_Bad_Rule looks up the rule's device and compartment, then leaves the numbers to
 * First_Bad_Field, which tests in a fixed order and stops at the first failure. Describe turns
 * that result into a line with the rule's number and takes the field part from Message. Both get
 * the limits' distance from fileDistance, so give Describe the same rules and devices that were
 * checked.
 */
#include "storage/Alarm_Rule_Check.h"

#include "base/Language_Text.h"

#include <cmath>

namespace {
using Triple = Language_Text::Triple;
using Language_Text::Pick;

// Both ends are allowed; 0 is valid for every delay.
bool secondsOk(qint32 v) {
    return v >= 0 && v <= Alarm_Rule_Check::kMaxSeconds;
}
bool minutesOk(qint32 v) {
    return v >= 0 && v <= Alarm_Rule_Check::kMaxMinutes;
}

Triple ON_DELAY_NAME = {"On-delay (s)", "Ritardo allarme (s)", "Alarmverzögerung (s)"};
Triple CUMULATIVE_NAME = {"Cumulative time (s)", "Tempo cumulativo (s)", "Kumulierte Zeit (s)"};
Triple WINDOW_NAME = {"Within window (s)", "Nella finestra di (s)", "Innerhalb von (s)"};
Triple DEADBAND_NAME = {"Deadband (°C)", "Isteresi (°C)", "Hysterese (°C)"};
Triple DOOR_GRACE_NAME = {"Door grace (s)", "Tolleranza porta (s)", "Türtoleranz (s)"};
Triple STARTUP_GRACE_NAME = {"Start-up grace (s)", "Tolleranza avvio (s)", "Anlauftoleranz (s)"};
Triple REPEAT_NAME = {"Repeat every (min)", "Ripeti ogni (min)", "Wiederholen alle (min)"};
Triple ESCALATE_NAME = {"Escalate after (min)", "Inoltra dopo (min)", "Eskalieren nach (min)"};

Triple SECTION = {"Alarm delays, %1", "Ritardi allarme, %1", "Alarmverzögerungen, %1"};
Triple COMPARTMENT_A = {"compartment A", "comparto A", "Fach A"};
Triple COMPARTMENT_B = {"compartment B", "comparto B", "Fach B"};
// %1 is the field's name and %2 the largest value allowed, so a translation has to keep both
// places.
Triple WHOLE = {"%1 must be a whole number from 0 to %2", "%1 deve essere un numero intero da 0 a %2",
                "%1 muss eine ganze Zahl von 0 bis %2 sein"};
Triple WINDOW_SHORT = {"%1 must be at least the cumulative time",
                       "%1 deve essere almeno pari al tempo cumulativo",
                       "%1 muss mindestens so lang wie die kumulierte Zeit sein"};
Triple DEADBAND_NUMBER = {"%1 must be a number from 0 to 100", "%1 deve essere un numero da 0 a 100",
                          "%1 muss eine Zahl von 0 bis 100 sein"};
// Here %2 is the distance between the limits, shown with one decimal.
Triple DEADBAND_WIDE = {"%1 must be smaller than the distance between the limits (%2 °C)",
                        "%1 deve essere minore della distanza tra i limiti (%2 °C)",
                        "%1 muss kleiner als der Abstand der Grenzen sein (%2 °C)"};
Triple RULE = {"Alarm rule %1 (device ID %2)", "Regola di allarme %1 (ID dispositivo %2)",
               "Alarmregel %1 (Geräte-ID %2)"};
Triple NO_SUCH = {"no such device or compartment", "dispositivo o comparto inesistente",
                  "kein solches Gerät oder Fach"};

// The pointer leads into the caller's vector and is valid only while that stays unchanged. If an
// id occurs twice, the first record counts.
const Refrigerator_Record *deviceOf(const QVector<Refrigerator_Record> &devices, qint32 id) {
    for (const Refrigerator_Record &d : devices)
        if (d.id == id)
            return &d;
    return nullptr;
}

// Only the probe model uses the record's two limits here. For other models 0 tells First_Bad_Field
// to leave out the comparison with the deadband.
double fileDistance(const Refrigerator_Record &d) {
    return d.model == MODEL_PROBE ? double(d.high_limit) - double(d.low_limit) : 0;
}
} // namespace

// Returns the position of the first bad rule, with either unknown_device set or the failing field;
// a default result means that no rule failed.
Alarm_Rule_Check::File_Result Alarm_Rule_Check::First_Bad_Rule(const QVector<Alarm_Rule> &rules,
                                                               const QVector<Refrigerator_Record> &devices) {
    for (int i = 0; i < rules.size(); ++i) {
        const Alarm_Rule &r = rules[i];
        const Refrigerator_Record *d = deviceOf(devices, r.device_id);
        // Compartment 2 is accepted only for these two models; compartment 1 is accepted for any
        // known device.
        const bool two = d && (d->model == MODEL_COMBINED || d->model == MODEL_BLOOD_BANK);
        // The test for a missing device must come before the field check, which dereferences the
        // pointer.
        if (!d || (r.compartment == 2 && !two) || (r.compartment != 1 && r.compartment != 2))
            return {i, true, NONE};
        const Field f = First_Bad_Field(r, fileDistance(*d));
        if (f != NONE)
            return {i, false, f};
    }
    return {};
}

QString Alarm_Rule_Check::Describe(const File_Result &result, const QVector<Alarm_Rule> &rules,
                                   const QVector<Refrigerator_Record> &devices, int language) {
    // The size check keeps a result from a longer list from reading past the end of this one.
    if (result.Ok() || result.index >= rules.size())
        return QString();
    const Alarm_Rule &r = rules[result.index];
    // Rules are numbered from 1 for the reader: index 0 is shown as rule 1.
    const QString where = Pick(RULE, language).arg(result.index + 1).arg(r.device_id);
    if (result.unknown_device)
        return where + QStringLiteral(": ") + Pick(NO_SUCH, language);
    const Refrigerator_Record *d = deviceOf(devices, r.device_id);
    // If the device isn't in this list, a distance of 0 makes Message use the wording without
    // limits.
    return where + QStringLiteral(": ") + Message(result.field, r, d ? fileDistance(*d) : 0, language);
}

// The order of the tests decides which field is reported when several are wrong. A limitsDistance
// of 0 or less means that no distance is known.
Alarm_Rule_Check::Field Alarm_Rule_Check::First_Bad_Field(const Alarm_Rule &r, double limitsDistance) {
    if (!secondsOk(r.on_delay_s))
        return ON_DELAY;
    if (!secondsOk(r.cumulative_s))
        return CUMULATIVE;
    // The window matters only when a cumulative time is set: 300 s within 200 s fails, while a
    // cumulative time of 0 accepts a window of 0.
    if (!secondsOk(r.cumulative_window_s) || (r.cumulative_s > 0 && r.cumulative_window_s < r.cumulative_s))
        return CUMULATIVE_WINDOW;
    // The finite test comes first because comparisons with NaN are false and would let it through.
    // With limits 2 and 8 the distance is 6, so a deadband of 6 fails and 5.9 passes.
    if (!std::isfinite(r.deadband) || r.deadband < 0 || r.deadband > 100 ||
        (limitsDistance > 0 && r.deadband >= limitsDistance))
        return DEADBAND;
    if (!secondsOk(r.door_grace_s))
        return DOOR_GRACE;
    if (!secondsOk(r.startup_grace_s))
        return STARTUP_GRACE;
    if (!minutesOk(r.repeat_min))
        return REPEAT;
    if (!minutesOk(r.escalate_min))
        return ESCALATE;
    return NONE;
}

QString Alarm_Rule_Check::Field_Name(Field field, int language) {
    switch (field) {
    case ON_DELAY:
        return Pick(ON_DELAY_NAME, language);
    case CUMULATIVE:
        return Pick(CUMULATIVE_NAME, language);
    case CUMULATIVE_WINDOW:
        return Pick(WINDOW_NAME, language);
    case DEADBAND:
        return Pick(DEADBAND_NAME, language);
    case DOOR_GRACE:
        return Pick(DOOR_GRACE_NAME, language);
    case STARTUP_GRACE:
        return Pick(STARTUP_GRACE_NAME, language);
    case REPEAT:
        return Pick(REPEAT_NAME, language);
    case ESCALATE:
        return Pick(ESCALATE_NAME, language);
    case NONE:
        // Leaves the switch for the empty name below; without a default, compilers can warn when a
        // new field has no case.
        break;
    }
    return QString();
}

// Any number other than 2 is named as compartment A.
QString Alarm_Rule_Check::Compartment_Name(int compartment, int language) {
    return Pick(compartment == 2 ? COMPARTMENT_B : COMPARTMENT_A, language);
}

// Expects a field that First_Bad_Field reported for the same rule and distance. It doesn't check
// again that the field is wrong, so a good field would still get an error text.
QString Alarm_Rule_Check::Message(Field field, const Alarm_Rule &rule, double limitsDistance, int language) {
    if (field == NONE)
        return QString();
    const QString where = Pick(SECTION, language).arg(Compartment_Name(rule.compartment, language));
    const QString name = Field_Name(field, language);
    QString what;
    switch (field) {
    case DEADBAND: {
        // The field alone doesn't say which deadband test failed, so the range is tested again.
        // With a distance of 6, a deadband of 7 gets the text about the limits and 150 the one
        // about 0 to 100.
        const bool wide =
            std::isfinite(rule.deadband) && rule.deadband >= 0 && rule.deadband <= 100 && limitsDistance > 0;
        what = wide ? Pick(DEADBAND_WIDE, language).arg(name, QString::number(limitsDistance, 'f', 1))
                    : Pick(DEADBAND_NUMBER, language).arg(name);
        break;
    }
    case CUMULATIVE_WINDOW:
        // A window within the general range can only have failed for being shorter than the
        // cumulative time.
        what = secondsOk(rule.cumulative_window_s) ? Pick(WINDOW_SHORT, language).arg(name)
                                                   : Pick(WHOLE, language).arg(name).arg(kMaxSeconds);
        break;
    case REPEAT:
    case ESCALATE:
        what = Pick(WHOLE, language).arg(name).arg(kMaxMinutes);
        break;
    // The remaining fields are all in seconds; a new field in another unit needs its own case.
    default:
        what = Pick(WHOLE, language).arg(name).arg(kMaxSeconds);
        break;
    }
    return where + QStringLiteral(": ") + what;
}
