// test-layer: core
// Operators and signatures: the table that never loses a login, the lock after five wrong
// passwords on a test clock (kept in the site's database across a restart), and the records of
// every change with no password or hash in them.
#include "base/Clock.h"
#include "storage/Admin_Password.h"
#include "storage/Audit_Trail.h"
#include "storage/Database_Schema.h"
#include "storage/Operator_Store.h"
#include "supervision/Operator_Form.h"
#include "supervision/Sign_In.h"
#include "supervision/Supervisor.h"
#include "tests/support/Sqlite_Fixture.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {
// Builds a record in memory only, as if it had just been read from the table. The hash is made
// from the plain password given, so a test can later offer that password or another one. Id and
// full name are fixed because the tests that use it tell operators apart by login alone.
Operator_Record stored(const QString &login, const QString &password, const QString &role = "operator",
                       bool active = true) {
    Operator_Record r;
    r.id = 1;
    r.login = login;
    r.full_name = "Anna Rossi";
    r.role = role;
    r.active = active;
    r.password_hash = Admin_Password::Hash(password);
    return r;
}

// The admin login has no row in Operators. Its hash is handed to Verify separately, or written
// into the database when the fixture creates it.
const QString kAdminPassword = "Adm1n-Pw";
// Given in UTC, so it is one fixed instant on any machine. Expected lock ends are worked out from
// it with addSecs.
const QDateTime kStart = QDateTime::fromString("2026-03-01T10:00:00Z", Qt::ISODate);

// The site's database on a real file with operator anna, and the program started on it again as
// often as asked (a restart: every memory of the last run gone). The test clock stands still.
struct Site_File {
    // The order of these members matters. path is initialised from dir, and destruction runs
    // backwards, so the supervisor is gone before the directory with its database is removed.
    QTemporaryDir dir;
    QString path = dir.filePath("Database_Corvalenti_v3.sqlite");
    std::unique_ptr<Supervisor> sup;

    // The clock is set before the supervisor exists, so the start-up and the first records already
    // use test time. Open_Site takes no path, so the current directory has to be the one holding
    // the database before Restart is called. False means a step failed, and the test should stop
    // there.
    bool Open() {
        Clock::Set_Test_Time(kStart, 0.0);
        if (!QDir::setCurrent(dir.path()) ||
            !Sqlite_Fixture::Create_Current_Database(path, 0, Admin_Password::Hash(kAdminPassword)))
            return false;
        Restart();
        return Add("anna");
    }
    // Goes through the supervisor and not straight to the table, so the form's checks apply and
    // the change is recorded. Each operator added here gets the password "pass-word". The error
    // text is dropped and only success is reported.
    bool Add(const QString &login) {
        QString error;
        return sup->Add_Operator({login, "Anna Rossi", "operator", true, "pass-word", "pass-word"}, "admin",
                                 &error);
    }
    // The old supervisor is destroyed before the new one is built. Assigning make_unique alone
    // would construct the second while the first still had the site open. The test clock is left
    // alone, so time goes on across the restart.
    void Restart() {
        sup.reset();
        sup = std::make_unique<Supervisor>();
        sup->Open_Site();
    }
    // Reads the file and not the supervisor's memory, so it shows what the next start would find.
    // A NULL lock end comes back as the text "<null>".
    QList<QStringList> Tallies() const {
        return Sqlite_Fixture::Rows(path, "SELECT LOGIN, WRONG_IN_A_ROW, LOCKED_UNTIL FROM Sign_In_Tally");
    }
    // COUNT(*) gives one row even when nothing matches, so the first cell exists as long as the
    // query itself succeeds.
    int Lock_Records() const {
        return Sqlite_Fixture::Rows(path,
                                    "SELECT COUNT(*) FROM Audit_Trail WHERE ACTION = 'login locked'")[0][0]
            .toInt();
    }
};
} // namespace

class Tst_Operators : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after every test function and every data row, also when a failed check
    // has returned early, so a test time set in one test cannot leak into the next.
    void cleanup() { Clock::Reset(); }

    void lockAfterFiveWrongPasswordsForFifteenMinutes();
    void storedTally_data();
    void storedTally();
    void lockSurvivesARestart_data();
    void lockSurvivesARestart();
    void lockAndItsRecordGoTogether();
    void databaseFromBeforeGainsTheTally();
    void configurationLoadLeavesLocksAlone();
    void whoMaySign_data();
    void whoMaySign();
    void tableKeepsEveryLogin();
    void formErrors_data();
    void formErrors();
    void changesAreRecordedWithoutPasswords();
};

// Five wrong in a row lock the login, the right password too, for exactly 15 minutes; a good
// signature in between starts the count again; the case of the login does not dodge the count.
void Tst_Operators::lockAfterFiveWrongPasswordsForFifteenMinutes() {
    // The clock lambda below holds this variable by reference, so changing now moves the time that
    // Sign_In sees. It has to be declared before s and outlive it.
    QDateTime now = kStart;
    Sign_In s([&now] { return now; });
    const std::optional<Operator_Record> anna = stored("anna", "right-pass");
    QHash<QString, Sign_In_Tally> tallies; // as the caller keeps them
    // The tally is looked up by Tally_Key, not by the login as typed, so "ANNA" and "Anna" reach
    // the same entry as "anna". The first use of a key creates an empty tally. The admin hash is
    // empty and no admin role is asked for, so only anna's own password can succeed.
    auto sign = [&](const QString &login, const QString &pw) {
        return s.Verify(login, pw, anna, "", false, tallies[Sign_In::Tally_Key(login)]);
    };

    // Four is the highest count that still answers Wrong, and the right password is accepted after
    // it.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(sign("anna", "wrong").outcome, Sign_In::Outcome::Wrong);
    QCOMPARE(sign("anna", "right-pass").outcome, Sign_In::Outcome::Signed); // count starts again
    QVERIFY(tallies["anna"].Clear());
    // The spellings alternate: anna, ANNA, anna, ANNA. If each had its own count they would stand
    // at two each, and the next attempt would not lock.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(sign(i % 2 ? "ANNA" : "anna", "wrong").outcome, Sign_In::Outcome::Wrong);
    // The attempt that reaches five already answers Locked, not Wrong. locked_now is set on this
    // attempt alone, which tells the caller that a new lock began.
    const Sign_In::Result fifth = sign("Anna", "wrong");
    QCOMPARE(fifth.outcome, Sign_In::Outcome::Locked);
    QVERIFY(fifth.locked_now);
    QCOMPARE(fifth.locked_until, now.addSecs(15 * 60));
    QVERIFY(fifth.signer.login.isEmpty());
    // The extra parentheses keep the preprocessor from taking the comma inside the braces as a
    // separator between macro arguments.
    QCOMPARE(tallies["anna"], (Sign_In_Tally{5, now.addSecs(15 * 60)}));

    // 899 seconds on, the last second of the lock. The refused attempt must neither push the end
    // further away nor report a new lock.
    now = now.addSecs(15 * 60 - 1);
    const Sign_In::Result still = sign("anna", "right-pass");
    QCOMPARE(still.outcome, Sign_In::Outcome::Locked);
    QVERIFY(!still.locked_now);
    QVERIFY(still.signer.login.isEmpty());
    QVERIFY(s.Is_Locked(tallies["anna"]));
    QVERIFY(!s.Is_Locked(tallies["bruno"])); // another login is not touched
    QVERIFY(Sign_In::Refusal_Text(still, 0).contains("locked until"));

    // At 900 seconds exactly the lock is over: the end instant itself no longer counts as locked.
    now = now.addSecs(1);
    QVERIFY(!s.Is_Locked(tallies["anna"]));
    const Sign_In::Result after = sign("anna", "right-pass");
    QCOMPARE(after.outcome, Sign_In::Outcome::Signed);
    QCOMPARE(after.signer.login, QString("anna"));
    QCOMPARE(after.signer.full_name, QString("Anna Rossi"));
    QVERIFY(tallies["anna"].Clear());
}

// What was stored before (another run of the program) decides as if it had been counted here;
// a lock's end is an instant whatever offset it was written with, and never more than 15 minutes
// away (a clock set back, an edited row); five wrong with no readable end lock from now.
void Tst_Operators::storedTally_data() {
    QTest::addColumn<int>("wrong");
    QTest::addColumn<QString>("until"); // as stored; empty: none
    QTest::addColumn<bool>("right");    // the right password is given
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("wrongAfter");
    QTest::addColumn<qint64>("untilAfter"); // seconds from now; -1: none
    // Outcomes travel through the table as int, so the enum need not be made known to Qt's
    // meta-type system for QFETCH.
    const int Signed = int(Sign_In::Outcome::Signed), Wrong = int(Sign_In::Outcome::Wrong),
              Locked = int(Sign_In::Outcome::Locked);
    // Typed as qint64 because a data row's values must have exactly the type of their column. A
    // plain -1 would be an int and be rejected at run time, hence also the qint64(...) casts
    // below.
    const qint64 none = -1;
    // now is 2026-03-01T10:00:00Z
    QTest::newRow("nothing stored, wrong") << 0 << "" << false << Wrong << 1 << none;
    // 4 stored + 1 now = 5, so this attempt locks, with the end at 15 * 60 = 900 seconds from now.
    QTest::newRow("four stored, wrong locks") << 4 << "" << false << Locked << 5 << qint64(900);
    QTest::newRow("four stored, right clears") << 4 << "" << true << Signed << 0 << none;
    QTest::newRow("locked, right refused")
        << 5 << "2026-03-01T10:10:00+00:00" << true << Locked << 5 << qint64(600);
    // The wall text 08:10 is before 10:00; the instant 10:10Z is not.
    QTest::newRow("locked, written at -02:00")
        << 5 << "2026-03-01T08:10:00-02:00" << true << Locked << 5 << qint64(600);
    // 15:00 at +05:00 is 10:00Z, which is now, so the lock has just ended although its wall text
    // reads five hours later.
    QTest::newRow("lock over at +05:00, right")
        << 5 << "2026-03-01T15:00:00+05:00" << true << Signed << 0 << none;
    // The lock ended one second ago. The wrong attempt starts a new count at 1 and does not go on
    // to 6, which would lock again at once.
    QTest::newRow("lock over, wrong counts from one")
        << 5 << "2026-03-01T09:59:59+00:00" << false << Wrong << 1 << none;
    // The stored end is 86400 seconds away and is cut to 900 from now, so the tally itself changes
    // even though the attempt is refused.
    QTest::newRow("end a day away") << 5 << "2026-03-02T10:00:00+00:00" << true << Locked << 5 << qint64(900);
    QTest::newRow("five, end unreadable") << 5 << "garbage" << true << Locked << 5 << qint64(900);
}

void Tst_Operators::storedTally() {
    QFETCH(int, wrong);
    QFETCH(QString, until);
    QFETCH(bool, right);
    QFETCH(int, outcome);
    QFETCH(int, wrongAfter);
    QFETCH(qint64, untilAfter);
    Sign_In s([] { return kStart; });
    // An empty text and "garbage" both parse to an invalid QDateTime, so Verify can tell them
    // apart only by the count that goes with them: 0 or 4 means no lock, 5 means a lock whose end
    // is lost.
    Sign_In_Tally tally{wrong, QDateTime::fromString(until, Qt::ISODate)};
    const Sign_In::Result r =
        s.Verify("anna", right ? "right-pass" : "wrong", stored("anna", "right-pass"), "", false, tally);
    QCOMPARE(int(r.outcome), outcome);
    // A signer is named only when the signature succeeds. The right password during a lock leaves
    // the login empty too.
    QCOMPARE(r.signer.login, QString(right && outcome == int(Sign_In::Outcome::Signed) ? "anna" : ""));
    QCOMPARE(tally.wrong_in_a_row, wrongAfter);
    QCOMPARE(tally.locked_until, untilAfter < 0 ? QDateTime() : kStart.addSecs(untilAfter));
    // The end given to the caller has to be the one kept in the tally, also where Verify shortened
    // or replaced the stored one.
    if (r.outcome == Sign_In::Outcome::Locked)
        QCOMPARE(r.locked_until, tally.locked_until);
}

// On the site's file through the supervisor, the program started again between the attempts:
// the count goes on, the right password clears it for good, and the lock holds the right password
// off until its 15 minutes are over, the admin login alike.
void Tst_Operators::lockSurvivesARestart_data() {
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("right");
    QTest::newRow("operator") << "anna"
                              << "pass-word";
    // The capital letter is deliberate: the tally row is expected under "admin", in lower case,
    // like any operator's.
    QTest::newRow("admin login") << "Admin" << kAdminPassword;
}

void Tst_Operators::lockSurvivesARestart() {
    QFETCH(QString, login);
    QFETCH(QString, right);
    Site_File site;
    QVERIFY(site.Open());
    using O = Sign_In::Outcome;
    // Captures the site and not the supervisor, so each call reaches the one that is current. A
    // pointer taken here would dangle after the first Restart.
    auto sign = [&](const QString &pw) { return site.sup->Sign(login, pw, false).outcome; };

    for (int i = 0; i < 4; ++i)
        QCOMPARE(sign("wrong-guess"), O::Wrong);
    QCOMPARE(site.Tallies(), (QList<QStringList>{{login.toLower(), "4", "<null>"}}));
    site.Restart();
    // The right password removes the row from the file instead of writing a zero. Were the four
    // still stored, the first wrong guess after the next restart would be the fifth and would
    // lock.
    QCOMPARE(sign(right), O::Signed);
    QVERIFY(site.Tallies().isEmpty());
    site.Restart();
    for (int i = 0; i < 4; ++i)
        QCOMPARE(sign("wrong-guess"), O::Wrong);
    site.Restart();
    // The count of 4 comes from the file and the login is in capitals, so this attempt locks only
    // if both the restart and the spelling leave the count intact.
    const Sign_In::Result fifth = site.sup->Sign(login.toUpper(), "wrong-guess", false);
    QCOMPARE(fifth.outcome, O::Locked);
    QVERIFY(fifth.locked_now);
    const QList<QStringList> tally = site.Tallies();
    QCOMPARE(tally.size(), 1);
    QCOMPARE(tally[0].mid(0, 2), (QStringList{login.toLower(), "5"}));
    // The end is stored as wall time with an offset. Hour, minute and offset are left open because
    // they depend on the time zone; the comparison after this one checks the instant itself.
    QVERIFY2(
        QRegularExpression("^2026-03-01T\\d\\d:\\d\\d:00[+-]\\d\\d:\\d\\d$").match(tally[0][2]).hasMatch(),
        qPrintable(tally[0][2]));
    QCOMPARE(QDateTime::fromString(tally[0][2], Qt::ISODate), kStart.addSecs(15 * 60));
    QCOMPARE(site.Lock_Records(), 1);

    site.Restart();
    QCOMPARE(sign(right), O::Locked);
    // The clock moves before the restart, so the new run has to take the end from the file. Had it
    // started a fresh 15 minutes at start-up, locked_until would no longer be kStart plus 900
    // seconds.
    Clock::Advance(15 * 60 - 1);
    site.Restart();
    const Sign_In::Result still = site.sup->Sign(login, right, false);
    QCOMPARE(still.outcome, O::Locked);
    QVERIFY(!still.locked_now);
    QCOMPARE(still.locked_until, kStart.addSecs(15 * 60));
    Clock::Advance(1);
    QCOMPARE(sign(right), O::Signed);
    QVERIFY(site.Tallies().isEmpty());
    // The refused attempts and restarts during the lock added no further record: one lock, one row
    // in the trail.
    QCOMPARE(site.Lock_Records(), 1);
}

// The lock's tally and its record go into the file together or not at all: while the trail
// refuses the record the tally waits with it (the login stays locked in this run), and both are
// written at the next chance.
void Tst_Operators::lockAndItsRecordGoTogether() {
    Site_File site;
    QVERIFY(site.Open());
    for (int i = 0; i < 4; ++i)
        site.sup->Sign("anna", "wrong-guess", false);
    QString error;
    // The trigger refuses only the lock record. Other inserts into the trail still succeed, so a
    // failure here can come only from the step under test.
    QVERIFY2(Sqlite_Fixture::Exec(site.path,
                                  "CREATE TRIGGER Refuse_Lock BEFORE INSERT ON Audit_Trail WHEN "
                                  "NEW.ACTION = 'login locked' BEGIN SELECT RAISE(ABORT, "
                                  "'refused'); END;",
                                  &error),
             qPrintable(error));
    // The lock is reported although the file refused it: the decision is made in memory and does
    // not depend on the write.
    QVERIFY(site.sup->Sign("anna", "wrong-guess", false).locked_now);
    // The file still has the state after the fourth attempt. A stored 5 here would mean a lock
    // without its record.
    QCOMPARE(site.Tallies(), (QList<QStringList>{{"anna", "4", "<null>"}}));
    QCOMPARE(site.Lock_Records(), 0);
    QCOMPARE(site.sup->Sign("anna", "pass-word", false).outcome, Sign_In::Outcome::Locked);

    QVERIFY(Sqlite_Fixture::Exec(site.path, "DROP TRIGGER Refuse_Lock;"));
    // This attempt is itself refused, yet it is enough to write the waiting tally and record. Both
    // are then found in the file, and the record only once.
    QCOMPARE(site.sup->Sign("anna", "pass-word", false).outcome, Sign_In::Outcome::Locked);
    QCOMPARE(site.Lock_Records(), 1);
    QCOMPARE(site.Tallies().value(0).mid(0, 2), (QStringList{"anna", "5"}));
    // Clears the supervisor's memory, so the lock seen next can come only from the file.
    site.Restart();
    QCOMPARE(site.sup->Sign("anna", "pass-word", false).outcome, Sign_In::Outcome::Locked);
}

// A database from before the tally was kept gets its table at start-up with everything else as it
// was, and locks from then on.
void Tst_Operators::databaseFromBeforeGainsTheTally() {
    Site_File site;
    QVERIFY(site.Open());
    // Closes the program before its table is dropped. site.sup is null from here until Restart, so
    // nothing may sign in between.
    site.sup.reset();
    QVERIFY(Sqlite_Fixture::Exec(site.path, "DROP TABLE Sign_In_Tally;"));
    // Both copies are taken after the table is dropped and before the new start, so any difference
    // later was made by that start.
    const QList<QStringList> operators = Sqlite_Fixture::Rows(site.path, "SELECT * FROM Operators");
    const QList<QStringList> trail = Sqlite_Fixture::Rows(site.path, "SELECT * FROM Audit_Trail");

    site.Restart();
    QVERIFY(Sqlite_Fixture::Tables(site.path).contains("Sign_In_Tally"));
    QCOMPARE(Sqlite_Fixture::Rows(site.path, "SELECT * FROM Operators"), operators);
    // Only the rows that were there before are compared, since the start may append records of its
    // own. The old ones must still come first, unchanged.
    QCOMPARE(Sqlite_Fixture::Rows(site.path, "SELECT * FROM Audit_Trail").mid(0, trail.size()), trail);
    QCOMPARE(site.sup->Sign("anna", "pass-word", false).outcome, Sign_In::Outcome::Signed);
    for (int i = 0; i < 5; ++i)
        site.sup->Sign("anna", "wrong-guess", false);
    // Without the restart the lock could come from memory alone and would not prove that the new
    // table is used.
    site.Restart();
    QCOMPARE(site.sup->Sign("anna", "pass-word", false).outcome, Sign_In::Outcome::Locked);
}

// The configuration file does not carry the tally: a file saved while anna was locked, loaded once
// her lock was over and bruno's had begun, frees nobody and locks nobody.
void Tst_Operators::configurationLoadLeavesLocksAlone() {
    Site_File site;
    QVERIFY(site.Open());
    QVERIFY(site.Add("bruno"));
    for (int i = 0; i < 5; ++i)
        site.sup->Sign("anna", "wrong-guess", false);
    // Saved while anna has five wrong attempts and a running lock and bruno has none. That is the
    // state a load must not bring back.
    const QString file = site.dir.filePath("site.cfg");
    QCOMPARE(site.sup->Administration().Save_Configuration(file).kind,
             Site_Administration::Save_Outcome::Kind::Saved);
    // Anna's lock ends exactly now, and her signature clears her tally. Bruno's lock then starts
    // at 10:15Z and the clock stands still from here on, so it is in force to the end of the test.
    Clock::Advance(15 * 60);
    QCOMPARE(site.sup->Sign("anna", "pass-word", false).outcome, Sign_In::Outcome::Signed);
    for (int i = 0; i < 5; ++i)
        site.sup->Sign("bruno", "wrong-guess", false);

    const Site_Administration::Load_Outcome loaded = site.sup->Administration().Load_Configuration(file);
    QCOMPARE(loaded.kind, Site_Administration::Load_Outcome::Kind::Loaded);
    // The answers after this come from the database as the load left it. Had the load put back the
    // tallies of the time of saving, bruno would be free.
    site.Restart();
    QCOMPARE(site.sup->Sign("anna", "pass-word", false).outcome, Sign_In::Outcome::Signed);
    QCOMPARE(site.sup->Sign("bruno", "pass-word", false).outcome, Sign_In::Outcome::Locked);
}

void Tst_Operators::whoMaySign_data() {
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("which"); // 0 operator, 1 admin-role, 2 inactive, 3 no hash, 4 none
    QTest::addColumn<bool>("adminNeeded");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("signer");
    const int Signed = int(Sign_In::Outcome::Signed), Wrong = int(Sign_In::Outcome::Wrong),
              NotPermitted = int(Sign_In::Outcome::Not_Permitted);
    QTest::newRow("operator") << "anna"
                              << "pass-word" << 0 << false << Signed << "anna";
    QTest::newRow("operator, wrong") << "anna"
                                     << "pass-wore" << 0 << false << Wrong << "";
    QTest::newRow("operator, empty") << "anna"
                                     << "" << 0 << false << Wrong << "";
    // The password is right but the role is too low, so the answer is Not_Permitted and not Wrong,
    // and still no signer is named.
    QTest::newRow("operator, admin needed") << "anna"
                                            << "pass-word" << 0 << true << NotPermitted << "";
    QTest::newRow("admin role") << "anna"
                                << "pass-word" << 1 << true << Signed << "anna";
    // An inactive operator with the right password gets the same answer as a wrong password, and
    // so does an unknown login. The outcome does not tell which of the three it was.
    QTest::newRow("inactive") << "anna"
                              << "pass-word" << 2 << false << Wrong << "";
    // An empty password must not match an empty hash, or a record without a hash could be signed
    // for by typing nothing.
    QTest::newRow("loaded without hash") << "anna"
                                         << "" << 3 << false << Wrong << "";
    QTest::newRow("unknown login") << "nobody"
                                   << "pass-word" << 4 << false << Wrong << "";
    // No record is found for this login. The password is checked against the separate admin hash,
    // and the login counts as having the admin role.
    QTest::newRow("admin password") << "admin"
                                    << "Adm1n-Pw" << 4 << true << Signed << "admin";
    QTest::newRow("admin, wrong") << "Admin"
                                  << "pass-word" << 4 << true << Wrong << "";
    // The admin password works for the admin login only; it does not open an operator's login.
    QTest::newRow("admin password, another login") << "anna"
                                                   << "Adm1n-Pw" << 0 << false << Wrong << "";
}

void Tst_Operators::whoMaySign() {
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(int, which);
    QFETCH(bool, adminNeeded);
    QFETCH(int, outcome);
    QFETCH(QString, signer);
    std::optional<Operator_Record> found;
    // Values 0 to 3 give a record for anna, changed in one respect: 1 raises the role, 2 makes it
    // inactive, 3 has its hash removed below. With 4, found stays empty, as for a login that is
    // not in the table.
    if (which <= 3)
        found = stored("anna", "pass-word", which == 1 ? "admin" : "operator", which != 2);
    if (which == 3)
        found->password_hash.clear();
    Sign_In s;
    // A fresh tally for each row, so wrong attempts do not add up across rows and no row ends in
    // Locked.
    Sign_In_Tally tally;
    const Sign_In::Result r =
        s.Verify(login, password, found, Admin_Password::Hash(kAdminPassword), adminNeeded, tally);
    QCOMPARE(int(r.outcome), outcome);
    QCOMPARE(r.signer.login, signer);
}

// The table on a real file: a login is unique whatever its case, a row is never deleted, a login
// never renamed; a change without a new password keeps the old hash.
void Tst_Operators::tableKeepsEveryLogin() {
    QTemporaryDir dir;
    const QString path = dir.filePath("ops.sqlite");
    {
        // The connection and its query live in this block so that both are gone before
        // removeDatabase. Qt requires that no copy of a connection is still in use when its name
        // is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "ops");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        Database_Schema::Check_Fixed_Tables(q);
        Database_Schema::Check_Fixed_Tables(q); // a second start changes nothing
        Operator_Record r;
        r.login = "anna";
        r.full_name = "Anna Rossi";
        r.role = "operator";
        r.created_at = "2026-03-01T10:00:00+01:00";
        Operator_Record written;
        QString error;
        QVERIFY(Operator_Store::Add(q, r, "pass-word", &written, &error));
        QVERIFY(written.id > 0);
        QVERIFY(Admin_Password::Matches(written.password_hash, "pass-word"));
        // Only the case differs from the row just added, so the refusal shows that uniqueness
        // ignores case.
        r.login = "ANNA";
        QVERIFY(!Operator_Store::Add(q, r, "other-pass", nullptr, &error));
        // The login is changed as well, to one that is free, so the unknown role is the only
        // reason left for the refusal.
        r.role = "boss";
        r.login = "bruno";
        QVERIFY(!Operator_Store::Add(q, r, "other-pass", nullptr, &error)); // no such role

        // The empty password means "keep the old one". The hash compared further down must be the
        // very same text, not a new hash of the same password.
        QVERIFY(Operator_Store::Modify(q, written.id, "Anna Bianchi", "admin", false, QString(), &error));
        const std::optional<Operator_Record> found = Operator_Store::Find(q, "Anna");
        QVERIFY(found);
        QCOMPARE(found->full_name, QString("Anna Bianchi"));
        QCOMPARE(found->role, QString("admin"));
        QVERIFY(!found->active);
        QCOMPARE(found->password_hash, written.password_hash);
        // No row has this id. An UPDATE that matches nothing is no error in SQL, so Modify has to
        // report the miss itself.
        QVERIFY(!Operator_Store::Modify(q, 999, "X", "admin", true, QString(), &error));
    }
    QSqlDatabase::removeDatabase("ops");

    QString error;
    // Plain SQL past Operator_Store: the rule has to hold in the database itself, whoever writes
    // to it.
    QVERIFY(!Sqlite_Fixture::Exec(path, "DELETE FROM Operators", &error));
    QVERIFY2(error.contains("never deleted"), qPrintable(error));
    QVERIFY(!Sqlite_Fixture::Exec(path, "UPDATE Operators SET LOGIN = 'carla'", &error));
    // Changing another column is still allowed, so the guard covers the login and not every
    // update.
    QVERIFY(Sqlite_Fixture::Exec(path, "UPDATE Operators SET FULL_NAME = 'A. B.'", &error));
    QCOMPARE(Sqlite_Fixture::Rows(path, "SELECT LOGIN FROM Operators"), QList<QStringList>{{"anna"}});
}

void Tst_Operators::formErrors_data() {
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("repeated");
    QTest::addColumn<int>("error");
    using E = Operator_Form::Error;
    QTest::newRow("good") << "bruno.v"
                          << "Bruno Verdi"
                          << "admin"
                          << "12345678"
                          << "12345678" << int(E::None);
    QTest::newRow("no login") << ""
                              << "B"
                              << "admin"
                              << "12345678"
                              << "12345678" << int(E::Login_Empty);
    QTest::newRow("space") << "bruno v"
                           << "B"
                           << "admin"
                           << "12345678"
                           << "12345678" << int(E::Login_Characters);
    QTest::newRow("quote") << "b'--"
                           << "B"
                           << "admin"
                           << "12345678"
                           << "12345678" << int(E::Login_Characters);
    // Each letter is allowed, so it is the length that is refused. It shares its error with a
    // forbidden character.
    QTest::newRow("65 chars") << QString(65, 'a') << "B"
                              << "admin"
                              << "12345678"
                              << "12345678" << int(E::Login_Characters);
    QTest::newRow("admin") << "ADMIN"
                           << "B"
                           << "admin"
                           << "12345678"
                           << "12345678" << int(E::Login_Reserved);
    // The trail writes "system" as the one who acted when a login is locked, so an operator of
    // that name could not be told from the program.
    QTest::newRow("system") << "system"
                            << "B"
                            << "admin"
                            << "12345678"
                            << "12345678" << int(E::Login_Reserved);
    // The test's only existing operator is old.one, and it is inactive. The login stays taken all
    // the same, and the different case does not help.
    QTest::newRow("given to an inactive one") << "Old.One"
                                              << "B"
                                              << "admin"
                                              << "12345678"
                                              << "12345678" << int(E::Login_Taken);
    QTest::newRow("blank name") << "bruno"
                                << "  "
                                << "admin"
                                << "12345678"
                                << "12345678" << int(E::Name_Empty);
    QTest::newRow("role") << "bruno"
                          << "B"
                          << ""
                          << "12345678"
                          << "12345678" << int(E::Role);
    // Seven characters are too few, while the good row passes with eight. Both entries agree, so a
    // mismatch cannot be the reason.
    QTest::newRow("short") << "bruno"
                           << "B"
                           << "operator"
                           << "1234567"
                           << "1234567" << int(E::Password_Short);
    QTest::newRow("differ") << "bruno"
                            << "B"
                            << "operator"
                            << "12345678"
                            << "12345679" << int(E::Password_Mismatch);
}

void Tst_Operators::formErrors() {
    QFETCH(QString, login);
    QFETCH(QString, name);
    QFETCH(QString, role);
    QFETCH(QString, password);
    QFETCH(QString, repeated);
    QFETCH(int, error);
    Operator_Record old;
    old.login = "old.one";
    old.active = false;
    const Operator_Form f{login, name, role, true, password, repeated};
    // The list holds the operators already there; the new login is compared with it, inactive ones
    // included.
    QCOMPARE(int(f.First_Error_New({old})), error);
    // A change never looks at the login and takes an empty password as "keep it".
    Operator_Form keep = f;
    keep.password.clear();
    keep.password_repeated.clear();
    keep.login = "whatever it was";
    // True where an error must remain: with the login ignored and the passwords empty, only a
    // blank name or a bad role can still be wrong. The row "short", for example, passes as a
    // change.
    const bool formOk =
        error == int(Operator_Form::Error::Name_Empty) || error == int(Operator_Form::Error::Role);
    QCOMPARE(keep.First_Error_Change() != Operator_Form::Error::None, formOk);
}

// Through the supervisor, on the site's database: the record of an added and a changed operator
// has the old and new values, a lock is recorded, and no column of any record holds a password or
// a piece of a hash.
void Tst_Operators::changesAreRecordedWithoutPasswords() {
    QTemporaryDir dir;
    QVERIFY(QDir::setCurrent(dir.path()));
    const QString path = dir.filePath("Database_Corvalenti_v3.sqlite");
    QVERIFY(Sqlite_Fixture::Create_Current_Database(path, 0, Admin_Password::Hash("Adm1n-Pw")));
    // No offset is given, so this is 10:00 local time, unlike kStart. The stored texts can then be
    // checked for 10:00:00 and 10:15:00 in any time zone, with only the offset left open.
    Clock::Set_Test_Time(QDateTime::fromString("2026-03-01T10:00:00", Qt::ISODate), 0.0); // stands still
    Supervisor s;
    s.Open_Site();
    QVERIFY(Sqlite_Fixture::Tables(path).contains("Operators"));

    QString error;
    // Everything but the reserved login is valid, so the refusal shows that the supervisor applies
    // the form's checks before it writes.
    const Operator_Form bad{"admin", "X", "operator", true, "secret-pass", "secret-pass"};
    QVERIFY(!s.Add_Operator(bad, "admin", &error));
    QVERIFY(error.contains("belong to the program"));
    Operator_Form form{"anna", "Anna Rossi", "operator", true, "secret-pass", "secret-pass"};
    QVERIFY2(s.Add_Operator(form, "admin", &error), qPrintable(error));
    QVERIFY(!s.Add_Operator(Operator_Form{"ANNA", "Other", "admin", true, "12345678", "12345678"}, "admin",
                            &error));

    QVector<Operator_Record> list;
    QVERIFY(s.Operators(list));
    QCOMPARE(list.size(), 1);
    QVERIFY(list[0].password_hash.isEmpty()); // a view never gets it
    QVERIFY(QDateTime::fromString(list[0].created_at, Qt::ISODate).isValid());
    QVERIFY2(
        QRegularExpression("^2026-03-01T10:00:00[+-]\\d\\d:\\d\\d$").match(list[0].created_at).hasMatch(),
        qPrintable(list[0].created_at));

    form.full_name = "Anna Bianchi";
    form.role = "admin";
    form.password = form.password_repeated = "new-secret-pass";
    QVERIFY2(s.Change_Operator(list[0].id, form, "admin", &error), qPrintable(error));
    // The last argument asks for the admin role, so this succeeds only if both the new password
    // and the new role already count.
    QCOMPARE(s.Sign("anna", "new-secret-pass", true).outcome, Sign_In::Outcome::Signed);
    // With the passwords empty, the form now equals what is stored. The sign-ins below still use
    // new-secret-pass, so the old hash must have been kept.
    form.password.clear();
    form.password_repeated.clear();
    QVERIFY(s.Change_Operator(list[0].id, form, "anna", &error)); // the same again: nothing recorded

    for (int i = 0; i < 5; ++i)
        s.Sign("anna", "guess", false);
    QCOMPARE(s.Sign("anna", "new-secret-pass", false).outcome, Sign_In::Outcome::Locked);
    Clock::Advance(15 * 60);
    QCOMPARE(s.Sign("anna", "new-secret-pass", false).outcome, Sign_In::Outcome::Signed);

    const QList<QStringList> rows = Sqlite_Fixture::Rows(
        path, "SELECT WHO, ACTION, OBJECT, IFNULL(OLD_VALUE, ''), NEW_VALUE FROM Audit_Trail WHERE ACTION IN "
              "('operator added', 'operator changed', 'login locked') ORDER BY ID");
    // One addition, one change and one lock. The two refused additions, the change that altered
    // nothing and the attempt during the lock leave no row of these kinds.
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0], (QStringList{"admin", "operator added", "anna", "",
                                   "FULL_NAME=Anna Rossi; ROLE=operator; ACTIVE=1"}));
    // Only fields that differ are listed, so ACTIVE is missing. The password appears as the bare
    // word "changed", and on the new side only.
    QCOMPARE(rows[1], (QStringList{"admin", "operator changed", "anna", "FULL_NAME=Anna Rossi; ROLE=operator",
                                   "FULL_NAME=Anna Bianchi; ROLE=admin; PASSWORD=changed"}));
    QCOMPARE(rows[2].mid(0, 3), (QStringList{"system", "login locked", "anna"}));
    QVERIFY2(rows[2][4].startsWith("locked until 2026-03-01T10:15:00"), qPrintable(rows[2][4]));

    {
        QSqlDatabase v = QSqlDatabase::addDatabase("QSQLITE", "verify");
        v.setDatabaseName(path);
        QVERIFY(v.open());
        QVERIFY(Audit_Trail::Verify(v).intact); // appended in the chain like every other row
    }
    QSqlDatabase::removeDatabase("verify");
    // The stored hash is a text of fields separated by '$'. Two of them are searched for on their
    // own, so a record holding just a piece of the hash would be found too.
    const QString hash = Sqlite_Fixture::Rows(path, "SELECT PASSWORD_HASH FROM Operators")[0][0];
    const QString salt = hash.section('$', 2, 2);
    // Each column of each record is joined into one text, so a column added to the trail later is
    // searched without changing this test.
    for (const QStringList &row : Sqlite_Fixture::Rows(path, "SELECT * FROM Audit_Trail")) {
        const QString all = row.join('|');
        // An empty piece would be contained in any text and fail the check, so a hash that does
        // not split as expected cannot pass unnoticed.
        for (const QString &secret : {QString("secret-pass"), QString("new-secret-pass"), QString("guess"),
                                      salt, hash.section('$', 3, 3)})
            QVERIFY2(!all.contains(secret), qPrintable(all));
    }
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(Tst_Operators)
#include "tst_operators.moc"
