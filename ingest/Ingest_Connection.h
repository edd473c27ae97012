#pragma once

#include "notify/Mqtt_Client.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <functional>

struct mosquitto;
struct mosquitto_message;

// The ingest's subscription, whose acknowledgements wait for the database. libmosquitto queues the
// PUBACK of a QoS 1 message as it reads it; here the loop is our own (the library told that another
// thread drives it, so nothing is written while reading), and the queued PUBACKs go out only once
// the messages read with them are committed. A kill at any moment leaves every message that is not
// in the database in the broker's persistent session, to be delivered again; the database keys
// make a second delivery change nothing.
class Ingest_Connection {
public:
    struct Received {
        QString topic;
        QByteArray payload;
    };
    // Stores a batch in one go: true when it is committed, false when nothing of it was (it is
    // offered again a second later, and nothing more is read or acknowledged until it is in).
    using Store = std::function<bool(const QVector<Received> &)>;

    Ingest_Connection();
    ~Ingest_Connection();
    Ingest_Connection(const Ingest_Connection &) = delete;
    Ingest_Connection &operator=(const Ingest_Connection &) = delete;

    // False, with Error(), when the library refuses the options.
    bool Start(const Mqtt_Client::Options &options, const QString &pattern);
    // Connects (again, 1 s growing to 30 s, while the broker is away) and reads, stores and
    // acknowledges until `stop` says so; then disconnects cleanly. False when it stopped holding a
    // batch the database never took (those messages stay with the broker).
    bool Run(const Store &store, const std::function<bool()> &stop);
    QString Error() const { return error_text; }

    static constexpr int kBatch = 1000;

private:
    static void On_Connect(mosquitto *, void *self, int rc);
    static void On_Message(mosquitto *, void *self, const mosquitto_message *message);
    bool Connect_Now();
    void Lost(int rc);
    // Sends what the library has queued (PUBACKs, PINGREQ, SUBSCRIBE); false when the link broke.
    bool Flush();

    mosquitto *handle = nullptr;
    Mqtt_Client::Options options;
    QString pattern;
    QString error_text;
    QVector<Received> batch;
    bool ever_connected = false;
    bool announced_down = false;
    int backoff_s = 1;
};
