#include "supervision/Limit_Rule.h"

#include <limits>

qint64 Limit_Rule::Cumulated(qint64 now, qint64 window) const {
    const qint64 start = window > 0 ? now - window : std::numeric_limits<qint64>::min();
    qint64 total = 0;
    for (const Span &s : spans) {
        const qint64 from = qMax(s.from, start), to = qMin(s.to, now);
        if (to > from)
            total += to - from;
    }
    return total;
}

bool Limit_Rule::Feed(const Alarm_Rule &rule, Side side, const Reading &r) {
    if (!r.known)
        return active; // an unanswered sweep neither counts nor resets anything
    const bool inGrace = r.time < r.grace_until;

    if (rule.cumulative_s > 0) {
        // The time since the previous reading counts as the previous reading was: past or not.
        if (have_previous && previous_counted && r.time > previous_time) {
            if (!spans.isEmpty() && spans.last().to == previous_time)
                spans.last().to = r.time;
            else
                spans.append({previous_time, r.time});
        }
        const qint64 window = rule.cumulative_window_s;
        while (window > 0 && !spans.isEmpty() && spans.first().to <= r.time - window)
            spans.removeFirst();
    }
    have_previous = true;
    previous_time = r.time;
    previous_counted = r.past && !inGrace;

    if (active) {
        if (r.past)
            return true;
        // On the way back the deadband holds the alarm until the value is that far inside.
        if (rule.deadband > 0 && r.has_value) {
            const bool held = side == Side::High ? double(r.value) > double(r.limit) - rule.deadband
                                                 : double(r.value) < double(r.limit) + rule.deadband;
            if (held)
                return true;
        }
        active = false;
        past_since = -1;
        return false;
    }
    if (!r.past || inGrace) {
        past_since = -1; // one reading inside (or a grace) starts the on-delay again
        return false;
    }
    if (past_since < 0)
        past_since = r.time;
    // The cumulative rule alone (no on-delay) raises only on the total.
    const bool byDelay =
        (rule.on_delay_s > 0 || rule.cumulative_s == 0) && r.time - past_since >= rule.on_delay_s;
    const bool byTotal =
        rule.cumulative_s > 0 && Cumulated(r.time, rule.cumulative_window_s) >= rule.cumulative_s;
    active = byDelay || byTotal;
    return active;
}
