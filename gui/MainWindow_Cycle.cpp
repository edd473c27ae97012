// The supervision cycle: one state machine on the GUI thread driven by the cycle timer. Each tick
// stops the timer, does the work of its state and restarts the timer with the state's period.
#include "gui/MainWindow.h"

#include "acquisition/Gateway_Protocol.h"
#include "acquisition/Worker_PROBE.h"
#include "acquisition/Worker_RTU.h"
#include "acquisition/Worker_TCP.h"
#include "base/Clock.h"
#include "base/Message_Table.h"
#include "gui/Dialog_1_Partenza.h"
#include "gui/Dialog_Attesa_Text.h"
#include "gui/Dialog_Attesa_Update.h"
#include "gui/Dialog_Choose_Export.h"
#include "gui/Dialog_Settings_Admin.h"
#include "gui/Dialog_Settings_User.h"
#include "gui/User_Prompt.h"
#include "gui/Worker_SOUND.h"
#include "storage/Recording_Date.h"

#include <QCoreApplication>
#include <QDebug>
#include <QStackedWidget>
#include <QTextEdit>
#include <QThread>

namespace {
constexpr int kTentativiChiusura = 5;
enum Phase { PHASE_TCP = 1, PHASE_RTU = 2, PHASE_PROBE = 3 };
enum Esito_Fase { FASE_IN_CORSO, FASE_FINITA, FASE_SFORATA };

template <typename W> bool anyRunning(const Connection_Group<W> &g) {
    return g.done_flags.contains(0);
}
template <typename W> bool allDone(const Connection_Group<W> &g) {
    return !g.done_flags.contains(0);
}
template <typename W> void askStop(Connection_Group<W> &g) {
    for (W *w : g.workers)
        w->stop_flag = true;
}
template <typename W> bool allFinished(const Connection_Group<W> &g) {
    return g.finished_threads.size() == g.workers.size();
}
template <typename W> void deleteThreads(Connection_Group<W> &g) {
    for (QThread *t : g.threads) {
        t->wait();
        delete t;
    }
    g.threads.clear();
}

// The tables in use belong to the month `stored`; true when `t` lies in a later month. A clock
// set back into an earlier month is no month change: that month's tables are not emptied.
bool monthAhead(const QDate &stored, const QDateTime &t) {
    return Recording_Date::Month_Number(t.date()) > Recording_Date::Month_Number(stored);
}

// The slots and signals of one worker kind, so one replacement routine serves all three.
template <typename W> struct Kind;
template <> struct Kind<Worker_TCP> {
    static constexpr auto data = &Worker_TCP::Invia_Dati_Ricevuti_TCP;
    static constexpr auto error = &Worker_TCP::Errore_Connessione_Worker_TCP;
    static constexpr auto finished = &Worker_TCP::finished_TCP;
    static constexpr auto onData = &MainWindow::Ricezione_Dati_Thread_TCP;
    static constexpr auto onError = &MainWindow::Errore_Connessione_Worker_TCP;
    static constexpr auto onFinished = &MainWindow::Chiusura_Worker_TCP;
    static constexpr auto onThreadFinished = &MainWindow::Delete_Thread_Worker_TCP;
    static Worker_TCP *make(int i, const Refrigerator_Record &r, int k) {
        return new Worker_TCP(i, r.ip_address, k);
    }
};
template <> struct Kind<Worker_RTU> {
    static constexpr auto data = &Worker_RTU::Invia_Dati_Ricevuti_RTU;
    static constexpr auto error = &Worker_RTU::Errore_Connessione_Worker_RTU;
    static constexpr auto finished = &Worker_RTU::finished_RTU;
    static constexpr auto onData = &MainWindow::Ricezione_Dati_Thread_RTU;
    static constexpr auto onError = &MainWindow::Errore_Connessione_Worker_RTU;
    static constexpr auto onFinished = &MainWindow::Chiusura_Worker_RTU;
    static constexpr auto onThreadFinished = &MainWindow::Delete_Thread_Worker_RTU;
    static Worker_RTU *make(int i, const Refrigerator_Record &r, int k) {
        return new Worker_RTU(i, r.ip_address, k, Gateway_Protocol::Unit_Id(r.mb_address));
    }
};
template <> struct Kind<Worker_PROBE> {
    static constexpr auto data = &Worker_PROBE::Invia_Dati_Ricevuti_PROBE;
    static constexpr auto error = &Worker_PROBE::Errore_Connessione_Worker_PROBE;
    static constexpr auto finished = &Worker_PROBE::finished_PROBE;
    static constexpr auto onData = &MainWindow::Ricezione_Dati_Thread_PROBE;
    static constexpr auto onError = &MainWindow::Errore_Connessione_Worker_PROBE;
    static constexpr auto onFinished = &MainWindow::Chiusura_Worker_PROBE;
    static constexpr auto onThreadFinished = &MainWindow::Delete_Thread_Worker_PROBE;
    static Worker_PROBE *make(int i, const Refrigerator_Record &r, int k) {
        return new Worker_PROBE(i, r.ip_address, k);
    }
};

// A worker whose thread never reported is cut loose: it no longer reaches the window, it ends by
// itself if it ever comes back, and a fresh worker takes its place for the next sweep.
template <typename W>
void replaceWorker(MainWindow *mw, Connection_Group<W> &g, int k, const Device_Registry &registry,
                   QVector<QPair<QPointer<QObject>, QPointer<QThread>>> &abandoned) {
    W *old = g.workers[k];
    QThread *oldThread = g.threads[k];
    QObject::disconnect(old, nullptr, mw, nullptr);
    QObject::disconnect(oldThread, nullptr, mw, nullptr);
    // Should it ever wake up, it finishes instead of polling beside its replacement.
    old->start_flag = 0;
    old->stop_flag = true;
    // Queued to the GUI thread, so any late report already posted is dropped before the delete.
    // As in the normal close, the deletion is posted before the quit: posted after it, it could
    // reach a thread whose loop has already ended and never run.
    QObject::connect(old, Kind<W>::finished, mw, [old, oldThread](W *) {
        old->deleteLater();
        oldThread->quit();
    });
    QObject::connect(oldThread, &QThread::finished, oldThread, &QObject::deleteLater);
    abandoned.append(qMakePair(QPointer<QObject>(old), QPointer<QThread>(oldThread)));

    const int i = old->device_index;
    W *w = Kind<W>::make(i, registry[i], k);
    auto *t = new QThread();
    g.workers[k] = w;
    g.threads[k] = t;
    w->moveToThread(t);
    QObject::connect(w, Kind<W>::data, mw, Kind<W>::onData);
    QObject::connect(w, Kind<W>::error, mw, Kind<W>::onError);
    QObject::connect(t, &QThread::started, w, &W::do_work);
    QObject::connect(w, Kind<W>::finished, mw, Kind<W>::onFinished);
    QObject::connect(t, &QThread::finished, mw, Kind<W>::onThreadFinished);
    t->start(QThread::InheritPriority);
}

template <typename W> QVector<int> unreported(const Connection_Group<W> &g) {
    QVector<int> k;
    for (int i = 0; i < g.done_flags.size(); ++i) {
        if (g.done_flags[i] == 0)
            k.append(i);
    }
    return k;
}

} // namespace

// One tick of a phase whose workers run in parallel (direct devices, probes): start one worker per
// tick, then wait until all have reported. An empty group ends at once (200 ms), a finished one
// after `endPeriod`; past the group size plus 50 waiting ticks the phase is overrun.
template <typename W>
int MainWindow::Fase_Parallela(Connection_Group<W> &group, int &avviati, int endPeriod) {
    if (group.workers.isEmpty()) {
        Contatore_Attesa = 0;
        Timer_Main_Loop->start(Clock::Period(200));
        return FASE_FINITA;
    }
    if (avviati < group.workers.size()) {
        group.workers[avviati]->start_flag = 1;
        group.done_flags.append(0);
        ++avviati;
        Timer_Main_Loop->start(Clock::Period(1000));
        return FASE_IN_CORSO;
    }
    ++Contatore_Attesa;
    const bool overrun = !allDone(group) && Contatore_Attesa > group.workers.size() + 50;
    if (!allDone(group) && !overrun) {
        Timer_Main_Loop->start(Clock::Period(1000));
        return FASE_IN_CORSO;
    }
    avviati = 0;
    Contatore_Attesa = 0;
    Timer_Main_Loop->start(Clock::Period(endPeriod));
    return overrun ? FASE_SFORATA : FASE_FINITA;
}

void MainWindow::Main_Loop_Slot() {
    Timer_Main_Loop->stop();
    ++Contatore_Tick;
    Ora_Attuale = Clock::now();

    // A new month 30 s ahead: finish the running phase, write its samples, then switch tables.
    if (!Bool_Cambio_Mese && !device_registry.isEmpty() &&
        monthAhead(Mese_Corrente, Clock::now().addSecs(30))) {
        Bool_Cambio_Mese = true;
        Stato_Salvato = Stato_Main_Loop;
        Modo_Stop_Salvato = Modo_Stop; // the month's own writing pass borrows it
        Stato_Main_Loop = 9;
        Timer_Main_Loop->start(Clock::Period(5000));
        dialog_Attesa_Text->Imposta_Testo(Testo(Message_Table::PLEASE_WAIT));
        dialog_Attesa_Text->exec();
    }

    if (dialog_Settings_Admin->daily_report)
        Verifica_Invio_Report();

    switch (Stato_Main_Loop) {
    case 0:
        qDebug().noquote() << "Main_Loop_Case_0     ----    Nuovo Giro iniziato";
        Stato_Main_Loop = 1;
        Timer_Main_Loop->start(Clock::Period(500));
        if (Bool_Ricostruisci_Worker) {
            Contatore_Worker = 0;
            Contatore_Attesa = 0;
            Reset_Gruppi();
            Stato_Main_Loop = 12;
            dialog_Attesa_Text->Imposta_Testo(Testo(Message_Table::PLEASE_WAIT));
            dialog_Attesa_Text->exec();
        }
        break;

    case 1: { // TCP phase: one start per second, then all run in parallel
        const int esito = Fase_Parallela(group_TCP, Avviati_TCP, 2500);
        if (esito != FASE_IN_CORSO) {
            RTU_Libero = true;
            Stato_Main_Loop = 2;
        }
        if (esito == FASE_SFORATA) // after the state moved on: the warning is modal and ticks go on
            Gestione_Sforamento(PHASE_TCP);
        break;
    }

    case 2: // RTU phase: the gateway serves one request chain at a time
        if (group_RTU.workers.isEmpty()) {
            Contatore_Attesa = 0;
            Stato_Main_Loop = 3;
            Timer_Main_Loop->start(Clock::Period(200));
        } else if (Avviati_RTU < group_RTU.workers.size()) {
            if (!RTU_Libero) {
                Timer_Main_Loop->start(Clock::Period(800));
                // The wait for each worker is bounded too, or one silent thread would hold the bus.
                if (++Contatore_Attesa > group_RTU.workers.size() + 50) {
                    Contatore_Attesa = 0;
                    Gestione_Sforamento(PHASE_RTU);
                }
            } else {
                RTU_Libero = false;
                group_RTU.workers[Avviati_RTU]->start_flag = 1;
                group_RTU.done_flags.append(0);
                ++Avviati_RTU;
                Contatore_Attesa = 0;
                Timer_Main_Loop->start(Clock::Period(500));
            }
        } else {
            ++Contatore_Attesa;
            const bool overrun = !RTU_Libero && Contatore_Attesa > group_RTU.workers.size() + 50;
            if (RTU_Libero || overrun) {
                Avviati_RTU = 0;
                Contatore_Attesa = 0;
                Stato_Main_Loop = 3;
                Timer_Main_Loop->start(Clock::Period(2500));
                if (overrun)
                    Gestione_Sforamento(PHASE_RTU);
            } else {
                Timer_Main_Loop->start(Clock::Period(500));
            }
        }
        break;

    case 3: { // probe phase: as the TCP phase
        const int esito = Fase_Parallela(group_PROBE, Avviati_PROBE, 800);
        if (esito != FASE_IN_CORSO)
            Stato_Main_Loop = 4;
        if (esito == FASE_SFORATA)
            Gestione_Sforamento(PHASE_PROBE);
        break;
    }

    case 4: { // end of sweep
        ++Contatore_Giri;
        if (!Lista_Email.isEmpty()) {
            Prepara_Worker_EMAIL(Lista_Email);
            Lista_Email.clear();
        }
        Aggiorna_Schermate_Fine_Giro();
        group_TCP.done_flags.clear();
        group_RTU.done_flags.clear();
        group_PROBE.done_flags.clear();
        const bool anyWorker =
            !group_TCP.workers.isEmpty() || !group_RTU.workers.isEmpty() || !group_PROBE.workers.isEmpty();
        if (Contatore_Giri % 20 != 0 || !anyWorker) {
            Stato_Main_Loop = 0;
            Timer_Main_Loop->start(Clock::Period(30000));
            Contatore_Attesa = 0;
        } else {
            qDebug().noquote() << QString::asprintf("%d:%d - update", Ora_Attuale.time().hour(),
                                                    Ora_Attuale.time().minute());
            if (worker_SOUND)
                worker_SOUND->sound_command = 2;
            Contatore_Tick = 0;
            Modo_Stop = 2;
            Contatore_Giri = 0;
            Stato_Main_Loop = 8;
            Timer_Main_Loop->start(Clock::Period(500));
        }
        break;
    }

    case 5: // stop every worker once no sweep is running
        if (anyRunning(group_TCP) || anyRunning(group_RTU) || anyRunning(group_PROBE)) {
            Timer_Main_Loop->start(Clock::Period(1500));
            if (++Contatore_Attesa >
                group_TCP.workers.size() + group_RTU.workers.size() + group_PROBE.workers.size() + 50) {
                Contatore_Attesa = 0;
                Gestione_Sforamento(0);
            }
            break;
        }
        Contatore_Attesa = 0;
        Stop_Ok_Tick = Stop_Fail_Tick = 0;
        askStop(group_TCP);
        askStop(group_RTU);
        askStop(group_PROBE);
        Stato_Main_Loop = 6;
        Timer_Main_Loop->start(Clock::Period(2500));
        break;

    case 6: // wait until every thread has finished
        if (allFinished(group_TCP) && allFinished(group_RTU) && allFinished(group_PROBE)) {
            ++Stop_Ok_Tick;
            Stop_Fail_Tick = 0;
            Timer_Main_Loop->start(Clock::Period(500));
        } else {
            ++Stop_Fail_Tick;
            Stop_Ok_Tick = 0;
            Timer_Main_Loop->start(Clock::Period(1500));
        }
        if (Stop_Ok_Tick >= 3) {
            deleteThreads(group_TCP);
            deleteThreads(group_RTU);
            deleteThreads(group_PROBE);
            Stato_Main_Loop = Modo_Stop == 1 ? 8 : 7;
        } else if (Stop_Fail_Tick == 21) {
            // Once per stop: the checks go on behind the box.
            User_Prompt::Warning(this, "Corvalenti SS - Error Destroing Threat", Testo_Messaggio,
                                 QMessageBox::Cancel);
        }
        break;

    case 7: // user settings; closing them restarts the cycle through Dialog_Main_Restart_timer
        dialog_Attesa_Text->close();
        Prepara_Dialog_Settings_User();
        dialog_Settings_User->exec();
        // Closing the dialog restarts the cycle (Closed_Restart_Timer, or accepting it); one that
        // closes without either must not leave monitoring stopped. The way to the admin dialog
        // leaves it stopped: that dialog restarts it when it ends.
        if (Stato_Main_Loop == 7 && !Timer_Main_Loop->isActive() && dialog_Settings_User->restart_on_close)
            Dialog_Main_Restart_timer();
        break;

    case 8: // writing pass; it ends in Aggiornamento_Terminato_MAIN
        if (Modo_Stop != 2)
            dialog_Attesa_Text->close();
        ++Passaggi_Scrittura;
        Avvia_Scrittura_Dati();
        break;

    case 9: // month change, first half: the running phase's workers report, then the old month is written
        if (anyRunning(group_TCP) || anyRunning(group_RTU) || anyRunning(group_PROBE)) {
            Timer_Main_Loop->start(Clock::Period(1500));
            if (++Contatore_Attesa >
                group_TCP.workers.size() + group_RTU.workers.size() + group_PROBE.workers.size() + 50) {
                Contatore_Attesa = 0;
                Gestione_Sforamento(0);
            }
            break;
        }
        dialog_Attesa_Text->close();
        Modo_Stop = 3;
        ++Passaggi_Scrittura;
        // Whether it runs before or after midnight, the pass files the old month's samples under
        // the old month and empties the coming month's tables before anything is written there.
        Avvia_Scrittura_Dati(Clock::now().addSecs(30).date());
        break;

    case 10: // month change, second half: wait for the month to begin, then its tables
        qDebug().noquote() << "Main_Loop_Wait_New_Mese_10  ";
        if (!monthAhead(Mese_Corrente, Ora_Attuale)) {
            Timer_Main_Loop->start(Clock::Period(1500));
            break;
        }
        qDebug().noquote() << "Main_Loop_Wait_New_Mese_10 entrato---------------------------------- ";
        Bool_Cambio_Mese = false;
        Mese_Corrente = Clock::now().date();
        Esecuzione_Pulizia_Nuove_Tabelle(); // opens the database, warns when it cannot
        Chiudi_Database();
        dialog_Attesa_Text->close();
        Stato_Main_Loop = Stato_Salvato;
        Modo_Stop = Modo_Stop_Salvato;
        Timer_Main_Loop->start(Clock::Period(1500));
        break;

    case 11:
        Stato_Main_Loop = 10;
        Timer_Main_Loop->start(Clock::Period(1500));
        dialog_Attesa_Text->Imposta_Testo(Testo(Message_Table::PLEASE_WAIT));
        dialog_Attesa_Text->exec();
        break;

    case 12: // rebuild every worker from the registry, one per tick
        if (Contatore_Worker < device_registry.size()) {
            Crea_Worker(Contatore_Worker);
            ++Contatore_Worker;
            if (Contatore_Worker < device_registry.size()) {
                Timer_Main_Loop->start(Clock::Period(600));
                break;
            }
        }
        Bool_Ricostruisci_Worker = false;
        Bool_Suono_Tacitato = false;
        Trigger_Suono();
        Stato_Main_Loop = 0;
        dialog_Attesa_Text->close();
        Timer_Main_Loop->start(Clock::Period(600));
        break;

    default:
        break; // unknown state: the cycle stays stopped
    }
}

// A phase waited past its limit. Unreported workers count as failed for this sweep (their devices
// go to "not connected" through the error handlers) and are replaced, and the cycle carries on.
// Phase 0 means: whatever is still outstanding in any group.
void MainWindow::Gestione_Sforamento(int fase) {
    QVector<int> phases;
    if (fase == 0) {
        if (anyRunning(group_TCP))
            phases << PHASE_TCP;
        if (anyRunning(group_RTU))
            phases << PHASE_RTU;
        if (anyRunning(group_PROBE))
            phases << PHASE_PROBE;
    } else {
        phases << fase;
    }
    for (int p : phases) {
        switch (p) {
        case PHASE_TCP:
            for (int k : unreported(group_TCP)) {
                Errore_Connessione_Worker_TCP(group_TCP.workers[k]);
                Sostituisci_Worker(p, k);
            }
            break;
        case PHASE_RTU:
            for (int k : unreported(group_RTU)) {
                Errore_Connessione_Worker_RTU(group_RTU.workers[k]);
                Sostituisci_Worker(p, k);
            }
            break;
        case PHASE_PROBE:
            for (int k : unreported(group_PROBE)) {
                Errore_Connessione_Worker_PROBE(group_PROBE.workers[k]);
                Sostituisci_Worker(p, k);
            }
            break;
        default:
            break;
        }
    }
    // Shown last: the cycle keeps ticking behind the modal box.
    for (int p : phases) {
        User_Prompt::Warning(this, QString::asprintf("Corvalenti SS - Main_Loop_Case_%d", p),
                             QString::asprintf("Errore Main Loop ciclico caso %d........", p),
                             QMessageBox::Cancel);
    }
}

void MainWindow::Sostituisci_Worker(int fase, int indice_tipo) {
    switch (fase) {
    case PHASE_TCP:
        replaceWorker(this, group_TCP, indice_tipo, device_registry, Worker_Abbandonati);
        break;
    case PHASE_RTU:
        replaceWorker(this, group_RTU, indice_tipo, device_registry, Worker_Abbandonati);
        break;
    case PHASE_PROBE:
        replaceWorker(this, group_PROBE, indice_tipo, device_registry, Worker_Abbandonati);
        break;
    default:
        break;
    }
}

void MainWindow::Termina_Worker_Acquisizione() {
    for (auto &a : Worker_Abbandonati) {
        if (!a.second) {
            continue; // ended and deleted itself
        }
        if (!a.second->isRunning()) {
            delete a.first.data();
            delete a.second.data();
            continue;
        }
        if (a.first)
            a.first->deleteLater(); // on its own thread, as the thread ends
        a.second->quit();
        if (a.second->wait(2000))
            delete a.second.data();
        // else still hung: leaking it is the lesser harm than destroying a running thread
    }
    Worker_Abbandonati.clear();
}

void MainWindow::Dialog_Main_Restart_timer() {
    Segna_Pausa(false);
    Bool_Ricostruisci_Worker = true;
    Stato_Main_Loop = 0;
    Timer_Main_Loop->start(Clock::Period(50));
}

void MainWindow::Aggiornamento_Terminato_MAIN() {
    dialog_Attesa_Update->close();
    switch (Modo_Stop) {
    case 1:
        // Closing with samples the pass could not store (a lock held by a backup, say): a few
        // more tries, two seconds apart, before they go with the process.
        if (Passo_Scrittura.Failed() && Tentativi_Chiusura < kTentativiChiusura) {
            ++Tentativi_Chiusura;
            Stato_Main_Loop = 8;
            Timer_Main_Loop->start(Clock::Period(2000));
            break;
        }
        Bool_Chiusura_Approvata = true;
        dialog_Attesa_Text->close();
        close();
        if (Bool_Arresto_Sistema)
            QCoreApplication::exit(0); // also ends any dialog still running its own loop
        break;
    case 2:
        Chiudi_Database();
        Contatore_Attesa = 0;
        if (Bool_Arresto_Sistema) { // asked to end during the periodic write: now the workers stop
            Modo_Stop = 1;
            Stato_Main_Loop = 5;
            Timer_Main_Loop->start(Clock::Period(500));
            break;
        }
        Stato_Main_Loop = 0;
        Timer_Main_Loop->start(Clock::Period(30000));
        Trigger_Suono();
        break;
    case 3:
        Stato_Main_Loop = 11;
        Timer_Main_Loop->start(Clock::Period(1500));
        Contatore_Attesa = 0;
        break;
    default:
        break;
    }
}

void MainWindow::Setting_Gear_Premuto() {
    if (Bool_Cambio_Mese)
        return;
    if (textEdit_Eventi)
        textEdit_Eventi->hide();
    dialog_Choose_Export->hide(); // its device may change or go while the settings are open
    if (worker_SOUND)
        worker_SOUND->sound_command = 2;
    if (stackedWidget)
        stackedWidget->setCurrentIndex(0);
    Modo_Stop = 0;
    Stato_Main_Loop = 5;
    Timer_Main_Loop->start(Clock::Period(500));
    Segna_Pausa(true);
    dialog_Attesa_Text->Imposta_Testo(Testo(Message_Table::PLEASE_WAIT));
    dialog_Attesa_Text->exec();
}

void MainWindow::System_Close() {
    if (Bool_Arresto_Sistema || Bool_Chiusura_Approvata)
        return;
    Bool_Arresto_Sistema = true;
    qDebug().noquote() << "-----------------------   System_Close";
    dialog_1_Partenza->Timer_Start_Up.stop(); // a start-up under way goes no further
    Ask_Services_To_End();
    if (Bool_Cambio_Mese) {
        // The month change finishes first and hands over to the close. A periodic write it cut
        // into ends by starting the close itself.
        if (!(Stato_Salvato == 8 && Modo_Stop_Salvato == 2)) {
            if (Stato_Salvato != 5 && Stato_Salvato != 6 && Stato_Salvato != 8)
                Stato_Salvato = 5;
            Modo_Stop_Salvato = 1;
        }
        return;
    }
    switch (Stato_Main_Loop) {
    case 5:
    case 6: // already stopping the workers: for the close now
        Modo_Stop = 1;
        break;
    case 7: // a settings dialog is open; the workers are already gone
        Modo_Stop = 1;
        Stato_Main_Loop = 8;
        Timer_Main_Loop->start(Clock::Period(500));
        break;
    case 8: // a pass is under way; a periodic one hands over when it ends
        break;
    default:
        Modo_Stop = 1;
        Stato_Main_Loop = 5;
        Timer_Main_Loop->start(Clock::Period(500));
        break;
    }
    dialog_Attesa_Text->Imposta_Testo(Testo(Message_Table::PLEASE_WAIT));
    dialog_Attesa_Text->show();
}
