// The real program as a process, polling a probe served by pymodbus: a signal from the system
// ends it in order (every sample since the last writing pass stored, exit code 0), and a run
// under a fake clock across New Year's Eve files the last December samples under December.
// ctest-private-processes
// ctest-timeout: 300
#include "tests/support/Modbus_Peer.h"
#include "tests/support/Sqlite_Fixture.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <csignal>
#include <sqlite3.h>

using TestSupport::Wait_For;

namespace {
// Whether the process has a handler for the signal (the SigCgt mask in /proc/<pid>/status).
bool Catches(pid_t pid, int signalNumber) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signalNumber - 1)) & 1;
    return false;
}
} // namespace

namespace {
const char *const kProbeHost = "127.0.0.75";

QByteArray probeConfig() {
    return QByteArray(R"({"units": {"1": {"10": [55, 0]}}})");
}

// A database with one probe; the program runs in `dir` with its output merged and kept.
struct Program {
    QTemporaryDir dir;
    QProcess process;
    QString db() const { return dir.filePath("Database_Corvalenti_v3.sqlite"); }

    bool Prepare() {
        return Sqlite_Fixture::Create_Current_Database(db(), 0, "x") &&
               Sqlite_Fixture::Exec(db(), QString("INSERT INTO Rooms (NAME) VALUES ('Cold room');"
                                                  "INSERT INTO Refrigerator VALUES (1, 'Probe', '', '%1', 1, "
                                                  "4, 0, 30, -30, 1);")
                                              .arg(kProbeHost));
    }
    void Start(quint16 port, double periodScale, const QHash<QString, QString> &extra = {}) {
        process.setWorkingDirectory(dir.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("SUPERVISOR_MODBUS_PORT", QString::number(port));
        env.insert("SUPERVISOR_PERIOD_SCALE", QString::number(periodScale));
        env.insert("TZ", "UTC");
        // Every line with the program's own idea of the time in front.
        env.insert("QT_MESSAGE_PATTERN", "%{time yyyy-MM-dd hh:mm:ss.zzz}|%{message}");
        for (auto it = extra.begin(); it != extra.end(); ++it)
            env.insert(it.key(), it.value());
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(TEST_PROGRAM, QStringList());
    }
    QString output;
    QString Output() {
        output += QString::fromUtf8(process.readAll());
        return output;
    }
    int Count(const QString &text) { return Output().count(text); }
    // The program's time of the first line containing `text`.
    QDateTime Time_Of(const QString &text) {
        for (const QString &line : Output().split('\n')) {
            if (line.contains(text))
                return QDateTime::fromString(line.section('|', 0, 0), "yyyy-MM-dd hh:mm:ss.zzz");
        }
        return QDateTime();
    }
    QStringList Column(const QString &sql) {
        QStringList out;
        for (const QStringList &row : Sqlite_Fixture::Rows(db(), sql))
            out << row.value(0);
        return out;
    }
    ~Program() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};
} // namespace

class Program_Runs_Test : public QObject {
    Q_OBJECT
    Modbus_Peer peer;

private slots:
    void initTestCase() {
        QVERIFY2(peer.Start(TestSupport::Source_Dir() + "/tests/peers/pymodbus_peer.py",
                            {"--config", "{config}", "--log", "{log}", kProbeHost}, probeConfig()),
                 qPrintable(peer.Error_Text()));
    }

    void signalWritesEverySampleAndExitsZero_data() {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<bool>("lockedAtClose");
        QTest::newRow("SIGTERM") << int(SIGTERM) << false;
        QTest::newRow("SIGINT") << int(SIGINT) << false;
        QTest::newRow("SIGHUP") << int(SIGHUP) << false;
        // Another program holds the file for a few seconds just then: the close tries again.
        QTest::newRow("SIGTERM, database locked for 3 s") << int(SIGTERM) << true;
    }
    // Three sweeps, far from the periodic write of the twentieth: everything is still pending
    // when the signal comes, and all of it is in the file afterwards.
    void signalWritesEverySampleAndExitsZero() {
        QFETCH(int, signalNumber);
        QFETCH(bool, lockedAtClose);
        Program p;
        QVERIFY(p.Prepare());
        const int before = peer.Requests(kProbeHost).size();
        p.Start(peer.port(), 0.05);
        QVERIFY(p.process.waitForStarted(5000));
        QVERIFY2(Wait_For([&] { return p.Count("Nuovo Giro iniziato") >= 3; }, 60000),
                 qPrintable(p.Output()));
        QCOMPARE(p.Count("update"), 0); // no writing pass so far
        sqlite3 *other = nullptr;
        if (lockedAtClose) {
            QCOMPARE(sqlite3_open(p.db().toUtf8().constData(), &other), SQLITE_OK);
            QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
            QTimer::singleShot(3000, [other] { sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr); });
        }
        ::kill(pid_t(p.process.processId()), signalNumber);
        const bool ended = Wait_For([&] { return p.process.state() == QProcess::NotRunning; }, 40000);
        if (other)
            sqlite3_close(other);
        QVERIFY2(ended, "the program did not end");
        QCOMPARE(p.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.process.exitCode(), 0);
        const QString out = p.Output();
        QVERIFY2(!out.contains("Are you sure"), qPrintable(out));
        QCOMPARE(out.contains("Data not stored in the database"), lockedAtClose);

        const int polled = peer.Requests(kProbeHost).size() - before;
        QVERIFY(polled >= 3);
        const QString month = QDate::currentDate().toString("M_yyyy");
        QStringList rows = p.Column("SELECT VALUE FROM Temperatura_1_1_" + month);
        if (QDate::currentDate() != QDateTime::currentDateTime().addSecs(-60).date()) // just after midnight
            rows += p.Column("SELECT VALUE FROM Temperatura_1_1_" +
                             QDate::currentDate().addMonths(-1).toString("M_yyyy"));
        QCOMPARE(rows.size(), polled);
        QCOMPARE(rows.first(), QString("5.5"));
        QCOMPARE(p.Column("SELECT COUNT(*) FROM Log_Editor_1 WHERE DESCRIPTION LIKE '%Start UP Monitoring'"),
                 QStringList{"1"});
    }

    void signalRightAfterTheStartExitsZero_data() {
        QTest::addColumn<int>("afterMs");
        QTest::newRow("as soon as SIGTERM is caught") << 0;
        QTest::newRow("50 ms after SIGTERM is caught") << 50;
    }
    // So early nothing is built yet: the program ends with 0 (nothing to write), never with the
    // 143 of a process the signal killed, which a service manager counts as a failure.
    void signalRightAfterTheStartExitsZero() {
        QFETCH(int, afterMs);
        Program p;
        QVERIFY(p.Prepare());
        p.Start(peer.port(), 0.05);
        QVERIFY(p.process.waitForStarted(5000));
        // Before main() the system's default is all a process has; from the watcher's installation
        // on, the kernel lists SIGTERM as caught. A loaded machine (or a sanitizer) can take longer
        // than any fixed time to get there.
        const pid_t pid = pid_t(p.process.processId());
        QVERIFY2(Wait_For([pid] { return Catches(pid, SIGTERM); }, 30000), "SIGTERM never caught");
        QElapsedTimer sinceCaught;
        sinceCaught.start();
        while (sinceCaught.elapsed() < afterMs)
            QThread::msleep(1); // the signal's moment is what is tested: no event to wait for
        ::kill(pid, SIGTERM);
        QVERIFY2(p.process.waitForFinished(30000), "the program did not end");
        QVERIFY2(p.process.exitStatus() == QProcess::NormalExit, qPrintable(p.Output()));
        QCOMPARE(p.process.exitCode(), 0);
    }

    // Started under libfaketime shortly before a new year, with the program's real periods: the
    // first sweep ends about 33 s before midnight, so the month change is only met after the
    // 30 s wait and its writing pass runs after midnight. December's samples stay December's.
    void newYearUnderAFakeClock() {
        // The library itself rather than the faketime command, so the signal reaches the program.
        QString library;
        for (const QFileInfo &dir : QDir("/usr/lib").entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (QFile::exists(dir.filePath() + "/faketime/libfaketimeMT.so.1"))
                library = dir.filePath() + "/faketime/libfaketimeMT.so.1";
        }
        QVERIFY2(!library.isEmpty(), "libfaketime is not installed (scripts/install-deps.sh)");
        Program p;
        QVERIFY(p.Prepare());
        const int before = peer.Requests(kProbeHost).size();
        // The start-up and the first sweep take about 9.5 s of timers: it ends at 23:59:27.
        p.Start(peer.port(), 1.0,
                {{"LD_PRELOAD", library},
                 {"FAKETIME", "@2026-12-31 23:59:17"},
                 {"FAKETIME_DONT_FAKE_MONOTONIC", "1"},
                 {"FAKETIME_DONT_RESET", "1"},
                 // The sanitizer build wants its runtime first; the preloaded clock comes before it,
                 // and Qt Network's own bearer thread is then found unreleased at exit: leak
                 // checking is left to the runs without the fake clock.
                 {"ASAN_OPTIONS",
                  qEnvironmentVariable("ASAN_OPTIONS") + ":verify_asan_link_order=0:detect_leaks=0"}});
        QVERIFY(p.process.waitForStarted(5000));
        auto *env = &p; // keep the wait readable
        QVERIFY2(Wait_For([&] { return env->Count("Main_Loop_Wait_New_Mese_10 entrato") == 1; }, 90000),
                 qPrintable(p.Output()));
        const int sweepsBefore = p.Count("Nuovo Giro iniziato");
        const int linesBefore = peer.Lines().size();
        QVERIFY2(Wait_For([&] { return env->Count("Nuovo Giro iniziato") > sweepsBefore; }, 60000),
                 qPrintable(p.Output()));
        // The first sweep of January takes its sample: the probe closes its connection only after
        // it has handed its reading over.
        const auto sampleTaken = [&] {
            const QStringList lines = peer.Lines().mid(linesBefore);
            const int request = lines.indexOf(QRegularExpression(QString(kProbeHost) + " \\d+ \\d+ \\d+"));
            return request >= 0 && lines.indexOf(QString(kProbeHost) + " disconnect", request) > request;
        };
        QVERIFY2(Wait_For(sampleTaken, 30000), qPrintable(peer.Lines().mid(linesBefore).join('\n')));
        ::kill(pid_t(p.process.processId()), SIGTERM);
        QVERIFY2(p.process.waitForFinished(30000), "the program did not end");
        QVERIFY2(p.process.exitCode() == 0, qPrintable(p.Output().right(2000)));

        const QDateTime midnight(QDate(2027, 1, 1), QTime(0, 0));
        // The month change's pass starts 5 s after the tick that met it, which came 30 s after the
        // end of December's last sweep. Its timers make this about 33 s before midnight; on a
        // slow machine the start-up may take longer and the pass then runs before midnight.
        const QDateTime monthPass = p.Time_Of("Update_Data_DB_SingoloElementoVettore   0");
        QVERIFY2(monthPass.isValid(), qPrintable(p.Output()));
        qInfo("the last sweep of December ended %lld s before midnight, the month change's pass ran at %s",
              monthPass.addSecs(-35).secsTo(midnight), qPrintable(monthPass.toString("hh:mm:ss.zzz")));
        QVERIFY(monthPass > midnight.addSecs(-40) && monthPass < midnight.addSecs(30));
        const QStringList december = p.Column("SELECT DATE FROM Temperatura_1_1_12_2026");
        const QStringList january = p.Column("SELECT DATE FROM Temperatura_1_1_1_2027");
        QVERIFY2(!december.isEmpty(), "December's samples were lost");
        for (const QString &d : december)
            QVERIFY2(d.startsWith("2026-12-31 23:59:"), qPrintable(d));
        QVERIFY(!january.isEmpty());
        for (const QString &d : january)
            QVERIFY2(d.startsWith("2027-01-01 00:0"), qPrintable(d));
        QCOMPARE(december.size() + january.size(), peer.Requests(kProbeHost).size() - before);
    }
};

QTEST_GUILESS_MAIN(Program_Runs_Test)
#include "tst_program_runs.moc"
