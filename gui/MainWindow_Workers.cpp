// The worker slots of the window forward to the supervision's worker pool and reading handler.
#include "gui/MainWindow.h"

#include "acquisition/Worker_PROBE.h"
#include "acquisition/Worker_RTU.h"
#include "acquisition/Worker_TCP.h"

void MainWindow::Reset_Gruppi() {
    supervision->Reset_Workers();
}

void MainWindow::Crea_Worker(int indice) {
    supervision->Create_Worker(indice);
}

// The three closing slots hand over the worker itself, so the pool is told which one has finished.
void MainWindow::Chiusura_Worker_TCP(Worker_TCP *worker) {
    supervision->Pool().Worker_Finished(worker);
}

void MainWindow::Chiusura_Worker_RTU(Worker_RTU *worker) {
    supervision->Pool().Worker_Finished(worker);
}

void MainWindow::Chiusura_Worker_PROBE(Worker_PROBE *worker) {
    supervision->Pool().Worker_Finished(worker);
}

// The thread slots receive no argument, so each names its kind: TCP is Direct, RTU is Gateway and
// PROBE is Probe. A swapped kind would report the end of a thread in the wrong group.
void MainWindow::Delete_Thread_Worker_TCP() {
    supervision->Pool().Thread_Finished(Worker_Kind::Direct);
}

void MainWindow::Delete_Thread_Worker_RTU() {
    supervision->Pool().Thread_Finished(Worker_Kind::Gateway);
}

void MainWindow::Delete_Thread_Worker_PROBE() {
    supervision->Pool().Thread_Finished(Worker_Kind::Probe);
}

// Readings go to the supervision and not to the pool; this slot only passes the worker on and
// reads nothing from it.
void MainWindow::Ricezione_Dati_Thread_TCP(Worker_TCP *worker) {
    supervision->On_Data(worker);
}

void MainWindow::Ricezione_Dati_Thread_RTU(Worker_RTU *worker) {
    supervision->On_Data(worker);
}

void MainWindow::Ricezione_Dati_Thread_PROBE(Worker_PROBE *worker) {
    supervision->On_Data(worker);
}

// Connection errors take the same route as readings but enter through On_Error, so the supervision
// can tell a failed worker from one with data.
void MainWindow::Errore_Connessione_Worker_TCP(Worker_TCP *worker) {
    supervision->On_Error(worker);
}

void MainWindow::Errore_Connessione_Worker_RTU(Worker_RTU *worker) {
    supervision->On_Error(worker);
}

void MainWindow::Errore_Connessione_Worker_PROBE(Worker_PROBE *worker) {
    supervision->On_Error(worker);
}

void MainWindow::Trigger_Suono() {
    supervision->Trigger_Sound();
}

void MainWindow::Tacitazione_Suoneria() {
    supervision->Silence();
}
