// The alarm list as data: which alarms come first, what the history keeps for a date and a
// device, the durations, colours and the CSV export's lines; and the "Alarm delays" fields as
// typed.
#include "gui/Alarm_Delays_Form.h"
#include "gui/Alarm_List_Rows.h"
#include "gui/Dialog_Alarm_List.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QtTest>

// Builds alarm entries by hand and checks what the row functions, the list dialog and the delays
// form make of them. The helpers alarm(), cleared() and acked() nest, so one expression gives an
// entry in the wanted state, with its times counted from T0. The current time is passed to the
// functions as an argument, so the durations do not depend on the wall clock. Slots ending in
// _data fill the table that the slot of the same name then runs through row by row. The metatype
// declaration lets the field enum travel in such a table.
Q_DECLARE_METATYPE(Alarm_Rule_Check::Field)

namespace {
// The offset is fixed at +01:00, so the export's expected "+01:00" times hold on a machine in
// another time zone.
const QDateTime T0 = QDateTime(QDate(2026, 12, 21), QTime(8, 0), Qt::OffsetFromUTC, 3600);

// The entry starts active and unacknowledged, because cleared_at and acked_at are left unset. A
// negative number of minutes puts the raising before T0, which the history test uses.
Alarm_Log_Entry alarm(qint64 id, qint32 device, int minutes, const QString &kind = "HIGH TEMPERATURE") {
    Alarm_Log_Entry e;
    e.id = id;
    e.device_id = device;
    e.compartment = 1;
    e.kind = kind;
    e.raised_at = T0.addSecs(60 * minutes);
    e.raised_value = 9.1;
    e.peak_value = 10.4;
    return e;
}
// Works on a copy, so the entry passed in can be used again in its active state. The minutes count
// from the raising and not from T0: alarm(3, 6, 40) cleared after 5 is cleared at T0 + 45 min.
Alarm_Log_Entry cleared(Alarm_Log_Entry e, int afterMinutes) {
    e.cleared_at = e.raised_at.addSecs(60 * afterMinutes);
    return e;
}
// Counts from the raising too, even around cleared(): a clearing after 10 and an acknowledgement
// after 20 lie ten minutes apart.
Alarm_Log_Entry acked(Alarm_Log_Entry e, int afterMinutes) {
    e.acked_at = e.raised_at.addSecs(60 * afterMinutes);
    e.acked_by = "mrossi";
    e.ack_comment = "door left open by cleaners";
    return e;
}
// Reducing the entries to their IDs in order lets one comparison check both which alarms were kept
// and how they were sorted.
QList<qint64> ids(const QVector<Alarm_Log_Entry> &v) {
    QList<qint64> out;
    for (const Alarm_Log_Entry &e : v)
        out << e.id;
    return out;
}
} // namespace

class Alarm_List_Test : public QObject {
    Q_OBJECT
private slots:
    void open_alarms_come_in_state_then_newest_order() {
        using namespace Alarm_List_Rows;
        const QVector<Alarm_Log_Entry> all{
            acked(cleared(alarm(1, 5, 0), 10), 20), // closed: not in the open list
            acked(alarm(2, 5, 30), 35),             // active, acknowledged
            cleared(alarm(3, 6, 40), 5),            // cleared, unacknowledged
            alarm(4, 6, 10),                        // active, unacknowledged (older)
            alarm(5, 7, 50, "OFFLINE"),             // active, unacknowledged (newest)
            cleared(alarm(6, 7, 60), 1),            // cleared, unacknowledged (newer)
            alarm(7, 8, 10),                        // same time as 4: higher ID first
        };
        QCOMPARE(State_Of(all[0]), CLOSED);
        QCOMPARE(State_Of(all[1]), ACTIVE_ACKNOWLEDGED);
        QCOMPARE(State_Of(all[2]), CLEARED_UNACKNOWLEDGED);
        QCOMPARE(State_Of(all[3]), ACTIVE_UNACKNOWLEDGED);
        // State outranks time: alarm 6 is the newest of all at minute 60, yet it follows 5, 7 and
        // 4, which are still active and unacknowledged. Cleared but unacknowledged alarms (6, 3)
        // come before the acknowledged active one (2), and the closed alarm 1 is dropped.
        QCOMPARE(ids(Open_First(all)), (QList<qint64>{5, 7, 4, 6, 3, 2}));
    }

    void history_keeps_the_window_and_the_device() {
        using namespace Alarm_List_Rows;
        // The time of raising decides. Alarm 1 is still active but was raised a minute before the
        // window, so it stays out; alarm 4 is closed and stays in.
        const QVector<Alarm_Log_Entry> all{alarm(1, 5, -1), alarm(2, 5, 0), alarm(3, 6, 30),
                                           acked(cleared(alarm(4, 5, 119), 1), 2), alarm(5, 5, 120)};
        const QDateTime from = T0, to = T0.addSecs(7200);
        // The window includes its start and excludes its end: alarm 2 at minute 0 is kept, alarm 5
        // at minute 120 is not. Device 0 stands for all devices, and the newest comes first.
        QCOMPARE(ids(History(all, from, to, 0)), (QList<qint64>{4, 3, 2}));
        QCOMPARE(ids(History(all, from, to, 5)), (QList<qint64>{4, 2}));
        QCOMPARE(ids(History(all, from, to, 99)), QList<qint64>{});
        // The same window told in UTC is the same window.
        QCOMPARE(ids(History(all, from.toUTC(), to.toUTC(), 0)), (QList<qint64>{4, 3, 2}));
    }

    void durations_data() {
        QTest::addColumn<int>("clearedAfterSeconds"); // -1: still active
        QTest::addColumn<int>("nowAfterSeconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("seconds") << -1 << 45 << "45 s";
        QTest::newRow("minutes") << -1 << 200 << "3 min 20 s";
        // 3900 s is one hour and 300 s; the smaller unit is padded to two digits, hence "05".
        QTest::newRow("hours") << -1 << 3900 << "1 h 05 min";
        // Only the two largest units are shown, so the 59 s left over disappear.
        QTest::newRow("days") << -1 << 2 * 86400 + 4 * 3600 + 59 << "2 d 04 h";
        QTest::newRow("cleared: until clearing, not now") << 600 << 86400 << "10 min 00 s";
        // A clock set back can put now before the raising; the text is then empty and not a
        // negative duration.
        QTest::newRow("raised in the future") << -1 << -5 << "";
    }
    void durations() {
        QFETCH(int, clearedAfterSeconds);
        QFETCH(int, nowAfterSeconds);
        QFETCH(QString, text);
        Alarm_Log_Entry e = alarm(1, 1, 0);
        // With -1 the clearing time stays unset, and the duration then runs up to the now
        // argument.
        if (clearedAfterSeconds >= 0)
            e.cleared_at = e.raised_at.addSecs(clearedAfterSeconds);
        QCOMPARE(Alarm_List_Rows::Duration_Text(e, e.raised_at.addSecs(nowAfterSeconds)), text);
    }

    void row_texts_and_colours() {
        using namespace Alarm_List_Rows;
        const Device_Names names{{5, {"Vaccines 1", "Pharmacy"}}};
        Alarm_Log_Entry b = alarm(1, 5, 0);
        b.compartment = 2;
        // The last argument is the language: 0 is English here, and the German text further down
        // comes from 2. Compartment 2 adds "(B)" to the device name.
        const QStringList row = Row_Texts(acked(b, 3), names, b.raised_at.addSecs(600), 0);
        QCOMPARE(row, (QStringList{"Vaccines 1 (B)", "Pharmacy", "HIGH TEMPERATURE",
                                   b.raised_at.toLocalTime().toString("yyyy-MM-dd HH:mm:ss"), "9.1 °C",
                                   "10.4 °C", "active, acknowledged", "10 min 00 s", "mrossi",
                                   "door left open by cleaners"}));
        // Heads and cells are matched by position, so a column added to only one of the two
        // functions would fail here.
        QCOMPARE(Column_Heads(1).size(), row.size());
        // A device since removed, and an offline alarm without a temperature.
        const QStringList offline = Row_Texts(alarm(2, 77, 0, "OFFLINE"), names, T0, 2);
        // A device that is not in the names is shown by its ID with an empty room, so its old
        // alarms remain readable.
        QCOMPARE(offline.mid(0, 2), (QStringList{"ID 77", ""}));
        // The entry does carry 9.1 and 10.4 from alarm(); the kind OFFLINE is what blanks both
        // temperature cells.
        QCOMPARE(offline.mid(4, 3), (QStringList{"", "", "aktiv, nicht quittiert"}));

        // Active: red (offline: orange) and blinking while unacknowledged; cleared and
        // unacknowledged blinks the other way; acknowledged stands still; closed is white.
        const QColor red(Qt::red), white(Qt::white), orange(255, 163, 1);
        const Alarm_Log_Entry active = alarm(3, 5, 0), off = alarm(4, 5, 0, "OFFLINE");
        // The second argument is the blink phase. An active alarm shows its colour in the false
        // phase and white in the true one.
        QCOMPARE(Background(active, false), red);
        QCOMPARE(Background(active, true), white);
        // The text colour changes with the background, white on red and black on white, so the row
        // can be read in both phases.
        QCOMPARE(Foreground(active, false), white);
        QCOMPARE(Foreground(active, true), QColor(Qt::black));
        QCOMPARE(Background(off, false), orange);
        QCOMPARE(Background(acked(active, 1), false), red);
        QCOMPARE(Background(acked(active, 1), true), red);
        // The phases are swapped against those of an active alarm, so the two kinds of row are
        // never red at the same moment.
        QCOMPARE(Background(cleared(active, 1), false), white);
        QCOMPARE(Background(cleared(active, 1), true), red);
        QCOMPARE(Background(acked(cleared(active, 1), 2), true), white);
    }

    void csv_export() {
        using namespace Alarm_List_Rows;
        // The name has a leading equals sign and a separator, the room has quotation marks: three
        // characters that the export must treat specially.
        const Device_Names names{{5, {"=Fridge; 1", "Lab \"A\""}}};
        Alarm_Log_Entry e = acked(cleared(alarm(9, 5, 0), 90), 100);
        // The line break stays inside one quoted field, so the export still counts three lines
        // although the last one spans two.
        e.ack_comment = "checked; moved stock\nto fridge 2";
        e.repeats = 3;
        e.escalated_at = e.raised_at.addSecs(1800);
        // Now is the moment of raising, so the "1 h 30 min" at the end of the line can only come
        // from the clearing time.
        const QStringList lines = Csv_Lines("Site; North", "2026-12-21 - 2026-12-22", {e}, names, T0, 0);
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QString("\"Site; North\";Alarms;2026-12-21 - 2026-12-22"));
        QCOMPARE(lines[1],
                 QString("Device;Compartment;Room;Kind;Raised at;Value;Peak;Cleared at;Acknowledged "
                         "at;Acknowledged by;Comment;Repeats;Escalated at;State;Duration"));
        // An apostrophe goes before the leading equals sign so that a spreadsheet takes the name
        // as text and not as a formula. Fields holding a separator, quote or line break are
        // quoted, and inner quotes are doubled. Unlike on the screen, the compartment is a number
        // in a field of its own.
        QCOMPARE(lines[2],
                 QString("\"'=Fridge; 1\";1;\"Lab \"\"A\"\"\";HIGH TEMPERATURE;2026-12-21T08:00:00+01:00;"
                         "9.1;10.4;2026-12-21T09:30:00+01:00;2026-12-21T09:40:00+01:00;mrossi;"
                         "\"checked; moved stock\nto fridge 2\";3;2026-12-21T08:30:00+01:00;"
                         "cleared, acknowledged;1 h 30 min"));
    }

    // The screen and the export in the site's language; the export keeps KIND as the log stores it.
    void list_in_three_languages_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("raisedAt"); // a column head
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("csvHeads");
        QTest::newRow("English") << 0 << "Alarms"
                                 << "Raised at"
                                 << "HIGH TEMPERATURE"
                                 << "active, unacknowledged"
                                 << "Device;Compartment;Room;Kind;Raised at;";
        QTest::newRow("Italian") << 1 << "Allarmi"
                                 << "Inizio"
                                 << "ALTA TEMPERATURA"
                                 << "attivo, non riconosciuto"
                                 << "Dispositivo;Comparto;Stanza;Tipo;Inizio;";
        QTest::newRow("German") << 2 << "Alarme"
                                << "Beginn"
                                << "HOHE TEMPERATUR"
                                << "aktiv, nicht quittiert"
                                << QString::fromUtf8("Gerät;Fach;Raum;Art;Beginn;");
    }
    void list_in_three_languages() {
        QFETCH(int, language);
        QFETCH(QString, title);
        QFETCH(QString, raisedAt);
        QFETCH(QString, kind);
        QFETCH(QString, state);
        QFETCH(QString, csvHeads);
        using namespace Alarm_List_Rows;
        const Device_Names names{{5, {"Vaccines 1", "Pharmacy"}}};
        Dialog_Alarm_List d;
        d.Prepara(language, names, {{5, "Vaccines 1"}});
        QCOMPARE(d.windowTitle(), title);
        // The heads are already in the site's language after Prepara, before any alarm has been
        // shown.
        QCOMPARE(d.tableWidget_Open->horizontalHeaderItem(3)->text(), raisedAt);
        // Alarm 2 is the newer one but is expected in row 1: the table keeps the order it is given
        // and does not sort.
        d.Show_Alarms({alarm(1, 5, 0), alarm(2, 5, 1, "OFFLINE")}, {}, T0.addSecs(600));
        QCOMPARE(d.tableWidget_Open->item(0, 2)->text(), kind);
        QCOMPARE(d.tableWidget_Open->item(0, 6)->text(), state);
        QCOMPARE(d.tableWidget_Open->item(1, 2)->text(), QString("OFFLINE"));
        // Nothing to show: the heads stay, no rows.
        d.Show_Alarms({}, {}, T0);
        QCOMPARE(d.tableWidget_Open->rowCount(), 0);
        QCOMPARE(d.tableWidget_Open->horizontalHeaderItem(3)->text(), raisedAt);

        const QStringList lines =
            Csv_Lines("North", "2026-12-21 - 2026-12-21", {alarm(1, 5, 0)}, names, T0, language);
        QCOMPARE(lines[0], "North;" + title + ";2026-12-21 - 2026-12-21");
        QVERIFY2(lines[1].startsWith(csvHeads), qPrintable(lines[1]));
        QVERIFY2(lines[2].startsWith("Vaccines 1;1;Pharmacy;HIGH TEMPERATURE;"), qPrintable(lines[2]));
        // Now equals the time of raising, which gives a duration of "0 s".
        QVERIFY2(lines[2].endsWith(";" + state + ";0 s"), qPrintable(lines[2]));
        QCOMPARE(Csv_Lines("North", "", {}, names, T0, language).size(), 2); // the title and the heads
    }

    void delays_form_data() {
        QTest::addColumn<QStringList>("texts"); // on-delay .. escalate, the deadband fourth
        QTest::addColumn<double>("distance");
        QTest::addColumn<Alarm_Rule_Check::Field>("bad");
        using C = Alarm_Rule_Check;
        // Each row below has at most one bad field, so the field reported back is unambiguous.
        QTest::newRow("empty fields are 0") << QStringList{"", "", "", "", "", "", "", ""} << 2.0 << C::NONE;
        QTest::newRow("typed with spaces, comma decimal")
            << QStringList{" 120 ", "600", "3600", "0,5", "60", "300", "1", "30"} << 2.0 << C::NONE;
        QTest::newRow("letters") << QStringList{"12a", "", "", "", "", "", "", ""} << 2.0 << C::ON_DELAY;
        QTest::newRow("a fraction of a second")
            << QStringList{"", "1.5", "", "", "", "", "", ""} << 2.0 << C::CUMULATIVE;
        // 99999999999 is above 2147483647, the largest 32-bit signed value, and must be refused
        // instead of wrapping round.
        QTest::newRow("beyond 32 bits")
            << QStringList{"", "", "99999999999", "", "", "", "", ""} << 2.0 << C::CUMULATIVE_WINDOW;
        QTest::newRow("minus") << QStringList{"", "", "", "", "-3", "", "", ""} << 2.0 << C::DOOR_GRACE;
        QTest::newRow("deadband words")
            << QStringList{"", "", "", "one", "", "", "", ""} << 2.0 << C::DEADBAND;
        // The deadband must be narrower than the distance between the limits: 2,0 equals the
        // distance of 2.0 and is already refused.
        QTest::newRow("deadband wider than the limits")
            << QStringList{"", "", "", "2,0", "", "", "", ""} << 2.0 << C::DEADBAND;
        QTest::newRow("escalate letters")
            << QStringList{"", "", "", "", "", "", "", "x"} << 2.0 << C::ESCALATE;
    }
    void delays_form() {
        QFETCH(QStringList, texts);
        QFETCH(double, distance);
        QFETCH(Alarm_Rule_Check::Field, bad);
        Alarm_Delays_Form f;
        f.compartment = 2;
        f.on_delay_s = texts[0];
        f.cumulative_s = texts[1];
        f.cumulative_window_s = texts[2];
        f.deadband = texts[3];
        f.door_grace_s = texts[4];
        f.startup_grace_s = texts[5];
        f.repeat_min = texts[6];
        f.escalate_min = texts[7];
        f.own_limits = true;
        Alarm_Rule r;
        // -1 is a marker that shows whether Check wrote to the rule; a refused form must leave it
        // as it was.
        r.device_id = -1;
        QCOMPARE(f.Check(41, distance, &r), bad);
        if (bad != Alarm_Rule_Check::NONE) {
            QCOMPARE(r.device_id, -1); // untouched
            QVERIFY(f.Message(bad, distance, 0)
                        .startsWith("Alarm delays, compartment B: " + Alarm_Rule_Check::Field_Name(bad, 0) +
                                    " must be"));
            // After a refusal there is no filled rule to compare, so the rows with a bad field end
            // here.
            return;
        }
        QCOMPARE(r.device_id, 41);
        QCOMPARE(r.compartment, 2);
        QVERIFY(r.own_limits);
        // What the fields show of a rule reads back as the same rule.
        Alarm_Rule back;
        // The way back goes through the field texts, so a value that lost digits when shown would
        // make the two rules differ.
        QCOMPARE(Alarm_Delays_Form::From_Rule(r).Check(41, distance, &back), Alarm_Rule_Check::NONE);
        QVERIFY(back == r);
    }
};

// The dialog is a widget and needs a full GUI application, which this macro creates.
QTEST_MAIN(Alarm_List_Test)
#include "tst_alarm_list.moc"
