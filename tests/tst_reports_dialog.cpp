// The "Reports" dialog: the period a choice of day, week or month gives, the request it makes,
// a report made on its own thread while the dialog's event loop goes on, refusals said in the
// dialog before a file is asked, and every control reachable and named.
#include "gui/Dialog_Reports.h"
#include "gui/Dialog_Settings_Admin.h"
#include "gui/File_Prompt.h"
#include "tests/support/Sqlite_Fixture.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

// Drives the dialog through its own widgets and reads the results back from its labels, its
// Report_Ended signal and the file it writes. One database is made before the first test and
// handed to Prepare by later ones, while each test builds its own dialog. File names come from
// File_Prompt's queue, and Asked tells whether a name was wanted at all. A report outlives the
// click that starts it, so a test either waits for the signal or closes the dialog before going
// on.
class TestReportsDialog : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString database;

private slots:
    // Qt Test runs this once before the other slots; if a check here fails, none of them runs.
    void initTestCase() {
        // Set before the database is filled, because the Python process inherits it: both sides
        // then agree where a day begins.
        qputenv("TZ", "UTC");
        QVERIFY(dir.isValid());
        database = dir.filePath("Database_Corvalenti_v3.sqlite");
        QVERIFY(Sqlite_Fixture::Create_Current_Database(database, 0, "secret"));
        QProcess make;
        make.start("/usr/bin/python3",
                   {TestSupport::Source_Dir() + "/tests/peers/excursion_history.py", "make", database});
        // A script that fails still counts as finished, so the exit code is checked separately.
        QVERIFY(make.waitForFinished(60000));
        QCOMPARE(make.exitCode(), 0);
        File_Prompt::Set_Automatic(true);
    }

    // "to" is the first day after the period, not its last day: the single day 30 November ends on
    // 1 December. "kind" is the index in the period box.
    void periods_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::newRow("day") << 0 << QDate(2026, 11, 30) << QDate(2026, 11, 30) << QDate(2026, 12, 1);
        // 2026-11-11 is a Wednesday: its week runs Monday to Sunday.
        QTest::newRow("week") << 1 << QDate(2026, 11, 11) << QDate(2026, 11, 9) << QDate(2026, 11, 16);
        // 1 January 2027 is a Friday, so its week starts on Monday 28 December of the year before.
        QTest::newRow("week over the year")
            << 1 << QDate(2027, 1, 1) << QDate(2026, 12, 28) << QDate(2027, 1, 4);
        QTest::newRow("month") << 2 << QDate(2026, 2, 14) << QDate(2026, 2, 1) << QDate(2026, 3, 1);
    }
    void periods() {
        QFETCH(int, kind);
        QFETCH(QDate, day);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        Dialog_Reports d;
        d.comboBox_Period->setCurrentIndex(kind);
        d.dateEdit_From->setDate(day);
        QCOMPARE(d.Request().from, from);
        QCOMPARE(d.Request().to, to);
        // For these three kinds the end follows from the start, so its field is closed. Index 3,
        // used by the tests below, leaves both dates to the user.
        QVERIFY(!d.dateEdit_To->isEnabled());
        // The whole month before the one the date lies in; January must step back into December of
        // the previous year.
        QCOMPARE(Excursion_Report::Month_Before(QDate(2027, 1, 1)),
                 qMakePair(QDate(2026, 12, 1), QDate(2027, 1, 1)));
    }

    void refusals_are_said_before_a_file_is_asked_data() {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<QString>("said");
        QTest::addColumn<int>("language");
        QTest::newRow("backwards") << QDate(2026, 11, 5) << QDate(2026, 11, 1) << false
                                   << "The period must end after it begins." << 0;
        // The end day is not part of the period, so equal dates describe an empty one and are
        // refused like reversed ones.
        QTest::newRow("same day") << QDate(2026, 11, 5) << QDate(2026, 11, 5) << false
                                  << "The period must end after it begins." << 0;
        // Counted from today so that the row never expires. The end lies after the start, which
        // leaves the future start as the one thing to refuse.
        QTest::newRow("future") << QDate::currentDate().addDays(2) << QDate::currentDate().addDays(9) << false
                                << "The period begins after today." << 0;
        QTest::newRow("no device chosen")
            << QDate(2026, 11, 1) << QDate(2026, 12, 1) << true << "Choose at least one device." << 0;
        QTest::newRow("backwards, Italian") << QDate(2026, 11, 5) << QDate(2026, 11, 1) << false
                                            << "Il periodo deve terminare dopo l'inizio." << 1;
        QTest::newRow("no device chosen, German")
            << QDate(2026, 11, 1) << QDate(2026, 12, 1) << true
            << QString::fromUtf8("Wählen Sie mindestens ein Gerät.") << 2;
    }
    void refusals_are_said_before_a_file_is_asked() {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(bool, chosen);
        QFETCH(QString, said);
        QFETCH(int, language);
        Dialog_Reports d;
        d.Prepare({{1, "Fridge 1"}, {2, "Combined 2"}}, database, "tester", language);
        // The kind goes first: under the others the end is worked out from the start and could not
        // be set freely.
        d.comboBox_Period->setCurrentIndex(3);
        d.dateEdit_From->setDate(from);
        d.dateEdit_To->setDate(to);
        d.radioButton_Chosen->setChecked(chosen);
        // The list of prompts is shared by all tests, so what an earlier one asked must go before
        // the click.
        File_Prompt::Clear_Asked();
        d.pushButton_Create->click();
        QCOMPARE(d.label_Status->text(), said);
        QVERIFY(File_Prompt::Asked().isEmpty());
        QVERIFY(!d.Running());
    }

    void a_report_is_made_off_the_gui_thread() {
        Dialog_Reports d;
        d.Prepare({{1, "Fridge 1"}, {2, "Combined 2"}, {3, "Probe 3"}}, database, "tester", 0);
        d.comboBox_Period->setCurrentIndex(3);
        d.dateEdit_From->setDate(QDate(2026, 11, 1));
        d.dateEdit_To->setDate(QDate(2026, 12, 1));
        d.radioButton_Chosen->setChecked(true);
        QVERIFY(d.listWidget_Devices->isEnabled());
        // Item 1 is the second device, "Combined 2"; the other two stay unticked and must not
        // appear in the file.
        d.listWidget_Devices->item(1)->setCheckState(Qt::Checked);
        d.comboBox_Format->setCurrentIndex(1);
        // Made before the click, since a spy records nothing emitted before it exists.
        QSignalSpy ended(&d, &Dialog_Reports::Report_Ended);
        File_Prompt::Clear_Asked();
        File_Prompt::Queue_Name(dir.filePath("combined")); // the extension is added
        d.pushButton_Create->click();
        QCOMPARE(File_Prompt::Asked().size(), 1);
        // The proposed name gives the last day covered, 30 November, although the end set above is
        // 1 December.
        QVERIFY(File_Prompt::Asked()[0].contains("excursions 2026-11-01 2026-11-30.csv"));
        // No events are handled between the click and these checks, so they see the dialog as the
        // click left it, with the report under way.
        QVERIFY(d.Running());
        QVERIFY(!d.pushButton_Create->isEnabled());
        QVERIFY(d.pushButton_Cancel->isEnabled());
        // Runs the event loop until the signal comes, and gives false after 30 seconds without it.
        QVERIFY(ended.wait(30000));
        QCOMPARE(ended[0][0].value<Excursion_Report::Outcome>(), Excursion_Report::Outcome::Written);
        QCOMPARE(d.progressBar_Report->value(), 100);
        QVERIFY(d.label_Status->text().contains(dir.filePath("combined.csv")));
        QFile file(dir.filePath("combined.csv"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // Only the device chosen: its two compartments.
        QCOMPARE(text.count("\nsummary;"), 2);
        // Every line but the header must name the chosen device. With a header and five rows there
        // are six line ends and five matches; a row of another device would add a line end but no
        // match.
        QCOMPARE(text.count(";Combined 2;"), text.count('\n') - 1);
        QVERIFY(!d.Running());
        QVERIFY(d.pushButton_Create->isEnabled());
    }

    void closing_while_running_cancels() {
        auto *d = new Dialog_Reports;
        d->Prepare({{1, "Fridge 1"}}, database, "tester", 0);
        d->comboBox_Period->setCurrentIndex(3);
        d->dateEdit_From->setDate(QDate(2026, 11, 1));
        d->dateEdit_To->setDate(QDate(2026, 12, 1));
        QSignalSpy ended(d, &Dialog_Reports::Report_Ended);
        File_Prompt::Queue_Name(dir.filePath("closed.pdf"));
        d->pushButton_Create->click();
        d->pushButton_Close->click(); // waits for the thread
        QVERIFY(!d->Running());
        // No event loop runs after the click, so the signal must have been emitted before Close
        // returned, and once, not once for the cancel and again for the end.
        QCOMPARE(ended.size(), 1);
        delete d; // nothing left running
    }

    void monthly_report_control_in_the_admin_settings() {
        Dialog_Settings_Admin admin;
        admin.Prepara_Dialogo(Settings_Values(), 0);
        // Shown first, because the loop below skips widgets that are not visible and would
        // otherwise compare nothing.
        admin.show();
        QCheckBox *box = admin.checkBox_Monthly_Report;
        QCOMPARE(box->text(), QStringLiteral("Mail the month's excursion report on the 1st"));
        // Its text shows whole in every language.
        for (int language : {0, 1, 2}) {
            admin.Prepara_Dialogo(Settings_Values(), language);
            QVERIFY2(box->sizeHint().width() <= box->width(), qPrintable(box->text()));
        }
        QVERIFY(box->focusPolicy() & Qt::TabFocus);
        // Within the window and over no other control or group.
        const QRect mine = box->geometry();
        QVERIFY(admin.rect().contains(mine));
        // Direct children share the box's parent, so their geometries are in the same coordinates.
        // Those nested deeper are measured from their own parent and cannot be compared.
        for (QWidget *other : admin.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (other == box || !other->isVisible())
                continue;
            QVERIFY2(!other->geometry().intersects(mine), qPrintable(other->objectName()));
        }
        // Made after the calls to Prepara_Dialogo, so that just the click is counted.
        QSignalSpy toggled(&admin, &Dialog_Settings_Admin::Monthly_Report_Toggled);
        box->click();
        QCOMPARE(toggled.size(), 1);
        QCOMPARE(toggled[0][0].toBool(), true);
        if (qEnvironmentVariableIsSet("KEEP_TEST_OUTPUT")) // to be looked at
            admin.grab().save(QDir(qEnvironmentVariable("KEEP_TEST_OUTPUT")).filePath("admin_settings.png"));
    }

    void every_control_is_reachable_and_named() {
        Dialog_Reports d;
        d.Prepare({}, database, "tester", 1);
        QCOMPARE(d.windowTitle(), QStringLiteral("Report"));
        // A label's buddy is the control it names. The status label names none and is left out.
        for (QLabel *label : d.findChildren<QLabel *>()) {
            if (label == d.label_Status)
                continue;
            QVERIFY2(label->buddy(), qPrintable(label->text()));
            QVERIFY(label->buddy()->focusPolicy() & Qt::TabFocus);
        }
        for (QPushButton *b : d.findChildren<QPushButton *>())
            QVERIFY(!b->text().isEmpty());
        // Preparing the same dialog again must replace the Italian texts, not just fill empty
        // ones.
        d.Prepare({}, database, "tester", 0);
        QCOMPARE(d.windowTitle(), QStringLiteral("Reports"));
        QCOMPARE(d.pushButton_Create->text(), QStringLiteral("Create report"));
        if (qEnvironmentVariableIsSet("KEEP_TEST_OUTPUT")) // to be looked at
            d.grab().save(QDir(qEnvironmentVariable("KEEP_TEST_OUTPUT")).filePath("reports_dialog.png"));
    }
};

QTEST_MAIN(TestReportsDialog)
#include "tst_reports_dialog.moc"
