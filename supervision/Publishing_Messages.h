#pragma once

#include "base/Alarm_Log_Entry.h"
#include "base/Audit_Entry.h"
#include "base/Refrigerator_Record.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Topics and JSON payloads (UTF-8, times ISO 8601 with the UTC offset) of what a site publishes.
class Publishing_Messages {
public:
    // "<prefix>/<site>/status", "<prefix>/<site>/<device>/reading", ".../state", ".../alarm", ".../audit".
    static QString Status_Topic(const QString &prefix, const QString &site);
    static QString Reading_Topic(const QString &prefix, const QString &site, qint32 deviceId);
    static QString State_Topic(const QString &prefix, const QString &site, qint32 deviceId);
    static QString Alarm_Topic(const QString &prefix, const QString &site);
    static QString Audit_Topic(const QString &prefix, const QString &site);

    // "2026-12-21T15:04:05+01:00" (the local time with its offset).
    static QString Time_Text(const QDateTime &time);

    // {"state":"online"|"offline","site":..,"site_name":..,"at":..}
    static QByteArray Status(bool online, const QString &site, const QString &siteName, const QDateTime &at);
    // Device `d`'s accepted reading as the database records it: the temperature of every
    // compartment it stores (one decimal), its door, set point and limits, the device's connection
    // and alarm state and the reading's time.
    static QByteArray Reading(const Refrigerator_Record &d, const QString &site, const QString &roomName);
    // The reading's fields plus the alarm state and the time of the message, for the retained
    // state topic (also for a device not answering: then without compartments' values).
    static QByteArray State(const Refrigerator_Record &d, const QString &site, const QString &roomName,
                            const QDateTime &at);
    static QString Model_Name(int model);
    // An alarm's change ("raised", "cleared", "acknowledged", "repeated", "escalated") with the
    // whole alarm as the site's alarm log holds it after the change.
    static QByteArray Alarm(const Alarm_Log_Entry &e, const QString &change, const QString &site,
                            const QString &deviceName, const QDateTime &at);
    // An audit record as written, with its place in the chain (id, hash, prev_hash).
    static QByteArray Audit(const Audit_Row &row, const QString &site);

    // Publishing_Settings' rule for a topic level (empty when valid, else what is wrong).
    static QString Site_Id_Problem(const QString &site);
    static QString Prefix_Problem(const QString &prefix);
};
