/*
 * Turns alarm rules into the bytes of a configuration section and back. Encode writes a format
 * byte, the rule count and then the rules at a fixed size; Decode reads the same fields in the
 * same order, so a change to one side needs the same change to the other. Decode stops at the
 * first thing that does not fit and leaves through fail, which words the reason in the asked
 * language. It collects the rules in a list of its own and hands them over at the very end.
 */
#include "storage/Alarm_Rules_Section.h"

#include "base/Language_Text.h"

#include <QDataStream>
#include <QSet>

const char *const Alarm_Rules_Section::kName = "alarm rules";

namespace {
using Triple = Language_Text::Triple;
using Language_Text::Pick;

// device, compartment, eight whole numbers, the deadband, own limits.
constexpr int kRuleBytes = 4 + 4 + 7 * 4 + 8 + 1;

Triple SHORT = {"the alarm rules end early or are corrupt",
                "le regole di allarme terminano prima del previsto o sono corrotte",
                "die Alarmregeln enden zu früh oder sind beschädigt"};
Triple FORMAT = {"the alarm rules are of an unknown format (%1)",
                 "le regole di allarme sono in un formato sconosciuto (%1)",
                 "die Alarmregeln haben ein unbekanntes Format (%1)"};
Triple COUNT = {"the number of alarm rules (%1) cannot be right",
                "il numero di regole di allarme (%1) non può essere giusto",
                "die Anzahl der Alarmregeln (%1) kann nicht stimmen"};
Triple COMPARTMENT = {"an alarm rule of device ID %1 names compartment %2",
                      "una regola di allarme del dispositivo ID %1 indica il comparto %2",
                      "eine Alarmregel des Geräts ID %1 nennt Fach %2"};
Triple TWICE = {"the alarm rule of device ID %1, compartment %2 appears twice",
                "la regola di allarme del dispositivo ID %1, comparto %2 compare due volte",
                "die Alarmregel des Geräts ID %1, Fach %2 kommt zweimal vor"};
Triple EXTRA = {"unknown data after the alarm rules", "dati sconosciuti dopo le regole di allarme",
                "unbekannte Daten nach den Alarmregeln"};

// Fills in as many numbers as the text has places for, and returns false so that Decode can refuse
// in one statement. With 12 and 3 the COMPARTMENT text reads "an alarm rule of device ID 12 names
// compartment 3". A null `why` skips the wording.
bool fail(QString *why, Triple &text, int language, qint64 a = 0, qint64 b = 0) {
    if (why) {
        const QString t = Pick(text, language);
        *why = t.contains(QLatin1String("%2"))   ? t.arg(a).arg(b)
               : t.contains(QLatin1String("%1")) ? t.arg(a)
                                                 : t;
    }
    return false;
}
} // namespace

QByteArray Alarm_Rules_Section::Encode(const QVector<Alarm_Rule> &rules) {
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    // Must equal the version set in Decode. At version 11 a double takes 8 bytes and a bool 1, as
    // kRuleBytes counts them.
    s.setVersion(11);
    s << kFormat << quint32(rules.size());
    for (const Alarm_Rule &r : rules)
        s << qint32(r.device_id) << qint32(r.compartment) << qint32(r.on_delay_s) << qint32(r.cumulative_s)
          << qint32(r.cumulative_window_s) << r.deadband << qint32(r.door_grace_s)
          << qint32(r.startup_grace_s) << qint32(r.repeat_min) << qint32(r.escalate_min) << r.own_limits;
    return out;
}

bool Alarm_Rules_Section::Decode(const QByteArray &payload, QVector<Alarm_Rule> *rules, QString *why,
                                 int language) {
    QDataStream s(payload);
    s.setVersion(11);
    quint8 format = 0;
    quint32 count = 0;
    s >> format;
    if (s.status() != QDataStream::Ok)
        return fail(why, SHORT, language);
    // Checked before the count is read, since another format may lay out what follows differently.
    if (format != kFormat)
        return fail(why, FORMAT, language, format);
    s >> count;
    if (s.status() != QDataStream::Ok)
        return fail(why, SHORT, language);
    const qint64 rest = payload.size() - 5;
    // Refuses a false count before memory is reserved for it. A rule takes 45 bytes, so a payload
    // of 55 leaves 50 after the format and count: enough for 1 rule, while a count of 2 needs 90.
    // Surplus bytes pass here and are caught after the loop.
    if (count > quint32(kMaxRules) || qint64(count) * kRuleBytes > rest)
        return fail(why, COUNT, language, count);
    QVector<Alarm_Rule> read;
    read.reserve(int(count));
    QSet<QPair<qint32, int>> seen;
    for (quint32 i = 0; i < count; ++i) {
        Alarm_Rule r;
        qint32 compartment = 0;
        s >> r.device_id >> compartment >> r.on_delay_s >> r.cumulative_s >> r.cumulative_window_s >>
            r.deadband >> r.door_grace_s >> r.startup_grace_s >> r.repeat_min >> r.escalate_min >>
            r.own_limits;
        if (s.status() != QDataStream::Ok)
            return fail(why, SHORT, language);
        if (compartment != 1 && compartment != 2)
            return fail(why, COMPARTMENT, language, r.device_id, compartment);
        r.compartment = compartment;
        if (seen.contains({r.device_id, compartment}))
            return fail(why, TWICE, language, r.device_id, compartment);
        seen.insert({r.device_id, compartment});
        read.append(r);
    }
    if (!s.atEnd())
        return fail(why, EXTRA, language);
    *rules = read;
    return true;
}
