// test-layer: core
// The excursion report of the month before, mailed on the first day of a month when the site
// enables it: when it is due, its setting row, and a real mail to an SMTP server whose
// attachment is the very report the service writes for that month, sent once however often the
// cycle ticks or the program starts that day.
#include "base/Clock.h"
#include "storage/Monthly_Report_Setting.h"
#include "supervision/Monthly_Excursion_Mail.h"
#include "supervision/Supervisor.h"
#include "tests/support/Smtp_Test_Peer.h"
#include "tests/support/Sqlite_Fixture.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using TestSupport::Smtp_Test_Peer;

namespace {
// Runs a program to its end and returns true only when it finished within 60 s, exited normally
// and returned code 0. A program that can't be started also gives false, since waitForFinished
// fails then too. When out is given it gets the standard output before the exit code is looked at,
// so it is filled for a program that ended with an error but left alone after a timeout.
bool run(const QString &program, const QStringList &args, QByteArray *out = nullptr) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child gets UTC whatever the machine's zone is, matching what initTestCase sets for the
    // test process, so both sides cut the month at the same instant.
    env.insert("TZ", "UTC");
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return false;
    if (out)
        *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}
} // namespace

// The slots go from the plain date rule (due) through the stored row (setting_row) to a whole run
// with a supervisor, a mail server and the service. The slots that need a database create their
// own in a temporary directory, so they share no data; the test clock, the current directory and
// TZ are process-wide.
class TestMonthlyExcursionMail : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("TZ", "UTC"); }
    // Runs after a failed check as well, so a test time set by one slot never reaches the next.
    void cleanup() { Clock::Reset(); }
    void due_data();
    void due();
    void setting_row();
    void mailed_once_on_the_first_data();
    void mailed_once_on_the_first();
    void switching_it_is_audited();
};

// "last" is the month recorded as already mailed and "due" the month expected back; an empty "due"
// means that nothing is to be sent.
void TestMonthlyExcursionMail::due_data() {
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("due");
    QTest::newRow("first of the month") << true << QDate(2026, 12, 1) << ""
                                        << "2026-11";
    // The month before January lies in the previous year: 2027-01-01 gives 2026-12. The recorded
    // 2026-11 is older than that, so it doesn't hold the mail back.
    QTest::newRow("new year") << true << QDate(2027, 1, 1) << "2026-11"
                              << "2026-12";
    QTest::newRow("already mailed") << true << QDate(2026, 12, 1) << "2026-11"
                                    << "";
    // November was never mailed here, yet on the 2nd it is no longer due: a first day that was
    // missed is skipped.
    QTest::newRow("second day: no catching up") << true << QDate(2026, 12, 2) << "2026-10"
                                                << "";
    QTest::newRow("off") << false << QDate(2026, 12, 1) << ""
                         << "";
}

void TestMonthlyExcursionMail::due() {
    QFETCH(bool, enabled);
    QFETCH(QDate, today);
    QFETCH(QString, last);
    QFETCH(QString, due);
    QCOMPARE(Monthly_Excursion_Mail::Due(today, {enabled, last}), due);
}

void TestMonthlyExcursionMail::setting_row() {
    QTemporaryDir dir;
    const QString path = dir.filePath("s.sqlite");
    QVERIFY(Sqlite_Fixture::Create_Current_Database(path, 0, "x"));
    {
        // The connection and the query live in this inner block because removeDatabase below needs
        // both gone; otherwise Qt warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "setting_row");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        // A site from before has no row: off.
        QVERIFY(!Monthly_Report_Setting::Read(q).enabled);
        QVERIFY(Monthly_Report_Setting::Write(q, {true, QString()}));
        QVERIFY(Monthly_Report_Setting::Read(q).enabled);
        // A second write over the same name: the comparison after the block expects exactly one
        // row, so this has to replace the first row and not add another.
        QVERIFY(Monthly_Report_Setting::Write(q, {true, "2026-11"}));
        QCOMPARE(Monthly_Report_Setting::Read(q).last_month, QStringLiteral("2026-11"));
        db.close();
    }
    QSqlDatabase::removeDatabase("setting_row");
    QCOMPARE(Sqlite_Fixture::Rows(path, "SELECT VALUE_TEXT_1, VALUE_INTEGER_1 FROM Settings WHERE NAME = "
                                        "'MONTHLY_EXCURSION_REPORT'"),
             (QList<QStringList>{{"2026-11", "1"}}));
}

// In the site's language: the mail's text and the report it carries.
void TestMonthlyExcursionMail::mailed_once_on_the_first_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("csvHead");
    QTest::newRow("English") << 0 << "Monthly excursion and MKT report 2026-11" << QByteArray("Record;Room;");
    QTest::newRow("Italian") << 1 << "Rapporto mensile escursioni e MKT 2026-11"
                             << QByteArray("Voce;Stanza;");
    QTest::newRow("German") << 2
                            << QString::fromUtf8("Monatsbericht über Temperaturabweichungen und MKT 2026-11")
                            << QByteArray("Eintrag;Raum;");
}

void TestMonthlyExcursionMail::mailed_once_on_the_first() {
    QFETCH(int, language);
    QFETCH(QString, name);
    QFETCH(QByteArray, csvHead);
    Smtp_Test_Peer server;
    QVERIFY(server.Start({"plain", "", "", "", {}, {}}));
    QTemporaryDir dir;
    const QString old = QDir::currentPath();
    // Open_Site takes no path, so the site's directory has to be the current one before a
    // supervisor is made.
    QVERIFY(QDir::setCurrent(dir.path()));
    const QString path = dir.filePath("Database_Corvalenti_v3.sqlite");
    QVERIFY(Sqlite_Fixture::Create_Current_Database(path, 0, "x"));
    QVERIFY(run("/usr/bin/python3",
                {TestSupport::Source_Dir() + "/tests/peers/excursion_history.py", "make", path}));
    // The row starts enabled with 2026-10 as the last month mailed, which makes 2026-11 due on 1
    // December. It is inserted, not updated, because a newly created database has no such row. %1
    // takes the test server's port and %2 the language.
    QVERIFY(Sqlite_Fixture::Exec(
        path,
        QStringLiteral("UPDATE Settings SET VALUE_TEXT_1 = '127.0.0.1' WHERE NAME = 'SMTP_SERVER_NAME';"
                       "UPDATE Settings SET VALUE_INTEGER_1 = %1 WHERE NAME = 'SMTP_SERVER_PORT';"
                       "UPDATE Settings SET VALUE_INTEGER_1 = 0 WHERE NAME = 'SMTP_TYPE_CONNECTION';"
                       "UPDATE Settings SET VALUE_INTEGER_1 = 1 WHERE NAME = 'EMAIL_1_ACTIVE';"
                       "UPDATE Settings SET VALUE_TEXT_1 = 'qa@cold.test' WHERE NAME = 'EMAIL_1_ADRESS';"
                       "UPDATE Settings SET VALUE_INTEGER_1 = %2 WHERE NAME = 'LANGUAGE';"
                       "INSERT INTO Settings (NAME, VALUE_TEXT_1, VALUE_INTEGER_1) VALUES "
                       "('MONTHLY_EXCURSION_REPORT', '2026-10', 1);")
            .arg(server.Port())
            .arg(language)));
    // The same month as the service writes it, to compare the attachment with.
    QByteArray ignored;
    QVERIFY(
        run(TEST_SERVICE, {"--data-dir", dir.path(), "--report", "excursions", "--from", "2026-11-01", "--to",
                           "2026-12-01", "--format", "csv", "--out", dir.filePath("service.csv")}));
    QFile serviceFile(dir.filePath("service.csv"));
    QVERIFY(serviceFile.open(QIODevice::ReadOnly));
    const QByteArray expected = serviceFile.readAll();
    // Shows that the language setting reached the service's report, so the comparison at the end
    // is made against a file in the right language.
    QVERIFY(expected.startsWith(csvHead));

    // Thirty seconds into the first day, the one day on which the month before is due.
    Clock::Set_Test_Time(QDateTime(QDate(2026, 12, 1), QTime(0, 0, 30)));
    {
        Supervisor sup;
        sup.Open_Site();
        QVERIFY(sup.Monthly_Mail().State().enabled);
        sup.Start_Mail_Services();
        // The spy is attached before Check starts the work, so the signal can't be missed.
        QSignalSpy ended(&sup.Monthly_Mail(), &Monthly_Excursion_Mail::Ended);
        sup.Monthly_Mail().Check(Clock::now());
        QVERIFY(sup.Monthly_Mail().Running());
        // This call must not start a second report; the count of deliveries further down would
        // show it.
        sup.Monthly_Mail().Check(Clock::now()); // the next tick while it is made
        QVERIFY(ended.wait(30000));
        // The signal carries the month, whether it succeeded, and a text that is printed if it
        // didn't.
        QCOMPARE(ended[0][0].toString(), QStringLiteral("2026-11"));
        QVERIFY2(ended[0][1].toBool(), qPrintable(ended[0][2].toString()));
        QVERIFY(server.Wait_Deliveries(1, 20000));
        // Once the mail has gone out, the report's file must not be left in the site's directory.
        QVERIFY(!QFileInfo::exists(dir.filePath(Monthly_Excursion_Mail::File_Name(false))));
        // One minute on it is still 1 December, so the date alone would allow another mail; the
        // month just recorded is what stops it.
        sup.Monthly_Mail().Check(Clock::now().addSecs(60));
        QVERIFY(!sup.Monthly_Mail().Running());
        sup.Ask_Services_To_End();
    }
    // The stored month has moved from 2026-10 to 2026-11, which is what a later start goes by.
    QCOMPARE(Sqlite_Fixture::Rows(
                 path, "SELECT VALUE_TEXT_1 FROM Settings WHERE NAME = 'MONTHLY_EXCURSION_REPORT'"),
             (QList<QStringList>{{"2026-11"}}));
    // Started again that day: the month is not mailed twice.
    {
        // A new supervisor knows about the earlier mail only through the database. An hour later
        // is still the 1st, so nothing but the stored month can keep it from running.
        Supervisor again;
        again.Open_Site();
        again.Monthly_Mail().Check(Clock::now().addSecs(3600));
        QVERIFY(!again.Monthly_Mail().Running());
    }
    QDir::setCurrent(old);

    const QList<TestSupport::Smtp_Delivery> mails = server.Deliveries();
    QCOMPARE(mails.size(), 1);
    QCOMPARE(mails[0].to, QStringList{"qa@cold.test"});
    QTemporaryDir work;
    QFile raw(work.filePath("mail.eml"));
    QVERIFY(raw.open(QIODevice::WriteOnly));
    raw.write(mails[0].data);
    // Closing flushes the buffered bytes, so the script reads the whole mail.
    raw.close();
    QByteArray json;
    QVERIFY(run("/usr/bin/python3",
                {TestSupport::Source_Dir() + "/tests/peers/report_mail.py", raw.fileName()}, &json));
    // The script's JSON holds the parts in mail order, the text first and the attachment second,
    // with their data in base64.
    const QJsonArray parts = QJsonDocument::fromJson(json).object().value("parts").toArray();
    QCOMPARE(parts.size(), 2);
    const QString body =
        QString::fromUtf8(QByteArray::fromBase64(parts[0].toObject().value("data").toString().toLatin1()));
    QVERIFY2(body.contains(name), qPrintable(body));
    const QByteArray attachment =
        QByteArray::fromBase64(parts[1].toObject().value("data").toString().toLatin1());
    // Compared byte for byte, so a difference in language, separators or line ends fails too.
    QCOMPARE(attachment, expected);
}

// Three calls leave two audit rows, off to on and on to off, because the repeated "on" changes
// nothing. ORDER BY ID keeps them in the order they were written.
void TestMonthlyExcursionMail::switching_it_is_audited() {
    QTemporaryDir dir;
    const QString old = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    const QString path = dir.filePath("Database_Corvalenti_v3.sqlite");
    QVERIFY(Sqlite_Fixture::Create_Current_Database(path, 0, "x"));
    {
        Supervisor sup;
        sup.Open_Site();
        QVERIFY(!sup.Monthly_Mail().State().enabled);
        QVERIFY(sup.Monthly_Mail().Set_Enabled(true));
        QVERIFY(sup.Monthly_Mail().Set_Enabled(true)); // no change, no row
        QVERIFY(sup.Monthly_Mail().Set_Enabled(false));
    }
    QDir::setCurrent(old);
    QCOMPARE(Sqlite_Fixture::Rows(path,
                                  "SELECT WHO, OLD_VALUE, NEW_VALUE FROM Audit_Trail WHERE ACTION = "
                                  "'setting changed' AND OBJECT = 'MONTHLY_EXCURSION_REPORT' ORDER BY ID"),
             (QList<QStringList>{{"admin", "off", "on"}, {"admin", "on", "off"}}));
    // Switching off keeps the row and stores 0 in it; the row isn't deleted.
    QCOMPARE(Sqlite_Fixture::Rows(
                 path, "SELECT VALUE_INTEGER_1 FROM Settings WHERE NAME = 'MONTHLY_EXCURSION_REPORT'"),
             (QList<QStringList>{{"0"}}));
}

// No window is needed, but the application object is: waiting for the Ended signal runs an event
// loop.
QTEST_GUILESS_MAIN(TestMonthlyExcursionMail)
#include "tst_monthly_excursion_mail.moc"
