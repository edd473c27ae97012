/*
 * Receives MQTT messages in batches and acknowledges them to the broker only after the store
 * function has accepted them. Start prepares the client without connecting; Run then does
 * everything on the calling thread. Each round it connects if needed, reads packets, which makes
 * the library call On_Message to fill the batch, repeats the store until it succeeds, and lets
 * Flush send the queued PUBACKs.
 */
#include "ingest/Ingest_Connection.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QThread>
#include <mosquitto.h>
#include <poll.h>

namespace {
// Also bounds how long an idle Run takes to notice a stop.
constexpr int kPollMs = 200;
constexpr int kRetryStoreMs = 1000;
constexpr int kMaxBackoffS = 30;

// A closed or broken socket counts as readable too, so the read that follows reports the error.
bool readable(int socket, int timeoutMs) {
    pollfd p{socket, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) > 0;
}
} // namespace

Ingest_Connection::Ingest_Connection() {
    Mqtt_Client::Initialise_Library();
}

Ingest_Connection::~Ingest_Connection() {
    if (handle)
        mosquitto_destroy(handle);
}

// On failure the handle may already exist; the destructor frees it.
bool Ingest_Connection::Start(const Mqtt_Client::Options &o, const QString &subscription) {
    options = o;
    pattern = subscription;
    handle = mosquitto_new(o.client_id.toUtf8().constData(), o.clean_session, this);
    if (!handle) {
        error_text = QStringLiteral("the MQTT client cannot be made");
        return false;
    }
    // Nothing is written while a packet is read: the PUBACKs wait in the library's queue.
    mosquitto_threaded_set(handle, true);
    mosquitto_connect_callback_set(handle, &Ingest_Connection::On_Connect);
    mosquitto_message_callback_set(handle, &Ingest_Connection::On_Message);
    const int rc = Mqtt_Client::Apply_Options(handle, o);
    if (rc != MOSQ_ERR_SUCCESS) {
        error_text = Mqtt_Client::Library_Error(rc);
        return false;
    }
    return true;
}

bool Ingest_Connection::Connect_Now() {
    const int rc = ever_connected ? mosquitto_reconnect(handle)
                                  : mosquitto_connect(handle, options.host.toUtf8().constData(), options.port,
                                                      options.keepalive_s);
    // Set even after a failed attempt, because the library has stored the host by then and
    // mosquitto_reconnect can use it.
    ever_connected = true;
    if (rc == MOSQ_ERR_SUCCESS) {
        // Only the network connection stands at this point; the broker's answer comes later, in
        // On_Connect.
        backoff_s = 1;
        return Flush();
    }
    if (!announced_down)
        qWarning().noquote() << "broker" << options.host << options.port
                             << "cannot be reached:" << Mqtt_Client::Library_Error(rc) << "(retrying)";
    announced_down = true;
    return false;
}

void Ingest_Connection::Lost(int rc) {
    if (!announced_down)
        qWarning().noquote() << "broker connection lost:" << Mqtt_Client::Library_Error(rc);
    // The library has closed the socket; the reconnect drops what it still had queued, and the
    // broker sends those messages again.
    announced_down = true;
}

// Returns true once nothing is left to send. If the socket takes no more for now, it waits for
// room instead of spinning.
bool Ingest_Connection::Flush() {
    while (mosquitto_want_write(handle)) {
        const int rc = mosquitto_loop_write(handle, 1);
        if (rc != MOSQ_ERR_SUCCESS) {
            Lost(rc);
            return false;
        }
        if (!mosquitto_want_write(handle))
            break;
        pollfd p{mosquitto_socket(handle), POLLOUT, 0};
        if (p.fd < 0 || ::poll(&p, 1, kPollMs) < 0)
            return false;
    }
    return true;
}

// Returns false only when stopped with a batch the store has not accepted; its PUBACKs are then
// not sent.
bool Ingest_Connection::Run(const Store &store, const std::function<bool()> &stop) {
    QElapsedTimer sinceAttempt;
    bool attempted = false;
    while (!stop()) {
        int socket = mosquitto_socket(handle);
        if (socket < 0) {
            if (attempted && sinceAttempt.elapsed() < backoff_s * 1000) {
                QThread::msleep(kPollMs);
                continue;
            }
            attempted = true;
            sinceAttempt.start();
            if (!Connect_Now()) {
                // Waits grow from 1 to 2, 4, 8 and 16 seconds, then stay at 30, as 32 is over the
                // limit.
                backoff_s = qMin(backoff_s * 2, kMaxBackoffS);
                continue;
            }
            socket = mosquitto_socket(handle);
        }
        // Read what is there, up to a batch; each message read queues its PUBACK.
        if (socket >= 0 && readable(socket, kPollMs)) {
            // The first read may wait for data; further ones take only what has already arrived.
            do {
                const int rc = mosquitto_loop_read(handle, 1);
                if (rc != MOSQ_ERR_SUCCESS) {
                    Lost(rc);
                    break;
                }
                socket = mosquitto_socket(handle);
            } while (socket >= 0 && batch.size() < kBatch && readable(socket, 0));
        }
        if (!batch.isEmpty()) {
            while (!store(batch)) {
                if (stop())
                    return false;
                QThread::msleep(kRetryStoreMs);
            }
            batch.clear();
        }
        // Only now: the PUBACKs of what is committed, and the keepalive.
        if (mosquitto_socket(handle) >= 0 && Flush()) {
            // May queue a keepalive ping, which the Flush after it sends.
            const int rc = mosquitto_loop_misc(handle);
            if (rc != MOSQ_ERR_SUCCESS)
                Lost(rc);
            else
                Flush();
        }
    }
    if (mosquitto_socket(handle) >= 0) {
        mosquitto_disconnect(handle);
        Flush();
    }
    return true;
}

void Ingest_Connection::On_Connect(mosquitto *, void *self, int rc) {
    auto *c = static_cast<Ingest_Connection *>(self);
    if (rc != 0) {
        qWarning().noquote() << "broker refused the connection:" << mosquitto_connack_string(rc);
        c->announced_down = true;
        return;
    }
    c->announced_down = false;
    qInfo().noquote() << "connected to" << c->options.host << c->options.port << "- subscribing to"
                      << c->pattern;
    // Repeated on each connection. QoS 1 makes the broker expect a PUBACK for a message published
    // at that level.
    mosquitto_subscribe(c->handle, nullptr, c->pattern.toUtf8().constData(), 1);
}

// Copies topic and payload, since the library frees the message after the callback.
void Ingest_Connection::On_Message(mosquitto *, void *self, const mosquitto_message *m) {
    auto *c = static_cast<Ingest_Connection *>(self);
    c->batch.append(
        {QString::fromUtf8(m->topic), QByteArray(static_cast<const char *>(m->payload), m->payloadlen)});
}
