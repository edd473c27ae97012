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
    c.sample_time = site.cycle_time;
    return c;
}

void Reading_Handler::Seen(int i) {
    site.registry.device_seen[i] = true;
    site.registry.device_last_contact[i] = Clock::nowSecs();
}

void Reading_Handler::Apply(int index, Evaluation_Result &&result) {
    // A new alarm wakes a silenced sound at the next trigger.
    if (!result.new_alarms.isEmpty())
        site.status.sound_silenced = false;
    site.mail_list += result.mail_texts;
    // Moved, so the registry is again the series' only holder and the append copies nothing.
    Refrigerator_Record &d = site.registry[index];
    d = std::move(result.record);
    Alarm_Evaluation::Append_To_Chart(d, result);
}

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
    reg.device_seen[index] = res.seen;
    site.mail_list += res.mail_texts;
    reg[index] = res.record;
}

int Reading_Handler::Data(Worker_TCP *worker) {
    if (!pool.Accept_Report(worker, site.registry.size()))
        return -1;
    const int i = worker->device_index;
    Seen(i);
    Apply(i, Alarm_Evaluation::Direct(site.registry[i], worker->words, site.register_choice, Context(i)));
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
    Apply(i, Alarm_Evaluation::Gateway(site.registry[i], v, Context(i)));
    return i;
}

int Reading_Handler::Data(Worker_PROBE *worker) {
    if (!pool.Accept_Report(worker, site.registry.size()))
        return -1;
    const int i = worker->device_index;
    Seen(i);
    Apply(i, Alarm_Evaluation::Probe(site.registry[i], worker->value_float, Context(i)));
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
