// The alarm rules: one limit fed with sequences of readings, the rules applied to each model's
// values before the evaluation, and the book of open alarms that follows the latches.
// test-layer: core
#include "supervision/Alarm_Book.h"
#include "supervision/Alarm_Evaluation.h"
#include "supervision/Alarm_Rules_Gate.h"
#include "supervision/Limit_Rule.h"

#include <QRandomGenerator>
#include <QtTest>

// Tests the alarm rules at three levels, with time given as seconds after kStart. Limit_Rule is
// fed single readings and answers whether the alarm stands. Gated chains the gate and the
// evaluation for one device and carries the resulting record, with its latches, into the next
// reading. Alarm_Book is given the records before and after a reading and derives raised, cleared,
// repeated and escalated alarms from them. Readings must be fed in rising time order, because
// delays, graces and windows are counted from earlier ones.
Q_DECLARE_METATYPE(Alarm_Rule)

namespace {
const QDateTime kStart(QDate(2026, 12, 21), QTime(8, 0, 0));

// Keys that are left out keep the defaults of Alarm_Rule, and an unknown key is skipped without an
// error, so a mistyped one silently gives a weaker rule. A number that cannot be read becomes 0.
Alarm_Rule rule(const QString &ruleText) {
    // "delay=120 total=600 window=3600 deadband=1 door=60 startup=300 own=1 repeat=1 escalate=5"
    Alarm_Rule r;
    // Skipping empty parts makes the text "" give the untouched default rule.
    for (const QString &part : ruleText.split(' ', Qt::SkipEmptyParts)) {
        const QString k = part.section('=', 0, 0), v = part.section('=', 1);
        if (k == "delay")
            r.on_delay_s = v.toInt();
        else if (k == "total")
            r.cumulative_s = v.toInt();
        else if (k == "window")
            r.cumulative_window_s = v.toInt();
        else if (k == "deadband")
            r.deadband = v.toDouble();
        else if (k == "door")
            r.door_grace_s = v.toInt();
        else if (k == "startup")
            r.startup_grace_s = v.toInt();
        else if (k == "own")
            r.own_limits = v == "1";
        else if (k == "repeat")
            r.repeat_min = v.toInt();
        else if (k == "escalate")
            r.escalate_min = v.toInt();
    }
    return r;
}

// Takes the same offset that Gated turns into epoch seconds for the gate, so the evaluation and
// the gate agree on the time of a reading.
Evaluation_Context at(qint64 secs) {
    Evaluation_Context c;
    c.room_name = "Cella 1";
    c.sample_time = kStart.addSecs(secs);
    return c;
}

// The default ID 7 must match the one forDevice() writes into the rules. The limits 8 and 2 are
// what the temperatures in the tests below are measured against.
Refrigerator_Record device(int model, qint32 id = 7) {
    Refrigerator_Record r;
    r.id = id;
    r.name = "Frigo 7";
    r.model = model;
    r.high_limit = 8.0f;
    r.low_limit = 2.0f;
    return r;
}

// A direct controller on the A-block registers with nothing wrong: 4.0 degrees, limits 8 and 2.
Direct_Words healthy() {
    Direct_Words w;
    // The two blocks have the same layout 1000 registers apart, so 1023 and 2023 are the same word
    // for compartments A and B.
    for (int base : {999, 1999}) {
        for (int k : {0, 4, 8, 9, 24, 26, 34, 38, 39, 40, 43, 44, 45, 53, 55, 56, 57, 76, 79})
            w.set(base + k, 0);
    }
    for (int reg : {3001, 3002, 3003, 3004, 3005, 3014, 3016, 3018, 3020, 3026, 3036, 3038, 3039, 3040})
        w.set(reg, 0);
    // With this value the evaluation stays on the A-block registers; the random test writes an
    // ordinary number here to bring in the extended block.
    w.set(3000, 0xFFFF);
    // Offset 79 in the loop above has just set 1078 and 2078 to 0, so these two lines must come
    // after it.
    w.set(1078, 1);
    w.set(2078, 1);
    for (int base : {999, 1999}) {
        // Temperatures are in tenths of a degree: 40 is 4.0, and 80 and 20 are the limits 8.0 and
        // 2.0. These writes also replace zeros from the loop above.
        w.set(base, 40);
        w.set(base + 8, 80);
        w.set(base + 9, 20);
    }
    // The extended registers repeat the same temperature and limits, so a change of register set
    // does not by itself put a value past a limit.
    w.set(3001, 40);
    w.set(3002, 80);
    w.set(3003, 80);
    w.set(3004, 20);
    w.set(3005, 20);
    return w;
}

// One device run through the gate and the evaluation, as the reading handler does it.
struct Gated {
    // The gate remembers delays and graces between readings, so each scenario needs a Gated of its
    // own.
    Alarm_Rules_Gate gate;
    // Carries the latches from one reading to the next; without that, a standing alarm would be
    // reported as new at each reading.
    Refrigerator_Record record;
    // Kept between readings and handed to both the gate and the evaluation, so that both work on
    // the same registers.
    Register_Set choice = Register_Set::None;
    explicit Gated(int model, const QVector<Alarm_Rule> &rules = {}) : record(device(model)) {
        // The start time given to the gate is where the start-up grace begins: with startup=300 a
        // reading at 290 is still held and one at 300 is not.
        gate.Set_Rules(rules);
        gate.Start(kStart.toSecsSinceEpoch());
    }
    // The gate sees the record as the previous reading left it, and the evaluation then gets the
    // gate's words instead of the controller's. The record is replaced only after both have run.
    Evaluation_Result direct(qint64 t, const Direct_Words &w) {
        const Direct_Words g = gate.Direct(record, w, choice, kStart.addSecs(t).toSecsSinceEpoch());
        Evaluation_Result res = Alarm_Evaluation::Direct(record, g, choice, at(t));
        record = res.record;
        return res;
    }
    Evaluation_Result gateway(qint64 t, const Gateway_Values &v) {
        const Gateway_Values g = gate.Gateway(record, v, kStart.addSecs(t).toSecsSinceEpoch());
        Evaluation_Result res = Alarm_Evaluation::Gateway(record, g, at(t));
        record = res.record;
        return res;
    }
    // A probe has no alarm words to rewrite, so the gate returns its high and low decisions beside
    // the unchanged raw value. Raw values are tenths of a degree: 85 is 8.5.
    Evaluation_Result probe(qint64 t, float raw) {
        const auto d = gate.Probe(record, raw, kStart.addSecs(t).toSecsSinceEpoch());
        Evaluation_Result res = Alarm_Evaluation::Probe(record, raw, at(t), d.high, d.low);
        record = res.record;
        return res;
    }
};

// Gives a rule the ID of device(); a rule for the other compartment must name 2 explicitly.
Alarm_Rule forDevice(Alarm_Rule r, int compartment = 1) {
    r.device_id = 7;
    r.compartment = compartment;
    return r;
}
} // namespace

// The class has no fields: each slot builds its own gate, book or limit, so the slots do not
// depend on the order they run in.
class TestAlarmRules : public QObject {
    Q_OBJECT
private slots:
    void limitSequences_data();
    void limitSequences();
    void zeroRulesReproduceEveryModelsLatches_data();
    void zeroRulesReproduceEveryModelsLatches();
    void onDelayHoldsTheControllersAlarm();
    void doorAndStartUpGrace();
    void ownLimitsAndDeadbandOnAController();
    void gatewayAndProbeTakeTheRules();
    void bookFollowsLatchesAcrossARestart();
    void bookRepeatsAndEscalates();
};

// Each reading "t:P|I|-[:value]": past the limit, inside, or no reading at all; the expected
// alarm after each reading, as a string of 0 and 1.
void TestAlarmRules::limitSequences_data() {
    // The grace column holds the second at which the grace ends, with 0 for none. High rows are
    // tested against a limit of 10.0, low rows against 2.0.
    QTest::addColumn<QString>("ruleText");
    QTest::addColumn<bool>("high");
    QTest::addColumn<QString>("readings");
    QTest::addColumn<qint64>("grace");
    QTest::addColumn<QString>("expected");

    // The unanswered reading at 120 keeps the alarm raised at 90; only the reading inside at 150
    // clears it.
    QTest::newRow("zero: follows each reading")
        << "" << true << "0:P 30:P 60:I 90:P 120:- 150:I" << qint64(0) << "110110";
    // The delay counts as held when it is reached exactly: 119 s is too short, 120 s raises.
    QTest::newRow("on-delay raises once held")
        << "delay=120" << true << "0:P 60:P 119:P 120:P 150:I" << qint64(0) << "00010";
    // The reading inside at 90 discards the first 90 s. Counting starts again at 120, so 200 gives
    // only 80 s and 240 gives the full 120.
    QTest::newRow("on-delay reset by one reading inside")
        << "delay=120" << true << "0:P 60:P 90:I 120:P 200:P 240:P" << qint64(0) << "000001";
    QTest::newRow("on-delay: an unanswered sweep does not reset")
        << "delay=120" << true << "0:P 60:- 120:P" << qint64(0) << "001";
    // Time counts from a reading past the limit up to the next reading: 0 to 60 gives 60 s and 120
    // to 170 gives 50 s, together 110, so 170 raises. The reading inside at 200 clears the alarm
    // although the total is still above 100. At 560 the window starts at 260 and holds only 60 s.
    QTest::newRow("cumulative over a sliding window")
        << "total=100 window=300" << true << "0:P 60:I 120:P 170:P 200:I 500:P 560:P" << qint64(0)
        << "0001000";
    // The stretches 0 to 60 and 300 to 360 add up to 120 s, but no window of 100 s holds more than
    // 60 of them.
    QTest::newRow("cumulative: old time slides out of the window")
        << "total=100 window=100" << true << "0:P 60:I 300:P 360:I 600:P" << qint64(0) << "00000";
    // 60 s from the first stretch and 30 s from the second reach the total of 90 at 150, long
    // before the on-delay of 500 s.
    QTest::newRow("cumulative beside an on-delay: either raises")
        << "delay=500 total=90 window=3600" << true << "0:P 60:I 120:P 150:P" << qint64(0) << "0001";
    // The alarm clears at 10.0 - 1, so 9.1 still holds it and exactly 9.0 ends it.
    QTest::newRow("deadband: high clears at limit - band or less")
        << "deadband=1" << true << "0:P:10.2 30:I:9.5 60:I:9.1 90:I:9.0 120:P:10.1" << qint64(0) << "11101";
    QTest::newRow("deadband: low clears at limit + band or more")
        << "deadband=0.5" << false << "0:P:1.5 30:I:2.2 60:I:2.5" << qint64(0) << "110";
    // 9.9 lies within the band, but no alarm is standing that could be held; raising still needs
    // the limit itself to be passed.
    QTest::newRow("deadband only on the way back")
        << "deadband=2" << true << "0:I:9.9 30:P:10.1" << qint64(0) << "01";
    // Without a temperature the band cannot be measured, so a reading inside clears at once.
    QTest::newRow("deadband without a value: the word decides")
        << "deadband=1" << true << "0:P:10.5 30:I" << qint64(0) << "10";
    // The readings at 0 and 30 do not count towards the delay. It starts at 100, has run 30 s at
    // 130 and is complete at 160.
    QTest::newRow("grace: nothing before its end, the delay counts after it")
        << "delay=60" << true << "0:P 30:P 100:P 130:P 160:P" << qint64(100) << "00001";
    QTest::newRow("grace never clears an active alarm") << "" << true << "0:P 30:P" << qint64(0) << "11";
    // 9.5 at 90 is inside the limit but above 9.0, so the alarm holds; 8.9 clears it. The reading
    // past the limit at 180 has to wait out the whole delay again.
    QTest::newRow("delay and deadband together")
        << "delay=60 deadband=1" << true << "0:P:10.5 60:P:10.5 90:I:9.5 120:P:10.2 150:I:8.9 180:P:10.1"
        << qint64(0) << "011100";
}

void TestAlarmRules::limitSequences() {
    QFETCH(QString, ruleText);
    QFETCH(bool, high);
    QFETCH(QString, readings);
    QFETCH(qint64, grace);
    QFETCH(QString, expected);
    const Alarm_Rule r = rule(ruleText);
    // One object takes the whole sequence, because it keeps the timers and the standing alarm
    // between calls.
    Limit_Rule limit;
    QString got;
    for (const QString &token : readings.split(' ')) {
        const QStringList f = token.split(':');
        Limit_Rule::Reading in;
        in.time = f[0].toLongLong();
        // A missing reading also gets past == false, so known is what tells it apart from a
        // reading inside the limit.
        in.known = f[1] != "-";
        in.past = f[1] == "P";
        // Without a third part the value below becomes 0.0, which could be a real temperature;
        // this flag marks it as absent.
        in.has_value = f.size() > 2;
        in.value = f.value(2).toFloat();
        in.limit = high ? 10.0f : 2.0f;
        in.grace_until = grace;
        // Feed returns whether the alarm stands after the reading, not only the moment it is
        // raised, so the string has one digit per reading.
        got += limit.Feed(r, high ? Limit_Rule::Side::High : Limit_Rule::Side::Low, in) ? '1' : '0';
    }
    QCOMPARE(got, expected);
}

void TestAlarmRules::zeroRulesReproduceEveryModelsLatches_data() {
    QTest::addColumn<int>("model");
    for (int m : {MODEL_STANDARD, MODEL_COMBINED, MODEL_BLOOD_BANK, MODEL_RTU, MODEL_PROBE})
        QTest::addRow("model %d", m) << m;
}

// Random sequences of alarm words, door states, on/off and register sets: with rules whose every
// value is 0 the gated evaluation gives the same record, texts and mail as the plain one.
void TestAlarmRules::zeroRulesReproduceEveryModelsLatches() {
    QFETCH(int, model);
    // The seed is fixed per model, so a failure at some step comes back at the same step in the
    // next run.
    QRandomGenerator rng(quint32(1000 + model));
    // Rules are present for both compartments with all values 0, so the comparison covers a gate
    // that has rules and not one left empty.
    Gated gated(model, {forDevice(Alarm_Rule()), forDevice(Alarm_Rule(), 2)});
    // This record and its register choice run beside the gated ones and are evaluated without the
    // gate.
    Refrigerator_Record plain = device(model);
    Register_Set plainChoice = Register_Set::None;
    const QVector<int> words = {1023, 1025, 2023, 2025, 3014, 3016, 3018, 3020, 1055, 1056,
                                3039, 3036, 1075, 2075, 3026, 1033, 2033, 1042, 2042};
    for (int step = 0; step < 400; ++step) {
        const qint64 t = step * 30;
        Evaluation_Result a, b;
        if (model == MODEL_RTU) {
            Gateway_Values v;
            v.temperature = float(rng.bounded(200)) / 10.0f;
            v.word_11 = quint16(rng.bounded(0x10000));
            v.word_10 = quint16(rng.bounded(0x10000)) & 0x8e0c;
            v.word_9 = quint16(rng.bounded(8));
            a = Alarm_Evaluation::Gateway(plain, v, at(t));
            b = gated.gateway(t, v);
        } else if (model == MODEL_PROBE) {
            // Gives -2.0 to 13.9 degrees in tenths, which crosses both the low limit 2 and the
            // high limit 8.
            const float raw = float(int(rng.bounded(160)) - 20);
            a = Alarm_Evaluation::Probe(plain, raw, at(t));
            b = gated.probe(t, raw);
        } else {
            // Each step starts from healthy words, so a word set in the step before falls back
            // unless it is drawn again. That exercises clearing as well as raising.
            Direct_Words w = healthy();
            // About one step in four switches the register set, so changes of set happen while
            // alarms are standing.
            if (rng.bounded(4) == 0)
                w.set(3000, quint16(rng.bounded(120))); // the extended block answers
            if (rng.bounded(8) == 0)
                w.set(1078, 0);
            if (rng.bounded(8) == 0)
                w.set(2078, 0);
            w.set(999, quint16(rng.bounded(120)));
            for (int reg : words) {
                if (rng.bounded(5) == 0)
                    w.set(reg, quint16(rng.bounded(3)));
            }
            a = Alarm_Evaluation::Direct(plain, w, plainChoice, at(t));
            b = gated.direct(t, w);
        }
        // Each side keeps its own record, so a single difference would carry on into later steps.
        // Comparing after each step names the first one that differs.
        plain = a.record;
        const QString where = QString("step %1").arg(step);
        QVERIFY2(a.record.alarm_latch_1 == b.record.alarm_latch_1, qPrintable(where));
        QVERIFY2(a.record.alarm_latch_2 == b.record.alarm_latch_2, qPrintable(where));
        QVERIFY2(a.record.high_latched == b.record.high_latched &&
                     a.record.low_latched == b.record.low_latched,
                 qPrintable(where));
        QVERIFY2(a.record.status == b.record.status && a.record.status_a == b.record.status_a &&
                     a.record.status_b == b.record.status_b,
                 qPrintable(where));
        QCOMPARE(b.new_alarms, a.new_alarms);
        QCOMPARE(b.mail_texts, a.mail_texts);
        QCOMPARE(b.record.event_log, a.record.event_log);
        QVERIFY(plainChoice == gated.choice);
    }
    // The sequences reached alarms at all.
    QVERIFY(!plain.event_log.isEmpty());
}

void TestAlarmRules::onDelayHoldsTheControllersAlarm() {
    Gated g(MODEL_STANDARD, {forDevice(rule("delay=120"))});
    Direct_Words w = healthy();
    w.set(999, 95);
    w.set(1023, 1); // the controller's high-temperature word
    QStringList raised;
    // The word is set from the first reading on, but 90 s is still short of the 120 s delay.
    for (qint64 t : {0, 30, 60, 90}) {
        const Evaluation_Result r = g.direct(t, w);
        QVERIFY2(r.new_alarms.isEmpty(), qPrintable(QString::number(t)));
        QCOMPARE(r.record.status, int(STATE_NORMAL)); // not red, no sound while it waits
    }
    Evaluation_Result r = g.direct(120, w);
    QCOMPARE(r.new_alarms, QStringList{"HIGH TEMPERATURE"});
    QCOMPARE(r.record.status, int(STATE_ALARM));
    // The mail gives 08:02, when the delay ended, and not 08:00, when the word was first seen.
    QCOMPARE(r.mail_texts.value(0), QString("21.12.2026 - 08:02 - Room: Cella 1 - Refrigerator: Frigo 7 - "
                                            "Temperature: 9.5 C"));
    // Back inside and out again: the delay starts over.
    w.set(1023, 0);
    // The rule has no deadband, so a single reading with the word at 0 ends the alarm at once.
    QVERIFY(g.direct(150, w).record.status == STATE_NORMAL);
    w.set(1023, 1);
    QVERIFY(g.direct(180, w).new_alarms.isEmpty());
    // The second count starts at 180, which makes 300 the first reading with 120 s behind it.
    QCOMPARE(g.direct(300, w).new_alarms, QStringList{"HIGH TEMPERATURE"});
}

void TestAlarmRules::doorAndStartUpGrace() {
    // Combined: compartment B's door opens, only B's temperature alarm waits.
    Gated g(MODEL_COMBINED, {forDevice(rule("door=90"), 2)});
    Direct_Words w = healthy();
    // A reading with the doors closed comes first, so the gate can see B's door open at 30.
    QVERIFY(g.direct(0, w).new_alarms.isEmpty());
    w.set(2075, 1);
    w.set(1023, 1);
    w.set(2023, 1);
    // The only rule is for compartment 2, so A's alarm is raised in the same reading that holds
    // back B's.
    QCOMPARE(g.direct(30, w).new_alarms, QStringList{"HIGH TEMPERATURE A"});
    QVERIFY(g.direct(60, w).new_alarms.isEmpty());
    // The door is still open here: the grace counts from its opening, and 30 + 90 gives 120. A
    // door left open does not hold the alarm back for longer.
    QCOMPARE(g.direct(120, w).new_alarms, QStringList{"HIGH TEMPERATURE B"});

    // Start-up grace: after the start, and again after the device comes back online.
    Gated s(MODEL_STANDARD, {forDevice(rule("startup=300"))});
    Direct_Words hot = healthy();
    hot.set(1023, 1);
    QVERIFY(s.direct(0, hot).new_alarms.isEmpty());
    QVERIFY(s.direct(290, hot).new_alarms.isEmpty());
    QCOMPARE(s.direct(300, hot).new_alarms, QStringList{"HIGH TEMPERATURE"});
    // A healthy reading clears the latch first; otherwise the alarm would still be standing later
    // and would not show up as new.
    s.direct(330, healthy());
    // After Lost, the next reading starts a fresh grace: it comes at 1000, so 1290 is still held
    // and 1300 raises.
    s.gate.Lost(7);
    QVERIFY(s.direct(1000, hot).new_alarms.isEmpty());
    QVERIFY(s.direct(1290, hot).new_alarms.isEmpty());
    QCOMPARE(s.direct(1300, hot).new_alarms, QStringList{"HIGH TEMPERATURE"});
}

// The controller shows 9.5 beside its limit 8.0 without its bit: with OWN_LIMITS the supervisor
// raises the alarm itself; the deadband then holds it until 7.0.
void TestAlarmRules::ownLimitsAndDeadbandOnAController() {
    Direct_Words w = healthy();
    w.set(999, 95);
    Gated plain(MODEL_STANDARD);
    // Without a rule only the controller's word counts, and it is 0, so 9.5 raises nothing.
    QVERIFY(plain.direct(0, w).new_alarms.isEmpty());

    Gated g(MODEL_STANDARD, {forDevice(rule("own=1 deadband=1"))});
    QCOMPARE(g.direct(0, w).new_alarms, QStringList{"HIGH TEMPERATURE"});
    // 7.5 is back under the limit 8.0 but above 8.0 - 1.0, so the alarm stands; exactly 7.0 ends
    // it.
    w.set(999, 75);
    QCOMPARE(g.direct(30, w).record.status, int(STATE_ALARM));
    w.set(999, 70);
    QCOMPARE(g.direct(60, w).record.status, int(STATE_NORMAL));
    w.set(999, 10); // 1.0 below the low limit 2.0
    QCOMPARE(g.direct(90, w).new_alarms, QStringList{"LOW TEMPERATURE"});
}

void TestAlarmRules::gatewayAndProbeTakeTheRules() {
    Gated gw(MODEL_RTU, {forDevice(rule("delay=60"))});
    Gateway_Values v;
    v.temperature = 12;
    v.word_11 = quint16((1u << 0) | (1u << 2) | (1u << 15)); // high temperature
    QVERIFY(gw.gateway(0, v).new_alarms.isEmpty());
    // The gate holds back the state as well as the mail: the record stays normal while the delay
    // runs.
    QCOMPARE(gw.record.status, int(STATE_NORMAL));
    QCOMPARE(gw.gateway(60, v).new_alarms, QStringList{"HIGH TEMPERATURE"});

    Gated p(MODEL_PROBE, {forDevice(rule("deadband=0.5 delay=30"))});
    QVERIFY(p.probe(0, 85).new_alarms.isEmpty());
    // 8.5 at 0 starts the delay, and the value may change meanwhile: 9.0 at 30 is still past the
    // limit and raises.
    QCOMPARE(p.probe(30, 90).new_alarms, QStringList{"HIGH TEMPERATURE"});
    QVERIFY(p.probe(60, 79).record.high_latched); // 7.9: within the band
    // The band ends at 8.0 - 0.5, and exactly 7.5 already clears.
    QVERIFY(!p.probe(90, 75).record.high_latched);
}

void TestAlarmRules::bookFollowsLatchesAcrossARestart() {
    Alarm_Book book;
    // The book works from the difference between two records: a latch missing in the first and set
    // in the second is a new alarm.
    Refrigerator_Record before = device(MODEL_COMBINED), after = before;
    Measurement_Record s;
    s.valid_a = s.valid_b = true;
    s.temp_a = 9;
    s.temp_b = -10;
    after.alarm_latch_1 = 0x0010 | 0x0004; // high B, mains failure
    book.Reading(before, after, s, kStart);
    QCOMPARE(book.Open().size(), 2);
    QCOMPARE(book.Open()[0].kind, QString("HIGH TEMPERATURE"));
    QCOMPARE(book.Open()[0].compartment, 2);
    // The alarm belongs to compartment 2, so its value is temp_b and not the 9 degrees of
    // compartment A.
    QCOMPARE(book.Open()[0].raised_value, -10.0);
    QCOMPARE(book.Open()[1].kind, QString("MAINS FAILURE"));
    // Compartment 0 marks an alarm of the whole device, such as the mains failure.
    QCOMPARE(book.Open()[1].compartment, 0);
    // Its peak follows while it stands (the lowest for a low alarm, the highest otherwise).
    s.temp_b = -7;
    // The same record on both sides means that no latch changed, so this reading can only move the
    // peak.
    book.Reading(after, after, s, kStart.addSecs(30));
    s.temp_b = -8;
    book.Reading(after, after, s, kStart.addSecs(60));
    // A high alarm keeps its highest value: the peak rises from -10 to -7 and stays there when -8
    // follows.
    QCOMPARE(book.Open()[0].peak_value, -7.0);
    before = after;
    after.alarm_latch_1 = 0x0010;
    book.Reading(before, after, s, kStart.addSecs(90));
    QCOMPARE(book.Open()[1].cleared_at, kStart.addSecs(90));
    const QVector<QPair<Alarm_Log_Entry, QString>> stored = book.Take_Stored();
    // Two raisings and one clearing; the two readings that only moved the peak added nothing to
    // store.
    QCOMPARE(stored.size(), 3);
    QCOMPARE(stored[2].second, QString("cleared"));
    QCOMPARE(book.Open().size(), 2); // cleared, not acknowledged: still open

    // A restart: the latches start at 0. The high alarm still there is the same alarm; the mains
    // failure's acknowledgement is still owed; a read-back alarm gone by the first reading clears.
    QVector<Alarm_Log_Entry> open = book.Open();
    // No log store runs in this test, so the entries get their IDs here; they show below that the
    // same alarm was taken back.
    for (int i = 0; i < open.size(); ++i)
        open[i].id = i + 1;
    Alarm_Log_Entry door;
    door.id = 3;
    door.device_id = 7;
    door.compartment = 1;
    door.kind = "OPEN DOOR ALARM";
    door.raised_at = kStart;
    open.append(door);
    Alarm_Book again;
    // Load asks this function for the model of each device ID, and -1 stands for a device that is
    // not known.
    again.Load(open, [](qint32 id) { return id == 7 ? int(MODEL_COMBINED) : -1; });
    Refrigerator_Record fresh = device(MODEL_COMBINED), latched = fresh;
    latched.alarm_latch_1 = 0x0010;
    // Going from no latches to the high latch looks like a new alarm; the book must match it with
    // the entry it has loaded.
    again.Reading(fresh, latched, s, kStart.addSecs(600));
    const QVector<Alarm_Log_Entry> now = again.Open();
    // A fourth entry would mean that the standing high alarm had been raised a second time.
    QCOMPARE(now.size(), 3);
    QCOMPARE(now[0].id, qint64(1));
    QVERIFY(now[0].Active());
    QVERIFY(!now[1].Active());
    // The door alarm was loaded as active, but its latch is not set, so it clears at the time of
    // this first reading.
    QCOMPARE(now[2].cleared_at, kStart.addSecs(600));
}

void TestAlarmRules::bookRepeatsAndEscalates() {
    Alarm_Book book;
    const Refrigerator_Record r = device(MODEL_PROBE);
    Refrigerator_Record hot = r;
    // A probe's alarm is kept in its own latch flag and not in the bits used for the controllers
    // above.
    hot.high_latched = true;
    Measurement_Record s;
    s.valid_a = true;
    s.temp_a = 9;
    book.Reading(r, hot, s, kStart);
    book.Offline(r, kStart); // a second alarm of the same device
    book.Take_Stored();
    // The notices carry the ID and the acknowledgement looks the alarm up by it, so both entries
    // need different IDs before Due runs.
    book.Alarms()[0].entry.id = 1;
    book.Alarms()[1].entry.id = 2;
    // Returns the same rule whatever the device and compartment, so the offline alarm repeats as
    // well.
    const auto rules = [](qint32, int) { return rule("repeat=1 escalate=3"); };
    QStringList seen;
    for (int minute = 0; minute <= 4; ++minute) {
        // Asked five seconds after the whole minute, so each repeat is due by the time of the
        // call; at minute 0 nothing is due yet.
        book.Due(kStart.addSecs(minute * 60 + 5), rules);
        for (const Alarm_Book::Notice &n : book.Take_Notices())
            seen << QString("%1:%2:%3:%4").arg(minute).arg(n.entry.id).arg(n.kind).arg(n.to_second_level);
        if (minute == 1) {
            Alarm_Log_Entry acked;
            // Acknowledging takes two steps: this fills a separate entry, and Apply_Acknowledged
            // puts it into the book. Alarm 2 still repeats at minute 1, because Due ran before.
            QVERIFY(book.Acknowledged_Copy(2, "mrossi", "gateway rebooted", kStart.addSecs(70), &acked));
            book.Apply_Acknowledged(acked);
        }
    }
    // Alarm 1 repeats every minute, is escalated at 3 and repeats to the second level after;
    // alarm 2, acknowledged at 1, stops.
    QCOMPARE(seen, (QStringList{"1:1:0:0", "1:2:0:0", "2:1:0:0", "3:1:1:1", "4:1:0:1"}));
    // The repeats are those of minutes 1, 2 and 4; the escalation at minute 3 takes the place of a
    // repeat and is not counted.
    QCOMPARE(book.Alarms()[0].entry.repeats, 3);
    // Alarm 2 is acknowledged, but alarm 1 of the same device is not, and one such alarm is enough
    // to keep the sound on.
    QVERIFY(!book.Quiet(7));
    Alarm_Log_Entry acked;
    QVERIFY(book.Acknowledged_Copy(1, "mrossi", "checked", kStart.addSecs(300), &acked));
    book.Apply_Acknowledged(acked);
    QVERIFY(book.Quiet(7));                  // every active alarm acknowledged: no more sound
    QCOMPARE(book.Take_Notices().size(), 1); // the acknowledgement of an escalated alarm is mailed
    // An alarm can be acknowledged only once, so the first signer and comment are not replaced.
    QVERIFY(!book.Acknowledged_Copy(1, "mrossi", "twice", kStart.addSecs(301), &acked));
}

// Nothing here opens a window, so the test runs without a display.
QTEST_GUILESS_MAIN(TestAlarmRules)
#include "tst_alarm_rules.moc"
