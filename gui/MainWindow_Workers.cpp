// Creation of the acquisition workers and the bookkeeping of their threads.
#include "gui/MainWindow.h"

#include "acquisition/Gateway_Protocol.h"
#include "acquisition/Worker_PROBE.h"
#include "acquisition/Worker_RTU.h"
#include "acquisition/Worker_TCP.h"

#include <QDebug>
#include <QThread>

void MainWindow::Reset_Gruppi() {
    group_TCP.reset();
    group_RTU.reset();
    group_PROBE.reset();
    Avviati_TCP = Avviati_RTU = Avviati_PROBE = 0;
}

namespace {
template <typename W, typename... Extra>
W *createIn(Connection_Group<W> &group, int index, const Refrigerator_Record &r, Extra... extra) {
    auto *thread = new QThread();
    auto *worker = new W(index, r.ip_address, group.worker_count, extra...);
    ++group.worker_count;
    group.threads.append(thread);
    group.workers.append(worker);
    worker->moveToThread(thread);
    return worker;
}
} // namespace

void MainWindow::Crea_Worker(int indice) {
    const Refrigerator_Record &r = device_registry[indice];
    switch (r.model) {
    case MODEL_STANDARD:
    case MODEL_COMBINED:
    case MODEL_BLOOD_BANK: {
        Worker_TCP *w = createIn(group_TCP, indice, r);
        QThread *t = group_TCP.threads.last();
        connect(w, &Worker_TCP::Invia_Dati_Ricevuti_TCP, this, &MainWindow::Ricezione_Dati_Thread_TCP);
        connect(w, &Worker_TCP::Errore_Connessione_Worker_TCP, this,
                &MainWindow::Errore_Connessione_Worker_TCP);
        connect(t, &QThread::started, w, &Worker_TCP::do_work);
        connect(w, &Worker_TCP::finished_TCP, this, &MainWindow::Chiusura_Worker_TCP);
        connect(t, &QThread::finished, this, &MainWindow::Delete_Thread_Worker_TCP);
        t->start(QThread::InheritPriority);
        break;
    }
    case MODEL_RTU: {
        Worker_RTU *w = createIn(group_RTU, indice, r, Gateway_Protocol::Unit_Id(r.mb_address));
        QThread *t = group_RTU.threads.last();
        connect(w, &Worker_RTU::Invia_Dati_Ricevuti_RTU, this, &MainWindow::Ricezione_Dati_Thread_RTU);
        connect(w, &Worker_RTU::Errore_Connessione_Worker_RTU, this,
                &MainWindow::Errore_Connessione_Worker_RTU);
        connect(t, &QThread::started, w, &Worker_RTU::do_work);
        connect(w, &Worker_RTU::finished_RTU, this, &MainWindow::Chiusura_Worker_RTU);
        connect(t, &QThread::finished, this, &MainWindow::Delete_Thread_Worker_RTU);
        t->start(QThread::InheritPriority);
        break;
    }
    case MODEL_PROBE: {
        Worker_PROBE *w = createIn(group_PROBE, indice, r);
        QThread *t = group_PROBE.threads.last();
        connect(w, &Worker_PROBE::Invia_Dati_Ricevuti_PROBE, this, &MainWindow::Ricezione_Dati_Thread_PROBE);
        connect(w, &Worker_PROBE::Errore_Connessione_Worker_PROBE, this,
                &MainWindow::Errore_Connessione_Worker_PROBE);
        connect(t, &QThread::started, w, &Worker_PROBE::do_work);
        connect(w, &Worker_PROBE::finished_PROBE, this, &MainWindow::Chiusura_Worker_PROBE);
        connect(t, &QThread::finished, this, &MainWindow::Delete_Thread_Worker_PROBE);
        t->start(QThread::InheritPriority);
        break;
    }
    default:
        break; // unknown model: shown, never polled
    }
}

void MainWindow::Chiusura_Worker_TCP(Worker_TCP *worker) {
    // Deletion is posted before the quit so that it surely runs on the worker's thread, which may
    // then delete the worker at once: nothing of it is read after this.
    const int k = worker->kind_index;
    worker->deleteLater();
    group_TCP.threads[k]->quit();
    group_TCP.closed_workers.append(k);
}

void MainWindow::Chiusura_Worker_RTU(Worker_RTU *worker) {
    // Deletion is posted before the quit so that it surely runs on the worker's thread, which may
    // then delete the worker at once: nothing of it is read after this.
    const int k = worker->kind_index;
    worker->deleteLater();
    group_RTU.threads[k]->quit();
    group_RTU.closed_workers.append(k);
}

void MainWindow::Chiusura_Worker_PROBE(Worker_PROBE *worker) {
    // Deletion is posted before the quit so that it surely runs on the worker's thread, which may
    // then delete the worker at once: nothing of it is read after this.
    const int k = worker->kind_index;
    worker->deleteLater();
    group_PROBE.threads[k]->quit();
    group_PROBE.closed_workers.append(k);
}

void MainWindow::Delete_Thread_Worker_TCP() {
    qDebug().noquote() << "Delete_Thread_Worker_TCP";
    group_TCP.finished_threads.append(1);
}

void MainWindow::Delete_Thread_Worker_RTU() {
    qDebug().noquote() << "Delete_Thread_Worker_RTU";
    group_RTU.finished_threads.append(1);
}

void MainWindow::Delete_Thread_Worker_PROBE() {
    qDebug().noquote() << "Delete_Thread_Worker_PROBE";
    group_PROBE.finished_threads.append(1);
}
