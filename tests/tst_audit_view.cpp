// The audit trail's screen: rows filtered by period, operator and action, the CSV export and the
// printed PDF, read back with Python's csv module and poppler's pdftotext.
#include "base/Clock.h"
#include "gui/Dialog_Audit_Trail.h"
#include "gui/File_Prompt.h"
#include "gui/User_Prompt.h"
#include "storage/Audit_Actions.h"
#include "supervision/Supervisor.h"
#include "tests/support/Sqlite_Fixture.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// True only if the program ended by itself within 30 seconds with exit code 0; one that cannot be
// started also gives false. On false, out keeps what it held, so callers check the result before
// they read it.
bool run(const QString &program, const QStringList &args, QByteArray *out = nullptr) {
    QProcess p;
    p.start(program, args);
    // The wait comes first because exit status and exit code mean nothing until the process has
    // ended.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return false;
    if (out)
        *out = p.readAllStandardOutput();
    return true;
}

// A site whose trail holds rows on 2026-03-01 .. 2026-03-10, three a day, by two operators, and
// one row a month later.
struct Site {
    // Declared before sup, so destroyed after it: the directory is deleted only once the
    // supervisor working in it is gone.
    QTemporaryDir dir;
    // Read by the member initializer, which runs before the constructor body changes the current
    // directory.
    QString old = QDir::currentPath();
    Supervisor sup;
    // The order matters: the directory and the database must exist and the clock must stand still
    // before Open_Site, which puts the program start into the trail.
    Site() {
        QDir::setCurrent(dir.path());
        Sqlite_Fixture::Create_Current_Database(dir.filePath("Database_Corvalenti_v3.sqlite"), 0, "x");
        // The tests count on this moment: it is the default end of the period (2026-03-10), the
        // day of the start and access rows, and the "2026-03-10T12:00" on the printed pages.
        Clock::Set_Test_Time(QDateTime(QDate(2026, 3, 10), QTime(12, 0)));
        sup.Open_Site();
        sup.Data().settings.values.nome_centrale = "Blood Bank North";
        // Adds the second row of the 10th, and makes mrossi the operator named in "Printed by".
        sup.Record_Admin_Access(true, "mrossi");
        // On each day k = 0 and 1 are by mrossi and k = 2 by admin, and only k = 1 is a device
        // change. So day 3 gives "object 3-0" at 08:00, "object 3-1" at 09:00 (the device change)
        // and "object 3-2" at 10:00 by admin. The old value holds a semicolon and quotes and the
        // new one a degree sign, to try the export's quoting and encoding. These rows carry
        // earlier times than the start and access rows but are recorded after them.
        for (int day = 1; day <= 10; ++day)
            for (int k = 0; k < 3; ++k)
                sup.Record_Audit({QDateTime(QDate(2026, 3, day), QTime(8 + k, 0)),
                                  k == 2 ? "admin" : "mrossi",
                                  k == 1 ? Audit_Actions::kDeviceModified : Audit_Actions::kSettingChanged,
                                  QString("object %1-%2").arg(day).arg(k), QString("old; \"%1\"").arg(k),
                                  QString::fromUtf8("nuovo %1 °C").arg(day), QString()});
        // Lies after the test clock's day, so it must stay out of the default period and of the
        // printed one.
        sup.Record_Audit({QDateTime(QDate(2026, 4, 10), QTime(8, 0)), "admin", Audit_Actions::kSettingChanged,
                          "object later", "", "", ""});
    }
    // This body runs before the members are destroyed, so the process has left the temporary
    // directory by the time that is removed. The clock is reset here because it is shared by the
    // whole process and would otherwise stay at the test time.
    ~Site() {
        Clock::Reset();
        QDir::setCurrent(old);
    }
};
} // namespace

// Each test builds its own Site, so rows recorded in one never change the counts of another. The
// prompts, however, are shared static state: each queued file name is meant for the one click that
// follows it.
class Tst_Audit_View : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Nobody is there to answer a dialog: in this mode the file names come from Queue_Name,
        // and the tests read what the user would have been told from User_Prompt::Shown.
        File_Prompt::Set_Automatic(true);
        User_Prompt::Set_Automatic(true);
    }

    void filtersByPeriodOperatorAndAction() {
        Site s;
        Dialog_Audit_Trail d(s.sup);
        // The number is the language, 0 being English as in the data rows further down.
        d.Prepare(0);
        QCOMPARE(d.windowTitle(), QString("Audit Trail"));
        // Opened on the last 30 days: every row of March, the later one not.
        QCOMPARE(d.dateEdit_To->date(), QDate(2026, 3, 10));
        QCOMPARE(d.Shown_Rows().size(), 30 + 2); // the program start and the access in the test's March
        // Nothing is called between changing a filter and reading Shown_Rows, so the dialog must
        // refilter as soon as the widget changes.
        d.dateEdit_From->setDate(QDate(2026, 3, 2));
        d.dateEdit_To->setDate(QDate(2026, 3, 4)); // included
        // Three days of three rows; if the end day were left out there would be 6.
        QCOMPARE(d.Shown_Rows().size(), 9);
        QCOMPARE(d.tableWidget_Audit->rowCount(), 9);
        // Column 4 is the object. The first and the last row show that the table keeps the
        // recorded order, from 2-0 to 4-2.
        QCOMPARE(d.tableWidget_Audit->item(0, 4)->text(), QString("object 2-0"));
        QCOMPARE(d.tableWidget_Audit->item(8, 4)->text(), QString("object 4-2"));
        // Looked up by the item's data, not its visible text. The period filter still holds, so
        // admin's one row a day leaves 3 of the 9.
        d.comboBox_Who->setCurrentIndex(d.comboBox_Who->findData("admin"));
        QCOMPARE(d.Shown_Rows().size(), 3);
        // The operator filter has to go before the action is chosen: admin has only k = 2 rows and
        // device changes are only k = 1, so both together would show nothing.
        d.comboBox_Who->setCurrentIndex(0);
        d.comboBox_Action->setCurrentIndex(d.comboBox_Action->findData("device modified"));
        QCOMPARE(d.Shown_Rows().size(), 3);
        for (const Audit_Row &r : d.Shown_Rows())
            QVERIFY(r.object.endsWith("-1"));
        // Reachable and named for assistive technology.
        for (QLabel *label : d.findChildren<QLabel *>()) {
            // The buddy is tested first because a label without one returns null, and the name
            // would then be asked of a null pointer.
            if (label->objectName() != "label_Count")
                QVERIFY2(label->buddy() && !label->buddy()->accessibleName().isEmpty(),
                         qPrintable(label->objectName()));
        }
        for (QPushButton *b : {d.pushButton_Export_CSV, d.pushButton_Print_PDF, d.pushButton_Close})
            QCOMPARE(b->accessibleName(), b->text());
    }

    void exportedCsvHoldsEveryShownRow() {
        Site s;
        Dialog_Audit_Trail d(s.sup);
        d.Prepare(0);
        // The end stays at the 10th as Prepare set it, so the export covers two days.
        d.dateEdit_From->setDate(QDate(2026, 3, 9));
        const QString name = s.dir.filePath("march");
        // Queued without an extension while the file is read back as "march.csv", so the dialog
        // has to add it.
        File_Prompt::Queue_Name(name);
        d.pushButton_Export_CSV->click();
        QByteArray out;
        // Python's reader splits the file independently of the code that wrote it, and JSON
        // carries the cells back without further quoting trouble. newline='' leaves the line ends
        // to the csv module.
        QVERIFY(run("/usr/bin/python3",
                    {"-c",
                     "import csv,json,sys\n"
                     "print(json.dumps(list(csv.reader(open(sys.argv[1], encoding='utf-8', newline=''), "
                     "delimiter=';'))))",
                     name + ".csv"},
                    &out));
        // Output that is not valid JSON gives an empty array, which the size check below catches.
        const QJsonArray rows = QJsonDocument::fromJson(out).array();
        QCOMPARE(rows.size(), 1 + 6 + 2); // heads, two days, the start and the access of the 10th
        QCOMPARE(rows[0].toArray().at(9).toString(), QString("HASH"));
        // In the trail's order (by ID): the program start and the access came first.
        const QJsonArray first = rows[3].toArray();
        QCOMPARE(rows[1].toArray().at(3).toString(), QString("program start"));
        QCOMPARE(first.at(4).toString(), QString("object 9-0"));
        // Comes back whole only if the field was quoted and its inner quotes were doubled;
        // otherwise the semicolon would split it.
        QCOMPARE(first.at(5).toString(), QString("old; \"0\""));
        QCOMPARE(first.at(6).toString(), QString::fromUtf8("nuovo 9 °C"));
        // Shown_Rows has no heading line, so CSV row 3 is its index 2, after the start and the
        // access.
        QCOMPARE(first.at(9).toString(), d.Shown_Rows()[2].hash);
        // The date and time up to the seconds are 19 characters. Whatever follows them is copied
        // from the cell into the expected text, so only those 19 are compared.
        QCOMPARE(first.at(1).toString(), QString("2026-03-09T08:00:00") + first.at(1).toString().mid(19));
    }

    // Every row of the period is on the pages, with the site, the period, who printed it and when,
    // and "Page x of y" on each page.
    void printedPdfShowsEveryRowOfThePeriod() {
        Site s;
        Dialog_Audit_Trail d(s.sup);
        d.Prepare(0);
        d.dateEdit_From->setDate(QDate(2026, 3, 1));
        d.dateEdit_To->setDate(QDate(2026, 3, 10));
        const QString name = s.dir.filePath("march.pdf");
        File_Prompt::Queue_Name(name);
        d.pushButton_Print_PDF->click();
        // Checked before the PDF is read, so a message shown during printing fails here with its
        // own text.
        QCOMPARE(User_Prompt::Shown(), QStringList());
        // Site deletes its directory when the test ends; this variable keeps a copy to look at.
        // QFile::copy does not overwrite, so a file left from an earlier run stays as it was.
        if (qEnvironmentVariableIsSet("AUDIT_KEEP_DIR"))
            QFile::copy(name, qEnvironmentVariable("AUDIT_KEEP_DIR") + "/audit_trail.pdf");
        QByteArray text;
        // "-" sends the text to standard output, where run collects it; -layout keeps the cells of
        // a line side by side.
        QVERIFY(run("pdftotext", {"-layout", name, "-"}, &text));
        const QString shown = QString::fromUtf8(text);
        QVERIFY(shown.contains("Blood Bank North"));
        QVERIFY(shown.contains("2026-03-01 - 2026-03-10"));
        QVERIFY(shown.contains("Printed by mrossi at 2026-03-10T12:00"));
        QByteArray info;
        QVERIFY(run("pdfinfo", {name}, &info));
        // Without a match the captured text is empty and toInt gives 0, which the next check
        // rejects.
        const int pages =
            QRegularExpression("Pages:\\s+(\\d+)").match(QString::fromUtf8(info)).captured(1).toInt();
        QVERIFY(pages >= 1);
        // The total comes from pdfinfo, so the count printed on the pages must agree with the
        // pages really in the file.
        for (int p = 1; p <= pages; ++p)
            QVERIFY2(shown.contains(QString("Page %1 of %2").arg(p).arg(pages)), qPrintable(shown));
        // The dash keeps the days apart: "object 1-0" is not part of "object 10-0", so each search
        // can only find its own row.
        for (int day = 1; day <= 10; ++day)
            for (int k = 0; k < 3; ++k)
                QVERIFY2(shown.contains(QString("object %1-%2").arg(day).arg(k)), qPrintable(shown));
        QVERIFY(!shown.contains("object later"));
    }

    // A long period runs over several pages, none of its rows lost between them.
    void longTrailRunsOverPages() {
        Site s;
        // One row a minute from 00:00 to 02:29 on 5 March, inside the default period. The number
        // is padded to three digits, so "row 007 of many" matches one row only.
        for (int i = 0; i < 150; ++i)
            s.sup.Record_Audit({QDateTime(QDate(2026, 3, 5), QTime(0, 0).addSecs(i * 60)), "admin",
                                Audit_Actions::kSettingChanged,
                                QString("row %1 of many").arg(i, 3, 10, QChar('0')), "", "", ""});
        Dialog_Audit_Trail d(s.sup);
        d.Prepare(0);
        const QString name = s.dir.filePath("long.pdf");
        File_Prompt::Queue_Name(name);
        d.pushButton_Print_PDF->click();
        QByteArray text;
        QVERIFY(run("pdftotext", {"-layout", name, "-"}, &text));
        const QString shown = QString::fromUtf8(text);
        // Proves that a page break took place; without one the search below would say nothing
        // about rows lost at a break.
        QVERIFY2(shown.contains("Page 2 of"), qPrintable(shown));
        for (int i = 0; i < 150; ++i)
            QVERIFY2(shown.contains(QString("row %1 of many").arg(i, 3, 10, QChar('0'))),
                     qPrintable(QString::number(i)));
    }

    // The screen and the printed trail speak the site's language; the CSV keeps the table's column
    // names and the actions as stored, for whatever reads it.
    void documentsInTheSitesLanguage_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("oldValueHead");
        QTest::addColumn<QStringList>("pdfTexts");
        QTest::addColumn<QString>("noRecords");
        // 8 records are the six rows of the 9th and 10th plus the start and the access. "Page 1 of
        // 1" also requires them to fit on a single page.
        QTest::newRow("English") << 0 << "Audit Trail"
                                 << "Old value"
                                 << QStringList{"Audit Trail - Blood Bank North",
                                                "Period: 2026-03-09 - 2026-03-10",
                                                "Printed by mrossi at 2026-03-10T12:00",
                                                "Records: 8",
                                                "Hash of the last record:",
                                                "Page 1 of 1"}
                                 << "Records: 0";
        QTest::newRow("Italian") << 1 << "Registro delle modifiche"
                                 << "Valore precedente"
                                 << QStringList{"Registro delle modifiche - Blood Bank North",
                                                "Periodo: 2026-03-09 - 2026-03-10",
                                                "Stampato da mrossi il 2026-03-10T12:00",
                                                "Record: 8",
                                                "Hash dell'ultimo record:",
                                                "Pagina 1 di 1"}
                                 << "Record: 0";
        QTest::newRow("German") << 2 << QString::fromUtf8("Änderungsprotokoll") << "Alter Wert"
                                << QStringList{QString::fromUtf8("Änderungsprotokoll - Blood Bank North"),
                                               "Zeitraum: 2026-03-09 - 2026-03-10",
                                               "Gedruckt von mrossi am 2026-03-10T12:00",
                                               QString::fromUtf8("Datensätze: 8"),
                                               "Hash des letzten Datensatzes:",
                                               "Seite 1 von 1"}
                                << QString::fromUtf8("Datensätze: 0");
    }
    void documentsInTheSitesLanguage() {
        QFETCH(int, language);
        QFETCH(QString, title);
        QFETCH(QString, oldValueHead);
        QFETCH(QStringList, pdfTexts);
        QFETCH(QString, noRecords);
        Site s;
        Dialog_Audit_Trail d(s.sup);
        d.Prepare(language);
        QCOMPARE(d.windowTitle(), title);
        QCOMPARE(d.tableWidget_Audit->horizontalHeaderItem(5)->text(), oldValueHead);
        d.dateEdit_From->setDate(QDate(2026, 3, 9));
        QCOMPARE(d.Shown_Rows().size(), 8);

        const QString pdf = s.dir.filePath("trail.pdf");
        File_Prompt::Queue_Name(pdf);
        d.pushButton_Print_PDF->click();
        QCOMPARE(User_Prompt::Shown(), QStringList());
        // The language number in the name keeps the three data rows from writing to the same file.
        if (qEnvironmentVariableIsSet("AUDIT_KEEP_DIR"))
            QFile::copy(pdf, qEnvironmentVariable("AUDIT_KEEP_DIR") +
                                 QString("/audit_trail_%1.pdf").arg(language));
        QByteArray text;
        QVERIFY(run("pdftotext", {"-layout", pdf, "-"}, &text));
        // pdftotext gives "fi" as its ligature.
        const QString shown = QString::fromUtf8(text).replace(QChar(0xfb01), "fi");
        for (const QString &t : pdfTexts)
            QVERIFY2(shown.contains(t), qPrintable(t + "\n" + shown));
        QVERIFY2(shown.contains(oldValueHead), qPrintable(shown));

        const QString csv = s.dir.filePath("trail.csv");
        File_Prompt::Queue_Name(csv);
        d.pushButton_Export_CSV->click();
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The same bytes are expected for all three languages.
        QVERIFY(bytes.startsWith("ID;AT;WHO;ACTION;OBJECT;OLD_VALUE;NEW_VALUE;REASON;PREV_HASH;HASH\n"));
        // The separators on both sides make this match whole fields, the action as stored followed
        // by its object.
        QVERIFY(bytes.contains(";setting changed;object 9-0;"));

        // A period without records still prints its heading and the column heads.
        d.dateEdit_From->setDate(QDate(2026, 2, 1));
        // Set after the start date, so the period is never inverted on the way to February.
        d.dateEdit_To->setDate(QDate(2026, 2, 10));
        QCOMPARE(d.Shown_Rows().size(), 0);
        const QString none = s.dir.filePath("none.pdf");
        File_Prompt::Queue_Name(none);
        d.pushButton_Print_PDF->click();
        // run replaces the contents of text, so nothing of the first PDF is left in it.
        QVERIFY(run("pdftotext", {"-layout", none, "-"}, &text));
        const QString empty = QString::fromUtf8(text).replace(QChar(0xfb01), "fi");
        QVERIFY2(empty.contains(noRecords) && empty.contains(oldValueHead) && empty.contains(title),
                 qPrintable(empty));
    }
};

// Widgets need a QApplication, which this macro creates. The moc file is included because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(Tst_Audit_View)
#include "tst_audit_view.moc"
