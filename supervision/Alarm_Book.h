#pragma once

#include "base/Alarm_Log_Entry.h"
#include "base/Refrigerator_Record.h"

#include <QVector>
#include <functional>

struct Alarm_Kind;
struct Alarm_Rule;

// The alarms of the site that are open (active, or cleared and not yet acknowledged), kept in
// step with the devices' latches: a latch that sets raises an alarm, one that clears clears it,
// while it stays its peak follows the readings. Changes wait in the book until they are stored
// (Take_Stored), and what is due to be mailed again (repeats, escalation) is worked out here.
class Alarm_Book {
public:
    struct Open_Alarm {
        Alarm_Log_Entry entry;
        int model = 0;
        int word = 0; // the latch (Alarm_Kind) it follows
        quint16 bit = 0;
        bool dirty = false;      // to be written
        bool confirmed = true;   // read back after a restart: not yet seen again by a reading
        QDateTime last_notified; // the last mail about it (null: none since the start)
        quint64 serial = 0;
    };
    struct Change {
        quint64 serial;
        QString change; // "raised", "cleared", "acknowledged", "repeated", "escalated"
    };
    struct Notice {
        enum Kind { Repeat, Escalate, Cleared, Acknowledged, Back_Online };
        Kind kind;
        Alarm_Log_Entry entry;
        bool to_second_level = false;
        QString signer_name; // an acknowledgement's signer
    };
    using Rule_Of = std::function<Alarm_Rule(qint32 deviceId, int compartment)>;

    // The open alarms read back at start-up; their devices' models by ID.
    void Load(const QVector<Alarm_Log_Entry> &open, const std::function<int(qint32)> &modelOf);
    // One evaluated reading: the record before and after it and the sample it made.
    void Reading(const Refrigerator_Record &before, const Refrigerator_Record &after,
                 const Measurement_Record &sample, const QDateTime &now);
    // The offline text was queued for the device.
    void Offline(const Refrigerator_Record &record, const QDateTime &now);
    // The device answered: an active offline alarm clears; true when there was one (its mail
    // went out: the "back online" notice follows).
    bool Back_Online(qint32 deviceId, const QDateTime &now);
    // The acknowledged copy of an open, unacknowledged alarm (false: no such alarm).
    bool Acknowledged_Copy(qint64 id, const QString &login, const QString &comment, const QDateTime &now,
                           Alarm_Log_Entry *copy) const;
    // Takes an acknowledgement already stored (its row written with everything the book held).
    void Apply_Acknowledged(const Alarm_Log_Entry &stored, const QString &signerName = QString());
    // Repeats and escalations due at `now`; each marks its alarm to be written.
    void Due(const QDateTime &now, const Rule_Of &rule);
    // The notices to mail, once.
    QVector<Notice> Take_Notices();

    // Devices with active alarms, every one acknowledged: they no longer sound.
    bool Quiet(qint32 deviceId) const;
    QVector<Alarm_Log_Entry> Open() const;
    const QVector<Open_Alarm> &Alarms() const { return alarms; }
    QVector<Open_Alarm> &Alarms() { return alarms; }
    bool Pending() const;
    // The rows were written (ids set in `alarms` by the writer): the changes made since the last
    // call with their entries, and the alarms no longer open are let go.
    QVector<QPair<Alarm_Log_Entry, QString>> Take_Stored();
    // The same changes, left in the book (for the audit rows written beside the log's).
    QVector<QPair<Alarm_Log_Entry, QString>> Changes() const;
    // Forgets a removed device's alarms.
    void Forget(qint32 deviceId);

private:
    Open_Alarm *Active(qint32 deviceId, int word, quint16 bit);
    void Raise(const Refrigerator_Record &record, const Alarm_Kind &kind, double value, bool hasValue,
               const QDateTime &now);
    void Clear(Open_Alarm &a, const QDateTime &now);
    void Note(Open_Alarm &a, const QString &change);

    QVector<Open_Alarm> alarms;
    QVector<Change> changes;
    QVector<Notice> notices;
    quint64 next_serial = 1;
};
