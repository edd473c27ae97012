#pragma once

#include "supervision/Connection_Group.h"
#include "supervision/Sweep_Schedule.h"

#include <QDate>
#include <QElapsedTimer>
#include <QObject>

class QTimer;
class Supervisor;

// The states of the supervision cycle; the values are the state numbers the program is known by.
enum class Cycle_State : int {
    New_Sweep = 0,
    Direct_Phase = 1,  // TCP workers, one started per second, then all in parallel (parallel
                       // polling: every worker of the sweep, see Parallel_Sweep_Tick)
    Gateway_Phase = 2, // RTU workers, strictly one at a time
    Probe_Phase = 3,
    End_Of_Sweep = 4,
    Stop_Workers = 5,
    Wait_Workers_Ended = 6,
    Open_Settings = 7,
    Write_Samples = 8,
    Month_Change_Write = 9,   // the running phase reports, then the old month is written
    Month_Change_Tables = 10, // waits for the month to begin, then makes its tables
    Month_Change_Pause = 11,
    Rebuild_Workers = 12,
};

// Why the workers are being stopped or the samples written.
enum class Stop_Mode : int {
    Open_Settings = 0,
    Close_Program = 1,
    Periodic_Write = 2,
    Month_Change = 3,
};

// The supervision cycle: a state machine on the main thread driven by one timer, injected so a
// test can tick it by hand. Each tick stops the timer, does the work of its state and restarts the
// timer with the period the state chooses (scaled through Clock::Period). It never waits on a
// worker and opens no box: where a person must see something it asks the Supervisor's signals.
class Supervision_Cycle : public QObject {
    Q_OBJECT
public:
    Supervision_Cycle(Supervisor &supervisor, QTimer *timer);

    // One tick.
    void Tick();

    // Puts the cycle in `state` and restarts the timer after `periodMs` (scaled).
    void Enter(Cycle_State state, int periodMs);
    // The state alone, the timer left as it is.
    void Set_State(Cycle_State next) { state = next; }
    void Set_Stop_Mode(Stop_Mode mode) { stop_mode = mode; }
    void Hold();                // the timer stops; the state stays
    void Release(int periodMs); // the timer runs again after `periodMs`
    // A settings dialog closed or was accepted: every worker is rebuilt before the next sweep.
    void Restart_With_Rebuild();
    // The user stops the cycle to change settings; false (nothing done) during a month change.
    bool Pause_For_Changes();
    // The close was confirmed: stop every worker, write, then Close_Approved.
    void Begin_Close(int periodMs);
    // A signal or the session's end: the orderly close from wherever the cycle is. False when a
    // month change will hand over to the close itself (then nothing is to be shown).
    bool Begin_System_Close();
    // The writing pass has written every device.
    void Writing_Pass_Finished();
    // The user settings dialog returned without restarting the cycle in any way.
    void Settings_Returned(bool restartOnClose);
    // The rebuild flag alone: workers rebuilt at the next sweep, without restarting now.
    void Ask_Rebuild() { rebuild_workers = true; }
    // A worker's result was taken in: a parallel sweep starts the next ones at once.
    void Worker_Reported();
    // Parallel polling: how long a started worker may stay out before it counts as silent.
    static constexpr int kParallelWorkerLimitMs = 60000;

    Cycle_State State() const { return state; }
    Stop_Mode Mode() const { return stop_mode; }
    // Screens answer clicks only while a sweep or the wait between sweeps runs.
    bool Screens_Respond() const { return int(state) <= int(Cycle_State::Probe_Phase); }
    bool Month_Change_Under_Way() const { return month_change; }
    // A tick is running: whatever it announces must not be answered with a loop of its own.
    bool In_Tick() const { return tick_depth > 0; }
    bool Rebuild_Pending() const { return rebuild_workers; }
    bool Close_Approved() const { return close_approved; }
    int Sweeps() const { return sweep_counter; }
    void Set_Sweeps(int n) { sweep_counter = n; }
    int Ticks() const { return tick_counter; }
    int Wait_Ticks() const { return wait_counter; }
    int Writing_Passes() const { return writing_passes; }
    int Started(int phase) const;
    QTimer *Timer() const { return timer; }

private:
    void Tick_Work();
    int tick_depth = 0;
    enum Phase_Outcome { Running, Done, Overran };
    template <typename W>
    Phase_Outcome Parallel_Phase(Connection_Group<W> &group, int &started, int endPeriod);
    void Gateway_Tick();
    void Parallel_Sweep_Tick();
    void End_Of_Sweep_Tick();
    void Stop_Workers_Tick();
    void Wait_Workers_Tick();
    void Month_Tables_Tick();
    void Rebuild_Tick();
    bool Waiting_For_Reports(); // states 5 and 9: a sweep still runs
    // A phase waited past its limit (0: whatever is outstanding in any group): unreported workers
    // fail for this sweep and are replaced, then the warning.
    void Overrun(int phase);
    void Start(int periodMs);
    void Reset_Started();

    Supervisor &s;
    QTimer *timer;
    Cycle_State state = Cycle_State::Direct_Phase;
    Cycle_State saved_state = Cycle_State::New_Sweep;
    Stop_Mode stop_mode = Stop_Mode::Open_Settings;
    Stop_Mode saved_stop_mode = Stop_Mode::Open_Settings; // the stop or write a month change cut into
    int tick_counter = 0;
    int sweep_counter = 0;
    int wait_counter = 0;
    int started_tcp = 0, started_rtu = 0, started_probe = 0;
    int stop_ok_ticks = 0, stop_fail_ticks = 0;
    bool rebuild_workers = false;
    int worker_counter = 0;
    bool month_change = false;
    bool close_approved = false;
    int close_attempts = 0;  // writing passes repeated at close because one failed
    int writing_passes = 0;  // passes the cycle has started (diagnostics)
    Sweep_Schedule schedule; // parallel polling: the sweep under way
    QElapsedTimer sweep_clock;

    friend class Supervisor;
};
