// The supervision cycle: one state machine on the GUI thread driven by the cycle timer.
// (Only the stop and close paths so far; the sweeps come with the acquisition and alarm work.)
#include "MainWindow.h"

#include "Clock.h"
#include "Dialog_Attesa_Text.h"
#include "Message_Table.h"
#include "Worker_PROBE.h"
#include "Worker_RTU.h"
#include "Worker_TCP.h"

#include <QDebug>
#include <QThread>

namespace {
// A zero in done_flags marks a worker still busy; an empty group has none and does not hold up the
// stop.
template <typename W> bool anyRunning(const Connection_Group<W> &g) { return g.done_flags.contains(0); }
// Only the flag is written and no call is queued, so a worker in the paced mode notices it at its
// next idle poll.
template <typename W> void askStop(Connection_Group<W> &g) {
    for (W *w : g.workers)
        w->stop_flag = true;
}
// An empty group counts as finished, since 0 equals 0.
template <typename W> bool allFinished(const Connection_Group<W> &g) {
    return g.finished_threads.size() == g.workers.size();
}
template <typename W> void deleteThreads(Connection_Group<W> &g) {
    for (QThread *t : g.threads) {
        // Blocks the GUI thread until the thread has ended, because destroying a QThread that is
        // still running aborts the program.
        t->wait();
        delete t;
    }
    g.threads.clear();
}
} // namespace

void MainWindow::Main_Loop_Slot() {
    // Each state restarts the timer with its own delay, so a state that doesn't is the last to run
    // until something else starts it.
    Timer_Main_Loop->stop();
    ++Contatore_Tick;
    Ora_Attuale = Clock::now();
    switch (Stato_Main_Loop) {
    case 0:
        qDebug().noquote() << "Main_Loop_Case_0     ----    Nuovo Giro iniziato";
        Stato_Main_Loop = 1;
        // Timer and state must be set before exec() below, which blocks in a nested event loop:
        // the ticks that create the workers arrive inside it, and state 12 closes the dialog to
        // let it return.
        Timer_Main_Loop->start(Clock::Period(500));
        if (Bool_Ricostruisci_Worker) {
            Contatore_Worker = 0;
            Reset_Gruppi();
            Stato_Main_Loop = 12;
            dialog_Attesa_Text->Imposta_Testo(Testo(Message_Table::PLEASE_WAIT));
            dialog_Attesa_Text->exec();
        }
        break;
    case 1:
    case 2:
    case 3:
        Stato_Main_Loop += 1;
        Timer_Main_Loop->start(Clock::Period(200));
        break;
    case 4:
        ++Contatore_Giri;
        Stato_Main_Loop = 0;
        Timer_Main_Loop->start(Clock::Period(30000));
        break;
    case 5:
        // Sweeps under way are left to end first; the stop flags are set only once no group has a
        // busy worker.
        if (anyRunning(group_TCP) || anyRunning(group_RTU) || anyRunning(group_PROBE)) {
            Timer_Main_Loop->start(Clock::Period(1500));
            break;
        }
        Stop_Ok_Tick = Stop_Fail_Tick = 0;
        askStop(group_TCP);
        askStop(group_RTU);
        askStop(group_PROBE);
        Stato_Main_Loop = 6;
        Timer_Main_Loop->start(Clock::Period(2500));
        break;
    case 6:
        if (allFinished(group_TCP) && allFinished(group_RTU) && allFinished(group_PROBE)) {
            ++Stop_Ok_Tick;
            Stop_Fail_Tick = 0;
            Timer_Main_Loop->start(Clock::Period(500));
        } else {
            ++Stop_Fail_Tick;
            Stop_Ok_Tick = 0;
            Timer_Main_Loop->start(Clock::Period(1500));
        }
        // Needs three passing checks in a row, 500 ms apart; one failed check sets the count back
        // to zero. The timer already started above then brings in state 7 or 8.
        if (Stop_Ok_Tick >= 3) {
            deleteThreads(group_TCP);
            deleteThreads(group_RTU);
            deleteThreads(group_PROBE);
            Stato_Main_Loop = Modo_Stop == 1 ? 8 : 7;
        }
        break;
    case 7:
        dialog_Attesa_Text->close();
        Stato_Main_Loop = 0;
        // With this flag set, state 0 goes on to rebuild the workers instead of starting a normal
        // round.
        Bool_Ricostruisci_Worker = true;
        Timer_Main_Loop->start(Clock::Period(50));
        break;
    case 8:
        // The timer is not started in this state; in modes 2 and 3 Aggiornamento_Terminato_MAIN
        // starts it again.
        if (Modo_Stop != 2)
            dialog_Attesa_Text->close();
        Avvia_Scrittura_Dati();
        break;
    case 12:
        // Creates one worker per tick, so the dialog stays responsive. With three devices, two
        // ticks leave by the inner break and the third creates the last worker and falls through
        // to the end; an empty registry goes there at once.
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
        Stato_Main_Loop = 0;
        dialog_Attesa_Text->close();
        Timer_Main_Loop->start(Clock::Period(600));
        break;
    default:
        break;
    }
}

void MainWindow::Dialog_Main_Restart_timer() {
    Bool_Ricostruisci_Worker = true;
    Stato_Main_Loop = 0;
    Timer_Main_Loop->start(Clock::Period(50));
}

void MainWindow::Aggiornamento_Terminato_MAIN() {
    switch (Modo_Stop) {
    case 1:
        // Must come before close(), which delivers the close event before it returns.
        Bool_Chiusura_Approvata = true;
        dialog_Attesa_Text->close();
        close();
        break;
    case 2:
        Chiudi_Database();
        Stato_Main_Loop = 0;
        Contatore_Attesa = 0;
        Timer_Main_Loop->start(Clock::Period(30000));
        break;
    case 3:
        Stato_Main_Loop = 11;
        Contatore_Attesa = 0;
        Timer_Main_Loop->start(Clock::Period(1500));
        break;
    default:
        break;
    }
}
