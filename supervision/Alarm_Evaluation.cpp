/*
 * Turns one reading of a device, or one failed attempt to reach it, into an updated copy of its
 * record with the texts to log and mail. Direct picks an evaluator by model, Gateway decodes
 * status bits and Probe compares a value with limits. Each fills a sample, copies it into the
 * record, derives the statuses, passes the alarm conditions through latches and lets finish and
 * restored write the texts. The latches and the connection_lost flag live in the record, so the
 * returned record has to be the input of the device's next call, or alarms are announced again.
 * Charts are fed separately, by Append_To_Chart.
 */
#include "supervision/Alarm_Evaluation.h"

#include "base/Message_Table.h"
#include "supervision/Sample_Header.h"

#include <initializer_list>

namespace {

using MT = Message_Table;

QString text(int base, const Evaluation_Context &c) {
    return Message_Table::text(base, c.language_index);
}

QString roomLabel(int language) {
    static const char *const labels[3] = {"Room: ", "Stanza: ", "Raum: "};
    // An index outside 0 to 2 falls back to the first label, so -1 or 3 gives "Room: " and never
    // reads past the array. deviceLabel applies the same fallback, which keeps both halves of a
    // device line in one language.
    return QString::fromUtf8(labels[language >= 0 && language < 3 ? language : 0]);
}

QString deviceLabel(int language) {
    static const char *const labels[3] = {" - Refrigerator: ", " - Frigorifero: ", " - Kuhlschrank: "};
    return QString::fromUtf8(labels[language >= 0 && language < 3 ? language : 0]);
}

QString fmtValue(const char *format, const QString &label, float value) {
    // The format needs one %s followed by one floating-point conversion, in that order. The UTF-8
    // bytes are a temporary that lives until the end of this statement, so the pointer stays valid
    // for the call but must not be kept.
    return QString::asprintf(format, label.toUtf8().constData(), double(value));
}

QString fmtOff(const char *format, const QString &label) {
    // Only the label is passed, so the format may hold a single %s and no number; a %f here would
    // read an argument that was never given.
    return QString::asprintf(format, label.toUtf8().constData());
}

// A door reported open with alarm counts as plainly open when the device's door alarm is disabled.
qint32 mapDoor(qint32 reported, bool doorAlarmEnabled) {
    // Reports of 0 and 1 pass through unchanged. Because a disabled door alarm is already folded
    // in here, the callers only need to test for 2 to decide on the status and the latch.
    return reported == 2 && !doorAlarmEnabled ? 1 : reported;
}

float tenths(const Direct_Words &w, int reg) {
    // The word is read as signed so that temperatures below zero survive: -45 becomes -4.5, while
    // an unsigned reading of the same bits would give 6549.1.
    return float(w.signedWord(reg)) / 10.0f;
}

bool anyOne(const Direct_Words &w, std::initializer_list<int> regs) {
    for (int r : regs) {
        // Only the exact value 1 counts as an alarm; 0 and any other value do not.
        if (w.word(r) == 1)
            return true;
    }
    return false;
}

// Each alarm is announced once per occurrence: raised when its condition holds and its bit is
// clear; the bit clears as soon as the condition is gone.
class Latches {
public:
    Latches(Refrigerator_Record &r, QStringList &raised) : r(r), raised(raised) {}
    bool row(bool holds, int word, quint16 bit, const QString &alarm) {
        // Any word number other than 1 selects the second latch. The reference reaches into the
        // record itself, so a change is carried to the next reading with it.
        quint16 &latch = word == 1 ? r.alarm_latch_1 : r.alarm_latch_2;
        if (!holds) {
            // Clears just this bit and leaves its neighbours: 0x0028 without 0x0020 becomes
            // 0x0008. The cast is needed because the bit operators promote to int.
            latch = quint16(latch & ~bit);
            return false;
        }
        // The condition still holds from an earlier reading, so the text is not added again. A
        // false result therefore does not mean that the alarm is gone; true is returned only on
        // the reading that raises it.
        if (latch & bit)
            return false;
        latch = quint16(latch | bit);
        raised.append(alarm);
        return true;
    }

private:
    // Both members are references into the caller's result, so a Latches object must not outlive
    // that result.
    Refrigerator_Record &r;
    QStringList &raised;
};

// Takes a copy of the sample, so the temperatures, doors and validity must be final before the
// call; later changes to the caller's sample would reach neither the result nor the pending
// measurements. The chart flags are only handed on for Append_To_Chart, and the measurement is
// queued whatever they say.
void recordUpdate(Evaluation_Result &res, const Measurement_Record &s, bool chartA, bool chartB) {
    Refrigerator_Record &r = res.record;
    res.sample = s;
    res.chart_a = chartA;
    res.chart_b = chartB;
    r.pending_measurements.append(s);
    r.last_temp_a = s.temp_a;
    r.last_temp_b = s.temp_b;
    r.last_door_a = s.door_a;
    r.last_door_b = s.door_b;
    r.last_time = s.time;
    r.valid_a = s.valid_a;
    r.valid_b = s.valid_b;
}

// Summary line, mail texts and dated event texts once the new alarms are known.
void finish(Evaluation_Result &res, const QString &valuePart, const Evaluation_Context &c) {
    // Without a newly raised alarm there is no mail and no event, even if older alarms are still
    // active. The latch rows must therefore all have run before finish is called.
    if (res.new_alarms.isEmpty())
        return;
    const QString header = Sample_Header(c.sample_time);
    // The device line opens the mail once and the alarms follow as bare texts. In the event lists
    // each alarm carries the time header itself, because those entries stand alone.
    res.mail_texts.append(header + Alarm_Evaluation::Device_Line(res.record, c) + valuePart);
    for (const QString &alarm : res.new_alarms) {
        res.mail_texts.append(alarm);
        res.record.event_log.append(header + alarm);
        res.record.pending_events.append(header + alarm);
    }
}

// A device that answers again after "Connection lost" says so, before what this reading raised.
Evaluation_Result restored(const Refrigerator_Record &before, Evaluation_Result &&res,
                           const Evaluation_Context &c) {
    if (!before.connection_lost)
        return std::move(res);
    Refrigerator_Record &r = res.record;
    r.connection_lost = false;
    const QString event = Sample_Header(c.sample_time) + text(MT::CONNECTION_RESTORED, c);
    // The evaluators only append events, so the old size is the index of the first new one. With 5
    // events before and 2 alarms raised, the restored line goes in at 5 and the alarms move to 6
    // and 7. This is why the record from before the evaluation is needed; qMin keeps the index
    // within the list if it is shorter than expected.
    r.event_log.insert(qMin(before.event_log.size(), r.event_log.size()), event);
    r.pending_events.insert(qMin(before.pending_events.size(), r.pending_events.size()), event);
    return std::move(res);
}

// Compartment A of a direct controller: an on-device also makes the shared register-set choice.
void decodeCompartmentA(bool aOn, const Direct_Words &w, Register_Set &choice, Refrigerator_Record &r,
                        Measurement_Record &s) {
    // An off compartment leaves the register-set choice as it was, so the caller's earlier value
    // keeps deciding which registers are read for the limits.
    if (!aOn) {
        r.status_a = STATE_OFF;
        s.valid_a = false;
        s.temp_a = 0;
        return;
    }
    // The choice has to be made before the temperature is read, since it selects the register. An
    // invalid word at 3000 means the value is taken from 999 and the later limit and alarm lookups
    // use the A_Block numbers too.
    choice = w.word(3000) == Direct_Words::kInvalid ? Register_Set::A_Block : Register_Set::Extended;
    s.temp_a = tenths(w, choice == Register_Set::Extended ? 3000 : 999);
    s.valid_a = true;
    r.status_a = STATE_NORMAL;
}

// The equipment alarms of compartment A (compressor to freezing protection), shared in this
// order by the single-compartment and the blood-bank controllers.
void latchEquipmentRows(Latches &l, const Direct_Words &w, const Evaluation_Context &c) {
    // The gaps between the bits, such as 0x0100 after 0x0080, are the ones evalCombined uses for
    // compartment B. A bit thus keeps its meaning across controllers, and a new row here must not
    // take one of them.
    l.row(w.word(1033) == 1, 1, 0x0080, text(MT::ALARM_COMPRESSOR_USE, c));
    l.row(w.word(1037) == 1, 1, 0x0200, text(MT::ALARM_DEFROST_TIMEOUT, c));
    l.row(w.word(1038) == 1, 1, 0x0800, text(MT::ALARM_HIGH_CONDENSER, c));
    l.row(w.word(1039) == 1, 1, 0x2000, text(MT::ALARM_LOW_EVAPORATION, c));
    l.row(w.word(1042) == 1, 2, 0x0001, text(MT::ALARM_FAILURE_PROBE_S1, c));
    l.row(w.word(1043) == 1, 2, 0x0002, text(MT::ALARM_FAILURE_PROBE_S2, c));
    l.row(w.word(1044) == 1, 2, 0x0004, text(MT::ALARM_FAILURE_PROBE_S3, c));
    l.row(w.word(1052) == 1, 2, 0x0040, text(MT::ALARM_OVERHEATING, c));
    l.row(w.word(1054) == 1, 2, 0x0100, text(MT::ALARM_FREEZING, c));
}

Evaluation_Result evalStandard(const Refrigerator_Record &in, const Direct_Words &w, Register_Set &choice,
                               const Evaluation_Context &c) {
    Evaluation_Result res;
    res.record = in;
    // Everything is written through this reference into the copy, so the record passed in keeps
    // the old latches and event counts that restored compares with.
    Refrigerator_Record &r = res.record;
    Measurement_Record s;
    s.time = c.sample_time;

    const bool aOn = w.word(1078) != 0;
    r.status_b = STATE_NOT_CONNECTED;
    s.valid_b = false;
    decodeCompartmentA(aOn, w, choice, r, s);
    const bool chosen = choice != Register_Set::None;
    const bool ext = choice == Register_Set::Extended;
    s.door_a = mapDoor(w.word(1075), r.door_alarm_enabled);
    s.door_b = 0;
    s.temp_b = 0;

    // Only Extended reads the 3000 registers; A_Block and a choice not yet made both read 1007 and
    // 1008. The limits are refreshed even while the device is off.
    r.alarm_high_a = tenths(w, ext ? 3002 : 1007);
    r.alarm_low_a = tenths(w, ext ? 3004 : 1008);
    r.alarm_high_b = r.alarm_low_b = 0;
    r.setpoint_a = tenths(w, 1003);

    // Only the value 1 queues a measurement. Otherwise recordUpdate is skipped, so the record
    // keeps its last temperature, door and time from an earlier reading.
    if (w.word(1078) == 1) {
        recordUpdate(res, s, true, true);
        r.status = STATE_NORMAL;
    } else {
        r.status = STATE_OFF;
    }

    const int high = ext ? 3014 : 1023, low = ext ? 3016 : 1025;
    const int blackout = ext ? 3039 : 1055, openDoor = ext ? 3036 : 1056;
    // The alarm checks come after the normal or off status has been set, because they overwrite
    // it; the other way round an alarm would be lost.
    if (s.door_a == 2)
        r.status = r.status_a = STATE_ALARM;
    if (chosen && anyOne(w, {high, low, blackout, openDoor}))
        r.status = r.status_a = STATE_ALARM;
    if (anyOne(w, {3026, 1033, 1037, 1038, 1039, 1042, 1043, 1044, 1052, 1054}))
        r.status = r.status_a = STATE_ALARM;

    // The statuses above follow the conditions on every reading, while these rows only report what
    // is new. The order of the rows is the order of the texts in mails and events.
    Latches l(r, res.new_alarms);
    l.row(s.door_a == 2, 1, 0x0001, text(MT::ALARM_OPEN_DOOR, c));
    // Until a register set is chosen these rows are skipped altogether, so their latches are
    // neither set nor cleared.
    if (chosen) {
        l.row(w.word(high) == 1, 1, 0x0008, text(MT::ALARM_HIGH_TEMPERATURE, c));
        l.row(w.word(low) == 1, 1, 0x0020, text(MT::ALARM_LOW_TEMPERATURE, c));
        l.row(w.word(blackout) == 1, 2, 0x0400, text(MT::ALARM_HIGH_TEMP_BLACKOUT, c));
        l.row(w.word(openDoor) == 1, 2, 0x1000, text(MT::ALARM_HIGH_TEMP_OPEN_DOOR, c));
    }
    // Announces the switch-off once and re-arms when the word is no longer 0. The row does not
    // touch the status, so a device that is off and has no other alarm stays at STATE_OFF.
    l.row(w.word(1078) == 0, 2, 0x4000, text(MT::DEVICE_OFF, c));
    l.row(w.word(3026) == 1, 1, 0x0004, text(MT::ALARM_MAINS_FAILURE, c));
    latchEquipmentRows(l, w, c);

    const QString label = text(MT::TEMPERATURE, c);
    finish(res, aOn ? fmtValue(" - %s: %.1f C", label, s.temp_a) : fmtOff(" - %s: OFF C", label), c);
    return res;
}

Evaluation_Result evalCombined(const Refrigerator_Record &in, const Direct_Words &w, Register_Set &choice,
                               const Evaluation_Context &c) {
    Evaluation_Result res;
    res.record = in;
    Refrigerator_Record &r = res.record;
    Measurement_Record s;
    s.time = c.sample_time;

    const bool aOn = w.word(1078) != 0;
    const bool bOn = w.word(2078) != 0;
    decodeCompartmentA(aOn, w, choice, r, s);
    // With A off, B's register follows whatever choice some device made last.
    const bool chosen = choice != Register_Set::None;
    const bool ext = choice == Register_Set::Extended;
    if (!bOn) {
        r.status_b = STATE_OFF;
        s.valid_b = false;
        s.temp_b = 0;
    } else {
        // B has no test of its own for the extended registers: it reads 3001 if the shared choice
        // is Extended and 1999 in the other cases.
        s.temp_b = tenths(w, ext ? 3001 : 1999);
        s.valid_b = true;
        r.status_b = STATE_NORMAL;
    }
    s.door_a = mapDoor(w.word(1075), r.door_alarm_enabled);
    s.door_b = mapDoor(w.word(2075), r.door_alarm_enabled);

    r.alarm_high_a = tenths(w, ext ? 3002 : 1007);
    r.alarm_low_a = tenths(w, ext ? 3004 : 1008);
    r.alarm_high_b = tenths(w, ext ? 3003 : 2007);
    r.alarm_low_b = tenths(w, ext ? 3005 : 2008);
    r.setpoint_a = tenths(w, 1003);
    r.setpoint_b = tenths(w, 2003);

    // Called even with both compartments off, unlike in evalStandard, so a measurement is always
    // queued; an off side enters it as temperature 0 marked invalid. Each side has its own chart
    // flag, so one can be plotted while the other is off.
    recordUpdate(res, s, w.word(1078) == 1, w.word(2078) == 1);
    r.status = aOn || bOn ? STATE_NORMAL : STATE_OFF;

    const int highA = ext ? 3014 : 1023, lowA = ext ? 3016 : 1025;
    const int blackoutA = ext ? 3039 : 1055, openDoorA = ext ? 3036 : 1056;
    const int highB = ext ? 3018 : 2023, lowB = ext ? 3020 : 2025;
    const int blackoutB = ext ? 3040 : 2055, openDoorB = ext ? 3038 : 2056;

    // Each helper marks the device and its own compartment, so an alarm in B leaves the status of
    // A alone. They must run after the normal or off status is set just above, which they
    // override.
    auto alarmA = [&r] { r.status = r.status_a = STATE_ALARM; };
    auto alarmB = [&r] { r.status = r.status_b = STATE_ALARM; };
    if (s.door_a == 2)
        alarmA();
    if (s.door_b == 2)
        alarmB();
    // Register 3026 has no counterpart for B here, so a mains failure marks both compartments.
    if (w.word(3026) == 1)
        r.status = r.status_a = r.status_b = STATE_ALARM;
    if (anyOne(w, {1033, 1037, 1038, 1039, 1042, 1043, 1044, 1052, 1054}))
        alarmA();
    if (anyOne(w, {2033, 2037, 2038, 2039, 2042, 2043, 2044, 2052, 2054}))
        alarmB();
    if (chosen && anyOne(w, {highA, lowA, blackoutA, openDoorA}))
        alarmA();
    if (chosen && anyOne(w, {highB, lowB, blackoutB, openDoorB}))
        alarmB();

    // Both compartments share the message texts, so the suffix is what tells their alarms apart in
    // mails and events.
    const QString sa = QStringLiteral(" A"), sb = QStringLiteral(" B");
    Latches l(r, res.new_alarms);
    l.row(s.door_a == 2, 1, 0x0001, text(MT::ALARM_OPEN_DOOR, c) + sa);
    l.row(s.door_b == 2, 1, 0x0002, text(MT::ALARM_OPEN_DOOR, c) + sb);
    if (chosen) {
        l.row(w.word(highA) == 1, 1, 0x0008, text(MT::ALARM_HIGH_TEMPERATURE, c) + sa);
        l.row(w.word(lowA) == 1, 1, 0x0020, text(MT::ALARM_LOW_TEMPERATURE, c) + sa);
        l.row(w.word(blackoutA) == 1, 2, 0x0400, text(MT::ALARM_HIGH_TEMP_BLACKOUT, c) + sa);
        l.row(w.word(openDoorA) == 1, 2, 0x1000, text(MT::ALARM_HIGH_TEMP_OPEN_DOOR, c) + sa);
        l.row(w.word(highB) == 1, 1, 0x0010, text(MT::ALARM_HIGH_TEMPERATURE, c) + sb);
        l.row(w.word(lowB) == 1, 1, 0x0040, text(MT::ALARM_LOW_TEMPERATURE, c) + sb);
        l.row(w.word(blackoutB) == 1, 2, 0x0800, text(MT::ALARM_HIGH_TEMP_BLACKOUT, c) + sb);
        l.row(w.word(openDoorB) == 1, 2, 0x2000, text(MT::ALARM_HIGH_TEMP_OPEN_DOOR, c) + sb);
    }
    l.row(w.word(1078) == 0, 2, 0x4000, text(MT::DEVICE_OFF, c) + sa);
    l.row(w.word(2078) == 0, 2, 0x8000, text(MT::DEVICE_OFF, c) + sb);

    // From the mains failure on, a raised text also marks its compartment.
    if (l.row(w.word(3026) == 1, 1, 0x0004, text(MT::ALARM_MAINS_FAILURE, c)))
        r.status_a = r.status_b = STATE_ALARM;
    struct Pair {
        int regA, wordNo;
        quint16 bitA, bitB;
        int base;
    };
    // Relies on B's register lying exactly 1000 above A's. The first row tests 1033 with bit
    // 0x0080 and suffix A, then 2033 with bit 0x0100 and suffix B; an alarm whose registers do not
    // follow this spacing needs singleRow.
    auto pairRow = [&](const Pair &p) {
        if (l.row(w.word(p.regA) == 1, p.wordNo, p.bitA, text(p.base, c) + sa))
            r.status_a = STATE_ALARM;
        if (l.row(w.word(p.regA + 1000) == 1, p.wordNo, p.bitB, text(p.base, c) + sb))
            r.status_b = STATE_ALARM;
    };
    pairRow({1033, 1, 0x0080, 0x0100, MT::ALARM_COMPRESSOR_USE});
    pairRow({1037, 1, 0x0200, 0x0400, MT::ALARM_DEFROST_TIMEOUT});
    pairRow({1038, 1, 0x0800, 0x1000, MT::ALARM_HIGH_CONDENSER});
    pairRow({1039, 1, 0x2000, 0x4000, MT::ALARM_LOW_EVAPORATION});
    struct Single {
        int reg;
        quint16 bit;
        int base;
        bool sideA;
    };
    // All of these use the second latch word. Listing the probes singly announces the three of A
    // before the three of B, where pairRow would alternate between the sides.
    auto singleRow = [&](const Single &p) {
        if (l.row(w.word(p.reg) == 1, 2, p.bit, text(p.base, c) + (p.sideA ? sa : sb)))
            (p.sideA ? r.status_a : r.status_b) = STATE_ALARM;
    };
    singleRow({1042, 0x0001, MT::ALARM_FAILURE_PROBE_S1, true});
    singleRow({1043, 0x0002, MT::ALARM_FAILURE_PROBE_S2, true});
    singleRow({1044, 0x0004, MT::ALARM_FAILURE_PROBE_S3, true});
    singleRow({2042, 0x0008, MT::ALARM_FAILURE_PROBE_S1, false});
    singleRow({2043, 0x0010, MT::ALARM_FAILURE_PROBE_S2, false});
    singleRow({2044, 0x0020, MT::ALARM_FAILURE_PROBE_S3, false});
    pairRow({1052, 2, 0x0040, 0x0080, MT::ALARM_OVERHEATING});
    pairRow({1054, 2, 0x0100, 0x0200, MT::ALARM_FREEZING});

    const QString label = text(MT::TEMPERATURE, c);
    const QString partA =
        aOn ? fmtValue(" - %s 1: %.1f C ", label, s.temp_a) : fmtOff(" - %s 1: OFF C ", label);
    const QString partB =
        bOn ? fmtValue(" - %s 2: %.1f C ", label, s.temp_b) : fmtOff(" - %s 2: OFF C ", label);
    finish(res, partA + partB, c);
    return res;
}

Evaluation_Result evalBloodBank(const Refrigerator_Record &in, const Direct_Words &w,
                                const Evaluation_Context &c) {
    Evaluation_Result res;
    res.record = in;
    Refrigerator_Record &r = res.record;
    Measurement_Record s;
    s.time = c.sample_time;

    const bool on = w.word(1078) != 0;
    s.door_a = mapDoor(w.word(1075), r.door_alarm_enabled);
    s.door_b = 0;
    if (!on) {
        r.status_a = r.status_b = STATE_OFF;
        s.valid_a = s.valid_b = false;
        s.temp_a = s.temp_b = 0;
    } else {
        // Both temperatures come straight from the extended registers, without the register-set
        // choice the other direct evaluators share.
        s.temp_a = tenths(w, 3000);
        s.temp_b = tenths(w, 3001);
        r.status_a = r.status_b = STATE_NORMAL;
        s.valid_a = s.valid_b = true;
    }
    r.alarm_high_a = tenths(w, 3002);
    r.alarm_low_a = tenths(w, 3004);
    r.alarm_high_b = tenths(w, 3003);
    r.alarm_low_b = tenths(w, 3005);
    r.setpoint_a = tenths(w, 1003);
    r.setpoint_b = 0;

    const bool chart = w.word(1078) == 1;
    recordUpdate(res, s, chart, chart);
    r.status = on ? STATE_NORMAL : STATE_OFF;
    // Only the overall status turns to alarm here; the two compartment statuses stay normal or off
    // as set above.
    if (s.door_a == 2)
        r.status = STATE_ALARM;
    if (anyOne(w, {3026, 3014, 3018, 3016, 3020, 1033, 1037, 1038, 1039, 1042, 1043, 1044, 1052, 1054, 3039,
                   3036, 3040, 3038}))
        r.status = STATE_ALARM;

    // The two probes are told apart by these suffixes instead of A and B. The product's rows use
    // the bits evalCombined gives to compartment B, for example 0x0010 for its high temperature.
    const QString device = QStringLiteral(" ") + text(MT::DEVICE, c);
    const QString product = QStringLiteral(" ") + text(MT::PRODUCT_2, c);
    Latches l(r, res.new_alarms);
    l.row(s.door_a == 2, 1, 0x0001, text(MT::ALARM_OPEN_DOOR, c));
    l.row(w.word(1078) == 0, 2, 0x4000, text(MT::DEVICE_OFF, c));
    l.row(w.word(3026) == 1, 1, 0x0004, text(MT::ALARM_MAINS_FAILURE, c));
    l.row(w.word(3014) == 1, 1, 0x0008, text(MT::ALARM_HIGH_TEMPERATURE, c) + device);
    l.row(w.word(3016) == 1, 1, 0x0020, text(MT::ALARM_LOW_TEMPERATURE, c) + device);
    l.row(w.word(3039) == 1, 2, 0x0400, text(MT::ALARM_HIGH_TEMP_BLACKOUT, c) + device);
    l.row(w.word(3036) == 1, 2, 0x1000, text(MT::ALARM_HIGH_TEMP_OPEN_DOOR, c) + device);
    l.row(w.word(3018) == 1, 1, 0x0010, text(MT::ALARM_HIGH_TEMPERATURE, c) + product);
    l.row(w.word(3020) == 1, 1, 0x0040, text(MT::ALARM_LOW_TEMPERATURE, c) + product);
    l.row(w.word(3040) == 1, 2, 0x0800, text(MT::ALARM_HIGH_TEMP_BLACKOUT, c) + product);
    l.row(w.word(3038) == 1, 2, 0x2000, text(MT::ALARM_HIGH_TEMP_OPEN_DOOR, c) + product);
    latchEquipmentRows(l, w, c);

    const QString label = text(MT::TEMPERATURE, c);
    const QString productLabel = text(MT::PRODUCT, c);
    const QString part =
        on ? QString::asprintf(" - %s: %.1f C  %s: %.1f C", label.toUtf8().constData(), double(s.temp_a),
                               productLabel.toUtf8().constData(), double(s.temp_b))
           : QString::asprintf(" - %s: OFF C  %s: OFF C", label.toUtf8().constData(),
                               productLabel.toUtf8().constData());
    finish(res, part, c);
    return res;
}

bool bit(quint16 word, int n) {
    // Bits are counted from the least significant, starting at 0: for 0x0060, bits 5 and 6 are set
    // and bit 4 is not.
    return (word >> n) & 1u;
}

// A probe's limit latches as an alarm word's bit does: past it, the probe is in alarm and the alarm
// is announced once; back inside, the latch clears.
void latchProbeLimit(Evaluation_Result &res, bool past, bool &latched, int alarm,
                     const Evaluation_Context &c) {
    if (!past) {
        latched = false;
        return;
    }
    // Set on every reading past the limit, not just the first, since the caller resets the status
    // to normal each time. The latch below limits only the text.
    res.record.status = res.record.status_a = STATE_ALARM;
    if (!latched) {
        res.new_alarms.append(text(alarm, c));
        latched = true;
    }
}

} // namespace

void Alarm_Evaluation::Append_To_Chart(Refrigerator_Record &r, const Evaluation_Result &res) {
    const Measurement_Record &s = res.sample;
    const qint64 t = s.time.toSecsSinceEpoch();
    // Temperature and door are appended together under the same time, so the two series of a
    // compartment stay in step. A side whose flag is false gets no point at all, which leaves a
    // gap instead of a zero.
    if (res.chart_a) {
        r.chart_temp_a.append(t, s.temp_a);
        r.chart_door_a.append(t, s.door_a);
    }
    if (res.chart_b) {
        r.chart_temp_b.append(t, s.temp_b);
        r.chart_door_b.append(t, s.door_b);
    }
}

QString Alarm_Evaluation::Device_Line(const Refrigerator_Record &record, const Evaluation_Context &c) {
    // With language index 0, a room "Lab" and a device "F2" give "Room: Lab - Refrigerator: F2".
    // The value part or the OFFLINE mark is appended directly, so it brings its own separator.
    return roomLabel(c.language_index) + c.room_name + deviceLabel(c.language_index) + record.name;
}

Evaluation_Result Alarm_Evaluation::Direct(const Refrigerator_Record &record, const Direct_Words &words,
                                           Register_Set &choice, const Evaluation_Context &context) {
    switch (record.model) {
    case MODEL_COMBINED:
        return restored(record, evalCombined(record, words, choice, context), context);
    case MODEL_BLOOD_BANK:
        return restored(record, evalBloodBank(record, words, context), context);
    // Any model other than the two above is evaluated as a single-compartment controller.
    default:
        return restored(record, evalStandard(record, words, choice, context), context);
    }
}

Evaluation_Result Alarm_Evaluation::Gateway(const Refrigerator_Record &in, const Gateway_Values &v,
                                            const Evaluation_Context &c) {
    Evaluation_Result res;
    res.record = in;
    Refrigerator_Record &r = res.record;
    const quint16 S = v.word_11, W10 = v.word_10, W9 = v.word_9;
    Measurement_Record s;
    s.time = c.sample_time;
    s.temp_a = v.temperature;
    s.valid_a = true;
    s.temp_b = 0;
    s.valid_b = false;
    s.door_b = 0;
    s.door_a = bit(S, 5) ? 1 : 0;
    // Both the record's setting and bit 6 are needed. With word 0x0060 the door becomes 2 if the
    // alarm is enabled and stays at 1, from bit 5, if it is not. This must be settled before
    // recordUpdate copies the sample.
    const bool doorAlarm = r.door_alarm_enabled && bit(S, 6);
    if (doorAlarm)
        s.door_a = 2;

    r.status_a = STATE_NORMAL;
    r.status_b = STATE_NOT_CONNECTED;
    r.alarm_high_a = r.alarm_low_a = r.alarm_high_b = r.alarm_low_b = 0;
    r.setpoint_a = v.setpoint;
    r.setpoint_b = 0;
    recordUpdate(res, s, true, true);
    r.status = STATE_NORMAL;

    // Three bits must be set together: 0x8005 gives a high temperature and 0x8003 a low one, while
    // 0x0004 alone gives neither.
    const bool high = bit(S, 0) && bit(S, 2) && bit(S, 15);
    const bool low = bit(S, 0) && bit(S, 1) && bit(S, 15);
    // Bit 6 is the door alarm: with the door alarm disabled it neither raises a text nor an alarm state.
    if (bit(W9, 0) || bit(W9, 1) || bit(W9, 2) || bit(W10, 15) || bit(W10, 3) || bit(W10, 2) || bit(W10, 9) ||
        doorAlarm || bit(S, 1) || high)
        r.status = r.status_a = STATE_ALARM;

    Latches l(r, res.new_alarms);
    l.row(high, 1, 0x0008, text(MT::ALARM_HIGH_TEMPERATURE, c));
    l.row(low, 1, 0x0020, text(MT::ALARM_LOW_TEMPERATURE, c));
    l.row(bit(W10, 15), 1, 0x0004, text(MT::ALARM_MAINS_FAILURE, c));
    if (r.door_alarm_enabled)
        l.row(bit(S, 6), 1, 0x0001, text(MT::ALARM_OPEN_DOOR, c));
    l.row(bit(W10, 3), 1, 0x0080, text(MT::ALARM_COMPRESSOR_USE, c));
    l.row(bit(W10, 2), 1, 0x0200, text(MT::ALARM_DEFROST_TIMEOUT, c));
    l.row(bit(W10, 9), 1, 0x0800, text(MT::ALARM_HIGH_CONDENSER, c));
    l.row(bit(W10, 11), 1, 0x2000, text(MT::ALARM_LOW_EVAPORATION, c));
    l.row(bit(W9, 0), 2, 0x0001, text(MT::ALARM_FAILURE_PROBE_S1, c));
    l.row(bit(W9, 1), 2, 0x0002, text(MT::ALARM_FAILURE_PROBE_S2, c));
    l.row(bit(W9, 2), 2, 0x0004, text(MT::ALARM_FAILURE_PROBE_S3, c));

    finish(res, fmtValue(" - %s: %.1f C", text(MT::TEMPERATURE, c), s.temp_a), c);
    return restored(in, std::move(res), c);
}

Evaluation_Result Alarm_Evaluation::Probe(const Refrigerator_Record &in, float raw_value,
                                          const Evaluation_Context &c) {
    // Strict comparisons: a value exactly at a limit is no alarm.
    const float t = raw_value / 10.0f;
    // The limits are compared in degrees, after the division by ten: a raw value of 85 is 8.5,
    // which is past a high limit of 8 and sets high. The other overload does the rest.
    return Probe(in, raw_value, c, t > in.high_limit, t < in.low_limit);
}

// Here the caller decides whether a limit is passed, and the limits in the record are not
// consulted. The raw value is still in tenths and serves the sample and the texts.
Evaluation_Result Alarm_Evaluation::Probe(const Refrigerator_Record &in, float raw_value,
                                          const Evaluation_Context &c, bool high, bool low) {
    Evaluation_Result res;
    res.record = in;
    Refrigerator_Record &r = res.record;
    Measurement_Record s;
    s.time = c.sample_time;
    s.temp_a = raw_value / 10.0f;
    s.valid_a = true;
    s.temp_b = 0;
    s.valid_b = false;
    s.door_a = s.door_b = 0;
    r.status_a = STATE_NORMAL;
    r.status_b = STATE_NOT_CONNECTED;
    r.alarm_high_a = r.alarm_low_a = r.alarm_high_b = r.alarm_low_b = 0;
    r.setpoint_a = r.setpoint_b = 0;
    recordUpdate(res, s, true, true);
    // Has to precede the two limit checks, which raise the status to alarm; set afterwards it
    // would hide them.
    r.status = STATE_NORMAL;

    latchProbeLimit(res, high, r.high_latched, MT::ALARM_PROBE_HIGH, c);
    latchProbeLimit(res, low, r.low_latched, MT::ALARM_PROBE_LOW, c);

    finish(res, fmtValue(" - %s: %.1f C", text(MT::TEMPERATURE, c), s.temp_a), c);
    return restored(in, std::move(res), c);
}

Offline_Result Alarm_Evaluation::Offline(const Refrigerator_Record &record, bool seen,
                                         qint64 last_contact_secs, qint64 now_secs, bool send_offline_email,
                                         const Evaluation_Context &c) {
    Offline_Result res;
    res.record = record;
    res.seen = seen;
    // Last values, series and latches stay: an alarm still present after the outage is not repeated.
    res.record.status = res.record.status_a = res.record.status_b = STATE_NOT_CONNECTED;
    // The first failure of an outage is written at once, however short the outage turns out.
    if (!record.connection_lost) {
        // The flag keeps later failures of the same outage from logging the event again, until
        // restored clears it at the next answer. This event goes to the log only and queues no
        // mail.
        res.record.connection_lost = true;
        const QString event = Sample_Header(c.sample_time) + text(MT::CONNECTION_LOST, c);
        res.record.event_log.append(event);
        res.record.pending_events.append(event);
    }
    // The silence must be longer than kOfflineSeconds; exactly that long is not enough. A device
    // not marked as seen gets no mail.
    if (send_offline_email && seen && now_secs - last_contact_secs > kOfflineSeconds) {
        const QString header = Sample_Header(c.sample_time);
        // Returned as false so that, once the caller passes it back, the following failures queue
        // no second mail until the device is marked as seen again.
        res.seen = false;
        res.queued = true;
        res.mail_texts.append(header + Device_Line(record, c) + QStringLiteral(" - OFFLINE"));
        res.record.event_log.append(header + QStringLiteral("OFFLINE"));
        res.record.pending_events.append(header + QStringLiteral("OFFLINE"));
    }
    return res;
}
