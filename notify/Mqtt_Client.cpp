/*
 * Turns libmosquitto's callbacks into Qt signals. Start makes the handle, registers the callbacks,
 * applies the options, starts the network thread and then connects. The static callbacks run on
 * that thread and post their work to the owner's thread, leaving handle, connected and error_text
 * to it; during Stop, On_Publish collects ids instead. What both threads touch, namely acked_mids,
 * final_mid and stopping, is guarded by final_mutex.
 */
#include "notify/Mqtt_Client.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>
#include <chrono>
#include <mosquitto.h>

QString Mqtt_Client::Library_Error(int rc) {
    // MOSQ_ERR_ERRNO points to the system's errno, which is per thread and soon overwritten, so
    // On_Disconnect calls this before it posts to the other thread.
    return rc == MOSQ_ERR_ERRNO ? QString::fromLocal8Bit(strerror(errno))
                                : QString::fromUtf8(mosquitto_strerror(rc));
}

void Mqtt_Client::Initialise_Library() {
    // A function-local static is initialised exactly once, even when several threads get here
    // together.
    static const int once = [] {
        mosquitto_lib_init();
        return 0;
    }();
    (void)once;
}

Mqtt_Client::Mqtt_Client(QObject *parent) : QObject(parent) {
    Initialise_Library();
}

Mqtt_Client::~Mqtt_Client() {
    Stop();
}

bool Mqtt_Client::Start(const Options &o) {
    Stop();
    handle = mosquitto_new(o.client_id.toUtf8().constData(), o.clean_session, this);
    if (!handle) {
        error_text = QStringLiteral("the MQTT client cannot be made");
        return false;
    }
    mosquitto_connect_callback_set(handle, &Mqtt_Client::On_Connect);
    mosquitto_disconnect_callback_set(handle, &Mqtt_Client::On_Disconnect);
    mosquitto_publish_callback_set(handle, &Mqtt_Client::On_Publish);
    mosquitto_message_callback_set(handle, &Mqtt_Client::On_Message);
    mosquitto_reconnect_delay_set(handle, 1, 30, true);
    // libmosquitto wants login, TLS and last will in place before the connect, since they shape
    // how the connection opens.
    int rc = Apply_Options(handle, o);
    if (rc == MOSQ_ERR_SUCCESS)
        rc = mosquitto_loop_start(handle);
    if (rc != MOSQ_ERR_SUCCESS) {
        error_text = Library_Error(rc);
        mosquitto_destroy(handle);
        handle = nullptr;
        return false;
    }
    running = true;
    // A broker that is not there yet is no failure: the loop keeps trying.
    rc = mosquitto_connect_async(handle, o.host.toUtf8().constData(), o.port, o.keepalive_s);
    // Start still returns true; the text stays in Error() until the outcome of a later connect
    // replaces or clears it.
    if (rc != MOSQ_ERR_SUCCESS) {
        error_text = Library_Error(rc);
        qDebug().noquote() << "--- MQTT connect to" << o.host << o.port << "failed:" << error_text
                           << "(retrying)";
    }
    return true;
}

int Mqtt_Client::Apply_Options(mosquitto *h, const Options &o) {
    mosquitto_max_inflight_messages_set(h, unsigned(o.max_inflight));
    int rc = MOSQ_ERR_SUCCESS;
    if (!o.username.isEmpty())
        rc = mosquitto_username_pw_set(h, o.username.toUtf8().constData(),
                                       o.password.isEmpty() ? nullptr : o.password.toUtf8().constData());
    if (rc == MOSQ_ERR_SUCCESS && o.tls) {
        if (o.ca_file.isEmpty()) {
            mosquitto_int_option(h, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
            // mosquitto_tls_set wants a CA file or directory named even when the system's store is
            // switched on, so the directory is passed as well.
            rc = mosquitto_tls_set(h, nullptr, "/etc/ssl/certs", nullptr, nullptr, nullptr);
        } else {
            rc =
                mosquitto_tls_set(h, o.ca_file.toLocal8Bit().constData(), nullptr, nullptr, nullptr, nullptr);
        }
    }
    if (rc == MOSQ_ERR_SUCCESS && !o.will_topic.isEmpty())
        rc = mosquitto_will_set(h, o.will_topic.toUtf8().constData(), o.will_payload.size(),
                                o.will_payload.constData(), 1, o.will_retain);
    return rc;
}

int Mqtt_Client::Publish(const QString &topic, const QByteArray &payload, bool retain) {
    // connected changes only when the event posted by On_Connect is run, so until the owner's
    // event loop has handled it this returns -1 even on a live connection.
    if (!handle || !connected)
        return -1;
    int mid = 0;
    const int rc = mosquitto_publish(handle, &mid, topic.toUtf8().constData(), payload.size(),
                                     payload.constData(), 1, retain);
    return rc == MOSQ_ERR_SUCCESS ? mid : -1;
}

bool Mqtt_Client::Subscribe(const QString &pattern) {
    return handle &&
           mosquitto_subscribe(handle, nullptr, pattern.toUtf8().constData(), 1) == MOSQ_ERR_SUCCESS;
}

QVector<int> Mqtt_Client::Stop(const QString &topic, const QByteArray &payload, int waitMs) {
    QVector<int> acknowledged;
    if (!handle)
        return acknowledged;
    {
        std::lock_guard<std::mutex> lock(final_mutex);
        acked_mids.clear();
        stopping = true;
    }
    // PUBACKs that came in before the stop wait in the event queue: their Acknowledged go out now,
    // or a caller that closes after Stop never learns of them and sends them again next time.
    // From here on they are collected in acked_mids instead.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (connected && !topic.isEmpty()) {
        // Held across the publish: On_Publish needs the same mutex, so even an immediate PUBACK is
        // handled only after final_mid is set. wait_for releases it while it waits.
        std::unique_lock<std::mutex> lock(final_mutex);
        int mid = 0;
        if (mosquitto_publish(handle, &mid, topic.toUtf8().constData(), payload.size(), payload.constData(),
                              1, true) == MOSQ_ERR_SUCCESS) {
            final_mid = mid;
            // The broker acknowledges in order: once this one is in, so is everything before it.
            final_acked.wait_for(lock, std::chrono::milliseconds(waitMs),
                                 [&] { return acked_mids.count(mid) > 0; });
        }
        for (int m : acked_mids)
            if (m != mid)
                acknowledged.append(m);
        final_mid = -1;
    }
    // Without force, mosquitto_loop_stop waits for the thread to end by itself, and that needs the
    // disconnect first. Only then can the handle be destroyed, as no callback can still be using
    // it.
    mosquitto_disconnect(handle);
    if (running)
        mosquitto_loop_stop(handle, false);
    running = false;
    mosquitto_destroy(handle);
    handle = nullptr;
    connected = false;
    {
        // Acknowledgements may have come in after the wait, or with no final message at all; the
        // thread has ended, so the set is complete, and contains() keeps ids from appearing twice.
        std::lock_guard<std::mutex> lock(final_mutex);
        stopping = false;
        for (int m : acked_mids)
            if (!acknowledged.contains(m) && m != final_mid)
                acknowledged.append(m);
        acked_mids.clear();
    }
    return acknowledged;
}

void Mqtt_Client::On_Connect(mosquitto *, void *self, int rc) {
    auto *c = static_cast<Mqtt_Client *>(self);
    const QString why = rc == 0 ? QString() : QString::fromUtf8(mosquitto_connack_string(rc));
    QMetaObject::invokeMethod(
        c,
        [c, rc, why] {
            if (!c->handle)
                return;
            // A refused connect is signalled although connected is still false; an On_Disconnect
            // that follows finds it false and emits nothing more.
            if (rc != 0) {
                c->error_text = why;
                emit c->Connection_Down(why);
                return;
            }
            c->connected = true;
            c->error_text.clear();
            emit c->Connection_Up();
        },
        Qt::QueuedConnection);
}

void Mqtt_Client::On_Disconnect(mosquitto *, void *self, int rc) {
    auto *c = static_cast<Mqtt_Client *>(self);
    const QString why = rc == 0 ? QStringLiteral("closed") : Library_Error(rc);
    QMetaObject::invokeMethod(
        c,
        [c, why] {
            if (!c->handle)
                return;
            const bool was = c->connected;
            c->connected = false;
            if (was)
                emit c->Connection_Down(why);
        },
        Qt::QueuedConnection);
}

void Mqtt_Client::On_Publish(mosquitto *, void *self, int mid) {
    auto *c = static_cast<Mqtt_Client *>(self);
    // Posted under the lock, so that once Stop has set `stopping` every earlier one is posted.
    std::lock_guard<std::mutex> lock(c->final_mutex);
    // Stop blocks the owner's thread, so a posted event would have to wait; the id goes into the
    // set that Stop reads.
    if (c->stopping) {
        c->acked_mids.insert(mid);
        if (mid == c->final_mid)
            c->final_acked.notify_all();
        return;
    }
    QMetaObject::invokeMethod(
        c, [c, mid] { emit c->Acknowledged(mid); }, Qt::QueuedConnection);
}

void Mqtt_Client::On_Message(mosquitto *, void *self, const mosquitto_message *m) {
    auto *c = static_cast<Mqtt_Client *>(self);
    // The message belongs to the library and is gone once this callback returns, so topic and
    // payload are copied before posting.
    const QString topic = QString::fromUtf8(m->topic);
    const QByteArray payload(static_cast<const char *>(m->payload), m->payloadlen);
    QMetaObject::invokeMethod(
        c, [c, topic, payload] { emit c->Message_Arrived(topic, payload); }, Qt::QueuedConnection);
}
