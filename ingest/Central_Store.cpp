/*
 * Turns batches of ingest messages into rows of a PostgreSQL database, one transaction per Write.
 * Open has to succeed first, and Reconnect revives a connection that was lost. Inside the
 * transaction Write_Batch follows the foreign keys: sites, then their online status, then devices,
 * then readings, and finally alarms and audit records one at a time through Write_One. JSON fields
 * become Param values, bound singly or gathered into array columns. A failing step returns false
 * up the chain and leaves its reason in error_text.
 */
#include "ingest/Central_Store.h"

#include "storage/Audit_Trail.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <libpq-fe.h>

namespace {
// A parameter: its text, or SQL NULL.
struct Param {
    // The value in text form, which the server converts to the column's type.
    QByteArray text;
    // When set, the text is ignored and SQL NULL is sent.
    bool null = false;
};

// A missing key, a JSON null and an empty string all become SQL NULL. The upserts below rely on
// that: COALESCE then keeps the value already stored.
Param textOf(const QJsonObject &o, const char *key) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull() || (v.isString() && v.toString().isEmpty()))
        return {QByteArray(), true};
    // Ten significant digits drop binary rounding noise, and a whole number gets no decimal point:
    // 21.5 gives "21.5" and 17 gives "17", which an integer column accepts.
    if (v.isDouble())
        return {QByteArray::number(v.toDouble(), 'g', 10), false};
    if (v.isBool())
        return {v.toBool() ? "true" : "false", false};
    if (v.isString())
        return {v.toString().toUtf8(), false};
    return {QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact), false};
}

Param number(qint64 n) {
    return {QByteArray::number(n), false};
}

// Unlike textOf, this keeps an empty string as an empty string, so a key column declared NOT NULL
// never receives NULL from here.
Param text(const QString &s) {
    return {s.toUtf8(), false};
}

// The whole object in compact form, for the jsonb columns.
Param json(const QJsonObject &o) {
    return {QJsonDocument(o).toJson(QJsonDocument::Compact), false};
}
} // namespace

// Open runs this on every start, so each statement has to tolerate that its object exists already.
// CREATE TABLE IF NOT EXISTS leaves an existing table as it is: a column added here does not reach
// a database made earlier. The order matters too, since sites must precede the tables that
// reference it, and devices must precede readings.
const char *Central_Store::Schema_Sql() {
    // In the views, open_alarms keeps an alarm until it is both cleared and acknowledged.
    // audit_chain_breaks lists only chain_ok = false; a record still unknown (NULL) does not match
    // that comparison and stays out.
    return R"SQL(
CREATE TABLE IF NOT EXISTS sites (
    site_id text PRIMARY KEY,
    site_name text,
    online boolean NOT NULL DEFAULT false,
    status_at timestamptz,
    last_message_at timestamptz
);
CREATE TABLE IF NOT EXISTS devices (
    site_id text NOT NULL REFERENCES sites,
    device_id integer NOT NULL,
    name text,
    room text,
    model text,
    state jsonb,
    state_at timestamptz,
    PRIMARY KEY (site_id, device_id)
);
CREATE TABLE IF NOT EXISTS readings (
    site_id text NOT NULL,
    device_id integer NOT NULL,
    at timestamptz NOT NULL,
    compartment smallint NOT NULL,
    temperature real,
    door smallint,
    setpoint real,
    high_limit real,
    low_limit real,
    state smallint,
    arrival bigint GENERATED ALWAYS AS IDENTITY,
    received_at timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (site_id, device_id, at, compartment),
    FOREIGN KEY (site_id, device_id) REFERENCES devices
);
CREATE TABLE IF NOT EXISTS alarms (
    site_id text NOT NULL REFERENCES sites,
    alarm_id bigint NOT NULL,
    device_id integer,
    compartment smallint,
    kind text,
    raised_at timestamptz,
    raised_value real,
    peak_value real,
    cleared_at timestamptz,
    acked_at timestamptz,
    acked_by text,
    ack_comment text,
    repeats integer,
    escalated_at timestamptz,
    last_change text,
    PRIMARY KEY (site_id, alarm_id)
);
CREATE TABLE IF NOT EXISTS alarm_changes (
    site_id text NOT NULL,
    alarm_id bigint NOT NULL,
    change text NOT NULL,
    at timestamptz NOT NULL,
    body jsonb NOT NULL,
    PRIMARY KEY (site_id, alarm_id, change, at)
);
CREATE TABLE IF NOT EXISTS audit_records (
    site_id text NOT NULL REFERENCES sites,
    id bigint NOT NULL,
    at timestamptz,
    who text,
    action text,
    object text,
    old_value text,
    new_value text,
    reason text,
    hash text NOT NULL,
    prev_hash text,
    hash_ok boolean NOT NULL DEFAULT false,
    chain_ok boolean,
    PRIMARY KEY (site_id, id)
);
CREATE OR REPLACE VIEW latest_device_state AS
    SELECT d.site_id, d.device_id, d.name, d.room, d.model, d.state_at,
           (d.state->>'state')::integer AS state, (d.state->>'alarm')::boolean AS alarm,
           d.state->>'connection' AS connection, d.state->>'time' AS reading_time,
           d.state->'compartments' AS compartments
    FROM devices d;
CREATE OR REPLACE VIEW open_alarms AS
    SELECT * FROM alarms WHERE cleared_at IS NULL OR acked_at IS NULL;
CREATE OR REPLACE VIEW sites_offline AS
    SELECT site_id, site_name, status_at, last_message_at FROM sites WHERE NOT online;
CREATE OR REPLACE VIEW audit_chain_breaks AS
    SELECT site_id, id, at, action, hash_ok, prev_hash FROM audit_records WHERE chain_ok = false;
)SQL";
}

Central_Store::~Central_Store() {
    if (conn)
        PQfinish(conn);
}

// Can be called again, since an earlier connection is closed first. The advisory lock belongs to
// the transaction and is released by COMMIT, so a second program waits there and then finds the
// tables made. Raising client_min_messages to warning silences the notices about objects that
// already exist.
bool Central_Store::Open(const QString &connection) {
    connection_text = connection;
    if (conn)
        PQfinish(conn);
    // The handle is kept even when connecting fails: the error message is read from it, and
    // Reconnect can reset it.
    conn = PQconnectdb(connection.toUtf8().constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        error_text = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        return false;
    }
    // Several ingest programs may start at once on a new database.
    return Exec("SET client_min_messages = warning") && Exec("BEGIN") &&
           Exec("SELECT pg_advisory_xact_lock(27027027)") && Exec(Schema_Sql()) && Exec("COMMIT");
}

// PQstatus reports what libpq last noticed and sends nothing, so a silently dropped connection
// still counts as open until a statement fails on it.
bool Central_Store::Is_Open() const {
    return conn && PQstatus(conn) == CONNECTION_OK;
}

// PQreset connects again with the parameters of the existing handle and blocks until that succeeds
// or fails. The schema is not run on this path, only when there is no handle and Open is called.
bool Central_Store::Reconnect() {
    if (!conn)
        return Open(connection_text);
    PQreset(conn);
    if (PQstatus(conn) != CONNECTION_OK) {
        error_text = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        return false;
    }
    return true;
}

// For SQL without parameters. PQexec accepts several statements in one string, which Schema_Sql
// needs; the first one that fails ends the string and gives the result. A null result reads as a
// fatal error, so it also returns false.
bool Central_Store::Exec(const char *sql) {
    PGresult *r = PQexec(conn, sql);
    const ExecStatusType status = PQresultStatus(r);
    const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!ok)
        error_text = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    // Freed only after the message has been copied, because the text belongs to the result.
    PQclear(r);
    return ok;
}

// The two vectors run in parallel and must have the same length: entry i is parameter $i+1. Unlike
// Exec, this takes a single statement per call, which is why Write_One chains several calls.
bool Central_Store::Exec_Params(const char *sql, const QVector<QByteArray> &values,
                                const QVector<bool> &nulls) {
    // These point into the byte arrays of values without copying, which holds because values
    // outlives the call. A null pointer is how libpq is told of SQL NULL.
    QVector<const char *> pointers(values.size());
    for (int i = 0; i < values.size(); ++i)
        pointers[i] = nulls[i] ? nullptr : values[i].constData();
    // With no types given, the server infers them from the statement or its casts. With no lengths
    // or formats, each value is read as zero-terminated text.
    PGresult *r = PQexecParams(conn, sql, values.size(), nullptr, pointers.constData(), nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(r);
    const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!ok)
        error_text = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    PQclear(r);
    return ok;
}

namespace {
// Collects a statement's parameters in order.
struct Params {
    QVector<QByteArray> values;
    QVector<bool> nulls;
    // Appends to both vectors at once, so that they stay the same length. The order of the <<
    // calls is therefore the numbering of the statement's $ parameters.
    Params &operator<<(const Param &p) {
        values.append(p.text);
        nulls.append(p.null);
        return *this;
    }
};
} // namespace

namespace {
// One column of a batch as a PostgreSQL array literal (NULL for a missing value), for unnest.
class Array_Column {
public:
    // Each row has to add one entry to each column of its batch, NULL included, because unnest
    // pairs the arrays by position. A skipped entry would shift later values into the wrong row.
    void Add(const Param &p) {
        // Tests the count before raising it, so the first entry gets no comma.
        if (count++)
            body += ',';
        // Unquoted on purpose: in an array literal NULL is the null value, while "NULL" in quotes
        // would be a four-letter text.
        if (p.null) {
            body += "NULL";
            return;
        }
        body += '"';
        for (const char ch : p.text) {
            // Inside quotes only the quote and the backslash need escaping; commas and braces may
            // stand as they are. The text a"b,c becomes "a\"b,c".
            if (ch == '"' || ch == '\\')
                body += '\\';
            body += ch;
        }
        body += '"';
    }
    int Size() const { return count; }
    // The entries 4 and NULL give {"4",NULL}; a column without entries gives {}.
    QByteArray Literal() const { return '{' + body + '}'; }

private:
    QByteArray body;
    int count = 0;
};

// What a batch leaves in a device's row: its last name, room and model, and the newest state
// (a later one of the same time wins), as the messages applied one by one would leave it.
struct Device_Row {
    QString site;
    qint32 device = 0;
    // Starting as NULL means "nothing said in this batch", which the devices upsert answers by
    // keeping the stored value.
    Param name{QByteArray(), true}, room{QByteArray(), true}, model{QByteArray(), true};
    Param state{QByteArray(), true}, state_at{QByteArray(), true};
    // state_at parsed, for comparing states within the batch; the database compares the timestamps
    // itself.
    QDateTime state_time;
    // Has to be called in message order, as later values replace earlier ones.
    void Take(const Ingest_Message &m) {
        for (auto [key, field] :
             {std::pair<const char *, Param *>{"name", &name}, {"room", &room}, {"model", &model}}) {
            const Param v = textOf(m.body, key);
            // A message without a room, say, leaves the room an earlier message gave.
            if (!v.null)
                *field = v;
        }
        if (m.kind != Ingest_Message::Kind::State)
            return;
        const Param at = textOf(m.body, "at");
        const QDateTime time = QDateTime::fromString(QString::fromUtf8(at.text), Qt::ISODate);
        // The first state is taken in any case, and so is one that follows a state without a time.
        // Otherwise the time decides: of states at 10:05, 10:01 and again 10:05, the second is
        // dropped and the third replaces the first. A state without a time does not replace one
        // that has it.
        const bool newer = state.null || state_at.null || (!at.null && time >= state_time);
        if (!newer)
            return;
        // The three change together, so that state_time keeps describing the state held.
        state = json(m.body);
        state_at = at;
        state_time = time;
    }
};
} // namespace

// Only updates, so the site's row must exist already; Write_Batch sees to that by writing the
// sites first.
bool Central_Store::Write_Status(const Ingest_Message &m) {
    const QJsonObject &b = m.body;
    Params p;
    // Anything but the exact word "online", a missing state included, counts as offline.
    p << text(m.site)
      << Param{b.value("state").toString() == QLatin1String("online") ? "true" : "false", false}
      << textOf(b, "at");
    return Exec_Params("UPDATE sites SET online = $2, status_at = COALESCE($3::timestamptz, now()) "
                       "WHERE site_id = $1",
                       p.values, p.nulls);
}

// Sites, devices and readings of the whole batch go in a statement each: at the rate of a hundred
// sites, a round trip per message is what the ingest would spend its time on.
bool Central_Store::Write_Batch(const QVector<Ingest_Message> &messages) {
    // Keeps the order of first appearance, which the hash beside it does not.
    QStringList sites;
    QHash<QString, Param> siteNames;
    QVector<QPair<QString, qint32>> deviceOrder;
    // One entry per device, however many messages it sent. That is required, not just shorter: ON
    // CONFLICT DO UPDATE fails when one statement would touch the same row twice.
    QHash<QPair<QString, qint32>, Device_Row> devices;
    // The columns of the readings statement, in the order of its $1 to $10.
    Array_Column r[10];
    for (const Ingest_Message &m : messages) {
        if (!siteNames.contains(m.site)) {
            sites.append(m.site);
            // A NULL name until a message brings one, so that the upsert keeps the name already
            // stored.
            siteNames.insert(m.site, Param{QByteArray(), true});
        }
        const Param name = textOf(m.body, "site_name");
        // The last name given in the batch wins.
        if (!name.null)
            siteNames[m.site] = name;
        // Other kinds have now made their site known and are written further down; only readings
        // and states make or change a device.
        if (m.kind != Ingest_Message::Kind::Reading && m.kind != Ingest_Message::Kind::State)
            continue;
        const QPair<QString, qint32> key{m.site, m.device};
        auto it = devices.find(key);
        if (it == devices.end()) {
            deviceOrder.append(key);
            // Inserting can move the hash's contents, so the iterator is taken anew from insert.
            it = devices.insert(key, Device_Row{});
            it->site = m.site;
            it->device = m.device;
        }
        // Before the check of the time, so that a reading without one still updates the device's
        // name, room and model.
        it->Take(m);
        const Param at = textOf(m.body, "time");
        if (m.kind != Ingest_Message::Kind::Reading || at.null)
            continue; // a reading without its time cannot be keyed
        // One row per compartment: a reading with two compartments adds two entries to each
        // column. A missing or empty list adds none.
        for (const QJsonValue &cv : m.body.value("compartments").toArray()) {
            const QJsonObject c = cv.toObject();
            // The order has to match the column list of the INSERT below, since the values are
            // paired by position alone.
            const Param row[10] = {text(m.site),
                                   number(m.device),
                                   at,
                                   textOf(c, "compartment"),
                                   textOf(c, "temperature"),
                                   textOf(c, "door"),
                                   textOf(c, "setpoint"),
                                   textOf(c, "high_limit"),
                                   textOf(c, "low_limit"),
                                   textOf(c, "state")};
            for (int i = 0; i < 10; ++i)
                r[i].Add(row[i]);
        }
    }
    // Every message keeps its site known; the first one makes it.
    for (const QString &site : sites) {
        // Made anew in each round, because << only appends.
        Params p;
        p << text(site) << siteNames.value(site);
        if (!Exec_Params("INSERT INTO sites (site_id, site_name, last_message_at) VALUES ($1, $2, now()) "
                         "ON CONFLICT (site_id) DO UPDATE SET last_message_at = now(), "
                         "site_name = COALESCE(EXCLUDED.site_name, sites.site_name)",
                         p.values, p.nulls))
            return false;
    }
    // One by one in message order, so a site that went offline and came back within the batch ends
    // as online.
    for (const Ingest_Message &m : messages)
        if (m.kind == Ingest_Message::Kind::Status && !Write_Status(m))
            return false;
    if (!deviceOrder.isEmpty()) {
        // In the order of the devices statement's $1 to $7.
        Array_Column d[7];
        for (const auto &key : deviceOrder) {
            const Device_Row &row = devices[key];
            const Param values[7] = {text(row.site), number(row.device), row.name,    row.room,
                                     row.model,      row.state,          row.state_at};
            for (int i = 0; i < 7; ++i)
                d[i].Add(values[i]);
        }
        // Each array is bound as one parameter, so the statement takes seven of them for one
        // device or for hundreds.
        Params p;
        for (const Array_Column &c : d)
            p << Param{c.Literal(), false};
        // A state replaces the one kept only when it is newer: a retained state delivered again
        // after a newer one leaves the newer.
        if (!Exec_Params(
                "INSERT INTO devices (site_id, device_id, name, room, model, state, state_at) "
                "SELECT * FROM unnest($1::text[], $2::integer[], $3::text[], $4::text[], $5::text[], "
                "$6::jsonb[], $7::timestamptz[]) "
                "ON CONFLICT (site_id, device_id) DO UPDATE SET "
                "name = COALESCE(EXCLUDED.name, devices.name), "
                "room = COALESCE(EXCLUDED.room, devices.room), "
                "model = COALESCE(EXCLUDED.model, devices.model), "
                "state = CASE WHEN EXCLUDED.state IS NOT NULL AND (devices.state_at IS NULL OR "
                "EXCLUDED.state_at >= devices.state_at) THEN EXCLUDED.state ELSE devices.state END, "
                "state_at = CASE WHEN EXCLUDED.state IS NOT NULL AND (devices.state_at IS NULL OR "
                "EXCLUDED.state_at >= devices.state_at) THEN EXCLUDED.state_at ELSE devices.state_at END",
                p.values, p.nulls))
            return false;
    }
    // After the devices, because each reading refers to its device's row. ON CONFLICT DO NOTHING
    // also copes with the same reading twice within the batch: the first one stays.
    if (r[0].Size() > 0) {
        Params p;
        for (const Array_Column &c : r)
            p << Param{c.Literal(), false};
        // In the order of the messages, so that arrival follows it.
        if (!Exec_Params("INSERT INTO readings (site_id, device_id, at, compartment, temperature, door, "
                         "setpoint, high_limit, low_limit, state) SELECT * FROM unnest($1::text[], "
                         "$2::integer[], $3::timestamptz[], $4::smallint[], $5::real[], $6::smallint[], "
                         "$7::real[], $8::real[], $9::real[], $10::smallint[]) ON CONFLICT DO NOTHING",
                         p.values, p.nulls))
            return false;
    }
    // One by one, because the order counts: a later change of an alarm overwrites fields of an
    // earlier one. The first failure ends the batch, and Write rolls everything back.
    for (const Ingest_Message &m : messages)
        if ((m.kind == Ingest_Message::Kind::Alarm || m.kind == Ingest_Message::Kind::Audit) && !Write_One(m))
            return false;
    return true;
}

bool Central_Store::Write_One(const Ingest_Message &m) {
    const QJsonObject &b = m.body;
    switch (m.kind) {
    case Ingest_Message::Kind::Status:
    case Ingest_Message::Kind::State:
    case Ingest_Message::Kind::Reading:
        return true; // written with the batch
    // The upsert mixes three rules. Plain columns such as kind and last_change take the new value.
    // COALESCE keeps a clearing or acknowledgement once it is stored, even when a later message
    // lacks it. GREATEST skips NULL, so stored repeats of 3 stay 3 against an incoming 2 or NULL.
    case Ingest_Message::Kind::Alarm: {
        // The first fifteen values, index 0 to 14, fill the alarms row. The alarm_changes row
        // picks 0, 1 and 14 from them and adds 15, the change's time, and 16, the whole body.
        // Inserting a field means renumbering these.
        Params p;
        p << text(m.site) << textOf(b, "alarm") << textOf(b, "device") << textOf(b, "compartment")
          << textOf(b, "kind") << textOf(b, "raised_at") << textOf(b, "raised_value")
          << textOf(b, "peak_value") << textOf(b, "cleared_at") << textOf(b, "acked_at")
          << textOf(b, "acked_by") << textOf(b, "ack_comment") << textOf(b, "repeats")
          << textOf(b, "escalated_at") << textOf(b, "change") << textOf(b, "at") << json(b);
        // Without an alarm ID there is no key. The message is passed over as done, since false
        // would roll back the whole batch.
        if (p.nulls[1])
            return true;
        // The alarm's row follows its latest change; a change delivered twice is one row.
        return Exec_Params("INSERT INTO alarms (site_id, alarm_id, device_id, compartment, kind, raised_at, "
                           "raised_value, "
                           "peak_value, cleared_at, acked_at, acked_by, ack_comment, repeats, escalated_at, "
                           "last_change) "
                           "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15) "
                           "ON CONFLICT (site_id, alarm_id) DO UPDATE SET device_id = EXCLUDED.device_id, "
                           "compartment = EXCLUDED.compartment, kind = EXCLUDED.kind, raised_at = "
                           "EXCLUDED.raised_at, "
                           "raised_value = EXCLUDED.raised_value, "
                           "peak_value = GREATEST(alarms.peak_value, EXCLUDED.peak_value), "
                           "cleared_at = COALESCE(EXCLUDED.cleared_at, alarms.cleared_at), "
                           "acked_at = COALESCE(EXCLUDED.acked_at, alarms.acked_at), "
                           "acked_by = COALESCE(EXCLUDED.acked_by, alarms.acked_by), "
                           "ack_comment = COALESCE(EXCLUDED.ack_comment, alarms.ack_comment), "
                           "repeats = GREATEST(alarms.repeats, EXCLUDED.repeats), "
                           "escalated_at = COALESCE(EXCLUDED.escalated_at, alarms.escalated_at), "
                           "last_change = EXCLUDED.last_change",
                           p.values.mid(0, 15), p.nulls.mid(0, 15)) &&
               Exec_Params(
                   "INSERT INTO alarm_changes (site_id, alarm_id, change, at, body) VALUES ($1, $2, "
                   "COALESCE($3, ''), COALESCE($4::timestamptz, now()), $5::jsonb) ON CONFLICT DO NOTHING",
                   {p.values[0], p.values[1], p.values[14], p.values[15], p.values[16]},
                   {false, false, p.nulls[14], p.nulls[15], false});
    }
    // The insert leaves a record that is already stored untouched, so the first copy to arrive is
    // the one kept.
    case Ingest_Message::Kind::Audit: {
        Params p;
        p << text(m.site) << textOf(b, "id") << textOf(b, "at") << textOf(b, "who") << textOf(b, "action")
          << textOf(b, "object") << textOf(b, "old_value") << textOf(b, "new_value") << textOf(b, "reason")
          << textOf(b, "hash") << textOf(b, "prev_hash");
        // The ID is part of the key and the hash column refuses NULL; a record lacking either is
        // passed over rather than failing the batch.
        if (p.nulls[1] || p.nulls[9])
            return true;
        // The record's hash is computed again from its fields, as the site computed it.
        Audit_Row row;
        // Going through QVariant accepts the ID as a number or as digits in a string.
        row.id = b.value("id").toVariant().toLongLong();
        // Here a missing field becomes an empty string, whereas the column bound above gets NULL.
        row.at = b.value("at").toString();
        row.who = b.value("who").toString();
        row.action = b.value("action").toString();
        row.object = b.value("object").toString();
        row.old_value = b.value("old_value").toString();
        row.new_value = b.value("new_value").toString();
        row.reason = b.value("reason").toString();
        row.prev_hash = b.value("prev_hash").toString();
        // These become index 11, hash_ok, and index 12, the genesis hash, which only the last
        // statement uses. If record 8 arrives before 7, the first update finds no predecessor and
        // chain_ok stays NULL; when 7 arrives, the update covers 7 and 8 and settles 8. Record 1
        // has no predecessor, so the last statement compares it with the genesis hash instead.
        p << Param{Audit_Trail::Hash(row) == b.value("hash").toString() ? "true" : "false", false}
          << text(Audit_Trail::Genesis_Hash());
        // The chain: each record names the hash of the one before it at its site (the first, the
        // genesis hash). Checked for the new record and for the one after it, whichever arrives
        // first; a record whose predecessor has not arrived stays unknown (NULL).
        return Exec_Params(
                   "INSERT INTO audit_records (site_id, id, at, who, action, object, old_value, new_value, "
                   "reason, hash, prev_hash, hash_ok) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, "
                   "$11, $12) ON CONFLICT DO NOTHING",
                   p.values.mid(0, 12), p.nulls.mid(0, 12)) &&
               Exec_Params(
                   "UPDATE audit_records a SET chain_ok = a.hash_ok AND (COALESCE(a.prev_hash, '') = p.hash) "
                   "FROM audit_records p WHERE a.site_id = $1 AND p.site_id = $1 AND p.id = a.id - 1 "
                   "AND a.id IN ($2::bigint, $2::bigint + 1)",
                   {p.values[0], p.values[1]}, {false, false}) &&
               Exec_Params(
                   "UPDATE audit_records SET chain_ok = hash_ok AND prev_hash = $3 WHERE site_id = $1 "
                   "AND id = 1 AND $2::bigint = 1",
                   {p.values[0], p.values[1], p.values[12]}, {false, false, false});
    }
    }
    return true;
}

// An empty or fully skipped batch still succeeds, as an empty transaction.
bool Central_Store::Write(const QVector<Ingest_Message> &messages) {
    if (!Is_Open()) {
        error_text = QStringLiteral("no connection");
        return false;
    }
    if (!Exec("BEGIN"))
        return false;
    if (!Write_Batch(messages)) {
        // Saved first, because a ROLLBACK that fails, for instance on a lost connection, would
        // overwrite the reason with its own message.
        const QString why = error_text;
        Exec("ROLLBACK");
        error_text = why;
        return false;
    }
    // The batch counts as written only if the COMMIT itself succeeds.
    return Exec("COMMIT");
}
