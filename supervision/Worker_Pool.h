#pragma once

#include "base/Device_Registry.h"
#include "base/Polling_Mode.h"
#include "supervision/Connection_Group.h"

#include <QObject>
#include <QPair>
#include <QPointer>
#include <QVector>

class QThread;
class Worker_PROBE;
class Worker_RTU;
class Worker_TCP;

// The connection kinds; the values are the cycle's phase numbers.
enum class Worker_Kind { Direct = 1, Gateway = 2, Probe = 3 };

// Every acquisition worker of the site and its thread, one Connection_Group per kind. Creation,
// the bookkeeping of their ending, the replacement of a silent one and the final teardown are one
// routine for the three kinds. The workers' results arrive here, queued to the main thread, and
// leave through the pool's signals.
class Worker_Pool : public QObject {
    Q_OBJECT
public:
    explicit Worker_Pool(QObject *parent = nullptr);
    // Ends every thread still alive, the replaced ones included.
    ~Worker_Pool() override;

    Connection_Group<Worker_TCP> tcp;
    Connection_Group<Worker_RTU> rtu;
    Connection_Group<Worker_PROBE> probe;
    // No gateway worker of the sweep is outstanding; set again by each gateway result.
    bool rtu_free = true;

    // The mode the workers are built for; set before they are created (a change of the setting
    // acts when every worker is rebuilt).
    void Set_Polling(const Polling_Mode &mode) { polling = mode; }
    const Polling_Mode &Polling() const { return polling; }
    bool Parallel() const { return polling.parallel; }
    // The worker is asked for one sweep; its done flag goes to 0 (parallel polling: the flags
    // of the sweep are laid out first, see Lay_Out_Done_Flags).
    void Start_Worker(Worker_Kind kind, int kindIndex);
    // Parallel polling starts the workers in any order: one flag per worker, 1 (nothing
    // outstanding), before the first start of a sweep.
    void Lay_Out_Done_Flags();

    // The worker and thread for registry index `index`, by the record's model; an unknown model
    // gets none. The thread is started.
    void Create(int index, const Refrigerator_Record &record);
    // Empties the three groups (their objects are gone or handed over already).
    void Reset();

    bool Any_Worker() const;
    int Worker_Total() const;
    // A worker started in this sweep has not reported yet.
    bool Any_Running() const;
    bool Kind_Running(Worker_Kind kind) const;
    void Clear_Done_Flags();
    // Every worker is asked to finish.
    void Ask_Stop();
    // Every thread of every group has emitted finished().
    bool All_Finished() const;
    // Waits for and deletes every thread of every group.
    void Delete_Threads();

    // A report counts only from the worker the group holds now (a replaced worker may still deliver
    // a late, queued signal) and for a device of the registry. Marks the worker's done flag, and
    // frees the gateway after a gateway worker's report.
    bool Accept_Report(Worker_TCP *w, int registrySize);
    bool Accept_Report(Worker_RTU *w, int registrySize);
    bool Accept_Report(Worker_PROBE *w, int registrySize);

    // Kind indexes of the started workers that have not reported.
    QVector<int> Unreported(Worker_Kind kind) const;
    // The worker that never reported is cut loose (it ends by itself should it ever come back) and
    // a fresh one for the same device takes its place for the next sweep.
    void Replace(Worker_Kind kind, int kindIndex, const Device_Registry &registry);
    int Abandoned_Count() const { return abandoned.size(); }
    QObject *Worker_At(Worker_Kind kind, int kindIndex) const;

    // What a worker's finished signal and its thread's end do (also reachable by the window's slots).
    void Worker_Finished(Worker_TCP *w);
    void Worker_Finished(Worker_RTU *w);
    void Worker_Finished(Worker_PROBE *w);
    void Thread_Finished(Worker_Kind kind);

signals:
    void Data_TCP(Worker_TCP *worker);
    void Error_TCP(Worker_TCP *worker);
    void Data_RTU(Worker_RTU *worker);
    void Error_RTU(Worker_RTU *worker);
    void Data_PROBE(Worker_PROBE *worker);
    void Error_PROBE(Worker_PROBE *worker);

private:
    template <typename W> void Wire(W *w, QThread *t);
    template <typename W> void Cut_Loose(Connection_Group<W> &g, int k, const Device_Registry &registry);
    void End_Abandoned();

    QVector<QPair<QPointer<QObject>, QPointer<QThread>>> abandoned; // replaced, still ending
    Polling_Mode polling;
};
