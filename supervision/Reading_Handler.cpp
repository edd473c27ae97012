/*
 * Takes the reports of the device workers and brings the site's state up to date with them. Each
 * Data overload marks the device as seen, passes the values through the alarm rules, has them
 * evaluated and lets Apply store the result; each Error overload leads to Offline. A report the
 * pool does not accept changes nothing and returns -1, otherwise the device's index is returned.
 * Registry, alarm book, alarm rules and mail list are shared through `site`, so the order of the
 * steps matters.
 */
#include "supervision/Reading_Handler.h"

#include "acquisition/Worker_PROBE.h"
#include "acquisition/Worker_RTU.h"
#include "acquisition/Worker_TCP.h"
#include "base/Clock.h"
#include "supervision/Site_State.h"
#include "supervision/Worker_Pool.h"

#include <QDebug>

Evaluation_Context Reading_Handler::Context(int index) const {
    Evaluation_Context c;
    c.language_index = site.settings.language_index;
    c.room_name = Room_Name_Of(site.rooms, site.registry[index].room_id);
    // The cycle's time, not the moment the worker answered, so all readings of one cycle carry the
    // same time.
    c.sample_time = site.cycle_time;
    return c;
}

void Reading_Handler::Seen(int i) {
    site.registry.device_seen[i] = true;
    // The last contact is taken from the clock, as Offline compares it with the clock again; the
    // alarm book gets the cycle's time.
    site.registry.device_last_contact[i] = Clock::nowSecs();
    site.alarm_book.Back_Online(site.registry[i].id, site.cycle_time);
}

qint64 Reading_Handler::Now() const {
    return site.cycle_time.toSecsSinceEpoch();
}

void Reading_Handler::Apply(int index, Evaluation_Result &&result) {
    // Must come before the record is moved below: the alarm book is given both the stored record
    // and the new one, and afterwards the old one is gone.
    site.alarm_book.Reading(site.registry[index], result.record, result.sample, site.cycle_time);
    // A new alarm wakes a silenced sound at the next trigger.
    if (!result.new_alarms.isEmpty())
        site.status.sound_silenced = false;
    site.mail_list += result.mail_texts;
    // Moved, so the registry is again the series' only holder and the append copies nothing.
    Refrigerator_Record &d = site.registry[index];
    d = std::move(result.record);
    if (site.view_history)
        Alarm_Evaluation::Append_To_Chart(d, result);
}

// The evaluation decides from the last contact and the settings whether this failure is to be
// reported. `queued` tells the outcome: the alarm book hears of the device only then, while the
// alarm rules are told at every failure.
void Reading_Handler::Offline(int index, const char *kind) {
    Device_Registry &reg = site.registry;
    const Offline_Result res =
        Alarm_Evaluation::Offline(reg[index], reg.device_seen[index], reg.device_last_contact[index],
                                  Clock::nowSecs(), site.settings.live.send_offline_email, Context(index));
    if (res.queued) {
        qDebug().noquote() << QString::asprintf("--- Sending email for %s Worker offline", kind);
        for (const QString &t : res.mail_texts)
            qDebug().noquote() << QString("--- alarm string: %1").arg(t);
    }
    // Kept for the next failure, which is judged by this flag; Seen sets it again when the device
    // answers.
    reg.device_seen[index] = res.seen;
    site.mail_list += res.mail_texts;
    site.alarm_rules.Lost(reg[index].id);
    if (res.queued)
        site.alarm_book.Offline(reg[index], site.cycle_time);
    // Stored last, so the alarm book above still sees the record from before the failure.
    reg[index] = res.record;
}

int Reading_Handler::Data(Worker_TCP *worker) {
    if (!pool.Accept_Report(worker, site.registry.size()))
        return -1;
    const int i = worker->device_index;
    Seen(i);
    const Refrigerator_Record &d = site.registry[i];
    // The rules come before the evaluation and may hand on other words than the worker read; the
    // evaluation sees only their result.
    const Direct_Words words = site.alarm_rules.Direct(d, worker->words, site.register_choice, Now());
    Apply(i, Alarm_Evaluation::Direct(d, words, site.register_choice, Context(i)));
    return i;
}

int Reading_Handler::Data(Worker_RTU *worker) {
    if (!pool.Accept_Report(worker, site.registry.size()))
        return -1;
    const int i = worker->device_index;
    Seen(i);
    Gateway_Values v;
    v.setpoint = worker->setpoint;
    v.temperature = worker->temperature;
    v.word_9 = worker->word_9;
    v.word_10 = worker->word_10;
    v.word_11 = worker->word_11;
    const Refrigerator_Record &d = site.registry[i];
    // `d` refers to the registry's own entry. The evaluation has finished reading it before Apply
    // starts to replace it.
    Apply(i, Alarm_Evaluation::Gateway(d, site.alarm_rules.Gateway(d, v, Now()), Context(i)));
    return i;
}

int Reading_Handler::Data(Worker_PROBE *worker) {
    if (!pool.Accept_Report(worker, site.registry.size()))
        return -1;
    const int i = worker->device_index;
    Seen(i);
    const Refrigerator_Record &d = site.registry[i];
    const Alarm_Rules_Gate::Probe_Decision limits = site.alarm_rules.Probe(d, worker->value_float, Now());
    // Unlike the other two kinds, the measured value goes on unchanged, and the rules supply the
    // high and low decisions beside it.
    Apply(i, Alarm_Evaluation::Probe(d, worker->value_float, Context(i), limits.high, limits.low));
    return i;
}

int Reading_Handler::Error(Worker_TCP *worker) {
    if (!pool.Accept_Report(worker, site.registry.size()))
        return -1;
    Offline(worker->device_index, "TCP");
    return worker->device_index;
}

int Reading_Handler::Error(Worker_RTU *worker) {
    if (!pool.Accept_Report(worker, site.registry.size()))
        return -1;
    Offline(worker->device_index, "RTU");
    return worker->device_index;
}

int Reading_Handler::Error(Worker_PROBE *worker) {
    if (!pool.Accept_Report(worker, site.registry.size()))
        return -1;
    Offline(worker->device_index, "Probe");
    return worker->device_index;
}
