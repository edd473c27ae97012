// test-layer: core
// The site: the lock that lets one process run it, its holder's record and what a dead holder
// leaves behind; and the checks that an unattended start makes before it touches the site.
#include "storage/Settings_Store.h"
#include "supervision/Site_Check.h"
#include "supervision/Site_Lock.h"
#include "tests/support/Sqlite_Fixture.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Tests who may run a site and what can be learned from its files without changing them. The lock
// tests set Site_Lock objects against each other, against a Python process holding the same file,
// or against a leftover record. The others put a database file into a good or broken state, then
// ask Settings_Store for the language or Site_Check for the first problem. Each test works in its
// own temporary directory, and readAll supplies the bytes that are compared before and after.
QByteArray readAll(const QString &path) {
    QFile f(path);
    // A file that can't be opened reads as empty, so a missing file and an empty one look the same
    // here; tests that care check existence separately.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A process of another program holding the lock on `path` (and writing nothing into it).
bool startForeignHolder(QProcess &p, const QString &path) {
    // Python's errors arrive in the same stream, so a script that fails yields a first line other
    // than HELD.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // Mode 'a' creates the lock file if needed without truncating it. The flush matters because
    // Python buffers output to a pipe, and the line would otherwise not arrive until the sleep is
    // over. The sleep also limits how long a stray holder can live: two minutes.
    p.start("/usr/bin/python3", {"-c",
                                 "import fcntl,sys,time\n"
                                 "f=open(sys.argv[1],'a')\n"
                                 "fcntl.flock(f,fcntl.LOCK_EX)\n"
                                 "print('HELD',flush=True)\n"
                                 "time.sleep(120)\n",
                                 path});
    // HELD is printed only after flock has returned, so true means that the lock is really held.
    // The wait also ends if the process dies, which saves sitting out the full ten seconds.
    return p.waitForStarted(5000) &&
           TestSupport::Wait_For([&] { return p.canReadLine() || p.state() == QProcess::NotRunning; },
                                 10000) &&
           p.readLine().trimmed() == "HELD";
}
} // namespace

class Site_Test : public QObject {
    Q_OBJECT

private slots:
    // Both locks live in this one process and must still exclude each other, so exclusion works
    // per Site_Lock object and not per process. That is also why each record here carries the same
    // PID.
    void secondHolderIsRefusedAndToldWhoHoldsTheSite() {
        QTemporaryDir dir;
        Site_Lock first(dir.path());
        QCOMPARE(first.Take("cold-storage-supervisord"), Site_Lock::Result::Taken);
        QVERIFY(first.Held());
        const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid());
        // The record is the program name and the PID, each ended by a newline; the refused lock
        // reads its Holder_Program and Holder_Pid from it.
        QCOMPARE(readAll(dir.filePath(".site.lock")), "cold-storage-supervisord\n" + pid + "\n");

        Site_Lock second(dir.path());
        QCOMPARE(second.Take("cold-storage-supervisor"), Site_Lock::Result::Held_Elsewhere);
        QVERIFY(!second.Held());
        QCOMPARE(second.Holder_Program(), QString("cold-storage-supervisord"));
        QCOMPARE(second.Holder_Pid(), QCoreApplication::applicationPid());
        QVERIFY(second.Refusal_Text(0).contains("already supervised by cold-storage-supervisord (PID " + pid +
                                                ")"));
        // The refused one leaves the holder's record as it was.
        QCOMPARE(readAll(dir.filePath(".site.lock")), "cold-storage-supervisord\n" + pid + "\n");

        first.Release();
        // The new name is one character shorter than the old one, so the exact comparison that
        // follows would catch a byte left over from the previous record.
        QCOMPARE(second.Take("cold-storage-supervisor"), Site_Lock::Result::Taken);
        QCOMPARE(readAll(dir.filePath(".site.lock")), "cold-storage-supervisor\n" + pid + "\n");
        // Releasing gives no priority: the former holder is now refused like anyone else.
        QCOMPARE(first.Take("cold-storage-supervisord"), Site_Lock::Result::Held_Elsewhere);
    }

    // What blocks a site is the lock on the file, not the text in it. The PID 999999999 is beyond
    // what Linux hands out, and the extra third line makes the old record longer than the new one,
    // so Take has to cut the file and not just write over its beginning.
    void recordOfADeadHolderDoesNotBlockTheSite() {
        QTemporaryDir dir;
        {
            // The inner block closes the file, and so writes it out, before the lock is tried.
            QFile f(dir.filePath(".site.lock"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("cold-storage-supervisord\n999999999\nleft over from a longer record\n");
        }
        Site_Lock lock(dir.path());
        QCOMPARE(lock.Take("cold-storage-supervisord"), Site_Lock::Result::Taken);
        QCOMPARE(readAll(dir.filePath(".site.lock")),
                 "cold-storage-supervisord\n" + QByteArray::number(QCoreApplication::applicationPid()) +
                     "\n");
    }

    void holderKilledLetsGoOfTheSite() {
        QTemporaryDir dir;
        QProcess holder;
        QVERIFY(startForeignHolder(holder, dir.filePath(".site.lock")));
        Site_Lock lock(dir.path());
        QCOMPARE(lock.Take("cold-storage-supervisord"), Site_Lock::Result::Held_Elsewhere);
        // It wrote no record: the refusal names no process rather than a wrong one.
        QCOMPARE(lock.Holder_Pid(), 0);
        QCOMPARE(lock.Refusal_Text(0),
                 QString("The site in %1 is already supervised by another process.").arg(dir.path()));
        // A killed process can't clean up after itself; the kernel drops its flock when it ends.
        // The same Site_Lock object that was refused can then try again and succeed.
        holder.kill();
        QVERIFY(holder.waitForFinished(5000));
        QCOMPARE(lock.Take("cold-storage-supervisord"), Site_Lock::Result::Taken);
    }

    void unusableLockFileFails_data() {
        QTest::addColumn<QString>("kind");
        // In this row the directory "site" is never created, so there is nowhere to put a lock
        // file.
        QTest::newRow("missing directory") << "missing";
        QTest::newRow("link in place of the file") << "link";
    }
    void unusableLockFileFails() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QString site = dir.filePath("site");
        const QString target = dir.filePath("elsewhere");
        if (kind == "link") {
            QVERIFY(QDir().mkpath(site));
            // The link points to a file that does not exist. Opening it for creation in the
            // ordinary way would follow the link and make that file.
            QVERIFY(QFile::link(target, site + "/.site.lock"));
        }
        Site_Lock lock(site);
        // Failed is kept apart from Held_Elsewhere: nobody holds the site, and the reason is found
        // in Error().
        QCOMPARE(lock.Take("cold-storage-supervisord"), Site_Lock::Result::Failed);
        QVERIFY(!lock.Held());
        QVERIFY(!lock.Error().isEmpty());
        // Shows that the link was not followed; in the missing-directory row nothing could have
        // made this file anyway.
        QVERIFY(!QFile::exists(target));
    }

    void refusalInTheSiteLanguage_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("English") << 0 << "Site already supervised"
                                 << "The site in %1 is already supervised by Monitoring_Kq7 (PID %2).";
        QTest::newRow("Italian") << 1 << QString::fromUtf8("Sito già supervisionato")
                                 << QString::fromUtf8(
                                        "Il sito in %1 è già supervisionato da Monitoring_Kq7 (PID %2).");
        QTest::newRow("German")
            << 2 << QString::fromUtf8("Standort bereits überwacht")
            << QString::fromUtf8("Der Standort in %1 wird bereits von Monitoring_Kq7 überwacht (PID %2).");
    }
    void refusalInTheSiteLanguage() {
        QFETCH(int, language);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QTemporaryDir dir;
        Site_Lock holder(dir.path()), refused(dir.path());
        QCOMPARE(holder.Take("Monitoring_Kq7"), Site_Lock::Result::Taken);
        QCOMPARE(refused.Take("cold-storage-supervisord"), Site_Lock::Result::Held_Elsewhere);
        QCOMPARE(Site_Lock::Refusal_Title(language), title);
        // The two-argument form of arg fills %1 and %2 in one pass, so a percent sign in the path
        // can't be mistaken for the second placeholder.
        QCOMPARE(refused.Refusal_Text(language),
                 text.arg(dir.path(), QString::number(QCoreApplication::applicationPid())));
    }

    // The refused desktop program speaks the site's language before the site is its own: read
    // without creating or changing anything.
    void languageReadFromTheFileAlone_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("language");
        // The one readable site uses 2, because the failing rows expect 0: a reader that just
        // returned its fallback would not pass here.
        QTest::newRow("German site") << "german" << 2;
        QTest::newRow("no file") << "missing" << 0;
        QTest::newRow("not a database") << "junk" << 0;
        QTest::newRow("no settings table") << "empty" << 0;
    }
    void languageReadFromTheFileAlone() {
        QFETCH(QString, kind);
        QFETCH(int, language);
        QTemporaryDir dir;
        const QString db = dir.filePath("Database_Corvalenti_v3.sqlite");
        if (kind == "german")
            QVERIFY(Sqlite_Fixture::Create_Current_Database(db, 2, "x"));
        // This is a valid database with a table in it, but without Settings, unlike the junk file,
        // which SQLite can't read at all.
        if (kind == "empty")
            QVERIFY(Sqlite_Fixture::Exec(db, "CREATE TABLE Rooms ( ID INTEGER PRIMARY KEY, NAME TEXT);"));
        if (kind == "junk") {
            QFile f(db);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(3000, 'x'));
        }
        const QByteArray before = readAll(db);
        QCOMPARE(Settings_Store::Language_In_File(db), language);
        // The byte comparison alone can't tell a missing file from a newly made empty one, so
        // existence is checked first.
        QCOMPARE(QFile::exists(db), kind != "missing");
        QCOMPARE(readAll(db), before);
    }

    void startChecks_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("problem"); // a part of the line; empty: the site can be run
        QTest::newRow("ready site") << "ready"
                                    << "";
        // The site is accepted although its SEND settings are deleted, whereas a missing
        // SMTP_SERVER_NAME in the last row is a problem.
        QTest::newRow("later settings missing") << "no report rows"
                                                << "";
        QTest::newRow("no directory given") << "unnamed"
                                            << "no data directory given";
        QTest::newRow("missing directory") << "missing dir"
                                           << "does not exist";
        QTest::newRow("a file for a directory") << "file dir"
                                                << "is not a directory";
        QTest::newRow("no database") << "no db"
                                     << "set the site up with the desktop program first";
        QTest::newRow("empty file") << "empty db"
                                    << "is empty";
        QTest::newRow("not a database") << "junk"
                                        << "is not a readable database";
        QTest::newRow("directory for a database") << "db dir"
                                                  << "is not a regular file";
        QTest::newRow("no settings table") << "no settings"
                                           << "has no table Settings";
        QTest::newRow("a chosen setting missing") << "no smtp server"
                                                  << "lacks the setting SMTP_SERVER_NAME: set the site up";
    }
    // Each kind first brings the site into its state, then First_Problem looks at it once. The
    // result must contain the expected part, or be empty where no problem is expected, and the
    // database path must be as it was before.
    void startChecks() {
        QFETCH(QString, kind);
        QFETCH(QString, problem);
        QTemporaryDir tmp;
        QString dir = tmp.filePath("site");
        QVERIFY(QDir().mkpath(dir));
        // Fixed before dir is changed for some kinds, so for those the later checks still look at
        // the ordinary site directory and show that no database appeared there.
        const QString db = dir + "/Database_Corvalenti_v3.sqlite";
        if (kind == "ready" || kind == "no report rows" || kind == "no settings" || kind == "no smtp server")
            QVERIFY(Sqlite_Fixture::Create_Current_Database(db, 0, "x"));
        // In LIKE the underscore stands for any single character, so this removes names that begin
        // with SEND and go on for at least one more character.
        if (kind == "no report rows")
            QVERIFY(Sqlite_Fixture::Exec(db, "DELETE FROM Settings WHERE NAME LIKE 'SEND_%';"));
        if (kind == "no settings")
            QVERIFY(Sqlite_Fixture::Exec(db, "DROP TABLE Settings;"));
        if (kind == "no smtp server")
            QVERIFY(Sqlite_Fixture::Exec(db, "DELETE FROM Settings WHERE NAME = 'SMTP_SERVER_NAME';"));
        if (kind == "unnamed")
            dir.clear();
        if (kind == "missing dir")
            dir = tmp.filePath("nowhere");
        if (kind == "file dir") {
            // Opening for writing is enough to create a plain empty file where a directory is
            // expected.
            dir = tmp.filePath("plain");
            QFile f(dir);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // Opening creates the file; for "empty db" it stays at zero bytes, while "junk" gets 4096
        // bytes without an SQLite header.
        if (kind == "empty db" || kind == "junk") {
            QFile f(db);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (kind == "junk")
                f.write(QByteArray(4096, 'j'));
        }
        if (kind == "db dir")
            QVERIFY(QDir().mkpath(db));
        // Taken after all the preparation, so any difference later comes from First_Problem. For
        // "db dir" both reads are empty, since a directory can't be opened as a file.
        const QByteArray before = readAll(db);
        const QString found = Site_Check::First_Problem(dir);
        if (problem.isEmpty())
            QVERIFY2(found.isEmpty(), qPrintable(found));
        else
            QVERIFY2(found.contains(problem), qPrintable(found));
        // Never a database made or changed by looking.
        const QStringList noFile{"unnamed", "missing dir", "file dir", "no db"};
        // A directory counts as existing too, which is why "db dir" is not in the list.
        QCOMPARE(QFileInfo::exists(db), !noFile.contains(kind));
        QCOMPARE(readAll(db), before);
    }
};

// The guiless main creates a QCoreApplication only, so these tests need no display.
QTEST_GUILESS_MAIN(Site_Test)
#include "tst_site.moc"
