#include "supervision/Supervision_Cycle.h"

#include "acquisition/Worker_PROBE.h"
#include "acquisition/Worker_RTU.h"
#include "acquisition/Worker_TCP.h"
#include "base/Clock.h"
#include "storage/Recording_Date.h"
#include "supervision/Supervisor.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTimer>

namespace {
constexpr int kCloseAttempts = 5;

// The tables in use belong to the month `stored`; true when `t` lies in a later month. A clock
// set back into an earlier month is no month change: that month's tables are not emptied.
bool monthAhead(const QDate &stored, const QDateTime &t) {
    return Recording_Date::Month_Number(t.date()) > Recording_Date::Month_Number(stored);
}
} // namespace

Supervision_Cycle::Supervision_Cycle(Supervisor &supervisor, QTimer *timer) : s(supervisor), timer(timer) {}

void Supervision_Cycle::Start(int periodMs) {
    timer->start(Clock::Period(periodMs));
}

void Supervision_Cycle::Enter(Cycle_State next, int periodMs) {
    state = next;
    Start(periodMs);
}

void Supervision_Cycle::Hold() {
    timer->stop();
}

void Supervision_Cycle::Release(int periodMs) {
    Start(periodMs);
}

int Supervision_Cycle::Started(int phase) const {
    return phase == 1 ? started_tcp : phase == 2 ? started_rtu : started_probe;
}

void Supervision_Cycle::Reset_Started() {
    started_tcp = started_rtu = started_probe = 0;
    schedule.Clear();
}

// One tick of a phase whose workers run in parallel (direct devices, probes): start one worker per
// tick, then wait until all have reported. An empty group ends at once (200 ms), a finished one
// after `endPeriod`; past the group size plus 50 waiting ticks the phase is overrun.
template <typename W>
Supervision_Cycle::Phase_Outcome Supervision_Cycle::Parallel_Phase(Connection_Group<W> &group, int &started,
                                                                   int endPeriod) {
    if (group.workers.isEmpty()) {
        wait_counter = 0;
        Start(200);
        return Done;
    }
    if (started < group.workers.size()) {
        group.workers[started]->start_flag = 1;
        group.done_flags.append(0);
        ++started;
        Start(1000);
        return Running;
    }
    ++wait_counter;
    const bool allDone = !group.done_flags.contains(0);
    const bool overrun = !allDone && wait_counter > group.workers.size() + 50;
    if (!allDone && !overrun) {
        Start(1000);
        return Running;
    }
    started = 0;
    wait_counter = 0;
    Start(endPeriod);
    return overrun ? Overran : Done;
}

void Supervision_Cycle::Tick() {
    ++tick_depth;
    Tick_Work();
    --tick_depth;
}

void Supervision_Cycle::Tick_Work() {
    Site_State &site = s.Data();
    timer->stop();
    ++tick_counter;
    site.cycle_time = Clock::now();

    // A new month 30 s ahead: finish the running phase, write its samples, then switch tables.
    if (!month_change && !site.registry.isEmpty() &&
        monthAhead(site.month_in_use, Clock::now().addSecs(30))) {
        month_change = true;
        saved_state = state;
        saved_stop_mode = stop_mode; // the month's own writing pass borrows it
        state = Cycle_State::Month_Change_Write;
        Start(5000);
        s.Show_Wait();
        // A window runs the wait in its own loop: the rest of this tick comes when the box closes,
        // after the month change's first ticks. Without a box the first of them is still to
        // come, 5000 ms from now, as it would be behind the box.
        if (state == Cycle_State::Month_Change_Write && timer->isActive())
            return;
    }

    if (site.settings.live.daily_report)
        s.Check_Report();
    s.Monthly_Mail().Check(site.cycle_time.isValid() ? site.cycle_time : Clock::now());

    Worker_Pool &pool = s.Pool();
    switch (state) {
    case Cycle_State::New_Sweep:
        qDebug().noquote() << "Main_Loop_Case_0     ----    Nuovo Giro iniziato";
        state = Cycle_State::Direct_Phase;
        Start(500);
        if (rebuild_workers) {
            worker_counter = 0;
            wait_counter = 0;
            s.Reset_Workers();
            state = Cycle_State::Rebuild_Workers;
            s.Show_Wait();
        }
        break;

    case Cycle_State::Direct_Phase: {
        if (pool.Parallel()) {
            Parallel_Sweep_Tick();
            break;
        }
        const Phase_Outcome outcome = Parallel_Phase(pool.tcp, started_tcp, 2500);
        if (outcome != Running) {
            pool.rtu_free = true;
            state = Cycle_State::Gateway_Phase;
        }
        if (outcome == Overran) // after the state moved on: the warning may be modal and ticks go on
            Overrun(1);
        break;
    }

    case Cycle_State::Gateway_Phase:
        Gateway_Tick();
        break;

    case Cycle_State::Probe_Phase: {
        const Phase_Outcome outcome = Parallel_Phase(pool.probe, started_probe, 800);
        if (outcome != Running)
            state = Cycle_State::End_Of_Sweep;
        if (outcome == Overran)
            Overrun(3);
        break;
    }

    case Cycle_State::End_Of_Sweep:
        End_Of_Sweep_Tick();
        break;

    case Cycle_State::Stop_Workers:
        Stop_Workers_Tick();
        break;

    case Cycle_State::Wait_Workers_Ended:
        Wait_Workers_Tick();
        break;

    case Cycle_State::Open_Settings:
        // Closing the user settings restarts the cycle (Settings_Returned covers a close that
        // restarts nothing).
        emit s.Wait_Closed();
        emit s.User_Settings_Wanted();
        break;

    case Cycle_State::Write_Samples: // the pass ends in Writing_Pass_Finished
        if (stop_mode != Stop_Mode::Periodic_Write)
            emit s.Wait_Closed();
        ++writing_passes;
        s.Writer().Start();
        break;

    case Cycle_State::Month_Change_Write:
        if (Waiting_For_Reports())
            break;
        emit s.Wait_Closed();
        stop_mode = Stop_Mode::Month_Change;
        ++writing_passes;
        // Whether it runs before or after midnight, the pass files the old month's samples under
        // the old month and empties the coming month's tables before anything is written there.
        s.Writer().Start(Clock::now().addSecs(30).date());
        break;

    case Cycle_State::Month_Change_Tables:
        Month_Tables_Tick();
        break;

    case Cycle_State::Month_Change_Pause:
        state = Cycle_State::Month_Change_Tables;
        Start(1500);
        s.Show_Wait();
        break;

    case Cycle_State::Rebuild_Workers:
        Rebuild_Tick();
        break;
    }
}

void Supervision_Cycle::Gateway_Tick() {
    Worker_Pool &pool = s.Pool();
    Connection_Group<Worker_RTU> &rtu = pool.rtu;
    if (rtu.workers.isEmpty()) {
        wait_counter = 0;
        state = Cycle_State::Probe_Phase;
        Start(200);
    } else if (started_rtu < rtu.workers.size()) {
        if (!pool.rtu_free) {
            Start(800);
            // The wait for each worker is bounded too, or one silent thread would hold the bus.
            if (++wait_counter > rtu.workers.size() + 50) {
                wait_counter = 0;
                Overrun(2);
            }
        } else {
            pool.rtu_free = false;
            rtu.workers[started_rtu]->start_flag = 1;
            rtu.done_flags.append(0);
            ++started_rtu;
            wait_counter = 0;
            Start(500);
        }
    } else {
        ++wait_counter;
        const bool overrun = !pool.rtu_free && wait_counter > rtu.workers.size() + 50;
        if (pool.rtu_free || overrun) {
            started_rtu = 0;
            wait_counter = 0;
            state = Cycle_State::Probe_Phase;
            Start(2500);
            if (overrun)
                Overrun(2);
        } else {
            Start(500);
        }
    }
}

// Parallel polling: one phase for every worker. As many start as the connections allowed and
// the gateways (one unit each at a time) let; each result wakes the cycle to start the next.
// The 1000 ms period is only the fallback that looks for a worker out too long.
void Supervision_Cycle::Parallel_Sweep_Tick() {
    Worker_Pool &pool = s.Pool();
    if (!pool.Any_Worker()) {
        wait_counter = 0;
        state = Cycle_State::End_Of_Sweep;
        Start(200);
        return;
    }
    if (!schedule.Active()) {
        QVector<Sweep_Item> items;
        for (int k = 0; k < pool.rtu.workers.size(); ++k)
            items.append({Worker_Kind::Gateway, k, pool.rtu.workers[k]->address.toString()});
        for (int k = 0; k < pool.tcp.workers.size(); ++k)
            items.append({Worker_Kind::Direct, k, QString()});
        for (int k = 0; k < pool.probe.workers.size(); ++k)
            items.append({Worker_Kind::Probe, k, QString()});
        pool.Lay_Out_Done_Flags();
        schedule.Begin(items, pool.Polling().connections);
        sweep_clock.start();
    }
    auto reported = [&](const Sweep_Item &item) {
        const QVector<qint32> &flags = item.kind == Worker_Kind::Direct    ? pool.tcp.done_flags
                                       : item.kind == Worker_Kind::Gateway ? pool.rtu.done_flags
                                                                           : pool.probe.done_flags;
        return flags.value(item.index, 1) != 0;
    };
    for (const Sweep_Item &item : schedule.Running()) {
        if (reported(item))
            schedule.Mark_Reported(item);
    }
    // A worker that never reports fails for this sweep and is replaced, as in the paced mode.
    QVector<Worker_Kind> overran;
    const qint64 now = sweep_clock.elapsed();
    for (const Sweep_Item &item : schedule.Overdue(now, Clock::Period(kParallelWorkerLimitMs))) {
        s.Fail_Silent_Worker(item.kind, item.index);
        schedule.Mark_Reported(item);
        if (!overran.contains(item.kind))
            overran.append(item.kind);
    }
    for (const Sweep_Item &item : schedule.Take_Startable(now))
        pool.Start_Worker(item.kind, item.index);
    if (schedule.Finished()) {
        schedule.Clear();
        wait_counter = 0;
        pool.rtu_free = true;
        state = Cycle_State::End_Of_Sweep;
        Start(800);
    } else {
        Start(1000);
    }
    for (Worker_Kind kind : overran) { // last: the cycle keeps ticking behind a modal box
        const int p = int(kind);
        emit s.Warning(QString::asprintf("Corvalenti SS - Main_Loop_Case_%d", p),
                       QString::asprintf("Errore Main Loop ciclico caso %d........", p));
    }
}

void Supervision_Cycle::Worker_Reported() {
    if (state == Cycle_State::Direct_Phase && schedule.Active() && timer->isActive())
        timer->start(0);
}

void Supervision_Cycle::End_Of_Sweep_Tick() {
    Site_State &site = s.Data();
    Worker_Pool &pool = s.Pool();
    ++sweep_counter;
    if (!site.mail_list.isEmpty()) {
        s.Hand_Over_Mail(site.mail_list);
        site.mail_list.clear();
    }
    s.Alarms_Sweep_Ended();
    s.Refresh_Status();
    emit s.Sweep_Ended();
    if (!site.view_history) {
        for (Refrigerator_Record &d : site.registry.devices)
            d.event_log.clear(); // what is pending is written from pending_events
    }
    pool.Clear_Done_Flags();
    if (sweep_counter % 20 != 0 || !pool.Any_Worker()) {
        state = Cycle_State::New_Sweep;
        Start(30000);
        wait_counter = 0;
        return;
    }
    qDebug().noquote() << QString::asprintf("%d:%d - update", site.cycle_time.time().hour(),
                                            site.cycle_time.time().minute());
    site.status.Stop_Sound();
    tick_counter = 0;
    stop_mode = Stop_Mode::Periodic_Write;
    sweep_counter = 0;
    state = Cycle_State::Write_Samples;
    Start(500);
}

// States 5 and 9 wait for a running sweep, bounded like the phases.
bool Supervision_Cycle::Waiting_For_Reports() {
    Worker_Pool &pool = s.Pool();
    if (!pool.Any_Running())
        return false;
    Start(1500);
    if (++wait_counter > pool.Worker_Total() + 50) {
        wait_counter = 0;
        Overrun(0);
    }
    return true;
}

void Supervision_Cycle::Stop_Workers_Tick() {
    if (Waiting_For_Reports())
        return;
    wait_counter = 0;
    stop_ok_ticks = stop_fail_ticks = 0;
    s.Pool().Ask_Stop();
    state = Cycle_State::Wait_Workers_Ended;
    Start(2500);
}

void Supervision_Cycle::Wait_Workers_Tick() {
    Worker_Pool &pool = s.Pool();
    if (pool.All_Finished()) {
        ++stop_ok_ticks;
        stop_fail_ticks = 0;
        Start(500);
    } else {
        ++stop_fail_ticks;
        stop_ok_ticks = 0;
        Start(1500);
    }
    if (stop_ok_ticks >= 3) {
        pool.Delete_Threads();
        state =
            stop_mode == Stop_Mode::Close_Program ? Cycle_State::Write_Samples : Cycle_State::Open_Settings;
    } else if (stop_fail_ticks == 21) {
        // Once per stop: the checks go on behind the box.
        emit s.Warning("Corvalenti SS - Error Destroing Threat", s.Database().message_text);
    }
}

void Supervision_Cycle::Month_Tables_Tick() {
    Site_State &site = s.Data();
    qDebug().noquote() << "Main_Loop_Wait_New_Mese_10  ";
    if (!monthAhead(site.month_in_use, site.cycle_time)) {
        Start(1500);
        return;
    }
    qDebug().noquote() << "Main_Loop_Wait_New_Mese_10 entrato---------------------------------- ";
    month_change = false;
    site.month_in_use = Clock::now().date();
    s.Make_Month_Tables(); // opens the database, warns when it cannot
    s.Database().Close();
    emit s.Wait_Closed();
    state = saved_state;
    stop_mode = saved_stop_mode;
    Start(1500);
}

void Supervision_Cycle::Rebuild_Tick() {
    Site_State &site = s.Data();
    if (worker_counter < site.registry.size()) {
        s.Create_Worker(worker_counter);
        ++worker_counter;
        if (worker_counter < site.registry.size()) {
            Start(600);
            return;
        }
    }
    rebuild_workers = false;
    site.status.sound_silenced = false;
    s.Trigger_Sound();
    state = Cycle_State::New_Sweep;
    emit s.Wait_Closed();
    Start(600);
}

void Supervision_Cycle::Overrun(int phase) {
    Worker_Pool &pool = s.Pool();
    QVector<Worker_Kind> kinds;
    if (phase == 0) {
        for (Worker_Kind k : {Worker_Kind::Direct, Worker_Kind::Gateway, Worker_Kind::Probe}) {
            if (pool.Kind_Running(k))
                kinds << k;
        }
    } else {
        kinds << Worker_Kind(phase);
    }
    // Unreported workers count as failed for this sweep (their devices go to "not connected"
    // through the error handling) and are replaced, and the cycle carries on.
    for (Worker_Kind kind : kinds) {
        for (int k : pool.Unreported(kind))
            s.Fail_Silent_Worker(kind, k);
    }
    // Shown last: the cycle keeps ticking behind a modal box.
    for (Worker_Kind kind : kinds) {
        const int p = int(kind);
        emit s.Warning(QString::asprintf("Corvalenti SS - Main_Loop_Case_%d", p),
                       QString::asprintf("Errore Main Loop ciclico caso %d........", p));
    }
}

void Supervision_Cycle::Restart_With_Rebuild() {
    s.End_Pause();
    rebuild_workers = true;
    Enter(Cycle_State::New_Sweep, 50);
}

bool Supervision_Cycle::Pause_For_Changes() {
    if (month_change)
        return false;
    s.Data().status.Stop_Sound();
    stop_mode = Stop_Mode::Open_Settings;
    Enter(Cycle_State::Stop_Workers, 500);
    return true;
}

void Supervision_Cycle::Begin_Close(int periodMs) {
    stop_mode = Stop_Mode::Close_Program;
    Enter(Cycle_State::Stop_Workers, periodMs);
}

bool Supervision_Cycle::Begin_System_Close() {
    if (month_change) {
        // The month change finishes first and hands over to the close. A periodic write it cut
        // into ends by starting the close itself.
        if (!(saved_state == Cycle_State::Write_Samples && saved_stop_mode == Stop_Mode::Periodic_Write)) {
            if (saved_state != Cycle_State::Stop_Workers && saved_state != Cycle_State::Wait_Workers_Ended &&
                saved_state != Cycle_State::Write_Samples)
                saved_state = Cycle_State::Stop_Workers;
            saved_stop_mode = Stop_Mode::Close_Program;
        }
        return false;
    }
    switch (state) {
    case Cycle_State::Stop_Workers:
    case Cycle_State::Wait_Workers_Ended: // already stopping the workers: for the close now
        stop_mode = Stop_Mode::Close_Program;
        break;
    case Cycle_State::Open_Settings: // a settings dialog is open; the workers are already gone
        stop_mode = Stop_Mode::Close_Program;
        Enter(Cycle_State::Write_Samples, 500);
        break;
    case Cycle_State::Write_Samples: // a pass is under way; a periodic one hands over when it ends
        break;
    default:
        Begin_Close(500);
        break;
    }
    return true;
}

void Supervision_Cycle::Settings_Returned(bool restartOnClose) {
    // Closing the dialog restarts the cycle (its close signal, or accepting it); one that closes
    // without either must not leave monitoring stopped. The way to the admin dialog leaves it
    // stopped: that dialog restarts it when it ends.
    if (state == Cycle_State::Open_Settings && !timer->isActive() && restartOnClose)
        Restart_With_Rebuild();
}

void Supervision_Cycle::Writing_Pass_Finished() {
    switch (stop_mode) {
    case Stop_Mode::Close_Program:
        // Closing with samples the pass could not store (a lock held by a backup, say): a few
        // more tries, two seconds apart, before they go with the process.
        if (s.Writer().pass.Failed() && close_attempts < kCloseAttempts) {
            ++close_attempts;
            Enter(Cycle_State::Write_Samples, 2000);
            break;
        }
        close_approved = true;
        emit s.Wait_Closed();
        emit s.Close_Approved();
        if (s.System_Closing())
            QCoreApplication::exit(0); // also ends any dialog still running its own loop
        break;
    case Stop_Mode::Periodic_Write:
        s.Database().Close();
        wait_counter = 0;
        if (s.System_Closing()) { // asked to end during the periodic write: now the workers stop
            Begin_Close(500);
            break;
        }
        Enter(Cycle_State::New_Sweep, 30000);
        s.Trigger_Sound();
        break;
    case Stop_Mode::Month_Change:
        Enter(Cycle_State::Month_Change_Pause, 1500);
        wait_counter = 0;
        break;
    case Stop_Mode::Open_Settings:
        break;
    }
}
