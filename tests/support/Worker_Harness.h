#pragma once

#include <QObject>
#include <QStringList>
#include <QThread>

class Acquisition_Worker;
class Worker_PROBE;
class Worker_RTU;
class Worker_TCP;

// One acquisition worker on its own thread, as the main window runs it; records its signals
// ("data", "error", "finished") in the order they arrive. Ends and deletes the worker at the end.
struct Worker_Harness {
    QThread thread;
    QObject context;
    QStringList events;
    Acquisition_Worker *worker = nullptr;

    void attach(Worker_TCP *w);
    void attach(Worker_RTU *w);
    void attach(Worker_PROBE *w);
    // The worker of a model (0 to 2 direct, 3 gateway unit `unit`, 4 probe) at `address`.
    void attach_model(int model, const QString &address, quint8 unit = 1);
    // Waits until `n` data or error signals have arrived in all.
    bool results(int n, int timeoutMs = 15000);
    ~Worker_Harness();

private:
    void run(Acquisition_Worker *w);
};
