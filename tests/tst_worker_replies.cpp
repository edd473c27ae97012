// test-layer: core
// Replies the acquisition workers must not take for what they are not: late replies to repeated
// requests, stale and foreign transactions, byte counts other than asked, wrong MBAP lengths.
// Against our device simulator (late replies) and scripted devices in the test's own thread.
// ctest-timeout: 180
#include "acquisition/Modbus_Port.h"
#include "acquisition/Worker_PROBE.h"
#include "acquisition/Worker_RTU.h"
#include "acquisition/Worker_TCP.h"
#include "base/Clock.h"
#include "base/Direct_Words.h"
#include "tests/support/Modbus_Peer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Worker_Harness.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <functional>

using TestSupport::Wait_For;

namespace {
constexpr double kScale = 0.15; // periods of the scripted-device tests

QByteArray json(const QJsonObject &o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}
// Our device simulator playing one device; every worker connects to its port.
bool startSimulator(Modbus_Peer &sim, const QJsonObject &device) {
    if (!sim.Start(TestSupport::Source_Dir() + "/tools/device_simulator.py",
                   {"--config", "{config}", "--log", "{log}", "--port", "0"},
                   json({{"devices", QJsonArray{device}}})))
        return false;
    Modbus_Port::Set(sim.port());
    return true;
}
// The periods of one test at another scale than the suite's.
struct Period_Scale {
    explicit Period_Scale(double scale) { Clock::Set_Period_Scale(scale); }
    ~Period_Scale() { Clock::Set_Period_Scale(kScale); }
};

// A function-3 reply with the given transaction; `extra` registers beyond `regs` make the byte
// count larger than asked while staying consistent with the bytes sent.
QByteArray registerReply(quint16 transaction, quint8 unit, const QVector<quint16> &regs) {
    QByteArray r;
    const int n = regs.size() * 2;
    r.append(char(transaction >> 8)).append(char(transaction & 0xFF)).append(2, '\0');
    r.append(char((3 + n) >> 8)).append(char((3 + n) & 0xFF));
    r.append(char(unit)).append(char(0x03)).append(char(n));
    for (quint16 v : regs)
        r.append(char(v >> 8)).append(char(v & 0xFF));
    return r;
}
// Registers first..first+count-1, each holding its own number plus `offset`.
QVector<quint16> numbered(int first, int count, int offset = 0) {
    QVector<quint16> v;
    for (int r = first; r < first + count; ++r)
        v << quint16(r + offset);
    return v;
}

// A Modbus TCP device in the test's own thread that answers as the test scripts it, for the
// replies no regular server writes. It records every request with its connection.
class Scripted_Device {
public:
    struct Request {
        int connection;
        quint16 transaction;
        quint8 unit;
        quint16 first, count;
    };
    std::function<QByteArray(const Request &)> answer;
    QList<Request> requests;

    bool Listen(const QString &host) {
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *c = server.nextPendingConnection()) {
                const int number = ++connections;
                QObject::connect(c, &QTcpSocket::readyRead, c, [this, c, number] {
                    buffers[c] += c->readAll();
                    QByteArray &b = buffers[c];
                    while (b.size() >= 12) {
                        const QByteArray f = b.left(12);
                        b.remove(0, 12);
                        Request r{number, quint16((quint8(f[0]) << 8) | quint8(f[1])), quint8(f[6]),
                                  quint16((quint8(f[8]) << 8) | quint8(f[9])),
                                  quint16((quint8(f[10]) << 8) | quint8(f[11]))};
                        requests << r;
                        c->write(answer(r));
                    }
                });
                QObject::connect(c, &QTcpSocket::disconnected, c, [this, c] {
                    buffers.remove(c);
                    ++disconnections;
                    c->deleteLater();
                });
            }
        });
        return server.listen(QHostAddress(host), 0);
    }
    quint16 Port() const { return server.serverPort(); }
    // "<first> <count>" of each request, in order.
    QStringList Sends() const {
        QStringList l;
        for (const Request &r : requests)
            l << QString("%1 %2").arg(r.first).arg(r.count);
        return l;
    }
    int disconnections = 0;

private:
    QTcpServer server;
    QHash<QTcpSocket *, QByteArray> buffers;
    int connections = 0;
};
} // namespace

class TestWorkerReplies : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Clock::Set_Period_Scale(kScale); }

    void lateRepliesKeepEveryBlock();
    void lateGatewayRepliesOfARepeatAreDiscarded();
    void transactionsCountUpAndMatchTheirReplies();
    void byteCountLargerThanAsked_data();
    void byteCountLargerThanAsked();
    void gatewayLengthFieldIsNotExamined();
};

// A controller whose every reply comes a quarter after the request period, sweep after sweep:
// each reply is still that of its own block.
void TestWorkerReplies::lateRepliesKeepEveryBlock() {
    Period_Scale scale(0.5); // request periods 600 / 700 ms, the pause before a repeat 500 ms
    const QJsonObject a{{"on", true}, {"temperature", 5.1}, {"high", 8.0}, {"low", 2.0}, {"door", 0}};
    const QJsonObject b{{"on", true}, {"temperature", -19.4}, {"high", -15.0}, {"low", -25.0}, {"door", 1}};
    const QJsonObject device{{"address", "127.0.0.31"}, {"kind", "direct"}, {"A", a}, {"B", b},
                             {"fault", "slow"},         {"delay_ms", 875}};
    Modbus_Peer sim;
    QVERIFY2(startSimulator(sim, device), qPrintable(sim.Error_Text()));

    Worker_Harness h;
    auto *w = new Worker_TCP(0, "127.0.0.31", 0);
    h.attach(w);
    for (int sweep = 1; sweep <= 2; ++sweep) {
        w->start_flag = 1;
        QVERIFY(h.results(sweep));
        QCOMPARE(h.events.last(), QString("data"));
        QCOMPARE(w->words.signedWord(3000), qint16(51));   // extended block: A
        QCOMPARE(w->words.signedWord(3001), qint16(-194)); // extended block: B
        QCOMPARE(w->words.signedWord(1999), qint16(-194)); // B block
        QCOMPARE(w->words.word(2075), quint16(1));
        QCOMPARE(w->words.signedWord(999), qint16(51)); // A block
        QCOMPARE(w->words.word(1075), quint16(0));
        QCOMPARE(w->words.word(1078), quint16(1));
        QVERIFY(Wait_For([&] { return sim.Lines().count("127.0.0.31 disconnect") == sweep; }, 5000));
    }
    // Each late reply came in during the pause before its repeat, so none was sent.
    const QStringList one{"1 3000 41", "1 1999 80", "1 999 80"};
    QCOMPARE(sim.Requests("127.0.0.31"), one + one);
}

// Replies so late that every request of a gateway unit is repeated: the late reply to the first
// send answers the step, the one to its repeat arrives while the next step is under way and,
// although it has the size of that step's reply, it is not taken for it.
void TestWorkerReplies::lateGatewayRepliesOfARepeatAreDiscarded() {
    Period_Scale scale(1.0); // request period 1500 ms, pause 1000 ms, repeat period 1000 ms
    const QJsonObject unit{{"unit", 7},         {"temperature", 3.5}, {"setpoint", 4.0}, {"word_9", 0x0009},
                           {"word_10", 0x000A}, {"word_11", 0x000B},  {"fault", "slow"}, {"delay_ms", 3000}};
    const QJsonObject device{{"address", "127.0.0.32"}, {"kind", "gateway"}, {"units", QJsonArray{unit}}};
    Modbus_Peer sim;
    QVERIFY2(startSimulator(sim, device), qPrintable(sim.Error_Text()));

    Worker_Harness h;
    auto *w = new Worker_RTU(0, "127.0.0.32", 0, 7);
    h.attach(w);
    w->start_flag = 1;
    QVERIFY(Wait_For([&] { return !h.events.isEmpty(); }, 20000));
    QCOMPARE(h.events, QStringList{"data"});
    QCOMPARE(sim.Requests("127.0.0.32"), (QStringList{"7 3 3", "7 3 3", "7 9 3", "7 9 3"}));
    QCOMPARE(w->temperature, 3.5f);
    QCOMPARE(w->setpoint, 4.0f);
    // Not registers 3 to 5 of the stale step-1 reply.
    QCOMPARE(w->word_9, quint16(0x0009));
    QCOMPARE(w->word_10, quint16(0x000A));
    QCOMPARE(w->word_11, quint16(0x000B));
}

// A device that follows each reply with a stale copy of the previous one and with a reply to a
// transaction never sent: only the reply carrying the request's own identifier counts.
void TestWorkerReplies::transactionsCountUpAndMatchTheirReplies() {
    Scripted_Device device;
    quint16 previous = 0;
    QVector<quint16> previousRegs;
    device.answer = [&](const Scripted_Device::Request &r) {
        const QVector<quint16> regs = numbered(r.first, r.count);
        QByteArray out = registerReply(r.transaction, r.unit, regs);
        if (!previousRegs.isEmpty()) {
            QVector<quint16> stale = previousRegs;
            stale.resize(r.count); // the size of this step's reply, the data of the last one
            out += registerReply(previous, r.unit, stale);
        }
        out += registerReply(quint16(r.transaction + 100), r.unit, numbered(r.first, r.count, 7));
        previous = r.transaction;
        previousRegs = regs;
        return out;
    };
    QVERIFY(device.Listen("127.0.0.33"));
    Modbus_Port::Set(device.Port());

    Worker_Harness h;
    auto *w = new Worker_TCP(0, "127.0.0.33", 0);
    h.attach(w);
    for (int sweep = 1; sweep <= 2; ++sweep) {
        previousRegs.clear();
        w->start_flag = 1;
        QVERIFY(h.results(sweep));
        QCOMPARE(h.events.last(), QString("data"));
        for (int reg : {3000, 3040, 1999, 2075, 2078, 999, 1075, 1078})
            QCOMPARE(w->words.word(reg), quint16(reg));
        QVERIFY(Wait_For([&] { return device.disconnections == sweep; }, 5000));
    }
    QList<QPair<int, int>> ids;
    for (const Scripted_Device::Request &r : device.requests)
        ids << qMakePair(r.connection, int(r.transaction));
    const QList<QPair<int, int>> expected{{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}};
    QCOMPARE(ids, expected);
}

void TestWorkerReplies::byteCountLargerThanAsked_data() {
    QTest::addColumn<int>("model");
    QTest::addColumn<QStringList>("sends");
    QTest::newRow("direct: step 1") << 0 << QStringList{"3000 41", "3000 41", "3000 41"};
    QTest::newRow("gateway") << 3 << QStringList{"3 3", "3 3", "3 3"};
    QTest::newRow("probe") << 4 << QStringList{"10 2", "10 2", "10 2"};
}

// Two bytes more than asked, consistent with the bytes sent: no reply of the step, whatever it
// holds, so three sends and then the error signal.
void TestWorkerReplies::byteCountLargerThanAsked() {
    QFETCH(int, model);
    QFETCH(QStringList, sends);
    Scripted_Device device;
    device.answer = [](const Scripted_Device::Request &r) {
        return registerReply(r.transaction, r.unit, numbered(r.first, r.count + 1));
    };
    QVERIFY(device.Listen("127.0.0.34"));
    Modbus_Port::Set(device.Port());

    Worker_Harness h;
    h.attach_model(model, "127.0.0.34", 7);
    h.worker->start_flag = 1;
    QVERIFY(h.results(1));
    QVERIFY(Wait_For([&] { return device.disconnections == 1; }, 5000));
    QCOMPARE(h.events, QStringList{"error"});
    QCOMPARE(device.Sends(), sends);
    if (model == 0)
        QCOMPARE(static_cast<Worker_TCP *>(h.worker)->words.word(3000), Direct_Words::kInvalid);
}

// Gateways that write a length field smaller or larger than their reply are understood by the
// byte count, as soon as the reply's bytes are in.
void TestWorkerReplies::gatewayLengthFieldIsNotExamined() {
    Scripted_Device device;
    device.answer = [](const Scripted_Device::Request &r) {
        QByteArray out = registerReply(r.transaction, r.unit, {1480, 1555, 0});
        out[4] = char(r.first == 3 ? 0x00 : 0x01); // step 1: length 3, step 2: length 259
        out[5] = char(0x03);
        return out;
    };
    QVERIFY(device.Listen("127.0.0.35"));
    Modbus_Port::Set(device.Port());

    Worker_Harness h;
    auto *w = new Worker_RTU(0, "127.0.0.35", 0, 7);
    h.attach(w);
    w->start_flag = 1;
    QVERIFY(h.results(1));
    QCOMPARE(h.events, QStringList{"data"});
    QCOMPARE(device.Sends(), (QStringList{"3 3", "9 3"}));
    QCOMPARE(w->setpoint, -4.0f);
    QCOMPARE(w->temperature, 3.5f);
    QCOMPARE(w->word_9, quint16(1480));
}

QTEST_MAIN(TestWorkerReplies)
#include "tst_worker_replies.moc"
