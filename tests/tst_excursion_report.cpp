// test-layer: core
// The excursion report from the service's command line: a prepared month of history (an hour
// without rows, a clock set back, excursions over both ends of the month, an alarm log with a
// comment that needs quoting) written as CSV and PDF, read back with Python's csv module and
// poppler's pdftotext, every figure against what SQL gives for the same rows; and the refusals.
#include "supervision/Excursion_Report.h"
#include "tests/support/Sqlite_Fixture.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>

namespace {
const QString kPython = QStringLiteral("/usr/bin/python3");

QString helper() {
    return TestSupport::Source_Dir() + "/tests/peers/excursion_history.py";
}

QProcessEnvironment utc() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TZ", "UTC");
    return env;
}

struct Run {
    int code = -1;
    QString out, err;
};

Run run(const QString &program, const QStringList &args) {
    QProcess p;
    p.setProcessEnvironment(utc());
    p.start(program, args);
    Run r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        r.err = "did not finish";
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

Run report(const QString &dir, const QStringList &extra) {
    return run(TEST_SERVICE, QStringList{"--data-dir", dir, "--report", "excursions"} + extra);
}
} // namespace

class TestExcursionReport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void csv_figures_are_those_of_sql();
    void pdf_reads_back();
    void refusals_data();
    void refusals();
    void progress_and_cancel();
    void documents_in_the_sites_language_data();
    void documents_in_the_sites_language();

private:
    QTemporaryDir dir;
    QString database;
};

void TestExcursionReport::initTestCase() {
    QVERIFY(dir.isValid());
    database = dir.filePath("Database_Corvalenti_v3.sqlite");
    QVERIFY(Sqlite_Fixture::Create_Current_Database(database, 0, "secret"));
    const Run made = run(kPython, {helper(), "make", database});
    QVERIFY2(made.code == 0, qPrintable(made.err));
}

void TestExcursionReport::csv_figures_are_those_of_sql() {
    const QString csv = dir.filePath("november.csv");
    const Run r =
        report(dir.path(), {"--from", "2026-11-01", "--to", "2026-12-01", "--format", "csv", "--out", csv});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(r.err.contains(csv));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // UTF-8, the units in the header, a dot in the numbers.
    QVERIFY(bytes.startsWith("Record;Room;Device;Compartment;Start;End;Duration (min);"));
    QVERIFY(bytes.contains("Minimum (\xc2\xb0"
                           "C)"));
    QVERIFY(bytes.contains("\"Kitchen; cold room\""));
    const Run checked = run(kPython, {helper(), "check", database, csv});
    QVERIFY2(checked.code == 0, qPrintable(checked.out + checked.err));

    // The alarm of the 10th with who acknowledged it and the comment; none for the others.
    const QStringList lines = QString::fromUtf8(bytes).split('\n');
    QStringList excursions;
    for (const QString &l : lines)
        if (l.startsWith("excursion;Pharmacy;Fridge 1;A;"))
            excursions << l;
    QCOMPARE(excursions.size(), 4);
    QVERIFY2(excursions[0].contains(";high;8.5;yes;no;;"), qPrintable(excursions[0]));
    QVERIFY2(excursions[1].contains(";2026-11-10 08:10:00;mrossi;2026-11-10 08:30:00;"
                                    "\"door left open; checked \"\"all\"\" stock\""),
             qPrintable(excursions[1]));
    QVERIFY2(excursions[2].contains(";low;1.4;no;no;;"), qPrintable(excursions[2]));
    QVERIFY2(excursions[3].contains(";high;8.6;no;yes;"), qPrintable(excursions[3]));
    bool setBack = false;
    for (const QString &l : lines)
        setBack =
            setBack || l.startsWith("clock set back;\"Kitchen; cold room\";Combined 2;B;2026-11-20 11:59:30;"
                                    "2026-11-20 11:00:15;59.3;");
    QVERIFY(setBack);
}

void TestExcursionReport::pdf_reads_back() {
    const QString pdf = dir.filePath("november.pdf");
    const Run r = report(dir.path(), {"--from", "2026-11-01", "--to", "2026-12-01", "--out", pdf});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const Run text = run("pdftotext", {"-layout", pdf, "-"});
    QVERIFY2(text.code == 0, qPrintable(text.err));
    const QString t = text.out;
    QVERIFY(t.contains("Excursion and mean kinetic temperature report"));
    QVERIFY(t.contains("Site: Test Site"));
    QVERIFY(t.contains("Period: 2026-11-01 00:00 to 2026-12-01 00:00"));
    QVERIFY(t.contains("Printed by "));
    const int pages = t.count('\f') + (t.endsWith('\f') ? 0 : 1);
    QVERIFY(pages >= 2);
    for (int i = 1; i <= pages; ++i)
        QVERIFY2(t.contains(QStringLiteral("Page %1 of %2").arg(i).arg(pages)), qPrintable(t));
    // Every compartment's MKT and mean as the CSV of the same rows gives them.
    const QString csv = dir.filePath("for-pdf.csv");
    QCOMPARE(
        report(dir.path(), {"--from", "2026-11-01", "--to", "2026-12-01", "--format", "csv", "--out", csv})
            .code,
        0);
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    int summaries = 0;
    for (const QString &line : QString::fromUtf8(file.readAll()).split('\n')) {
        if (!line.startsWith("summary;"))
            continue;
        ++summaries;
        const QStringList cells = line.split(';');
        const QString device = cells.size() > 13 && cells[1].startsWith('"') ? cells[3] : cells[2];
        const QStringList figures = cells.mid(cells.size() - 28 + 12, 2); // mean, MKT
        QVERIFY2(t.contains(QRegularExpression(QRegularExpression::escape(device) + "\\s+[AB]\\s+.*" +
                                               QRegularExpression::escape(figures[0]) + "\\s+" +
                                               QRegularExpression::escape(figures[1]))),
                 qPrintable(line));
    }
    QCOMPARE(summaries, 4);
    QVERIFY(t.contains("mrossi"));
    QVERIFY(t.contains("Gap from 2026-11-15 11:59:30 to 2026-11-15 13:00:00"));
    QVERIFY(t.contains("Clock set back"));
}

void TestExcursionReport::refusals_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("said");
    QTest::newRow("period backwards")
        << QStringList{"--from", "2026-12-01", "--to", "2026-11-01", "--out", "x.pdf"} << 2
        << "--from and --to";
    QTest::newRow("not a date") << QStringList{"--from", "1.11.2026", "--to", "2026-12-01", "--out", "x.pdf"}
                                << 2 << "--from and --to";
    QTest::newRow("format") << QStringList{"--from",   "2026-11-01", "--to",  "2026-12-01",
                                           "--format", "xls",        "--out", "x.xls"}
                            << 2 << "--format";
    QTest::newRow("no file") << QStringList{"--from", "2026-11-01", "--to", "2026-12-01"} << 2 << "--out";
    QTest::newRow("unknown device") << QStringList{"--from",    "2026-11-01", "--to",  "2026-12-01",
                                                   "--devices", "9",          "--out", "x.pdf"}
                                    << 1 << "no device with ID 9";
    QTest::newRow("folder cannot take it")
        << QStringList{"--from", "2026-11-01", "--to", "2026-12-01", "--out", "/proc/excursions.pdf"} << 1
        << "could not be written";
}

void TestExcursionReport::refusals() {
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, said);
    QTemporaryDir work;
    QStringList inWork = args;
    const int out = inWork.indexOf("--out");
    if (out >= 0 && !inWork[out + 1].startsWith('/'))
        inWork[out + 1] = work.filePath(inWork[out + 1]);
    const Run r = report(dir.path(), inWork);
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.contains(said), qPrintable(r.err));
    QVERIFY(QDir(work.path()).isEmpty());
    // A site without a database says so.
    QTemporaryDir empty;
    const Run none =
        report(empty.path(), {"--from", "2026-11-01", "--to", "2026-12-01", "--out", work.filePath("y.pdf")});
    QCOMPARE(none.code, 1);
    QVERIFY(!QFileInfo::exists(work.filePath("y.pdf")));
}

void TestExcursionReport::progress_and_cancel() {
    qputenv("TZ", "UTC");
    Excursion_Report::Request r;
    r.database_path = database;
    r.from = QDate(2026, 11, 1);
    r.to = QDate(2026, 12, 1);
    r.pdf = false;
    r.out_path = dir.filePath("progress.csv");
    r.now = QDateTime(QDate(2026, 12, 21), QTime(9, 0));
    QVector<QPair<int, int>> steps;
    QString error;
    QCOMPARE(Excursion_Report::Run(r, &error,
                                   [&](int done, int total) {
                                       steps.append({done, total});
                                   }),
             Excursion_Report::Outcome::Written);
    QCOMPARE(steps.size(), 5); // before each of the four compartments, and at the end
    for (int i = 0; i < steps.size(); ++i)
        QCOMPARE(steps[i], qMakePair(i, 4));

    // Cancelled after the first compartment: no file, and an older one stays as it was.
    QFile older(dir.filePath("older.csv"));
    QVERIFY(older.open(QIODevice::WriteOnly));
    older.write("older");
    older.close();
    r.out_path = older.fileName();
    std::atomic<bool> cancel{false};
    QCOMPARE(Excursion_Report::Run(
                 r, &error, [&](int done, int) { cancel = done >= 1; }, &cancel),
             Excursion_Report::Outcome::Cancelled);
    QVERIFY(older.open(QIODevice::ReadOnly));
    QCOMPARE(older.readAll(), QByteArray("older"));
}

void TestExcursionReport::documents_in_the_sites_language_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("csvHead");   // the header row's first heads
    QTest::addColumn<QString>("excursion"); // the first excursion's row start and its words
    QTest::addColumn<QString>("words");
    QTest::addColumn<QStringList>("pdfTexts");
    QTest::addColumn<QString>("empty"); // a period without history
    QTest::newRow("English") << 0 << "Record;Room;Device;Compartment;Start;End;Duration (min);"
                             << "excursion;Pharmacy;Fridge 1;A;"
                             << ";high;8.5;yes;no;;"
                             << QStringList{"Excursion and mean kinetic temperature report",
                                            "Period: 2026-11-01 00:00 to 2026-12-01 00:00",
                                            "Overview",
                                            "Fridge 1 - compartment A (Pharmacy)",
                                            "acknowledged by mrossi at 2026-11-10 08:30:00",
                                            "Gap from 2026-11-15 11:59:30 to 2026-11-15 13:00:00",
                                            "Page 1 of"}
                             << "No samples in the period";
    QTest::newRow("Italian") << 1 << "Voce;Stanza;Dispositivo;Vano;Inizio;Fine;Durata (min);"
                             << "escursione;Pharmacy;Fridge 1;A;" << QString::fromUtf8(";alta;8.5;sì;no;;")
                             << QStringList{"Rapporto escursioni e temperatura cinetica media",
                                            "Periodo: dal 2026-11-01 00:00 al 2026-12-01 00:00",
                                            "Riepilogo",
                                            "Fridge 1 - vano A (Pharmacy)",
                                            "riconosciuto da mrossi il 2026-11-10 08:30:00",
                                            "Interruzione dal 2026-11-15 11:59:30 al 2026-11-15 13:00:00",
                                            "Pagina 1 di"}
                             << "Nessun campione nel periodo";
    QTest::newRow("German") << 2 << QString::fromUtf8("Eintrag;Raum;Gerät;Fach;Beginn;Ende;Dauer (min);")
                            << "Abweichung;Pharmacy;Fridge 1;A;"
                            << ";hoch;8.5;ja;nein;;"
                            << QStringList{QString::fromUtf8(
                                               "Bericht über Temperaturabweichungen und mittlere "
                                               "kinetische Temperatur"),
                                           "Zeitraum: 2026-11-01 00:00 bis 2026-12-01 00:00",
                                           QString::fromUtf8("Übersicht"),
                                           "Fridge 1 - Fach A (Pharmacy)",
                                           "quittiert von mrossi am 2026-11-10 08:30:00",
                                           QString::fromUtf8("Lücke von 2026-11-15 11:59:30 bis 2026-11-15 "
                                                             "13:00:00"),
                                           "Seite 1 von"}
                            << "Keine Messwerte im Zeitraum";
}

// The service writes the report in the language the site's settings hold.
void TestExcursionReport::documents_in_the_sites_language() {
    QFETCH(int, language);
    QFETCH(QString, csvHead);
    QFETCH(QString, excursion);
    QFETCH(QString, words);
    QFETCH(QStringList, pdfTexts);
    QFETCH(QString, empty);
    auto setLanguage = [this](int l) {
        return Sqlite_Fixture::Exec(
            database,
            QStringLiteral("UPDATE Settings SET VALUE_INTEGER_1 = %1 WHERE NAME = 'LANGUAGE'").arg(l));
    };
    QVERIFY(setLanguage(language));
    struct Back {
        std::function<bool(int)> set;
        ~Back() { set(0); }
    } back{setLanguage};
    QTemporaryDir work;

    const QString csv = work.filePath("month.csv");
    const Run c =
        report(dir.path(), {"--from", "2026-11-01", "--to", "2026-12-01", "--format", "csv", "--out", csv});
    QVERIFY2(c.code == 0, qPrintable(c.err));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    QVERIFY2(lines[0].startsWith(csvHead), qPrintable(lines[0]));
    QVERIFY(lines[0].contains("MKT (\u00b0C)"));
    const auto first =
        std::find_if(lines.begin(), lines.end(), [&](const QString &l) { return l.startsWith(excursion); });
    QVERIFY(first != lines.end());
    QVERIFY2(first->contains(words), qPrintable(*first));

    const QString pdf = work.filePath("month.pdf");
    const Run p = report(dir.path(), {"--from", "2026-11-01", "--to", "2026-12-01", "--out", pdf});
    QVERIFY2(p.code == 0, qPrintable(p.err));
    if (qEnvironmentVariableIsSet("EXCURSION_KEEP_DIR"))
        QFile::copy(pdf, qEnvironmentVariable("EXCURSION_KEEP_DIR") +
                             QStringLiteral("/excursions_%1.pdf").arg(language));
    const Run text = run("pdftotext", {"-layout", pdf, "-"});
    QVERIFY2(text.code == 0, qPrintable(text.err));
    for (const QString &t : pdfTexts)
        QVERIFY2(text.out.contains(t), qPrintable(t + "\n" + text.out));

    const QString none = work.filePath("empty.pdf");
    QCOMPARE(report(dir.path(), {"--from", "2025-01-01", "--to", "2025-01-02", "--out", none}).code, 0);
    const Run emptyText = run("pdftotext", {"-layout", none, "-"});
    QVERIFY2(emptyText.out.contains(empty), qPrintable(emptyText.out));
}

QTEST_GUILESS_MAIN(TestExcursionReport)
#include "tst_excursion_report.moc"
