// Recording of samples and events into the per-device, per-month tables, the upkeep of those
// tables and the start-up history loading, against a real SQLite file.
#include "base/Clock.h"
#include "gui/Dialog_Attesa_Update.h"
#include "gui/MainWindow.h"
#include "gui/User_Prompt.h"
#include "storage/Database_Schema.h"
#include "storage/History_Loader.h"
#include "storage/Recording_Date.h"
#include "storage/Recording_History.h"
#include "storage/Recording_Statements.h"
#include "supervision/Supervisor.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <time.h>
#include <unistd.h>

namespace {
using RS = Recording_Statements;

// Independent access to the file through the C library.
struct Raw {
    // Left public because failedCommitPutsEverythingBack prepares a statement of its own on it and
    // holds that statement open, which rows cannot do.
    sqlite3 *h = nullptr;
    // sqlite3_open makes the file if it is absent, so a test can fill tables at a path the window
    // has not opened yet. It does not make directories.
    explicit Raw(const QString &path) { sqlite3_open(path.toUtf8().constData(), &h); }
    // sqlite3_close refuses while a statement on the handle is still open, so whatever was
    // prepared on h has to be finalised before the Raw goes out of scope.
    ~Raw() { sqlite3_close(h); }
    // Runs several statements separated by semicolons in one call, stopping at the first that
    // fails and giving false. Outside a BEGIN, SQLite commits each statement by itself.
    bool exec(const QString &sql) {
        return sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // Rows with their columns joined by '|'; empty when the statement fails.
    QStringList rows(const QString &sql) {
        // A statement that cannot be prepared, such as a SELECT on a table that does not exist,
        // gives one marker row. A comparison with an empty table or with a count of 0 therefore
        // also proves that the table is there.
        QStringList out;
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            return {"<error>"};
        // The loop ends on anything but a row, so a step that meets an error ends the list just as
        // the end of the data does.
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList cols;
            // SQLite turns the stored value into text by its storage class: a real 4 reads as 4.0
            // and an integer 4 as 4. That is why the tests expect decimals from the temperature
            // tables and none from the door tables. A NULL column becomes an empty text.
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                cols << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)));
            out << cols.join('|');
        }
        // Finalising also ends the read and its shared lock, so a Raw that stays open does not
        // stop the window's next commit.
        sqlite3_finalize(st);
        return out;
    }
    // The name is compared whole, so asking for a table of device 1 does not find one of device
    // 19.
    bool exists(const QString &table) {
        return rows("SELECT name FROM sqlite_master WHERE type='table' AND name='" + table + "'").size() == 1;
    }
};

// The two valid flags decide where a sample goes: valid_a governs temperature 1 and door 1,
// valid_b temperature 2 and door 2. The values under a false flag must not show up in any table.
Measurement_Record sample(const QDateTime &t, float a, float b, int doorA, int doorB, bool validA,
                          bool validB) {
    Measurement_Record m;
    m.time = t;
    m.temp_a = a;
    m.temp_b = b;
    m.door_a = doorA;
    m.door_b = doorB;
    m.valid_a = validA;
    m.valid_b = validB;
    return m;
}

// Sets just the ID, the model and a name such as D7 for ID 7. The pending lists start empty and
// are filled by the tests that need them.
Refrigerator_Record device(int id, int model) {
    Refrigerator_Record r;
    r.id = id;
    r.model = model;
    r.name = QString("D%1").arg(id);
    return r;
}

// Filled by capture while that handler is installed, and read by rowsAfterNowAreDeleted to count
// the logged DELETE statements. It has to be cleared before use, since it outlives the single
// test.
QStringList captured;
void capture(QtMsgType, const QMessageLogContext &, const QString &text) {
    captured << text;
}

// The seconds are deliberately not 0: a row at 12:30:59 is later than this time but in the same
// minute, which shows whether a check compares minutes or seconds.
const QDateTime kNow(QDate(2024, 3, 15), QTime(12, 30, 20));

// The event text a pass that could not store leaves with every device.
bool isFailureEvent(const QString &text) {
    // Matches for example "15.3.2024 - 12:30 - Data not stored in the database (reason); kept for
    // the next attempt". Day and month may have one digit, the time has two and two, and the
    // reason must not be empty. Both ends are anchored, so extra text around the event fails.
    static const QRegularExpression form(
        "^\\d+\\.\\d+\\.\\d+ - \\d\\d:\\d\\d - Data not stored in the database \\(.+\\); kept for the "
        "next attempt$");
    return form.match(text).hasMatch();
}
} // namespace

// QTest stores the data columns in QVariant, which needs these element types declared. The macro
// specialises a Qt template and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(QVector<Measurement_Record>)
Q_DECLARE_METATYPE(QVector<Recording_Statements::Table_Kind>)

class TestRecording : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Database file of the current test, set by makeWindow. fullDiskKeepsEverySample points it at
    // another file system afterwards.
    QString path;
    // Made by makeWindow and dropped in cleanup; null in the tests that check just texts and
    // dates.
    std::unique_ptr<MainWindow> mw;

    // A window whose connection points at a fresh file; the clock of the tables is kNow.
    void makeWindow(const QVector<Refrigerator_Record> &devices) {
        // The time in milliseconds makes the name, so a window does not start on the tables an
        // earlier test left in the shared directory.
        path = dir.filePath(QString("db_%1.sqlite").arg(QDateTime::currentMSecsSinceEpoch()));
        mw = std::make_unique<MainWindow>();
        // The default connection lives in Qt's own registry and outlasts the window. From the
        // second window on it is taken from there, since adding it again would replace a
        // connection that may still be in use. The false argument keeps it from being opened here
        // with the previous file name.
        mw->Supervision().Database().db = QSqlDatabase::contains(QSqlDatabase::defaultConnection)
                                              ? QSqlDatabase::database(QSqlDatabase::defaultConnection, false)
                                              : QSqlDatabase::addDatabase("QSQLITE");
        // Options and file name take effect when a connection is opened, so an open one has to be
        // closed before either is changed.
        mw->Supervision().Database().db.close();
        // Without arguments this clears the options. The connection is shared by all the tests, so
        // the zero busy timeout set in failedCommitPutsEverythingBack would otherwise carry over
        // to the tests after it.
        mw->Supervision().Database().db.setConnectOptions();
        // Naming the file neither creates nor opens it. The file appears when a Raw or the window
        // first opens the path, so a test may still change the name after makeWindow.
        mw->Supervision().Database().db.setDatabaseName(path);
        mw->Supervision().Data().cycle_time = kNow;
        for (const Refrigerator_Record &d : devices)
            mw->Supervision().Data().registry.append(d, 0);
        // The constructor's stub fills in only the configuration; keep the pending lists given.
        for (int i = 0; i < devices.size(); ++i) {
            // Index i is the same device in both lists because the devices were appended in order
            // to the registry of a new window.
            mw->Supervision().Data().registry[i].pending_measurements = devices[i].pending_measurements;
            mw->Supervision().Data().registry[i].pending_events = devices[i].pending_events;
        }
    }

    // A label that is not found gives a null text, which compares equal to an empty one. The tests
    // read an empty text as a pass that had no failure to report.
    QString statusText() const {
        auto *label = mw->findChild<QLabel *>("label_Esito_Scrittura");
        return label ? label->text() : QString();
    }

    // Runs one writing pass through the progress dialog, as the cycle does every 20th sweep (a
    // month change's pass empties the coming month first).
    void runPass(const QDate &monthToEmpty = QDate()) {
        // The default argument is an invalid date, which stands for an ordinary pass. The mode has
        // to be set before the pass is started.
        mw->Supervision().Cycle().Set_Stop_Mode(Stop_Mode(monthToEmpty.isValid() ? 3 : 2));
        // Ends a pass that hangs: after 20 seconds the timer rejects the progress dialog, so the
        // test fails instead of blocking the whole run. It can fire because the dialog lets the
        // window's events run.
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, mw->dialog_Attesa_Update, &QDialog::reject);
        guard.start(20000);
        mw->Avvia_Scrittura_Dati(monthToEmpty);
        // A single-shot timer is no longer active once it has fired, so an active guard proves
        // that the dialog closed before the 20 seconds were up. A failed check returns from this
        // helper, not from the test that called it, though the test still counts as failed.
        QVERIFY2(guard.isActive(), "the pass did not end by itself");
        // Stops the cycle's timer so that event handling later in the same test does not set off
        // the cycle between the pass and the checks.
        mw->Supervision().Cycle().Timer()->stop();
    }

private slots:
    // Runs once before the tests. If the temporary directory cannot be made, the failure here
    // keeps QTest from running any of them. The two settings after it are not reset between tests.
    void initTestCase() {
        QVERIFY(dir.isValid());
        User_Prompt::Set_Automatic(true);
        Clock::Set_Period_Scale(0.01);
    }
    // QTest calls this before each test and each data row. Many checks compare the number of
    // prompts shown exactly, so leftovers of an earlier row would make them fail.
    void init() { User_Prompt::Clear_Shown(); }
    // Runs after each data row, also after one that failed half way. The connection is closed
    // while the window still exists, since it outlives the window and is used again by the next
    // one.
    void cleanup() {
        if (mw)
            mw->Chiudi_Database();
        mw.reset();
    }

    // The kind is stored as an int because just the vector of Table_Kind is declared to the
    // meta-type system, not the enum itself; the test casts it back.
    void statementTexts_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVector<Measurement_Record>>("samples");
        QTest::addColumn<QStringList>("expected");
        // Month, day, hour, minute and second all have one digit, so the expected texts show that
        // dates in the rows are padded while the month in the table name is not.
        const QDateTime t0(QDate(2024, 3, 5), QTime(8, 7, 9));
        const QDateTime t1 = t0.addSecs(30), t2 = t0.addSecs(60), t3 = t0.addSecs(90);

        // The statement is compared to the last blank. The first row ends with a bracket and a
        // space and later rows begin with a comma, so a single row gives ") ;" at the end and
        // several rows give ");".
        QTest::newRow("one sample") << int(RS::TEMPERATURE_1)
                                    << QVector<Measurement_Record>{sample(t0, 4.3f, 0, 1, 0, true, false)}
                                    << QStringList{"INSERT INTO Temperatura_7_1_3_2024 (DATE,VALUE)  VALUES "
                                                   "('2024-03-05 08:07:09', 4.3) ;"};
        // Sensor 1 is valid in the last three samples and sensor 2 in the first and third, so the
        // rows for the two sensors differ in number and in times. The four cases below share this
        // list.
        const QVector<Measurement_Record> mixed{
            sample(t0, 4.35f, -18.25f, 0, 1, false, true), sample(t1, -0.04f, 3.0f, 2, 0, true, false),
            sample(t2, -18.5f, 0.06f, 1, 2, true, true), sample(t3, 12.0f, 99.9f, 0, 1, true, false)};
        // The sample at 08:07:09 has valid_a false, so the first row is the one 30 seconds later
        // and the list must not begin with a comma. The value -0.04 is rounded to one decimal and
        // keeps its sign, giving -0.0.
        QTest::newRow("temperature 1, first sample invalid")
            << int(RS::TEMPERATURE_1) << mixed
            << QStringList{
                   "INSERT INTO Temperatura_7_1_3_2024 (DATE,VALUE)  VALUES ('2024-03-05 08:07:39', -0.0) "
                   ",('2024-03-05 08:08:09', -18.5),('2024-03-05 08:08:39', 12.0);"};
        // The rows carry door_a of the second, third and fourth sample: 2, 1, 0. Door states are
        // written as whole numbers, without the decimal that temperatures have.
        QTest::newRow("door 1 takes the samples of temperature 1")
            << int(RS::DOOR_1) << mixed
            << QStringList{"INSERT INTO Porta_7_1_3_2024 (DATE,VALUE)  VALUES ('2024-03-05 08:07:39', 2 ) "
                           ",('2024-03-05 08:08:09', 1),('2024-03-05 08:08:39', 0);"};
        // -18.25 lies exactly half way between two decimals and is expected as -18.2, while 0.06
        // goes up to 0.1. The 3.0 and 99.9 of the other two samples are dropped because valid_b is
        // false there.
        QTest::newRow("temperature 2 takes valid_b")
            << int(RS::TEMPERATURE_2) << mixed
            << QStringList{
                   "INSERT INTO Temperatura_7_2_3_2024 (DATE,VALUE)  VALUES ('2024-03-05 08:07:09', -18.2) "
                   ",('2024-03-05 08:08:09', 0.1);"};
        QTest::newRow("door 2 takes valid_b")
            << int(RS::DOOR_2) << mixed
            << QStringList{"INSERT INTO Porta_7_2_3_2024 (DATE,VALUE)  VALUES ('2024-03-05 08:07:09', 1 ) "
                           ",('2024-03-05 08:08:09', 2);"};
        // Both samples are valid for sensor 2 alone. The result has to be an empty list, because
        // an INSERT without rows is not valid SQL.
        QTest::newRow("no valid sample") << int(RS::TEMPERATURE_1)
                                         << QVector<Measurement_Record>{sample(t0, 4, 4, 0, 0, false, true),
                                                                        sample(t1, 5, 5, 1, 1, false, true)}
                                         << QStringList{};
        // The flag alone does not let a sample in: the first one is marked valid, but not-a-number
        // has no literal in SQL and would make the whole statement fail, taking the good row with
        // it.
        QTest::newRow("a value that is not a number is left out")
            << int(RS::TEMPERATURE_1)
            << QVector<Measurement_Record>{sample(t0, std::numeric_limits<float>::quiet_NaN(), 0, 0, 0, true,
                                                  false),
                                           sample(t1, 5, 0, 0, 0, true, false)}
            << QStringList{
                   "INSERT INTO Temperatura_7_1_3_2024 (DATE,VALUE)  VALUES ('2024-03-05 08:07:39', 5.0) ;"};
    }
    // The arguments 7, 3 and 2024 are device, month and year. A name such as
    // Temperatura_7_1_3_2024 is built from device 7, sensor 1, month 3 and year 2024.
    void statementTexts() {
        QFETCH(int, kind);
        QFETCH(QVector<Measurement_Record>, samples);
        QFETCH(QStringList, expected);
        QCOMPARE(RS::Inserts(RS::Table_Kind(kind), 7, 3, 2024, samples), expected);
    }

    // The last argument caps the rows per statement. Five samples with a cap of 2 give statements
    // of 2, 2 and 1 rows, each with its own head, and the order of the samples is kept across
    // them.
    void longListsAreSplit() {
        QVector<Measurement_Record> samples;
        const QDateTime t0(QDate(2024, 3, 5), QTime(0, 0, 0));
        for (int i = 0; i < 5; ++i)
            samples << sample(t0.addSecs(i), float(i), 0, 0, 0, true, false);
        const QStringList s = RS::Inserts(RS::TEMPERATURE_1, 1, 3, 2024, samples, 2);
        QCOMPARE(
            s,
            (QStringList{
                "INSERT INTO Temperatura_1_1_3_2024 (DATE,VALUE)  VALUES ('2024-03-05 00:00:00', 0.0) "
                ",('2024-03-05 00:00:01', 1.0);",
                "INSERT INTO Temperatura_1_1_3_2024 (DATE,VALUE)  VALUES ('2024-03-05 00:00:02', 2.0) "
                ",('2024-03-05 00:00:03', 3.0);",
                "INSERT INTO Temperatura_1_1_3_2024 (DATE,VALUE)  VALUES ('2024-03-05 00:00:04', 4.0) ;"}));
    }

    // The IDs are 3, 6, up to 303, so a position cannot be mistaken for an ID. The 101 of them
    // make statements of 50, 50 and 1. Fifty IDs are joined by 49 ORs, the second statement starts
    // at the 51st ID, 153, and ends at the 100th, 300.
    void deleteStatementsTakeFiftyIds() {
        QVector<qint64> ids;
        for (int i = 1; i <= 101; ++i)
            ids << i * 3;
        const QStringList s = RS::Delete_Ids("Porta_2_1_3_2024", ids);
        QCOMPARE(s.size(), 3);
        QCOMPARE(s[0].count(" OR ID = "), 49);
        QCOMPARE(s[1].count(" OR ID = "), 49);
        QCOMPARE(s[2], QString("DELETE FROM Porta_2_1_3_2024 WHERE ID = 303;"));
        QVERIFY(s[1].startsWith("DELETE FROM Porta_2_1_3_2024 WHERE ID = 153 OR ID = 156 OR"));
        QVERIFY(s[1].endsWith(" OR ID = 300;"));
    }

    // The normalised text is the padded form that Format writes. It is left empty for invalid
    // rows, where the test does not look at it.
    void dateTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("normalised");
        QTest::newRow("padded") << "2024-03-05 08:07:09" << true << "2024-03-05 08:07:09";
        // Rows in this form have to be readable too; historyLoading stores every third row like
        // this.
        QTest::newRow("unpadded") << "2024-3-5 8:7:9" << true << "2024-03-05 08:07:09";
        QTest::newRow("leap day") << "2024-2-29 23:59:59" << true << "2024-02-29 23:59:59";
        QTest::newRow("no such day") << "2023-02-29 10:00:00" << false << "";
        QTest::newRow("hour 24") << "2024-03-05 24:00:00" << false << "";
        QTest::newRow("short year") << "24-03-05 08:07:09" << false << "";
        QTest::newRow("trailing text") << "2024-03-05 08:07:09x" << false << "";
        QTest::newRow("no seconds") << "2024-03-05 08:07" << false << "";
        QTest::newRow("empty") << "" << false << "";
        // The calendar QDate uses has no year 0, so year 1 in the next row is the first one
        // accepted.
        QTest::newRow("year 0") << "0000-01-01 00:00:00" << false << "";
        QTest::newRow("year 1") << "0001-01-01 00:00:00" << true << "0001-01-01 00:00:00";
        // The test runs in Europe/Rome: the hour skipped in spring never was; the autumn one was twice.
        QTest::newRow("skipped hour") << "2024-03-31 02:30:00" << false << "";
        QTest::newRow("after the skip") << "2024-03-31 03:00:00" << true << "2024-03-31 03:00:00";
        QTest::newRow("repeated hour") << "2024-10-27 02:30:00" << true << "2024-10-27 02:30:00";
    }
    void dateTexts() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, normalised);
        // The fields are read further down just when the text was valid, since a refused text need
        // not leave anything useful in them.
        Recording_Date::Fields f;
        QCOMPARE(Recording_Date::Parse(text, f), valid);
        // The second overload takes bytes and a length, the form in which SQLite hands out a
        // column. It has to accept and refuse the same texts as the one for QString.
        const QByteArray bytes = text.toLatin1();
        Recording_Date::Fields g;
        QCOMPARE(Recording_Date::Parse(bytes.constData(), bytes.size(), g), valid);
        // Exactly the texts QDateTime reads with the stored pattern.
        QCOMPARE(QDateTime::fromString(text, "yyyy-M-d h:m:s").isValid(), valid);
        if (valid) {
            // The fields of the QString overload go through Format and those of the byte overload
            // through Minute_Key, so both results are checked, not just their verdicts.
            const QDateTime t(QDate(f.year, f.month, f.day), QTime(f.hour, f.minute, f.second));
            QCOMPARE(Recording_Date::Format(t), normalised);
            // The key made from a stored text and the key made from a QDateTime have to be equal
            // for the same minute, otherwise rows could not be compared with the clock.
            QCOMPARE(Recording_Date::Minute_Key(g), Recording_Date::Minute_Key(t));
        }
    }

    // The test runs in Europe/Rome: the fast conversion must agree with QDateTime on ordinary days
    // and through both daylight-saving changes.
    void epochAgreesWithQDateTime() {
        // One converter serves both runs, so anything it remembers from one call to the next is
        // tried across midnights and changes of offset.
        Recording_Date::Epoch_Converter conv;
        // Each run begins the day before a change and lasts three days. The clock goes forward on
        // 31 March 2024 and back on 27 October 2024.
        for (const QDate &day : {QDate(2024, 3, 30), QDate(2024, 10, 26)}) {
            // Steps of 7 minutes reach varied minutes, and the remainder by 53 varies the seconds.
            // For example 1575 gives the second day, 02:15:38. In the March run that lies in the
            // skipped hour, so the answer for a time that never was has to match QDateTime too.
            for (int minutes = 0; minutes < 3 * 24 * 60; minutes += 7) {
                const QDate d = day.addDays(minutes / 1440);
                const QTime t(minutes % 1440 / 60, minutes % 60, minutes % 53);
                const Recording_Date::Fields f{d.year(), d.month(),  d.day(),
                                               t.hour(), t.minute(), t.second()};
                QCOMPARE(conv.Seconds(f), QDateTime(d, t).toSecsSinceEpoch());
            }
        }
    }

    // Day and month are written without leading zeros but hours and minutes with them: 5 March,
    // 8:07 gives 5.3.2024 and 08:07. The rows put one-digit and two-digit numbers in each place.
    void startUpEvent_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("text");
        QTest::newRow("leading zeros")
            << QDateTime(QDate(2024, 3, 5), QTime(8, 7)) << "5.3.2024 - 08:07 - Start UP Monitoring";
        QTest::newRow("two digits") << QDateTime(QDate(2024, 12, 25), QTime(10, 30))
                                    << "25.12.2024 - 10:30 - Start UP Monitoring";
        QTest::newRow("nine and ten")
            << QDateTime(QDate(2025, 1, 1), QTime(9, 10)) << "1.1.2025 - 09:10 - Start UP Monitoring";
        QTest::newRow("midnight") << QDateTime(QDate(2025, 1, 1), QTime(0, 9))
                                  << "1.1.2025 - 00:09 - Start UP Monitoring";
    }
    void startUpEvent() {
        QFETCH(QDateTime, now);
        QFETCH(QString, text);
        QCOMPARE(Recording_History::Start_Up_Event(now), text);
    }

    // Door table 1 belongs to every model but the probe, an unknown model included.
    void tablesOfModel_data() {
        using K = Recording_Statements::Table_Kind;
        // The model is a plain int so that a number without a model of its own, 7, can be tried.
        // The vectors are compared with their order, temperature before door for each sensor.
        QTest::addColumn<int>("model");
        QTest::addColumn<QVector<K>>("tables");
        QTest::newRow("standard") << 0 << QVector<K>{K::TEMPERATURE_1, K::DOOR_1};
        QTest::newRow("combined") << 1
                                  << QVector<K>{K::TEMPERATURE_1, K::DOOR_1, K::TEMPERATURE_2, K::DOOR_2};
        // Two temperatures but a single door: this model has no DOOR_2 table, which
        // passWritesEveryModel and monthChangeEmptiesAndCreates check again in the file.
        QTest::newRow("blood bank") << 2 << QVector<K>{K::TEMPERATURE_1, K::DOOR_1, K::TEMPERATURE_2};
        QTest::newRow("gateway unit") << 3 << QVector<K>{K::TEMPERATURE_1, K::DOOR_1};
        QTest::newRow("probe") << 4 << QVector<K>{K::TEMPERATURE_1};
        QTest::newRow("unknown model 7") << 7 << QVector<K>{K::TEMPERATURE_1, K::DOOR_1};
    }
    void tablesOfModel() {
        QFETCH(int, model);
        QFETCH(QVector<Recording_Statements::Table_Kind>, tables);
        QCOMPARE(Recording_Statements::Tables_Of_Model(model), tables);
    }

    // One pass over every model: each table gets exactly its samples, the missing tables of the
    // month are created first, events go in bound and the lists are empty afterwards.
    void passWritesEveryModel() {
        const QDateTime t0 = QDateTime(QDate(2024, 3, 15), QTime(11, 0, 0));
        // Sample i is at 11:00 plus 30 seconds times i, with temperatures 4 + i and -20 - i and
        // doors i % 3 and (i + 1) % 3. Sample 2, for instance, is 11:01:00 with 6.0, -22.0, 2 and
        // 0, so a row found in the wrong table or at the wrong time is recognised.
        auto samples = [&](QVector<std::pair<bool, bool>> valid) {
            QVector<Measurement_Record> list;
            for (int i = 0; i < valid.size(); ++i)
                list << sample(t0.addSecs(30 * i), 4.0f + i, -20.0f - i, i % 3, (i + 1) % 3, valid[i].first,
                               valid[i].second);
            return list;
        };
        Refrigerator_Record standard = device(1, MODEL_STANDARD);
        // The middle sample is valid for neither sensor, so the tables must jump from 11:00:00 to
        // 11:01:00.
        standard.pending_measurements = samples({{true, false}, {false, false}, {true, false}});
        // Quotes and a semicolon would end or change a statement put together from text. Both
        // events have to come back from the file letter for letter.
        standard.pending_events =
            QStringList{"15.3.2024 - 11:00 - Door 'A' \"open\"", "second; DROP TABLE Rooms;--"};
        // Every sample is valid for sensor 2 alone, which a standard model does not store. Nothing
        // is left to write, so no table is made for this device, yet its pending list must still
        // be emptied.
        Refrigerator_Record silent = device(2, MODEL_STANDARD);
        silent.pending_measurements = samples({{false, true}, {false, true}});
        Refrigerator_Record combined = device(3, MODEL_COMBINED);
        // Sensor 1 is valid in samples 0 and 1, sensor 2 in samples 1 and 3. The second
        // temperature table therefore holds -21.0 and -23.0, and its door table 2 and 1.
        combined.pending_measurements = samples({{true, false}, {true, true}, {false, false}, {false, true}});
        Refrigerator_Record blood = device(4, MODEL_BLOOD_BANK);
        // door_b is valid here although the model has no second door table, so that value must be
        // dropped without an error.
        blood.pending_measurements = samples({{true, true}});
        Refrigerator_Record probe = device(5, MODEL_PROBE);
        probe.pending_measurements = samples({{true, false}, {true, false}});
        Refrigerator_Record many = device(6, MODEL_RTU);
        // One sample a second from 11:00:00, so the last of the 4500 is 4499 seconds later, at
        // 12:14:59, with the value 4499 % 10 = 9. The rows have to arrive complete and in order.
        for (int i = 0; i < 4500; ++i)
            many.pending_measurements << sample(t0.addSecs(i), float(i % 10), 0, i % 2, 0, true, false);
        makeWindow({standard, silent, combined, blood, probe, many});
        {
            // This table exists before the pass and already has a row, so the pass has to add to
            // it rather than make it anew. The inner block closes the connection before the pass
            // begins.
            Raw raw(path);
            QVERIFY(raw.exec(Database_Schema::Create_Temperature_Table(1, 1, 3, 2024)));
            QVERIFY(raw.exec(
                "INSERT INTO Temperatura_1_1_3_2024 (DATE,VALUE) VALUES ('2024-03-15 10:00:00', 1.5)"));
        }
        // The dialog text checked below is the Italian one, so the language has to be chosen
        // before the pass starts.
        mw->Supervision().Data().settings.language_index = 1;
        runPass();

        QCOMPARE(User_Prompt::Shown(), QStringList());
        QCOMPARE(mw->dialog_Attesa_Update->label_Testo->text(),
                 QString("Attendere Termine Aggiornamento Database"));
        // The last value set belongs to index 5 of 6 devices: 5 * 100 / 6 is 83 in whole numbers,
        // so the bar does not end at 100.
        QCOMPARE(mw->dialog_Attesa_Update->progressBar_Attesa->value(), 5 * 100 / 6);
        // Covers device 2 as well, whose samples had no table to go to: they must not pile up for
        // later passes.
        for (const Refrigerator_Record &d : mw->Supervision().Data().registry.devices) {
            QVERIFY(d.pending_measurements.isEmpty());
            QVERIFY(d.pending_events.isEmpty());
        }
        Raw raw(path);
        const QString s = "SELECT DATE, VALUE FROM ";
        QCOMPARE(
            raw.rows(s + "Temperatura_1_1_3_2024"),
            (QStringList{"2024-03-15 10:00:00|1.5", "2024-03-15 11:00:00|4.0", "2024-03-15 11:01:00|6.0"}));
        QCOMPARE(raw.rows(s + "Porta_1_1_3_2024"),
                 (QStringList{"2024-03-15 11:00:00|0", "2024-03-15 11:01:00|2"}));
        // The first column is the ID, so this also shows that the events were stored in their
        // order.
        QCOMPARE(raw.rows("SELECT * FROM Log_Editor_1"),
                 (QStringList{"1|15.3.2024 - 11:00 - Door 'A' \"open\"", "2|second; DROP TABLE Rooms;--"}));
        QVERIFY(!raw.exists("Temperatura_2_1_3_2024"));
        QVERIFY(!raw.exists("Porta_2_1_3_2024"));
        QCOMPARE(raw.rows(s + "Temperatura_3_1_3_2024"),
                 (QStringList{"2024-03-15 11:00:00|4.0", "2024-03-15 11:00:30|5.0"}));
        QCOMPARE(raw.rows(s + "Porta_3_1_3_2024"),
                 (QStringList{"2024-03-15 11:00:00|0", "2024-03-15 11:00:30|1"}));
        QCOMPARE(raw.rows(s + "Temperatura_3_2_3_2024"),
                 (QStringList{"2024-03-15 11:00:30|-21.0", "2024-03-15 11:01:30|-23.0"}));
        QCOMPARE(raw.rows(s + "Porta_3_2_3_2024"),
                 (QStringList{"2024-03-15 11:00:30|2", "2024-03-15 11:01:30|1"}));
        QCOMPARE(raw.rows(s + "Temperatura_4_2_3_2024"), QStringList{"2024-03-15 11:00:00|-20.0"});
        QVERIFY(!raw.exists("Porta_4_2_3_2024"));
        QCOMPARE(raw.rows(s + "Temperatura_5_1_3_2024"),
                 (QStringList{"2024-03-15 11:00:00|4.0", "2024-03-15 11:00:30|5.0"}));
        QVERIFY(!raw.exists("Porta_5_1_3_2024"));
        const QStringList longList = raw.rows(s + "Temperatura_6_1_3_2024");
        QCOMPARE(longList.size(), 4500);
        QCOMPARE(longList.first(), QString("2024-03-15 11:00:00|0.0"));
        QCOMPARE(longList.last(), QString("2024-03-15 12:14:59|9.0"));
        QCOMPARE(raw.rows("SELECT COUNT(*) FROM Porta_6_1_3_2024"), QStringList{"4500"});
    }

    // Database unavailable: one warning, every sample and event kept; the next pass writes them.
    void unavailablePassKeepsEverything() {
        // The second device is a probe with one sensor, so the two devices fill different sets of
        // tables once the database is back.
        Refrigerator_Record a = device(1, MODEL_COMBINED), b = device(2, MODEL_PROBE);
        for (int i = 0; i < 3; ++i) {
            a.pending_measurements << sample(kNow.addSecs(-300 + i * 30), 1.0f + i, 2.0f, 1, 0, true, true);
            b.pending_measurements << sample(kNow.addSecs(-300 + i * 30), -5.0f, 0, 0, 0, true, false);
        }
        a.pending_events = QStringList{"alarm 'one'"};
        b.pending_events = QStringList{"alarm two", "alarm three"};
        makeWindow({a, b});
        const QString good = path;
        // SQLite creates a missing file but not a missing directory, so opening this path fails.
        mw->Supervision().Database().db.setDatabaseName(dir.filePath("missing/dir/db.sqlite"));
        runPass();
        const QStringList shown = User_Prompt::Shown();
        // One warning although two devices had data: the open is what fails, not the writing of
        // each device.
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].startsWith(
            "Corvalenti SS - Update_Data_DB_SingoloElementoVettore|Errore Apertura DB ----  "));
        QCOMPARE(mw->Supervision().Data().registry[0].pending_measurements.size(), 3);
        QStringList events = mw->Supervision().Data().registry[0].pending_events;
        // The failure is itself queued as an event, behind those already waiting. It also goes
        // into event_log, where it is alone because the test put its own event just into the
        // pending list.
        QCOMPARE(events.size(), 2);
        QCOMPARE(events[0], QString("alarm 'one'"));
        QVERIFY2(isFailureEvent(events[1]), qPrintable(events[1]));
        QCOMPARE(mw->Supervision().Data().registry[0].event_log, QStringList{events[1]});
        QCOMPARE(mw->Supervision().Data().registry[1].pending_measurements.size(), 3);
        events = mw->Supervision().Data().registry[1].pending_events;
        QCOMPARE(events.mid(0, 2), (QStringList{"alarm two", "alarm three"}));
        QVERIFY(events.size() == 3 && isFailureEvent(events[2]));
        const QString failure = events[2];
        // The status line carries the same sentence as the event without the date and time in
        // front.
        QCOMPARE(statusText(), failure.mid(failure.indexOf("Data not")));

        // Queued after the failure event, so the table must later show the old events, the
        // failure, and then this one.
        mw->Supervision().Data().registry[1].pending_events << "alarm four";
        mw->Supervision().Database().db.setDatabaseName(good);
        runPass();
        // Still the one warning of the first pass, because the prompts are not cleared within a
        // test: the second pass has added none. The status line must be empty again.
        QCOMPARE(User_Prompt::Shown().size(), 1);
        QCOMPARE(statusText(), QString());
        Raw raw(good);
        QCOMPARE(raw.rows("SELECT VALUE FROM Temperatura_1_1_3_2024"), (QStringList{"1.0", "2.0", "3.0"}));
        QCOMPARE(raw.rows("SELECT COUNT(*) FROM Porta_1_2_3_2024"), QStringList{"3"});
        QCOMPARE(raw.rows("SELECT COUNT(*) FROM Temperatura_2_1_3_2024"), QStringList{"3"});
        QCOMPARE(raw.rows("SELECT DESCRIPTION FROM Log_Editor_2"),
                 (QStringList{"alarm two", "alarm three", failure, "alarm four"}));
        QVERIFY(mw->Supervision().Data().registry[0].pending_measurements.isEmpty());
        QVERIFY(mw->Supervision().Data().registry[1].pending_events.isEmpty());
    }

    // The commit at the end of the pass fails (another connection is still reading): every
    // device gets its samples and events back, in order and ahead of newer ones.
    void failedCommitPutsEverythingBack() {
        Refrigerator_Record a = device(1, MODEL_PROBE), b = device(2, MODEL_STANDARD);
        a.pending_measurements << sample(kNow.addSecs(-90), 1.0f, 0, 0, 0, true, false)
                               << sample(kNow.addSecs(-60), 2.0f, 0, 0, 0, true, false);
        a.pending_events << "first";
        b.pending_measurements << sample(kNow.addSecs(-60), 3.0f, 0, 1, 0, true, false);
        makeWindow({a, b});
        // With no waiting time the commit gives up at once instead of waiting for the reader. It
        // has to be set before the pass opens the connection.
        mw->Supervision().Database().db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=0");
        Raw reader(path);
        // Two rows, so that a single step leaves the statement in the middle of its result.
        QVERIFY(reader.exec("CREATE TABLE Held (X INTEGER); INSERT INTO Held VALUES (1), (2);"));
        sqlite3_stmt *held = nullptr;
        // Prepared by hand because rows would read to the end and finalise the statement, which
        // gives up the lock.
        QCOMPARE(sqlite3_prepare_v2(reader.h, "SELECT * FROM Held", -1, &held, nullptr), SQLITE_OK);
        // The shared lock of a reader does not stop another connection from preparing its changes,
        // but it stops the commit from writing them into the file. The inserts of the pass thus
        // succeed and the failure comes at the very end.
        QCOMPARE(sqlite3_step(held), SQLITE_ROW); // a read in progress keeps its shared lock

        runPass();
        QCOMPARE(mw->Supervision().Data().registry[0].pending_measurements.size(), 2);
        QCOMPARE(mw->Supervision().Data().registry[0].pending_measurements[0].temp_a, 1.0f);
        // value gives an empty text when the list is too short, so a lost event fails the
        // comparison instead of stopping the program.
        QCOMPARE(mw->Supervision().Data().registry[0].pending_events.value(0), QString("first"));
        QVERIFY(isFailureEvent(mw->Supervision().Data().registry[0].pending_events.value(1)));
        QCOMPARE(mw->Supervision().Data().registry[1].pending_measurements.size(), 1);
        // Creating the table belonged to the same transaction, so it has to be undone together
        // with the rows.
        QVERIFY(!reader.exists("Temperatura_1_1_3_2024"));

        // Ends the read and so its shared lock; without this the commit of the second pass would
        // fail in the same way.
        sqlite3_finalize(held);
        // Appended behind the two samples that were put back, so the table must read 1.0, 2.0, 4.0
        // with nothing stored twice.
        mw->Supervision().Data().registry[0].pending_measurements
            << sample(kNow.addSecs(-30), 4.0f, 0, 0, 0, true, false);
        runPass();
        QCOMPARE(reader.rows("SELECT VALUE FROM Temperatura_1_1_3_2024"), (QStringList{"1.0", "2.0", "4.0"}));
        const QStringList stored = reader.rows("SELECT DESCRIPTION FROM Log_Editor_1");
        QVERIFY(stored.size() == 2 && stored[0] == "first" && isFailureEvent(stored[1]));
        QCOMPARE(reader.rows("SELECT VALUE FROM Porta_2_1_3_2024"), QStringList{"1"});
        QVERIFY(mw->Supervision().Data().registry[0].pending_measurements.isEmpty());
    }

    // A statement that fails leaves nothing of that device in the file and keeps its lists; the
    // other devices are written.
    void failingDeviceIsKeptWhole() {
        Refrigerator_Record a = device(1, MODEL_STANDARD), b = device(2, MODEL_STANDARD);
        a.pending_measurements << sample(kNow.addSecs(-60), 3.0f, 0, 1, 0, true, false);
        a.pending_events << "kept";
        b.pending_measurements << sample(kNow.addSecs(-60), 4.0f, 0, 0, 0, true, false);
        makeWindow({a, b});
        {
            // The temperature and event tables are made beforehand so that a count of 0 can be
            // read from them after the pass. A table made by the failing device itself could be
            // undone with its rows, and the query would then give the marker row.
            Raw raw(path);
            QVERIFY(raw.exec(Database_Schema::Create_Temperature_Table(1, 1, 3, 2024)));
            QVERIFY(raw.exec(Database_Schema::Create_Event_Table(1)));
            // This door table has no DATE and no VALUE column, so inserting the door samples fails
            // whatever their values are.
            QVERIFY(raw.exec("CREATE TABLE Porta_1_1_3_2024 (ID INTEGER PRIMARY KEY, OTHER TEXT)"));
        }
        runPass();
        Raw raw(path);
        // The temperature row and the event were valid in themselves. They still must not be in
        // the file, since the device keeps them pending and would store them a second time in the
        // next pass.
        QCOMPARE(raw.rows("SELECT COUNT(*) FROM Temperatura_1_1_3_2024"), QStringList{"0"});
        QCOMPARE(raw.rows("SELECT COUNT(*) FROM Log_Editor_1"), QStringList{"0"});
        QCOMPARE(mw->Supervision().Data().registry[0].pending_measurements.size(), 1);
        QCOMPARE(mw->Supervision().Data().registry[0].pending_events.value(0), QString("kept"));
        QVERIFY(isFailureEvent(mw->Supervision().Data().registry[0].pending_events.value(1)));
        // The second device is stored in the same pass, so the failure of the first must not undo
        // the work of the others.
        QCOMPARE(raw.rows("SELECT VALUE FROM Temperatura_2_1_3_2024"), QStringList{"4.0"});
        QVERIFY(mw->Supervision().Data().registry[1].pending_measurements.isEmpty());
    }

    // Rows after now go, 50 IDs per statement; rows up to the current minute, rows of other months'
    // tables and rows of the event table stay. Rows are written in time order, so the rows a clock
    // set back left behind are the newest: the check reads each table from its last row back to
    // the first row dated up to now.
    void rowsAfterNowAreDeleted() {
        makeWindow({device(1, MODEL_COMBINED), device(2, MODEL_PROBE)});
        // The check works on the window's connection, which is opened here by the test rather than
        // by a pass.
        QVERIFY(mw->Supervision().Database().db.open());
        {
            Raw raw(path);
            QVERIFY(raw.exec(Database_Schema::Create_Temperature_Table(1, 1, 3, 2024)));
            // A February table filled with March dates. The check goes by the month in the table's
            // name, so all its rows must stay, late ones included.
            QVERIFY(raw.exec(Database_Schema::Create_Temperature_Table(1, 1, 2, 2024)));
            QVERIFY(raw.exec(Database_Schema::Create_Door_Table(1, 2, 3, 2024)));
            // One transaction for all the rows, since committing several hundred inserts one by
            // one would mean as many waits for the disk.
            QVERIFY(raw.exec("BEGIN"));
            const char *const tables[] = {"Temperatura_1_1_3_2024", "Temperatura_1_1_2_2024",
                                          "Porta_1_2_3_2024"};
            for (const char *t : tables) {
                // Counts down so that the rows go in oldest first: 130 rows ten minutes apart, the
                // last one minute before now, at 12:29:20.
                for (int i = 129; i >= 0; --i)
                    raw.exec(QString("INSERT INTO %1 (DATE,VALUE) VALUES ('%2', 1)")
                                 .arg(t, Recording_Date::Format(kNow.addSecs(-60 - 600 * i))));
                // The last row up to now: the same minute as now (later second), and in the door
                // table a row of another month, judged by its whole date.
                if (QString(t) == "Temperatura_1_1_3_2024")
                    raw.exec(
                        "INSERT INTO Temperatura_1_1_3_2024 (DATE,VALUE) VALUES ('2024-03-15 12:30:59', 3)");
                if (QString(t) == "Porta_1_2_3_2024")
                    raw.exec("INSERT INTO Porta_1_2_3_2024 (DATE,VALUE) VALUES ('2024-02-20 13:00:00', 5)");
                // Then the rows of a run whose clock was up to two days ahead.
                for (int i = 0; i < 130; ++i)
                    raw.exec(QString("INSERT INTO %1 (DATE,VALUE) VALUES ('%2', 2)")
                                 .arg(t, Recording_Date::Format(kNow.addSecs(60 + 1200 * i))));
            }
            // Among them an unpadded text after now, a row of the next month, and a text that is
            // no date at all (passed over, kept).
            raw.exec("INSERT INTO Temperatura_1_1_3_2024 (DATE,VALUE) VALUES ('2024-3-15 12:31:0', 4)");
            // Lies between rows that must go, so the check may neither stop at it nor delete it.
            raw.exec("INSERT INTO Temperatura_1_1_3_2024 (DATE,VALUE) VALUES ('not a date', 7)");
            raw.exec("INSERT INTO Temperatura_1_1_3_2024 (DATE,VALUE) VALUES ('2024-04-01 00:00:00', 6)");
            QVERIFY(raw.exec("COMMIT"));
        }
        captured.clear();
        // The handler is swapped just around the check, so captured holds its messages alone, and
        // the former handler is back before any result is compared.
        const QtMessageHandler previous = qInstallMessageHandler(capture);
        mw->Verifica_Tabelle_Mese();
        qInstallMessageHandler(previous);

        Raw raw(path);
        QCOMPARE(raw.rows("SELECT COUNT(*) FROM Temperatura_1_1_3_2024 WHERE VALUE = 2"), QStringList{"0"});
        QCOMPARE(raw.rows("SELECT COUNT(*) FROM Temperatura_1_1_3_2024 WHERE VALUE = 1"), QStringList{"130"});
        // 3 is the row at 12:30:59, in the same minute as now, and 7 the row without a date. The
        // rows with 4 and 6 were after now and are gone.
        QCOMPARE(raw.rows("SELECT VALUE FROM Temperatura_1_1_3_2024 WHERE VALUE > 2"),
                 (QStringList{"3.0", "7.0"}));
        // The 130 earlier rows and the one dated 20 February. That row's day and hour are higher
        // than now's, so comparing without the month would have deleted it.
        QCOMPARE(raw.rows("SELECT COUNT(*) FROM Porta_1_2_3_2024"), QStringList{"131"});
        QCOMPARE(raw.rows("SELECT COUNT(*) FROM Porta_1_2_3_2024 WHERE VALUE = 2"), QStringList{"0"});
        // Both series of 130 rows are still there.
        QCOMPARE(raw.rows("SELECT COUNT(*) FROM Temperatura_1_1_2_2024"), QStringList{"260"});
        // 132 rows of the first table and 130 of the door table: 50 + 50 + 32 and 50 + 50 + 30.
        QStringList sizes;
        // The table is the third word of the statement, and a list of n IDs has n - 1 ORs, hence
        // the 1 added. An entry reads like Porta_1_2_3_2024:30.
        for (const QString &line : captured) {
            if (line.startsWith("DELETE FROM "))
                sizes << line.section(' ', 2, 2) + ":" + QString::number(line.count(" OR ID = ") + 1);
        }
        QCOMPARE(sizes, (QStringList{"Temperatura_1_1_3_2024:50", "Temperatura_1_1_3_2024:50",
                                     "Temperatura_1_1_3_2024:32", "Porta_1_2_3_2024:50",
                                     "Porta_1_2_3_2024:50", "Porta_1_2_3_2024:30"}));
        // The check also made every missing table of the month and the event tables.
        for (const char *t : {"Temperatura_1_2_3_2024", "Porta_1_1_3_2024", "Log_Editor_1",
                              "Temperatura_2_1_3_2024", "Log_Editor_2"})
            QVERIFY2(raw.exists(t), t);
        QVERIFY(!raw.exists("Porta_2_1_3_2024"));
    }

    // A restart in the second run of the autumn hour (Europe/Rome, 27 October 2024: 02:00 to
    // 03:00 twice): the rows of the first run, at 02:40 and 02:50, are not after now and stay;
    // rows really after now go.
    void repeatedHourKeepsItsFirstRun() {
        makeWindow({device(1, MODEL_PROBE)});
        {
            Raw raw(path);
            QVERIFY(raw.exec(Database_Schema::Create_Temperature_Table(1, 1, 10, 2024)));
            // The stored texts have no offset from UTC. 02:40 may mean 00:40 or 01:40 UTC, and now
            // is 01:30 UTC. Read as the first run it is not after now, so it must stay; 03:10 and
            // the next day are later under any reading.
            QVERIFY(raw.exec("INSERT INTO Temperatura_1_1_10_2024 (DATE,VALUE) VALUES "
                             "('2024-10-27 02:20:00', 1), ('2024-10-27 02:40:00', 2), "
                             "('2024-10-27 02:50:00', 3), ('2024-10-27 03:10:00', 4), "
                             "('2024-10-28 00:00:00', 5)"));
        }
        // 02:30 of the second run (01:30 UTC), one hour after 02:30 of the first (00:30 UTC).
        const QDateTime firstRun = QDateTime(QDate(2024, 10, 27), QTime(0, 30), Qt::UTC).toLocalTime();
        const QDateTime secondRun = QDateTime(QDate(2024, 10, 27), QTime(1, 30), Qt::UTC).toLocalTime();
        QCOMPARE(firstRun.time(), QTime(2, 30));
        QCOMPARE(secondRun.time(), QTime(2, 30));
        QVERIFY(secondRun.offsetFromUtc() < firstRun.offsetFromUtc());
        // Replaces the March time that makeWindow set, so the check looks at the October table.
        mw->Supervision().Data().cycle_time = secondRun;
        QVERIFY(mw->Supervision().Database().db.open());
        mw->Verifica_Tabelle_Mese();
        mw->Chiudi_Database();
        Raw raw(path);
        QCOMPARE(raw.rows("SELECT VALUE FROM Temperatura_1_1_10_2024"), (QStringList{"1.0", "2.0", "3.0"}));
    }

    // Month change: the month change's pass empties the coming month's tables, also one that
    // already had rows, before it writes; each sample goes to the month of its own time, so a
    // pass after midnight files the old month's samples under the old month and keeps the new
    // month's. The new month's missing tables are made afterwards, and nothing written is lost.
    void monthChangeEmptiesAndCreates() {
        Refrigerator_Record combined = device(1, MODEL_COMBINED);
        // The two samples lie on either side of midnight and wait in the same list, so one pass
        // has to write to the tables of two months.
        const QDateTime lastOfMarch(QDate(2024, 3, 31), QTime(23, 59, 28));
        const QDateTime firstOfApril(QDate(2024, 4, 1), QTime(0, 0, 3));
        combined.pending_measurements << sample(lastOfMarch, 4.0f, -20.0f, 0, 1, true, true)
                                      << sample(firstOfApril, 5.0f, -21.0f, 1, 0, true, true);
        makeWindow({combined, device(2, MODEL_BLOOD_BANK)});
        {
            Raw raw(path);
            QVERIFY(raw.exec(Database_Schema::Create_Temperature_Table(1, 1, 3, 2024)));
            QVERIFY(raw.exec(
                "INSERT INTO Temperatura_1_1_3_2024 (DATE,VALUE) VALUES ('2024-03-31 23:59:00', 1)"));
            // The coming month's table already has two rows, one of them dated in March. Both must
            // go, which shows that the whole table is emptied and not just the rows of certain
            // dates.
            QVERIFY(raw.exec(Database_Schema::Create_Door_Table(1, 2, 4, 2024)));
            QVERIFY(raw.exec("INSERT INTO Porta_1_2_4_2024 (DATE,VALUE) VALUES ('2024-04-01 00:00:01', 1)"));
            QVERIFY(raw.exec("INSERT INTO Porta_1_2_4_2024 (DATE,VALUE) VALUES ('2024-03-01 00:00:10', 1)"));
            // The second device has no samples waiting, but its old April row has to be removed as
            // well.
            QVERIFY(raw.exec(Database_Schema::Create_Temperature_Table(2, 2, 4, 2024)));
            QVERIFY(raw.exec(
                "INSERT INTO Temperatura_2_2_4_2024 (DATE,VALUE) VALUES ('2024-04-01 00:00:00', 9)"));
        }
        // The clock is already in April when the pass runs, so a month taken from the clock would
        // file the sample of 23:59:28 in the wrong table.
        mw->Supervision().Data().cycle_time = QDateTime(QDate(2024, 4, 1), QTime(0, 0, 5));
        // The date names the month whose tables are to be emptied, and this has to come before the
        // writing: the other way round, the sample of 00:00:03 would be lost.
        runPass(QDate(2024, 4, 1));
        QCOMPARE(User_Prompt::Shown(), QStringList());
        QVERIFY(mw->Supervision().Data().registry[0].pending_measurements.isEmpty());
        // Follows the pass, so it has to leave alone the April rows just written and make just the
        // tables that are not there yet.
        mw->Esecuzione_Pulizia_Nuove_Tabelle();
        QCOMPARE(User_Prompt::Shown(), QStringList());
        mw->Chiudi_Database();
        Raw raw(path);
        const QString s = "SELECT DATE, VALUE FROM ";
        QCOMPARE(raw.rows(s + "Temperatura_1_1_3_2024"),
                 (QStringList{"2024-03-31 23:59:00|1.0", "2024-03-31 23:59:28|4.0"}));
        QCOMPARE(raw.rows(s + "Porta_1_2_3_2024"), QStringList{"2024-03-31 23:59:28|1"});
        QCOMPARE(raw.rows(s + "Temperatura_1_1_4_2024"), QStringList{"2024-04-01 00:00:03|5.0"});
        QCOMPARE(raw.rows(s + "Temperatura_1_2_4_2024"), QStringList{"2024-04-01 00:00:03|-21.0"});
        QCOMPARE(raw.rows(s + "Porta_1_1_4_2024"), QStringList{"2024-04-01 00:00:03|1"});
        QCOMPARE(raw.rows(s + "Porta_1_2_4_2024"), QStringList{"2024-04-01 00:00:03|0"});
        // The second device wrote nothing, so these tables show both results: two were made new
        // and one, which had held the 9, is empty. A table that was not made would give the marker
        // row instead of 0.
        for (const char *t : {"Temperatura_2_1_4_2024", "Temperatura_2_2_4_2024", "Porta_2_1_4_2024"})
            QCOMPARE(raw.rows(QString("SELECT COUNT(*) FROM ") + t), QStringList{"0"});
        QVERIFY(!raw.exists("Porta_2_2_4_2024"));
        QVERIFY(raw.exists("Log_Editor_1") && raw.exists("Log_Editor_2"));

        // A later pass of the new month empties nothing.
        mw->Supervision().Data().registry[1].pending_measurements
            << sample(firstOfApril.addSecs(60), 3.0f, 2.0f, 0, 0, true, true);
        // Called without a date, so the April rows of the first pass have to survive. The count of
        // 1 for the first device shows it.
        runPass();
        QCOMPARE(raw.rows("SELECT COUNT(*) FROM Temperatura_1_1_4_2024"), QStringList{"1"});
        QCOMPARE(raw.rows("SELECT COUNT(*) FROM Temperatura_2_2_4_2024"), QStringList{"1"});

        // With the database unavailable the month change names itself in the warning.
        mw->Chiudi_Database();
        mw->Supervision().Database().db.setDatabaseName(dir.filePath("missing/dir/db.sqlite"));
        mw->Esecuzione_Pulizia_Nuove_Tabelle();
        QCOMPARE(User_Prompt::Shown().size(), 1);
        QVERIFY(User_Prompt::Shown()[0].startsWith(
            "Corvalenti SS - Main_Loop_Wait_New_Mese_10|Errore Apertura DB"));
    }

    void removedDeviceLosesItsTables() {
        // No device is registered: the removal goes by the ID it is given and does not need the
        // record.
        makeWindow({});
        mw->Supervision().Data().cycle_time = kNow;
        // Together the two lists mark the range that is removed: from January 2015 to the end of
        // the clock's year, so December 2024 goes although now is in March. December 2014 and
        // January 2025 stay, and so does device 19, whose ID merely ends in 9.
        const QStringList gone{"Temperatura_9_1_1_2015", "Porta_9_2_12_2019",       "Temperatura_9_2_6_2021",
                               "Porta_9_1_3_2024",       "Temperatura_9_1_12_2024", "Log_Editor_9"};
        const QStringList kept{"Temperatura_9_1_12_2014", "Temperatura_19_1_3_2024", "Porta_1_1_3_2024",
                               "Log_Editor_19", "Temperatura_9_1_1_2025"};
        {
            Raw raw(path);
            for (const QString &t : gone + kept)
                QVERIFY(raw.exec("CREATE TABLE " + t + " (ID INTEGER PRIMARY KEY, DATE TEXT, VALUE REAL)"));
        }
        QVERIFY(mw->Supervision().Database().db.open());
        mw->Cancella_Tabelle_Dispositivo(9);
        mw->Chiudi_Database();
        Raw raw(path);
        for (const QString &t : gone)
            QVERIFY2(!raw.exists(t), qPrintable(t));
        for (const QString &t : kept)
            QVERIFY2(raw.exists(t), qPrintable(t));
    }

    // History from January 2018 to the current month, in time order, missing months skipped; the
    // event log comes back with the start-up event appended, which also waits to be written.
    void historyLoading_data() {
        // The same file is read in both ways and has to give the same result through either.
        QTest::addColumn<bool>("handle");
        QTest::newRow("through the sqlite3 handle") << true;
        QTest::newRow("through QSqlQuery") << false;
    }
    void historyLoading() {
        QFETCH(bool, handle);
        Recording_History::Set_Handle_Reading(handle);
        // The choice of reading way is a static setting. The destructor puts it back also when a
        // failed check leaves the test early, so later tests are not affected.
        struct Restore {
            ~Restore() { Recording_History::Set_Handle_Reading(true); }
        } restore;
        makeWindow({device(4, MODEL_COMBINED), device(5, MODEL_PROBE)});
        struct Month {
            int month, year, rows;
        };
        // December 2017 lies just before the first month that is loaded, so its 5 rows must not
        // appear. The gaps between the other months have no tables at all.
        const QVector<Month> months{
            {12, 2017, 5}, {1, 2018, 40}, {3, 2018, 7}, {12, 2019, 30}, {3, 2024, 25}};
        {
            Raw raw(path);
            raw.exec("BEGIN");
            for (const Month &m : months) {
                for (int c = 1; c <= 2; ++c) {
                    raw.exec(Database_Schema::Create_Temperature_Table(4, c, m.month, m.year));
                    // The second door table is made but gets no rows, so it has to come back as an
                    // empty series.
                    raw.exec(Database_Schema::Create_Door_Table(4, c, m.month, m.year));
                }
                raw.exec(Database_Schema::Create_Temperature_Table(5, 1, m.month, m.year));
                const QDateTime first(QDate(m.year, m.month, 1), QTime(0, 0, 0));
                // A step of 17 hours varies the time of day. The longest list, 40 rows, ends 663
                // hours after the first of January, less than 28 days, so all rows stay in the
                // month of their table.
                for (int i = 0; i < m.rows; ++i) {
                    // Padded texts and, every third row, the unpadded form an older writer used.
                    const QDateTime t = first.addSecs(3600 * 17 * i);
                    const QString date = i % 3 ? Recording_Date::Format(t) : t.toString("yyyy-M-d h:m:s");
                    for (const QString &table :
                         {QString("Temperatura_4_1_%1_%2"), QString("Temperatura_4_2_%1_%2"),
                          QString("Temperatura_5_1_%1_%2")})
                        raw.exec(QString("INSERT INTO %1 (DATE,VALUE) VALUES ('%2', %3)")
                                     .arg(table.arg(m.month).arg(m.year), date)
                                     .arg(i * 0.1 + m.month, 0, 'f', 1));
                    raw.exec(QString("INSERT INTO Porta_4_1_%1_%2 (DATE,VALUE) VALUES ('%3', %4)")
                                 .arg(m.month)
                                 .arg(m.year)
                                 .arg(date)
                                 .arg(i % 3));
                }
            }
            raw.exec(Database_Schema::Create_Event_Table(4));
            raw.exec("INSERT INTO Log_Editor_4 (DESCRIPTION) VALUES ('first'), ('it''s second')");
            raw.exec("COMMIT");
        }
        // Sets the last month to load and the time in the start-up event.
        mw->Supervision().Data().cycle_time = QDateTime(QDate(2024, 3, 31), QTime(9, 5, 0));
        // The argument is the position in the registry, not the device ID: 0 is device 4 and 1 is
        // device 5.
        mw->Caricamento_Dati_Frigoriferi(0);
        mw->Caricamento_Dati_Frigoriferi(1);
        mw->Chiudi_Database();
        QCOMPARE(User_Prompt::Shown(), QStringList());

        const Refrigerator_Record &d = mw->Supervision().Data().registry[0];
        // The rows of the four months from January 2018 on, 102 in all; the 5 of December 2017 are
        // not counted.
        const int expected = 40 + 7 + 30 + 25;
        const QVector<double> timesA = d.chart_temp_a.times(), valuesA = d.chart_temp_a.values();
        QCOMPARE(valuesA.size(), expected);
        QCOMPARE(timesA.size(), expected);
        QCOMPARE(d.chart_temp_b.size(), expected);
        QCOMPARE(d.chart_door_a.size(), expected);
        QCOMPARE(d.chart_door_a.times().size(), expected);
        QCOMPARE(d.chart_door_b.size(), 0);
        // Times are kept as seconds since 1970 in a double, converted from the local time in the
        // file.
        QCOMPARE(timesA.first(), double(QDateTime(QDate(2018, 1, 1), QTime(0, 0)).toSecsSinceEpoch()));
        QCOMPARE(
            timesA.last(),
            double(QDateTime(QDate(2024, 3, 1), QTime(0, 0)).addSecs(3600 * 17 * 24).toSecsSinceEpoch()));
        // The values pass through a float, so the expected numbers are rounded to float first;
        // comparing with the double 5.4 would fail.
        QCOMPARE(valuesA.first(), double(1.0f));
        QCOMPARE(valuesA[40], double(3.0f));    // first row of March 2018
        QCOMPARE(valuesA.last(), double(5.4f)); // 3 + 24 * 0.1, stored as a float
        // The times must also rise across the seams between months, which proves the order in
        // which the tables were read.
        for (int i = 1; i < expected; ++i)
            QVERIFY2(timesA[i] > timesA[i - 1], qPrintable(QString::number(i)));
        QCOMPARE(d.chart_door_a.times(), timesA);
        QCOMPARE(d.chart_door_a.values()[1], 1.0);
        const QString startUp = "31.3.2024 - 09:05 - Start UP Monitoring";
        QCOMPARE(d.event_log, (QStringList{"first", "it's second", startUp}));
        // Just the new event waits to be written. If the events read from the file were queued
        // too, the next pass would store them twice.
        QCOMPARE(d.pending_events, QStringList{startUp});

        const Refrigerator_Record &p = mw->Supervision().Data().registry[1];
        QCOMPARE(p.chart_temp_a.size(), expected);
        QVERIFY(p.chart_door_a.isEmpty());
        QVERIFY(p.chart_temp_b.isEmpty());
        // This device has no event table in the file, which must not be an error: its log starts
        // with the start-up event.
        QCOMPARE(p.event_log, QStringList{startUp});

        // Unavailable database: one warning, the series stay as they were.
        mw->Supervision().Database().db.setDatabaseName(dir.filePath("missing/dir/db.sqlite"));
        mw->Caricamento_Dati_Frigoriferi(0);
        mw->Caricamento_Dati_Frigoriferi(1);
        QCOMPARE(User_Prompt::Shown().size(), 1);
        QVERIFY(User_Prompt::Shown()[0].startsWith("Corvalenti SS - Caricamento_Dati_Frigoriferi|"));
        QCOMPARE(mw->Supervision().Data().registry[0].chart_temp_a.size(), expected);
        // The failed loading must not add a second start-up event.
        QCOMPARE(mw->Supervision().Data().registry[1].event_log, QStringList{startUp});
    }

    // The start-up loading never holds the window: the series are read on loader threads and each
    // device is completed when its series arrive, the progress counting them as they come. A timer
    // on the window's thread keeps ticking throughout (taking device k used to wait for its read).
    void startUpLoadingNeverHoldsTheWindow() {
        QVector<Refrigerator_Record> devices;
        for (int id = 1; id <= 4; ++id)
            devices.append(device(id, MODEL_STANDARD));
        makeWindow(devices);
        // Each of the two full months gets perMonth / 31 * 28 rows: 2787 * 28 = 78036 in whole
        // numbers, a little over 27 days at 30 seconds, so even February holds them. March gets 14
        // days of 2880 rows, ending before kNow.
        const int perMonth = 86400; // a sample every 30 s
        {
            Raw raw(path);
            raw.exec("BEGIN");
            for (int id = 1; id <= 4; ++id) {
                for (int month = 1; month <= 3; ++month) {
                    raw.exec(Database_Schema::Create_Temperature_Table(id, 1, month, 2024));
                    raw.exec(Database_Schema::Create_Door_Table(id, 1, month, 2024));
                    const qint64 base = QDateTime(QDate(2024, month, 1), QTime(0, 0)).toSecsSinceEpoch();
                    for (const QString &table : {Database_Schema::Temperature_Table(id, 1, month, 2024),
                                                 Database_Schema::Door_Table(id, 1, month, 2024)})
                        QVERIFY(
                            raw.exec(QString("INSERT INTO %1 (DATE,VALUE) WITH RECURSIVE c(i) AS (SELECT 0 "
                                             "UNION ALL SELECT i + 1 FROM c WHERE i < %2) SELECT "
                                             "strftime('%Y-%m-%d %H:%M:%S', %3 + 30 * i, 'unixepoch', "
                                             "'localtime'), i % 7 FROM c")
                                         .arg(table)
                                         .arg(month == 3 ? 14 * 2880 - 1 : perMonth / 31 * 28 - 1)
                                         .arg(base)));
                }
                raw.exec(Database_Schema::Create_Event_Table(id));
            }
            QVERIFY(raw.exec("COMMIT"));
        }
        QVector<int> progress;
        // A check inside the lambda returns from the lambda alone; the failure is still recorded
        // for the test.
        connect(&mw->Supervision(), &Supervisor::History_Progress, this, [&progress](int done, int total) {
            QCOMPARE(total, 4);
            progress.append(done);
        });
        // gap measures the time since the last tick of a 5 ms timer on the window's thread.
        // Whatever blocks that thread delays the tick and so shows up in longest.
        QElapsedTimer gap, loading;
        qint64 longest = 0;
        QTimer probe;
        connect(&probe, &QTimer::timeout, this, [&] { longest = qMax(longest, gap.restart()); });
        probe.start(5);
        gap.start();
        loading.start();
        mw->Supervision().Begin_History_Loading();
        // Counts the time spent in the call itself, during which no tick could arrive.
        longest = qMax(longest, gap.restart());
        // Keeps the event loop running while it waits, so that the ticks and the finished series
        // are handled. A blocking wait would hold up both.
        QTRY_COMPARE_WITH_TIMEOUT(mw->Supervision().History_Done(), 4, 60000);
        probe.stop();
        qInfo("loading %lld ms, longest gap between ticks %lld ms", loading.elapsed(), longest);
        QVERIFY2(longest < 100, qPrintable(QString::number(longest)));
        // The counts have to arrive one at a time and in rising order, whichever device is
        // finished first.
        QCOMPARE(progress, (QVector<int>{1, 2, 3, 4}));
        for (int i = 0; i < 4; ++i) {
            // 2 * 78036 + 40320 = 196392 rows for each series.
            QCOMPARE(mw->Supervision().Data().registry[i].chart_temp_a.size(),
                     2 * (perMonth / 31 * 28) + 14 * 2880);
            QCOMPARE(mw->Supervision().Data().registry[i].chart_door_a.size(),
                     mw->Supervision().Data().registry[i].chart_temp_a.size());
            QCOMPARE(mw->Supervision().Data().registry[i].event_log.size(), 1); // the start-up event
        }
        mw->Chiudi_Database();
    }

    // Many devices read on several threads at once, taken in any order, give what one device read
    // after the other on the window's own connection gives; an unreadable file is left to the caller.
    void parallelLoadingMatchesTheSequentialReading_data() {
        // The number of loader threads asked for; 0 leaves the choice to the loader.
        QTest::addColumn<int>("threads");
        QTest::newRow("one thread") << 1;
        QTest::newRow("four threads") << 4;
        QTest::newRow("one per core") << 0;
    }
    void parallelLoadingMatchesTheSequentialReading() {
        QFETCH(int, threads);
        QVector<Refrigerator_Record> devices;
        QVector<History_Loader::Device> list;
        for (int id = 1; id <= 9; ++id) {
            // IDs 3 and 8 are probes, the other odd ones combined and the remaining even ones
            // standard, so the three kinds are mixed over the threads.
            const int model = id % 5 == 3 ? MODEL_PROBE : id % 2 ? MODEL_COMBINED : MODEL_STANDARD;
            devices.append(device(id, model));
            list.append({id, model});
        }
        makeWindow(devices);
        {
            Raw raw(path);
            raw.exec("BEGIN");
            for (int id = 1; id <= 9; ++id) {
                for (const QDate &m : {QDate(2019, 5, 1), QDate(2023, 11, 1), QDate(2024, 3, 1)}) {
                    // All four tables are made and filled for every device, also those its model
                    // does not use. The loader has to choose by the model and leave the others
                    // unread.
                    for (int c = 1; c <= 2; ++c) {
                        raw.exec(Database_Schema::Create_Temperature_Table(id, c, m.month(), m.year()));
                        raw.exec(Database_Schema::Create_Door_Table(id, c, m.month(), m.year()));
                    }
                    // Device 1 has 50 rows a month and device 9 has 450, so the devices take
                    // different times to read.
                    for (int i = 0; i < 50 * id; ++i) {
                        const QString date =
                            Recording_Date::Format(QDateTime(m, QTime(0, 0)).addSecs(30 * i));
                        for (int c = 1; c <= 2; ++c) {
                            raw.exec(
                                QString("INSERT INTO Temperatura_%1_%2_%3_%4 (DATE,VALUE) VALUES ('%5', %6)")
                                    .arg(id)
                                    .arg(c)
                                    .arg(m.month())
                                    .arg(m.year())
                                    .arg(date)
                                    .arg((i % 37) * 0.1 - c * id, 0, 'f', 1));
                            raw.exec(QString("INSERT INTO Porta_%1_%2_%3_%4 (DATE,VALUE) VALUES ('%5', %6)")
                                         .arg(id)
                                         .arg(c)
                                         .arg(m.month())
                                         .arg(m.year())
                                         .arg(date)
                                         .arg((i + c) % 23 == 0 ? 1 : 0));
                        }
                    }
                }
            }
            raw.exec("COMMIT");
        }
        // Opens the window's own connection for the sequential reading; the loader is given the
        // path instead.
        QVERIFY(mw->Apri_Database("test"));
        History_Loader loader(path, list, kNow, threads);
        // There must be at least one thread, and no more than the nine devices can keep busy, also
        // when the number is left to the loader.
        QVERIFY(loader.Threads() >= 1 && loader.Threads() <= 9);
        // Taken from the last device back to the first, so that the result cannot depend on the
        // order in which they were listed.
        for (int k = 8; k >= 0; --k) {
            Device_History read;
            QVERIFY(loader.Take(k, read));
            // A copy of the record made above, with no series in it yet. The sequential reading
            // fills it and serves as the measure for the loader.
            Refrigerator_Record own = devices[k];
            Recording_History::Load_Series(mw->Supervision().Database().db, own, kNow);
            // Two empty series would compare equal, so this makes sure that there was something to
            // compare.
            QVERIFY(own.chart_temp_a.size() > 0);
            QCOMPARE(read.temp_a.times(), own.chart_temp_a.times());
            QCOMPARE(read.temp_a.values(), own.chart_temp_a.values());
            QCOMPARE(read.door_a.times(), own.chart_door_a.times());
            QCOMPARE(read.door_a.values(), own.chart_door_a.values());
            QCOMPARE(read.temp_b.values(), own.chart_temp_b.values());
            QCOMPARE(read.door_b.values(), own.chart_door_b.values());
            // Device 2, a standard model, has rows in its second temperature table, yet its second
            // series must stay empty.
            QCOMPARE(read.temp_b.size(), own.model == MODEL_COMBINED ? own.chart_temp_a.size() : 0);
            QVERIFY(!loader.Take(k, read)); // taken once
        }
        mw->Chiudi_Database();

        // Making a loader for a file that cannot be opened is allowed. The failure shows in Take,
        // which returns false for the first and the last device, and the caller has to handle the
        // reading itself.
        History_Loader missing(dir.filePath("missing/dir/db.sqlite"), list, kNow, threads);
        Device_History none;
        QVERIFY(!missing.Take(0, none));
        QVERIFY(!missing.Take(8, none));
    }

    void lockedDatabaseGivesUpWithinItsBound_data() {
        QTest::addColumn<QString>("lock");
        // This lock keeps out other writers but still lets them read the schema; the exclusive one
        // in the next row blocks reading as well.
        QTest::newRow("write transaction") << "BEGIN IMMEDIATE";
        QTest::newRow("exclusive") << "BEGIN EXCLUSIVE";
    }
    // Another connection holds a write lock: the pass waits for it once, briefly, instead of once
    // per device and statement; the window's timers keep running, every sample stays pending and
    // the failure is shown. Once the lock is gone the next pass stores everything.
    void lockedDatabaseGivesUpWithinItsBound() {
        QFETCH(QString, lock);
        QVector<Refrigerator_Record> devices;
        // With six devices, a wait of one second for each would take longer than the 3.5 seconds
        // allowed below, so waiting per device is caught.
        for (int id = 1; id <= 6; ++id) {
            Refrigerator_Record d = device(id, MODEL_COMBINED);
            d.pending_measurements << sample(kNow.addSecs(-60), 1.0f * id, -2.0f, 0, 1, true, true);
            d.pending_events << QString("event %1").arg(id);
            devices << d;
        }
        makeWindow(devices);
        Raw other(path);
        // Made before the lock is taken, so that it is committed and the transaction afterwards
        // holds nothing but the row.
        QVERIFY(other.exec("CREATE TABLE Other (X INTEGER)"));
        QVERIFY(other.exec(lock));
        QVERIFY(other.exec("INSERT INTO Other VALUES (1)"));

        QElapsedTimer sinceTick;
        qint64 longestGap = 0;
        QTimer window;
        // Measures the longest time between two ticks of a 20 ms timer. It grows when the pass
        // holds the window's thread.
        connect(&window, &QTimer::timeout, [&] { longestGap = qMax(longestGap, sinceTick.restart()); });
        sinceTick.start();
        window.start(20);
        QElapsedTimer pass;
        pass.start();
        runPass();
        const qint64 passMs = pass.elapsed();
        window.stop();
        // The driver's own wait was five seconds per statement; the bound is one second per pass
        // (two when even reading the schema has to wait).
        QVERIFY2(passMs < 3500, qPrintable(QString::number(passMs)));
        QVERIFY2(longestGap < 2500, qPrintable(QString::number(longestGap)));
        for (const Refrigerator_Record &d : mw->Supervision().Data().registry.devices) {
            QCOMPARE(d.pending_measurements.size(), 1);
            // The device's own event and behind it the failure event.
            QCOMPARE(d.pending_events.size(), 2);
            QVERIFY(isFailureEvent(d.pending_events[1]));
        }
        // The text contains SQLite's own reason. Unlike a database that cannot be opened, a locked
        // one is reported in the status line alone, without a prompt.
        QVERIFY2(statusText().contains("locked"), qPrintable(statusText()));
        QVERIFY(User_Prompt::Shown().isEmpty());

        // Ends the other connection's transaction and with it the lock, so the next pass can
        // write.
        QVERIFY(other.exec("COMMIT"));
        runPass();
        QCOMPARE(statusText(), QString());
        for (int id = 1; id <= 6; ++id) {
            QCOMPARE(other.rows(QString("SELECT VALUE FROM Temperatura_%1_1_3_2024").arg(id)),
                     QStringList{QString("%1.0").arg(id)});
            // Two events each: the original one and the failure of the first pass.
            QCOMPARE(other.rows(QString("SELECT COUNT(*) FROM Log_Editor_%1").arg(id)), QStringList{"2"});
        }
    }

    // The disk is full (a small tmpfs of our own, where the machine lets a test mount one): the
    // pass fails and says so, keeps every sample, and stores them all once there is room again.
    void fullDiskKeepsEverySample() {
        if (geteuid() != 0)
            QSKIP("mounting a small file system needs root");
        // The process gets its own view of the mounts, and making it private keeps the small file
        // system from appearing in the rest of the machine. Both need rights that a container may
        // not give, so a refusal skips the test rather than failing it.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            QSKIP("no private mount namespace here");
        const QString mountPoint = dir.filePath("small");
        QVERIFY(QDir().mkpath(mountPoint));
        if (mount("tmpfs", mountPoint.toUtf8().constData(), "tmpfs", 0, "size=256k") != 0)
            QSKIP("tmpfs cannot be mounted here");
        // Takes the mount away on every way out of the test, also after a failed check. Detaching
        // works even while a file on it is still open, which a plain unmount would refuse.
        struct Unmount {
            QByteArray at;
            ~Unmount() { umount2(at.constData(), MNT_DETACH); }
        } unmount{mountPoint.toUtf8()};

        QVector<Refrigerator_Record> devices;
        for (int id = 1; id <= 3; ++id) {
            Refrigerator_Record d = device(id, MODEL_STANDARD);
            // Twenty samples from ten minutes to half a minute before now, all within March, so
            // each device writes to one temperature and one door table.
            for (int i = 0; i < 20; ++i)
                d.pending_measurements
                    << sample(kNow.addSecs(-600 + 30 * i), 4.0f + i, 0, i % 2, 0, true, false);
            devices << d;
        }
        makeWindow(devices);
        // Replaces the path from makeWindow, so that the Raw objects below and the window look at
        // the same file on the small disk.
        path = mountPoint + "/Database_Corvalenti_v3.sqlite";
        mw->Supervision().Database().db.setDatabaseName(path);
        {
            // The file has to exist before the disk is filled, so that the pass meets the full
            // disk when it writes and not when it opens the database.
            Raw raw(path);
            QVERIFY(raw.exec("CREATE TABLE Rooms (ID INTEGER PRIMARY KEY, NAME TEXT)"));
        }
        // Fill what is left of the file system.
        QFile filler(mountPoint + "/filler");
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        // QFile collects writes in a buffer, so just the flush after each block shows whether the
        // disk took it. The loop ends at the first block that does not fit.
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();

        runPass();
        for (const Refrigerator_Record &d : mw->Supervision().Data().registry.devices) {
            QCOMPARE(d.pending_measurements.size(), 20);
            // No events were waiting, so the failure event is the first in the list.
            QVERIFY(isFailureEvent(d.pending_events.value(0)));
        }
        QVERIFY(!statusText().isEmpty());
        QVERIFY(User_Prompt::Shown().isEmpty());

        // Gives the space back; the second pass then has to store the samples that were kept, with
        // nothing else changed.
        QVERIFY(QFile::remove(mountPoint + "/filler"));
        runPass();
        QCOMPARE(statusText(), QString());
        Raw raw(path);
        for (int id = 1; id <= 3; ++id) {
            QCOMPARE(raw.rows(QString("SELECT COUNT(*) FROM Temperatura_%1_1_3_2024").arg(id)),
                     QStringList{"20"});
            QCOMPARE(raw.rows(QString("SELECT COUNT(*) FROM Porta_%1_1_3_2024").arg(id)), QStringList{"20"});
            QVERIFY(mw->Supervision().Data().registry[id - 1].pending_measurements.isEmpty());
        }
        // cleanup runs after the local objects are gone, which would be after the unmount. The
        // window's connection is therefore closed here, while its file system is still attached.
        mw->Chiudi_Database();
    }

    // With nothing to write, the dialog still has to close by itself; otherwise the guard in
    // runPass ends it after 20 seconds and the test fails.
    void passWithoutDevicesEnds() {
        makeWindow({});
        runPass();
        QVERIFY(!mw->dialog_Attesa_Update->isVisible());
        QCOMPARE(User_Prompt::Shown(), QStringList());
    }
};

// Written out instead of using QTEST_MAIN because the time zone has to be in place before the
// tests convert local times. The cases about the skipped and the repeated hour hold for
// Europe/Rome.
int main(int argc, char **argv) {
    qputenv("TZ", "Europe/Rome");
    // Makes the C library read the changed variable again; SQLite's localtime conversion in the
    // tests depends on it.
    tzset();
    // The windows, dialogs and timers of the tests need a full application object, and it has to
    // exist before them.
    QApplication app(argc, argv);
    TestRecording t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_recording.moc"
