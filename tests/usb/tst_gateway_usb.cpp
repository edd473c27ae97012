// The gateway tool through hidapi's hidraw backend against a virtual USB gateway: run by
// tests/peers/hid_gateway_peer.py, which plays the device (see tests/CMakeLists.txt).
#include "gateway/Gateway_Report.h"
#include "gui/Dialog_Settings_Admin.h"
#include "gui/Gateway_Tool.h"
#include "gui/User_Prompt.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Drives the admin dialog's gateway controls against the played device and checks both sides: what
// the operator sees (button text and colour, fields, prompts) and the reports the peer logged as
// hex. A test builds its own Group, polls once by calling Update_USB_Status itself, then presses
// buttons or calls the tool. The peer answers in a fixed order, so adding, removing or moving a
// press shifts every later expectation. The log is read afresh on each call, one report per line,
// and a log that cannot be opened gives an empty list.
QStringList writtenReports() {
    QFile f(qEnvironmentVariable("HID_PEER_WRITE_LOG"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

// The admin dialog's "RTU/TCP" group, opened in a language; the test presses its buttons.
struct Group {
    explicit Group(int language) { dialog.Prepara_Dialogo(Settings_Values(), language); }
    // Must stay the first member: the references below are bound in declaration order from this
    // dialog's pointers, before the constructor body calls Prepara_Dialogo. The dialog's own
    // constructor therefore has to create the tool and the widgets.
    Dialog_Settings_Admin dialog;
    Gateway_Tool &tool = *dialog.gateway_tool;
    QPushButton &state = *dialog.pushButton_NXG4710_Stato;
    QPushButton &read = *dialog.pushButton_Leggi_IP_NXG;
    QPushButton &write = *dialog.pushButton_Scrivi_IP_NXG;
    QLineEdit &ip = *dialog.lineEdit_RTUTCP_IP;
    QLineEdit &mask = *dialog.lineEdit_RTUTCP_Subnetmask;
    QLineEdit &router = *dialog.lineEdit_RTUTCP_Gateway;
    // The order is IP, mask, router, unlike Build_Write_Request, which takes the router before the
    // mask.
    QString fields() const { return ip.text() + " / " + mask.text() + " / " + router.text(); }
    // A disabled button ignores the click, so a poll has to find the gateway before a press has
    // any effect.
    void press(QPushButton &b) { QTest::mouseClick(&b, Qt::LeftButton); }
};

// The indicator's colour as drawn: the mean of a strip near its top edge, clear of the text.
QColor drawnColour(QWidget &w) {
    const QImage image = w.grab().toImage();
    long r = 0, g = 0, b = 0, n = 0;
    // Only the middle half of the row is sampled, which leaves out the side borders: a width of
    // 100 gives x from 25 to 74.
    for (int x = image.width() / 4; x < image.width() * 3 / 4; ++x) {
        const QColor c = image.pixelColor(x, 5);
        r += c.red();
        g += c.green();
        b += c.blue();
        ++n;
    }
    // An image too narrow to sample leaves n at 0; the invalid colour returned then has zero
    // components and fails the callers' range checks.
    return n ? QColor(int(r / n), int(g / n), int(b / n)) : QColor();
}

// With GATEWAY_SHOTS set to a directory, the group is saved there as a picture.
void shot(Dialog_Settings_Admin &dialog, const QString &name) {
    const QString dir = qEnvironmentVariable("GATEWAY_SHOTS");
    if (dir.isEmpty())
        return;
    // The dialog has to be shown and given time to lay itself out before the grab. It stays open
    // afterwards, so the caller hides it.
    dialog.show();
    QTest::qWait(200);
    dialog.findChild<QWidget *>("groupBox")->grab().save(dir + "/" + name);
}

} // namespace

// Qt Test runs init before each private slot below. The log counts expected (3, 9 and none) are
// totals for one test, so each test needs its own peer run with an empty log.
class Tst_Gateway_Usb : public QObject {
    Q_OBJECT
private slots:
    void init() {
        User_Prompt::Set_Automatic(true);
        // Prompts pile up in one list and the tests compare the whole list, so one left from an
        // earlier step would break the next comparison.
        User_Prompt::Clear_Shown();
    }

    void gatewayFoundReadAndWritten() {
        Group g(0);
        QVERIFY(g.tool.usb_timer.isActive());
        // No poll has run yet, so the state is still the initial one although the device is
        // already there.
        QCOMPARE(g.state.text(), QString("Not Connected"));
        QVERIFY(!g.read.isEnabled());
        // The indicator is never enabled, and shows its state's colour all the same.
        QVERIFY(!g.state.isEnabled());
        const QColor absent = drawnColour(g.state);
        // Ranges are used because the mean takes in whatever shading the style draws; on failure
        // the measured colour is printed.
        QVERIFY2(absent.red() > 120 && absent.green() < 60 && absent.blue() < 60, qPrintable(absent.name()));
        shot(g.dialog, "gateway_not_connected.png");

        g.tool.Update_USB_Status();
        QCOMPARE(g.tool.gateway_connected, 1);
        QCOMPARE(g.tool.last_product_name, QString("NXG4710 RS485 Gateway"));
        QCOMPARE(g.state.text(), QString("Connected"));
        QVERIFY(!g.state.isEnabled());
        const QColor present = drawnColour(g.state);
        QVERIFY2(present.green() > 100 && present.red() < 60 && present.blue() < 60,
                 qPrintable(present.name()));
        shot(g.dialog, "gateway_connected.png");
        g.dialog.hide();
        QVERIFY(g.read.isEnabled() && g.write.isEnabled() && g.ip.isEnabled() && g.mask.isEnabled());
        // Connecting does not read the addresses: these are the values the dialog was prepared
        // with, the same ones seen when no gateway is present.
        QCOMPARE(g.fields(), QString("192.168.1.199 / 255.255.255.0 / 192.168.1.1"));

        g.press(g.read);
        // value(0) yields an empty string for an empty log, so a missing report fails the
        // comparison instead of stopping on an index check.
        QCOMPARE(writtenReports().value(0), QString(Gateway_Report::Build_Read_Request().toHex()));
        QCOMPARE(g.tool.hid_read_count, 64);
        QCOMPARE(g.fields(), QString("10.0.0.5 / 255.0.0.0 / 10.0.0.1"));
        QCOMPARE(User_Prompt::Shown(), QStringList{"Reading Completed|Done"});

        // The second reply is short: nothing in it is trusted and the fields stay.
        User_Prompt::Clear_Shown();
        g.press(g.read);
        QCOMPARE(g.tool.hid_read_count, 10);
        QCOMPARE(g.tool.hid_wait_count, 250);
        QCOMPARE(g.fields(), QString("10.0.0.5 / 255.0.0.0 / 10.0.0.1"));
        QCOMPARE(User_Prompt::Shown(), QStringList{"USB Error|No reply from the gateway"});

        User_Prompt::Clear_Shown();
        // The padded octets must be read as decimal and sent without padding: 020 becomes 20, not
        // octal 16.
        g.ip.setText("192.168.001.020");
        g.mask.setText("255.255.255.000");
        g.router.setText("192.168.1.254");
        g.press(g.write);
        // Two reads and one write: the read that got the short reply was sent as well.
        QCOMPARE(writtenReports().size(), 3);
        QCOMPARE(writtenReports().last(), QString(Gateway_Report::Build_Write_Request(
                                                      {"192.168.1.20", "192.168.1.254", "255.255.255.0"})
                                                      .toHex()));
        QCOMPARE(User_Prompt::Shown(), QStringList{"Writing Completed|Done"});

        // A field that fails its check sends nothing.
        User_Prompt::Clear_Shown();
        // The mask's one bits are not contiguous, as the zero octet is followed by 255, so the
        // write stops before the device is used.
        g.mask.setText("255.0.255.0");
        g.press(g.write);
        QCOMPARE(writtenReports().size(), 3);
        QCOMPARE(User_Prompt::Shown(), QStringList{"Subnet Mask Error|The Subnet Mask is not valid"});

        // Closing the dialog must end the polling and forget the connection.
        g.dialog.reject();
        QCOMPARE(g.tool.gateway_connected, 0);
        QVERIFY(!g.tool.usb_timer.isActive());
    }

    // Each bad reply of the peer (--replies numbered,garbage,ff,ip0,ipff,mask,outside) is refused
    // with its reason and the fields stay; writes that moved 10 and 0 of their 65 bytes failed.
    void badRepliesAreRefused() {
        Group g(0);
        g.tool.Update_USB_Status();
        QCOMPARE(g.tool.gateway_connected, 1);
        const QString fields = g.fields();
        const QStringList expected{
            "USB Error|Invalid reply from the gateway: it answers another request",
            "USB Error|Invalid reply from the gateway: it answers another request",
            "USB Error|Invalid reply from the gateway: it answers another request",
            "USB Error|Invalid reply from the gateway: IP 0.0.0.0 is not a host address",
            "USB Error|Invalid reply from the gateway: IP 255.255.255.255 is not a host address",
            "USB Error|Invalid reply from the gateway: subnet mask 255.0.255.0 is not valid",
            "USB Error|Invalid reply from the gateway: gateway 10.1.0.1 is outside the network of 10.0.0.5 / "
            "255.255.0.0"};
        for (const QString &message : expected) {
            User_Prompt::Clear_Shown();
            g.press(g.read);
            // The reply has its full length, so the refusal comes from its content and not from
            // the length check the short reply met.
            QCOMPARE(g.tool.hid_read_count, 64);
            QCOMPARE(User_Prompt::Shown(), QStringList{message});
            QCOMPARE(g.fields(), fields);
        }
        // A write counts as done only when all 65 bytes moved: hidapi wants a report number byte
        // ahead of the 64 data bytes. Zero bytes moved is a failure too, although it is not a
        // negative error code.
        for (const char *moved : {"10", "0"}) {
            User_Prompt::Clear_Shown();
            g.press(g.write);
            QCOMPARE(g.tool.hid_write_result, QString(moved).toInt());
            QCOMPARE(
                User_Prompt::Shown(),
                QStringList{
                    QString("USB Error|Writing to the gateway failed: %1 of 65 bytes written").arg(moved)});
        }
        // Seven reads and two writes; the writes reported as failed still appear in the log.
        QCOMPARE(writtenReports().size(), 9);
    }

    void modelCodeAloneIsNotTheGateway() {
        Group g(2);
        g.tool.Update_USB_Status();
        // The device was seen and its name kept, but without the rest of the product name it is
        // not accepted.
        QCOMPARE(g.tool.last_product_name, QString("NXG4710"));
        QCOMPARE(g.tool.gateway_connected, 0);
        QCOMPARE(g.state.text(), QString("Nicht verbunden"));
        QVERIFY(!g.read.isEnabled() && !g.write.isEnabled() && !g.ip.isEnabled());
    }

    void absentGatewayCannotBeOpened() {
        Group g(1);
        g.tool.Update_USB_Status();
        QCOMPARE(g.tool.gateway_connected, 0);
        QCOMPARE(g.state.text(), QString("Non Connesso"));
        // As when the gateway is pulled out between the poll and a click.
        g.tool.Read_IP();
        g.tool.Write_IP();
        QCOMPARE(User_Prompt::Shown(), QStringList({"USB Error|The gateway cannot be opened",
                                                    "USB Error|The gateway cannot be opened"}));
        QCOMPARE(g.fields(), QString("192.168.1.199 / 255.255.255.0 / 192.168.1.1"));
        QVERIFY(writtenReports().isEmpty());
    }
};

// Creates the QApplication that the widgets need. The moc file is included after it because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(Tst_Gateway_Usb)
#include "tst_gateway_usb.moc"
