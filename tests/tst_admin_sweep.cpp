// End to end: on a site without rooms, a room and one device of each model are added through the
// admin settings' buttons and the room and device dialogs; when the admin settings close, the
// cycle rebuilds its workers and the next sweep polls every new device on the device simulator.
// After a restart the room and the devices are there as they were added.
// ctest-timeout: 240
#include "acquisition/Modbus_Port.h"
#include "base/Clock.h"
#include "gui/Dialog_1_Partenza.h"
#include "gui/Dialog_Add_Refrigerator.h"
#include "gui/Dialog_Settings_Admin.h"
#include "gui/Dialog_add_Room.h"
#include "gui/MainWindow.h"
#include "gui/User_Prompt.h"
#include "tests/support/Modbus_Peer.h"
#include "tests/support/Sqlite_Fixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/gui/Dialog_Driver.h"
#include "tests/support/gui/Screen_Fixture.h"
#include "tests/support/gui/Start_Up_Sequence.h"

#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

using namespace TestSupport;

namespace {
// Takes the real main window from a site with no rooms to five devices under one room, first by
// filling in its dialogs and then by letting the cycle poll them. The JSON built here decides
// which loopback addresses the simulator answers on, and the test's own device table has to name
// the same addresses and the same gateway unit. The simulator starts first because its port must
// be known before the window exists. After a sweep the tree, the workers, the simulator's request
// log and each device's state are compared, and a second window then reads the same database file.
QByteArray simulatorConfig() {
    // Each reading sits inside its own limits (4.0 between 2.0 and 8.0, and -19.0 between -25.0
    // and -15.0 below), because the test later expects every device to be in the normal state.
    const QJsonObject a{{"on", true}, {"temperature", 4.0}, {"setpoint", 4.0}, {"high", 8.0}, {"low", 2.0}};
    const QJsonObject b{
        {"on", true}, {"temperature", -19.0}, {"setpoint", -20.0}, {"high", -15.0}, {"low", -25.0}};
    QJsonArray devices;
    devices.append(QJsonObject{{"address", "127.0.0.81"}, {"kind", "direct"}, {"extended", true}, {"A", a}});
    devices.append(
        QJsonObject{{"address", "127.0.0.82"}, {"kind", "direct"}, {"extended", true}, {"A", a}, {"B", b}});
    devices.append(
        QJsonObject{{"address", "127.0.0.83"}, {"kind", "direct"}, {"extended", true}, {"A", a}, {"B", b}});
    // Unit 17 is the number typed as the device's MB address, and the request log is later
    // searched for it.
    devices.append(QJsonObject{
        {"address", "127.0.0.84"},
        {"kind", "gateway"},
        {"units", QJsonArray{QJsonObject{{"unit", 17}, {"temperature", -18.0}, {"setpoint", -20.0}}}}});
    // The probe gets no limits here: they are typed into the device dialog as -5 and -20.5, and
    // -10.0 lies between them.
    devices.append(QJsonObject{{"address", "127.0.0.85"}, {"kind", "probe"}, {"temperature", -10.0}});
    return QJsonDocument(QJsonObject{{"devices", devices}}).toJson();
}

} // namespace

class TestAdminSweep : public QObject {
    Q_OBJECT
private slots:
    void addedDevicesArePolledAndStay();
};

void TestAdminSweep::addedDevicesArePolledAndStay() {
    // Declared before the simulator and the window, so it is destroyed after both and the
    // directory outlives whatever still uses the database file.
    QTemporaryDir dir;
    QVERIFY(QDir::setCurrent(dir.path()));
    User_Prompt::Set_Automatic(true);
    Clock::Set_Period_Scale(0.03);
    const QString db = dir.filePath("Database_Corvalenti_v3.sqlite");
    QVERIFY(Sqlite_Fixture::Create_Current_Database(db, 0, "x"));

    Modbus_Peer sim;
    QVERIFY2(sim.Start(Source_Dir() + "/tools/device_simulator.py",
                       {"--config", "{config}", "--log", "{log}", "--port", "0"}, simulatorConfig()),
             qPrintable(sim.Error_Text()));
    // The simulator was started with port 0, which leaves the choice to the system, so the number
    // must be read back from the running peer.
    Modbus_Port::Set(sim.port());

    auto w = std::make_unique<MainWindow>();
    Run_Start_Up(*w);
    QVERIFY(w->isVisible());
    // With an empty registry at the start, the later count of five can only come from the devices
    // added here.
    QVERIFY(w->Supervision().Data().registry.isEmpty());

    // An empty text means that the dialog's field is left as it stands; high decides for low as
    // well, so the two are given together.
    struct New_Device {
        int model;
        const char *name, *ip, *mb, *high, *low;
    };
    const QVector<New_Device> added{{0, "Standard", "127.0.0.81", "", "", ""},
                                    {1, "Combined", "127.0.0.82", "", "", ""},
                                    {2, "Blood bank", "127.0.0.83", "", "", ""},
                                    {3, "Bus unit", "127.000.000.084", "17", "", ""},
                                    {4, "Probe", "127.0.0.85", "", "-5", "-20,5"}};

    // The cycle stops for the settings as the toolbar's gear stops it; the admin dialog opens on
    // top, its buttons lead to the room and device dialogs.
    w->Supervision().Cycle().Timer()->stop();
    Dialog_Settings_Admin *admin = w->dialog_Settings_Admin;
    // The first lambda opens a dialog and the second works in it. The runs nest, so the room and
    // device dialogs are handled while the admin dialog is still open.
    const Dialog_Driver::Result adminRun = Dialog_Driver::Run<Dialog_Settings_Admin>(
        [&] { w->Lanch_Dialogo_Settings_Admin(); },
        [&](Dialog_Settings_Admin *a) {
            // The room comes first because the devices are expected beneath it in the tree.
            const Dialog_Driver::Result room = Dialog_Driver::Run<Dialog_add_Room>(
                [&] { QTest::mouseClick(a->pushButton_Add_Room, Qt::LeftButton); },
                [&](Dialog_add_Room *d) {
                    Dialog_Driver::Type_Into(d->lineEdit_Name_room, "Cold room");
                    QTest::mouseClick(d->pushButton_OK, Qt::LeftButton);
                });
            // A failing check here returns from this lambda only; the test function goes on to the
            // checks on the admin run.
            QVERIFY(room.shown && !room.stayed_open);
            for (const New_Device &n : added) {
                const Dialog_Driver::Result dev = Dialog_Driver::Run<Dialog_Add_Refrigerator>(
                    [&] { QTest::mouseClick(a->pushButton_Add_Refrigerator, Qt::LeftButton); },
                    [&](Dialog_Add_Refrigerator *d) {
                        d->comboBox_Refrigerator_model->setCurrentIndex(n.model);
                        Dialog_Driver::Type_Into(d->fields.lineEdit_Nome_Frigo, n.name);
                        Dialog_Driver::Type_Into(d->fields.lineEdit_DescrizioneFrigo, "added");
                        Dialog_Driver::Type_Into(d->fields.lineEdit_IP_Adress, n.ip);
                        if (*n.mb)
                            Dialog_Driver::Type_Into(d->fields.lineEdit_MB_Adress, n.mb);
                        if (*n.high) {
                            Dialog_Driver::Type_Into(d->fields.lineEdit_High_limit_Probe, n.high);
                            Dialog_Driver::Type_Into(d->fields.lineEdit_Low_Limit_Probe, n.low);
                        }
                        QTest::mouseClick(d->pushButton_OK, Qt::LeftButton);
                    });
                QVERIFY2(dev.shown && !dev.stayed_open, n.name);
            }
            QVERIFY(admin->ready_flag);
            // Leaving with Cancel does not take the additions back: the tree and registry checks
            // that follow still find all of them.
            QTest::mouseClick(a->pushButton_Cancel, Qt::LeftButton);
        });
    QVERIFY(adminRun.shown && !adminRun.stayed_open);
    // An empty list shows that no prompt came up while the devices were added.
    QCOMPARE(User_Prompt::Shown(), QStringList{});
    const QStringList tree{"Cold room",
                           "  Standard|added|STANDARD",
                           "  Combined|added|COMBINED",
                           "  Blood bank|added|BLOOD BANK",
                           "  Bus unit|added|RTU",
                           "  Probe|added|PROBE"};
    QCOMPARE(Screen_Fixture::Tree_Rows(w->TREE), tree);
    QCOMPARE(w->Supervision().Data().registry.size(), 5);

    // The next sweep polls each of them: every direct controller, the unit behind the gateway,
    // the probe.
    const int sweeps = w->Supervision().Cycle().Sweeps();
    QVERIFY(Wait_For(
        [&] {
            return w->Supervision().Cycle().Sweeps() >= sweeps + 1 &&
                   int(w->Supervision().Cycle().State()) <= 1;
        },
        60000));
    // Only the sum over the three pools is fixed, one worker for each device.
    QCOMPARE(w->Supervision().Pool().tcp.workers.size() + w->Supervision().Pool().rtu.workers.size() +
                 w->Supervision().Pool().probe.workers.size(),
             5);
    // The gateway's address is left out, since a request to it proves little without the unit
    // number checked next.
    for (const char *host : {"127.0.0.81", "127.0.0.82", "127.0.0.83", "127.0.0.85"})
        QVERIFY2(!sim.Requests(host).isEmpty(), host);
    // The anchor and the trailing space let only unit 17 match, not 117 or 170.
    QVERIFY2(!sim.Requests("127.0.0.84").filter(QRegularExpression("^17 ")).isEmpty(),
             qPrintable(sim.Lines().join('\n')));
    for (const Refrigerator_Record &d : w->Supervision().Data().registry.devices)
        QVERIFY2(d.status == STATE_NORMAL, qPrintable(d.name + QString::number(d.status)));
    // Index 4 is the probe, added last; -20.5 is exact in binary, so comparing for equality holds.
    QCOMPARE(w->Supervision().Data().registry[4].low_limit, -20.5f);

    // Restart: the same room and devices come back from the file.
    w.reset();
    // The old window was reset beforehand, because assigning directly would build the second one
    // while the first still existed.
    w = std::make_unique<MainWindow>();
    w->Costruisci_Interfaccia();
    w->Verifica_Iniziale_DB();
    QCOMPARE(Screen_Fixture::Tree_Rows(w->TREE), tree);
    // Row 3, counted from zero, is the bus unit; if it were missing, value() would give an empty
    // list and the comparison would fail instead of crashing.
    QCOMPARE(
        Sqlite_Fixture::Rows(db, "SELECT ID, IPADRESS, MB_ADRESS, PROBE_HIGH, PROBE_LOW FROM Refrigerator")
            .value(3),
        (QStringList{"4", "127.0.0.84", "17", "0.0", "0.0"}));
    w->Chiudi_Database();
}

QTEST_MAIN(TestAdminSweep)
#include "tst_admin_sweep.moc"
