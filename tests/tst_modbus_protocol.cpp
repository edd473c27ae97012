// test-layer: core
// Request frames, reply checks and decoding of the three device kinds, byte for byte.
#include "acquisition/Direct_Protocol.h"
#include "acquisition/Gateway_Protocol.h"
#include "acquisition/Modbus_Frame.h"
#include "acquisition/Modbus_Transactions.h"
#include "acquisition/Probe_Protocol.h"

#include <QtTest>

namespace {
// A function-3 reply: MBAP (transaction 0, protocol 0, length), unit, function, byte count, registers.
QByteArray reply(quint8 unit, const QVector<quint16> &regs, quint8 function = 0x03) {
    QByteArray r;
    // The byte count is a single byte, so this helper can describe at most 127 registers; the
    // largest block used here has 81.
    const int n = regs.size() * 2;
    // The MBAP length counts what follows it: unit, function, byte count and data. Three registers
    // give n = 6, length 9 and a frame of 6 + 9 = 15 bytes.
    const int length = 3 + n;
    r.append(char(0)).append(char(0)).append(char(0)).append(char(0));
    r.append(char(length >> 8)).append(char(length & 0xFF));
    r.append(char(unit)).append(char(function)).append(char(n));
    // Modbus sends the high byte first: 0x1001 goes out as 10 01.
    for (quint16 v : regs)
        r.append(char(v >> 8)).append(char(v & 0xFF));
    return r;
}
// Registers whose value tells their offset: 0x1000 + k.
QVector<quint16> ramp(int count) {
    QVector<quint16> v;
    // In a reply to direct step 1, which starts at register 3000, register 3040 thus holds 0x1028.
    // A word taken from the wrong place shows by its value.
    for (int k = 0; k < count; ++k)
        v.append(quint16(0x1000 + k));
    return v;
}
QByteArray exceptionReply(quint8 unit) {
    // Function 3 with the high bit set, then the exception code; nine bytes in all and no byte
    // count. The header goes through fromHex because its zero bytes would end a C string.
    return QByteArray::fromHex("000000000003") + char(unit) + "\x83\x02";
}
} // namespace

// Works on byte arrays alone, with no socket or device. Most checks are tables: the _data slot
// lists frames with the expected answer and the slot of the same name runs once per row.
class TestModbusProtocol : public QObject {
    Q_OBJECT
private slots:
    void requestFrames_data();
    void requestFrames();
    void replyLength_data();
    void replyLength();
    void transactionStamp();
    void transactionsOfTheStep();
    void directReplyCheck_data();
    void directReplyCheck();
    void directKeptWords();
    void gatewayReplyCheck_data();
    void gatewayReplyCheck();
    void gatewayDecoding_data();
    void gatewayDecoding();
    void probeReplyCheck_data();
    void probeReplyCheck();
    void probeDecoding_data();
    void probeDecoding();
};

// Each request is 12 bytes: transaction 0, protocol 0, length 6, unit, function 3, first register
// and number of registers. Direct step 1 reads 41 registers from 3000 (0x0bb8, 0x0029), step 2
// reads 80 from 1999 (0x07cf) and step 3 reads 80 from 999 (0x03e7).
void TestModbusProtocol::requestFrames_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("direct step 1") << Direct_Protocol::Request(1)
                                   << QByteArray::fromHex("0000000000060103"
                                                          "0bb80029");
    QTest::newRow("direct step 2") << Direct_Protocol::Request(2)
                                   << QByteArray::fromHex("0000000000060103"
                                                          "07cf0050");
    QTest::newRow("direct step 3") << Direct_Protocol::Request(3)
                                   << QByteArray::fromHex("0000000000060103"
                                                          "03e70050");
    // The unit is the caller's. Step 1 reads registers 3 to 5, step 2 registers 9 to 11.
    QTest::newRow("gateway unit 7 step 1") << Gateway_Protocol::Request(7, 1)
                                           << QByteArray::fromHex("0000000000060703"
                                                                  "00030003");
    QTest::newRow("gateway unit 7 step 2") << Gateway_Protocol::Request(7, 2)
                                           << QByteArray::fromHex("0000000000060703"
                                                                  "00090003");
    // The unit field is one byte, so only the low byte of the address is sent: 300 - 256 = 44 =
    // 0x2c. 255 still fits and goes out as ff.
    QTest::newRow("gateway mb_address 300 is unit 44")
        << Gateway_Protocol::Request(Gateway_Protocol::Unit_Id(300), 1)
        << QByteArray::fromHex("0000000000062c03"
                               "00030003");
    QTest::newRow("gateway mb_address 255") << Gateway_Protocol::Request(Gateway_Protocol::Unit_Id(255), 2)
                                            << QByteArray::fromHex("000000000006ff03"
                                                                   "00090003");
    // Two registers from register 10, from unit 1.
    QTest::newRow("probe") << Probe_Protocol::Request()
                           << QByteArray::fromHex("0000000000060103"
                                                  "000a0002");
}

void TestModbusProtocol::requestFrames() {
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, expected);
    // Compared as spaced hex text, so a failure prints the bytes in readable form.
    QCOMPARE(frame.toHex(' '), expected.toHex(' '));
}

void TestModbusProtocol::replyLength_data() {
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<int>("length");
    // The byte count is at index 8, so eight bytes cannot tell the length yet; 0 means that more
    // has to be read.
    QTest::newRow("byte count not in yet") << reply(1, {250, 0}).left(8) << 0;
    // Nine bytes are enough to know the length before the data is in: 9 + byte count 4 = 13.
    QTest::newRow("probe reply, first segment only") << reply(1, {250, 0}).left(9) << 13;
    // An exception reply has its code at index 8. Taken as a byte count, the 2 would give 11 and
    // the reader would wait for two bytes that never come.
    QTest::newRow("exception reply") << exceptionReply(1) << 9;
    // The buffer holds 11 + 13 = 24 bytes; only the first frame's 9 + 2 are reported.
    QTest::newRow("two frames: the first one counts") << reply(1, {1}) + reply(1, {2, 3}) << 11;
    QByteArray mbapSaysSix = reply(7, {1, 2, 3});
    // By this length the frame would end after 6 + 6 = 12 bytes, cutting off the last register and
    // a half; the byte count 6 gives 9 + 6 = 15.
    mbapSaysSix[5] = char(6);
    QTest::newRow("MBAP length 6 on a 15-byte reply: the byte count frames it") << mbapSaysSix << 15;
    QByteArray mbapSaysMore = reply(7, {1, 2, 3});
    // Turns the length 9 into 0x0109 = 265. A reader going by it would wait for 271 bytes.
    mbapSaysMore[4] = char(1);
    QTest::newRow("MBAP length beyond the reply: the byte count frames it") << mbapSaysMore << 15;
}

void TestModbusProtocol::replyLength() {
    QFETCH(QByteArray, buffer);
    QFETCH(int, length);
    QCOMPARE(Modbus_Frame::Reply_Length(buffer), length);
}

void TestModbusProtocol::transactionStamp() {
    // Only bytes 0 and 1 change; the rest of the frame stays as listed.
    QByteArray frame = Direct_Protocol::Request(2);
    // The number is written into the frame in place, high byte first.
    Modbus_Frame::Set_Transaction(frame, 0x1234);
    QCOMPARE(frame.toHex(' '), QByteArray::fromHex("1234000000060103"
                                                   "07cf0050")
                                   .toHex(' '));
    QCOMPARE(Modbus_Frame::Transaction(frame), quint16(0x1234));
    Modbus_Frame::Set_Transaction(frame, 0xFFFF);
    QCOMPARE(Modbus_Frame::Transaction(frame), quint16(0xFFFF));
    // The fallback 0 is a number that belongs to no step, as the next test shows, so such a
    // fragment cannot pass as an answer.
    QCOMPARE(Modbus_Frame::Transaction(QByteArray("\x01")), quint16(0)); // too short to carry one
}

void TestModbusProtocol::transactionsOfTheStep() {
    Modbus_Transactions t;
    t.Connection_Opened();
    // An open connection alone has no step: nothing has been sent that could be answered.
    QCOMPARE(t.Of_Current_Step(0), false);
    // Step 1 sent, then repeated twice: any of its three sends may answer it.
    QCOMPARE(t.Next_Send(true), quint16(1));
    // `false` marks a repeat. It gets a number of its own, while the earlier numbers of the step
    // stay valid, so a slow reply to the first send still counts.
    QCOMPARE(t.Next_Send(false), quint16(2));
    QCOMPARE(t.Next_Send(false), quint16(3));
    for (quint16 id : {1, 2, 3})
        QVERIFY(t.Of_Current_Step(id));
    QVERIFY(!t.Of_Current_Step(0)); // what every frame carried before
    QVERIFY(!t.Of_Current_Step(4)); // not sent yet
    // Step 2: the step-1 sends no longer answer anything.
    QCOMPARE(t.Next_Send(true), quint16(4));
    // Passing true started a new step, so a late reply to step 1 can no longer be mistaken for
    // step 2 data.
    for (quint16 id : {1, 2, 3})
        QVERIFY(!t.Of_Current_Step(id));
    QVERIFY(t.Of_Current_Step(4));
    QCOMPARE(t.Next_Send(false), quint16(5));
    // The range now runs from the step's first send, 4, to its latest, 5.
    QVERIFY(t.Of_Current_Step(4) && t.Of_Current_Step(5));
    // A new connection counts from 1 again and has no step under way.
    t.Connection_Opened();
    // 4 is left over from the old connection; 1 is the next number to be given out but has not
    // been sent yet.
    QVERIFY(!t.Of_Current_Step(4) && !t.Of_Current_Step(1));
    QCOMPARE(t.Next_Send(true), quint16(1));
}

void TestModbusProtocol::directReplyCheck_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("valid");
    // 41 registers make 9 + 82 = 91 bytes and 80 make 9 + 160 = 169. Most rejected frames below
    // are one of these with a single thing changed.
    const QByteArray step1 = reply(1, ramp(41));
    const QByteArray step2 = reply(1, ramp(80));
    QTest::newRow("step 1, 41 registers (91 bytes)") << step1 << 1 << true;
    QTest::newRow("step 2, 80 registers (169 bytes)") << step2 << 2 << true;
    QTest::newRow("step 3, 80 registers") << step2 << 3 << true;
    QTest::newRow("wrong unit") << reply(2, ramp(41)) << 1 << false;
    QTest::newRow("exception 0x83") << exceptionReply(1) << 1 << false;
    QTest::newRow("function 0x04") << reply(1, ramp(41), 0x04) << 1 << false;
    QByteArray countTooBig = step1;
    // 84 instead of 82, with only 82 data bytes behind it.
    countTooBig[8] = char(84);
    QTest::newRow("byte count says more than there is") << countTooBig << 1 << false;
    QTest::newRow("one byte missing") << step1.left(90) << 1 << false;
    // The length must match exactly, so a surplus byte is refused just like a missing one.
    QTest::newRow("one byte extra") << step1 + '\0' << 1 << false;
    // Consistent in itself, but register 3040 is at offset 40 and needs the 41st register.
    QTest::newRow("step 1 with 40 registers: too short for register 3040")
        << reply(1, ramp(40)) << 1 << false;
    QTest::newRow("steps 2/3 with 79 registers: too short for base + 79") << reply(1, ramp(79)) << 3 << false;
    // Both blocks are correct frames from the right unit. Only the number of registers tells that
    // they answer another step; steps 2 and 3 have the same size and cannot be told apart this
    // way.
    QTest::newRow("step 2 answered with the step-1 block") << step1 << 2 << false;
    QTest::newRow("step 1 answered with an 80-register block") << step2 << 1 << false;
    // More than was asked for is refused too, even if byte count and size agree: 84 bytes are not
    // 82.
    QTest::newRow("step 1, byte count two larger and consistent") << reply(1, ramp(42)) << 1 << false;
    QTest::newRow("step 3, byte count two larger and consistent") << reply(1, ramp(81)) << 3 << false;
    // Changes one byte each in the transaction, protocol and length fields. The check looks past
    // them; matching the transaction to the step is the business of Modbus_Transactions.
    QByteArray otherHeader = step1;
    otherHeader[0] = char(0x12);
    otherHeader[3] = char(0x05);
    otherHeader[5] = char(0x01);
    QTest::newRow("transaction, protocol and MBAP length are not examined") << otherHeader << 1 << true;
}

void TestModbusProtocol::directReplyCheck() {
    QFETCH(QByteArray, frame);
    QFETCH(int, step);
    QFETCH(bool, valid);
    QCOMPARE(Direct_Protocol::Check_Reply(frame, step), valid);
    // Ties the sizes used in the table to the number of registers each step really asks for.
    QCOMPARE(Direct_Protocol::Register_Count(step), step == 1 ? 41 : 80);
}

// Feeds all three steps into one set of words and checks which registers are kept and that each
// value comes from its own offset.
void TestModbusProtocol::directKeptWords() {
    Direct_Words words;
    Direct_Protocol::Keep(reply(1, ramp(41)), 1, words);
    Direct_Protocol::Keep(reply(1, ramp(80)), 2, words);
    Direct_Protocol::Keep(reply(1, ramp(80)), 3, words);

    // The kept part of the 41 registers from 3000 to 3040; the last one is why a reply with 40
    // registers is refused.
    const QVector<int> step1{3000, 3001, 3002, 3003, 3004, 3005, 3014, 3016,
                             3018, 3020, 3026, 3036, 3038, 3039, 3040};
    // Registers of the block that starts at 999. The B block keeps the same offsets 1000 higher,
    // so 1003 has its counterpart at 2003.
    const QVector<int> blockA{999,  1003, 1007, 1008, 1023, 1025, 1033, 1037, 1038, 1039,
                              1042, 1043, 1044, 1052, 1054, 1055, 1056, 1075, 1078};
    for (int reg : step1)
        QCOMPARE(words.word(reg), quint16(0x1000 + reg - 3000));
    for (int reg : blockA) {
        // The offset counts from 999: register 1078 is at offset 79 and must hold 0x104F, the last
        // word of an 80-register reply.
        QCOMPARE(words.word(reg), quint16(0x1000 + reg - 999));
        // Step 2 starts at 1999, so the counterpart has the same offset and, with the same ramp,
        // the same value.
        QCOMPARE(words.word(reg + 1000), quint16(0x1000 + reg - 999));
    }
    // Registers read but not kept stay invalid.
    for (int reg : {3006, 3015, 3037, 1000, 1077, 2000, 2077})
        QCOMPARE(words.word(reg), Direct_Words::kInvalid);

    // An invalid reply to step 2 marks exactly the B block's words invalid.
    Direct_Protocol::Invalidate(2, words);
    // 1999 and 2078 are the first and last kept registers of the B block. The two checks after
    // them show that the words of steps 3 and 1 are untouched.
    QCOMPARE(words.word(1999), Direct_Words::kInvalid);
    QCOMPARE(words.word(2078), Direct_Words::kInvalid);
    QCOMPARE(words.word(999), quint16(0x1000));
    QCOMPARE(words.word(3040), quint16(0x1000 + 40));

    // The extended block's absence marker and a signed temperature survive as raw words.
    Direct_Words marker;
    QVector<quint16> regs = ramp(41);
    regs[0] = 0xFFFF;
    regs[1] = 0xFF38; // -20.0 degrees
    Direct_Protocol::Keep(reply(1, regs), 1, marker);
    QCOMPARE(marker.word(3000), quint16(0xFFFF));
    // Temperatures are in tenths of a degree: 0xFF38 is 65336, and as a signed word 65336 - 65536
    // = -200.
    QCOMPARE(marker.signedWord(3001), qint16(-200));
}

// A gateway step asks for three registers, so a valid reply has 9 + 6 = 15 bytes, carries the byte
// count 6 and comes from the unit that was addressed.
void TestModbusProtocol::gatewayReplyCheck_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("unit");
    QTest::addColumn<bool>("valid");
    QTest::newRow("three registers from the unit") << reply(7, {1770, 1800, 0}) << 7 << true;
    QTest::newRow("another unit") << reply(8, {1770, 1800, 0}) << 7 << false;
    // The unit expected in the reply is the reduced one that went out in the request, not the
    // configured address.
    QTest::newRow("unit 44 answers for mb_address 300") << reply(44, {1, 2, 3}) << 44 << true;
    QTest::newRow("exception 0x83") << exceptionReply(7) << 7 << false;
    QTest::newRow("14 bytes: word 11 missing") << reply(7, {1, 2, 3}).left(14) << 7 << false;
    // 13 bytes do contain the two words that step 1 is decoded from, so a check of the minimum
    // size alone would let the frame through.
    QTest::newRow("two registers, count 4: enough bytes to decode step 1, still garbage")
        << reply(7, {1770, 1800}) << 7 << false;
    QTest::newRow("byte count two larger and consistent") << reply(7, {1770, 1800, 0, 0}) << 7 << false;
    QByteArray wrongCount = reply(7, {1, 2, 3});
    wrongCount[8] = char(0x40);
    QTest::newRow("byte count 0x40 on six bytes") << wrongCount << 7 << false;
    QByteArray wrongLength = reply(7, {1, 2, 3});
    wrongLength[4] = char(0x01);
    // The length now reads 0x0123 = 291 instead of 9, and the frame is still accepted, in line
    // with Reply_Length, which goes by the byte count.
    wrongLength[5] = char(0x23);
    QTest::newRow("MBAP length is not compared") << wrongLength << 7 << true;
}

void TestModbusProtocol::gatewayReplyCheck() {
    QFETCH(QByteArray, frame);
    QFETCH(int, unit);
    QFETCH(bool, valid);
    QCOMPARE(Gateway_Protocol::Check_Reply(frame, quint8(unit)), valid);
}

// The scale is (raw - 1520) / 10: 1770 gives 250 / 10 = 25.0 and 1320 gives -20.0. The raw word is
// unsigned, so 0xFFFF gives 64015 / 10 = 6401.5 and not a value just below -152.
void TestModbusProtocol::gatewayDecoding_data() {
    QTest::addColumn<int>("raw");
    QTest::addColumn<float>("degrees");
    QTest::newRow("1520 is zero") << 1520 << 0.0f;
    QTest::newRow("0 is -152") << 0 << -152.0f;
    QTest::newRow("1770 is 25.0") << 1770 << 25.0f;
    QTest::newRow("1320 is -20.0") << 1320 << -20.0f;
    QTest::newRow("0xFFFF is 6401.5") << 0xFFFF << 6401.5f;
}

void TestModbusProtocol::gatewayDecoding() {
    QFETCH(int, raw);
    QFETCH(float, degrees);
    QCOMPARE(Gateway_Protocol::Decode_Temperature(quint16(raw)), degrees);

    // Register 4 of step 1 is the temperature, register 3 the set point.
    Gateway_Protocol::Values v;
    // Step 1 starts at register 3, so the first word is the set point: (1480 - 1520) / 10 = -4.0.
    // None of the rows uses 1480 as the temperature, so swapped registers would be noticed.
    Gateway_Protocol::Decode(reply(3, {1480, quint16(raw), 9}), 1, v);
    QCOMPARE(v.temperature, degrees);
    QCOMPARE(v.setpoint, -4.0f);
}

// A probe reply has to hold exactly the two registers asked for: byte count 4 and 13 bytes in all,
// from unit 1.
void TestModbusProtocol::probeReplyCheck_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("valid");
    QTest::newRow("two registers") << reply(1, {250, 0}) << true;
    QTest::newRow("one register, count 2: consistent but not what was asked") << reply(1, {250}) << false;
    QTest::newRow("three registers, count 6") << reply(1, {250, 0, 0}) << false;
    QTest::newRow("another unit") << reply(2, {250, 0}) << false;
    QTest::newRow("exception 0x83") << exceptionReply(1) << false;
    QByteArray countMismatch = reply(1, {250, 0});
    // Says 2 while four data bytes follow.
    countMismatch[8] = char(2);
    QTest::newRow("byte count mismatch") << countMismatch << false;
    // Half a register: count 1 and one data byte agree with each other, but there is no whole word
    // to decode.
    QByteArray tenBytes = reply(1, {250}).left(10);
    tenBytes[8] = char(1);
    QTest::newRow("10 bytes matching their count") << tenBytes << false;
}

void TestModbusProtocol::probeReplyCheck() {
    QFETCH(QByteArray, frame);
    QFETCH(bool, valid);
    QCOMPARE(Probe_Protocol::Check_Reply(frame), valid);
}

// Unlike the gateway's, the probe's word is signed: 0xFF9C is 65436 - 65536 = -100. 0x7FFF and
// 0x8000 are the two ends of the range.
void TestModbusProtocol::probeDecoding_data() {
    QTest::addColumn<int>("raw");
    QTest::addColumn<int>("value");
    QTest::newRow("0xFF9C is -100") << 0xFF9C << -100;
    QTest::newRow("0x7FFF is 32767") << 0x7FFF << 32767;
    QTest::newRow("0x8000 is -32768") << 0x8000 << -32768;
    QTest::newRow("250") << 250 << 250;
}

void TestModbusProtocol::probeDecoding() {
    QFETCH(int, raw);
    QFETCH(int, value);
    // The value is the first register; the 0x1234 in the second must not influence it.
    QCOMPARE(int(Probe_Protocol::Decode(reply(1, {quint16(raw), 0x1234}))), value);
}

// No application object is needed, as nothing here uses widgets, timers or an event loop.
QTEST_APPLESS_MAIN(TestModbusProtocol)
#include "tst_modbus_protocol.moc"
