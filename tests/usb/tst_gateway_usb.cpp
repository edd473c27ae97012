// The gateway tool through hidapi's hidraw backend against a virtual USB gateway: run by
// tests/peers/hid_gateway_peer.py, which plays the device (see tests/CMakeLists.txt).
#include "Gateway_Report.h"
#include "Gateway_Tool.h"
#include "User_Prompt.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

QStringList writtenReports() {
    QFile f(qEnvironmentVariable("HID_PEER_WRITE_LOG"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

struct Group {
    QWidget dialog;
    QPushButton state{&dialog}, read{&dialog}, write{&dialog};
    QLineEdit ip{&dialog}, mask{&dialog}, router{&dialog};
    Gateway_Tool tool{{&dialog, &state, &read, &write, &ip, &mask, &router}};
    QString fields() const { return ip.text() + " / " + mask.text() + " / " + router.text(); }
};

} // namespace

class Tst_Gateway_Usb : public QObject {
    Q_OBJECT
private slots:
    void init() {
        User_Prompt::Set_Automatic(true);
        User_Prompt::Clear_Shown();
    }

    void gatewayFoundReadAndWritten() {
        Group g;
        g.tool.Start(0);
        QCOMPARE(g.state.text(), QString("Not Connected"));
        QVERIFY(!g.read.isEnabled());

        g.tool.Update_USB_Status();
        QCOMPARE(g.tool.gateway_connected, 1);
        QCOMPARE(g.tool.last_product_name, QString("NXG4710 RS485 Gateway"));
        QCOMPARE(g.state.text(), QString("Connected"));
        QVERIFY(g.read.isEnabled() && g.write.isEnabled() && g.ip.isEnabled() && g.mask.isEnabled());
        QCOMPARE(g.fields(), QString("192.168.1.199 / 255.255.255.0 / 192.168.1.1"));

        g.tool.Read_IP();
        QCOMPARE(writtenReports().value(0), QString(Gateway_Report::Build_Read_Request().toHex()));
        QCOMPARE(g.tool.hid_read_count, 64);
        QCOMPARE(g.fields(), QString("10.0.0.5 / 255.0.0.0 / 10.0.0.1"));
        QCOMPARE(User_Prompt::Shown(), QStringList{"Reading Completed|Done"});

        // The second reply is short: nothing in it is trusted and the fields stay.
        User_Prompt::Clear_Shown();
        g.tool.Read_IP();
        QCOMPARE(g.tool.hid_read_count, 10);
        QCOMPARE(g.tool.hid_wait_count, 250);
        QCOMPARE(g.fields(), QString("10.0.0.5 / 255.0.0.0 / 10.0.0.1"));
        QCOMPARE(User_Prompt::Shown(), QStringList{"USB Error|No reply from the gateway"});

        User_Prompt::Clear_Shown();
        g.ip.setText("192.168.001.020");
        g.mask.setText("255.255.255.000");
        g.router.setText("192.168.1.254");
        g.tool.Write_IP();
        QCOMPARE(writtenReports().size(), 3);
        QCOMPARE(writtenReports().last(), QString(Gateway_Report::Build_Write_Request(
                                                      {"192.168.1.20", "192.168.1.254", "255.255.255.0"})
                                                      .toHex()));
        QCOMPARE(User_Prompt::Shown(), QStringList{"Writing Completed|Done"});

        // A field that fails its check sends nothing.
        User_Prompt::Clear_Shown();
        g.mask.setText("255.0.255.0");
        g.tool.Write_IP();
        QCOMPARE(writtenReports().size(), 3);
        QCOMPARE(User_Prompt::Shown(), QStringList{"Subnet Mask Error|The Subnet Mask is not valid"});
    }

    void modelCodeAloneIsNotTheGateway() {
        Group g;
        g.tool.Start(2);
        g.tool.Update_USB_Status();
        QCOMPARE(g.tool.last_product_name, QString("NXG4710"));
        QCOMPARE(g.tool.gateway_connected, 0);
        QCOMPARE(g.state.text(), QString("Nicht verbunden"));
        QVERIFY(!g.read.isEnabled() && !g.write.isEnabled() && !g.ip.isEnabled());
    }

    void absentGatewayCannotBeOpened() {
        Group g;
        g.tool.Start(1);
        g.tool.Update_USB_Status();
        QCOMPARE(g.tool.gateway_connected, 0);
        QCOMPARE(g.state.text(), QString("Non Connesso"));
        g.tool.Read_IP();
        g.tool.Write_IP();
        QCOMPARE(User_Prompt::Shown(), QStringList({"USB Error|The gateway cannot be opened",
                                                    "USB Error|The gateway cannot be opened"}));
        QCOMPARE(g.fields(), QString("192.168.1.199 / 255.255.255.0 / 192.168.1.1"));
        QVERIFY(writtenReports().isEmpty());
    }
};

QTEST_MAIN(Tst_Gateway_Usb)
#include "tst_gateway_usb.moc"
