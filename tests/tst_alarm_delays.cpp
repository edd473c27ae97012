// test-layer: core
// The alarm rules as a site sets them: what the checks refuse and name, and the configuration
// file's alarm rules section read back as written or refused when damaged.
#include "storage/Alarm_Rule_Check.h"
#include "storage/Alarm_Rules_Section.h"
#include "storage/Config_Check.h"

#include <QDataStream>
#include <QtTest>

#include <limits>

// Checks alarm rules at three levels, a single rule, a list of rules against its devices and a
// whole configuration, and then the byte section that carries them in a file. The tests build
// rules by hand, spoil one thing at a time and compare the field, index or message that comes
// back. The section tests encode rules, damage the bytes and decode them again, so they rely on
// the exact layout that the last test spells out. The metatype declarations must precede the test
// tables, whose columns carry rules and fields as variants.
Q_DECLARE_METATYPE(Alarm_Rule)
Q_DECLARE_METATYPE(Alarm_Rule_Check::Field)

namespace {
// Sets only the two keys and leaves the other members at their defaults, which the first table row
// expects to pass, so each test needs to change only what it is about.
Alarm_Rule rule(qint32 device, int compartment) {
    Alarm_Rule r;
    r.device_id = device;
    r.compartment = compartment;
    return r;
}
} // namespace

class Alarm_Delays_Test : public QObject {
    Q_OBJECT
private slots:
    // The distance is that between the two limits in °C, with 0 standing for limits that are not
    // known. The expected value is the first field refused, or NONE.
    void check_data() {
        QTest::addColumn<Alarm_Rule>("rule");
        QTest::addColumn<double>("distance");
        QTest::addColumn<Alarm_Rule_Check::Field>("expected");
        using C = Alarm_Rule_Check;
        Alarm_Rule r = rule(7, 1);
        QTest::newRow("all zero") << r << 10.0 << C::NONE;
        // Every field is in use and still fits the others: 3600 s within a window of 86400 s, and
        // a deadband of 1 below the distance of 6.
        Alarm_Rule vaccine = r;
        vaccine.on_delay_s = 36000;
        vaccine.cumulative_s = 3600;
        vaccine.cumulative_window_s = 86400;
        vaccine.deadband = 1;
        vaccine.door_grace_s = 120;
        vaccine.startup_grace_s = 600;
        vaccine.repeat_min = 30;
        vaccine.escalate_min = 60;
        vaccine.own_limits = true;
        QTest::newRow("a vaccine fridge's rules") << vaccine << 6.0 << C::NONE;
        // Works on a copy of the plain rule, so a change made for one row cannot leak into the
        // next.
        auto with = [&](std::function<void(Alarm_Rule &)> f) {
            Alarm_Rule x = r;
            f(x);
            return x;
        };
        QTest::newRow("negative on-delay")
            << with([](Alarm_Rule &x) { x.on_delay_s = -1; }) << 10.0 << C::ON_DELAY;
        // The bound is inclusive: one second more is refused, while the maximum itself passes in
        // the next row.
        QTest::newRow("on-delay beyond a month")
            << with([](Alarm_Rule &x) { x.on_delay_s = C::kMaxSeconds + 1; }) << 10.0 << C::ON_DELAY;
        QTest::newRow("on-delay a month exactly")
            << with([](Alarm_Rule &x) { x.on_delay_s = C::kMaxSeconds; }) << 10.0 << C::NONE;
        QTest::newRow("negative cumulative")
            << with([](Alarm_Rule &x) { x.cumulative_s = -5; }) << 10.0 << C::CUMULATIVE;
        // The cumulative time of 600 is valid by itself, so the window left at its default is
        // blamed instead.
        QTest::newRow("cumulative without a window")
            << with([](Alarm_Rule &x) { x.cumulative_s = 600; }) << 10.0 << C::CUMULATIVE_WINDOW;
        // A window of 599 cannot hold 600 s and is refused, while an equal window passes in the
        // next row.
        QTest::newRow("window shorter than cumulative") << with([](Alarm_Rule &x) {
            x.cumulative_s = 600;
            x.cumulative_window_s = 599;
        }) << 10.0 << C::CUMULATIVE_WINDOW;
        QTest::newRow("window as long as cumulative") << with([](Alarm_Rule &x) {
            x.cumulative_s = 600;
            x.cumulative_window_s = 600;
        }) << 10.0 << C::NONE;
        QTest::newRow("a window alone is harmless")
            << with([](Alarm_Rule &x) { x.cumulative_window_s = 600; }) << 10.0 << C::NONE;
        QTest::newRow("negative deadband")
            << with([](Alarm_Rule &x) { x.deadband = -0.1; }) << 10.0 << C::DEADBAND;
        // Unlike the window, the deadband must be strictly smaller: 2 against a distance of 2
        // fails and 1.9 passes.
        QTest::newRow("deadband as wide as the limits")
            << with([](Alarm_Rule &x) { x.deadband = 2; }) << 2.0 << C::DEADBAND;
        QTest::newRow("deadband just inside the limits")
            << with([](Alarm_Rule &x) { x.deadband = 1.9; }) << 2.0 << C::NONE;
        // A distance of 0 must not be taken as a real width, or every deadband would be refused
        // here.
        QTest::newRow("limits unknown: any sane deadband")
            << with([](Alarm_Rule &x) { x.deadband = 5; }) << 0.0 << C::NONE;
        // NaN compares false with any number, so plain range comparisons can let it through unless
        // they are written to require a value inside the range.
        QTest::newRow("deadband not a number")
            << with([](Alarm_Rule &x) { x.deadband = std::numeric_limits<double>::quiet_NaN(); }) << 10.0
            << C::DEADBAND;
        // With the limits unknown there is no distance to stop an infinite value, so the
        // deadband's own range has to.
        QTest::newRow("deadband infinite, limits unknown")
            << with([](Alarm_Rule &x) { x.deadband = std::numeric_limits<double>::infinity(); }) << 0.0
            << C::DEADBAND;
        QTest::newRow("negative door grace")
            << with([](Alarm_Rule &x) { x.door_grace_s = -1; }) << 10.0 << C::DOOR_GRACE;
        QTest::newRow("negative start-up grace")
            << with([](Alarm_Rule &x) { x.startup_grace_s = -1; }) << 10.0 << C::STARTUP_GRACE;
        QTest::newRow("repeat beyond a month")
            << with([](Alarm_Rule &x) { x.repeat_min = C::kMaxMinutes + 1; }) << 10.0 << C::REPEAT;
        QTest::newRow("negative escalation")
            << with([](Alarm_Rule &x) { x.escalate_min = -1; }) << 10.0 << C::ESCALATE;
        // The fields are spoiled in the reverse of the order in which they are checked, so the
        // result follows the check's order and not the assignments. The deadband of 50 fails
        // against the distance of 10.
        QTest::newRow("first bad field wins") << with([](Alarm_Rule &x) {
            x.escalate_min = -1;
            x.door_grace_s = -1;
            x.deadband = 50;
        }) << 10.0 << C::DEADBAND;
    }
    void check() {
        QFETCH(Alarm_Rule, rule);
        QFETCH(double, distance);
        QFETCH(Alarm_Rule_Check::Field, expected);
        QCOMPARE(Alarm_Rule_Check::First_Bad_Field(rule, distance), expected);
    }

    // The warning names the compartment and the field, in each language, and says the limit
    // distance when that is what the deadband broke.
    void messages_name_the_field() {
        // Compartment 2 is written as B and 1 as A. The last argument of Message picks the
        // language: 0 English, 1 Italian, 2 German.
        Alarm_Rule b = rule(3, 2);
        b.deadband = 2.5;
        const QString en = Alarm_Rule_Check::Message(Alarm_Rule_Check::DEADBAND, b, 2.0, 0);
        QCOMPARE(en, QString("Alarm delays, compartment B: Deadband (°C) must be smaller than the distance "
                             "between the limits (2.0 °C)"));
        QVERIFY(Alarm_Rule_Check::Message(Alarm_Rule_Check::DEADBAND, b, 2.0, 1)
                    .startsWith("Ritardi allarme, "
                                "comparto B: Isteresi"));
        QVERIFY(Alarm_Rule_Check::Message(Alarm_Rule_Check::DEADBAND, b, 2.0, 2)
                    .startsWith("Alarmverzögerungen, "
                                "Fach B: Hysterese"));
        // The same field now gets another text: -1 is outside the deadband's own range, so the
        // range is named and not the distance between the limits.
        b.deadband = -1;
        QVERIFY(Alarm_Rule_Check::Message(Alarm_Rule_Check::DEADBAND, b, 2.0, 0).endsWith("from 0 to 100"));
        Alarm_Rule a = rule(3, 1);
        a.cumulative_s = 60;
        a.cumulative_window_s = 30;
        QCOMPARE(
            Alarm_Rule_Check::Message(Alarm_Rule_Check::CUMULATIVE_WINDOW, a, 0, 0),
            QString("Alarm delays, compartment A: Within window (s) must be at least the cumulative time"));
        // This rule's repeat was never spoiled, so Message words the field it is handed without
        // testing the rule again. 44640 minutes are 31 days of 1440.
        QCOMPARE(
            Alarm_Rule_Check::Message(Alarm_Rule_Check::REPEAT, a, 0, 0),
            QString(
                "Alarm delays, compartment A: Repeat every (min) must be a whole number from 0 to 44640"));
        QVERIFY(Alarm_Rule_Check::Message(Alarm_Rule_Check::NONE, a, 0, 0).isEmpty());
    }

    // A configuration's rules: each of a device it holds, B only where the model has two, and a
    // probe's deadband within its own limits.
    void file_rules_checked_against_the_devices() {
        // Only the combined model may have a rule for compartment 2. The probe's limits of 8 and 2
        // give a distance of 6, which decides the deadband cases below.
        QVector<Refrigerator_Record> devices(3);
        devices[0].id = 1;
        devices[0].model = MODEL_STANDARD;
        devices[1].id = 2;
        devices[1].model = MODEL_COMBINED;
        devices[2].id = 3;
        devices[2].model = MODEL_PROBE;
        devices[2].high_limit = 8;
        devices[2].low_limit = 2;
        using C = Alarm_Rule_Check;
        Alarm_Rule probe = rule(3, 1);
        probe.deadband = 5.5;
        // A deadband of 5.5 is still under the probe's 6, and rules for both compartments of the
        // combined device are accepted.
        QVERIFY(C::First_Bad_Rule({rule(1, 1), rule(2, 1), rule(2, 2), probe}, devices).Ok());
        QVERIFY(C::First_Bad_Rule({}, devices).Ok());

        // Device 1 exists but has a single compartment, so unknown_device is also set for a
        // compartment the model lacks. The index counts from zero, while the text counts from one
        // and says rule 2.
        C::File_Result r = C::First_Bad_Rule({rule(1, 1), rule(1, 2)}, devices);
        QCOMPARE(r.index, 1);
        QVERIFY(r.unknown_device);
        QCOMPARE(C::Describe(r, {rule(1, 1), rule(1, 2)}, devices, 0),
                 QString("Alarm rule 2 (device ID 1): no such device or compartment"));
        r = C::First_Bad_Rule({rule(9, 1)}, devices);
        QCOMPARE(r.index, 0);
        QVERIFY(r.unknown_device);
        // Now equal to the distance of 6, which is refused just as in the table for single rules.
        probe.deadband = 6;
        const QVector<Alarm_Rule> bad{rule(2, 2), probe};
        r = C::First_Bad_Rule(bad, devices);
        QCOMPARE(r.index, 1);
        QCOMPARE(r.field, C::DEADBAND);
        QCOMPARE(
            C::Describe(r, bad, devices, 1),
            QString("Regola di allarme 2 (ID dispositivo 3): Ritardi allarme, comparto A: Isteresi (°C) deve "
                    "essere minore della distanza tra i limiti (6.0 °C)"));
    }

    // A configuration file's rules are checked with the rest of it: the first bad one is named.
    void configuration_check_names_a_bad_rule() {
        // Everything apart from the rules must be valid, because only the first bad field is
        // reported and another fault could hide the one looked for. The check for NONE below
        // proves this starting point.
        Config_Contents c;
        c.rooms = {Room_Entry{1, "Lab", 3}};
        Refrigerator_Record d;
        d.id = 5;
        d.name = "Fridge";
        d.description = "d";
        d.ip_address = "127.0.0.5";
        d.room_id = 1;
        c.devices = {d};
        c.alarm_rules = {rule(5, 1)};
        c.settings.smtp_server_port = 25;
        QCOMPARE(int(Config_Check::First_Bad_Field(c).field), int(Config_Check::NONE));
        Alarm_Rule bad = rule(5, 1);
        bad.repeat_min = -2;
        c.alarm_rules = {rule(5, 1), bad};
        c.alarm_rules[0].on_delay_s = 60;
        c.alarm_rules[1].compartment = 1;
        const Config_Check::Result r = Config_Check::First_Bad_Field(c);
        QCOMPARE(r.field, Config_Check::ALARM_RULE);
        // Position 1 from zero, which the description shows as rule 2.
        QCOMPARE(r.index, 1);
        QCOMPARE(Config_Check::Describe(r, c, 0),
                 QString("Alarm rule 2 (device ID 5): Alarm delays, compartment A: "
                         "Repeat every (min) must be a whole number from 0 to 44640"));
    }

    void section_round_trip() {
        QVector<Alarm_Rule> rules;
        // The whole-number fields all hold different values, so two of them swapped between
        // writing and reading would show up.
        Alarm_Rule a = rule(12, 1);
        a.on_delay_s = 120;
        a.cumulative_s = 3600;
        a.cumulative_window_s = 86400;
        a.deadband = 0.75;
        a.door_grace_s = 90;
        a.startup_grace_s = 300;
        a.repeat_min = 1;
        a.escalate_min = 45;
        a.own_limits = true;
        Alarm_Rule b = a;
        b.compartment = 2;
        b.deadband = 1.5;
        b.own_limits = false;
        b.repeat_min = 0;
        // An ID one below the largest signed 32-bit value shows that large IDs survive the trip.
        Alarm_Rule other = rule(2147483646, 1);
        other.escalate_min = Alarm_Rule_Check::kMaxMinutes;
        rules << a << b << other;
        QVector<Alarm_Rule> back;
        QString why;
        QVERIFY2(Alarm_Rules_Section::Decode(Alarm_Rules_Section::Encode(rules), &back, &why),
                 qPrintable(why));
        QCOMPARE(back.size(), 3);
        for (int i = 0; i < 3; ++i)
            QVERIFY2(back[i] == rules[i], qPrintable(QString::number(i)));
        // No rules is a section too: it empties the table.
        back = rules;
        // The target still holds three rules at this point, so an empty result proves that Decode
        // replaces its contents and does not append.
        QVERIFY(Alarm_Rules_Section::Decode(Alarm_Rules_Section::Encode({}), &back, &why));
        QVERIFY(back.isEmpty());
    }

    void damaged_section_refused_data() {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("why");
        QVector<Alarm_Rule> two{rule(5, 1), rule(5, 2)};
        // The valid section is 95 bytes long: one for the format, four for the count and 45 for
        // each of the two rules. The damaged rows below start from it.
        const QByteArray good = Alarm_Rules_Section::Encode(two);
        QTest::newRow("empty") << QByteArray() << "the alarm rules end early or are corrupt";
        // 92 bytes remain, which leaves 87 for two rules that need 90. The count is therefore what
        // gets refused, not the rule that was cut.
        QTest::newRow("cut in a rule")
            << good.left(good.size() - 3) << "the number of alarm rules (2) cannot be right";
        QByteArray lastByteGone = good;
        lastByteGone.chop(1);
        QTest::newRow("last byte gone") << lastByteGone << "the number of alarm rules (2) cannot be right";
        QTest::newRow("byte left over") << good + QByteArray(1, '\0') << "unknown data after the alarm rules";
        QByteArray format = good;
        format[0] = 9;
        QTest::newRow("unknown format") << format << "the alarm rules are of an unknown format (9)";
        QByteArray huge = good;
        // This is the highest byte of the big-endian count, so 2 becomes 0x7f000002, or
        // 2130706434. The count has to be held against the bytes present before it is used.
        huge[1] = char(0x7f);
        QTest::newRow("count beyond the bytes")
            << huge << "the number of alarm rules (2130706434) cannot be right";
        // Encode writes a bad compartment without complaint, so Decode is where it gets refused.
        QTest::newRow("compartment 3") << Alarm_Rules_Section::Encode({rule(5, 1), rule(5, 3)})
                                       << "an alarm rule of device ID 5 names compartment 3";
        QTest::newRow("compartment 0") << Alarm_Rules_Section::Encode({rule(8, 0)})
                                       << "an alarm rule of device ID 8 names compartment 0";
        // The rule of device 6 in between shows that repeats are found even when they are not
        // neighbours, and that different devices may use the same compartment.
        QTest::newRow("same compartment twice")
            << Alarm_Rules_Section::Encode({rule(5, 2), rule(6, 2), rule(5, 2)})
            << "the alarm rule of device ID 5, compartment 2 appears twice";
    }
    void damaged_section_refused() {
        QFETCH(QByteArray, payload);
        QFETCH(QString, why);
        // A rule unlike any in the payloads, so that a refused section which still wrote to the
        // target would be noticed.
        QVector<Alarm_Rule> kept{rule(99, 1)};
        QString said;
        QVERIFY(!Alarm_Rules_Section::Decode(payload, &kept, &said, 0));
        QCOMPARE(said, why);
        QCOMPARE(kept.size(), 1); // untouched
        QCOMPARE(kept[0].device_id, 99);
        QString italian;
        QVERIFY(!Alarm_Rules_Section::Decode(payload, &kept, &italian, 1));
        // Only a difference from the English text is required here; the Italian wording itself is
        // not fixed.
        QVERIFY(italian != said);
    }

    // The layout is the file's: a reader written from the field list reads what Encode wrote.
    void section_bytes_follow_the_field_list() {
        Alarm_Rule r = rule(300, 2);
        r.on_delay_s = 1;
        r.cumulative_s = 2;
        r.cumulative_window_s = 3;
        r.deadband = 0.5;
        r.door_grace_s = 4;
        r.startup_grace_s = 5;
        r.repeat_min = 6;
        r.escalate_min = 7;
        r.own_limits = true;
        const QByteArray bytes = Alarm_Rules_Section::Encode({r});
        // The terms are format, count, device ID, compartment, seven whole numbers of four bytes,
        // the deadband as a double and the own-limits flag, 50 bytes in all.
        QCOMPARE(bytes.size(), 1 + 4 + 4 + 4 + 7 * 4 + 8 + 1);
        // Format 1, count 1 and then device ID 300, which is 0x12c, each number with its high byte
        // first.
        QCOMPARE(bytes.left(9).toHex(), QByteArray("01000000010000012c"));
        QCOMPARE(bytes.mid(9, 4).toHex(), QByteArray("00000002"));
        // Offset 25 follows the nine bytes above, four for the compartment and twelve for the
        // on-delay, cumulative time and window, so the deadband comes before the door grace.
        QCOMPARE(bytes.mid(25, 8).toHex(), QByteArray("3fe0000000000000")); // 0.5, big-endian double
        QCOMPARE(bytes.right(1).toHex(), QByteArray("01"));
    }
};

// Runs on a core application without widgets, so no display is needed.
QTEST_GUILESS_MAIN(Alarm_Delays_Test)
#include "tst_alarm_delays.moc"
