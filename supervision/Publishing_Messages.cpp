/*
 * Builds the topics and the compact JSON payloads that a site publishes, without sending or
 * storing anything. Reading and State share deviceFields and compartments, so a device is
 * described alike in both; State adds the alarm flag and the message's own time. Alarm and Audit
 * each turn one log entry into an object. Times held as QDateTime pass through Time_Text, and
 * measured values are rounded to one decimal. QJsonObject keeps its keys sorted, so the order of
 * the inserts does not show in the payload.
 */
#include "supervision/Publishing_Messages.h"

#include "storage/Database_Schema.h"
#include "storage/Publishing_Settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace {
// As the database stores a temperature: rounded to one decimal.
double oneDecimal(float value) {
    // Widening alone would publish the float 4.7 as 4.699999809265137; here it becomes
    // 46.99999..., rounds to 47 and gives 4.7. Halves go away from zero: -18.25 gives -18.3.
    return std::round(double(value) * 10.0) / 10.0;
}

QJsonObject deviceFields(const Refrigerator_Record &d, const QString &site, const QString &roomName) {
    QJsonObject o;
    o.insert("site", site);
    o.insert("device", d.id);
    o.insert("name", d.name);
    o.insert("room", roomName);
    o.insert("model", Publishing_Messages::Model_Name(d.model));
    // The connection is derived from the status alone: every status other than STATE_NOT_CONNECTED
    // reads as connected, an alarm included. The status number itself follows under "state".
    o.insert("connection", d.status == STATE_NOT_CONNECTED ? "not connected" : "connected");
    o.insert("state", d.status);
    return o;
}

// The compartments whose temperature the database records for this reading.
QJsonArray compartments(const Refrigerator_Record &d) {
    QJsonArray list;
    // These two models hold one pair of limits for the whole device, so both of their compartments
    // get the same limits below. The other models have a pair for each compartment.
    const bool gatewayOrProbe = d.model == MODEL_RTU || d.model == MODEL_PROBE;
    for (int c = 1; c <= 2; ++c) {
        const bool valid = c == 1 ? d.valid_a : d.valid_b;
        const float temp = c == 1 ? d.last_temp_a : d.last_temp_b;
        // A compartment without a usable temperature is left out altogether instead of being sent
        // with a null, because JSON has no NaN or infinity. The list can therefore be empty, or
        // hold compartment 2 alone; receivers must go by the "compartment" number, not the
        // position.
        if (!valid || !std::isfinite(temp) || (c == 2 && !Database_Schema::Has_Temperature_2(d.model)))
            continue;
        QJsonObject o;
        o.insert("compartment", c);
        o.insert("temperature", oneDecimal(temp));
        if (c == 1 ? Database_Schema::Has_Door_1(d.model) : Database_Schema::Has_Door_2(d.model))
            o.insert("door", c == 1 ? d.last_door_a : d.last_door_b);
        // A probe only measures, so its entry has no "setpoint" key at all.
        if (d.model != MODEL_PROBE)
            o.insert("setpoint", oneDecimal(c == 1 ? d.setpoint_a : d.setpoint_b));
        o.insert("high_limit", oneDecimal(gatewayOrProbe ? d.high_limit
                                          : c == 1       ? d.alarm_high_a
                                                         : d.alarm_high_b));
        o.insert("low_limit", oneDecimal(gatewayOrProbe ? d.low_limit
                                         : c == 1       ? d.alarm_low_a
                                                        : d.alarm_low_b));
        o.insert("state", c == 1 ? d.status_a : d.status_b);
        list.append(o);
    }
    return list;
}

} // namespace

// The parts are joined unchanged, so prefix and site must have passed Prefix_Problem and
// Site_Id_Problem: in MQTT a "/" in the site would add a level, and "+" and "#" are wildcards.
QString Publishing_Messages::Status_Topic(const QString &prefix, const QString &site) {
    return prefix + '/' + site + QStringLiteral("/status");
}

// Example: prefix "coldstore", site "north" and device 7 give "coldstore/north/7/reading".
QString Publishing_Messages::Reading_Topic(const QString &prefix, const QString &site, qint32 deviceId) {
    return prefix + '/' + site + '/' + QString::number(deviceId) + QStringLiteral("/reading");
}

QString Publishing_Messages::State_Topic(const QString &prefix, const QString &site, qint32 deviceId) {
    return prefix + '/' + site + '/' + QString::number(deviceId) + QStringLiteral("/state");
}

QString Publishing_Messages::Alarm_Topic(const QString &prefix, const QString &site) {
    return prefix + '/' + site + QStringLiteral("/alarm");
}

QString Publishing_Messages::Audit_Topic(const QString &prefix, const QString &site) {
    return prefix + '/' + site + QStringLiteral("/audit");
}

QString Publishing_Messages::Time_Text(const QDateTime &time) {
    if (!time.isValid())
        return QString();
    // Qt writes a local time in ISO format without its offset, so the time is first given the
    // offset valid at that moment, summer time included. With an offset of zero the text ends in
    // "Z".
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODate);
}

QByteArray Publishing_Messages::Status(bool online, const QString &site, const QString &siteName,
                                       const QDateTime &at) {
    QJsonObject o;
    o.insert("state", online ? "online" : "offline");
    o.insert("site", site);
    o.insert("site_name", siteName);
    // Without a valid time the key is left out here, whereas Alarm sends an empty text for a time
    // that is not set.
    if (at.isValid())
        o.insert("at", Time_Text(at));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray Publishing_Messages::Reading(const Refrigerator_Record &d, const QString &site,
                                        const QString &roomName) {
    QJsonObject o = deviceFields(d, site, roomName);
    o.insert("time", Time_Text(d.last_time));
    o.insert("compartments", compartments(d));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray Publishing_Messages::State(const Refrigerator_Record &d, const QString &site,
                                      const QString &roomName, const QDateTime &at) {
    QJsonObject o = deviceFields(d, site, roomName);
    o.insert("at", Time_Text(at));
    // One flag covers the device and both compartments, so a receiver need not search the list. It
    // also counts a compartment that compartments() leaves out.
    o.insert("alarm", d.status == STATE_ALARM || d.status_a == STATE_ALARM || d.status_b == STATE_ALARM);
    // A device without a valid reading time gets neither key, so a receiver must not expect them
    // in each state message.
    if (d.last_time.isValid()) {
        o.insert("time", Time_Text(d.last_time));
        o.insert("compartments", compartments(d));
    }
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Every key is sent at each change: an alarm still open has an empty "cleared_at", so a receiver
// can replace its whole copy instead of merging.
QByteArray Publishing_Messages::Alarm(const Alarm_Log_Entry &e, const QString &change, const QString &site,
                                      const QString &deviceName, const QDateTime &at) {
    QJsonObject o;
    o.insert("site", site);
    o.insert("alarm", e.id);
    o.insert("change", change);
    o.insert("at", Time_Text(at));
    o.insert("device", e.device_id);
    o.insert("name", deviceName);
    o.insert("compartment", e.compartment);
    o.insert("kind", e.kind);
    o.insert("raised_at", Time_Text(e.raised_at));
    o.insert("raised_value", std::round(e.raised_value * 10.0) / 10.0);
    o.insert("peak_value", std::round(e.peak_value * 10.0) / 10.0);
    o.insert("cleared_at", Time_Text(e.cleared_at));
    o.insert("acked_at", Time_Text(e.acked_at));
    o.insert("acked_by", e.acked_by);
    o.insert("ack_comment", e.ack_comment);
    o.insert("repeats", e.repeats);
    o.insert("escalated_at", Time_Text(e.escalated_at));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray Publishing_Messages::Audit(const Audit_Row &r, const QString &site) {
    QJsonObject o;
    o.insert("site", site);
    o.insert("id", r.id);
    // The time and the other fields go out exactly as the record holds them, not reformatted, so
    // they stay the values that belong to the hashes sent beside them.
    o.insert("at", r.at);
    o.insert("who", r.who);
    o.insert("action", r.action);
    o.insert("object", r.object);
    o.insert("old_value", r.old_value);
    o.insert("new_value", r.new_value);
    o.insert("reason", r.reason);
    o.insert("prev_hash", r.prev_hash);
    o.insert("hash", r.hash);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QString Publishing_Messages::Model_Name(int model) {
    static const char *const names[] = {"STANDARD", "COMBINED", "BLOOD BANK", "RTU", "PROBE"};
    // The names stand in the order of the model numbers, so a new model needs both a name and a
    // higher bound. An unknown number is sent as digits, 7 as "7".
    return model >= 0 && model <= 4 ? QString::fromLatin1(names[model]) : QString::number(model);
}

QString Publishing_Messages::Site_Id_Problem(const QString &site) {
    return Publishing_Settings::Site_Id_Problem(site);
}

QString Publishing_Messages::Prefix_Problem(const QString &prefix) {
    return Publishing_Settings::Prefix_Problem(prefix);
}
