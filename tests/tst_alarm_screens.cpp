// The alarm screens: the "Alarm delays" of the device dialogs refusing bad values as a person
// types them, and the acknowledgement's comment.
#include "gui/Dialog_Acknowledge.h"
#include "gui/Dialog_Add_Refrigerator.h"
#include "gui/Dialog_Alarm_List.h"
#include "gui/Dialog_modify_Refrigerator.h"
#include "gui/MainWindow.h"
#include "gui/User_Prompt.h"
#include "tests/support/Sqlite_Fixture.h"
#include "tests/support/gui/Dialog_Driver.h"
#include "tests/support/gui/Start_Up_Sequence.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Only a probe gets limits here, 8 and 2; for every other model the two limit fields stay as
// Device_Entry sets them. ID, room and model are the caller's, because the tests match rules to
// devices by ID.
Device_Entry device(qint32 id, qint32 room, int model, const QString &name) {
    Device_Entry d;
    d.id = id;
    d.room_id = room;
    d.model = model;
    d.name = name;
    d.description = "desc";
    d.ip_address = "192.168.1.20";
    if (model == MODEL_PROBE) {
        d.high_limit = 8;
        d.low_limit = 2;
    }
    return d;
}

// With KEEP_TEST_OUTPUT set to a directory, the screens are kept there as pictures.
void keepPicture(QWidget *widget, const QString &name) {
    // The variable reads as an empty string when it is not set, so an ordinary run writes no
    // pictures.
    const QString dir = qEnvironmentVariable("KEEP_TEST_OUTPUT");
    if (!dir.isEmpty())
        widget->grab().save(dir + "/" + name);
}

// Finds an input by its object name, for example "Deadband_B" gives lineEdit_Deadband_B, where the
// last letter is the compartment. A wrong name ends the whole run through qFatal, so callers can
// use the result without a null check.
QLineEdit *field(QWidget *dialog, const QString &name) {
    auto *e = dialog->findChild<QLineEdit *>("lineEdit_" + name);
    if (!e)
        qFatal("no field %s", qPrintable(name));
    return e;
}
} // namespace

// The tests share User_Prompt's record of messages, and init() empties it before each test
// function and each data row. That is why a test can compare the whole of Shown() and so prove
// that no other message came up.
class Alarm_Screens_Test : public QObject {
    Q_OBJECT
private slots:
    // Nobody is there to close a message when a test clicks OK, so prompts run in automatic mode
    // and are read back from Shown() as "title|text".
    void initTestCase() { User_Prompt::Set_Automatic(true); }
    void init() { User_Prompt::Clear_Shown(); }

    // A combined fridge: both compartments' pages, each shows its stored rule, and a bad value
    // on page B is refused naming compartment B and the field, the dialog staying open.
    void modify_dialog_checks_both_compartments() {
        Dialog_modify_Refrigerator d;
        d.Lista_Room = {Room_Entry{1, "Cold room", 3}};
        d.Lista_Refrigerator = {device(7, 1, MODEL_COMBINED, "Combi")};
        Alarm_Rule a;
        a.device_id = 7;
        a.compartment = 1;
        a.on_delay_s = 120;
        a.deadband = 0.5;
        // B starts as a copy of A, so it also holds on-delay 120 and deadband 0.5; only the
        // compartment and the repeat time differ.
        Alarm_Rule b = a;
        b.compartment = 2;
        b.repeat_min = 10;
        // A rule of another device, placed first in the list below. If the dialog took rules by
        // position and not by device ID, On_Delay_A would show 999 where 120 is expected.
        Alarm_Rule other = a;
        other.device_id = 8;
        other.on_delay_s = 999;
        d.Lista_Regole = {other, a, b};
        // The distance between the limits of device 7, compartment A first: 6.0 for A and 2.0 for
        // B. The two differ so that the refusal below shows which one was used.
        d.Distanze_Limiti[7] = {6.0, 2.0};
        // Called after the lists are filled, since the fields are checked straight after it with
        // the stored values in them.
        d.Prepara(0);
        QVERIFY(d.delays.tabWidget_Compartments->isTabVisible(1));
        QCOMPARE(field(&d, "On_Delay_A")->text(), QString("120"));
        QCOMPARE(field(&d, "Deadband_A")->text(), QString("0.5"));
        QCOMPARE(field(&d, "Repeat_B")->text(), QString("10"));
        // Each field is named for assistive technology by its caption.
        auto *caption = d.findChild<QLabel *>("label_Deadband_B");
        QVERIFY(caption && caption->buddy() == field(&d, "Deadband_B"));
        QCOMPARE(caption->text(), QString("Deadband (°C):"));

        QSignalSpy accepted(&d, &QDialog::accepted);
        // The deadband must be strictly smaller than the distance, so 2.0 against B's 2.0 is the
        // smallest value refused for that reason. The same value would pass on page A, where the
        // distance is 6.0. The comma is taken as a decimal separator.
        Dialog_Driver::Type_Into(field(&d, "Deadband_B"), "2,0");
        d.pushButton_OK->click();
        QCOMPARE(accepted.count(), 0);
        QCOMPARE(
            User_Prompt::Shown(),
            QStringList{"Alarm delays|Alarm delays, compartment B: Deadband (°C) must be smaller than the "
                        "distance between the limits (2.0 °C)"});
        QCOMPARE(d.delays.tabWidget_Compartments->currentIndex(), 1); // the page of the bad field
        // A refused OK leaves the result empty, so a caller never finds half a set of rules in it.
        QVERIFY(d.Regole.isEmpty());

        User_Prompt::Clear_Shown();
        // 1.5 is below B's 2.0 and passes, which leaves the -1 on page A as the one bad value. The
        // message must now name compartment A, although the last refusal was about B.
        Dialog_Driver::Type_Into(field(&d, "Deadband_B"), "1,5");
        Dialog_Driver::Type_Into(field(&d, "Escalate_A"), "-1");
        d.pushButton_OK->click();
        QCOMPARE(accepted.count(), 0);
        QCOMPARE(User_Prompt::Shown(), QStringList{"Alarm delays|Alarm delays, compartment A: Escalate after "
                                                   "(min) must be a whole number from 0 to 44640"});

        Dialog_Driver::Type_Into(field(&d, "Escalate_A"), "45");
        d.delays.pages[1].checkBox_Own_Limits->setChecked(true);
        d.pushButton_OK->click();
        QCOMPARE(accepted.count(), 1);
        // Both compartments come back, A first, whether edited or not: A keeps its stored on-delay
        // of 120 beside the new 45, and B has the 1.5 typed before the second refusal.
        QCOMPARE(d.Regole.size(), 2);
        QCOMPARE(d.Regole[0].device_id, 7);
        QCOMPARE(d.Regole[0].on_delay_s, 120);
        QCOMPARE(d.Regole[0].escalate_min, 45);
        QCOMPARE(d.Regole[1].compartment, 2);
        QCOMPARE(d.Regole[1].deadband, 1.5);
        QVERIFY(d.Regole[1].own_limits);
        QVERIFY(!d.Regole[0].own_limits);
    }

    // A probe has one compartment, its limits typed in the dialog; a standard fridge not read
    // yet has no known limits, so only the deadband's own range is checked.
    void add_dialog_uses_the_typed_probe_limits() {
        Dialog_Add_Refrigerator d;
        // Prepara's number selects the language of the texts: 2 gives the German message expected
        // below, 0 the English ones.
        d.Prepara(2);
        d.Aggiungi_Nome_Room("Lab");
        // The order of the names matters: the test selects a model by using its MODEL_ constant as
        // the index in this box.
        for (const char *m : {"STANDARD", "COMBINED", "BLOOD BANK", "RTU", "PROBE"})
            d.Aggiungi_Nome_Modello(m);
        d.comboBox_Refrigerator_model->setCurrentIndex(MODEL_PROBE);
        QVERIFY(!d.delays.tabWidget_Compartments->isTabVisible(1));
        // Own limits cannot be ticked for a probe, whose limits are typed in this same dialog.
        QVERIFY(!d.delays.pages[0].checkBox_Own_Limits->isEnabled());
        Dialog_Driver::Type_Into(d.fields.lineEdit_Nome_Frigo, "Probe 1");
        Dialog_Driver::Type_Into(d.fields.lineEdit_DescrizioneFrigo, "Freezer room");
        Dialog_Driver::Type_Into(d.fields.lineEdit_High_limit_Probe, "8");
        // The limits 8 and 5 are 3.0 apart, so a deadband of 3 is refused for being equal.
        // Lowering the low limit to 2 further down makes the distance 6.0, and the same deadband
        // passes: the check uses the limits as typed at the moment of OK.
        Dialog_Driver::Type_Into(d.fields.lineEdit_Low_Limit_Probe, "5");
        Dialog_Driver::Type_Into(field(&d, "Deadband_A"), "3");
        QSignalSpy accepted(&d, &QDialog::accepted);
        d.pushButton_OK->click();
        QCOMPARE(accepted.count(), 0);
        QCOMPARE(User_Prompt::Shown(),
                 QStringList{"Alarmverzögerungen|Alarmverzögerungen, Fach A: Hysterese (°C) "
                             "muss kleiner als der Abstand der Grenzen sein (3.0 °C)"});
        Dialog_Driver::Type_Into(d.fields.lineEdit_Low_Limit_Probe, "2");
        d.pushButton_OK->click();
        QCOMPARE(accepted.count(), 1);
        // One rule only, because the hidden page of compartment B yields none.
        QCOMPARE(d.Regole.size(), 1);
        QCOMPARE(d.Regole[0].deadband, 3.0);

        // The same dialog object is prepared a second time, now in English, so values left from
        // the probe would show up here.
        d.Prepara(0);
        d.Aggiungi_Nome_Room("Lab");
        d.Aggiungi_Nome_Modello("STANDARD");
        QCOMPARE(field(&d, "Deadband_A")->text(), QString("0.0")); // emptied for the next device
        Dialog_Driver::Type_Into(d.fields.lineEdit_Nome_Frigo, "Fridge 1");
        Dialog_Driver::Type_Into(d.fields.lineEdit_DescrizioneFrigo, "Pharmacy");
        // No distance is known for this model, so 40 must pass; the single message expected below
        // is about the on-delay, which is refused because "1h" is not a whole number.
        Dialog_Driver::Type_Into(field(&d, "Deadband_A"), "40");
        Dialog_Driver::Type_Into(field(&d, "On_Delay_A"), "1h");
        User_Prompt::Clear_Shown();
        d.pushButton_OK->click();
        // Still the one acceptance of the probe above: the spy counts over both uses of the
        // dialog.
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(User_Prompt::Shown(),
                 QStringList{"Alarm delays|Alarm delays, compartment A: On-delay (s) must "
                             "be a whole number from 0 to 2678400"});
        Dialog_Driver::Type_Into(field(&d, "On_Delay_A"), "3600");
        d.pushButton_OK->click();
        QCOMPARE(accepted.count(), 2);
        QCOMPARE(d.Regole[0].on_delay_s, 3600);
        QCOMPARE(d.Regole[0].deadband, 40.0);
    }

    // The list shows what it is given in that order, blinks the unacknowledged rows, and offers
    // to acknowledge only an alarm not acknowledged yet.
    void list_shows_states_and_offers_acknowledgement() {
        // Taken once and also handed to Show_Alarms, so the entries' ages do not depend on how
        // long the test runs.
        const QDateTime now = QDateTime::currentDateTime();
        Alarm_Log_Entry active;
        active.id = 11;
        active.device_id = 7;
        active.kind = "HIGH TEMPERATURE";
        active.compartment = 1;
        active.raised_at = now.addSecs(-700);
        active.raised_value = 8.4;
        active.peak_value = 9.6;
        // Each further entry is a copy with some fields changed. Together they cover the four
        // states: active, cleared but unacknowledged, active and acknowledged, and closed, that is
        // both cleared and acknowledged.
        Alarm_Log_Entry cleared = active;
        cleared.id = 10;
        cleared.compartment = 2;
        cleared.kind = "LOW TEMPERATURE";
        cleared.raised_value = -1.2;
        cleared.peak_value = -2.5;
        cleared.raised_at = now.addSecs(-7200);
        cleared.cleared_at = now.addSecs(-5400);
        Alarm_Log_Entry acked = active;
        acked.id = 9;
        acked.device_id = 8;
        acked.kind = "OFFLINE";
        acked.raised_at = now.addSecs(-3600);
        acked.acked_at = now.addSecs(-3000);
        acked.acked_by = "mrossi";
        acked.ack_comment = "gateway power cut, electrician called";
        Alarm_Log_Entry closed = cleared;
        closed.id = 3;
        closed.raised_at = now.addDays(-2);
        closed.cleared_at = closed.raised_at.addSecs(1500);
        closed.acked_at = closed.raised_at.addSecs(1800);
        closed.acked_by = "lbianchi";
        closed.ack_comment = "defrost cycle";
        Dialog_Alarm_List d;
        d.Prepara(0, {{7, {"Combi", "Cold room"}}, {8, {"Unit 3", "Store"}}}, {{7, "Combi"}, {8, "Unit 3"}});
        QCOMPARE(d.comboBox_Device->count(), 3);
        QCOMPARE(d.comboBox_Device->itemText(0), QString("All devices"));
        // Index 0 is "All devices", so index 2 is device 8. When device 7 is dropped below, device
        // 8 moves to index 1, which shows that the choice follows the ID and not the row.
        d.comboBox_Device->setCurrentIndex(2);
        QCOMPARE(d.Device_Filter(), 8);
        d.Prepara(1, {{8, {"Unit 3", "Store"}}}, {{8, "Unit 3"}}); // device 7 gone: the choice stays on 8
        QCOMPARE(d.Device_Filter(), 8);
        QCOMPARE(d.windowTitle(), QString("Allarmi"));
        // Back to language 0, since the state text compared below is English.
        d.Prepara(0, {{7, {"Combi", "Cold room"}}, {8, {"Unit 3", "Store"}}}, {{7, "Combi"}, {8, "Unit 3"}});
        d.resize(1180, 660);
        d.show();
        QSignalSpy wanted(&d, &Dialog_Alarm_List::Acknowledge_Wanted);
        // The first list fills the open table, the second the history. The closed alarm is in the
        // history only, hence 3 rows against 4.
        d.Show_Alarms({active, cleared, acked}, {active, acked, cleared, closed}, now);
        QCOMPARE(d.tableWidget_Open->rowCount(), 3);
        QCOMPARE(d.tableWidget_Open->item(1, 0)->text(), QString("Combi (B)"));
        QCOMPARE(d.tableWidget_Open->item(1, 6)->text(), QString("cleared, unacknowledged"));
        QCOMPARE(d.tableWidget_History->rowCount(), 4);
        QCOMPARE(d.Selected_Open_Id(), 11); // the first, unacknowledged, is ready to acknowledge
        QVERIFY(d.pushButton_Acknowledge->isEnabled());
        const QColor before = d.tableWidget_Open->item(0, 0)->background().color();
        QCOMPARE(before, QColor(Qt::red));
        keepPicture(&d, "alarmview_list.png");
        // One blink turns unacknowledged rows from red to white. The cleared row 1 was not
        // acknowledged either, yet it shows red at this moment: the two kinds blink in opposite
        // phase.
        d.Blink();
        QCOMPARE(d.tableWidget_Open->item(0, 0)->background().color(), QColor(Qt::white));
        QCOMPARE(d.tableWidget_Open->item(1, 0)->background().color(), QColor(Qt::red));
        QCOMPARE(d.tableWidget_Open->item(2, 0)->background().color(), QColor(255, 163, 1)); // steady
        keepPicture(&d, "alarmview_list_blink.png");
        d.Blink();

        d.tableWidget_Open->selectRow(2);
        QVERIFY(!d.pushButton_Acknowledge->isEnabled()); // acknowledged already
        d.tableWidget_Open->setFocus();
        // Return in the table is a second way to ask for acknowledgement and must obey the same
        // rule as the button: nothing is sent for row 2, which is acknowledged.
        QTest::keyClick(d.tableWidget_Open, Qt::Key_Return);
        QCOMPARE(wanted.count(), 0);
        d.tableWidget_Open->selectRow(1);
        QTest::keyClick(d.tableWidget_Open, Qt::Key_Return);
        QCOMPARE(wanted.count(), 1);
        // The signal carries the alarm's ID, 10, and not its row, 1.
        QCOMPARE(wanted[0][0].toLongLong(), 10);
        // A new order keeps the selected alarm selected.
        d.Show_Alarms({cleared, active, acked}, {}, now);
        // Alarm 10 moves from row 1 to row 0. If the selection stayed on the row, a refresh just
        // before a click would have the user acknowledge a different alarm.
        QCOMPARE(d.Selected_Open_Id(), 10);
        QCOMPARE(d.tableWidget_Open->currentRow(), 0);

        // The period's last day counts whole, and days given the wrong way round still count.
        d.Set_Period(QDate(2026, 12, 20), QDate(2026, 12, 21));
        QCOMPARE(d.From(), QDateTime(QDate(2026, 12, 20), QTime(0, 0)));
        // To() is an exclusive end, the midnight after the last day: the 21st gives the 22nd at
        // 00:00.
        QCOMPARE(d.To(), QDateTime(QDate(2026, 12, 22), QTime(0, 0)));
        // Created after Set_Period, so only the change of date made by hand below is counted.
        QSignalSpy filter(&d, &Dialog_Alarm_List::Filter_Changed);
        d.dateEdit_To->setDate(QDate(2026, 12, 19));
        QCOMPARE(filter.count(), 1);
        // The end day, the 19th, now lies before the start day, the 20th. The later of the two
        // counts as the last day, so the period ends on the 21st at 00:00.
        QCOMPARE(d.To(), QDateTime(QDate(2026, 12, 21), QTime(0, 0)));
    }

    // Through the window: a device added with its delays gets them under its new ID; the modify
    // dialog shows them again and stores a change, each changed compartment with its audit row.
    void dialogs_store_the_rules() {
        QTemporaryDir dir;
        const QString oldCwd = QDir::currentPath();
        // The window is given no path, so the test makes the temporary directory current and puts
        // the database there before the window is created.
        QVERIFY(QDir::setCurrent(dir.path()));
        const QString db = dir.filePath("Database_Corvalenti_v3.sqlite");
        QVERIFY(Sqlite_Fixture::Create_Current_Database(db, 0, "x"));
        QVERIFY(Sqlite_Fixture::Exec(
            db, "INSERT INTO Rooms (ID, NAME) VALUES (1, 'Lab');"
                "INSERT INTO Refrigerator VALUES (3, 'Old', 'd', '127.0.0.61', 1, 0, 1, 8, "
                "2, 1);"));
        auto w = std::make_unique<MainWindow>();
        Run_Start_Up(*w);
        // Stops the supervision cycle from starting by itself while the dialogs are being driven.
        w->Supervision().Cycle().Timer()->stop();
        // Reads the database file itself and not the window's own data, so the checks prove what
        // was really stored. Columns are joined with '|'.
        auto rows = [&](const char *sql) {
            QStringList out;
            for (const QStringList &r : Sqlite_Fixture::Rows(db, sql))
                out << r.join('|');
            return out;
        };
        const char *rules =
            "SELECT ID_DEVICE, COMPARTMENT, ON_DELAY_S, DEADBAND, ESCALATE_MIN FROM Alarm_Rules "
            "ORDER BY ID_DEVICE, COMPARTMENT";
        const char *audit =
            "SELECT WHO, OBJECT FROM Audit_Trail WHERE ACTION = 'alarm rule changed' ORDER BY ID";

        // The first function opens the dialog and blocks until it closes; the second acts on it
        // while it is open. stayed_open tells that the OK did not close it.
        Dialog_Driver::Result r = Dialog_Driver::Run<Dialog_Add_Refrigerator>(
            [&] { w->Lanch_Dialogo_Refrigerator(); },
            [&](Dialog_Add_Refrigerator *d) {
                d->comboBox_Refrigerator_model->setCurrentIndex(MODEL_COMBINED);
                Dialog_Driver::Type_Into(d->fields.lineEdit_Nome_Frigo, "Combi");
                Dialog_Driver::Type_Into(d->fields.lineEdit_DescrizioneFrigo, "two doors");
                Dialog_Driver::Type_Into(field(d, "On_Delay_B"), "600");
                d->pushButton_OK->click();
            });
        QVERIFY(r.shown && !r.stayed_open);
        QCOMPARE(rows("SELECT ID FROM Refrigerator WHERE NAME = 'Combi'"), QStringList{"4"});
        QCOMPARE(rows(rules), QStringList{"4|2|600|0.0|0"}); // A stays at every value 0: no row
        QCOMPARE(rows(audit), QStringList{"admin|device 4 \"Combi\" compartment B"});

        r = Dialog_Driver::Run<Dialog_modify_Refrigerator>(
            [&] { w->Lanch_Dialogo_MODIFY_Refrigerator(); },
            [&](Dialog_modify_Refrigerator *d) {
                // Index 1 is the device just added, after "Old" at index 0; the name is checked
                // next, before anything is typed.
                d->comboBox_Refrigerator->setCurrentIndex(1);
                // When a QCOMPARE fails here it returns from this lambda only, so OK is not
                // clicked and the test function itself goes on.
                QCOMPARE(d->fields.lineEdit_Nome_Frigo->text(), QString("Combi"));
                QCOMPARE(field(d, "On_Delay_B")->text(), QString("600"));
                QCOMPARE(field(d, "On_Delay_A")->text(), QString("0"));
                Dialog_Driver::Type_Into(field(d, "Escalate_A"), "30");
                Dialog_Driver::Type_Into(field(d, "Deadband_A"), "0,5");
                d->pushButton_OK->click();
            });
        QVERIFY(r.shown && !r.stayed_open);
        QCOMPARE(rows(rules), (QStringList{"4|1|0|0.5|30", "4|2|600|0.0|0"}));
        // B was sent again with the same values and gets no second audit row; only A's change adds
        // one.
        QCOMPARE(rows(audit), (QStringList{"admin|device 4 \"Combi\" compartment B",
                                           "admin|device 4 \"Combi\" compartment A"}));
        // The window goes first, while its database and the current directory are still in place.
        // The old directory is then restored before QTemporaryDir deletes its own, because Windows
        // does not remove a directory that is current.
        w.reset();
        QDir::setCurrent(oldCwd);
    }

    void acknowledge_needs_a_comment_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("stored");
        QTest::newRow("empty") << "" << false << "";
        QTest::newRow("four letters") << "seen" << false << "";
        // Seven characters as typed but two once trimmed: the length is measured after trimming.
        QTest::newRow("spaces do not count") << "  ok   " << false << "";
        // Exactly five characters, the shortest comment accepted; "seen" above is one short.
        QTest::newRow("five") << "fixed" << true << "fixed";
        QTest::newRow("trimmed") << "  door was open  " << true << "door was open";
    }
    void acknowledge_needs_a_comment() {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, stored);
        Dialog_Acknowledge d;
        d.Prepara(0, "Acknowledge alarm Fridge 1 2026-12-21 10:02:11", "HIGH TEMPERATURE 9.5 °C");
        QCOMPARE(d.label_Comment->buddy(), d.lineEdit_Comment);
        QCOMPARE(d.label_Comment->text(), QString("Comment (at least 5 characters):"));
        const Dialog_Driver::Result r =
            Dialog_Driver::Run<Dialog_Acknowledge>([&] { d.exec(); },
                                                   [&](Dialog_Acknowledge *a) {
                                                       Dialog_Driver::Type_Into(a->lineEdit_Comment, typed);
                                                       // Return in the field takes the same way as OK,
                                                       // including the length check, so a short comment
                                                       // keeps the dialog open.
                                                       QTest::keyClick(a->lineEdit_Comment, Qt::Key_Return);
                                                   });
        QVERIFY(r.shown);
        QCOMPARE(!r.stayed_open, accepted);
        if (accepted) {
            // Comment() gives the trimmed text, compared only for accepted rows; the empty
            // "stored" of the others is not used.
            QCOMPARE(d.Comment(), stored);
            QVERIFY(User_Prompt::Shown().isEmpty());
        } else {
            QCOMPARE(User_Prompt::Shown(), QStringList{"Acknowledge alarm|The comment must have at least 5 "
                                                       "characters: say what was found and done."});
        }
    }
};

QTEST_MAIN(Alarm_Screens_Test)
#include "tst_alarm_screens.moc"
