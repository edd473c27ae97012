/*
 * Applies the delays, graces and deadbands of the alarm rules to temperature-limit alarms before
 * they are evaluated. Direct, Gateway and Probe each fetch the device's state, note the door where
 * there is one, and pass each limit through Feed, which joins the compartment's rule, its grace
 * and its Limit_Rule counter. The counters live from one reading to the next, so each reading
 * should pass through here once and in order of time. Start must come before Resume_Active, since
 * it clears all device states.
 */
#include "supervision/Alarm_Rules_Gate.h"

namespace {
// The compartment takes the low 8 bits and the device id the bits above: device 12, compartment 2
// gives 12 * 256 + 2 = 3074. The cast to quint32 keeps a negative id from filling the upper bits.
quint64 key(qint32 deviceId, int compartment) {
    return (quint64(quint32(deviceId)) << 8) | quint64(compartment & 0xff);
}

// Registers hold signed tenths of a degree: -25 gives -2.5.
float tenths(const Direct_Words &w, int reg) {
    return float(w.signedWord(reg)) / 10.0f;
}

bool bit(quint16 word, int n) {
    return (word >> n) & 1u;
}

quint16 withBit(quint16 word, int n, bool on) {
    return on ? quint16(word | (1u << n)) : quint16(word & ~(1u << n));
}
} // namespace

// Replaces the whole set but leaves the device states, so counts already running go on under the
// new rules. Rules with all values 0 are not kept, as Rule returns the same for a missing one.
void Alarm_Rules_Gate::Set_Rules(const QVector<Alarm_Rule> &list) {
    rules.clear();
    for (const Alarm_Rule &r : list) {
        if (!r.All_Zero())
            rules.insert(key(r.device_id, r.compartment), r);
    }
}

Alarm_Rule Alarm_Rules_Gate::Rule(qint32 deviceId, int compartment) const {
    const auto it = rules.constFind(key(deviceId, compartment));
    if (it != rules.constEnd())
        return *it;
    Alarm_Rule none;
    none.device_id = deviceId;
    none.compartment = compartment;
    return none;
}

void Alarm_Rules_Gate::Start(qint64 now) {
    started_at = now;
    devices.clear();
}

// A compartment outside 1 and 2 is ignored, because it would index past the two-element array.
void Alarm_Rules_Gate::Resume_Active(qint32 deviceId, int compartment, bool high) {
    if (compartment < 1 || compartment > 2)
        return;
    Compartment &c = State(deviceId, started_at).c[compartment - 1];
    (high ? c.high : c.low).Resume_Active();
}

// A device without state needs no mark: its first reading starts from the monitoring start anyway.
void Alarm_Rules_Gate::Lost(qint32 deviceId) {
    auto it = devices.find(deviceId);
    if (it != devices.end())
        it->lost = true;
}

Alarm_Rules_Gate::Device &Alarm_Rules_Gate::State(qint32 deviceId, qint64 now) {
    auto it = devices.find(deviceId);
    // A new device counts from the start of monitoring, not from its first answer. With a start-up
    // grace of 300 s, a device first heard after 200 s has 100 s left.
    if (it == devices.end()) {
        it = devices.insert(deviceId, Device());
        it->online_since = started_at;
    }
    if (it->lost) {
        it->lost = false;
        it->online_since = now; // back online: the start-up grace again
    }
    return *it;
}

// Only the change from closed to open sets the time, so a door left open does not keep extending
// its grace.
void Alarm_Rules_Gate::Door(Compartment &c, bool open, qint64 now) {
    if (open && !c.door_open)
        c.door_opened_at = now;
    c.door_open = open;
}

// The later of the two graces counts. Online since 1000 with 300 s gives 1300, a door opened at
// 1250 with 60 s gives 1310, so the result is 1310. A door never opened has a time far in the
// past, which adds no grace and cannot overflow.
qint64 Alarm_Rules_Gate::Grace_Until(const Device &d, const Compartment &c, const Alarm_Rule &rule) const {
    qint64 until = 0;
    if (rule.startup_grace_s > 0)
        until = d.online_since + rule.startup_grace_s;
    if (rule.door_grace_s > 0)
        until = qMax(until, c.door_opened_at + rule.door_grace_s);
    return until;
}

bool Alarm_Rules_Gate::Feed(Device &d, int compartment, qint32 deviceId, Limit_Rule::Side side,
                            const Limit_Input &in, qint64 now) {
    Compartment &c = d.c[compartment - 1];
    const Alarm_Rule rule = Rule(deviceId, compartment);
    Limit_Rule::Reading r;
    r.time = now;
    r.known = in.known;
    r.past = in.past;
    r.has_value = in.has_value;
    r.value = in.value;
    r.limit = in.limit;
    // Own limits add to the controller's verdict and never cancel it: either one makes the reading
    // past. A reading without a value, such as a gateway unit's, goes by its bits alone.
    if (rule.own_limits && in.has_value)
        r.past = r.past || (side == Limit_Rule::Side::High ? in.value > in.limit : in.value < in.limit);
    r.grace_until = Grace_Until(d, c, rule);
    Limit_Rule &limit = side == Limit_Rule::Side::High ? c.high : c.low;
    return limit.Feed(rule, side, r);
}

Direct_Words Alarm_Rules_Gate::Direct(const Refrigerator_Record &record, const Direct_Words &words,
                                      Register_Set choice, qint64 now) {
    Direct_Words out = words;
    Device &d = State(record.id, now);
    using Side = Limit_Rule::Side;
    struct Limits {
        bool on;
        int temp, high_limit, low_limit, high_word, low_word, door;
    };
    QVector<Limits> compartments;
    // Word 1078 tells whether compartment A is on. When it is off, the value and limits are not
    // compared, and the register set chosen before this reading is kept.
    const bool aOn = words.word(1078) != 0;
    if (record.model == MODEL_BLOOD_BANK) {
        // Both entries share the on word and the door, but each has its own temperature, limits
        // and rule, under compartments 1 and 2.
        compartments = {{aOn, 3000, 3002, 3004, 3014, 3016, 1075}, {aOn, 3001, 3003, 3005, 3018, 3020, 1075}};
    } else {
        // The register set this reading is decoded with, as Alarm_Evaluation chooses it.
        const Register_Set set = aOn ? (words.word(3000) == Direct_Words::kInvalid ? Register_Set::A_Block
                                                                                   : Register_Set::Extended)
                                     : choice;
        if (set == Register_Set::None)
            return out; // the temperature words are not evaluated at all
        const bool ext = set == Register_Set::Extended;
        compartments.append({aOn, ext ? 3000 : 999, ext ? 3002 : 1007, ext ? 3004 : 1008, ext ? 3014 : 1023,
                             ext ? 3016 : 1025, 1075});
        if (record.model == MODEL_COMBINED)
            compartments.append({words.word(2078) != 0, ext ? 3001 : 1999, ext ? 3003 : 2007,
                                 ext ? 3005 : 2008, ext ? 3018 : 2023, ext ? 3020 : 2025, 2075});
    }
    // The door is noted before the two Feed calls because their grace depends on when it opened.
    // Entry 0 uses the rule of compartment 1, entry 1 that of compartment 2.
    for (int i = 0; i < compartments.size(); ++i) {
        const Limits &l = compartments[i];
        // 0xFFFF marks an invalid register and is not taken for an open door.
        Door(d.c[i], words.word(l.door) != 0 && words.word(l.door) != Direct_Words::kInvalid, now);
        Limit_Input in;
        in.has_value = l.on;
        in.value = tenths(words, l.temp);
        in.past = words.word(l.high_word) == 1;
        in.limit = tenths(words, l.high_limit);
        out.set(l.high_word, Feed(d, i + 1, record.id, Side::High, in, now) ? 1 : 0);
        // The same input serves the low side: the value stays, and only the verdict and the limit
        // are replaced.
        in.past = words.word(l.low_word) == 1;
        in.limit = tenths(words, l.low_limit);
        out.set(l.low_word, Feed(d, i + 1, record.id, Side::Low, in, now) ? 1 : 0);
    }
    return out;
}

Gateway_Values Alarm_Rules_Gate::Gateway(const Refrigerator_Record &record, const Gateway_Values &values,
                                         qint64 now) {
    Gateway_Values out = values;
    Device &d = State(record.id, now);
    const quint16 s = values.word_11;
    Door(d.c[0], bit(s, 5) || bit(s, 6), now);
    // The unit shows no limits: its own bits decide, the rules only delay them.
    Limit_Input in;
    // A high alarm needs bits 0, 2 and 15 together, as in 0x8005; a low one needs bits 0, 1 and
    // 15, as in 0x8003.
    in.past = bit(s, 0) && bit(s, 2) && bit(s, 15);
    const bool high = Feed(d, 1, record.id, Limit_Rule::Side::High, in, now);
    in.past = bit(s, 0) && bit(s, 1) && bit(s, 15);
    const bool low = Feed(d, 1, record.id, Limit_Rule::Side::Low, in, now);
    if (!high)
        out.word_11 = withBit(out.word_11, 2, false);
    // Bit 1 is cleared only when the unit did report a low alarm that the rules hold back, so
    // 0x8003 becomes 0x8001. Otherwise it stays as received.
    if (!low && bit(s, 0) && bit(s, 1) && bit(s, 15))
        out.word_11 = withBit(out.word_11, 1, false);
    return out;
}

// A probe sends no verdict, so it is made here from the record's limits: a raw 83 is 8.3 degrees,
// which is past a high limit of 8.0.
Alarm_Rules_Gate::Probe_Decision Alarm_Rules_Gate::Probe(const Refrigerator_Record &record, float raw_value,
                                                         qint64 now) {
    Device &d = State(record.id, now);
    Limit_Input in;
    in.has_value = true;
    in.value = raw_value / 10.0f;
    Probe_Decision out;
    // Strict comparisons: a value exactly at a limit is no alarm.
    in.past = in.value > record.high_limit;
    in.limit = record.high_limit;
    out.high = Feed(d, 1, record.id, Limit_Rule::Side::High, in, now);
    in.past = in.value < record.low_limit;
    in.limit = record.low_limit;
    out.low = Feed(d, 1, record.id, Limit_Rule::Side::Low, in, now);
    return out;
}
