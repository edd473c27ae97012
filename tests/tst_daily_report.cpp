// The daily report: when it is due, what it holds (read from a real SQLite file), its HTML and
// CSV, and its delivery to a real SMTP server on 127.0.0.1, read back with Python's e-mail and
// csv modules and, for the PDF, with poppler's pdftotext.
// ctest-timeout: 180
#include "base/Clock.h"
#include "gui/Dialog_Settings_Admin.h"
#include "gui/MainWindow.h"
#include "gui/User_Prompt.h"
#include "notify/Mail_Content.h"
#include "notify/Report_Document.h"
#include "notify/Report_File.h"
#include "notify/Report_Schedule.h"
#include "notify/Worker_REPORT.h"
#include "storage/Audit_Trail.h"
#include "storage/Report_Queries.h"
#include "tests/support/Smtp_Test_Peer.h"
#include "tests/support/Sqlite_Fixture.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace TestSupport;

namespace {
// The mail test starts its SMTP peer with this login and writes the same pair into the site's
// settings, so both sides must keep using these two constants.
const QString USER = QStringLiteral("site@cold.test");
const QString PASSWORD = QStringLiteral("Report-Pw-33");
// The day that all the fixtures revolve around. The rows and table names in siteSql() and the
// expected texts spell out the same date, so moving this constant alone would leave the day
// without rows.
const QDate TODAY(2026, 12, 21);
// Holds characters that HTML must escape (<, >, &) and ones that CSV must quote (the comma and the
// quotation marks). siteSql() spells the same name out by hand, so the two have to be changed
// together.
const QString ODD_NAME = QStringLiteral("Fridge <1> & Co, \"Lab\"");

// Text that does not fit the format gives an invalid QDateTime rather than an error, which is why
// schedule() checks each step with isValid().
QDateTime at(const QString &text) {
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// A site with three rooms (the last without devices) and five devices; today's rows lie among
// yesterday's more extreme ones.
QString siteSql() {
    // Each compartment and month has a table of its own, with the year fixed at 2026: table(2, 2,
    // 12) creates Temperatura_2_2_12_2026, compartment 2 of device 2.
    const auto table = [](int id, int compartment, int month) {
        return QStringLiteral(
                   "CREATE TABLE Temperatura_%1_%2_%3_2026 ( ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                   "DATE TEXT NOT NULL, VALUE REAL NOT NULL);")
            .arg(id)
            .arg(compartment)
            .arg(month);
    };
    // Joins the values into one INSERT for the December table. Each value is a quoted time and a
    // number, and an empty list would leave VALUES without a tuple, which is not valid SQL.
    const auto rows = [](int id, int compartment, const QStringList &values) {
        QString sql = QStringLiteral("INSERT INTO Temperatura_%1_%2_12_2026 (DATE, VALUE) VALUES ")
                          .arg(id)
                          .arg(compartment);
        QStringList tuples;
        for (const QString &v : values)
            tuples << "(" + v + ")";
        return sql + tuples.join(',') + ';';
    };
    QString sql =
        "INSERT INTO Rooms (ID, NAME) VALUES (1, 'Cold Room A'), (2, 'Freezers'), (3, 'Empty Hall');";
    // There is no column list, so the values must follow the table's own column order. The fifth
    // is the room and the sixth the model, the same figures that entriesFromTodaysRows() gives its
    // registry by hand. Device 4 points at room 99, which is not among the rooms inserted above.
    sql += "INSERT INTO Refrigerator VALUES (1, 'Fridge <1> & Co, \"Lab\"', 'd', '127.0.0.61', 1, 0, 1, 8, "
           "2, 1),"
           "(2, 'Combi 2', 'd', '127.0.0.61', 2, 1, 1, 8, 2, 1),"
           "(3, 'Bank 3', 'd', '127.0.0.61', 2, 2, 1, 8, 2, 1),"
           "(4, 'Probe 4', 'd', '127.0.0.61', 99, 4, 1, 8, 2, 1),"
           "(5, 'Spare 5', 'd', '127.0.0.61', 1, 0, 1, 8, 2, 1);";
    // Devices 2 and 3 get a table for each of two compartments, 1 and 5 get one, and device 4 gets
    // none, so that reading it has to fail and be reported as no data.
    sql += table(1, 1, 12) + table(2, 1, 12) + table(2, 2, 12) + table(3, 1, 12) + table(3, 2, 12) +
           table(5, 1, 12);
    // Today's range is 2.5 to 6.5, while yesterday's -9.0 and 30.0 lie outside it on both sides. A
    // query that forgot the date would therefore give a wrong minimum and a wrong maximum.
    sql += rows(1, 1,
                {"'2026-12-20 23:50:00', -9.0", "'2026-12-21 00:10:00', 4.0", "'2026-12-21 03:15:00', 2.5",
                 "'2026-12-21 07:40:00', 6.5", "'2026-12-21 07:59:00', 5.0", "'2026-12-20 12:00:00', 30.0"});
    sql += rows(
        2, 1,
        {"'2026-12-21 01:00:00', -18.5", "'2026-12-21 05:30:00', -16.0", "'2026-12-21 06:00:00', -17.2"});
    sql += rows(2, 2, {"'2026-12-20 10:00:00', -21.0", "'2026-12-20 11:00:00', -19.0"}); // B: nothing today
    sql += rows(3, 1, {"'2026-12-21 02:10:00', 4.1", "'2026-12-21 04:20:00', 4.4"});
    sql += rows(3, 2,
                {"'2026-12-21 02:00:00', 3.9", "'2026-12-21 06:00:00', 5.2", "'2026-12-21 07:00:00', 4.0"});
    sql += rows(5, 1, {"'2026-12-20 09:00:00', 3.0"}); // only yesterday
    return sql;
}

// The site's database in a fresh working directory, loaded the way start-up loads it.
struct Site {
    // Removes the directory and the database in it when it is destroyed. That happens after the
    // destructor's body has run, so by then the window is gone and the working directory is
    // restored.
    QTemporaryDir dir;
    // Taken by the member initialiser, hence before the constructor's body changes the working
    // directory.
    QString oldCwd = QDir::currentPath();
    std::unique_ptr<MainWindow> w;

    // The order matters: the working directory is changed first, then the file is created and
    // filled, and only then is the window built and told to load it. Tests set the test clock
    // before they build a Site, so the window starts at the wanted time. A failed fixture ends the
    // program through qFatal, since no later check would mean anything.
    explicit Site(int language) {
        QDir::setCurrent(dir.path());
        const QString path = dir.filePath(QStringLiteral("Database_Corvalenti_v3.sqlite"));
        Sqlite_Fixture::Create_Current_Database(path, language, QStringLiteral("x"));
        QString error;
        if (!Sqlite_Fixture::Exec(path, siteSql(), &error))
            qFatal("site: %s", qPrintable(error));
        w = std::make_unique<MainWindow>();
        w->Verifica_Iniziale_DB();
    }
    // The window goes first, while its database file and working directory still exist. The old
    // directory is restored before the temporary one is removed, otherwise the process would be
    // left in a deleted directory and the next Site would remember that one as its old directory.
    ~Site() {
        w.reset();
        QDir::setCurrent(oldCwd);
    }
    // The tests that use this count do not start the mail services, so they read it as the number
    // of reports handed over so far.
    int queued() { return w->Supervision().Report_Worker()->Queued_Jobs(); }
    // Hidden files and directories are listed too, so an empty list means that nothing named
    // report.* was left behind in the working directory.
    QStringList reportFiles() const {
        return QDir(dir.path()).entryList({QStringLiteral("report.*")}, QDir::AllEntries | QDir::Hidden);
    }
};

// Runs a program to its end; false when it failed. Its standard output goes to `out`.
bool run(const QString &program, const QStringList &args, QByteArray *out = nullptr) {
    QProcess p;
    p.start(program, args);
    // A program that could not be started, or that runs for more than 30 seconds, already fails
    // the first condition. The exit status is checked before the exit code because the code means
    // nothing after a crash.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning() << program << args << p.readAllStandardError();
        return false;
    }
    // QProcess has buffered the output until here, so reading it after the end loses nothing.
    if (out)
        *out = p.readAllStandardOutput();
    return true;
}

// The entry starts without readings, so its cells come out as dashes in HTML and empty in CSV
// until setDay() fills a compartment.
Report_Entry entry(const QString &name, bool hasB) {
    Report_Entry e;
    e.name = name;
    e.has_b = hasB;
    return e;
}

// The day's extremes of compartment A or B of the entry.
void setDay(Report_Entry &e, char compartment, double min, const char *timeMin, double max,
            const char *timeMax) {
    // Any letter other than 'A' selects compartment B. Only the data flag is set here and not
    // has_b, so an entry that gets B figures must have been created with hasB true.
    const bool a = compartment == 'A';
    (a ? e.has_data_a : e.has_data_b) = true;
    (a ? e.min_a : e.min_b) = min;
    (a ? e.max_a : e.max_b) = max;
    (a ? e.time_min_a : e.time_min_b) = at(QString::fromLatin1(timeMin));
    (a ? e.time_max_a : e.time_max_b) = at(QString::fromLatin1(timeMax));
}

// Three rooms: two devices (one with both compartments, one without data), none, one.
void sampleRooms(QVector<Room_Entry> &rooms, Report_Rooms &entries) {
    // entries[i] holds the devices of rooms[i], so both lists must keep the same order. The names
    // carry an ampersand, a comma, quotation marks and angle brackets, to make the HTML escape and
    // the CSV quote.
    rooms = {
        {1, QStringLiteral("R&D"), 1}, {2, QStringLiteral("Hall, 2"), 1}, {3, QStringLiteral("Last"), 1}};
    Report_Entry combi = entry(QStringLiteral("Combi"), true);
    setDay(combi, 'A', -18.5, "2026-12-21 01:00:00", -16.0, "2026-12-21 05:30:00");
    setDay(combi, 'B', -20.0, "2026-12-21 02:00:00", -17.5, "2026-12-21 06:45:00");
    Report_Entry single = entry(QStringLiteral("Single"), false);
    setDay(single, 'A', 4.0, "2026-12-21 03:15:00", 6.5, "2026-12-21 07:40:00");
    entries = {{combi, entry(QStringLiteral("Probe \"7\", east <x>"), false)}, {}, {single}};
}
} // namespace

// Qt Test runs the private slots in the order declared here and calls a slot ending in _data
// first, to supply the rows for the slot it is named after. The tests go from single parts
// (schedule, queries, documents, subject) to a whole MainWindow with mail delivery.
class TestDailyReport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void schedule_data();
    void schedule();
    void entriesFromTodaysRows();
    void pendingSamplesJoinTheDay();
    void htmlAsListed();
    void csvAsListed();
    void pageInsideARoomRepeatsItsHeading();
    void subjectNamesTheSite_data();
    void subjectNamesTheSite();
    void headsAndNameByLanguage_data();
    void headsAndNameByLanguage();
    void cycleTickChecksWhileEnabled();
    void reportMailed_data();
    void reportMailed();
    void fileThatCannotBeWrittenGivesNoMail_data();
    void fileThatCannotBeWrittenGivesNoMail();
    void reportNotSentSaysSo();
    void databaseBoxDoesNotHoldTheCycle();

private:
    QTemporaryDir copies; // every report file built, kept for the comparison with the mail
};

// Runs once before the first test. Later checks read the captured log, automatic prompts keep a
// message box from waiting for a click, and the copy directory is where reportMailed() finds the
// file as it was built, because the one in the working directory is gone by then.
void TestDailyReport::initTestCase() {
    Log_Capture::Install();
    User_Prompt::Set_Automatic(true);
    Report_File::Set_Copy_Directory(copies.path());
}

// Runs after each test function and each data row, also after a failed one. Without it a set time
// would leak into the next test, and databaseBoxDoesNotHoldTheCycle(), which expects exactly one
// recorded prompt, would count those of earlier tests.
void TestDailyReport::cleanup() {
    Clock::Reset();
    User_Prompt::Clear_Shown();
}

// Each row lists the checks in time order and, in the last column, the very steps that must give a
// report. A step is compared as text, so a request keeps its "A " prefix in the expected list.
void TestDailyReport::schedule_data() {
    QTest::addColumn<QString>("time1");
    QTest::addColumn<bool>("on1");
    QTest::addColumn<QString>("time2");
    QTest::addColumn<bool>("on2");
    QTest::addColumn<QStringList>("steps"); // a check of the cycle, or "A " + time: Send Report
    QTest::addColumn<QStringList>("reports");
    const QString d = QStringLiteral("2026-12-21 ");
    // The first check inside 08:00 gives the report and uses up the minute, so those at 08:00:35
    // and 08:00:59 give none. The last step shows that time 2 is ignored while it is switched off.
    QTest::newRow("time 1: once in its minute")
        << "08:00" << true << "20:00" << false << QStringList{d + "07:59:45", d + "08:00:05", d + "08:00:35",
                                                              d + "08:00:59", d + "08:01:05", d + "20:00:05"}
        << QStringList{d + "08:00:05"};
    QTest::newRow("time 2 equal to time 1: one report")
        << "08:00" << true << "08:00" << true << QStringList{d + "08:00:05", d + "08:00:35"}
        << QStringList{d + "08:00:05"};
    // The step at 08:00:05 meets time 1, which is set but switched off, so the first report comes
    // at 20:00:10.
    QTest::newRow("time 2 alone") << "08:00" << false << "20:00" << true
                                  << QStringList{d + "08:00:05", d + "20:00:10", d + "20:00:40"}
                                  << QStringList{d + "20:00:10"};
    // The checks at 07:59:40 and 08:01:10 straddle the whole minute of 08:00. The report of that
    // minute is dropped, not made up for at the next check.
    QTest::newRow("no catching up after a gap")
        << "08:00" << true << "20:00" << true << QStringList{d + "07:59:40", d + "08:01:10", d + "19:58:00"}
        << QStringList{};
    // A request is served although the minute's scheduled report has already gone out, and serving
    // it does not open the minute again: 08:00:35 stays without one.
    QTest::newRow("Send Report right after the scheduled one")
        << "08:00" << true << "20:00" << false
        << QStringList{d + "08:00:05", "A " + d + "08:00:30", d + "08:00:35", d + "08:01:00"}
        << QStringList{d + "08:00:05", "A " + d + "08:00:30"};
    // Requests do not depend on the configured times, nor are they limited to one a minute:
    // 10:17:00 and 10:17:40 both give a report, while the plain check between them gives none.
    QTest::newRow("Send Report with both times off")
        << "08:00" << false << "20:00" << false
        << QStringList{d + "08:00:05", "A " + d + "10:17:00", d + "10:17:30", "A " + d + "10:17:40"}
        << QStringList{"A " + d + "10:17:00", "A " + d + "10:17:40"};
    // The same minute of another hour or day is a new minute.
    QTest::newRow("next check an hour later")
        << "08:00" << true << "09:00" << true << QStringList{d + "08:00:05", d + "09:00:20"}
        << QStringList{d + "08:00:05", d + "09:00:20"};
    // Time of day and minute are the same as in the first step and only the date differs, so the
    // schedule has to remember the date along with the minute.
    QTest::newRow("next check a day later")
        << "08:00" << true << "20:00" << false << QStringList{d + "08:00:05", "2026-12-22 08:00:05"}
        << QStringList{d + "08:00:05", "2026-12-22 08:00:05"};
    // An empty text gives an invalid QTime. The steps lie just after midnight to show that such a
    // time is not taken for 00:00.
    QTest::newRow("a time never read is no time")
        << "" << true << "" << true << QStringList{d + "00:00:05", d + "00:00:40"} << QStringList{};
}

// Replays the steps of a row against one Report_Schedule. The object is kept for the whole row
// because it must remember which minute has already had its report.
void TestDailyReport::schedule() {
    QFETCH(QString, time1);
    QFETCH(bool, on1);
    QFETCH(QString, time2);
    QFETCH(bool, on2);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, reports);
    Admin_Live_Settings times;
    times.daily_report = true;
    times.report_time_1 = QTime::fromString(time1, QStringLiteral("hh:mm"));
    times.report_time_2 = QTime::fromString(time2, QStringLiteral("hh:mm"));
    times.time1_enabled = on1;
    times.time2_enabled = on2;
    Report_Schedule s;
    QStringList got;
    for (const QString &step : steps) {
        // For "A 2026-12-21 08:00:30" the request is made first, then mid(2) cuts off the prefix
        // and the check runs at the remaining time. Request() alone gives nothing; it takes effect
        // in the next call of Due().
        const bool action = step.startsWith(QLatin1String("A "));
        if (action)
            s.Request();
        const QDateTime now = at(action ? step.mid(2) : step);
        QVERIFY(now.isValid());
        if (s.Due(now, times))
            got << step;
    }
    QCOMPARE(got, reports);
}

// Collects the entries straight from a SQLite file and a registry built by hand, without a window,
// and compares them with the rows of siteSql().
void TestDailyReport::entriesFromTodaysRows() {
    QTemporaryDir dir;
    const QString path = dir.filePath("report.sqlite");
    QVERIFY(Sqlite_Fixture::Create_Current_Database(path, 0, "x"));
    QVERIFY(Sqlite_Fixture::Exec(path, siteSql()));
    const QVector<Room_Entry> rooms{{1, "Cold Room A", 1}, {2, "Freezers", 1}, {3, "Empty Hall", 1}};
    Device_Registry registry;
    const int models[5] = {0, 1, 2, 4, 0};
    const qint32 roomIds[5] = {1, 2, 2, 99, 1};
    for (int i = 0; i < 5; ++i) {
        Refrigerator_Record r;
        r.id = i + 1;
        r.model = models[i];
        r.room_id = roomIds[i];
        // Devices 2 to 5 get names that differ from those in the database, so finding "Device 5"
        // instead of "Spare 5" in the result proves that names are taken from the registry.
        r.name = i == 0 ? ODD_NAME : QStringLiteral("Device %1").arg(i + 1);
        registry.append(r, 0);
    }
    Report_Rooms got;
    {
        // The braces end the life of this handle before removeDatabase() is called below. Qt warns
        // that a connection is still in use when a handle to it exists at that point.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "report_queries");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        got = Report_Queries::Collect(db, registry, rooms.size(), Build_Room_Position_Map(rooms),
                                      QDateTime(TODAY, QTime(8, 0, 10)));
        // Without rooms every device is one whose room does not exist.
        const Report_Rooms roomless =
            Report_Queries::Collect(db, registry, 0, {}, QDateTime(TODAY, QTime(8, 0)));
        // With no rooms and an empty position map, the one list returned is the one for devices
        // without a room, and all five devices land in it.
        QCOMPARE(roomless.size(), 1);
        QCOMPARE(roomless[0].size(), 5);
        db.close();
    }
    QSqlDatabase::removeDatabase("report_queries");

    // One list for each of the three rooms, plus a last one for devices whose room is unknown.
    // Index 3 is therefore where device 4 of room 99 is expected.
    QCOMPARE(got.size(), 4);
    // Registry order within each room; the device of the unknown room is listed after them all.
    auto names = [](const QVector<Report_Entry> &list) {
        QStringList n;
        for (const Report_Entry &e : list)
            n << e.name;
        return n;
    };
    QCOMPARE(names(got[0]), (QStringList{ODD_NAME, "Device 5"}));
    QCOMPARE(names(got[1]), (QStringList{"Device 2", "Device 3"}));
    QVERIFY(got[2].isEmpty());
    QCOMPARE(names(got[3]), QStringList{"Device 4"});

    // Today's lowest and highest, with the rows' times; yesterday's -9.0 and 30.0 stay out.
    const Report_Entry &standard = got[0][0];
    QVERIFY(standard.has_data_a && !standard.has_b && !standard.has_data_b);
    QCOMPARE(standard.min_a, 2.5);
    QCOMPARE(standard.time_min_a, at("2026-12-21 03:15:00"));
    QCOMPARE(standard.max_a, 6.5);
    QCOMPARE(standard.time_max_a, at("2026-12-21 07:40:00"));

    // A probe without a table and a device with only yesterday's rows: no data, nothing made up.
    for (const Report_Entry &none : {got[3][0], got[0][1]}) {
        // The flag is what tells "no data" from a real reading, since the minimum keeps its
        // default of 0.0, which is also a possible temperature.
        QVERIFY(!none.has_data_a && !none.has_b);
        QCOMPARE(none.min_a, 0.0);
        QVERIFY(!none.time_min_a.isValid() && !none.time_max_a.isValid());
    }

    // Compartment B without rows today is known to have none.
    const Report_Entry &combi = got[1][0];
    // has_b says that the device has a second compartment, has_data_b that it has rows today. Here
    // the first is true and the second false, because compartment B has only yesterday's rows.
    QVERIFY(combi.has_data_a && combi.has_b && !combi.has_data_b);
    QCOMPARE(combi.min_a, -18.5);
    QCOMPARE(combi.max_a, -16.0);
    QCOMPARE(combi.time_max_a, at("2026-12-21 05:30:00"));
    QVERIFY(!combi.time_min_b.isValid());

    const Report_Entry &bank = got[1][1];
    QVERIFY(bank.has_data_a && bank.has_b && bank.has_data_b);
    QCOMPARE(bank.min_b, 3.9);
    QCOMPARE(bank.time_min_b, at("2026-12-21 02:00:00"));
    QCOMPARE(bank.max_b, 5.2);
    QCOMPARE(bank.time_max_b, at("2026-12-21 06:00:00"));

    // The failed read of device 4, which has no table, must be logged word for word. The query
    // also shows how an extreme gets its time: in SQLite a plain column beside min() or max() is
    // taken from the row that holds that value.
    const QString missing =
        "Errore lettura t1 db, query: SELECT min(VALUE), DATE FROM Temperatura_4_1_12_2026 "
        "WHERE DATE(DATE)=\"2026-12-21\" UNION ALL SELECT max(VALUE), DATE FROM "
        "Temperatura_4_1_12_2026 WHERE DATE(DATE)=\"2026-12-21\" ORDER BY min(VALUE)";
    QVERIFY(Log_Capture::Lines().contains(missing));
}

// Samples on screen but not yet stored by a writing pass are part of the day.
void TestDailyReport::pendingSamplesJoinTheDay() {
    QTemporaryDir dir;
    const QString path = dir.filePath("report.sqlite");
    QVERIFY(Sqlite_Fixture::Create_Current_Database(path, 0, "x"));
    QVERIFY(Sqlite_Fixture::Exec(path, siteSql()));
    // The times carry milliseconds, as live samples may, while the stored rows have whole seconds.
    // The validity flag is separate from the value, so a sample can hold a number that must not be
    // used.
    auto sample = [](const char *time, float a, bool validA, float b = 0, bool validB = false) {
        Measurement_Record m;
        m.time = QDateTime::fromString(QString::fromLatin1(time), "yyyy-MM-dd hh:mm:ss.zzz");
        m.temp_a = a;
        m.valid_a = validA;
        m.temp_b = b;
        m.valid_b = validB;
        return m;
    };
    Device_Registry registry;
    Refrigerator_Record standard; // stored today: 2.5 .. 6.5
    standard.id = 1;
    standard.room_id = 1;
    // Two usable samples come first, followed by three that must be left out: one of another day,
    // one flagged invalid, and one flagged valid whose value is not a number. Taking either 40.0
    // or 50.0 would show up as a wrong maximum.
    standard.pending_measurements = {
        sample("2026-12-21 08:03:20.400", 11.54f, true), sample("2026-12-21 08:03:50.000", 7.0f, true),
        sample("2026-12-20 23:59:59.000", 40.0f, true),  // yesterday's
        sample("2026-12-21 08:04:20.000", 50.0f, false), // not a reading of A
        sample("2026-12-21 08:04:50.000", std::numeric_limits<float>::quiet_NaN(), true)};
    Refrigerator_Record combi; // A stored -18.5 .. -16.0, B nothing today
    combi.id = 2;
    combi.room_id = 1;
    combi.model = MODEL_COMBINED;
    // For A, -19.0 goes below the stored minimum of -18.5, while -17.0 does not reach the stored
    // maximum of -16.0, so one end moves and the other stays. For B both ends have to come from
    // these samples alone.
    combi.pending_measurements = {sample("2026-12-21 08:03:00.000", -19.0f, true, -22.0f, true),
                                  sample("2026-12-21 08:03:30.000", -17.0f, true, -21.0f, true)};
    Refrigerator_Record probe; // no table at all yet
    probe.id = 4;
    probe.room_id = 1;
    probe.model = MODEL_PROBE;
    // A single sample without any table behind it must serve as both the minimum and the maximum.
    probe.pending_measurements = {sample("2026-12-21 08:02:00.000", 21.0f, true)};
    for (const Refrigerator_Record &r : {standard, combi, probe}) {
        registry.append(r, 0);
        registry.devices.last() = r; // with its pending samples, as the handlers leave them
    }
    Report_Rooms got;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "report_pending");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        // Room 1 is mapped to position 0, so all three devices end up in the first list, in
        // registry order.
        got = Report_Queries::Collect(db, registry, 1, {{1, 0}}, QDateTime(TODAY, QTime(8, 5, 0)));
        db.close();
    }
    QSqlDatabase::removeDatabase("report_pending");
    // value(0) gives an empty list when there is none, so a missing room fails this comparison
    // instead of reading outside the vector.
    QCOMPARE(got.value(0).size(), 3);

    const Report_Entry &a = got[0][0];
    QVERIFY(a.has_data_a);
    QCOMPARE(a.min_a, 2.5); // the stored minimum stays
    QCOMPARE(a.time_min_a, at("2026-12-21 03:15:00"));
    QCOMPARE(a.max_a, 11.5); // the latest reading, as it will be stored
    // The sample was taken at 08:03:20.400; the milliseconds are dropped, as they would be in a
    // stored row.
    QCOMPARE(a.time_max_a, at("2026-12-21 08:03:20"));

    const Report_Entry &c = got[0][1];
    QCOMPARE(c.min_a, -19.0);
    QCOMPARE(c.time_min_a, at("2026-12-21 08:03:00"));
    QCOMPARE(c.max_a, -16.0);
    QVERIFY(c.has_data_b);
    // Yesterday's stored rows of B are -21.0 and -19.0. A maximum of -21.0 rather than -19.0 shows
    // that they were not mixed in.
    QCOMPARE(c.min_b, -22.0);
    QCOMPARE(c.max_b, -21.0);
    QCOMPARE(c.time_max_b, at("2026-12-21 08:03:30"));

    const Report_Entry &p = got[0][2];
    QVERIFY(p.has_data_a);
    QCOMPARE(p.min_a, 21.0);
    QCOMPARE(p.max_a, 21.0);
}

// Compares the whole HTML character by character, so any change to the markup has to be repeated
// here. After that the entries are altered step by step to check the cases where one compartment
// or the room is missing.
void TestDailyReport::htmlAsListed() {
    QVector<Room_Entry> rooms;
    Report_Rooms entries;
    sampleRooms(rooms, entries);
    const QString dash = "<td align=\"center\"> - </td>";
    // A compartment without data fills its row with four dashes, one each for the minimum, its
    // time, the maximum and its time.
    const QString dashes = dash + dash + dash + dash;
    // The room's name heads its table, so a page that starts inside the room repeats it.
    const auto table = [](const QString &room) {
        return "<table cellpadding=\"7\" border =\"1\" style=\"margin-top: 10; margin-bottom: 15; "
               "border-color: black; border-collapse: collapse\"><thead><tr><th colspan=\"5\" align=center "
               "style=\"font-size: x-large\">" +
               room +
               "</th></tr><tr style=\"font-size: large\"><th width=150  scope=\"col\">Device</th>"
               "<th width=230  scope=\"col\" colspan=\"2\">Minimum Temperature</th><th width=230  "
               "scope=\"col\" colspan=\"2\">Maximum Temperature</th></tr></thead><tbody>";
    };
    // Every device takes two rows under a name cell that spans both, even one without a
    // compartment B such as "Single", whose second row is all dashes. The room without devices
    // still gets its table, with the heads and no rows.
    const QString expected =
        QString::fromUtf8("<table style=\"vertical-align:middle\"><tbody><tr><th width=400><h1 "
                          "align=left>REPORT - 2026-12-21 "
                          "08:00</h1></th><th width=200><img src=\":/Images/Corv_logo_bianco_50.png\" "
                          "align=right></th></tr></tbody></table>") +
        table("R&amp;D") +
        QString::fromUtf8("<tr><th rowspan=\"2\">Combi</th><td align=\"right\">-18.5 °C</td><td "
                          "align=\"right\">2026-12-21 01:00</td><td align=\"right\">-16.0 °C</td><td "
                          "align=\"right\">2026-12-21 05:30</td></tr>"
                          "<tr><td align=\"right\">-20.0 °C</td><td align=\"right\">2026-12-21 02:00</td><td "
                          "align=\"right\">-17.5 °C</td><td align=\"right\">2026-12-21 06:45</td></tr>") +
        "<tr><th rowspan=\"2\">Probe &quot;7&quot;, east &lt;x&gt;</th>" + dashes + "</tr><tr>" + dashes +
        "</tr>" + "</tbody></table>" + table("Hall, 2") + "</tbody></table>" + table("Last") +
        QString::fromUtf8("<tr><th rowspan=\"2\">Single</th><td align=\"right\">4.0 °C</td><td "
                          "align=\"right\">2026-12-21 03:15</td><td align=\"right\">6.5 °C</td><td "
                          "align=\"right\">2026-12-21 07:40</td></tr>") +
        "<tr>" + dashes + "</tr></tbody></table>";
    QCOMPARE(Report_Document::Html("REPORT - 2026-12-21 08:00", 0, rooms, entries), expected);

    // Compartment B without rows today: dashes, not 0.0 °C with empty times.
    entries[0][0].has_data_b = false;
    // The second argument is the language: 0 is English, 1 Italian and 2 German, as the rows of
    // headsAndNameByLanguage_data() show.
    const QString html = Report_Document::Html("T", 0, rooms, entries);
    QVERIFY(html.contains("05:30</td></tr><tr>" + dashes + "</tr>"));
    QVERIFY(!html.contains(QString::fromUtf8("0.0 °C</td><td align=\"right\"></td>")));
    // Data in B but none in A: A's row dashes, B's row its own figures.
    entries[0][0].has_data_b = true;
    entries[0][0].has_data_a = false;
    QVERIFY(Report_Document::Html("T", 0, rooms, entries)
                .contains("<th rowspan=\"2\">Combi</th>" + dashes + "</tr><tr><td align=\"right\">" +
                          QString::fromUtf8("-20.0 °C")));
    // In CSV the line for A keeps the room and device names and leaves its figures empty. The line
    // for B starts with two empty cells and then has its own figures.
    QVERIFY(Report_Document::Csv("T", 0, rooms, entries)
                .contains("R&D,Combi,,,,\n,,-20.0,2026-12-21 02:00,-17.5,2026-12-21 06:45\n"));

    // Devices whose room does not exist come last, under a heading of their own; an empty list
    // of them adds nothing.
    entries.append({entry(QStringLiteral("Lost"), false)});
    const QString withLost = Report_Document::Html("T", 2, rooms, entries);
    // table() builds the English heads, so they are swapped for the German ones before the
    // comparison. endsWith also proves that nothing follows the devices without a room.
    QVERIFY(withLost.endsWith(QString(table("(kein Raum)"))
                                  .replace("Device", QString::fromUtf8("Gerät"))
                                  .replace("Minimum Temperature", "Mindesttemperatur")
                                  .replace("Maximum Temperature", QString::fromUtf8("Höchsttemperatur")) +
                              "<tr><th rowspan=\"2\">Lost</th>" + dashes + "</tr><tr>" + dashes +
                              "</tr></tbody></table>"));
    QVERIFY(Report_Document::Csv("T", 0, rooms, entries).endsWith("\n(no room),Lost,,,,\n,,,,,\n"));
    entries.last().clear();
    // The fourth list is now empty. The page must equal the one made from the first three lists
    // alone, so an empty list brings no heading of its own.
    QCOMPARE(Report_Document::Html("T", 0, rooms, entries),
             Report_Document::Html("T", 0, rooms, entries.mid(0, 3)));
}

// The same sample as in htmlAsListed(), written as CSV: two lines per device, with the room's name
// only on the first line of its first device. An empty room keeps one line with its name.
void TestDailyReport::csvAsListed() {
    QVector<Room_Entry> rooms;
    Report_Rooms entries;
    sampleRooms(rooms, entries);
    const QString expected =
        "REPORT - 2026-12-21 08:00\n"
        "Room,Device,Temperature Minimum (°C),Date Minimum,Temperature Maximum (°C),Date "
        "Maximum\n"
        "R&D,Combi,-18.5,2026-12-21 01:00,-16.0,2026-12-21 05:30\n"
        ",,-20.0,2026-12-21 02:00,-17.5,2026-12-21 06:45\n"
        ",\"Probe \"\"7\"\", east <x>\",,,,\n"
        ",,,,,\n"
        "\"Hall, 2\",,,,,\n"
        "Last,Single,4.0,2026-12-21 03:15,6.5,2026-12-21 07:40\n"
        ",,,,,\n";
    QCOMPARE(Report_Document::Csv("REPORT - 2026-12-21 08:00", 0, rooms, entries), expected);
    entries[0][0].has_data_b = false;
    // The line for B consists of its five separators alone, followed at once by the next device,
    // whose quotation marks force its cell into quotes.
    QVERIFY(Report_Document::Csv("T", 0, rooms, entries).contains("05:30\n,,,,,\n,\"Probe"));

    // Names that a spreadsheet would run as formulas are written as text.
    rooms[2].name = "=1+1";
    // The leading @ gets an apostrophe in front. The semicolon does not cause quoting, because the
    // separator here is the comma.
    entries[2][0].name = "@cmd;x";
    QVERIFY(Report_Document::Csv("T", 0, rooms, entries).contains("'=1+1,'@cmd;x,4.0,"));
}

// A room too long for one page: the next page starts with the room's name and the column heads.
void TestDailyReport::pageInsideARoomRepeatsItsHeading() {
    const QVector<Room_Entry> rooms{{1, QStringLiteral("Short Room"), 1},
                                    {2, QStringLiteral("Long Hall"), 1}};
    // Creates two empty lists, one for each room, so that they can be filled by index.
    Report_Rooms entries(2);
    entries[0] << entry(QStringLiteral("Alone"), false);
    // At two table rows per device, 40 devices make 80 rows, which are meant to spill over onto a
    // second page. The check of the page count below confirms that they do.
    for (int i = 1; i <= 40; ++i)
        entries[1] << entry(QStringLiteral("Freezer %1").arg(i), false);
    QTemporaryDir work;
    const QString pdfPath = work.filePath("report.pdf");
    QVERIFY(
        Report_File::Print_Pdf(Report_Document::Html("REPORT - Site - 2026-12-21 08:00", 0, rooms, entries),
                               pdfPath, "REPORT - Site - 2026-12-21 08:00"));
    QByteArray info;
    QVERIFY(run("pdfinfo", {pdfPath}, &info));
    // If pdfinfo printed no page count, the capture is empty and toInt() gives 0, which fails the
    // next check instead of skipping the loop unnoticed.
    const int pages =
        QRegularExpression("Pages:\\s+(\\d+)").match(QString::fromLatin1(info)).captured(1).toInt();
    QVERIFY2(pages >= 2, info.constData());
    for (int page = 2; page <= pages; ++page) {
        QByteArray text;
        // Equal first and last page numbers select a single page, -raw keeps the text in the order
        // it was drawn, and the final dash sends it to standard output.
        QVERIFY(run("pdftotext",
                    {"-raw", "-f", QString::number(page), "-l", QString::number(page), pdfPath, "-"}, &text));
        const QString shown = QString::fromUtf8(text).simplified();
        // Page 1 holds the title and the short room, so each later page begins inside the long
        // one. Its first words must be the room's name followed by the three column heads.
        QVERIFY2(shown.startsWith("Long Hall Device Minimum Temperature Maximum Temperature"),
                 qPrintable(QString("page %1: %2").arg(page).arg(shown.left(200))));
    }
}

void TestDailyReport::subjectNamesTheSite_data() {
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<int>("lines"); // header lines on the wire
    QTest::newRow("plain") << "Blood Bank East"
                           << "REPORT - Blood Bank East - 2026-12-21" << 1;
    // A site name made only of spaces counts as none, and its separator is dropped with it.
    QTest::newRow("no site") << "  "
                             << "REPORT - 2026-12-21" << 1;
    // The carriage return and line feed together become one space, so the text stays in the
    // subject's single header line.
    QTest::newRow("line break cannot add a header") << "Lab\r\nBcc: all@x.test"
                                                    << "REPORT - Lab Bcc: all@x.test - 2026-12-21" << 1;
    QTest::newRow("umlauts: one encoded word")
        << QString::fromUtf8("Kühlraum Süd") << QString::fromUtf8("REPORT - Kühlraum Süd - 2026-12-21") << 1;
    // Each of these letters takes two bytes in UTF-8, so the subject has 9 + 80 + 13 = 102 bytes,
    // or 136 characters in base64. Two lines of 76 have less room than that once the header name
    // and the wrapping of each word are taken off, hence three.
    QTest::newRow("long: folded words of whole characters")
        << QString::fromUtf8("Ü").repeated(40)
        << "REPORT - " + QString::fromUtf8("Ü").repeated(40) + " - 2026-12-21" << 3;
}

// Checks the subject itself and then its form on the wire, by decoding the header lines again and
// comparing the result with the original.
void TestDailyReport::subjectNamesTheSite() {
    QFETCH(QString, site);
    QFETCH(QString, subject);
    QFETCH(int, lines);
    QCOMPARE(Mail_Content::Report_Subject(site, TODAY), subject);
    const QStringList wire = Mail_Content::Header_Lines("Subject", subject);
    QCOMPARE(wire.size(), lines);
    QString decoded;
    for (int i = 0; i < wire.size(); ++i) {
        // The first line loses its "Subject:", with the value expected straight after the colon,
        // and each further line loses the one space that marks it as a continuation.
        QString word = i == 0 ? wire[i].mid(int(qstrlen("Subject:"))) : wire[i].mid(1);
        QVERIFY(i == 0 || wire[i].startsWith(' '));
        QVERIFY(wire[i].size() <= 76);
        for (const QChar c : wire[i])
            QVERIFY(c.unicode() >= 0x20 && c.unicode() < 0x7f);
        if (word.startsWith("=?UTF-8?B?") && word.endsWith("?=")) {
            // The opening "=?UTF-8?B?" has 10 characters and the closing "?=" has 2, so mid(10,
            // size - 12) leaves the base64 text alone.
            const QByteArray bytes = QByteArray::fromBase64(word.mid(10, word.size() - 12).toLatin1());
            // A character cut in two would decode to a replacement character, and encoding that
            // again would give other bytes than those received.
            QVERIFY(QString::fromUtf8(bytes).toUtf8() == bytes); // whole characters in each word
            word = QString::fromUtf8(bytes);
        }
        // The pieces are joined without a space, since mail readers ignore the white space between
        // neighbouring encoded words.
        decoded += word;
    }
    QCOMPARE(decoded, subject);
}

void TestDailyReport::headsAndNameByLanguage_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("htmlHeads");
    QTest::addColumn<QString>("csvHead");
    QTest::addColumn<QString>("name");
    QTest::newRow("english")
        << 0 << QStringList{"Device", "Minimum Temperature", "Maximum Temperature"}
        << QString::fromUtf8(
               "Room,Device,Temperature Minimum (°C),Date Minimum,Temperature Maximum (°C),Date Maximum")
        << "Daily Temperature Report";
    QTest::newRow("italian")
        << 1 << QStringList{"Dispositivo", "Temperatura Minima", "Temperatura Massima"}
        << QString::fromUtf8(
               "Stanza,Dispositivo,Temperatura Minima (°C),Data Minimo,Temperatura Massima (°C),Data Massimo")
        << "Report Giornaliero Temperatura";
    QTest::newRow("german")
        << 2
        << QStringList{QString::fromUtf8("Gerät"), "Mindesttemperatur", QString::fromUtf8("Höchsttemperatur")}
        << QString::fromUtf8(
               "Raum,Gerät,Mindesttemperatur (°C),Datum Minimum,Höchsttemperatur (°C),Datum Maximum")
        << QString::fromUtf8("Täglicher Temperaturbericht");
}

void TestDailyReport::headsAndNameByLanguage() {
    QFETCH(int, language);
    QFETCH(QStringList, htmlHeads);
    QFETCH(QString, csvHead);
    QFETCH(QString, name);
    const QVector<Room_Entry> rooms{{1, "Room", 1}};
    const QString heads =
        QString("<th width=150  scope=\"col\">%1</th><th width=230  scope=\"col\" colspan=\"2\">%2</th><th "
                "width=230  scope=\"col\" colspan=\"2\">%3</th>")
            .arg(htmlHeads[0], htmlHeads[1], htmlHeads[2]);
    // The one room is given one empty list of devices, so its table consists of the heads only.
    QVERIFY(Report_Document::Html("T", language, rooms, {{}})
                .contains("<tr style=\"font-size: large\">" + heads + "</tr>"));
    QCOMPARE(Report_Document::Csv("T", language, rooms, {{}}).split('\n').value(1), csvHead);
    QCOMPARE(Report_Document::Report_Name(language), name);
}

// Drives the real cycle of a MainWindow by hand, at chosen times, and counts the reports that it
// queues.
void TestDailyReport::cycleTickChecksWhileEnabled() {
    Clock::Set_Test_Time(QDateTime(TODAY, QTime(7, 59, 30)));
    Site site(0);
    MainWindow &w = *site.w;
    // A reference to the live settings, so the changes made further down reach the next tick
    // without any saving or reloading.
    Admin_Live_Settings &admin = w.Supervision().Data().settings.live;
    admin.report_time_1 = QTime(8, 0);
    admin.time1_enabled = true;
    // Sets the time, runs one pass of the cycle and then stops its timer, so that the test itself
    // remains the one source of ticks.
    auto tickAt = [&](const QTime &t) {
        Clock::Set_Test_Time(QDateTime(TODAY, t));
        w.Main_Loop_Slot();
        w.Supervision().Cycle().Timer()->stop();
    };
    // Switched off, the configured time gives nothing.
    tickAt(QTime(7, 59, 40));
    tickAt(QTime(8, 0, 1));
    QCOMPARE(site.queued(), 0);
    // Switched on, during the same minute: one report from the ticks of 08:00, none before or after.
    admin.daily_report = true;
    // The tick at 08:00:01 came while the report was switched off and did not use up the minute.
    // This one, still inside 08:00, therefore gives the report.
    tickAt(QTime(8, 0, 20));
    QCOMPARE(site.queued(), 1);
    tickAt(QTime(8, 0, 40));
    tickAt(QTime(8, 0, 59));
    tickAt(QTime(8, 1, 0));
    QCOMPARE(site.queued(), 1);
    // Send Report gives one at once, also with the daily report off.
    admin.daily_report = false;
    // The clock still stands at 08:01:00 from the last tick, which is the time expected in the log
    // line below.
    w.Action_Report_Clicked();
    QCOMPARE(site.queued(), 2);
    QVERIFY(Log_Capture::Lines().contains("------   Send Report Now"));
    QVERIFY(Log_Capture::Lines().contains("-- Sending Report at time: 08:01"));
    // Both reports are queued and not yet mailed, yet their file is already gone from the working
    // directory.
    QVERIFY(site.reportFiles().isEmpty());
}

void TestDailyReport::reportMailed_data() {
    QTest::addColumn<bool>("pdf");
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("heads");
    QTest::addColumn<QString>("siteName");
    QTest::newRow("pdf, english") << true << 0
                                  << QStringList{"Device", "Minimum Temperature", "Maximum Temperature"}
                                  << "Blood Bank East";
    QTest::newRow("pdf, italian") << true << 1
                                  << QStringList{"Dispositivo", "Temperatura Minima", "Temperatura Massima"}
                                  << "Blood Bank East";
    QTest::newRow("csv, german") << false << 2
                                 << QStringList{"Raum", QString::fromUtf8("Gerät"),
                                                QString::fromUtf8("Mindesttemperatur (°C)")}
                                 << QString::fromUtf8("Kühlraum Süd, Lager für Blutkonserven und Plasma");
}

// Follows one report the whole way: site database and a pending sample, file, mail, delivery to
// the peer, and back through outside tools. The file as received is compared with the copy kept
// when it was built, and its content with the rows of siteSql().
void TestDailyReport::reportMailed() {
    QFETCH(bool, pdf);
    QFETCH(int, language);
    QFETCH(QStringList, heads);
    QFETCH(QString, siteName);
    Smtp_Test_Peer server;
    QVERIFY(server.Start({"plain", "", USER, PASSWORD, {}, {}}));
    Clock::Set_Period_Scale(0.2);
    Clock::Set_Test_Time(QDateTime(TODAY, QTime(8, 0, 10)));
    Site site(language);
    MainWindow &w = *site.w;
    // The language was given to the fixture's database, so this confirms that the window really
    // loaded its settings from that file.
    QCOMPARE(w.Supervision().Data().settings.values.language_index, language);
    Settings_Values &s = w.Supervision().Data().settings.values;
    // The settings are changed in memory through this reference, before Start_Mail_Services() is
    // called further down. Of the three recipients only the second is active, so the delivery must
    // name exactly that one.
    s.nome_centrale = siteName;
    s.smtp_server_name = QStringLiteral("127.0.0.1");
    s.smtp_server_port = server.Port();
    s.smtp_type_connection = 0;
    s.smtp_user_name = USER;
    s.smtp_password = PASSWORD;
    s.email_1_active = 0;
    s.email_2_active = 1;
    s.email_3_active = 0;
    s.email_2_adress = QStringLiteral("lab@cold.test");
    w.Supervision().Data().settings.live.report_is_pdf = pdf;
    w.Supervision().Start_Mail_Services();
    // The two PDF rows use the same file name. A copy left by the first one could otherwise be
    // taken for the file built in the second.
    QFile::remove(QDir(copies.path()).filePath(Report_File::File_Name(pdf)));
    // A reading of a few seconds ago that no writing pass has stored yet.
    Measurement_Record latest;
    // Five seconds before the set time. Its 11.5 lies above the highest stored value of 6.5, so it
    // must appear as the day's maximum at 08:00.
    latest.time = QDateTime(TODAY, QTime(8, 0, 5));
    latest.temp_a = 11.5f;
    latest.valid_a = true;
    // Makes sure that index 0 really is device 1, since the sample is added to the registry by
    // position.
    QCOMPARE(w.Supervision().Data().registry[0].name, ODD_NAME);
    w.Supervision().Data().registry[0].pending_measurements.append(latest);

    w.Action_Report_Clicked();
    QVERIFY(site.reportFiles().isEmpty()); // gone as soon as it is handed over
    QVERIFY(server.Wait_Deliveries(1, 20000));
    const Smtp_Delivery d = server.Deliveries().at(0);
    QCOMPARE(d.to, QStringList{"lab@cold.test"});

    QFile built(QDir(copies.path()).filePath(Report_File::File_Name(pdf)));
    QVERIFY(built.open(QIODevice::ReadOnly));
    const QByteArray file = built.readAll();
    QVERIFY(!file.isEmpty());

    QTemporaryDir work;
    QFile raw(work.filePath("mail.eml"));
    QVERIFY(raw.open(QIODevice::WriteOnly));
    raw.write(d.data);
    // Closing flushes the data to disk, so the Python program started below reads the whole mail.
    raw.close();
    if (qEnvironmentVariableIsSet("REPORT_KEEP_DIR")) // for looking at the mail by hand
        QFile::copy(raw.fileName(),
                    qEnvironmentVariable("REPORT_KEEP_DIR") + QString("/mail_%1.eml").arg(language));
    QByteArray json;
    // The helper script parses the mail and prints what it found as JSON, so the mail is judged by
    // Python's parser and not by the code that wrote it.
    QVERIFY(run("/usr/bin/python3", {Source_Dir() + "/tests/peers/report_mail.py", raw.fileName()}, &json));
    const QJsonObject mail = QJsonDocument::fromJson(json).object();
    QCOMPARE(mail.value("type").toString(), QString("multipart/mixed"));
    QVERIFY(mail.value("multipart").toBool());
    // The list holds what the parser found malformed while reading the mail, so it has to be
    // empty.
    QCOMPARE(mail.value("defects").toArray().size(), 0);
    QCOMPARE(mail.value("subject").toString(), "REPORT - " + siteName + " - 2026-12-21");
    QVERIFY(mail.value("date").toString().contains("21 Dec 2026 08:00:"));
    QVERIFY(mail.value("message_id").toString().startsWith('<'));
    const QJsonArray parts = mail.value("parts").toArray();
    QCOMPARE(parts.size(), 2);
    const QJsonObject text = parts[0].toObject();
    QCOMPARE(text.value("type").toString(), QString("text/plain"));
    QCOMPARE(text.value("charset").toString(), QString("utf-8"));
    // The body may end its lines with CR LF or with LF alone. Empty lines are skipped, which
    // leaves the site's name and the report's name as the only two.
    const QStringList body =
        QString::fromUtf8(QByteArray::fromBase64(text.value("data").toString().toLatin1()))
            .split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts);
    QCOMPARE(body, (QStringList{siteName, Report_Document::Report_Name(language)}));
    const QJsonObject attachment = parts[1].toObject();
    QCOMPARE(attachment.value("disposition").toString(), QString("attachment"));
    QCOMPARE(attachment.value("filename").toString(), Report_File::File_Name(pdf));
    QCOMPARE(attachment.value("type").toString(), pdf ? QString("application/pdf") : QString("text/csv"));
    QCOMPARE(attachment.value("charset").toString(), pdf ? QString() : QString("utf-8"));
    const QByteArray received = QByteArray::fromBase64(attachment.value("data").toString().toLatin1());
    // Byte for byte the same file, so the encoding for the mail and the transfer changed nothing,
    // line ends included.
    QCOMPARE(received, file);

    if (pdf) {
        QVERIFY(file.startsWith("%PDF-"));
        const QString pdfPath = work.filePath("report.pdf");
        QFile out(pdfPath);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(received);
        out.close();
        if (qEnvironmentVariableIsSet("REPORT_KEEP_DIR")) // for looking at the page by hand
            QFile::copy(pdfPath,
                        qEnvironmentVariable("REPORT_KEEP_DIR") + QString("/report_%1.pdf").arg(language));
        // In drawing order, cell by cell; lines wrapped inside a cell join again.
        QByteArray pdfText;
        QVERIFY(run("pdftotext", {"-raw", pdfPath, "-"}, &pdfText));
        const QString shown = QString::fromUtf8(pdfText).simplified();
        QVERIFY2(!shown.isEmpty(), "pdftotext read nothing");
        // Some of these texts span several cells to check their order as well. "Probe 4" with
        // eight dashes covers both of its rows, and "05:30 - - - - Bank 3" runs from the last cell
        // of Combi 2's A row through its empty B row to the next device.
        for (const QString &want :
             QStringList{"REPORT - " + siteName + " - 2026-12-21 08:00", "Cold Room A", "Freezers",
                         "Empty Hall", ODD_NAME, "Combi 2", "Bank 3", "Probe 4", "Spare 5",
                         QString::fromUtf8("2.5 °C"), "2026-12-21 03:15", QString::fromUtf8("11.5 °C"),
                         "2026-12-21 08:00", QString::fromUtf8("-18.5 °C"),
                         QString::fromUtf8("3.9 °C 2026-12-21 02:00 5.2 °C 2026-12-21 06:00"),
                         "Probe 4 - - - - - - - -", "05:30 - - - - Bank 3"} +
                 heads)
            QVERIFY2(shown.contains(want), qPrintable(want + " not in:\n" + shown));
        // An escape sequence in the readable text would mean that a name had been escaped twice.
        QVERIFY(!shown.contains("&amp;") && !shown.contains("&lt;"));
        // The line is worked out again from the database file after the mail has arrived. It
        // matches only while the audit trail has not grown since the report was made.
        const QString trailLine = Audit_Trail::Report_Line(
            language, Audit_Trail::Verify_File(site.dir.filePath("Database_Corvalenti_v3.sqlite")));
        QString unjoined = shown; // the PDF's text may join "fi" into one glyph
        unjoined.replace(QChar(0xFB01), QLatin1String("fi"));
        QVERIFY2(unjoined.contains(trailLine), qPrintable(trailLine + " not in:\n" + shown));
        // The device of room 99 comes after every room, under a heading of its own.
        const int noRoom = shown.indexOf(Report_Document::No_Room_Name(language));
        QVERIFY(noRoom > shown.indexOf("Empty Hall") && shown.indexOf("Probe 4") > noRoom);
        QByteArray info;
        QVERIFY(run("pdfinfo", {pdfPath}, &info));
        // The site's name is escaped because it becomes part of a regular expression.
        QVERIFY2(QString::fromUtf8(info).contains(QRegularExpression(
                     "Title:\\s+REPORT - " + QRegularExpression::escape(siteName) + " - 2026-12-21 08:00\n")),
                 info.constData());
        // Draws the first page at a low resolution. pdftoppm adds the page number to the given
        // name, which makes page-1.png as long as the document has fewer than ten pages.
        QVERIFY(run("pdftoppm", {"-png", "-r", "50", "-f", "1", "-l", "1", pdfPath, work.filePath("page")}));
        QVERIFY(QFileInfo(work.filePath("page-1.png")).size() > 1000);
    } else {
        QJsonArray rows = attachment.value("rows").toArray();
        // title, heads, two lines per device, the empty room, the audit trail's count and last hash
        QCOMPARE(rows.size(), 2 + 2 * 5 + 1 + 1);
        const Audit_Trail::Verification trail =
            Audit_Trail::Verify_File(site.dir.filePath("Database_Corvalenti_v3.sqlite"));
        QVERIFY(trail.intact && trail.count > 0);
        QCOMPARE(rows.last().toArray().at(0).toString(),
                 QString::fromUtf8("Änderungsprotokoll: %1 Datensätze, letzter Hash %2")
                     .arg(trail.count)
                     .arg(trail.last_hash));
        // The audit trail's row is taken off once it has been checked, because the loop below
        // expects six cells in each row after the title.
        rows.removeLast();
        QCOMPARE(rows[0].toArray().size(), 1);
        QCOMPARE(rows[1].toArray().at(1).toString(), heads[1]);
        QCOMPARE(rows[1].toArray().at(2).toString(), heads[2]);
        QCOMPARE(rows[1].toArray().at(4).toString(), QString::fromUtf8("Höchsttemperatur (°C)"));
        QStringList firstColumn, devices;
        for (int i = 1; i < rows.size(); ++i) {
            const QJsonArray row = rows[i].toArray();
            QCOMPARE(row.size(), 6);
            firstColumn << row.at(0).toString();
            devices << row.at(1).toString();
        }
        // A room's name stands on the first line of its first device only. Cold Room A has two
        // devices and so four lines, one with the name and three without.
        QCOMPARE(firstColumn, (QStringList{"Raum", "Cold Room A", "", "", "", "Freezers", "", "", "",
                                           "Empty Hall", "(kein Raum)", ""}));
        QCOMPARE(devices, (QStringList{QString::fromUtf8("Gerät"), ODD_NAME, "", "Spare 5", "", "Combi 2", "",
                                       "Bank 3", "", "", "Probe 4", ""}));
        // The index counts from the title: 0 title, 1 heads, 2 and 3 the first device, 4 and 5
        // Spare 5, 6 and 7 Combi 2, 8 and 9 Bank 3, 10 the empty room, 11 and 12 Probe 4.
        auto row = [&](int i) {
            QStringList out;
            for (const QJsonValue &v : rows[i].toArray())
                out << v.toString();
            return out;
        };
        // The reading of 08:00:05 is the day's highest.
        QCOMPARE(row(2), (QStringList{"Cold Room A", ODD_NAME, "2.5", "2026-12-21 03:15", "11.5",
                                      "2026-12-21 08:00"}));
        QCOMPARE(row(4), (QStringList{"", "Spare 5", "", "", "", ""}));
        QCOMPARE(row(6), (QStringList{"Freezers", "Combi 2", "-18.5", "2026-12-21 01:00", "-16.0",
                                      "2026-12-21 05:30"}));
        QCOMPARE(row(7), (QStringList{"", "", "", "", "", ""})); // Combi 2's B had no rows today
        QCOMPARE(row(9), (QStringList{"", "", "3.9", "2026-12-21 02:00", "5.2", "2026-12-21 06:00"}));
        QCOMPARE(row(11), (QStringList{"(kein Raum)", "Probe 4", "", "", "", ""}));
    }
    QVERIFY(site.reportFiles().isEmpty());
}

void TestDailyReport::fileThatCannotBeWrittenGivesNoMail_data() {
    QTest::addColumn<bool>("pdf");
    QTest::newRow("pdf") << true;
    QTest::newRow("csv") << false;
}

// Makes the writing of the report fail and checks that nothing is queued, that the failure is
// shown and logged, and that the next report works again.
void TestDailyReport::fileThatCannotBeWrittenGivesNoMail() {
    QFETCH(bool, pdf);
    Clock::Set_Test_Time(QDateTime(TODAY, QTime(8, 0, 10)));
    Site site(0);
    site.w->Supervision().Data().settings.live.report_is_pdf = pdf;
    // A working directory that has gone: nothing can be created in it (not even by root).
    QVERIFY(QDir(site.dir.path()).mkdir("gone"));
    // The process enters the directory first and the directory is removed afterwards, so the
    // report's relative file name has nowhere to go.
    QVERIFY(QDir::setCurrent(site.dir.filePath("gone")));
    QVERIFY(QDir(site.dir.path()).rmdir("gone"));
    site.w->Action_Report_Clicked();
    // Back to an existing directory, which the second report at the end of this test needs for its
    // file.
    QDir::setCurrent(site.dir.path());
    QCOMPARE(site.queued(), 0);
    const QString line =
        QString("--- %1 could not be written or read back: no report mail").arg(Report_File::File_Name(pdf));
    QVERIFY(Log_Capture::Lines().contains(line));
    QVERIFY(Log_Capture::Lines().contains("--- REPORT - 2026-12-21 08:00\n--- report end"));
    // Not silent: the status bar and every device's events say so.
    const QString text = Report_Document::Not_Written_Message(0, Report_File::File_Name(pdf));
    auto *label = site.w->findChild<QLabel *>("label_Esito_Report");
    QVERIFY(label);
    QCOMPARE(label->text(), text);
    QCOMPARE(site.w->Supervision().Data().registry.size(), 5);
    // The message goes to the events of all five devices and also waits among their pending
    // events, with the same text and the time of the set clock.
    for (const Refrigerator_Record &d : site.w->Supervision().Data().registry.devices) {
        QCOMPARE(d.event_log.last(), "21.12.2026 - 08:00 - " + text);
        QCOMPARE(d.pending_events.last(), d.event_log.last());
    }
    // The next report that is written clears the status bar.
    Clock::Set_Test_Time(QDateTime(TODAY, QTime(8, 1, 10)));
    site.w->Action_Report_Clicked();
    QCOMPARE(site.queued(), 1);
    // The label found earlier is read again. A report that was written empties it, so the old
    // failure does not linger.
    QCOMPARE(label->text(), QString());
}

// The report is built and queued without trouble and fails only in the mail worker, so the message
// arrives later and has to be waited for.
void TestDailyReport::reportNotSentSaysSo() {
    Clock::Set_Period_Scale(0.2);
    Clock::Set_Test_Time(QDateTime(TODAY, QTime(8, 0, 10)));
    Site site(1);
    MainWindow &w = *site.w;
    Settings_Values &s = w.Supervision().Data().settings.values;
    s.smtp_server_name = QStringLiteral("127.0.0.1");
    s.smtp_server_port = Free_Port(); // nobody listens there
    s.smtp_type_connection = 0;
    s.smtp_user_name = USER;
    s.smtp_password = PASSWORD;
    s.email_1_active = 1;
    s.email_1_adress = QStringLiteral("lab@cold.test");
    s.email_2_active = s.email_3_active = 0;
    w.Supervision().Start_Mail_Services();
    w.Action_Report_Clicked();
    QLabel *label = nullptr;
    QVERIFY(Wait_For(
        [&] {
            // The label is looked up anew on each try, and the wait ends only when it exists and
            // has a text. The limit is 20 seconds.
            label = w.findChild<QLabel *>("label_Esito_Mail");
            return label && !label->text().isEmpty();
        },
        20000));
    // The mail worker's reason, in the site's language.
    const QString text = label->text();
    QVERIFY2(text.contains("Report a lab@cold.test non riuscito: Connessione rifiutata da 127.0.0.1:" +
                           QString::number(s.smtp_server_port)),
             qPrintable(text));
    // The failure is also kept in the first device's events, stamped with the set time and not the
    // computer's.
    QVERIFY2(w.Supervision().Data().registry[0].event_log.last().startsWith("21.12.2026 - 08:00 - "),
             qPrintable(w.Supervision().Data().registry[0].event_log.last()));
    QVERIFY(
        w.Supervision().Data().registry[0].event_log.last().contains("Report a lab@cold.test non riuscito"));
}

void TestDailyReport::databaseBoxDoesNotHoldTheCycle() {
    Clock::Set_Test_Time(QDateTime(TODAY, QTime(8, 0, 10)));
    Site site(0);
    MainWindow &w = *site.w;
    w.Supervision().Data().settings.live.daily_report = true;
    w.Supervision().Data().settings.live.report_time_1 = QTime(8, 0);
    w.Supervision().Data().settings.live.time1_enabled = true;
    w.Chiudi_Database();
    // SQLite creates a missing file but not a missing directory, so opening the database for the
    // report is bound to fail.
    w.Supervision().Database().db.setDatabaseName(site.dir.filePath("no-such-dir/db.sqlite"));

    // A real box this time; a box that held the call would be closed by the guard.
    User_Prompt::Set_Automatic(false);
    bool guardFired = false;
    QTimer guard;
    guard.setSingleShot(true);
    // A box that ran its own event loop inside the call would let this timer fire after 10
    // seconds, set the flag and close the box, so the test fails instead of hanging. If the call
    // returns at once, no loop runs and the flag stays false.
    connect(&guard, &QTimer::timeout, this, [&] {
        guardFired = true;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox *>(top))
                top->close();
    });
    guard.start(10000);
    w.Main_Loop_Slot();
    w.Supervision().Cycle().Timer()->stop();
    // Switched back before the first check, because a failing QVERIFY leaves the function at once
    // and later tests would then meet real boxes.
    User_Prompt::Set_Automatic(true);
    QVERIFY(!guardFired);
    QMessageBox *box = nullptr;
    // The box must still be open after the call has returned, which shows that it was put up
    // without waiting for an answer.
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *b = qobject_cast<QMessageBox *>(top); b && b->isVisible())
            box = b;
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), QString("Corvalenti DB - Send_Report"));
    QVERIFY(box->text().startsWith("Errore Apertura DB ----  "));
    QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Cancel));
    QCOMPARE(box->icon(), QMessageBox::Warning);
    box->close();
    guard.stop();
    QCOMPARE(site.queued(), 0);

    // The minute is used up: the next tick of 08:00 does not try again.
    Clock::Set_Test_Time(QDateTime(TODAY, QTime(8, 0, 40)));
    w.Main_Loop_Slot();
    w.Supervision().Cycle().Timer()->stop();
    // The count covers both ticks. A second try at 08:00:40 would have failed in the same way and
    // made it 2.
    QCOMPARE(User_Prompt::Shown().size(), 1);
    QVERIFY(site.reportFiles().isEmpty());
}

// Supplies main() with a QApplication, which the windows and boxes in these tests need. The moc
// file is included below because the class with Q_OBJECT is defined in a source file and not in a
// header.
QTEST_MAIN(TestDailyReport)
#include "tst_daily_report.moc"
