/*
 * Converts one compartment's delays between typed text and an Alarm_Rule. Check and Message both
 * parse the texts through the same helper, so the warning speaks of the very values that were
 * refused. Text that cannot be read becomes -1 or NaN instead of stopping the parse, which leaves
 * the verdict to Alarm_Rule_Check.
 */
#include "gui/Alarm_Delays_Form.h"

#include <QLocale>
#include <cmath>

namespace {
// A whole number as typed; empty is 0; anything else (letters, a fraction, beyond 32 bits) is -1,
// which every check refuses.
qint32 whole(const QString &text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const qint32 v = t.toInt(&ok, 10);
    return ok ? v : -1;
}

// A deadband as typed, "," read as the decimal point; empty is 0; not a number is NaN.
double decimal(const QString &text) {
    QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    // Done before parsing because the C locale's decimal sign is the point: "0,5" gives 0.5, while
    // "1,234.5" ends up with two points and gives NaN.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    return ok ? v : std::nan("");
}

Alarm_Rule parsed(const Alarm_Delays_Form &f, qint32 deviceId) {
    Alarm_Rule r;
    r.device_id = deviceId;
    r.compartment = f.compartment;
    r.on_delay_s = whole(f.on_delay_s);
    r.cumulative_s = whole(f.cumulative_s);
    r.cumulative_window_s = whole(f.cumulative_window_s);
    r.deadband = decimal(f.deadband);
    r.door_grace_s = whole(f.door_grace_s);
    r.startup_grace_s = whole(f.startup_grace_s);
    r.repeat_min = whole(f.repeat_min);
    r.escalate_min = whole(f.escalate_min);
    r.own_limits = f.own_limits;
    return r;
}
} // namespace

// On a bad field *rule keeps its former content.
Alarm_Rule_Check::Field Alarm_Delays_Form::Check(qint32 deviceId, double limitsDistance,
                                                 Alarm_Rule *rule) const {
    const Alarm_Rule r = parsed(*this, deviceId);
    const Alarm_Rule_Check::Field bad = Alarm_Rule_Check::First_Bad_Field(r, limitsDistance);
    if (bad == Alarm_Rule_Check::NONE && rule)
        *rule = r;
    return bad;
}

// Parses again, since Check hands out no rule on failure. The device id is 0 because the form does
// not hold one.
QString Alarm_Delays_Form::Message(Alarm_Rule_Check::Field field, double limitsDistance, int language) const {
    return Alarm_Rule_Check::Message(field, parsed(*this, 0), limitsDistance, language);
}

Alarm_Delays_Form Alarm_Delays_Form::From_Rule(const Alarm_Rule &r) {
    Alarm_Delays_Form f;
    f.compartment = r.compartment;
    f.on_delay_s = QString::number(r.on_delay_s);
    f.cumulative_s = QString::number(r.cumulative_s);
    f.cumulative_window_s = QString::number(r.cumulative_window_s);
    // 0.5 gives "0.5", which reads back equal and is kept. 0.75 gives "0.8", which does not, so it
    // is written as "0.75". Six significant digits are the limit, and finer values are shown
    // rounded.
    const QString one = QString::number(r.deadband, 'f', 1);
    f.deadband = one.toDouble() == r.deadband ? one : QString::number(r.deadband, 'g', 6);
    f.door_grace_s = QString::number(r.door_grace_s);
    f.startup_grace_s = QString::number(r.startup_grace_s);
    f.repeat_min = QString::number(r.repeat_min);
    f.escalate_min = QString::number(r.escalate_min);
    f.own_limits = r.own_limits;
    return f;
}
