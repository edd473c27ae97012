// test-layer: core
// The audit trail: rows chained by their hashes in a real database file, the triggers that refuse
// changes, and the check that finds the first record someone changed, removed or slipped in.
#include "base/Clock.h"
#include "storage/Audit_Actions.h"
#include "storage/Audit_Trail.h"
#include "storage/Database_Schema.h"
#include "storage/Room_Device_Admin.h"
#include "storage/Settings_Audit.h"
#include "supervision/Clock_Jump_Watch.h"
#include "supervision/Supervisor.h"
#include "tests/support/Sqlite_Fixture.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Shared by Trail_File and by the test that opens its database by hand, so each has to remove the
// connection before another one uses the name.
const char *const kConnection = "audit_test";

// A database file with the fixed tables and five audit rows.
struct Trail_File {
    // Declared before path, which is built from it, and destroyed after the destructor body has
    // closed the database.
    QTemporaryDir dir;
    QString path = dir.filePath("Database_Corvalenti_v3.sqlite");

    // Row i is stamped at minute i after 10:00 and changes "Lab i-1" to "Lab i", so the row with
    // ID 3 goes from "Lab 2" to "Lab 3". The tests below count on these values and on IDs 1 to 5.
    // With rows = 0 the table exists but its chain is empty.
    Trail_File(int rows = 5) {
        Sqlite_Fixture::Create_Current_Database(path, 0, "x");
        QSqlDatabase db = open();
        QSqlQuery q(db);
        Database_Schema::Check_Fixed_Tables(q);
        db.transaction();
        for (int i = 1; i <= rows; ++i)
            Audit_Trail::Append(q, {QDateTime(QDate(2026, 3, 1), QTime(10, i)), "admin",
                                    Audit_Actions::kSettingChanged, "NOME_CENTRALE",
                                    QString("Lab %1").arg(i - 1), QString("Lab %1").arg(i), QString()});
        db.commit();
    }
    ~Trail_File() {
        // The false keeps Qt from opening the connection merely to close it. No handle from open()
        // may still be alive when the name is removed.
        QSqlDatabase::database(kConnection, false).close();
        QSqlDatabase::removeDatabase(kConnection);
    }
    // Takes up the existing connection when there is one, since adding the same name again would
    // replace it under any handle still in use. It also opens the file again after a test has
    // closed the connection to let the Supervisor work.
    QSqlDatabase open() {
        QSqlDatabase db = QSqlDatabase::contains(kConnection)
                              ? QSqlDatabase::database(kConnection, false)
                              : QSqlDatabase::addDatabase("QSQLITE", kConnection);
        db.setDatabaseName(path);
        db.open();
        return db;
    }
    Audit_Trail::Verification verify() {
        QSqlDatabase db = open();
        return Audit_Trail::Verify(db);
    }
};

// The code stays -1 unless the process ended normally, so a crash, a timeout or a failed start
// cannot pass for the 0 or 1 the tests expect.
struct Service_Run {
    int code = -1;
    QString out;
};

// Runs the real service executable on a data directory and waits up to 20 seconds. Only standard
// output is collected, so the messages the tests look for have to be written there.
Service_Run verifyAudit(const QString &dataDir) {
    QProcess p;
    p.start(TEST_SERVICE, {"--data-dir", dataDir, "--verify-audit"});
    Service_Run run;
    if (!p.waitForFinished(20000))
        return run;
    run.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = QString::fromUtf8(p.readAllStandardOutput());
    return run;
}

// Put in front of the tampering SQL that updates or deletes, which the two triggers would
// otherwise refuse. Inserting is not held back by them, so the case that adds a row at the end
// does without it.
const char *const kDropGuards = "DROP TRIGGER Audit_Trail_No_Update; DROP TRIGGER Audit_Trail_No_Delete;";
} // namespace

// Tests that use a Supervisor make their temporary directory the current one first, because
// Open_Site is given no path and works on the database found there. The Supervisor lives in an
// inner block, so it is gone before the test moves on to the next step outside it.
class Tst_Audit_Trail : public QObject {
    Q_OBJECT
private slots:
    // The documented encoding, checked against a hash computed apart from the program (Python's
    // hashlib over the same length-prefixed fields).
    void hashFollowsTheDocumentedEncoding() {
        // The last letter of the new value takes two bytes in UTF-8, so that text has 7 characters
        // but 8 bytes. A change in how text is encoded or its length counted would therefore show
        // up in the hash.
        Audit_Row r;
        r.prev_hash = Audit_Trail::Genesis_Hash();
        r.id = 1;
        r.at = "2026-12-21T15:04:05+01:00";
        r.who = "admin";
        r.action = "setting changed";
        r.object = "NOME_CENTRALE";
        r.old_value = "Lab A";
        r.new_value = QString::fromUtf8("Labor \xc3\x84");
        r.reason = "typo";
        QCOMPARE(Audit_Trail::Hash(r),
                 QString("0bce34499502d2b02047b760c5966426d9e1eefafacc3e0659e00c9e396c22a4"));
        // A field's bytes moved to its neighbour is another row: the length prefix tells them apart.
        Audit_Row moved = r;
        // Old and new value joined give the same text in both rows, "Lab A" + "Labor" and "Lab" +
        // " ALabor" alike, so a hash over the plain concatenation could not tell them apart.
        moved.old_value = "Lab";
        moved.new_value = QString::fromUtf8(" ALabor \xc3\x84");
        QVERIFY(Audit_Trail::Hash(moved) != Audit_Trail::Hash(r));
    }

    void timeCarriesItsOffset_data() {
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<QString>("text");
        // The 678 milliseconds are there to be dropped from the text, and UTC is written as +00:00
        // rather than Z.
        QTest::newRow("UTC") << QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 678), Qt::UTC)
                             << "2026-01-02T03:04:05+00:00";
        QTest::newRow("east") << QDateTime(QDate(2026, 7, 1), QTime(12, 0), Qt::OffsetFromUTC, 7200)
                              << "2026-07-01T12:00:00+02:00";
        QTest::newRow("west") << QDateTime(QDate(2026, 7, 1), QTime(23, 30), Qt::OffsetFromUTC, -5 * 3600)
                              << "2026-07-01T23:30:00-05:00";
    }
    void timeCarriesItsOffset() {
        QFETCH(QDateTime, at);
        QFETCH(QString, text);
        QCOMPARE(Audit_Trail::At_Text(at), text);
        // Compared in whole seconds, because the text has lost the milliseconds: the UTC case
        // would otherwise differ by 678.
        QCOMPARE(QDateTime::fromString(text, Qt::ISODate).toMSecsSinceEpoch() / 1000,
                 at.toMSecsSinceEpoch() / 1000);
    }

    void chainIsIntactAndGuarded() {
        Trail_File f;
        const auto v = f.verify();
        QVERIFY2(v.intact, qPrintable(v.problem));
        QCOMPARE(v.count, qint64(5));
        // The columns are indexed below as 0 ID, 1 PREV_HASH, 2 HASH, 3 OLD_VALUE and 4 NEW_VALUE.
        const QList<QStringList> rows = Sqlite_Fixture::Rows(
            f.path, "SELECT ID, PREV_HASH, HASH, OLD_VALUE, NEW_VALUE FROM Audit_Trail ORDER BY ID");
        QCOMPARE(rows.size(), 5);
        // The first row has no predecessor and links to the fixed genesis hash; each later row
        // repeats the HASH of the one before it.
        QCOMPARE(rows[0][1], Audit_Trail::Genesis_Hash());
        for (int i = 1; i < 5; ++i)
            QCOMPARE(rows[i][1], rows[i - 1][2]);
        QCOMPARE(v.last_hash, rows[4][2]);
        QCOMPARE(rows[2][3], QString("Lab 2"));
        QCOMPARE(rows[2][4], QString("Lab 3"));

        QString error;
        // The guards are triggers stored in the database file, so they also refuse a change made
        // through a connection that is not the program's own.
        QVERIFY(!Sqlite_Fixture::Exec(f.path, "UPDATE Audit_Trail SET NEW_VALUE = 'x' WHERE ID = 2", &error));
        QVERIFY2(error.contains("cannot be changed"), qPrintable(error));
        QVERIFY(!Sqlite_Fixture::Exec(f.path, "DELETE FROM Audit_Trail WHERE ID = 5", &error));
        QVERIFY2(error.contains("cannot be removed"), qPrintable(error));
        QVERIFY(f.verify().intact);
    }

    // Each way of tampering, done with plain sqlite3 behind the program's back.
    void tamperingIsFoundAtTheFirstBadRecord_data() {
        // badId is the record where the check should stop, or 0 when the chain itself holds and
        // only the guards are gone. An edited row is caught at itself, as its content no longer
        // fits its hash; a removed row is caught at its successor.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<qint64>("badId");
        QTest::newRow("value edited")
            << QString(kDropGuards) + "UPDATE Audit_Trail SET NEW_VALUE = 'Lab 9' WHERE ID = 3;" << qint64(3);
        QTest::newRow("time edited")
            << QString(kDropGuards) + "UPDATE Audit_Trail SET AT = '2026-03-01T09:00:00+00:00' WHERE ID = 4;"
            << qint64(4);
        // Row 4 still carries the hash of the removed row 3, but now follows row 2, so the break
        // is reported at 4.
        QTest::newRow("row removed from the middle")
            << QString(kDropGuards) + "DELETE FROM Audit_Trail WHERE ID = 3;" << qint64(4);
        // Row 2 becomes the first one and should link to the genesis hash, but it holds the hash
        // of row 1.
        QTest::newRow("first row removed")
            << QString(kDropGuards) + "DELETE FROM Audit_Trail WHERE ID = 1;" << qint64(2);
        // The slipped-in row copies its neighbour's hash as the link; the next one no longer follows.
        QTest::newRow("row inserted in the middle")
            << QString(kDropGuards) + "UPDATE Audit_Trail SET ID = ID + 100 WHERE ID >= 3; UPDATE "
                                      "Audit_Trail SET ID = ID - 99 WHERE ID >= 100;"
                                      "INSERT INTO Audit_Trail SELECT 3, AT, WHO, ACTION, OBJECT, OLD_VALUE, "
                                      "'Lab 7', REASON, HASH, HASH FROM Audit_Trail WHERE ID = 2;"
            << qint64(3);
        // The link is right, since it is the hash of row 5, but the row's own hash is a copy of
        // that same value and does not fit its content. The break is therefore at row 6 itself.
        QTest::newRow("row added at the end")
            << QString("INSERT INTO Audit_Trail SELECT 6, AT, WHO, ACTION, OBJECT, "
                       "'', 'x', REASON, HASH, HASH FROM Audit_Trail WHERE ID = 5;")
            << qint64(6);
        // Every row still verifies, yet the trail must not count as intact while it can be changed
        // freely.
        QTest::newRow("triggers dropped only") << QString(kDropGuards) << qint64(0);
    }
    // Takes each kind of tampering through three places that must agree: Verify called directly,
    // the service's command line check, and the next start of a Supervisor on the same file.
    void tamperingIsFoundAtTheFirstBadRecord() {
        QFETCH(QString, sql);
        QFETCH(qint64, badId);
        Trail_File f;
        QString error;
        QVERIFY2(Sqlite_Fixture::Exec(f.path, sql, &error), qPrintable(error));
        const auto v = f.verify();
        QVERIFY(!v.intact);
        QCOMPARE(v.first_bad_id, badId);
        QVERIFY(!v.problem.isEmpty());
        if (badId == 0)
            QVERIFY(v.guards_missing);

        // The service's check says the same and fails.
        const Service_Run check = verifyAudit(f.dir.path());
        // Exactly 1, which is the service reporting a break; a run that crashed or hung would give
        // -1.
        QCOMPARE(check.code, 1);
        if (badId > 0)
            QVERIFY2(check.out.startsWith(QString("audit trail broken at record %1:").arg(badId)),
                     qPrintable(check.out));
        else
            QVERIFY2(check.out.contains("protection against changes was removed"), qPrintable(check.out));

        // The next start warns, writes the break among every device's events and into the trail,
        // and puts dropped triggers back.
        QVERIFY(Sqlite_Fixture::Exec(
            f.path, "INSERT INTO Rooms (ID, NAME) VALUES (1, 'Cella');"
                    "INSERT INTO Refrigerator VALUES (1, 'F1', 'd', '127.0.0.61', 1, 0, 1, 8, 2, 1);"));
        // The test closes its own connection before the Supervisor opens the same file; f.verify()
        // at the end opens it again.
        QSqlDatabase::database(kConnection, false).close();
        const QString old = QDir::currentPath();
        QDir::setCurrent(f.dir.path());
        {
            Supervisor sup;
            // Connected before Open_Site, because the signal is emitted while the site is being
            // opened.
            QSignalSpy broken(&sup, &Supervisor::Audit_Chain_Broken);
            sup.Open_Site();
            QCOMPARE(broken.count(), 1);
            const QString text = broken.at(0).at(1).toString();
            // With only the triggers gone there is no record number to look for, so this check is
            // skipped for badId 0.
            QVERIFY2(badId == 0 || text.contains(QString("record %1").arg(badId)), qPrintable(text));
            // Registry entry 0 is the device inserted above. The break has to be its last pending
            // event, with the same text the signal carried.
            sup.Record_Start_Up(0);
            QVERIFY(sup.Data().registry[0].pending_events.last().endsWith(text));
        }
        QDir::setCurrent(old);
        const QList<QStringList> rows = Sqlite_Fixture::Rows(
            f.path, "SELECT OBJECT, WHO FROM Audit_Trail WHERE ACTION = 'audit chain broken'");
        // The start writes the break into the trail once, under "system". The object names the bad
        // record, or the table when only the triggers were missing.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0], (QStringList{badId > 0 ? QString("record %1").arg(badId) : QString("Audit_Trail"),
                                       "system"}));
        // Refused because the start has put the delete trigger back.
        QVERIFY(!Sqlite_Fixture::Exec(f.path, "DELETE FROM Audit_Trail")); // guarded again
        // Still broken where it was, whatever was appended since.
        QCOMPARE(f.verify().first_bad_id, badId);
    }

    // An intact trail: the service names the count and the last hash; a site with no database fails.
    void serviceCheckOfAnIntactTrail() {
        Trail_File f;
        // value(0).value(0) gives an empty string when there is no row, so a missing record fails
        // the comparison below instead of reading past the list.
        const QString last =
            Sqlite_Fixture::Rows(f.path, "SELECT HASH FROM Audit_Trail WHERE ID = 5").value(0).value(0);
        const Service_Run check = verifyAudit(f.dir.path());
        QCOMPARE(check.code, 0);
        // The whole output is compared, line end included, so a change to the service's wording
        // has to be made here as well.
        QCOMPARE(check.out, QString("audit trail intact: 5 records, last hash %1\n").arg(last));
        // A directory without a database gives the same exit code as a broken trail, so a wrong
        // path cannot be taken for a good result.
        QTemporaryDir empty;
        QCOMPARE(verifyAudit(empty.path()).code, 1);
    }

    // A correctly hashed row slipped into the middle still breaks the link of the row after it.
    void insertedRowWithItsOwnHashBreaksTheNextLink() {
        Trail_File f;
        // Makes room for a new row 3. The IDs move in two steps, for instance 3 to 103 and then to
        // 4, so that no row passes through an ID its neighbour still holds, as a plain ID + 1
        // might.
        QVERIFY(Sqlite_Fixture::Exec(f.path, QString(kDropGuards) +
                                                 "UPDATE Audit_Trail SET ID = ID + 100 WHERE ID >= 3;"
                                                 "UPDATE Audit_Trail SET ID = ID - 99 WHERE ID >= 100;"));
        // Object, old value, new value and reason stay empty here and are inserted as '' below.
        // The two must agree, because the hash is taken from this struct and checked against the
        // stored row.
        Audit_Row forged;
        forged.id = 3;
        forged.at = "2026-03-01T10:02:30+00:00";
        forged.who = "admin";
        forged.action = "setting changed";
        // Set before Hash is called, since the hash is computed from the row as it stands at that
        // moment.
        forged.prev_hash =
            Sqlite_Fixture::Rows(f.path, "SELECT HASH FROM Audit_Trail WHERE ID = 2").value(0).value(0);
        forged.hash = Audit_Trail::Hash(forged);
        QVERIFY(Sqlite_Fixture::Exec(
            f.path,
            QString("INSERT INTO Audit_Trail VALUES (3, '%1', 'admin', 'setting changed', '', '', '', '', "
                    "'%2', '%3')")
                .arg(forged.at, forged.prev_hash, forged.hash)));
        // Row 3 passes: it links to row 2 and its hash fits its content. The former row 3, now 4,
        // still holds the hash of row 2 as its link, so the check stops there.
        QCOMPARE(f.verify().first_bad_id, qint64(4));
    }

    // The table appears in a database from before it, with its triggers, and an empty chain is intact.
    void existingDatabaseGainsTheTable() {
        QTemporaryDir dir;
        const QString path = dir.filePath("Database_Corvalenti_v3.sqlite");
        Sqlite_Fixture::Create_Current_Database(path, 0, "x");
        // Makes sure the table is really absent at first, so that its later presence is the work
        // of Check_Fixed_Tables.
        QVERIFY(!Sqlite_Fixture::Tables(path).contains("Audit_Trail"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", kConnection);
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            Database_Schema::Check_Fixed_Tables(q);
            QVERIFY(Audit_Trail::Guards_Present(q));
            const auto v = Audit_Trail::Verify(db);
            QVERIFY(v.intact);
            QCOMPARE(v.count, qint64(0));
            // With no rows the last hash is the genesis hash, the same value the first row
            // appended will link to.
            QCOMPARE(v.last_hash, Audit_Trail::Genesis_Hash());
            db.close();
        }
        // Done after the inner block, so that the handle and the query on this connection no
        // longer exist.
        QSqlDatabase::removeDatabase(kConnection);
        QVERIFY(Sqlite_Fixture::Tables(path).contains("Audit_Trail"));
    }

    // Record_Audit: a row of its own once the site is open; one that comes while a writing pass
    // holds its transaction waits for the pass and keeps the time it happened.
    void supervisorRecordsAndWaitsForTheWritingPass() {
        QTemporaryDir dir;
        const QString old = QDir::currentPath();
        QDir::setCurrent(dir.path());
        const QString path = dir.filePath("Database_Corvalenti_v3.sqlite");
        Sqlite_Fixture::Create_Current_Database(path, 0, "x");
        Sqlite_Fixture::Exec(
            path, "INSERT INTO Rooms (ID, NAME) VALUES (1, 'Cella');"
                  "INSERT INTO Refrigerator VALUES (1, 'F1', 'd', '127.0.0.61', 1, 0, 1, 8, 2, 1);");
        {
            Supervisor sup;
            QSignalSpy appended(&sup, &Supervisor::Audit_Appended);
            const Audit_Entry early{QDateTime(QDate(2026, 2, 1), QTime(8, 0), Qt::UTC),
                                    "system",
                                    "clock jump",
                                    "wall clock",
                                    "a",
                                    "b",
                                    "before the site was opened"};
            // False means not written yet, not lost: the entry comes out first once the site is
            // open.
            QVERIFY(!sup.Record_Audit(early)); // no database yet: it waits
            sup.Open_Site();
            QCOMPARE(appended.count(), 2); // the early one, then the program start
            // The row carries the time given in the entry, not the time it was finally written.
            QCOMPARE(appended.at(0).at(0).value<Audit_Row>().at, QString("2026-02-01T08:00:00+00:00"));
            QCOMPARE(appended.at(1).at(0).value<Audit_Row>().action, QString(Audit_Actions::kProgramStart));

            QVERIFY(sup.Database().Open("test"));
            Recording_Pass &pass = sup.Writer().pass;
            pass.Begin();
            pass.available = true;
            // Gives Write_Device something to write. The In_Transaction check after it makes sure
            // that the next Record_Audit really meets an open transaction.
            sup.Data().registry[0].pending_events.append("1.2.2026 - 08:00 - test");
            QVERIFY(pass.Write_Device(sup.Database().db, 0, sup.Data().registry[0]));
            QVERIFY(pass.In_Transaction());
            QVERIFY(!sup.Record_Audit(
                {QDateTime(), "admin", Audit_Actions::kAdminAccessGranted, "", "", "", ""}));
            QCOMPARE(sup.Audit_Waiting(), 1);
            // Ends the transaction that held the entry back. By the time the next Record_Audit has
            // returned, the waiting entry is stored ahead of the new one.
            QVERIFY(pass.Finish(sup.Database().db, sup.Data().registry));
            QVERIFY(
                sup.Record_Audit({QDateTime(), "system", Audit_Actions::kProgramStop, "", "", "user", ""}));
            QCOMPARE(sup.Audit_Waiting(), 0);
            sup.Database().Close();
        }
        QDir::setCurrent(old);
        const QList<QStringList> rows =
            Sqlite_Fixture::Rows(path, "SELECT ACTION, WHO FROM Audit_Trail ORDER BY ID");
        // In order: the early clock jump, the program start, the access that had to wait, and the
        // program stop. rows[2] is thus the entry that waited.
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[2], (QStringList{"admin access granted", "admin"}));
        QCOMPARE(rows[3][0], QString("program stop"));
    }
    // A settings save: one row per key whose stored value changed, old and new value, signed by
    // whoever opened the admin settings; a password never shows, neither typed nor hashed.
    void settingsSaveRecordsEachChangedKey() {
        QTemporaryDir dir;
        const QString old = QDir::currentPath();
        QDir::setCurrent(dir.path());
        const QString path = dir.filePath("Database_Corvalenti_v3.sqlite");
        Sqlite_Fixture::Create_Current_Database(path, 0, "x");
        QStringList hashes;
        {
            Supervisor sup;
            sup.Open_Site();
            // Created after Open_Site, so the program start is not counted; the query below leaves
            // it out as well with ID > 1.
            QSignalSpy appended(&sup, &Supervisor::Audit_Appended);
            sup.Record_Admin_Access(false, "admin");
            // The name given with the granted access signs the admin changes that follow; the
            // refused attempt before it leaves a row but no such effect.
            sup.Record_Admin_Access(true, "mrossi");
            Settings_Values v = sup.Data().settings.values;
            const QString oldName = v.nome_centrale;
            v.nome_centrale = "Blood Bank 2";
            v.smtp_server_port = 2525;
            v.smtp_password = "s3cret-smtp";
            v.password_admin = "n3w-admin";
            // Changed in the live settings and not in v, yet the same save has to store and record
            // it.
            sup.Data().settings.live.send_offline_email = !sup.Data().settings.live.send_offline_email;
            QVERIFY(sup.Apply_Admin_Settings(v));
            // Read after the save, when it holds the password as stored; the end of the test
            // checks that this form is missing from the trail too.
            hashes << sup.Data().settings.values.password_admin;
            // Two access rows plus five changed keys: the name, the admin password, the offline
            // mail flag, and the SMTP password and port.
            QCOMPARE(appended.count(), 2 + 5);
            // Saved again unchanged: nothing more.
            QVERIFY(sup.Apply_Admin_Settings(sup.Data().settings.values));
            // The values given back contain the admin password in its stored form, and that must
            // not be taken for a newly typed one.
            QCOMPARE(appended.count(), 2 + 5);
            // Only the name and the language differ, so two rows are added; the sound setting is
            // passed on as it was. These rows are signed "user" and not with the admin name.
            QVERIFY(sup.Apply_User_Settings("Blood Bank 3", 1, sup.Data().settings.values.sound_active));
            QCOMPARE(appended.count(), 2 + 5 + 2);

            QDir::setCurrent(old);
            const QList<QStringList> rows = Sqlite_Fixture::Rows(
                path,
                "SELECT WHO, ACTION, OBJECT, OLD_VALUE, NEW_VALUE FROM Audit_Trail WHERE ID > 1 ORDER BY ID");
            const QList<QStringList> expected{
                {"admin", "admin access refused", "admin settings", "", ""},
                {"mrossi", "admin access granted", "admin settings", "", ""},
                {"mrossi", "setting changed", "NOME_CENTRALE", oldName, "Blood Bank 2"},
                {"mrossi", "setting changed", "PASSWORD_ADMIN", "", "changed"},
                {"mrossi", "setting changed", "SEND_OFFLINE_EMAIL", "", ""}, // values checked below
                {"mrossi", "setting changed", "SMTP_PASSWORD", "", "changed"},
                {"mrossi", "setting changed", "SMTP_SERVER_PORT", "", "2525"},
                {"user", "setting changed", "LANGUAGE", "0", "1"},
                {"user", "setting changed", "NOME_CENTRALE", "Blood Bank 2", "Blood Bank 3"}};
            QCOMPARE(rows.size(), expected.size());
            for (int i = 0; i < rows.size(); ++i) {
                QCOMPARE(rows[i].mid(0, 3), expected[i].mid(0, 3));
                // Row 4 is the offline mail flag. Its starting value is not fixed by this test, so
                // it is enough that old and new differ and the new one is 0 or 1.
                if (i == 4) {
                    QVERIFY(rows[i][3] != rows[i][4] && QStringList({"0", "1"}).contains(rows[i][4]));
                    continue;
                }
                // Row 6 is the SMTP port, whose earlier value is not pinned here either; only the
                // new 2525 is checked.
                if (i != 6)
                    QCOMPARE(rows[i][3], expected[i][3]);
                QCOMPARE(rows[i][4], expected[i][4]);
            }
        }
        QDir::setCurrent(old);
        // Joins the text columns of all rows into one string, so that a single search per secret
        // covers the whole trail.
        const QString all =
            Sqlite_Fixture::Rows(path, "SELECT group_concat(AT || WHO || ACTION || OBJECT || OLD_VALUE "
                                       "|| NEW_VALUE || REASON, '~') FROM Audit_Trail")
                .value(0)
                .value(0);
        for (const QString &secret : QStringList{"s3cret-smtp", "n3w-admin", hashes.value(0)})
            QVERIFY2(!secret.isEmpty() && !all.contains(secret), qPrintable(secret));
    }

    // Both columns changed show both; a key that appeared shows no old value.
    void settingsChangesShowTheColumnThatChanged() {
        // A snapshot maps each key to its two stored columns, a text and a number. The name is the
        // same in both snapshots and must give no entry.
        const Settings_Audit::Snapshot before{{"SEND_DAILY_TIME1", {"08:00", 1}},
                                              {"NOME_CENTRALE", {"A", 0}}};
        const Settings_Audit::Snapshot after{
            {"SEND_DAILY_TIME1", {"09:30", 0}}, {"NOME_CENTRALE", {"A", 0}}, {"OUTBOX_DAYS", {"---", 7}}};
        const QVector<Audit_Entry> c = Settings_Audit::Changes(before, after, "admin");
        QCOMPARE(c.size(), 2);
        // The changes come in key order, so OUTBOX_DAYS stands before SEND_DAILY_TIME1.
        QCOMPARE(c[0].object, QString("OUTBOX_DAYS"));
        QCOMPARE(c[0].old_value, QString());
        QCOMPARE(c[0].new_value, QString("--- | 7"));
        QCOMPARE(c[1].old_value, QString("08:00 | 1"));
        QCOMPARE(c[1].new_value, QString("09:30 | 0"));
    }
    // Rooms and devices: added with their values, modified field by field, removed with what they
    // held, each in the change's own transaction; a change that fails leaves no audit row either.
    void roomAndDeviceChangesLeaveTheirRows() {
        // Starts with an empty trail, so the rows read at the end are only those this test caused.
        Trail_File f(0);
        QSqlDatabase db = f.open();
        const QDateTime now(QDate(2026, 3, 1), QTime(10, 0));
        QVERIFY(Room_Device_Admin::Add_Room(db, "Cella 1", "mrossi").ok);
        QVERIFY(Room_Device_Admin::Rename_Room(db, 1, "Cella Uno", "mrossi").ok);
        // The id of 0 is a placeholder: Add_Device returns the real one, which is copied into d
        // before the device is modified or removed.
        Device_Entry d{0, "F1", "blood", "127.0.0.61", 1, 2, 1, 6.0f, 2.0f, true};
        const auto added = Room_Device_Admin::Add_Device(db, d, now, "mrossi");
        QVERIFY(added.ok);
        QCOMPARE(added.audit_rows.size(), 1);
        d.id = added.device_id;
        d.high_limit = 8.0f;
        d.ip_address = "127.0.0.62";
        // Address and high limit were changed together, and each changed field gets its own row.
        QCOMPARE(Room_Device_Admin::Modify_Device(db, d, "admin").audit_rows.size(), 2);
        QCOMPARE(Room_Device_Admin::Modify_Device(db, d, "admin").audit_rows.size(), 0); // nothing changed
        QVERIFY(Room_Device_Admin::Add_Device(
                    db, Device_Entry{0, "F2", "", "127.0.0.63", 1, 4, 1, 9, 1, false}, now, "admin")
                    .ok);
        QVERIFY(Room_Device_Admin::Remove_Device(db, d.id, 2026, "admin").ok);
        // F2 is still in the room and goes with it, so this one call leaves two rows, first the
        // room and then the device. F1 was removed just before and does not appear again.
        QVERIFY(Room_Device_Admin::Remove_Room(db, 1, 2026, "admin").ok);
        // The room is gone: renaming it fails as a whole, audit row included.
        QVERIFY(Sqlite_Fixture::Exec(f.path, "DROP TABLE Rooms"));
        // There is no table left to insert into. "Cella 2" must not turn up in the list compared
        // below, which shows that no audit row outlives the failed change.
        QVERIFY(!Room_Device_Admin::Add_Room(db, "Cella 2", "admin").ok);

        const QList<QStringList> rows = Sqlite_Fixture::Rows(
            f.path, "SELECT WHO, ACTION, OBJECT, OLD_VALUE, NEW_VALUE FROM Audit_Trail ORDER BY ID");
        const QString f1 =
            "NAME=F1; DESCRIPTION=blood; IPADRESS=127.0.0.61; IDROOM=1; FRI_MODEL=2; MB_ADRESS=1; "
            "PROBE_HIGH=6; PROBE_LOW=2; DOOR_ALARM=1";
        // The removal records the device as it was at the end, with the new address and a limit of
        // 8, not as it was added.
        const QString f1Now =
            "NAME=F1; DESCRIPTION=blood; IPADRESS=127.0.0.62; IDROOM=1; FRI_MODEL=2; MB_ADRESS=1; "
            "PROBE_HIGH=8; PROBE_LOW=2; DOOR_ALARM=1";
        const QList<QStringList> expected{
            {"mrossi", "room added", "room 1", "", "Cella 1"},
            {"mrossi", "room modified", "room 1", "Cella 1", "Cella Uno"},
            {"mrossi", "device added", "device 1", "", f1},
            {"admin", "device modified", "device 1 IPADRESS", "127.0.0.61", "127.0.0.62"},
            {"admin", "device modified", "device 1 PROBE_HIGH", "6", "8"},
            {"admin", "device added", "device 2", "",
             "NAME=F2; DESCRIPTION=; IPADRESS=127.0.0.63; IDROOM=1; FRI_MODEL=4; MB_ADRESS=1; PROBE_HIGH=9; "
             "PROBE_LOW=1; DOOR_ALARM=0"},
            {"admin", "device removed", "device 1", f1Now, ""},
            {"admin", "room removed", "room 1", "Cella Uno", ""},
            {"admin", "device removed", "device 2",
             "NAME=F2; DESCRIPTION=; IPADRESS=127.0.0.63; IDROOM=1; FRI_MODEL=4; MB_ADRESS=1; PROBE_HIGH=9; "
             "PROBE_LOW=1; DOOR_ALARM=0",
             ""}};
        QCOMPARE(rows, expected);
        // Rows written through Room_Device_Admin have to join the chain just like those appended
        // directly.
        QVERIFY(f.verify().intact);
    }
    // The wall clock set forward or back by more than two minutes against the monotonic clock.
    void clockJumpIsRecorded() {
        // Check takes the wall clock and a monotonic reading in milliseconds, and returns how far
        // the wall clock has moved beyond the monotonic one, or 0 up to two minutes.
        Clock_Jump_Watch w;
        const QDateTime t0(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
        QCOMPARE(w.Check(t0, 1000), qint64(0));                                 // the reference
        QCOMPARE(w.Check(t0.addSecs(600), 1000 + 600 * 1000), qint64(0));       // time passing is no jump
        QCOMPARE(w.Check(t0.addSecs(600 + 120), 1000 + 600 * 1000), qint64(0)); // two minutes exactly
        // Only one second after the last check, yet 121 seconds are reported: the difference is
        // measured from the reference, not from the previous call, so small steps add up.
        QCOMPARE(w.Check(t0.addSecs(600 + 121), 1000 + 600 * 1000), qint64(121 * 1000));
        QCOMPARE(w.Check(t0.addSecs(600 + 121 + 10), 1000 + 610 * 1000), qint64(0)); // re-based
        // Against the reference taken at the jump, the wall clock has gone back 121 seconds while
        // 11 passed on the monotonic clock, which makes -132.
        QCOMPARE(w.Check(t0.addSecs(600), 1000 + 611 * 1000), qint64(-132 * 1000));

        QTemporaryDir dir;
        const QString old = QDir::currentPath();
        QDir::setCurrent(dir.path());
        const QString path = dir.filePath("Database_Corvalenti_v3.sqlite");
        Sqlite_Fixture::Create_Current_Database(path, 0, "x");
        Clock::Set_Test_Time(QDateTime(QDate(2026, 3, 1), QTime(10, 0)),
                             50.0); // a fast test clock is no jump
        {
            Supervisor sup;
            sup.Open_Site();
            sup.Check_Clock();
            // Twenty real milliseconds are about one second on a clock running 50 times as fast.
            QTest::qWait(20);
            sup.Check_Clock();
            // Sixty seconds stay under the limit and leave no row, but they are not forgotten:
            // with the 300 that follow, the first recorded jump is 360 seconds forward.
            Clock::Advance(60);
            sup.Check_Clock();
            Clock::Advance(300);
            sup.Check_Clock();
            Clock::Advance(-3600);
            sup.Check_Clock();
        }
        // The test clock is shared by the whole program, so it is put back before other tests read
        // the time.
        Clock::Reset();
        QDir::setCurrent(old);
        const QList<QStringList> rows = Sqlite_Fixture::Rows(
            path, "SELECT WHO, OBJECT, REASON FROM Audit_Trail WHERE ACTION = 'clock jump' ORDER BY ID");
        QCOMPARE(rows.size(), 2);
        // The test clock runs 50 times as fast, so the instants between reading the wall clock and
        // the monotonic one (long under a sanitizer) can add a second or two to the jump.
        const QList<std::pair<QString, int>> expected{{"forward", 360}, {"back", 3600}};
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(rows[i].mid(0, 2), (QStringList{"system", "wall clock"}));
            // The reason consists of three words, such as "forward 360 s", and is checked word by
            // word so that the number can have some tolerance.
            const QStringList reason = rows[i][2].split(' ');
            QCOMPARE(reason.size(), 3);
            QCOMPARE(reason[0], expected[i].first);
            QVERIFY2(qAbs(reason[1].toInt() - expected[i].second) <= 2, qPrintable(rows[i][2]));
            QCOMPARE(reason[2], QString("s"));
        }
    }

    // The publisher's warning before the outbox bound drops anything is also a row of the trail.
    void outboxNearFullIsRecorded() {
        QTemporaryDir dir;
        const QString old = QDir::currentPath();
        QDir::setCurrent(dir.path());
        const QString path = dir.filePath("Database_Corvalenti_v3.sqlite");
        Sqlite_Fixture::Create_Current_Database(path, 0, "x");
        {
            Supervisor sup;
            sup.Open_Site();
            // Emitted by the test itself, so no broker or filled outbox is needed; what is tested
            // is the Supervisor's answer to the signal. The start time is built from local time
            // and appears as local time in the text, so 08:30 holds in whatever zone the test
            // runs.
            emit sup.Publisher().Outbox_Near_Full(
                "logged", 3, QDateTime(QDate(2026, 12, 14), QTime(8, 30)).toSecsSinceEpoch(), 7);
        }
        QDir::setCurrent(old);
        const QList<QStringList> rows = Sqlite_Fixture::Rows(
            path,
            "SELECT WHO, OBJECT, NEW_VALUE FROM Audit_Trail WHERE ACTION = 'outbox near full' ORDER BY ID");
        QCOMPARE(rows,
                 (QList<QStringList>{{"system", "Outbox",
                                      "Publishing: 3 messages wait for the broker since 2026-12-14 08:30; "
                                      "after 7 days the oldest are dropped"}}));
    }
};

QTEST_GUILESS_MAIN(Tst_Audit_Trail)
#include "tst_audit_trail.moc"
