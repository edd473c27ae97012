#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVector>
#include <condition_variable>
#include <mutex>
#include <set>

struct mosquitto;
struct mosquitto_message;

// One MQTT connection through libmosquitto, whose network loop runs on a thread of its own. What
// the loop reports (connected, lost, a PUBACK, a message) arrives as Qt signals in the thread
// that owns this object. The library resends what is in flight after a reconnect; a persistent
// session (clean session off) keeps the subscriptions across reconnects.
class Mqtt_Client : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString client_id;
        QString host;
        int port = 1883;
        bool tls = false;
        QString ca_file; // empty with TLS: the system's CA store
        QString username;
        QString password;
        QString will_topic; // empty: no last will
        QByteArray will_payload;
        bool will_retain = true;
        bool clean_session = false;
        int keepalive_s = 30;
        int max_inflight = 20;
    };

    explicit Mqtt_Client(QObject *parent = nullptr);
    ~Mqtt_Client() override; // Stop()

    // Connects in the background and keeps reconnecting (1 s, growing to 30 s) until Stop.
    // False, with Error(), when the library refuses the options.
    bool Start(const Options &options);
    bool Connected() const { return connected; }
    QString Error() const { return error_text; }

    // QoS 1. The message id, or -1 when the library refuses it now (no connection, say).
    int Publish(const QString &topic, const QByteArray &payload, bool retain);
    bool Subscribe(const QString &pattern);
    // Publishes `topic`/`payload` last (retained), waits up to `waitMs` for its PUBACK, then
    // disconnects cleanly (the broker sends no last will) and ends the network thread. Returns the
    // message ids acknowledged while it waited (their Acknowledged signals may never be seen).
    QVector<int> Stop(const QString &topic = QString(), const QByteArray &payload = QByteArray(),
                      int waitMs = 2000);

    // What every connection of this program sets from the options: login, TLS, last will, the
    // messages in flight. A libmosquitto error code.
    static int Apply_Options(mosquitto *handle, const Options &options);
    static QString Library_Error(int rc);
    static void Initialise_Library();

signals:
    void Connection_Up();
    void Connection_Down(QString why);
    void Acknowledged(int mid);
    void Message_Arrived(QString topic, QByteArray payload);

private:
    static void On_Connect(mosquitto *, void *self, int rc);
    static void On_Disconnect(mosquitto *, void *self, int rc);
    static void On_Publish(mosquitto *, void *self, int mid);
    static void On_Message(mosquitto *, void *self, const mosquitto_message *message);

    mosquitto *handle = nullptr;
    bool connected = false;
    bool running = false;
    QString error_text;
    // The last message's PUBACK, awaited by Stop on this thread while the loop runs on its own.
    std::mutex final_mutex;
    std::condition_variable final_acked;
    std::set<int> acked_mids;
    int final_mid = -1;
    bool stopping = false;
};
