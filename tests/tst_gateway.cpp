// test-layer: core
// The gateway's USB reports and the check of the address fields, without a device.
#include "gateway/Gateway_Form.h"
#include "gateway/Gateway_Report.h"

#include <QtTest>

// Checks the bytes built for and read from a USB gateway, and the validation of typed addresses,
// by calling Gateway_Report and Gateway_Form directly with no device. Requests are compared byte
// by byte, and hand-built replies go through parsing and checking. Qt Test pairs a slot with the
// slot of the same name ending in _data and runs it once per row, so the column names there must
// match the QFETCH names. The tests share no state; each builds its own buffers, and the last one
// follows a form through normalising into a write request.
class Tst_Gateway : public QObject {
    Q_OBJECT
private slots:
    // The request is 65 bytes: command 1 at offset 2, IP at 6 to 9, router at 10 to 13, mask at 14
    // to 17, and zero elsewhere.
    void writeReportCarriesTheAddressesInOrder() {
        const QByteArray r = Gateway_Report::Build_Write_Request({"10.0.0.5", "10.0.0.1", "255.0.0.0"});
        QCOMPARE(r.size(), 65);
        QByteArray expected(65, '\0');
        expected[2] = 0x01;
        const quint8 body[] = {10, 0, 0, 5, 10, 0, 0, 1, 255, 0, 0, 0};
        for (int i = 0; i < 12; ++i)
            expected[6 + i] = char(body[i]);
        // Comparing the whole buffer as spaced hex also catches stray non-zero bytes outside the
        // addresses, and a failure prints readable bytes.
        QCOMPARE(r.toHex(' '), expected.toHex(' '));
    }

    void readRequestCarriesTheFixedValueLeastSignificantByteFirst() {
        const QByteArray r = Gateway_Report::Build_Read_Request();
        QCOMPARE(r.size(), 65);
        QCOMPARE(int(r.at(0)), 0);
        QCOMPARE(int(r.at(1)), 0);
        QCOMPARE(int(r.at(2)), 2);
        QCOMPARE(int(r.at(3)), 0);
        quint32 value = 0;
        // Walking from offset 7 down to 4 leaves the byte at 4 in the lowest eight bits. The
        // quint8 cast matters because a signed char of 0x80 or more would extend its sign and fill
        // the upper bits with ones.
        for (int i = 3; i >= 0; --i)
            value = (value << 8) | quint8(r.at(4 + i));
        QCOMPARE(value, Gateway_Report::Read_Request_Value);
        // After the eight bytes checked above, the remaining 65 - 8 = 57 must be zero.
        QCOMPARE(r.mid(8), QByteArray(57, '\0'));
    }

    void replyOfSixtyFourBytesGivesTheAddresses() {
        QByteArray reply(64, '\0');
        const quint8 body[] = {192, 168, 1, 199, 192, 168, 1, 1, 255, 255, 255, 0};
        // Reply offsets are one lower than in the 65-byte requests: the addresses start at 5 here
        // and at 6 there.
        for (int i = 0; i < 12; ++i)
            reply[5 + i] = char(body[i]);
        Gateway_Report::Addresses a;
        QVERIFY(Gateway_Report::Parse_Read_Reply(reply, &a));
        QCOMPARE(a.ip, QString("192.168.1.199"));
        QCOMPARE(a.router, QString("192.168.1.1"));
        QCOMPARE(a.mask, QString("255.255.255.0"));
    }

    void shortOrMissingReplyGivesNothing() {
        Gateway_Report::Addresses a{"keep", "keep", "keep"};
        QVERIFY(!Gateway_Report::Parse_Read_Reply(QByteArray(63, '\x01'), &a));
        QVERIFY(!Gateway_Report::Parse_Read_Reply(QByteArray(), &a));
        QCOMPARE(a.ip, QString("keep"));
    }

    void replyCheck_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("check");
        QTest::addColumn<QString>("reason"); // in Italian, the language of this table
        // Builds a 64-byte reply with the command at offset 1 and the three addresses from offset
        // 5. The default command, 2, is the one the read request carries, so a row passes another
        // value just to test that check.
        auto reply = [](QVector<int> ip, QVector<int> router, QVector<int> mask, int command = 2) {
            QByteArray r(64, '\0');
            r[1] = char(command);
            for (int i = 0; i < 4; ++i) {
                r[5 + i] = char(ip[i]);
                r[9 + i] = char(router[i]);
                r[13 + i] = char(mask[i]);
            }
            return r;
        };
        using C = Gateway_Report::Reply_Check;
        QTest::newRow("good") << reply({192, 168, 1, 199}, {192, 168, 1, 1}, {255, 255, 255, 0}) << int(C::Ok)
                              << "";
        QTest::newRow("a /30 link") << reply({10, 0, 0, 1}, {10, 0, 0, 2}, {255, 255, 255, 252}) << int(C::Ok)
                                    << "";
        QTest::newRow("63 bytes") << reply({10, 0, 0, 5}, {10, 0, 0, 1}, {255, 0, 0, 0}).left(63)
                                  << int(C::No_Reply) << "nessuna risposta";
        // The addresses are valid, so the command byte alone causes the rejection.
        QTest::newRow("answers a write") << reply({10, 0, 0, 5}, {10, 0, 0, 1}, {255, 0, 0, 0}, 1)
                                         << int(C::Other_Request) << "risponde a un'altra richiesta";
        QTest::newRow("all 0xFF") << QByteArray(64, '\xff') << int(C::Other_Request)
                                  << "risponde a un'altra richiesta";
        // The gateway is also outside this IP's network, so the row fixes that a bad IP is
        // reported ahead of a bad gateway.
        QTest::newRow("IP 0.0.0.0") << reply({0, 0, 0, 0}, {10, 0, 0, 1}, {255, 0, 0, 0}) << int(C::Bad_Ip)
                                    << QString::fromUtf8("l'IP 0.0.0.0 non è un indirizzo di host");
        QTest::newRow("IP 255.255.255.255")
            << reply({255, 255, 255, 255}, {10, 0, 0, 1}, {255, 0, 0, 0}) << int(C::Bad_Ip)
            << QString::fromUtf8("l'IP 255.255.255.255 non è un indirizzo di host");
        QTest::newRow("IP loopback") << reply({127, 0, 0, 1}, {127, 0, 0, 2}, {255, 0, 0, 0})
                                     << int(C::Bad_Ip)
                                     << QString::fromUtf8("l'IP 127.0.0.1 non è un indirizzo di host");
        QTest::newRow("IP is its network's broadcast")
            << reply({192, 168, 1, 255}, {192, 168, 1, 1}, {255, 255, 255, 0}) << int(C::Bad_Ip)
            << QString::fromUtf8("l'IP 192.168.1.255 non è un indirizzo di host");
        QTest::newRow("mask with a hole")
            << reply({10, 0, 0, 5}, {10, 0, 0, 1}, {255, 0, 255, 0}) << int(C::Bad_Mask)
            << QString::fromUtf8("la subnet mask 255.0.255.0 non è valida");
        QTest::newRow("mask 0.0.0.0") << reply({10, 0, 0, 5}, {10, 0, 0, 1}, {0, 0, 0, 0}) << int(C::Bad_Mask)
                                      << QString::fromUtf8("la subnet mask 0.0.0.0 non è valida");
        QTest::newRow("gateway in another network")
            << reply({10, 0, 0, 5}, {10, 1, 0, 1}, {255, 255, 0, 0}) << int(C::Gateway_Outside)
            << QString::fromUtf8("il gateway 10.1.0.1 è fuori dalla rete di 10.0.0.5 / 255.255.0.0");
        // The network matches here; an equal address gets the same result as one outside the
        // network.
        QTest::newRow("gateway is the IP")
            << reply({10, 0, 0, 5}, {10, 0, 0, 5}, {255, 0, 0, 0}) << int(C::Gateway_Outside)
            << QString::fromUtf8("il gateway 10.0.0.5 è fuori dalla rete di 10.0.0.5 / 255.0.0.0");
        QTest::newRow("gateway 0.0.0.0")
            << reply({10, 0, 0, 5}, {0, 0, 0, 0}, {255, 0, 0, 0}) << int(C::Gateway_Outside)
            << QString::fromUtf8("il gateway 0.0.0.0 è fuori dalla rete di 10.0.0.5 / 255.0.0.0");
        // A /32 network holds just the IP itself. The expected result is Gateway_Outside, so the
        // broadcast rule must not reject the IP first, even though it has no host bits.
        QTest::newRow("/32 leaves no room for a gateway")
            << reply({10, 0, 0, 5}, {10, 0, 0, 1}, {255, 255, 255, 255}) << int(C::Gateway_Outside)
            << QString::fromUtf8("il gateway 10.0.0.1 è fuori dalla rete di 10.0.0.5 / 255.255.255.255");
    }
    // A reply is trusted only when it answers the read and its addresses can be a gateway's.
    void replyCheck() {
        QFETCH(QByteArray, reply);
        QFETCH(int, check);
        QFETCH(QString, reason);
        Gateway_Report::Addresses a;
        const Gateway_Report::Reply_Check got = Gateway_Report::Check_Read_Reply(reply, &a);
        QCOMPARE(int(got), check);
        // The reasons quote addresses, so Check_Read_Reply has to fill them in even when it
        // rejects a reply for its contents. The last argument, 1, selects the Italian text.
        QCOMPARE(Gateway_Report::Describe(got, a, 1), reason);
    }

    void productString_data() {
        QTest::addColumn<QString>("product");
        QTest::addColumn<bool>("gateway");
        // The bare code is refused: a match needs the code at the start and at least one more
        // character, as the next rows show.
        QTest::newRow("model code alone") << "NXG4710" << false;
        QTest::newRow("model code and more") << "NXG4710 RS485 Gateway" << true;
        QTest::newRow("one more character") << "NXG4710A" << true;
        QTest::newRow("other product") << "USB Keyboard" << false;
        QTest::newRow("code later in the name") << "My NXG4710" << false;
        QTest::newRow("missing string") << QString() << false;
    }
    void productString() {
        QFETCH(QString, product);
        QFETCH(bool, gateway);
        QCOMPARE(Gateway_Report::Is_Gateway_Product(product), gateway);
    }

    void fieldCheck_data() {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("router");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("title"); // empty: accepted
        QTest::newRow("defaults") << "192.168.1.199"
                                  << "192.168.1.1"
                                  << "255.255.255.0"
                                  << "";
        // Groups padded to three digits are accepted.
        QTest::newRow("leading zeros") << "192.168.001.010"
                                       << "010.0.0.1"
                                       << "255.255.000.000"
                                       << "";
        // All three fields are wrong, and the title names the first in the order IP, gateway,
        // mask.
        QTest::newRow("all three bad: IP first") << "1.2.3"
                                                 << "x"
                                                 << "0.255.0.0"
                                                 << "IP Error";
        QTest::newRow("empty group in IP") << "192.168..1"
                                           << "192.168.1.1"
                                           << "255.255.255.0"
                                           << "IP Error";
        QTest::newRow("group above 255") << "192.168.1.256"
                                         << "192.168.1.1"
                                         << "255.255.255.0"
                                         << "IP Error";
        QTest::newRow("gateway before mask") << "10.0.0.5"
                                             << "10.0.0"
                                             << "255.0.255.0"
                                             << "Gateway Error";
        // A zero group followed by 255 breaks the run of leading one bits a mask must have.
        QTest::newRow("mask not contiguous") << "10.0.0.5"
                                             << "10.0.0.1"
                                             << "255.0.255.0"
                                             << "Subnet Mask Error";
        QTest::newRow("mask empty group") << "10.0.0.5"
                                          << "10.0.0.1"
                                          << "255..0.0"
                                          << "Subnet Mask Error";
        // The form accepts this mask with a gateway that the reply check would place outside the
        // network, so the form does not relate the fields to each other here.
        QTest::newRow("mask all ones") << "10.0.0.5"
                                       << "10.0.0.1"
                                       << "255.255.255.255"
                                       << "";
        QTest::newRow("mask all zeros") << "10.0.0.5"
                                        << "10.0.0.1"
                                        << "0.0.0.0"
                                        << "";
    }
    void fieldCheck() {
        QFETCH(QString, ip);
        QFETCH(QString, router);
        QFETCH(QString, mask);
        QFETCH(QString, title);
        const Gateway_Form::Error e = Gateway_Form{ip, router, mask}.Validate();
        QCOMPARE(e.title, title);
        // Title and text must agree; for an accepted form both are empty.
        const QMap<QString, QString> texts{{"", ""},
                                           {"IP Error", "The IP is not valid"},
                                           {"Gateway Error", "The Gateway is not valid"},
                                           {"Subnet Mask Error", "The Subnet Mask is not valid"}};
        QCOMPARE(e.text, texts.value(title));
    }

    void leadingZerosAreSentAsDecimal() {
        const Gateway_Form form{"192.168.001.010", "192.168.001.001", "255.255.255.000"};
        // Normalising comes before building the request. The IP starts at offset 6, so offsets 8
        // and 9 hold its last two groups: "001" gives 1 and "010" gives 10, where an octal reading
        // would give 8.
        const QByteArray r = Gateway_Report::Build_Write_Request(form.Normalised());
        QCOMPARE(quint8(r.at(8)), quint8(1));
        QCOMPARE(quint8(r.at(9)), quint8(10));
    }
};

// Runs the tests without creating an application object, so code needing an event loop or widgets
// cannot be tested here.
QTEST_APPLESS_MAIN(Tst_Gateway)
#include "tst_gateway.moc"
