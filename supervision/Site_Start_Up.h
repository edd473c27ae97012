#pragma once

#include <QString>
#include <functional>

class Supervisor;

// The start of the supervision of a site, step by step: the site opened, the mail and report
// workers started, every device's history read (or only the start of the monitoring among its
// events, where no chart needs the history), the workers made one per device, then the cycle
// released. The desktop program runs one step at a time behind its start-up dialog, with the
// pauses between them; the service runs them all at once. What a view shows around a step goes
// through `View`; every callback may be left empty.
class Site_Start_Up {
public:
    // The step numbers are those the start-up dialog carries.
    enum class Step : int {
        Language = 0,
        Open_Site = 1,
        Mail_Services = 2,
        Sound = 3,
        History = 4,
        Reset_Workers = 5,
        Workers = 6,
        Run = 7,
    };
    struct View {
        std::function<void()> build;               // step 1, before the site is opened
        std::function<void()> site_opened;         // step 1, once the site is read
        std::function<void(const QString &)> text; // what the step is doing
        std::function<void()> start_sound;         // step 3
        std::function<void()> workers_reset;       // step 5
        std::function<void()> running;             // step 7, before the cycle is released
    };
    // What follows a step: the next one after `delay_ms`, or nothing (`wait`: the step runs again
    // when told, as the history loading does once every device is in; `done`: the cycle runs).
    struct Next {
        int step = 0;
        int delay_ms = 0;
        bool wait = false;
        bool done = false;
    };

    // `history`: read every device's stored series and events (the charts need them).
    Site_Start_Up(Supervisor &supervisor, View view, bool history);

    Next Run(int step);
    // Every step at once, without pauses (for a sequence without history: one with a history stops
    // at its loading, to be run on with Run); false, after the database warning, when the site
    // could not be opened (nothing more is started).
    bool Run_All();

    bool Site_Opened() const { return opened; }
    int Devices_Loaded() const { return devices_loaded; }
    int Workers_Made() const { return workers_made; }

private:
    void Say(int messageBase, const QString &suffix = QString());

    Supervisor &sup;
    View view;
    bool history;
    bool opened = false;
    bool loading = false; // the history loading has started
    int devices_loaded = 0;
    int workers_made = 0;
};
