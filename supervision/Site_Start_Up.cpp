#include "supervision/Site_Start_Up.h"

#include "base/Message_Table.h"
#include "supervision/Supervisor.h"

Site_Start_Up::Site_Start_Up(Supervisor &supervisor, View v, bool readHistory)
    : sup(supervisor), view(std::move(v)), history(readHistory) {}

void Site_Start_Up::Say(int messageBase, const QString &suffix) {
    if (view.text)
        view.text(sup.Text(messageBase) + suffix);
}

Site_Start_Up::Next Site_Start_Up::Run(int step) {
    Next next;
    next.step = step + 1;
    switch (static_cast<Step>(step)) {
    case Step::Language:
        sup.Data().settings.language_index = 0;
        next.delay_ms = 600;
        break;
    case Step::Open_Site:
        if (view.build)
            view.build();
        opened = sup.Open_Site();
        if (view.site_opened)
            view.site_opened();
        // As after every start: no device connected yet, no alarm.
        sup.Data().status.Clear();
        sup.Refresh_Status();
        next.delay_ms = 800;
        break;
    case Step::Mail_Services:
        sup.Start_Mail_Services();
        Say(Message_Table::STARTING_THREAD_1);
        next.delay_ms = 800;
        break;
    case Step::Sound:
        if (view.start_sound)
            view.start_sound();
        Say(Message_Table::STARTING_THREAD_2);
        devices_loaded = 0;
        next.delay_ms = 800;
        break;
    case Step::History: {
        const int devices = sup.Data().registry.size();
        if (!history) {
            // The stored history feeds only the charts; the start of the monitoring goes into every
            // device's events all the same.
            for (int i = 0; i < devices; ++i)
                sup.Record_Start_Up(i);
        } else {
            // Every device's history is read on loader threads; each arrives on its own
            // (Supervisor::History_Progress) and the last one runs this step again.
            if (!loading) {
                loading = true;
                sup.Begin_History_Loading();
            }
            if (sup.History_Done() < devices) {
                next.step = step;
                next.wait = true;
                return next;
            }
            loading = false;
        }
        devices_loaded = devices;
        sup.Database().Close();
        next.delay_ms = 500;
        break;
    }
    case Step::Reset_Workers:
        if (view.workers_reset)
            view.workers_reset();
        sup.Reset_Workers();
        workers_made = 0;
        Say(Message_Table::CREATING_VECTOR_CONNECTION);
        next.delay_ms = 800;
        break;
    case Step::Workers: {
        // Parallel polling keeps no one-per-second start: its workers come 20 a step.
        const bool parallel = sup.Pool().Parallel();
        for (int made = 0; workers_made < sup.Data().registry.size() && made < (parallel ? 20 : 1); ++made) {
            sup.Create_Worker(workers_made);
            ++workers_made;
            Say(Message_Table::CREATING_VECTOR_CONNECTION, QString::asprintf(" %i", workers_made));
        }
        if (workers_made < sup.Data().registry.size()) {
            next.step = step; // a worker (parallel polling: 20) at a time
            next.delay_ms = parallel ? 50 : 400;
            return next;
        }
        next.delay_ms = 400;
        break;
    }
    case Step::Run:
        if (view.running)
            view.running();
        sup.Start_Cycle(2000);
        next.done = true;
        break;
    default:
        next.done = true;
        break;
    }
    return next;
}

bool Site_Start_Up::Run_All() {
    int step = 0;
    for (;;) {
        const Next next = Run(step);
        if (step == static_cast<int>(Step::Open_Site) && !opened)
            return false;
        if (next.done || next.wait)
            return true;
        step = next.step;
    }
}
