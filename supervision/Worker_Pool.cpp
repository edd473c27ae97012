/*
 * Takes each acquisition worker from construction on a thread of its own to the deletion of both,
 * with one set of templates for the three kinds. Create builds the pair and Wire connects it;
 * results then pass through the pool's signals, and Accept_Report raises the done flag that a
 * start lowered. An orderly close runs in order: Ask_Stop, a finished signal that brings
 * closeWorker, the thread's end counted by Thread_Finished, then All_Finished, Delete_Threads and
 * Reset. A group's lists are parallel, so one kind index selects the worker, its thread and its
 * flag. Replace refills a slot under the same index, and the destructor ends whatever is left.
 */
#include "supervision/Worker_Pool.h"

#include "acquisition/Gateway_Protocol.h"
#include "acquisition/Worker_PROBE.h"
#include "acquisition/Worker_RTU.h"
#include "acquisition/Worker_TCP.h"

#include <QDebug>
#include <QThread>

// The signals, the pool's relays and the construction of one worker kind, so that one routine
// serves the three.
template <typename W> struct Pool_Kind;
template <> struct Pool_Kind<Worker_TCP> {
    static constexpr auto data = &Worker_TCP::Invia_Dati_Ricevuti_TCP;
    static constexpr auto error = &Worker_TCP::Errore_Connessione_Worker_TCP;
    static constexpr auto finished = &Worker_TCP::finished_TCP;
    static constexpr auto relayData = &Worker_Pool::Data_TCP;
    static constexpr auto relayError = &Worker_Pool::Error_TCP;
    static constexpr Worker_Kind kind = Worker_Kind::Direct;
    static Worker_TCP *make(int i, const Refrigerator_Record &r, int k) {
        return new Worker_TCP(i, r.ip_address, k);
    }
};
template <> struct Pool_Kind<Worker_RTU> {
    static constexpr auto data = &Worker_RTU::Invia_Dati_Ricevuti_RTU;
    static constexpr auto error = &Worker_RTU::Errore_Connessione_Worker_RTU;
    static constexpr auto finished = &Worker_RTU::finished_RTU;
    static constexpr auto relayData = &Worker_Pool::Data_RTU;
    static constexpr auto relayError = &Worker_Pool::Error_RTU;
    static constexpr Worker_Kind kind = Worker_Kind::Gateway;
    static Worker_RTU *make(int i, const Refrigerator_Record &r, int k) {
        // Devices behind one gateway can share its IP address, so this kind also needs the unit
        // number to tell them apart.
        return new Worker_RTU(i, r.ip_address, k, Gateway_Protocol::Unit_Id(r.mb_address));
    }
};
template <> struct Pool_Kind<Worker_PROBE> {
    static constexpr auto data = &Worker_PROBE::Invia_Dati_Ricevuti_PROBE;
    static constexpr auto error = &Worker_PROBE::Errore_Connessione_Worker_PROBE;
    static constexpr auto finished = &Worker_PROBE::finished_PROBE;
    static constexpr auto relayData = &Worker_Pool::Data_PROBE;
    static constexpr auto relayError = &Worker_Pool::Error_PROBE;
    static constexpr Worker_Kind kind = Worker_Kind::Probe;
    static Worker_PROBE *make(int i, const Refrigerator_Record &r, int k) {
        return new Worker_PROBE(i, r.ip_address, k);
    }
};

namespace {
const char *threadLine(Worker_Kind kind) {
    switch (kind) {
    case Worker_Kind::Direct:
        return "Delete_Thread_Worker_TCP";
    case Worker_Kind::Gateway:
        return "Delete_Thread_Worker_RTU";
    // Probe leaves the switch so that the function still ends in a return.
    case Worker_Kind::Probe:
        break;
    }
    return "Delete_Thread_Worker_PROBE";
}

// 0 means started and not reported. An empty flag list therefore reads as nothing running, even if
// a worker is still out.
template <typename W> bool anyRunning(const Connection_Group<W> &g) {
    return g.done_flags.contains(0);
}
// Compares counts, since an ended thread adds one entry and is not named. A group without workers
// is finished at once.
template <typename W> bool allFinished(const Connection_Group<W> &g) {
    return g.finished_threads.size() == g.workers.size();
}
template <typename W> void askStop(Connection_Group<W> &g) {
    for (W *w : g.workers)
        w->Request_Stop();
}
template <typename W> void startWorker(Connection_Group<W> &g, int k) {
    if (k < 0 || k >= g.workers.size())
        return;
    // The flag drops before the request, so the worker counts as outstanding from the moment it is
    // asked. If the flags have not been laid out this far, the start goes ahead without one.
    if (k < g.done_flags.size())
        g.done_flags[k] = 0;
    g.workers[k]->Request_Start();
}
template <typename W> void deleteThreads(Connection_Group<W> &g) {
    for (QThread *t : g.threads) {
        // Destroying a QThread that still runs aborts the program, and finished() is emitted
        // slightly before the thread has really ended. The wait has no time limit, so the thread
        // must already have been told to quit.
        t->wait();
        delete t;
    }
    // The worker pointers stay in the group although closeWorker has posted their objects for
    // deletion; Reset is what drops them.
    g.threads.clear();
}
// Flags 1, 0, 0 give the kind indexes 1 and 2.
template <typename W> QVector<int> unreported(const Connection_Group<W> &g) {
    QVector<int> k;
    for (int i = 0; i < g.done_flags.size(); ++i) {
        if (g.done_flags[i] == 0)
            k.append(i);
    }
    return k;
}
// The pointer must be the one held at its own kind index. After Replace that slot holds the fresh
// worker, so a late report from the old one fails here and leaves the new worker's flag alone.
template <typename W> bool accept(Connection_Group<W> &g, W *w, int registrySize) {
    if (!(w && w->kind_index >= 0 && w->kind_index < g.workers.size() && g.workers[w->kind_index] == w &&
          w->device_index >= 0 && w->device_index < registrySize))
        return false;
    if (w->kind_index < g.done_flags.size())
        g.done_flags[w->kind_index] = 1;
    return true;
}
// The window went away without the orderly close: the threads still alive end here.
template <typename W> void stopGroup(Connection_Group<W> &g) {
    // A worker whose thread still runs is deleted on that thread as it ends (its timers belong there).
    for (int i = 0; i < g.workers.size(); ++i) {
        // closeWorker has already posted this worker's deletion, so touching it again would delete
        // it twice.
        if (g.closed_workers.contains(i))
            continue;
        // The thread list can be shorter than the worker list, because Delete_Threads empties it
        // on its own.
        if (i < g.threads.size() && g.threads[i]->isRunning())
            g.workers[i]->deleteLater();
        else
            delete g.workers[i];
    }
    for (QThread *t : g.threads) {
        t->quit();
        t->wait();
    }
    qDeleteAll(g.threads);
    g.reset();
}
template <typename W> void closeWorker(Connection_Group<W> &g, W *worker) {
    // Deletion is posted before the quit so that it surely runs on the worker's thread, which may
    // then delete the worker at once: nothing of it is read after this.
    const int k = worker->kind_index;
    worker->deleteLater();
    g.threads[k]->quit();
    // The pointer still stands in the group, so this entry is what makes stopGroup pass over it.
    g.closed_workers.append(k);
}
} // namespace

Worker_Pool::Worker_Pool(QObject *parent) : QObject(parent) {}

// Replaced workers are no longer in the groups, their slots having been refilled, so they are
// ended separately.
Worker_Pool::~Worker_Pool() {
    stopGroup(tcp);
    stopGroup(rtu);
    stopGroup(probe);
    End_Abandoned();
}

// The move comes first so that do_work runs on the new thread, and the start comes last so that no
// signal is emitted before its connection exists.
template <typename W> void Worker_Pool::Wire(W *w, QThread *t) {
    w->moveToThread(t);
    // Signal to signal: queued to this object's (the main) thread, then relayed.
    connect(w, Pool_Kind<W>::data, this, Pool_Kind<W>::relayData);
    connect(w, Pool_Kind<W>::error, this, Pool_Kind<W>::relayError);
    connect(t, &QThread::started, w, &W::do_work);
    // With `this` as context the lambda runs on the pool's thread, and the type of x selects the
    // matching Worker_Finished.
    connect(w, Pool_Kind<W>::finished, this, [this](W *x) { Worker_Finished(x); });
    connect(t, &QThread::finished, this, [this] { Thread_Finished(Pool_Kind<W>::kind); });
    t->start(QThread::InheritPriority);
}

// A worker carries two indexes: its place in the registry and its place within its kind. Starting
// from empty groups, a standard, an RTU and a second standard device have registry indexes 0, 1, 2
// and kind indexes 0, 0, 1.
void Worker_Pool::Create(int index, const Refrigerator_Record &r) {
    auto create = [&](auto &group) {
        using W = std::remove_pointer_t<typename std::decay_t<decltype(group.workers)>::value_type>;
        auto *thread = new QThread();
        W *worker = Pool_Kind<W>::make(index, r, group.worker_count);
        // Set before Wire starts the thread, so the worker never runs without its mode.
        worker->Set_Parallel(polling.parallel);
        // The count was just handed out as the kind index, so it has to grow in step with both
        // lists.
        ++group.worker_count;
        group.threads.append(thread);
        group.workers.append(worker);
        Wire(worker, thread);
    };
    switch (r.model) {
    case MODEL_STANDARD:
    case MODEL_COMBINED:
    case MODEL_BLOOD_BANK:
        create(tcp);
        break;
    case MODEL_RTU:
        create(rtu);
        break;
    case MODEL_PROBE:
        create(probe);
        break;
    default:
        break; // unknown model: shown, never polled
    }
}

void Worker_Pool::Reset() {
    tcp.reset();
    rtu.reset();
    probe.reset();
}

bool Worker_Pool::Any_Worker() const {
    return !tcp.workers.isEmpty() || !rtu.workers.isEmpty() || !probe.workers.isEmpty();
}

int Worker_Pool::Worker_Total() const {
    return tcp.workers.size() + rtu.workers.size() + probe.workers.size();
}

bool Worker_Pool::Any_Running() const {
    return anyRunning(tcp) || anyRunning(rtu) || anyRunning(probe);
}

bool Worker_Pool::Kind_Running(Worker_Kind kind) const {
    switch (kind) {
    case Worker_Kind::Direct:
        return anyRunning(tcp);
    case Worker_Kind::Gateway:
        return anyRunning(rtu);
    case Worker_Kind::Probe:
        break;
    }
    return anyRunning(probe);
}

// Afterwards Any_Running is false and Unreported is empty, whatever the workers are doing.
void Worker_Pool::Clear_Done_Flags() {
    tcp.done_flags.clear();
    rtu.done_flags.clear();
    probe.done_flags.clear();
}

void Worker_Pool::Start_Worker(Worker_Kind kind, int k) {
    switch (kind) {
    case Worker_Kind::Direct:
        startWorker(tcp, k);
        break;
    case Worker_Kind::Gateway:
        startWorker(rtu, k);
        break;
    case Worker_Kind::Probe:
        startWorker(probe, k);
        break;
    }
}

// Resizes and overwrites, so flags left from an earlier sweep vanish. Three workers give 1, 1, 1;
// starting the second gives 1, 0, 1 until its report is accepted.
void Worker_Pool::Lay_Out_Done_Flags() {
    tcp.done_flags.fill(1, tcp.workers.size());
    rtu.done_flags.fill(1, rtu.workers.size());
    probe.done_flags.fill(1, probe.workers.size());
}

void Worker_Pool::Ask_Stop() {
    askStop(tcp);
    askStop(rtu);
    askStop(probe);
}

bool Worker_Pool::All_Finished() const {
    return allFinished(tcp) && allFinished(rtu) && allFinished(probe);
}

void Worker_Pool::Delete_Threads() {
    deleteThreads(tcp);
    deleteThreads(rtu);
    deleteThreads(probe);
}

bool Worker_Pool::Accept_Report(Worker_TCP *w, int registrySize) {
    return accept(tcp, w, registrySize);
}

bool Worker_Pool::Accept_Report(Worker_RTU *w, int registrySize) {
    if (!accept(rtu, w, registrySize))
        return false;
    // Reached only for an accepted report, so a replaced worker's late one does not free the
    // gateway.
    rtu_free = true;
    return true;
}

bool Worker_Pool::Accept_Report(Worker_PROBE *w, int registrySize) {
    return accept(probe, w, registrySize);
}

QVector<int> Worker_Pool::Unreported(Worker_Kind kind) const {
    switch (kind) {
    case Worker_Kind::Direct:
        return unreported(tcp);
    case Worker_Kind::Gateway:
        return unreported(rtu);
    case Worker_Kind::Probe:
        break;
    }
    return unreported(probe);
}

// An index out of range gives a null pointer.
QObject *Worker_Pool::Worker_At(Worker_Kind kind, int k) const {
    switch (kind) {
    case Worker_Kind::Direct:
        return tcp.workers.value(k);
    case Worker_Kind::Gateway:
        return rtu.workers.value(k);
    case Worker_Kind::Probe:
        break;
    }
    return probe.workers.value(k);
}

// Needs a valid k, as it is not checked here. The old worker stays alive throughout, because its
// deletion has to come through this thread's event loop.
template <typename W>
void Worker_Pool::Cut_Loose(Connection_Group<W> &g, int k, const Device_Registry &registry) {
    W *old = g.workers[k];
    QThread *oldThread = g.threads[k];
    // Left connected, the old worker's finished signal would reach closeWorker, which goes by kind
    // index and would quit the replacement's thread.
    QObject::disconnect(old, nullptr, this, nullptr);
    // The old thread's end must not be counted either, or All_Finished would compare the wrong
    // numbers.
    QObject::disconnect(oldThread, nullptr, this, nullptr);
    // Should it ever wake up, it finishes instead of polling beside its replacement.
    old->start_flag = 0;
    old->Request_Stop();
    // Queued to the main thread, so any late report already posted is dropped before the delete.
    // As in the normal close, the deletion is posted before the quit: posted after it, it could
    // reach a thread whose loop has already ended and never run.
    QObject::connect(old, Pool_Kind<W>::finished, this, [old, oldThread](W *) {
        old->deleteLater();
        oldThread->quit();
    });
    // The QThread object belongs to the thread that created it, so it is deleted there and not on
    // the thread it controls.
    QObject::connect(oldThread, &QThread::finished, oldThread, &QObject::deleteLater);
    // Both pointers turn null once their objects delete themselves, which End_Abandoned relies on.
    // The entry itself stays, so Abandoned_Count also includes those that have since ended.
    abandoned.append(qMakePair(QPointer<QObject>(old), QPointer<QThread>(oldThread)));

    // The registry goes by device index, the group by kind index k. The replacement keeps both,
    // and the done flag at k is left as it stands.
    const int i = old->device_index;
    W *w = Pool_Kind<W>::make(i, registry[i], k);
    w->Set_Parallel(polling.parallel);
    auto *t = new QThread();
    g.workers[k] = w;
    g.threads[k] = t;
    Wire(w, t);
}

void Worker_Pool::Replace(Worker_Kind kind, int k, const Device_Registry &registry) {
    switch (kind) {
    case Worker_Kind::Direct:
        Cut_Loose(tcp, k, registry);
        break;
    case Worker_Kind::Gateway:
        Cut_Loose(rtu, k, registry);
        break;
    case Worker_Kind::Probe:
        Cut_Loose(probe, k, registry);
        break;
    }
}

void Worker_Pool::Worker_Finished(Worker_TCP *w) {
    closeWorker(tcp, w);
}

void Worker_Pool::Worker_Finished(Worker_RTU *w) {
    closeWorker(rtu, w);
}

void Worker_Pool::Worker_Finished(Worker_PROBE *w) {
    closeWorker(probe, w);
}

void Worker_Pool::Thread_Finished(Worker_Kind kind) {
    qDebug().noquote() << threadLine(kind);
    switch (kind) {
    case Worker_Kind::Direct:
        // Only the number of entries matters, not their value.
        tcp.finished_threads.append(1);
        break;
    case Worker_Kind::Gateway:
        rtu.finished_threads.append(1);
        break;
    case Worker_Kind::Probe:
        probe.finished_threads.append(1);
        break;
    }
}

void Worker_Pool::End_Abandoned() {
    for (auto &a : abandoned) {
        if (!a.second) {
            continue; // ended and deleted itself
        }
        if (!a.second->isRunning()) {
            // With the thread stopped, no event loop is left to run a posted deletion, so both are
            // deleted directly. A worker already gone gives a null pointer, which delete ignores.
            delete a.first.data();
            delete a.second.data();
            continue;
        }
        if (a.first)
            a.first->deleteLater(); // on its own thread, as the thread ends
        a.second->quit();
        // The limit holds per thread, so three hung ones delay the teardown by about six seconds.
        if (a.second->wait(2000))
            delete a.second.data();
        // else still hung: leaking it is the lesser harm than destroying a running thread
    }
    abandoned.clear();
}
