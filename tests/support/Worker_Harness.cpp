/*
 * Runs one acquisition worker on a separate thread and logs its signals as words in events. An
 * attach overload connects the signals, then run moves the worker over and starts the thread.
 * Waiting pumps the caller's event loop, which is what delivers the queued signals.
 */
#include "tests/support/Worker_Harness.h"

#include "acquisition/Worker_PROBE.h"
#include "acquisition/Worker_RTU.h"
#include "acquisition/Worker_TCP.h"
#include "tests/support/TestSupport.h"

// The context object lives in the harness's creating thread, so signals from the worker thread are
// queued there and events needs no lock. Connecting before run means no early signal is missed.
void Worker_Harness::attach(Worker_TCP *w) {
    QObject::connect(w, &Worker_TCP::Invia_Dati_Ricevuti_TCP, &context, [this] { events << "data"; });
    QObject::connect(w, &Worker_TCP::Errore_Connessione_Worker_TCP, &context, [this] { events << "error"; });
    QObject::connect(w, &Worker_TCP::finished_TCP, &context, [this] { events << "finished"; });
    run(w);
}

void Worker_Harness::attach(Worker_RTU *w) {
    QObject::connect(w, &Worker_RTU::Invia_Dati_Ricevuti_RTU, &context, [this] { events << "data"; });
    QObject::connect(w, &Worker_RTU::Errore_Connessione_Worker_RTU, &context, [this] { events << "error"; });
    QObject::connect(w, &Worker_RTU::finished_RTU, &context, [this] { events << "finished"; });
    run(w);
}

void Worker_Harness::attach(Worker_PROBE *w) {
    QObject::connect(w, &Worker_PROBE::Invia_Dati_Ricevuti_PROBE, &context, [this] { events << "data"; });
    QObject::connect(w, &Worker_PROBE::Errore_Connessione_Worker_PROBE, &context,
                     [this] { events << "error"; });
    QObject::connect(w, &Worker_PROBE::finished_PROBE, &context, [this] { events << "finished"; });
    run(w);
}

// Models other than 3 and 4 get the TCP worker; unit matters only for model 3.
void Worker_Harness::attach_model(int model, const QString &address, quint8 unit) {
    if (model == 3)
        attach(new Worker_RTU(0, address, 0, unit));
    else if (model == 4)
        attach(new Worker_PROBE(0, address, 0));
    else
        attach(new Worker_TCP(0, address, 0));
}

// The move comes before the start, so do_work runs on the new thread.
void Worker_Harness::run(Acquisition_Worker *w) {
    worker = w;
    w->moveToThread(&thread);
    QObject::connect(&thread, &QThread::started, w, &Acquisition_Worker::do_work);
    thread.start();
}

// Data and errors count together: one of each satisfies n = 2.
bool Worker_Harness::results(int n, int timeoutMs) {
    return TestSupport::Wait_For([&] { return events.count("data") + events.count("error") >= n; },
                                 timeoutMs);
}

// Waits up to 10 seconds for "finished" before quitting the thread. The worker is deleted only
// after the thread has ended, when nothing can still run in it.
Worker_Harness::~Worker_Harness() {
    if (!worker)
        return;
    worker->Request_Stop();
    TestSupport::Wait_For([&] { return events.contains("finished"); }, 10000);
    thread.quit();
    thread.wait();
    delete worker;
}
