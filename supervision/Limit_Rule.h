#pragma once

#include "base/Alarm_Rule.h"

#include <QVector>

// One temperature limit of one compartment under its alarm rules: fed with each reading in turn
// (its time, whether it is past the limit, its value when there is one), it says whether the
// alarm stands. With every rule at 0 the alarm stands exactly while the reading is past the limit.
class Limit_Rule {
public:
    enum class Side { High, Low };
    struct Reading {
        qint64 time = 0;   // seconds
        bool known = true; // false: no reading at all (the device did not answer); nothing changes
        bool past = false; // past the limit as decided without rules (the controller's bit, or the
                           // supervisor's own comparison)
        bool has_value = false;
        float value = 0;
        float limit = 0;
        qint64 grace_until = 0; // no alarm is raised before this time (door opened, start-up)
    };

    bool Feed(const Alarm_Rule &rule, Side side, const Reading &reading);
    bool Active() const { return active; }
    // An alarm that stood before a restart stands again until a reading clears it.
    void Resume_Active() { active = true; }
    // Seconds past the limit within the window ending at `now` (the cumulative rule's count).
    qint64 Cumulated(qint64 now, qint64 window) const;

private:
    struct Span {
        qint64 from, to;
    };
    bool active = false;
    qint64 past_since = -1; // first reading of the current run past the limit, outside any grace
    bool have_previous = false;
    qint64 previous_time = 0;
    bool previous_counted = false; // the previous reading was past the limit outside any grace
    QVector<Span> spans;           // time past the limit, oldest first
};
