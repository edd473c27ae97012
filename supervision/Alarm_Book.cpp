/*
 * Tracks open alarms in memory and decides when people are to be told about them. Reading,
 * Offline, Back_Online and Due change the list; they mark alarms dirty, log a change by serial and
 * queue notices. The caller collects notices with Take_Notices, and saves what Pending and Changes
 * report before calling Take_Stored, which drops the marks and the closed alarms. Load fills the
 * book from stored entries after a restart, and these stay unconfirmed until the device shows
 * whether the alarm still stands.
 */
#include "supervision/Alarm_Book.h"

#include "base/Alarm_Rule.h"
#include "supervision/Alarm_Kinds.h"

#include <QVarLengthArray>
#include <algorithm>

namespace {
// Any compartment but 2 reads sensor A. The value is written even when the sensor is not valid, so
// the result must be checked before it is used.
bool valueOf(const Measurement_Record &s, int compartment, double *value) {
    if (compartment == 2) {
        *value = s.temp_b;
        return s.valid_b;
    }
    *value = s.temp_a;
    return s.valid_a;
}
} // namespace

void Alarm_Book::Load(const QVector<Alarm_Log_Entry> &open, const std::function<int(qint32)> &modelOf) {
    // Starts from an empty book, but next_serial runs on, so a serial is not used twice.
    alarms.clear();
    changes.clear();
    notices.clear();
    for (const Alarm_Log_Entry &e : open) {
        Open_Alarm a;
        a.entry = e;
        a.model = modelOf(e.device_id);
        if (a.model < 0)
            continue; // its device is gone
        const Alarm_Kind *kind = Alarm_Kinds::Find(a.model, e.kind, e.compartment);
        if (kind) {
            a.word = kind->word;
            a.bit = kind->bit;
        }
        // An active alarm waits for the device to confirm it; one that has already cleared has
        // nothing left to confirm. last_notified is not set, which makes Due work from the stored
        // repeat count.
        a.confirmed = !e.Active();
        a.serial = next_serial++;
        alarms.append(a);
    }
}

// The pointer goes into `alarms` and is no longer valid once an alarm is added or removed.
Alarm_Book::Open_Alarm *Alarm_Book::Active(qint32 deviceId, int word, quint16 bit) {
    for (Open_Alarm &a : alarms) {
        if (a.entry.device_id == deviceId && a.word == word && a.bit == bit && a.entry.Active())
            return &a;
    }
    return nullptr;
}

void Alarm_Book::Note(Open_Alarm &a, const QString &change) {
    a.dirty = true;
    // Stores the serial, not the entry, so Changes pairs the text with the alarm as it stands when
    // asked.
    changes.append({a.serial, change});
}

void Alarm_Book::Raise(const Refrigerator_Record &r, const Alarm_Kind &kind, double value, bool hasValue,
                       const QDateTime &now) {
    Open_Alarm a;
    a.entry.device_id = r.id;
    a.entry.compartment = kind.compartment;
    a.entry.kind = Alarm_Kinds::Log_Kind(kind);
    a.entry.raised_at = now;
    a.entry.raised_value = a.entry.peak_value = hasValue ? value : 0;
    a.model = r.model;
    a.word = kind.word;
    a.bit = kind.bit;
    // Repeats are counted from this moment, so the first is due one full period after the alarm
    // was raised.
    a.last_notified = now; // the alarm mail itself
    a.serial = next_serial++;
    alarms.append(a);
    Note(alarms.last(), QStringLiteral("raised"));
}

void Alarm_Book::Clear(Open_Alarm &a, const QDateTime &now) {
    a.entry.cleared_at = now;
    a.confirmed = true;
    Note(a, QStringLiteral("cleared"));
    // Tells of the end just when the alarm had been escalated and nobody had acknowledged it.
    if (a.entry.Escalated() && !a.entry.Acknowledged())
        notices.append({Notice::Cleared, a.entry, true, QString()});
}

void Alarm_Book::Reading(const Refrigerator_Record &before, const Refrigerator_Record &after,
                         const Measurement_Record &sample, const QDateTime &now) {
    // This device's active alarms, found once: a site may hold many open alarms.
    QVarLengthArray<int, 8> mine;
    for (int i = 0; i < alarms.size(); ++i) {
        if (alarms[i].entry.device_id == after.id && alarms[i].entry.Active())
            mine.append(i);
    }
    const bool latched =
        after.alarm_latch_1 || after.alarm_latch_2 || after.high_latched || after.low_latched;
    if (mine.isEmpty() && !latched)
        return; // nothing raised, nothing to clear
    for (const Alarm_Kind &k : Alarm_Kinds::Of_Model(after.model)) {
        const bool was = Alarm_Kinds::Latched(k.word, k.bit, before.alarm_latch_1, before.alarm_latch_2,
                                              before.high_latched, before.low_latched);
        const bool is = Alarm_Kinds::Latched(k.word, k.bit, after.alarm_latch_1, after.alarm_latch_2,
                                             after.high_latched, after.low_latched);
        Open_Alarm *open = nullptr;
        for (int i : mine) {
            if (alarms[i].word == k.word && alarms[i].bit == k.bit && alarms[i].entry.Active()) {
                open = &alarms[i];
                break;
            }
        }
        double value = 0;
        const bool hasValue = valueOf(sample, k.compartment, &value);
        if (is) {
            // Raising depends on there being no open alarm, not on the latch having just changed.
            // A latch that was already set before this reading therefore still gets its alarm.
            if (!open) {
                Raise(after, k, value, hasValue, now);
                continue;
            }
            // Raised before a restart and there still: the same alarm goes on.
            open->confirmed = true;
            // For a low alarm the peak is the lowest value: after 2.0 a reading of 1.5 replaces it
            // and 2.5 does not. A new peak marks the alarm for saving but logs no change.
            if (hasValue && (k.low ? value < open->entry.peak_value : value > open->entry.peak_value)) {
                open->entry.peak_value = value;
                open->dirty = true;
            }
        } else if (open && (was || !open->confirmed)) {
            // Either the latch dropped with this reading, or the alarm was still unconfirmed, as
            // after Load, and the device no longer shows it.
            Clear(*open, now);
        }
    }
}

void Alarm_Book::Offline(const Refrigerator_Record &record, const QDateTime &now) {
    const Alarm_Kind &k = Alarm_Kinds::Offline();
    // Repeated calls while the device stays offline find the alarm already open and add no second
    // one.
    if (Open_Alarm *open = Active(record.id, k.word, k.bit)) {
        open->confirmed = true;
        return;
    }
    Raise(record, k, 0, false, now);
}

bool Alarm_Book::Back_Online(qint32 deviceId, const QDateTime &now) {
    const Alarm_Kind &k = Alarm_Kinds::Offline();
    Open_Alarm *open = Active(deviceId, k.word, k.bit);
    if (!open)
        return false;
    open->entry.cleared_at = now;
    open->confirmed = true;
    Note(*open, QStringLiteral("cleared"));
    // Does not go through Clear, because coming back online is announced in every case, not just
    // after an escalation.
    notices.append({Notice::Back_Online, open->entry, open->entry.Escalated(), QString()});
    return true;
}

bool Alarm_Book::Acknowledged_Copy(qint64 id, const QString &login, const QString &comment,
                                   const QDateTime &now, Alarm_Log_Entry *copy) const {
    for (const Open_Alarm &a : alarms) {
        // An entry without a positive id cannot be acknowledged. The book itself stays unchanged
        // here; the acknowledged entry enters it through Apply_Acknowledged.
        if (id > 0 && a.entry.id == id && !a.entry.Acknowledged()) {
            *copy = a.entry;
            copy->acked_at = now;
            copy->acked_by = login;
            copy->ack_comment = comment;
            return true;
        }
    }
    return false;
}

void Alarm_Book::Apply_Acknowledged(const Alarm_Log_Entry &stored, const QString &signerName) {
    for (int i = 0; i < alarms.size(); ++i) {
        if (alarms[i].entry.id != stored.id)
            continue;
        alarms[i].entry = stored;
        if (stored.Escalated())
            notices.append({Notice::Acknowledged, stored, true, signerName});
        // A closed alarm with unsaved changes stays until Take_Stored, since Changes needs its
        // entry.
        if (!stored.Open() && !alarms[i].dirty)
            alarms.remove(i);
        return;
    }
}

void Alarm_Book::Due(const QDateTime &now, const Rule_Of &ruleOf) {
    const qint64 t = now.toSecsSinceEpoch();
    for (Open_Alarm &a : alarms) {
        Alarm_Log_Entry &e = a.entry;
        if (e.Acknowledged())
            continue;
        // Compartment 0 has no rule of its own and uses that of compartment 1.
        const Alarm_Rule rule = ruleOf(e.device_id, qMax(1, e.compartment));
        const qint64 raised = e.raised_at.toSecsSinceEpoch();
        // With 30 minutes, an alarm raised at 10:00 escalates at the first call from 10:30 on,
        // once. It need not be active any more: one that cleared without being acknowledged
        // escalates too.
        if (rule.escalate_min > 0 && !e.Escalated() && t - raised >= qint64(rule.escalate_min) * 60) {
            e.escalated_at = now;
            a.last_notified = now;
            Note(a, QStringLiteral("escalated"));
            notices.append({Notice::Escalate, e, true, QString()});
            // The escalation stands in for a repeat in this pass and restarts the repeat period.
            continue;
        }
        if (rule.repeat_min <= 0 || !e.Active())
            continue;
        const qint64 period = qint64(rule.repeat_min) * 60;
        // After a restart the count goes on from the repeats already sent.
        const qint64 last = a.last_notified.isValid() ? a.last_notified.toSecsSinceEpoch()
                                                      : raised + qint64(e.repeats) * period;
        if (t - last < period)
            continue;
        ++e.repeats;
        // Set to now, not to the time it was due, so a long gap between calls gives one repeat and
        // not a burst.
        a.last_notified = now;
        Note(a, QStringLiteral("repeated"));
        notices.append({Notice::Repeat, e, e.Escalated(), QString()});
    }
}

QVector<Alarm_Book::Notice> Alarm_Book::Take_Notices() {
    QVector<Notice> out = std::move(notices);
    // A moved-from vector is not guaranteed to be empty.
    notices.clear();
    return out;
}

bool Alarm_Book::Quiet(qint32 deviceId) const {
    // With no active alarm the answer is false: quiet means there are some and each has been
    // acknowledged.
    bool any = false;
    for (const Open_Alarm &a : alarms) {
        if (a.entry.device_id != deviceId || !a.entry.Active())
            continue;
        if (!a.entry.Acknowledged())
            return false;
        any = true;
    }
    return any;
}

QVector<Alarm_Log_Entry> Alarm_Book::Open() const {
    QVector<Alarm_Log_Entry> out;
    for (const Open_Alarm &a : alarms) {
        if (a.entry.Open())
            out.append(a.entry);
    }
    return out;
}

bool Alarm_Book::Pending() const {
    for (const Open_Alarm &a : alarms) {
        // Can be true while Changes is empty, as when just a peak value moved.
        if (a.dirty)
            return true;
    }
    return false;
}

QVector<QPair<Alarm_Log_Entry, QString>> Alarm_Book::Changes() const {
    QVector<QPair<Alarm_Log_Entry, QString>> out;
    // In the order they were logged. An alarm raised and cleared before one save gives two items,
    // both with the cleared entry; a change whose alarm was removed by Forget is left out.
    for (const Change &c : changes) {
        for (const Open_Alarm &a : alarms) {
            if (a.serial == c.serial) {
                out.append({a.entry, c.change});
                break;
            }
        }
    }
    return out;
}

QVector<QPair<Alarm_Log_Entry, QString>> Alarm_Book::Take_Stored() {
    QVector<QPair<Alarm_Log_Entry, QString>> out;
    // Has to be built before the closed alarms are erased below, or their changes would find no
    // entry.
    if (!changes.isEmpty())
        out = Changes();
    changes.clear();
    bool closed = false;
    for (Open_Alarm &a : alarms) {
        a.dirty = false;
        closed = closed || !a.entry.Open();
    }
    if (closed)
        alarms.erase(
            std::remove_if(alarms.begin(), alarms.end(), [](const Open_Alarm &a) { return !a.entry.Open(); }),
            alarms.end());
    return out;
}

void Alarm_Book::Forget(qint32 deviceId) {
    // Drops the device's alarms without logging a change or a notice; notices already queued stay.
    QVector<Open_Alarm> kept;
    for (const Open_Alarm &a : alarms) {
        if (a.entry.device_id != deviceId)
            kept.append(a);
    }
    alarms = std::move(kept);
}
