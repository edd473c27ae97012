// test-layer: core
// Decoding, states, latches and texts of one worker result, per model.
#include "supervision/Alarm_Evaluation.h"
#include "supervision/Sample_Header.h"

#include <QtTest>

namespace {

// Seconds are 30 on purpose of the check: every expected header reads "08:05", so a header that
// rounded up or printed seconds would fail. Chart points are compared with this same instant in
// seconds since the epoch.
const QDateTime kTime(QDate(2024, 3, 7), QTime(8, 5, 30));

// The language index selects the wording the tests expect: 0 English, 1 Italian, 2 German. The
// defaults match the literal texts in the tests that call it without arguments.
Evaluation_Context context(int language = 0, const QString &room = "Cella 1") {
    Evaluation_Context c;
    c.language_index = language;
    c.room_name = room;
    c.sample_time = kTime;
    return c;
}

// Only these fields are set, so latches, logs and samples start from the record's own defaults.
// Tests that need an earlier state, such as a latched bit or a lost connection, set it on the
// returned copy.
Refrigerator_Record device(int model, bool doorAlarm = true) {
    Refrigerator_Record r;
    r.name = "Frigo 7";
    r.model = model;
    r.door_alarm_enabled = doorAlarm;
    // Limits are in degrees, whereas the probe's raw input is in tenths: a raw value of 80 sits
    // exactly on this limit.
    r.high_limit = 8.0f;
    r.low_limit = 2.0f;
    return r;
}

// A healthy direct controller: both compartments on, no alarm words, 4.0 / -18.0 degrees.
Direct_Words healthy(Register_Set set) {
    Direct_Words w;
    // The two compartments share one layout, 1000 registers apart. An offset here plus the base
    // gives the number used in the rows: 999 + 24 = 1023 for A and 1999 + 24 = 2023 for B.
    for (int base : {999, 1999}) {
        for (int k : {0, 4, 8, 9, 24, 26, 34, 38, 39, 40, 43, 44, 45, 53, 55, 56, 57, 76, 79})
            w.set(base + k, 0);
    }
    for (int reg : {3000, 3001, 3002, 3003, 3004, 3005, 3014, 3016, 3018, 3020, 3026, 3036, 3038, 3039, 3040})
        w.set(reg, 0);
    // These two words mean "compartment on" and must come after the loop, which has just set them
    // to 0 (999 + 79 = 1078). Left at 0 they would raise DEVICE OFF.
    w.set(1078, 1);
    w.set(2078, 1);
    w.set(999, 40);
    // Temperatures are signed tenths of a degree in an unsigned word: -180 is stored as 0xFF4C and
    // decodes to -18.0.
    w.set(1999, quint16(-180));
    // 0xFFFF in word 3000 is how a device shows that it uses the A-block. Any real temperature,
    // here 40 for 4.0 degrees, makes it an extended one.
    w.set(3000, set == Register_Set::A_Block ? 0xFFFF : 40);
    w.set(3001, quint16(-180));
    return w;
}

// "reg=value,reg=value"; registers 9, 10 and 11 are the gateway's words.
QVector<QPair<int, int>> parse(const QString &assignments) {
    // An empty string yields no pairs, which callers use for a sweep without any alarm condition.
    // A non-empty part must contain '=', since kv[1] is read unchecked.
    QVector<QPair<int, int>> out;
    for (const QString &part : assignments.split(',', Qt::SkipEmptyParts)) {
        const QStringList kv = part.split('=');
        // Base 0 lets a value be written in decimal or as 0x hex, so "11=0x8005" and "3000=45"
        // both work. The register number is plain decimal.
        out.append({kv[0].toInt(), kv[1].toInt(nullptr, 0)});
    }
    return out;
}

// What has to survive from one sweep to the next: the record with its latches and logs, and the
// register choice, which Direct() may change through its reference.
struct Run {
    Refrigerator_Record record;
    Register_Set choice;
};

// Plays one sweep. The words are rebuilt from healthy values on each call, so a condition lasts
// only as long as the caller passes it again. Here set decides what the device sends, while
// run.choice is the choice already in force. Gateway devices use neither.
Evaluation_Result evaluate(Run &run, const QString &condition, Register_Set set) {
    Evaluation_Result res;
    if (run.record.model == MODEL_RTU) {
        Gateway_Values v;
        v.temperature = 5.0f;
        v.setpoint = 4.0f;
        for (const auto &kv : parse(condition)) {
            // Registers 9 and 10 are matched by number; any other number ends up in word_11.
            quint16 &word = kv.first == 9 ? v.word_9 : kv.first == 10 ? v.word_10 : v.word_11;
            word = quint16(kv.second);
        }
        res = Alarm_Evaluation::Gateway(run.record, v, context());
    } else {
        Direct_Words w = healthy(set);
        for (const auto &kv : parse(condition))
            w.set(kv.first, quint16(kv.second));
        res = Alarm_Evaluation::Direct(run.record, w, run.choice, context());
    }
    // The evaluation works on a copy, so its record must be stored back or the latches would be
    // lost before the next sweep. The chart points are appended afterwards, because this
    // assignment would overwrite them.
    run.record = res.record;
    Alarm_Evaluation::Append_To_Chart(run.record, res);
    return res;
}

// Any word number other than 1 selects the second latch word.
quint16 latchWord(const Refrigerator_Record &r, int word) {
    return word == 1 ? r.alarm_latch_1 : r.alarm_latch_2;
}

} // namespace

// Each slot builds its own records and contexts and nothing is kept in the class, so the tests can
// run in any order or singly. A slot ending in _data supplies the rows for the slot of the same
// name, which runs once per row and reads the columns with QFETCH by name and exact type.
class Tst_Alarm_Evaluation : public QObject {
    Q_OBJECT
private slots:
    void latchRows_data();
    void latchRows();
    void otherSetsWordsRaiseNothing();
    void summaryLines_data();
    void summaryLines();
    void sampleHeader_data();
    void sampleHeader();
    void disabledDoorAlarmStoresOpen_data();
    void disabledDoorAlarmStoresOpen();
    void offDeviceStillAnnouncesDoorAndMains();
    void combinedWithOnlyBOn();
    void registerChoiceFollowsLastOnDevice();
    void noChoiceYetLeavesSetRowsAlone();
    void decodingAndSamples();
    void probeLimits_data();
    void probeLimits();
    void offlineRule_data();
    void offlineRule();
    void connectionRestored_data();
    void connectionRestored();
};

// Each row is a single condition on an otherwise healthy device that must raise exactly one text.
// Where a device has two compartments, A and B own separate latch bits, such as 0x0008 and 0x0010
// for high temperature; BLOOD BANK uses the same pairs for Device and Product. Devices with one
// compartment use the A bit.
void Tst_Alarm_Evaluation::latchRows_data() {
    QTest::addColumn<int>("model");
    // The RTU rows carry 0, as the gateway has no register sets.
    QTest::addColumn<int>("set"); // 1 A-block, 2 extended
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("word");
    QTest::addColumn<int>("bit");
    // Expected overall status: 1 normal, 2 alarm, 3 off. A raised text does not always change it:
    // a COMBINED device with one compartment off stays at 1, and so does an RTU device with LOW
    // EVAPORATION ALARM.
    QTest::addColumn<int>("status");

    struct Row {
        const char *cond;
        const char *text;
        int word, bit, status;
    };
    // The condition is part of the row's tag, for example "m0 s2 3014=1", so a failure names the
    // register. A condition should therefore appear once per model and set.
    auto add = [](int model, int set, const QVector<Row> &rows) {
        for (const Row &r : rows) {
            QTest::addRow("m%d s%d %s", model, set, r.cond)
                << model << set << QString(r.cond) << QString::fromUtf8(r.text) << r.word << r.bit
                << r.status;
        }
    };
    // Rows shared by STANDARD and BLOOD BANK, whose texts carry no compartment suffix. Their
    // registers do not depend on the set in use.
    const QVector<Row> tail0 = {
        {"3026=1", "MAINS FAILURE", 1, 0x0004, 2},
        {"1033=1", "COMPRESSOR USE", 1, 0x0080, 2},
        {"1037=1", "DEFROST TIMEOUT ALARM", 1, 0x0200, 2},
        {"1038=1", "HIGH CONDENSER ALARM", 1, 0x0800, 2},
        {"1039=1", "LOW EVAPORATION ALARM", 1, 0x2000, 2},
        {"1042=1", "FAILURE PROBE S1", 2, 0x0001, 2},
        {"1043=1", "FAILURE PROBE S2", 2, 0x0002, 2},
        {"1044=1", "FAILURE PROBE S3", 2, 0x0004, 2},
        {"1052=1", "PROTECTION AGAINST OVERHEATING", 2, 0x0040, 2},
        {"1054=1", "PROTECTION AGAINST FREEZING", 2, 0x0100, 2},
    };
    // STANDARD
    add(0, 2,
        QVector<Row>{{"1075=2", "OPEN DOOR ALARM", 1, 0x0001, 2},
                     {"3014=1", "HIGH TEMPERATURE", 1, 0x0008, 2},
                     {"3016=1", "LOW TEMPERATURE", 1, 0x0020, 2},
                     {"3039=1", "ALTA TEMP. BLACK-OUT", 2, 0x0400, 2},
                     {"3036=1", "HIGH TEMP. DUE TO OPEN DOOR", 2, 0x1000, 2},
                     {"1078=0", "DEVICE OFF", 2, 0x4000, 3}} +
            tail0);
    // Only the four alarms whose register moves with the set are listed. For instance HIGH
    // TEMPERATURE comes from 1023 here and from 3014 in the extended set, yet must use the same
    // latch bit 0x0008.
    add(0, 1,
        {{"1023=1", "HIGH TEMPERATURE", 1, 0x0008, 2},
         {"1025=1", "LOW TEMPERATURE", 1, 0x0020, 2},
         {"1055=1", "ALTA TEMP. BLACK-OUT", 2, 0x0400, 2},
         {"1056=1", "HIGH TEMP. DUE TO OPEN DOOR", 2, 0x1000, 2}});
    // COMBINED
    add(1, 2,
        {{"1075=2", "OPEN DOOR ALARM A", 1, 0x0001, 2},
         {"2075=2", "OPEN DOOR ALARM B", 1, 0x0002, 2},
         {"3014=1", "HIGH TEMPERATURE A", 1, 0x0008, 2},
         {"3016=1", "LOW TEMPERATURE A", 1, 0x0020, 2},
         {"3039=1", "ALTA TEMP. BLACK-OUT A", 2, 0x0400, 2},
         {"3036=1", "HIGH TEMP. DUE TO OPEN DOOR A", 2, 0x1000, 2},
         {"3018=1", "HIGH TEMPERATURE B", 1, 0x0010, 2},
         {"3020=1", "LOW TEMPERATURE B", 1, 0x0040, 2},
         {"3040=1", "ALTA TEMP. BLACK-OUT B", 2, 0x0800, 2},
         {"3038=1", "HIGH TEMP. DUE TO OPEN DOOR B", 2, 0x2000, 2},
         {"1078=0", "DEVICE OFF A", 2, 0x4000, 1},
         {"2078=0", "DEVICE OFF B", 2, 0x8000, 1},
         {"3026=1", "MAINS FAILURE", 1, 0x0004, 2},
         {"1033=1", "COMPRESSOR USE A", 1, 0x0080, 2},
         {"2033=1", "COMPRESSOR USE B", 1, 0x0100, 2},
         {"1037=1", "DEFROST TIMEOUT ALARM A", 1, 0x0200, 2},
         {"2037=1", "DEFROST TIMEOUT ALARM B", 1, 0x0400, 2},
         {"1038=1", "HIGH CONDENSER ALARM A", 1, 0x0800, 2},
         {"2038=1", "HIGH CONDENSER ALARM B", 1, 0x1000, 2},
         {"1039=1", "LOW EVAPORATION ALARM A", 1, 0x2000, 2},
         {"2039=1", "LOW EVAPORATION ALARM B", 1, 0x4000, 2},
         {"1042=1", "FAILURE PROBE S1 A", 2, 0x0001, 2},
         {"1043=1", "FAILURE PROBE S2 A", 2, 0x0002, 2},
         {"1044=1", "FAILURE PROBE S3 A", 2, 0x0004, 2},
         {"2042=1", "FAILURE PROBE S1 B", 2, 0x0008, 2},
         {"2043=1", "FAILURE PROBE S2 B", 2, 0x0010, 2},
         {"2044=1", "FAILURE PROBE S3 B", 2, 0x0020, 2},
         {"1052=1", "PROTECTION AGAINST OVERHEATING A", 2, 0x0040, 2},
         {"2052=1", "PROTECTION AGAINST OVERHEATING B", 2, 0x0080, 2},
         {"1054=1", "PROTECTION AGAINST FREEZING A", 2, 0x0100, 2},
         {"2054=1", "PROTECTION AGAINST FREEZING B", 2, 0x0200, 2}});
    // With the A-block in use, B's alarms come from the same offsets one block higher: 1023 for A,
    // 2023 for B.
    add(1, 1,
        {{"1023=1", "HIGH TEMPERATURE A", 1, 0x0008, 2},
         {"1025=1", "LOW TEMPERATURE A", 1, 0x0020, 2},
         {"1055=1", "ALTA TEMP. BLACK-OUT A", 2, 0x0400, 2},
         {"1056=1", "HIGH TEMP. DUE TO OPEN DOOR A", 2, 0x1000, 2},
         {"2023=1", "HIGH TEMPERATURE B", 1, 0x0010, 2},
         {"2025=1", "LOW TEMPERATURE B", 1, 0x0040, 2},
         {"2055=1", "ALTA TEMP. BLACK-OUT B", 2, 0x0800, 2},
         {"2056=1", "HIGH TEMP. DUE TO OPEN DOOR B", 2, 0x2000, 2}});
    // BLOOD BANK: always the extended registers
    add(2, 2,
        QVector<Row>{{"1075=2", "OPEN DOOR ALARM", 1, 0x0001, 2},
                     {"1078=0", "DEVICE OFF", 2, 0x4000, 3},
                     {"3014=1", "HIGH TEMPERATURE Device", 1, 0x0008, 2},
                     {"3016=1", "LOW TEMPERATURE Device", 1, 0x0020, 2},
                     {"3039=1", "ALTA TEMP. BLACK-OUT Device", 2, 0x0400, 2},
                     {"3036=1", "HIGH TEMP. DUE TO OPEN DOOR Device", 2, 0x1000, 2},
                     {"3018=1", "HIGH TEMPERATURE Product", 1, 0x0010, 2},
                     {"3020=1", "LOW TEMPERATURE Product", 1, 0x0040, 2},
                     {"3040=1", "ALTA TEMP. BLACK-OUT Product", 2, 0x0800, 2},
                     {"3038=1", "HIGH TEMP. DUE TO OPEN DOOR Product", 2, 0x2000, 2}} +
            tail0);
    // RTU: 9 = probe failure bits, 10 = alarm bits, 11 = status bits
    add(3, 0,
        {{"11=0x8005", "HIGH TEMPERATURE", 1, 0x0008, 2},
         {"11=0x8003", "LOW TEMPERATURE", 1, 0x0020, 2},
         {"10=0x8000", "MAINS FAILURE", 1, 0x0004, 2},
         {"11=0x0040", "OPEN DOOR ALARM", 1, 0x0001, 2},
         {"10=0x0008", "COMPRESSOR USE", 1, 0x0080, 2},
         {"10=0x0004", "DEFROST TIMEOUT ALARM", 1, 0x0200, 2},
         {"10=0x0200", "HIGH CONDENSER ALARM", 1, 0x0800, 2},
         {"10=0x0800", "LOW EVAPORATION ALARM", 1, 0x2000, 1},
         {"9=0x0001", "FAILURE PROBE S1", 2, 0x0001, 2},
         {"9=0x0002", "FAILURE PROBE S2", 2, 0x0002, 2},
         {"9=0x0004", "FAILURE PROBE S3", 2, 0x0004, 2}});
}

// Raised once while the condition lasts, cleared by one sweep without it, raised again after.
void Tst_Alarm_Evaluation::latchRows() {
    QFETCH(int, model);
    QFETCH(int, set);
    QFETCH(QString, condition);
    QFETCH(QString, text);
    QFETCH(int, word);
    QFETCH(int, bit);
    QFETCH(int, status);
    // Both 2 and the RTU rows' 0 become Extended; for RTU the value has no effect.
    const Register_Set rs = set == 1 ? Register_Set::A_Block : Register_Set::Extended;
    Run run{device(model), rs};

    // First sweep with the condition: the alarm is announced, latched, mailed and logged together.
    Evaluation_Result first = evaluate(run, condition, rs);
    QCOMPARE(first.new_alarms, QStringList{text});
    QCOMPARE(int(latchWord(run.record, word) & bit), bit);
    QCOMPARE(run.record.status, status);
    // A mail is the summary line followed by one entry per new alarm, so a single alarm gives two.
    QCOMPARE(first.mail_texts.size(), 2);
    QCOMPARE(first.mail_texts[1], text);
    QCOMPARE(run.record.event_log, QStringList{"7.3.2024 - 08:05 - " + text});
    // Each event goes to the full log and to the pending list alike. Nothing empties the pending
    // list in this test, so the two stay equal.
    QCOMPARE(run.record.pending_events, run.record.event_log);

    // The set latch bit keeps the second and third sweeps silent although the condition still
    // holds.
    QVERIFY(evaluate(run, condition, rs).new_alarms.isEmpty());
    QVERIFY(evaluate(run, condition, rs).mail_texts.isEmpty());

    // An empty condition is a healthy sweep. It must clear the bit and bring the status back to 1
    // without announcing anything.
    QVERIFY(evaluate(run, QString(), rs).new_alarms.isEmpty());
    QCOMPARE(int(latchWord(run.record, word) & bit), 0);
    QCOMPARE(run.record.status, 1);

    QCOMPARE(evaluate(run, condition, rs).new_alarms, QStringList{text});
    // Two entries after five sweeps: one per raise. Neither the repeats nor the clearing writes an
    // event.
    QCOMPARE(run.record.event_log.size(), 2);
}

void Tst_Alarm_Evaluation::otherSetsWordsRaiseNothing() {
    // Extended set in use: the A-block alarm words are not the alarm words.
    Run run{device(MODEL_STANDARD), Register_Set::Extended};
    // The set in use and the set the device reports agree, so only the alarm words of the wrong
    // set are under test. The status check also catches a word that is wrongly counted as an alarm
    // without raising a text.
    Evaluation_Result r = evaluate(run, "1023=1,1025=1,1055=1,1056=1", Register_Set::Extended);
    QVERIFY(r.new_alarms.isEmpty());
    QCOMPARE(run.record.status, 1);
    // And the other way round.
    Run run2{device(MODEL_COMBINED), Register_Set::A_Block};
    r = evaluate(run2, "3014=1,3016=1,3039=1,3036=1,3018=1,3020=1,3040=1,3038=1", Register_Set::A_Block);
    QVERIFY(r.new_alarms.isEmpty());
    QCOMPARE(run2.record.status, 1);
}

// The mail column holds the whole expected list: the summary line first, then the alarm texts in
// the order they are raised. Double and trailing blanks in the summaries are part of the
// comparison.
void Tst_Alarm_Evaluation::summaryLines_data() {
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QStringList>("mail");

    // The same header starts the summary line and the event, but not the alarm texts inside the
    // mail.
    const QString h = "7.3.2024 - 08:05 - ";
    QTest::newRow("standard en") << 0 << 0 << "1075=2,3000=45"
                                 << QStringList{
                                        h + "Room: Cella 1 - Refrigerator: Frigo 7 - Temperature: 4.5 C",
                                        "OPEN DOOR ALARM"};
    // For an off device the word OFF takes the place of the number, while the unit after it stays.
    QTest::newRow("standard off it") << 0 << 1 << "1078=0"
                                     << QStringList{
                                            h + "Stanza: Cella 1 - Frigorifero: Frigo 7 - Temperatura: OFF C",
                                            "DISPOSITIVO OFF"};
    QTest::newRow("combined A off de")
        << 1 << 2 << "1078=0"
        << QStringList{
               h + "Raum: Cella 1 - Kuhlschrank: Frigo 7 - Temperatur 1: OFF C  - Temperatur 2: -18.0 C ",
               QString::fromUtf8("GERÄT AUS A")};
    // 0xFFCE is -50 as a signed word, hence -5.0 C.
    QTest::newRow("combined both on en")
        << 1 << 0 << "3026=1,3000=0xFFCE"
        << QStringList{
               h + "Room: Cella 1 - Refrigerator: Frigo 7 - Temperature 1: -5.0 C  - Temperature 2: -18.0 C ",
               "MAINS FAILURE"};
    // Each compartment that is off raises its own text, in contrast to BLOOD BANK, where one
    // DEVICE OFF covers both temperatures shown as OFF.
    QTest::newRow("combined both off it")
        << 1 << 1 << "1078=0,2078=0"
        << QStringList{
               h + "Stanza: Cella 1 - Frigorifero: Frigo 7 - Temperatura 1: OFF C  - Temperatura 2: OFF C ",
               "DISPOSITIVO OFF A", "DISPOSITIVO OFF B"};
    // Word 3001 is the product temperature on this model: 35 becomes 3.5 C, beside the device
    // temperature 4.0 C from word 3000.
    QTest::newRow("blood bank de") << 2 << 2 << "3018=1,3001=35"
                                   << QStringList{
                                          h + "Raum: Cella 1 - Kuhlschrank: Frigo 7 - Temperatur: 4.0 C  "
                                              "Produkt: 3.5 C",
                                          "HOHE TEMPERATUR Produkt"};
    QTest::newRow("blood bank it")
        << 2 << 1 << "3018=1"
        << QStringList{h + "Stanza: Cella 1 - Frigorifero: Frigo 7 - Temperatura: 4.0 C  Prodotto: -18.0 C",
                       "ALTA TEMPERATURA Prodotto"};
    QTest::newRow("blood bank device en")
        << 2 << 0 << "3016=1"
        << QStringList{h + "Room: Cella 1 - Refrigerator: Frigo 7 - Temperature: 4.0 C  Product: -18.0 C",
                       "LOW TEMPERATURE Device"};
    QTest::newRow("blood bank device de")
        << 2 << 2 << "3016=1"
        << QStringList{h + "Raum: Cella 1 - Kuhlschrank: Frigo 7 - Temperatur: 4.0 C  Produkt: -18.0 C",
                       QString::fromUtf8("NIEDRIGE TEMPERATUR Gerät")};
    QTest::newRow("blood bank off en")
        << 2 << 0 << "1078=0"
        << QStringList{h + "Room: Cella 1 - Refrigerator: Frigo 7 - Temperature: OFF C  Product: OFF C",
                       "DEVICE OFF"};
    QTest::newRow("rtu it") << 3 << 1 << "10=0x0008"
                            << QStringList{h + "Stanza: Cella 1 - Frigorifero: Frigo 7 - Temperatura: 5.0 C",
                                           "IMPIEGO COMPRESSORE"};
    QTest::newRow("rtu de") << 3 << 2 << "10=0x0004"
                            << QStringList{h + "Raum: Cella 1 - Kuhlschrank: Frigo 7 - Temperatur: 5.0 C",
                                           "STROMVERSORGUNG"};
}

// Calls the evaluation directly, because the evaluate() helper has no language parameter and works
// with the default context.
void Tst_Alarm_Evaluation::summaryLines() {
    QFETCH(int, model);
    QFETCH(int, language);
    QFETCH(QString, condition);
    QFETCH(QStringList, mail);
    Refrigerator_Record r = device(model);
    Evaluation_Result res;
    if (model == MODEL_RTU) {
        Gateway_Values v;
        v.temperature = 5.0f;
        // Takes only the first assignment and puts its value in word_10 whatever register it
        // names, so RTU rows here must hold a single "10=..." condition.
        v.word_10 = quint16(parse(condition)[0].second);
        res = Alarm_Evaluation::Gateway(r, v, context(language));
    } else {
        Direct_Words w = healthy(Register_Set::Extended);
        for (const auto &kv : parse(condition))
            w.set(kv.first, quint16(kv.second));
        Register_Set choice = Register_Set::Extended;
        res = Alarm_Evaluation::Direct(r, w, choice, context(language));
    }
    QCOMPARE(res.mail_texts, mail);
    // The event is logged in the same language as the mail. mail[1] exists because each row raises
    // at least one alarm.
    QCOMPARE(res.record.event_log.first(), "7.3.2024 - 08:05 - " + mail[1]);
}

// Day and month are written without a leading zero, hour and minute with two digits. The last two
// rows sit on either side of that padding limit: 9 becomes "09" and 10 stays "10".
void Tst_Alarm_Evaluation::sampleHeader_data() {
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("header");
    QTest::newRow("example") << kTime << "7.3.2024 - 08:05 - ";
    QTest::newRow("two digits") << QDateTime(QDate(2025, 12, 31), QTime(23, 59)) << "31.12.2025 - 23:59 - ";
    QTest::newRow("midnight") << QDateTime(QDate(2024, 11, 5), QTime(0, 0)) << "5.11.2024 - 00:00 - ";
    QTest::newRow("nine, ten") << QDateTime(QDate(2026, 1, 1), QTime(9, 10)) << "1.1.2026 - 09:10 - ";
    QTest::newRow("ten, nine") << QDateTime(QDate(2026, 1, 1), QTime(10, 9)) << "1.1.2026 - 10:09 - ";
}

void Tst_Alarm_Evaluation::sampleHeader() {
    QFETCH(QDateTime, time);
    QFETCH(QString, header);
    QCOMPARE(Sample_Header(time), header);
}

// The door word 2 means open with alarm and 1 just open. The gateway uses separate bits of word
// 11: 0x0020 for open and 0x0040 for the alarm, so 0x0060 sets both.
void Tst_Alarm_Evaluation::disabledDoorAlarmStoresOpen_data() {
    QTest::addColumn<int>("model");
    QTest::addColumn<QString>("condition");
    QTest::newRow("standard") << 0 << "1075=2";
    QTest::newRow("combined") << 1 << "1075=2,2075=2";
    QTest::newRow("blood bank") << 2 << "1075=2";
    QTest::newRow("rtu") << 3 << "11=0x0060";
}

// With the door alarm disabled, the alarm state is reduced to plain "open" (2 becomes 1) in both
// the record and the stored sample. No latch bit is set and the status stays normal.
void Tst_Alarm_Evaluation::disabledDoorAlarmStoresOpen() {
    QFETCH(int, model);
    QFETCH(QString, condition);
    Run run{device(model, false), Register_Set::Extended};
    const Evaluation_Result res = evaluate(run, condition, Register_Set::Extended);
    QVERIFY(res.new_alarms.isEmpty());
    QCOMPARE(run.record.status, 1);
    QCOMPARE(run.record.last_door_a, 1);
    QCOMPARE(run.record.pending_measurements.last().door_a, 1);
    if (model == MODEL_COMBINED)
        QCOMPARE(run.record.last_door_b, 1);
    QCOMPARE(run.record.alarm_latch_1, quint16(0));
}

void Tst_Alarm_Evaluation::offDeviceStillAnnouncesDoorAndMains() {
    Run run{device(MODEL_STANDARD), Register_Set::Extended};
    const Evaluation_Result res = evaluate(run, "1078=0,1075=2,3026=1", Register_Set::Extended);
    // The order is fixed: door, then device off, then mains. The list comparison fails if it
    // changes.
    QCOMPARE(res.new_alarms, (QStringList{"OPEN DOOR ALARM", "DEVICE OFF", "MAINS FAILURE"}));
    // An alarm outweighs "off" in the overall status: DEVICE OFF alone gives 3, but with door and
    // mains alarms the result is 2.
    QCOMPARE(run.record.status, 2);
    // An off STANDARD device gives no sample and keeps its last values.
    QVERIFY(run.record.pending_measurements.isEmpty());
    QVERIFY(run.record.chart_temp_a.isEmpty());
    QCOMPARE(run.record.status_a, 2);

    // No register choice has been made, yet the device is evaluated normally, since this model
    // does not depend on it.
    Run bank{device(MODEL_BLOOD_BANK), Register_Set::None};
    const Evaluation_Result b = evaluate(bank, "1078=0,1075=2,3026=1", Register_Set::Extended);
    QCOMPARE(b.new_alarms, (QStringList{"OPEN DOOR ALARM", "DEVICE OFF", "MAINS FAILURE"}));
    QCOMPARE(bank.record.status, 2);
    QCOMPARE(bank.record.status_a, 3); // compartment states stay off
    // Unlike STANDARD, an off BLOOD BANK device still stores a sample; only the chart stays empty.
    QCOMPARE(bank.record.pending_measurements.size(), 1);
    QVERIFY(bank.record.chart_temp_a.isEmpty());
}

void Tst_Alarm_Evaluation::combinedWithOnlyBOn() {
    Run run{device(MODEL_COMBINED), Register_Set::Extended};
    const Evaluation_Result res = evaluate(run, "1078=0,3001=0xFF4C", Register_Set::Extended);
    // One running compartment is enough to keep the overall status at 1, while status_a shows 3
    // for the part that is off.
    QCOMPARE(run.record.status, 1);
    QCOMPARE(run.record.status_a, 3);
    QCOMPARE(run.record.status_b, 1);
    QVERIFY(res.mail_texts[0].endsWith(" - Temperature 1: OFF C  - Temperature 2: -18.0 C "));
    // The sample is kept in any case; chart points only for the compartment that is on.
    QCOMPARE(run.record.pending_measurements.size(), 1);
    QVERIFY(!run.record.pending_measurements[0].valid_a);
    QVERIFY(run.record.pending_measurements[0].valid_b);
    QVERIFY(run.record.chart_temp_a.isEmpty());
    QCOMPARE(run.record.chart_temp_b.values(), QVector<double>{-18.0});
    // Chart times are seconds since the epoch held as doubles, one for each value.
    QCOMPARE(run.record.chart_temp_b.times(), QVector<double>{double(kTime.toSecsSinceEpoch())});
}

// Word 3000 of whichever STANDARD or COMBINED device reported A on last decides for everybody.
void Tst_Alarm_Evaluation::registerChoiceFollowsLastOnDevice() {
    Register_Set choice = Register_Set::None;
    Refrigerator_Record other = device(MODEL_STANDARD);
    Direct_Words ablock = healthy(Register_Set::A_Block);
    // The extended registers are marked unused by 0xFFFF in word 3000, so this call turns the
    // choice from None to A_Block.
    Alarm_Evaluation::Direct(other, ablock, choice, context());
    QCOMPARE(choice, Register_Set::A_Block);

    // An off COMBINED device: B from 1999, limits and alarms from the A and B blocks.
    Refrigerator_Record offDevice = device(MODEL_COMBINED);
    // Both sets get different values so that the result shows which one was read: B is 3.3 from
    // 1999 or 7.7 from 3001, and A's high limit is 8.0 from 1007 or 12.0 from 3002. The high alarm
    // of B is set in both sets, so its text appears either way. Word 3000 holds 40, which would
    // select Extended if A were on.
    Direct_Words w = healthy(Register_Set::Extended);
    w.set(1078, 0);
    w.set(1999, 33);
    w.set(3001, 77);
    w.set(1007, 80);
    w.set(3002, 120);
    w.set(2023, 1);
    w.set(3018, 1);
    Evaluation_Result res = Alarm_Evaluation::Direct(offDevice, w, choice, context());
    QCOMPARE(choice, Register_Set::A_Block); // an off device does not choose
    QCOMPARE(res.record.last_temp_b, 3.3f);
    QCOMPARE(res.record.alarm_high_a, 8.0f);
    QCOMPARE(res.new_alarms, (QStringList{"HIGH TEMPERATURE B", "DEVICE OFF A"}));

    // Another device with the extended block answers: the same off device now reads the other set.
    Alarm_Evaluation::Direct(other, healthy(Register_Set::Extended), choice, context());
    QCOMPARE(choice, Register_Set::Extended);
    // A fresh record is used because the latches set in the previous evaluation would suppress the
    // same two texts.
    res = Alarm_Evaluation::Direct(device(MODEL_COMBINED), w, choice, context());
    QCOMPARE(res.record.last_temp_b, 7.7f);
    QCOMPARE(res.record.alarm_high_a, 12.0f);
    QCOMPARE(res.new_alarms, (QStringList{"HIGH TEMPERATURE B", "DEVICE OFF A"}));

    // BLOOD BANK devices neither choose nor follow.
    Direct_Words bank = healthy(Register_Set::A_Block);
    // Word 3000 is 0xFFFF here, which would switch the choice to A_Block if this model took part
    // in it.
    Alarm_Evaluation::Direct(device(MODEL_BLOOD_BANK), bank, choice, context());
    QCOMPARE(choice, Register_Set::Extended);
}

void Tst_Alarm_Evaluation::noChoiceYetLeavesSetRowsAlone() {
    Register_Set choice = Register_Set::None;
    Refrigerator_Record r = device(MODEL_COMBINED);
    // The bit is set while both possible alarm words, 2023 and 3018, are 0. It must survive,
    // because without a choice no word is taken as proof that the alarm has ended.
    r.alarm_latch_1 = 0x0010; // "HIGH TEMPERATURE B" announced before
    Direct_Words w = healthy(Register_Set::Extended);
    // With A off the device cannot make a choice itself, so None remains in force for the whole
    // evaluation.
    w.set(1078, 0);
    w.set(1999, 21);
    w.set(1007, 55);
    w.set(3002, 99);
    w.set(2025, 1);
    w.set(3020, 1);
    // Two different fallbacks meet here. Values are read from the A and B blocks (1999 = 21 gives
    // 2.1, 1007 = 55 gives 5.5, not 9.9 from 3002), but the set-dependent alarms are skipped:
    // neither 2025 nor 3020 raises a low temperature.
    const Evaluation_Result res = Alarm_Evaluation::Direct(r, w, choice, context());
    QCOMPARE(choice, Register_Set::None);
    QCOMPARE(res.new_alarms, QStringList{"DEVICE OFF A"});
    QCOMPARE(res.record.alarm_latch_1, quint16(0x0010));
    QCOMPARE(res.record.last_temp_b, 2.1f);
    QCOMPARE(res.record.alarm_high_a, 5.5f);
    QCOMPARE(res.record.status_b, 1);
}

void Tst_Alarm_Evaluation::decodingAndSamples() {
    Register_Set choice = Register_Set::None;
    Direct_Words w = healthy(Register_Set::Extended);
    // Each word gets its own value, so swapped registers would show. The extended limits alternate
    // between compartments: 3002 and 3003 are the high limits of A and B, 3004 and 3005 the low
    // ones.
    w.set(3000, quint16(-185));
    w.set(3001, 36);
    w.set(3002, quint16(-150));
    w.set(3004, quint16(-220));
    w.set(3003, 60);
    w.set(3005, 20);
    w.set(1003, quint16(-200));
    w.set(2003, 40);
    w.set(1075, 1);
    // The choice starts as None, yet A reads -18.5 from 3000 rather than 4.0 from 999. A device
    // that is on therefore sets the choice before its own values are decoded.
    const Evaluation_Result c = Alarm_Evaluation::Direct(device(MODEL_COMBINED), w, choice, context());
    Refrigerator_Record r = c.record;
    Alarm_Evaluation::Append_To_Chart(r, c);
    QCOMPARE(r.last_temp_a, -18.5f);
    QCOMPARE(r.last_temp_b, 3.6f);
    QCOMPARE(r.alarm_high_a, -15.0f);
    QCOMPARE(r.alarm_low_a, -22.0f);
    QCOMPARE(r.alarm_high_b, 6.0f);
    QCOMPARE(r.alarm_low_b, 2.0f);
    QCOMPARE(r.setpoint_a, -20.0f);
    QCOMPARE(r.setpoint_b, 4.0f);
    QCOMPARE(r.last_door_a, 1);
    QCOMPARE(r.last_time, kTime);
    QVERIFY(r.valid_a && r.valid_b);
    QCOMPARE(r.chart_door_a.values(), QVector<double>{1.0});
    QCOMPARE(r.pending_measurements.size(), 1);
    QCOMPARE(r.pending_measurements[0].temp_a, -18.5f);
    // Without a new alarm there is no mail at all, not even the summary line.
    QVERIFY(c.mail_texts.isEmpty());

    Gateway_Values v;
    // Gateway temperatures arrive in degrees already and are stored without dividing by ten.
    v.temperature = -3.5f;
    v.setpoint = -4.0f;
    v.word_11 = 0x0020; // door open, no alarm
    const Evaluation_Result g = Alarm_Evaluation::Gateway(device(MODEL_RTU), v, context());
    QCOMPARE(g.record.last_temp_a, -3.5f);
    QCOMPARE(g.record.setpoint_a, -4.0f);
    QCOMPARE(g.record.last_door_a, 1);
    QCOMPARE(g.record.status, 1);
    // An RTU device has a single compartment, so B's state stays 0.
    QCOMPARE(g.record.status_b, 0);
    QVERIFY(g.new_alarms.isEmpty());
    // Status bit 1 alone is an alarm state without a text.
    v.word_11 = 0x0002;
    const Evaluation_Result g2 = Alarm_Evaluation::Gateway(device(MODEL_RTU), v, context());
    QCOMPARE(g2.record.status, 2);
    QVERIFY(g2.new_alarms.isEmpty());
}

// Raw values are tenths of a degree, and the limits themselves count as normal: 80 is 8.0 and
// raises nothing, 81 is 8.1 and does.
void Tst_Alarm_Evaluation::probeLimits_data() {
    QTest::addColumn<float>("raw");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("status");
    QTest::newRow("at high limit") << 80.0f << QStringList{} << 1;
    QTest::newRow("at low limit") << 20.0f << QStringList{} << 1;
    QTest::newRow("above") << 81.0f << QStringList{"HIGH TEMPERATURE"} << 2;
    QTest::newRow("below") << 19.0f << QStringList{"LOW TEMPERATURE"} << 2;
    QTest::newRow("negative") << -100.0f << QStringList{"LOW TEMPERATURE"} << 2;
}

void Tst_Alarm_Evaluation::probeLimits() {
    QFETCH(float, raw);
    QFETCH(QStringList, texts);
    QFETCH(int, status);
    Refrigerator_Record r = device(MODEL_PROBE); // limits 2.0 .. 8.0
    Evaluation_Result res = Alarm_Evaluation::Probe(r, raw, context());
    QCOMPARE(res.new_alarms, texts);
    QCOMPARE(res.record.status, status);
    QCOMPARE(res.record.last_temp_a, raw / 10.0f);
    // Normal values end here, since they produce no mail line to index and no latch to follow.
    if (texts.isEmpty())
        return;
    QCOMPARE(res.mail_texts[0],
             QString::asprintf("7.3.2024 - 08:05 - Room: Cella 1 - Refrigerator: Frigo 7 - "
                               "Temperature: %.1f C",
                               double(raw / 10.0f)));
    // Latched while it lasts, free again after one normal value.
    res = Alarm_Evaluation::Probe(res.record, raw, context());
    QVERIFY(res.new_alarms.isEmpty());
    // 50 is 5.0 degrees, between the limits, which frees the latch. Probes keep two flags for this
    // instead of bits in the latch words.
    res = Alarm_Evaluation::Probe(res.record, 50.0f, context());
    QVERIFY(!res.record.high_latched && !res.record.low_latched);
    QCOMPARE(Alarm_Evaluation::Probe(res.record, raw, context()).new_alarms, texts);
}

// The OFFLINE mail needs three things: the setting, a device still marked as seen, and a silence
// of at least 600 seconds. The limit is inclusive, as the 599 and 600 rows show.
void Tst_Alarm_Evaluation::offlineRule_data() {
    QTest::addColumn<bool>("setting");
    QTest::addColumn<bool>("seen");
    QTest::addColumn<int>("silentFor");
    QTest::addColumn<bool>("queued");
    QTest::addColumn<bool>("lostBefore"); // "Connection lost" already written in this outage
    QTest::newRow("599 s") << true << true << 599 << false << false;
    QTest::newRow("600 s") << true << true << 600 << true << false;
    QTest::newRow("600 s, lost already written") << true << true << 600 << true << true;
    QTest::newRow("already told") << true << false << 5000 << false << true;
    QTest::newRow("setting off") << false << true << 5000 << false << false;
}

void Tst_Alarm_Evaluation::offlineRule() {
    QFETCH(bool, setting);
    QFETCH(bool, seen);
    QFETCH(int, silentFor);
    QFETCH(bool, queued);
    QFETCH(bool, lostBefore);
    Refrigerator_Record r = device(MODEL_COMBINED);
    r.connection_lost = lostBefore;
    // States start as alarm so that their reset to 0 is visible. The latch and last temperature
    // are set to show the opposite: they must outlive the outage. A kept latch means an alarm that
    // still lasts is not announced again when the device answers.
    r.status = r.status_a = r.status_b = 2;
    r.alarm_latch_1 = 0x0008;
    r.last_temp_a = 9.5f;
    // The two numbers are the time of the last answer and the current time in seconds, so only
    // their difference, silentFor, matters.
    const Offline_Result res =
        Alarm_Evaluation::Offline(r, seen, 1000, 1000 + silentFor, setting, context(1, ""));
    QCOMPARE(res.record.status, 0);
    QCOMPARE(res.record.status_a, 0);
    QCOMPARE(res.record.status_b, 0);
    QCOMPARE(res.record.alarm_latch_1, quint16(0x0008));
    QCOMPARE(res.record.last_temp_a, 9.5f);
    QCOMPARE(res.queued, queued);
    // The seen mark is dropped only when the message is queued, which limits it to one per outage.
    // If the setting is off, the mark stays.
    QCOMPARE(res.seen, seen && !queued);
    QVERIFY(res.record.connection_lost);
    // The first failure of an outage is an event whatever the mail settings say.
    QStringList events;
    // "Connection lost" is written at once, without waiting for the 600 seconds, and only if the
    // flag was not already set. In the plain 600 s row it therefore comes before OFFLINE, giving
    // two events.
    if (!lostBefore)
        events << "7.3.2024 - 08:05 - Connessione persa";
    if (queued) {
        QCOMPARE(res.mail_texts, QStringList{"7.3.2024 - 08:05 - Stanza:  - Frigorifero: Frigo 7 - OFFLINE"});
        events << "7.3.2024 - 08:05 - OFFLINE";
    } else {
        QVERIFY(res.mail_texts.isEmpty());
    }
    QCOMPARE(res.record.event_log, events);
    QCOMPARE(res.record.pending_events, events);
}

void Tst_Alarm_Evaluation::connectionRestored_data() {
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("restored");
    QTest::newRow("STANDARD, English")
        << int(MODEL_STANDARD) << 0 << "7.3.2024 - 08:05 - Connection restored";
    QTest::newRow("COMBINED, Italian")
        << int(MODEL_COMBINED) << 1 << "7.3.2024 - 08:05 - Connessione ripristinata";
    QTest::newRow("BLOOD BANK, German")
        << int(MODEL_BLOOD_BANK) << 2 << "7.3.2024 - 08:05 - Verbindung wiederhergestellt";
    QTest::newRow("RTU") << int(MODEL_RTU) << 0 << "7.3.2024 - 08:05 - Connection restored";
    QTest::newRow("PROBE") << int(MODEL_PROBE) << 0 << "7.3.2024 - 08:05 - Connection restored";
}

// The first answer after "Connection lost" says the connection is back, before anything that
// answer raises; the answers after it say nothing more.
void Tst_Alarm_Evaluation::connectionRestored() {
    QFETCH(int, model);
    QFETCH(int, language);
    QFETCH(QString, restored);
    Refrigerator_Record r = device(model);
    // An existing entry proves that the new event is appended after older ones in both lists.
    r.event_log = QStringList{"earlier"};
    r.pending_events = QStringList{"earlier"};
    r.connection_lost = true;
    // Hides the file's evaluate() inside this test, because here the language varies and probes
    // are included. It returns the result without storing it, so the caller must pass first.record
    // on to continue the same outage.
    auto evaluate = [&](const Refrigerator_Record &in) {
        Register_Set choice = Register_Set::None;
        if (model == MODEL_RTU) {
            Gateway_Values v;
            v.temperature = 4;
            return Alarm_Evaluation::Gateway(in, v, context(language));
        }
        if (model == MODEL_PROBE) // 40.0 C: above the probe's limit, a new alarm
            return Alarm_Evaluation::Probe(in, 400, context(language));
        return Alarm_Evaluation::Direct(in, Direct_Words(), choice, context(language));
    };
    const Evaluation_Result first = evaluate(r);
    QVERIFY(!first.record.connection_lost);
    QCOMPARE(first.record.event_log.value(0), QStringLiteral("earlier"));
    // value() returns an empty string for a missing index, so an absent event shows up as a failed
    // comparison instead of an out-of-range access.
    QCOMPARE(first.record.event_log.value(1), restored);
    QCOMPARE(first.record.pending_events.value(1), restored);
    // The expected size is the old entry, the restored event and one event per new alarm. Together
    // with the check of index 1, this places the restored text ahead of the alarms.
    QCOMPARE(first.record.event_log.size(), 2 + first.new_alarms.size());
    if (model == MODEL_PROBE)
        QCOMPARE(first.new_alarms.size(), 1);
    const Evaluation_Result second = evaluate(first.record);
    // mid(19) cuts off the header "7.3.2024 - 08:05 - ", which is 19 characters, and leaves the
    // wording. One match after two answers means the second added none.
    QCOMPARE(second.record.event_log.filter(restored.mid(19)).size(), 1);
}

// Runs the tests without creating an application object. The .moc include below is needed because
// the Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(Tst_Alarm_Evaluation)
#include "tst_alarm_evaluation.moc"
