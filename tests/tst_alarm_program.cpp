// The alarm rules in the running service, against a Modbus peer we did not write (pymodbus) and
// a real SMTP server, under a clock twenty times faster (libfaketime): the on-delay holds the alarm
// mail, the repeat follows a minute later marked as such, the escalation reaches the second level,
// a kill -9 loses nothing, the alarm comes back with the next start and an acknowledgement ends
// its repeats.
// ctest-private-processes
// ctest-timeout: 300
// test-layer: core
#include "base/Clock.h"
#include "storage/Alarm_Log_Store.h"
#include "storage/Alarm_Rules_Store.h"
#include "supervision/Supervisor.h"
#include "tests/support/Modbus_Peer.h"
#include "tests/support/Smtp_Test_Peer.h"
#include "tests/support/Sqlite_Fixture.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

using TestSupport::Smtp_Test_Peer;
using TestSupport::Wait_For;

namespace {
const char *const kProbeHost = "127.0.0.87";

// The probe reads 5.5 degrees; its high limit is 4.
QByteArray peerConfig() {
    const QJsonObject unit1{{"10", QJsonArray{55, 0}}};
    return QJsonDocument(QJsonObject{{"units", QJsonObject{{"1", unit1}}}}).toJson(QJsonDocument::Compact);
}

QString fakeTimeLibrary() {
    for (const QFileInfo &dir : QDir("/usr/lib").entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (QFile::exists(dir.filePath() + "/faketime/libfaketimeMT.so.1"))
            return dir.filePath() + "/faketime/libfaketimeMT.so.1";
    }
    return QString();
}

struct Service {
    QProcess process;
    QString output;
    ~Service() { Kill(); }
    // The service on `dir` from `start` on, its clock running twenty times as fast, as its timers.
    void Start(const QString &dir, quint16 modbusPort, const QString &start) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("SUPERVISOR_MODBUS_PORT", QString::number(modbusPort));
        env.insert("SUPERVISOR_PERIOD_SCALE", "0.05");
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        env.insert("LD_PRELOAD", fakeTimeLibrary());
        env.insert("FAKETIME", "@" + start + " x20");
        env.insert("FAKETIME_DONT_FAKE_MONOTONIC", "1");
        env.insert("TZ", "UTC");
        env.insert("ASAN_OPTIONS",
                   qEnvironmentVariable("ASAN_OPTIONS") + ":verify_asan_link_order=0:detect_leaks=0");
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        output.clear();
        process.start(TEST_SERVICE, {"--data-dir", dir});
    }
    QString Output() {
        output += QString::fromUtf8(process.readAll());
        return output;
    }
    void Kill() {
        if (process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(process.processId()), SIGKILL);
        process.waitForFinished(10000);
    }
    bool Stop() {
        ::kill(pid_t(process.processId()), SIGTERM);
        return process.waitForFinished(60000) && process.exitCode() == 0;
    }
};

QStringList bodies(Smtp_Test_Peer &smtp) {
    QStringList out;
    for (const auto &d : smtp.Deliveries())
        out << d.Body().join('|');
    return out;
}
} // namespace

class TestAlarmProgram : public QObject {
    Q_OBJECT
private slots:
    void onDelayRepeatKillAndAcknowledge();
};

void TestAlarmProgram::onDelayRepeatKillAndAcknowledge() {
    if (fakeTimeLibrary().isEmpty())
        QSKIP("libfaketime is not installed");
    Modbus_Peer peer;
    QVERIFY2(peer.Start(TestSupport::Source_Dir() + "/tests/peers/pymodbus_peer.py",
                        {"--config", "{config}", "--log", "{log}", kProbeHost}, peerConfig()),
             qPrintable(peer.Error_Text()));
    Smtp_Test_Peer smtp;
    QVERIFY(smtp.Start({"plain", "", "", "", {}, {}}));
    QTemporaryDir dir;
    const QString db = dir.filePath("Database_Corvalenti_v3.sqlite");
    QVERIFY(Sqlite_Fixture::Create_Current_Database(db, 0, "x"));
    QVERIFY(Sqlite_Fixture::Exec(
        db,
        QString("INSERT INTO Rooms (NAME) VALUES ('Cold room');"
                "INSERT INTO Refrigerator VALUES (3, 'Probe', '', '%1', 1, 4, 0, 4, -30, 1);"
                "UPDATE Settings SET VALUE_TEXT_1 = 'Hospital North' WHERE NAME = 'NOME_CENTRALE';"
                "UPDATE Settings SET VALUE_INTEGER_1 = 1 WHERE NAME = 'EMAIL_1_ACTIVE';"
                "UPDATE Settings SET VALUE_TEXT_1 = 'ward@hospital.test' WHERE NAME = 'EMAIL_1_ADRESS';"
                "UPDATE Settings SET VALUE_TEXT_1 = '127.0.0.1' WHERE NAME = 'SMTP_SERVER_NAME';"
                "UPDATE Settings SET VALUE_INTEGER_1 = %2 WHERE NAME = 'SMTP_SERVER_PORT';"
                "UPDATE Settings SET VALUE_INTEGER_1 = 0 WHERE NAME = 'SMTP_TYPE_CONNECTION';"
                "UPDATE Settings SET VALUE_TEXT_1 = 'monitor@hospital.test' WHERE NAME = 'SMTP_USER_NAME';")
                .arg(kProbeHost)
                .arg(smtp.Port()) +
            QString::fromLatin1(Alarm_Rules_Store::kCreate) +
            "INSERT INTO Alarm_Rules (ID_DEVICE, COMPARTMENT, ON_DELAY_S, REPEAT_MIN, ESCALATE_MIN) VALUES "
            "(3, 1, "
            "120, 1, 2);"
            "INSERT INTO Settings (NAME, VALUE_TEXT_1, VALUE_INTEGER_1) VALUES ('EMAIL_SECOND_LEVEL', "
            "'chief@hospital.test', 1);"));
    auto log = [&](const QString &columns) {
        return Sqlite_Fixture::Rows(db, "SELECT " + columns + " FROM Alarm_Log ORDER BY ID");
    };

    // Past its limit from the first reading: the alarm mail only once it has held for 120 s.
    Service service;
    service.Start(dir.path(), peer.port(), "2026-12-21 08:00:00");
    QVERIFY2(smtp.Wait_Deliveries(1, 90000), qPrintable(service.Output()));
    QVERIFY2(peer.Requests(kProbeHost).size() >= 3, "readings past the limit came before the mail");
    // The mail is handed over during the sweep, the log row is written at its end.
    QList<QStringList> rows;
    QVERIFY(Wait_For(
        [&] {
            rows = log("KIND, RAISED_AT, RAISED_VALUE");
            return !rows.isEmpty();
        },
        10000));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0][0], QString("HIGH TEMPERATURE"));
    const QDateTime raised = Alarm_Log_Store::Parse_Time(rows[0][1]);
    QVERIFY2(raised >= QDateTime(QDate(2026, 12, 21), QTime(8, 2, 0), Qt::UTC), qPrintable(rows[0][1]));
    QVERIFY2(raised < QDateTime(QDate(2026, 12, 21), QTime(8, 4, 0), Qt::UTC), qPrintable(rows[0][1]));
    QCOMPARE(rows[0][2], QString("5.5"));
    QString first = bodies(smtp).value(0);
    QVERIFY2(first.startsWith("Hospital North|") && first.contains("HIGH TEMPERATURE"), qPrintable(first));

    // A minute on, the same alarm again, its first line saying it is a repeat.
    QVERIFY2(smtp.Wait_Deliveries(2, 60000), qPrintable(service.Output()));
    QString repeat = bodies(smtp).value(1);
    QVERIFY2(repeat.startsWith("REPEATED ALARM (1)|Hospital North|"), qPrintable(repeat));
    QVERIFY2(repeat.contains("Probe") && repeat.contains("HIGH TEMPERATURE"), qPrintable(repeat));
    QVERIFY(Wait_For([&] { return log("REPEATS").value(0).value(0).toInt() >= 1; }, 10000));

    // Two minutes unacknowledged: the mail goes to the second level too, saying why.
    QVERIFY2(Wait_For(
                 [&] {
                     for (const auto &d : smtp.Deliveries())
                         if (d.to == QStringList{"chief@hospital.test"} &&
                             d.Body().value(0) == QLatin1String("ESCALATED ALARM"))
                             return true;
                     return false;
                 },
                 60000),
             qPrintable(bodies(smtp).join('\n')));
    QVERIFY(Wait_For([&] { return !log("ESCALATED_AT").value(0).value(0).startsWith("<null>"); }, 10000));

    // kill -9: the row is there, open, and the next start takes it back with its repeats.
    service.Kill();
    QCOMPARE(log("CLEARED_AT, ACKED_AT"), (QList<QStringList>{{"<null>", "<null>"}}));
    const int before = smtp.Deliveries().size();
    service.Start(dir.path(), peer.port(), "2026-12-21 09:00:00");
    QVERIFY2(Wait_For(
                 [&] {
                     for (const QString &b : bodies(smtp).mid(before))
                         if (b.startsWith("REPEATED ALARM ("))
                             return true;
                     return false;
                 },
                 90000),
             qPrintable(service.Output()));
    QVERIFY2(service.Stop(), qPrintable(service.Output()));
    QCOMPARE(log("COUNT(*)").value(0).value(0), QString("1")); // the same alarm, not a second one
    QVERIFY(log("REPEATS").value(0).value(0).toInt() >= 2);

    // Acknowledged by a named person: who, when and why are in the row.
    {
        const QString cwd = QDir::currentPath();
        QDir::setCurrent(dir.path());
        Supervisor supervisor;
        supervisor.Open_Site();
        QDir::setCurrent(cwd);
        const QVector<Alarm_Log_Entry> open = supervisor.Open_Alarms();
        QCOMPARE(open.size(), 1);
        QVector<QString> changes;
        connect(&supervisor, &Supervisor::Alarm_Changed, this,
                [&](const Alarm_Log_Entry &, const QString &change) { changes << change; });
        QVERIFY(
            supervisor.Acknowledge_Alarm(open[0].id, Signer{"mrossi", "Maria Rossi"}, "probe moved back"));
        QVERIFY(!supervisor.Acknowledge_Alarm(open[0].id, Signer{"mrossi", "Maria Rossi"}, "again"));
        QCOMPARE(changes, QVector<QString>{"acknowledged"});
        QVERIFY(supervisor.Open_Alarms()[0].Acknowledged());
        // The second level switched off from the admin settings: the row and its audit line.
        QVERIFY(supervisor.Apply_Second_Level({false, "chief@hospital.test"}));
        QCOMPARE(Sqlite_Fixture::Rows(db, "SELECT VALUE_TEXT_1, VALUE_INTEGER_1 FROM Settings WHERE NAME = "
                                          "'EMAIL_SECOND_LEVEL'"),
                 (QList<QStringList>{{"chief@hospital.test", "0"}}));
    }
    rows = log("ACKED_BY, ACK_COMMENT, ACKED_AT");
    QCOMPARE(rows[0].mid(0, 2), (QStringList{"mrossi", "probe moved back"}));
    QVERIFY(Alarm_Log_Store::Parse_Time(rows[0][2]).isValid());
    // The audit trail has the alarm's life, the acknowledgement with its signer and comment.
    const QList<QStringList> audit = Sqlite_Fixture::Rows(
        db, "SELECT WHO, ACTION, REASON FROM Audit_Trail WHERE ACTION LIKE 'alarm %' ORDER BY ID");
    QVERIFY2(audit.size() >= 3, qPrintable(QString::number(audit.size())));
    QCOMPARE(audit.first(), (QStringList{"system", "alarm raised", ""}));
    QCOMPARE(audit.last(), (QStringList{"mrossi", "alarm acknowledged", "probe moved back"}));
    QCOMPARE(Sqlite_Fixture::Rows(db, "SELECT WHO, OLD_VALUE, NEW_VALUE FROM Audit_Trail WHERE ACTION = "
                                      "'setting changed'"),
             (QList<QStringList>{{"admin", "1 chief@hospital.test", "0 chief@hospital.test"}}));

    // Started again: the alarm is still active (the probe still reads 5.5) but no repeat follows.
    const int acked = smtp.Deliveries().size();
    const int requests = peer.Requests(kProbeHost).size();
    service.Start(dir.path(), peer.port(), "2026-12-21 10:00:00");
    // Eight sweeps are well over two fake minutes.
    QVERIFY2(Wait_For([&] { return peer.Requests(kProbeHost).size() >= requests + 8; }, 90000),
             qPrintable(service.Output()));
    QVERIFY2(service.Stop(), qPrintable(service.Output()));
    for (const QString &b : bodies(smtp).mid(acked))
        QVERIFY2(!b.startsWith("REPEATED"), qPrintable(b));
    QCOMPARE(log("COUNT(*)").value(0).value(0), QString("1"));
}

QTEST_GUILESS_MAIN(TestAlarmProgram)
#include "tst_alarm_program.moc"
