// The program refuses to run twice: the check itself, and two real copies of the program.
// ctest-timeout: 180
// ctest-private-processes
#include "supervision/Instance_Check.h"
#include "supervision/Site_Lock.h"
#include "tests/support/Sqlite_Fixture.h"
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class Single_Instance_Test : public QObject {
    Q_OBJECT

    QProcess *startProgram(const QString &dir, double periodScale = 1) {
        auto *p = new QProcess(this);
        p->setWorkingDirectory(dir);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("SUPERVISOR_PERIOD_SCALE", QString::number(periodScale));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(TEST_PROGRAM, QStringList());
        return p;
    }

private slots:
    void countsEveryHit_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("hits");
        QTest::newRow("none") << QByteArray("bash\nsshd\n") << 0;
        QTest::newRow("empty list") << QByteArray() << 0;
        QTest::newRow("self only") << QByteArray("bash\nMonitoring_Kq7\n") << 1;
        QTest::newRow("two copies") << QByteArray("Monitoring_Kq7\nbash\nMonitoring_Kq7\n") << 2;
        QTest::newRow("adjacent") << QByteArray("Monitoring_Kq7Monitoring_Kq7") << 2;
        QTest::newRow("prefix only") << QByteArray("Monitoring_Kq\n") << 0;
    }
    void countsEveryHit() {
        QFETCH(QByteArray, text);
        QFETCH(int, hits);
        QCOMPARE(Instance_Check::Count_Hits(text, "Monitoring_Kq7"), hits);
    }

    void overlappingHitsCountFromOneByteOn() { QCOMPARE(Instance_Check::Count_Hits("aaaa", "aa"), 3); }

    void processListSeesThisProcess() {
        const QByteArray list = Instance_Check::Process_List();
        QVERIFY(list.contains("tst_single_inst")); // the kernel keeps 15 characters of the name
        QVERIFY(!Instance_Check::Another_Copy_Running("tst_single_instance"));
    }

    void secondCopyExitsAndFirstKeepsRunning() {
        QTemporaryDir dir;
        const QString db = dir.filePath("Database_Corvalenti_v3.sqlite");
        QVERIFY(Sqlite_Fixture::Create_Current_Database(db, 1, "x")); // Italian
        // Its timers run fast, so that its sweeps show it carrying on after the second copy.
        QProcess *first = startProgram(dir.path(), 0.05);
        QVERIFY(first->waitForStarted(5000));
        // Past its own check once it says how many copies it counted; a loaded machine (or a
        // sanitizer build) may take far longer than usual to get there.
        QByteArray firstOut;
        QVERIFY2(TestSupport::Wait_For(
                     [&] {
                         firstOut += first->readAll();
                         return firstOut.contains("Contatore_Istanze   1");
                     },
                     60000),
                 firstOut.constData());

        QProcess *second = startProgram(dir.path());
        QVERIFY(second->waitForStarted(5000));
        QVERIFY2(second->waitForFinished(20000), "the second copy did not exit");
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        const QString out = QString::fromUtf8(second->readAll());
        QVERIFY2(out.contains(QString::fromUtf8("Programma già in esecuzione")), qPrintable(out));

        // A sweep that begins after the second copy has gone.
        firstOut += first->readAll();
        const int sweeps = firstOut.count("Nuovo Giro iniziato");
        QVERIFY2(TestSupport::Wait_For(
                     [&] {
                         firstOut += first->readAll();
                         return firstOut.count("Nuovo Giro iniziato") > sweeps;
                     },
                     60000),
                 firstOut.constData());
        QCOMPARE(first->state(), QProcess::Running);
        first->terminate();
        QVERIFY(first->waitForFinished(10000));
        firstOut += first->readAll();
        QVERIFY(!QString::fromUtf8(firstOut).contains(QString::fromUtf8("già in esecuzione")));
    }

    void siteHeldByAnotherProgramIsRefused() {
        // This test holds the site as the service would; the program says who holds it, does not
        // touch the database, and exits with a failure once its box has closed itself.
        QTemporaryDir dir;
        const QString db = dir.filePath("Database_Corvalenti_v3.sqlite");
        QVERIFY(Sqlite_Fixture::Create_Current_Database(db, 1, "x"));
        QFile file(db);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        Site_Lock held(dir.path());
        QCOMPARE(held.Take("cold-storage-supervisord"), Site_Lock::Result::Taken);

        QProcess *p = startProgram(dir.path(), 0.05);
        QVERIFY(p->waitForStarted(5000));
        QVERIFY2(p->waitForFinished(30000), "the refused program did not exit");
        const QString out = QString::fromUtf8(p->readAll());
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 1);
        QVERIFY2(
            out.contains(QString("The site in %1 is already supervised by cold-storage-supervisord (PID %2).")
                             .arg(dir.path())
                             .arg(QCoreApplication::applicationPid())),
            qPrintable(out));
        QVERIFY2(!out.contains("Contatore_Istanze"), qPrintable(out)); // it never began its start-up
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        QVERIFY(held.Held());
    }

    void waitsAtTheLanguageQuestionInAnEmptyDirectory() {
        // Without a database the program waits at the language question and keeps running.
        QTemporaryDir dir;
        QProcess *p = startProgram(dir.path());
        QVERIFY(p->waitForStarted(5000));
        const QString db = dir.filePath("Database_Corvalenti_v3.sqlite");
        QVERIFY(TestSupport::Wait_For(
            [&] {
                return Sqlite_Fixture::Tables(db) == QStringList{"Alarm_Log", "Alarm_Rules",  "Audit_Trail",
                                                                 "Operators", "Refrigerator", "Rooms",
                                                                 "Settings",  "Sign_In_Tally"};
            },
            30000));
        QVERIFY2(!p->waitForFinished(1000), "the program ended at the language question");
        QCOMPARE(p->state(), QProcess::Running);
        p->terminate();
        QVERIFY(p->waitForFinished(10000));
    }
};

QTEST_GUILESS_MAIN(Single_Instance_Test)
#include "tst_single_instance.moc"
