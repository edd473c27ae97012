// End to end: the program polls the device simulator, finds the alarm bit it raises and mails
// the alarm to the SMTP server within the next sweep.
// ctest-timeout: 180
#include "acquisition/Modbus_Port.h"
#include "acquisition/Worker_TCP.h"
#include "base/Clock.h"
#include "gui/MainWindow.h"
#include "gui/User_Prompt.h"
#include "tests/support/Modbus_Peer.h"
#include "tests/support/Smtp_Test_Peer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/gui/Screen_Fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QtTest>

using namespace TestSupport;

namespace {
// The simulated device and the refrigerator record must share this address, or the sweep would
// poll an address the simulator has no device for.
const QString SIM_ADDRESS = QStringLiteral("127.0.0.41");

// A standard refrigerator at 9.5 degrees with its high-temperature alarm word set.
QByteArray simulatorConfig() {
    // The temperature lies above the high limit, 9.5 against 8.0, but the alarm word is listed on
    // its own in alarm_words and is not worked out from these values here.
    QJsonObject a{{"on", true},  {"temperature", 9.5}, {"setpoint", 4.0},
                  {"high", 8.0}, {"low", 2.0},         {"door", 0}};
    QJsonObject device{{"address", SIM_ADDRESS},
                       {"kind", "direct"},
                       {"extended", true},
                       {"A", a},
                       {"alarm_words", QJsonArray{3014}}};
    return QJsonDocument(QJsonObject{{"devices", QJsonArray{device}}}).toJson();
}

// The timer stops first so that it triggers no further work, then each worker is told to stop, and
// the threads are waited for and deleted only after that.
void stopAcquisition(MainWindow &mw) {
    mw.Supervision().Cycle().Timer()->stop();
    for (Worker_TCP *w : mw.Supervision().Pool().tcp.workers)
        w->stop_flag = true;
    Wait_For(
        [&] {
            return mw.Supervision().Pool().tcp.finished_threads.size() ==
                   mw.Supervision().Pool().tcp.workers.size();
        },
        15000);
    for (QThread *t : mw.Supervision().Pool().tcp.threads) {
        // A QThread object must not be destroyed while its thread still runs, so the wait comes
        // before the delete.
        t->wait(5000);
        delete t;
    }
    // The list would otherwise keep pointers to the deleted threads.
    mw.Supervision().Pool().tcp.threads.clear();
}
} // namespace

class TestMailAlarmSweep : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void alarmMailWithinTheNextSweep_data();
    void alarmMailWithinTheNextSweep();
};

void TestMailAlarmSweep::initTestCase() {
    User_Prompt::Set_Automatic(true);
    Clock::Set_Period_Scale(0.1);
}

void TestMailAlarmSweep::alarmMailWithinTheNextSweep_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("alarmWords");
    QTest::newRow("english") << 0 << "Subject:ALARM"
                             << "HIGH TEMPERATURE";
    QTest::newRow("italian") << 1 << "Subject:ALLARME"
                             << "ALTA TEMPERATURA";
}

void TestMailAlarmSweep::alarmMailWithinTheNextSweep() {
    QFETCH(int, language);
    QFETCH(QString, subject);
    QFETCH(QString, alarmWords);

    Modbus_Peer sim;
    QVERIFY2(sim.Start(Source_Dir() + "/tools/device_simulator.py",
                       {"--config", "{config}", "--log", "{log}", "--port", "0"}, simulatorConfig()),
             qPrintable(sim.Error_Text()));
    // The simulator was started with port 0, which lets the system pick a free one. The port it
    // got has to be set before the worker is created and the polling starts.
    Modbus_Port::Set(sim.port());
    Smtp_Test_Peer smtp;
    QVERIFY(smtp.Start({"plain", "", "", "", {}, {}}));

    MainWindow mw;
    mw.Costruisci_Interfaccia();
    // The language is set here and again in the settings values below, so that the two places
    // agree.
    mw.Supervision().Data().settings.language_index = language;
    Settings_Values &s = mw.Supervision().Data().settings.values;
    s.nome_centrale = QStringLiteral("Hospital North");
    s.language_index = language;
    s.smtp_server_name = QStringLiteral("127.0.0.1");
    s.smtp_server_port = smtp.Port();
    s.smtp_type_connection = 0;
    s.smtp_user_name = QStringLiteral("monitor@hospital.test");
    s.email_1_active = 1;
    s.email_1_adress = QStringLiteral("ward@hospital.test");
    Screen_Fixture::Add_Room(mw, 1, QStringLiteral("Cold room"));
    Refrigerator_Record fridge = Screen_Fixture::Device(QStringLiteral("Fridge 7"), 1, 0, 0);
    fridge.id = 7;
    fridge.ip_address = SIM_ADDRESS;
    Screen_Fixture::Add_Device(mw, fridge);
    // The mail thread is started before the first poll, so that an alarm found early does not wait
    // for it.
    mw.Supervision().Mail_Thread()->start();
    mw.Reset_Gruppi();
    mw.Crea_Worker(0);
    mw.Supervision().Cycle().Set_State(Cycle_State(0));
    // Starting the timer comes last, once the room, the device and the worker exist.
    mw.Supervision().Cycle().Timer()->start(Clock::Period(50));

    // The first sweep finds the alarm and hands it over at its end; the mail must arrive before
    // the sweep after it has ended.
    QVERIFY(smtp.Wait_Deliveries(1, 60000));
    // The count is read right after the delivery was seen and before the acquisition is stopped: a
    // count up to 2 passes, 3 fails.
    QVERIFY2(mw.Supervision().Cycle().Sweeps() <= 2,
             qPrintable(QString::number(mw.Supervision().Cycle().Sweeps())));
    QVERIFY(!sim.Requests(SIM_ADDRESS).isEmpty());
    const Smtp_Delivery d = smtp.Deliveries().first();
    stopAcquisition(mw);

    QCOMPARE(d.to, QStringList{"ward@hospital.test"});
    QCOMPARE(d.Headers().mid(0, 3),
             (QStringList{"From:<monitor@hospital.test>", "To:<ward@hospital.test>", subject}));
    const QStringList body = d.Body();
    QCOMPARE(body.value(0), QStringLiteral("Hospital North"));
    // The summary line of the device, then the alarm's own text.
    QVERIFY2(body.value(1).contains(QLatin1String("Fridge 7")), qPrintable(body.join('\n')));
    // Unlike the check above, this is QStringList::contains: one whole line must equal the alarm
    // text, not merely hold it.
    QVERIFY2(body.mid(2).contains(alarmWords), qPrintable(body.join('\n')));
}

// The test builds a MainWindow, so it needs a full GUI application object.
QTEST_MAIN(TestMailAlarmSweep)
#include "tst_mail_alarm_sweep.moc"
