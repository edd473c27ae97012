// Results of the acquisition workers turned into the live state of the devices, and the sound
// trigger. The rules themselves live in Alarm_Evaluation; these slots evaluate and store back.
#include "gui/MainWindow.h"

#include "acquisition/Worker_PROBE.h"
#include "acquisition/Worker_RTU.h"
#include "acquisition/Worker_TCP.h"
#include "base/Clock.h"
#include "gui/Dialog_Settings_Admin.h"
#include "gui/Worker_SOUND.h"

#include <QDebug>

namespace {
// A report counts only from the worker the group holds now: a replaced worker may still deliver
// a late, already queued signal.
template <typename W> bool isCurrent(const Connection_Group<W> &g, W *w, int registrySize) {
    // The index is checked before it is used, then the pointer decides: if place 2 now holds a new
    // worker, a late signal from the old one with kind_index 2 is dropped. The worker is read
    // before it is compared, so a replaced one must still exist while its signals are queued.
    return w && w->kind_index >= 0 && w->kind_index < g.workers.size() && g.workers[w->kind_index] == w &&
           w->device_index >= 0 && w->device_index < registrySize;
}

// Answers and errors both set the flag, so it means the worker has reported, not that it
// succeeded. isCurrent has already ruled out a negative index.
template <typename W> void markDone(Connection_Group<W> &g, W *w) {
    if (w->kind_index < g.done_flags.size())
        g.done_flags[w->kind_index] = 1;
}
} // namespace

// The sample time is Ora_Attuale, while the slots take the last contact from the clock. The index
// must be valid, which isCurrent ensures for the slots.
Evaluation_Context MainWindow::Contesto_Valutazione(int indice) const {
    Evaluation_Context c;
    c.language_index = language_index;
    c.room_name = Room_Name_Of(Room_List, device_registry[indice].room_id);
    c.sample_time = Ora_Attuale;
    return c;
}

// The result brings a whole record that replaces the live one, so a change made to the registry
// entry between the evaluation and this call would be lost.
void MainWindow::Applica_Valutazione(int indice, Evaluation_Result &&result) {
    // A new alarm wakes a silenced sound at the next trigger.
    if (!result.new_alarms.isEmpty())
        Bool_Suono_Tacitato = false;
    Lista_Email += result.mail_texts;
    // Moved, so the registry is again the series' only holder and the append copies nothing.
    Refrigerator_Record &d = device_registry[indice];
    // After this line result.record has been moved from; only the other fields of result still
    // hold their values.
    d = std::move(result.record);
    Alarm_Evaluation::Append_To_Chart(d, result);
}

void MainWindow::Segnala_Errore_Dispositivo(int indice, const char *kind) {
    // Without the admin dialog no offline mail is asked for.
    const bool sendOffline = dialog_Settings_Admin && dialog_Settings_Admin->send_offline_email;
    // The last contact is read but not renewed, so the time without an answer keeps growing from
    // one failed reading to the next.
    const Offline_Result res =
        Alarm_Evaluation::Offline(device_registry[indice], device_registry.device_seen[indice],
                                  device_registry.device_last_contact[indice], Clock::nowSecs(), sendOffline,
                                  Contesto_Valutazione(indice));
    if (res.queued) {
        qDebug().noquote() << QString::asprintf("--- Sending email for %s Worker offline", kind);
        for (const QString &t : res.mail_texts)
            qDebug().noquote() << QString("--- alarm string: %1").arg(t);
    }
    device_registry.device_seen[indice] = res.seen;
    Lista_Email += res.mail_texts;
    // Unlike Applica_Valutazione, this adds no point to the chart and does not wake a silenced
    // sound.
    device_registry[indice] = res.record;
}

// The three data slots share one order: drop late reports, note the contact, mark the worker done,
// then evaluate and store.
void MainWindow::Ricezione_Dati_Thread_TCP(Worker_TCP *worker) {
    if (!isCurrent(group_TCP, worker, device_registry.size()))
        return;
    const int i = worker->device_index;
    device_registry.device_seen[i] = true;
    device_registry.device_last_contact[i] = Clock::nowSecs();
    markDone(group_TCP, worker);
    Applica_Valutazione(i, Alarm_Evaluation::Direct(device_registry[i], worker->words, Scelta_Registri,
                                                    Contesto_Valutazione(i)));
}

void MainWindow::Ricezione_Dati_Thread_RTU(Worker_RTU *worker) {
    if (!isCurrent(group_RTU, worker, device_registry.size()))
        return;
    const int i = worker->device_index;
    device_registry.device_seen[i] = true;
    device_registry.device_last_contact[i] = Clock::nowSecs();
    markDone(group_RTU, worker);
    // Set here and in the error slot, so a failed reading also releases the flag. A late report
    // from a replaced worker returns earlier and leaves it alone.
    RTU_Libero = true;
    Gateway_Values v;
    v.setpoint = worker->setpoint;
    v.temperature = worker->temperature;
    v.word_9 = worker->word_9;
    v.word_10 = worker->word_10;
    v.word_11 = worker->word_11;
    Applica_Valutazione(i, Alarm_Evaluation::Gateway(device_registry[i], v, Contesto_Valutazione(i)));
}

void MainWindow::Ricezione_Dati_Thread_PROBE(Worker_PROBE *worker) {
    if (!isCurrent(group_PROBE, worker, device_registry.size()))
        return;
    const int i = worker->device_index;
    device_registry.device_seen[i] = true;
    device_registry.device_last_contact[i] = Clock::nowSecs();
    markDone(group_PROBE, worker);
    Applica_Valutazione(
        i, Alarm_Evaluation::Probe(device_registry[i], worker->value_float, Contesto_Valutazione(i)));
}

void MainWindow::Errore_Connessione_Worker_TCP(Worker_TCP *worker) {
    if (!isCurrent(group_TCP, worker, device_registry.size()))
        return;
    markDone(group_TCP, worker);
    Segnala_Errore_Dispositivo(worker->device_index, "TCP");
}

void MainWindow::Errore_Connessione_Worker_RTU(Worker_RTU *worker) {
    if (!isCurrent(group_RTU, worker, device_registry.size()))
        return;
    markDone(group_RTU, worker);
    RTU_Libero = true;
    Segnala_Errore_Dispositivo(worker->device_index, "RTU");
}

void MainWindow::Errore_Connessione_Worker_PROBE(Worker_PROBE *worker) {
    if (!isCurrent(group_PROBE, worker, device_registry.size()))
        return;
    markDone(group_PROBE, worker);
    Segnala_Errore_Dispositivo(worker->device_index, "Probe");
}

// A sound already playing is not started again, and the worker is tested for null before it is
// read.
void MainWindow::Trigger_Suono() {
    if (Bool_Suono_Richiesto && !Bool_Suono_Tacitato && settings.sound_active && worker_SOUND &&
        !worker_SOUND->sound_playing)
        worker_SOUND->sound_command = 1;
}

void MainWindow::Tacitazione_Suoneria() {
    if (!Bool_Suono_Richiesto)
        return;
    // Silence lasts until Applica_Valutazione meets a new alarm: a device that merely stays in
    // alarm remains quiet, while a new alarm on another one lets the next trigger sound. With no
    // sound requested the slot returns early, so silence cannot be set in advance.
    Bool_Suono_Tacitato = true;
    if (worker_SOUND)
        worker_SOUND->sound_command = 2;
}
