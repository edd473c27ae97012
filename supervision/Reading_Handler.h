#pragma once

#include "supervision/Alarm_Evaluation.h"

struct Site_State;
class Worker_Pool;
class Worker_PROBE;
class Worker_RTU;
class Worker_TCP;

// Turns each worker result into the live state of its device: the data handlers put the reading
// through the alarm rules, evaluate it (Alarm_Evaluation holds the latches) and store it back, the error
// handlers mark the device not connected and queue the offline text. Results from a worker the pool no longer
// holds are dropped.
class Reading_Handler {
public:
    Reading_Handler(Site_State &site, Worker_Pool &pool) : site(site), pool(pool) {}

    // Each returns the registry index of the device it changed, or -1 when the result was dropped.
    int Data(Worker_TCP *worker);
    int Data(Worker_RTU *worker);
    int Data(Worker_PROBE *worker);
    int Error(Worker_TCP *worker);
    int Error(Worker_RTU *worker);
    int Error(Worker_PROBE *worker);

private:
    Evaluation_Context Context(int index) const;
    void Seen(int index);
    qint64 Now() const; // the sample time, for the alarm rules
    void Apply(int index, Evaluation_Result &&result);
    void Offline(int index, const char *kind);

    Site_State &site;
    Worker_Pool &pool;
};
