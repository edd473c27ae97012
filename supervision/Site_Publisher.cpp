/*
 * Carries a site's messages from the supervision to an MQTT broker by way of a database table, so
 * that a busy file or a lost connection delays them. Readings collect in pending, Store_Pending
 * writes them as rows, Tick hands rows to the client and notes them in in_flight, Acked moves an
 * acknowledged row's ID to acked, and Flush_Acked deletes it. Audit messages join at the table
 * through Store, while states and the status skip it. Configure has to succeed before anything
 * flows, since the working methods return early while enabled is false.
 */
#include "supervision/Site_Publisher.h"

#include "base/Clock.h"
#include "base/Device_Registry.h"
#include "storage/Audit_Trail.h"
#include "storage/Outbox_Store.h"
#include "storage/Publishing_Settings.h"
#include "supervision/Publishing_Messages.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

Site_Publisher::Site_Publisher(QObject *parent) : QObject(parent) {
    connect(&timer, &QTimer::timeout, this, &Site_Publisher::Tick);
    connect(&client, &Mqtt_Client::Connection_Up, this, &Site_Publisher::Up);
    connect(&client, &Mqtt_Client::Connection_Down, this, &Site_Publisher::Down);
    connect(&client, &Mqtt_Client::Acknowledged, this, &Site_Publisher::Acked);
    // Qt finds database connections by name across the whole process, so a fresh UUID keeps two
    // publishers from sharing one.
    connection_name = QStringLiteral("outbox-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

Site_Publisher::~Site_Publisher() {
    // The follower captures this object, so it is removed before the members it uses are gone.
    Audit_Trail::Set_Follower({});
    Stop(0);
}

bool Site_Publisher::Configure(const Publishing_Values &v, const QString &siteName,
                               const QString &databasePath, int outboxDays) {
    const QString id = Publishing_Settings::Effective_Site_Id(v, siteName);
    // Unchanged settings keep the running connection. The day limit alone is taken over, because
    // Check_Bound reads it afresh after each sweep.
    if (enabled && v == values && id == site_id && databasePath == database_path) {
        outbox_days = outboxDays;
        return true;
    }
    // Runs before the new values are assigned: the farewell status must still go out under the old
    // prefix and site ID, and the old file must be the one flushed and closed.
    Stop();
    Audit_Trail::Set_Follower({});
    values = v;
    site_name = siteName;
    site_id = id;
    database_path = databasePath;
    outbox_days = outboxDays;
    problem.clear();
    problem_kind = Publishing_Texts::Problem::None;
    problem_detail.clear();
    if (!v.enabled)
        return true;
    // A non-empty problem is what the steps below test for failure. The checks form one chain, so
    // the first that fails is the one reported, and the outbox is opened only once the settings
    // themselves have passed.
    const auto fail = [this](Publishing_Texts::Problem kind, const QString &why, const QString &detail) {
        problem_kind = kind;
        problem = why;
        problem_detail = detail;
    };
    if (!Publishing_Messages::Site_Id_Problem(site_id).isEmpty())
        fail(Publishing_Texts::Problem::Site_Id_Invalid, Publishing_Messages::Site_Id_Problem(site_id),
             QString());
    else if (!Publishing_Messages::Prefix_Problem(v.topic_prefix).isEmpty())
        fail(Publishing_Texts::Problem::Prefix_Invalid, Publishing_Messages::Prefix_Problem(v.topic_prefix),
             QString());
    else if (v.host.trimmed().isEmpty())
        fail(Publishing_Texts::Problem::Host_Missing, QStringLiteral("no broker host"), QString());
    else if (!Open_Outbox())
        fail(Publishing_Texts::Problem::Outbox_Unavailable,
             QStringLiteral("the outbox cannot be opened: ") + outbox.lastError().text(),
             outbox.lastError().text());
    if (problem.isEmpty()) {
        Mqtt_Client::Options o;
        // One fixed client id per site: the broker keeps its session (and what is in flight)
        // across reconnects and restarts.
        o.client_id = QStringLiteral("cold-storage-") + site_id;
        o.host = v.host.trimmed();
        o.port = v.port;
        o.tls = v.tls != 0;
        o.ca_file = v.ca_file;
        o.username = v.username;
        o.password = v.password;
        o.will_topic = Publishing_Messages::Status_Topic(v.topic_prefix, site_id);
        // The will is handed over when connecting, before the moment of a loss can be known, so it
        // carries an invalid time.
        o.will_payload = Publishing_Messages::Status(false, site_id, site_name, QDateTime());
        o.clean_session = false;
        if (!client.Start(o))
            fail(Publishing_Texts::Problem::Client_Refused, client.Error(), client.Error());
    }
    if (!problem.isEmpty()) {
        qDebug().noquote() << "--- publishing not started:" << problem;
        // Stop would return at once here because enabled is still false, so the outbox is closed
        // directly.
        outbox.close();
        return false;
    }
    enabled = true;
    // Each audit record's message goes into the outbox in the transaction that writes the record.
    Audit_Trail::Set_Follower([this](QSqlQuery &query, const Audit_Row &row) {
        Store(query, Publishing_Messages::Audit_Topic(values.topic_prefix, site_id),
              Publishing_Messages::Audit(row, site_id), Clock::nowSecs());
        Wake();
    });
    // Starting again from 0 lets Tick offer the rows an earlier run left unacknowledged.
    last_handed = 0;
    warned = false;
    timer.start(Clock::Period(kTickMs));
    qDebug().noquote()
        << QStringLiteral("--- publishing to %1:%2 as %3").arg(v.host.trimmed()).arg(v.port).arg(site_id);
    return true;
}

bool Site_Publisher::Open_Outbox() {
    // An existing connection is fetched with false so that it stays closed: the file name and the
    // connect options take effect only when set before open.
    outbox = QSqlDatabase::contains(connection_name) ? QSqlDatabase::database(connection_name, false)
                                                     : QSqlDatabase::addDatabase("QSQLITE", connection_name);
    outbox.setDatabaseName(database_path);
    // A writing pass holds the file for a moment: the tick tries again instead of waiting.
    outbox.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
    if (!outbox.open())
        return false;
    QSqlQuery q(outbox);
    Outbox_Store::Check_Table(q);
    return true;
}

// Returns at once when publishing is off, so Configure and the destructor can call it in any
// state.
void Site_Publisher::Stop(int waitMs) {
    if (!enabled)
        return;
    timer.stop();
    // What the last moments stored (the program's stop among the audit records) goes out first.
    Flush_Acked();
    Tick();
    // Tick has just started the timer again.
    timer.stop();
    // The client returns the message ids that were acknowledged during the wait; passing them to
    // Acked puts their rows on the list for the last flush.
    for (int mid : client.Stop(Publishing_Messages::Status_Topic(values.topic_prefix, site_id),
                               Publishing_Messages::Status(false, site_id, site_name, Clock::now()), waitMs))
        Acked(mid);
    // At the close a moment's wait for the file is fine: what was acknowledged is not sent again.
    QSqlQuery(outbox).exec(QStringLiteral("PRAGMA busy_timeout = 2000"));
    Flush_Acked();
    QSqlQuery(outbox).exec(QStringLiteral("PRAGMA busy_timeout = 0"));
    // Only the mapping is forgotten. The rows of unacknowledged messages stay in the table for the
    // next start.
    in_flight.clear();
    enabled = false;
    {
        // The block ends the query's life before the connection it uses is closed.
        QSqlQuery q(outbox);
        const qint64 left = Outbox_Store::Count(q);
        if (left > 0)
            qDebug().noquote()
                << QStringLiteral("--- publishing stopped, %1 messages wait in the outbox").arg(left);
    }
    outbox.close();
    emit Connection_Changed(false, QStringLiteral("stopped"));
}

void Site_Publisher::Sweep_Ended(const Device_Registry &registry, const QVector<Room_Entry> &rooms,
                                 const QDateTime &now) {
    // With publishing off the lists are still filled by each sweep and would grow without end.
    if (!enabled) {
        accepted.clear();
        unreachable.clear();
        return;
    }
    const qint64 created = now.toSecsSinceEpoch();
    QVector<int> changed = accepted + unreachable;
    for (int i : accepted) {
        if (i < 0 || i >= registry.size())
            continue;
        const Refrigerator_Record &d = registry[i];
        pending.append({Publishing_Messages::Reading_Topic(values.topic_prefix, site_id, d.id),
                        Publishing_Messages::Reading(d, site_id, Room_Name_Of(rooms, d.room_id)), created});
    }
    accepted.clear();
    unreachable.clear();
    Store_Pending();
    // A device that stopped answering gets a new state here but no reading message above.
    for (int i : changed) {
        if (i < 0 || i >= registry.size())
            continue;
        const Refrigerator_Record &d = registry[i];
        QByteArray state = Publishing_Messages::State(d, site_id, Room_Name_Of(rooms, d.room_id), now);
        client.Publish(Publishing_Messages::State_Topic(values.topic_prefix, site_id, d.id), state, true);
        // Kept so that Up can send it again after a reconnect; moved only after Publish has used
        // it.
        states.insert(d.id, std::move(state));
    }
    Check_Bound(created);
    Tick();
}

// All or nothing: if the second of three messages fails, the rollback also takes back the first
// and all three stay in pending, so the next try stores none twice.
bool Site_Publisher::Store_Pending() {
    if (pending.isEmpty())
        return true;
    if (!outbox.isOpen() || !outbox.transaction())
        return false;
    QSqlQuery q(outbox);
    for (const Pending &p : pending) {
        if (!Outbox_Store::Append(q, p.topic, p.payload, p.created)) {
            q.finish();
            outbox.rollback();
            qDebug().noquote() << "--- outbox busy, readings kept for the next try:" << q.lastError().text();
            return false;
        }
    }
    if (!outbox.commit()) {
        outbox.rollback();
        return false;
    }
    pending.clear();
    return true;
}

bool Site_Publisher::Store(QSqlQuery &query, const QString &topic, const QByteArray &payload,
                           qint64 nowSecs) {
    if (!enabled)
        return false;
    QSqlError error;
    if (!Outbox_Store::Append(query, topic, payload, nowSecs, &error)) {
        qDebug().noquote() << "--- outbox row not written:" << error.text();
        return false;
    }
    return true;
}

// The zero delay runs Tick from the event loop and not inside the caller. The audit follower calls
// this with its transaction still open, when the outbox connection could not yet see the new row.
void Site_Publisher::Wake() {
    if (enabled)
        QTimer::singleShot(0, this, &Site_Publisher::Tick);
}

void Site_Publisher::Tick() {
    if (!enabled)
        return;
    timer.start(Clock::Period(kTickMs));
    Flush_Acked();
    Store_Pending();
    // Flushing and storing come before this test, so both go on while the broker is away.
    if (!client.Connected() || in_flight.size() >= kInFlight)
        return;
    QSqlQuery q(outbox);
    // With 900 messages in flight at most 100 are fetched; with 300 the limit per tick holds and
    // 200 are.
    const QVector<Outbox_Store::Message> next =
        Outbox_Store::Next(q, last_handed, qMin(kPerTick, kInFlight - in_flight.size()));
    for (const Outbox_Store::Message &m : next) {
        const int mid = client.Publish(m.topic, m.payload, false);
        if (mid < 0)
            break; // the connection went: the rest waits for the next one
        // Both are updated per message, so after a break the next tick resumes with the one that
        // was refused.
        in_flight.insert(mid, m.id);
        last_handed = m.id;
    }
}

// Only collects the ID; Flush_Acked then deletes many rows in one transaction.
void Site_Publisher::Acked(int mid) {
    const auto it = in_flight.find(mid);
    if (it == in_flight.end())
        return; // a state or the status
    acked.append(it.value());
    in_flight.erase(it);
}

void Site_Publisher::Flush_Acked() {
    if (acked.isEmpty() || !outbox.isOpen())
        return;
    if (!outbox.transaction())
        return;
    QSqlQuery q(outbox);
    if (Outbox_Store::Remove(q, acked) && outbox.commit()) {
        acked.clear();
        return;
    }
    outbox.rollback(); // busy: removed at the next tick
}

void Site_Publisher::Up() {
    qDebug().noquote()
        << QStringLiteral("--- publishing: connected to %1:%2").arg(values.host).arg(values.port);
    client.Publish(Publishing_Messages::Status_Topic(values.topic_prefix, site_id),
                   Publishing_Messages::Status(true, site_id, site_name, Clock::now()), true);
    // States have no row in the outbox, so those published while disconnected are made good from
    // this copy.
    for (auto it = states.cbegin(); it != states.cend(); ++it)
        client.Publish(Publishing_Messages::State_Topic(values.topic_prefix, site_id, it.key()), it.value(),
                       true);
    emit Connection_Changed(true, QString());
    Tick();
}

// in_flight and last_handed stay as they are, so an acknowledgement that comes after the reconnect
// can still find its row.
void Site_Publisher::Down(const QString &why) {
    qDebug().noquote() << "--- publishing: connection lost:" << why;
    emit Connection_Changed(false, why);
}

// With 7 days the bound is 604800 s: the warning starts at 483840 s (5.6 days), and rows are
// dropped only once the oldest is past the full 7. When the oldest falls below the warning age
// again, warned is reset and a later rise warns anew.
void Site_Publisher::Check_Bound(qint64 nowSecs) {
    QSqlQuery q(outbox);
    const qint64 oldest = Outbox_Store::Oldest(q);
    const qint64 bound = qint64(outbox_days) * 86400;
    if (oldest <= 0 || nowSecs - oldest < qint64(bound * kNearFullShare)) {
        warned = false;
        return;
    }
    if (!warned) {
        warned = true;
        const qint64 rows = Outbox_Store::Count(q);
        emit Outbox_Near_Full(Publishing_Texts::Outbox_Near_Full(rows, oldest, outbox_days, 0), rows, oldest,
                              outbox_days);
    }
    if (nowSecs - oldest <= bound)
        return;
    const int dropped = Outbox_Store::Drop_Older_Than(q, nowSecs - bound);
    if (dropped > 0) {
        qDebug().noquote() << QStringLiteral("--- outbox: %1 messages older than %2 days dropped")
                                  .arg(dropped)
                                  .arg(outbox_days);
        emit Outbox_Dropped(dropped);
    }
}

qint64 Site_Publisher::Outbox_Rows() {
    if (!outbox.isOpen())
        return 0;
    QSqlQuery q(outbox);
    // Rows in flight still count, as they are deleted only after the acknowledgement; readings not
    // yet stored are added.
    return Outbox_Store::Count(q) + pending.size();
}
