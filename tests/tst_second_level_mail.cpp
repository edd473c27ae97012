// test-layer: core
// ctest-private-processes
// An escalated alarm whose mail the server refuses for the second-level recipient, against a real
// SMTP server: the failure is shown as a first-level one is (the status line's text, every
// device's events, the log), naming the second level in the site's language; the service says it
// in its log.
#include "base/Clock.h"
#include "notify/Mail_Outcomes.h"
#include "storage/Alarm_Log_Store.h"
#include "storage/Alarm_Rules_Store.h"
#include "supervision/Supervisor.h"
#include "tests/support/Site_Fixture.h"
#include "tests/support/Smtp_Test_Peer.h"
#include "tests/support/Sqlite_Fixture.h"
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

using TestSupport::Smtp_Test_Peer;
using TestSupport::Wait_For;

namespace {
const char *const kChief = "refused.chief@hospital.test"; // the peer refuses it at RCPT
const char *const kRefusal = "Recipient refused.chief@hospital.test refused by the server (550 5.1.1 No such "
                             "user)";

// A probe in a cold room, mailing the ward through the peer, its high-temperature alarm raised ten
// minutes ago and never acknowledged, escalating after two: the first sweep's end escalates it.
QString escalatingSite(quint16 smtpPort) {
    return QString(Alarm_Rules_Store::kCreate) + QString(Alarm_Log_Store::kCreate) +
           QString(
               "INSERT INTO Rooms (ID, NAME) VALUES (1, 'Cold room');"
               "INSERT INTO Refrigerator VALUES (3, 'Probe', '', '127.0.0.87', 1, 4, 0, 4, -30, 1);"
               "UPDATE Settings SET VALUE_INTEGER_1 = 1 WHERE NAME = 'EMAIL_1_ACTIVE';"
               "UPDATE Settings SET VALUE_TEXT_1 = 'ward@hospital.test' WHERE NAME = 'EMAIL_1_ADRESS';"
               "UPDATE Settings SET VALUE_TEXT_1 = '127.0.0.1' WHERE NAME = 'SMTP_SERVER_NAME';"
               "UPDATE Settings SET VALUE_INTEGER_1 = %1 WHERE NAME = 'SMTP_SERVER_PORT';"
               "UPDATE Settings SET VALUE_INTEGER_1 = 0 WHERE NAME = 'SMTP_TYPE_CONNECTION';"
               "UPDATE Settings SET VALUE_TEXT_1 = 'monitor@hospital.test' WHERE NAME = "
               "'SMTP_USER_NAME';"
               "INSERT INTO Settings (NAME, VALUE_TEXT_1, VALUE_INTEGER_1) VALUES "
               "('EMAIL_SECOND_LEVEL', '%2', 1);"
               "INSERT INTO Alarm_Rules (ID_DEVICE, COMPARTMENT, ESCALATE_MIN) VALUES (3, 1, 2);"
               "INSERT INTO Alarm_Log (ID_DEVICE, COMPARTMENT, KIND, RAISED_AT, RAISED_VALUE, PEAK_VALUE) "
               "VALUES (3, 1, 'HIGH TEMPERATURE', '%3', 5.5, 5.5);")
               .arg(smtpPort)
               .arg(QLatin1String(kChief), Alarm_Log_Store::Time_Text(Clock::now().addSecs(-600)));
}

bool escalatedTo(Smtp_Test_Peer &smtp, const QString &address) {
    for (const TestSupport::Smtp_Delivery &d : smtp.Deliveries())
        if (d.to == QStringList{address} && d.Body().value(0) == QLatin1String("ESCALATED ALARM"))
            return true;
    return false;
}
} // namespace

class TestSecondLevelMail : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        TestSupport::Log_Capture::Install();
        QVERIFY(smtp.Start({"plain", "", "", "", {}, {}}));
    }
    void refusedSecondLevelShownLikeTheFirst_data();
    void refusedSecondLevelShownLikeTheFirst();
    void serviceLogNamesTheSecondLevel();
    void secondLevelFailureStandsUntilDelivered();

private:
    Smtp_Test_Peer smtp;
};

// The escalation mails the ward (delivered) and the second level (refused): the status line's
// text, the events of every device and the debug line carry the refusal, naming the second level.
void TestSecondLevelMail::refusedSecondLevelShownLikeTheFirst_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("sentence");
    QTest::newRow("English")
        << 0
        << QString("E-mail to the second level %1 failed: Recipient %1 refused by the server "
                   "(550 5.1.1 No such user)");
    QTest::newRow("Italian")
        << 1
        << QString("E-mail al secondo livello %1 non riuscita: Destinatario %1 rifiutato dal "
                   "server (550 5.1.1 No such user)");
    QTest::newRow("German") << 2
                            << QString::fromUtf8(
                                   "E-Mail an die zweite Stufe %1 fehlgeschlagen: Empfänger %1 vom "
                                   "Server abgelehnt (550 5.1.1 No such user)");
}

void TestSecondLevelMail::refusedSecondLevelShownLikeTheFirst() {
    QFETCH(int, language);
    QFETCH(QString, sentence);
    Site_Fixture f(
        escalatingSite(smtp.Port()) +
        QString("UPDATE Settings SET VALUE_INTEGER_1 = %1 WHERE NAME = 'LANGUAGE';").arg(language));
    QCOMPARE(f.sup.Open_Alarms().size(), 1);
    QCOMPARE(f.sup.Data().settings.language_index, language);
    f.sup.Start_Mail_Services();
    QStringList shown;
    connect(&f.sup, &Supervisor::Mail_Outcome, this, [&](const QString &latest) { shown << latest; });
    const int before = smtp.Deliveries().size();
    const int logBefore = TestSupport::Log_Capture::Lines().size();

    f.sup.Data().cycle_time = Clock::now();
    f.sup.Alarms_Sweep_Ended();
    QVERIFY(Wait_For([&] { return escalatedTo(smtp, "ward@hospital.test") && shown.size() == 2; }, 30000));
    QCOMPARE(smtp.Deliveries().size(), before + 1); // the second level got nothing
    QVERIFY(smtp.Event_Texts("rcpt").contains(kChief));

    const QString text = shown.last();
    QCOMPARE(shown.first(), QString()); // the ward's delivery: nothing to show
    QVERIFY2(text.endsWith(" - " + sentence.arg(kChief)), qPrintable(text));
    QCOMPARE(f.sup.Outcomes().Last_Failure(Mail_Outcomes::kSecondLevel, kChief), text);
    const Refrigerator_Record &d = f.sup.Data().registry[0];
    QVERIFY(d.event_log.contains(text));
    QVERIFY(d.pending_events.contains(text));
    QVERIFY(TestSupport::Log_Capture::Lines().mid(logBefore).contains("--- " + text));
}

// The service on the same site: its log names the second level and the server's refusal.
void TestSecondLevelMail::serviceLogNamesTheSecondLevel() {
    QTemporaryDir dir;
    const QString db = dir.filePath("Database_Corvalenti_v3.sqlite");
    QVERIFY(Sqlite_Fixture::Create_Current_Database(db, 0, "x"));
    QVERIFY(Sqlite_Fixture::Exec(db, escalatingSite(smtp.Port())));
    QProcess service;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SUPERVISOR_MODBUS_PORT", QString::number(TestSupport::Free_Port())); // the probe is silent
    env.insert("SUPERVISOR_PERIOD_SCALE", "0.05");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    env.insert("ASAN_OPTIONS", qEnvironmentVariable("ASAN_OPTIONS") + ":detect_leaks=0");
    service.setProcessEnvironment(env);
    service.setProcessChannelMode(QProcess::MergedChannels);
    service.start(TEST_SERVICE, {"--data-dir", dir.path()});
    QString output;
    const QString line =
        QString("alarm or offline mail to the second level <%1> failed: %2").arg(kChief, kRefusal);
    const bool logged = Wait_For(
        [&] {
            output += QString::fromUtf8(service.readAll());
            return output.contains(line);
        },
        60000);
    ::kill(pid_t(service.processId()), SIGTERM);
    QVERIFY(service.waitForFinished(60000));
    QVERIFY2(logged, qPrintable(output));
    QVERIFY2(output.contains("alarm or offline mail delivered to address 1 <ward@hospital.test>"),
             qPrintable(output));
}

// Like a first-level failure, it stands until a delivery to the same address goes through, and an
// address that could forge lines is not repeated.
void TestSecondLevelMail::secondLevelFailureStandsUntilDelivered() {
    Mail_Outcomes o;
    const int second = Mail_Outcomes::kSecondLevel;
    QCOMPARE(o.Record(false, 1, "ward@x.test", 1, "busy", 0, "T1 - "),
             QString("T1 - E-mail to ward@x.test failed: busy"));
    QCOMPARE(o.Record(false, second, "chief@x.test", 1, "no such user", 0, "T2 - "),
             QString("T2 - E-mail to the second level chief@x.test failed: no such user"));
    QCOMPARE(o.Latest(), QString("T2 - E-mail to the second level chief@x.test failed: no such user"));
    QCOMPARE(o.Last_Reason(second, "chief@x.test"), QString("T2 - no such user"));
    QCOMPARE(o.Last_Failure(second, "other@x.test"), QString());
    QCOMPARE(o.Last_Failure(1, "ward@x.test"), QString("T1 - E-mail to ward@x.test failed: busy"));
    o.Record(false, second, "other@x.test", 0, QString(), 0);
    QVERIFY(!o.Latest().isEmpty());
    o.Record(false, second, "chief@x.test", 0, QString(), 0);
    QCOMPARE(o.Latest(), QString("T1 - E-mail to ward@x.test failed: busy"));
    QCOMPARE(
        o.Record(false, second, "", 1, "Keine E-Mail-Adresse angegeben", 2),
        QString("E-Mail an die zweite Stufe (keine Adresse) fehlgeschlagen: Keine E-Mail-Adresse angegeben"));
    QCOMPARE(o.Record(false, second, "a@x.test>\r\nRCPT TO:<b@y", 1, "bad", 0),
             QString("E-mail to the second level (refused address) failed: bad"));
    QCOMPARE(o.Record(false, second + 1, "z@x.test", 1, "bad", 0), QString());
}

QTEST_GUILESS_MAIN(TestSecondLevelMail)
#include "tst_second_level_mail.moc"
