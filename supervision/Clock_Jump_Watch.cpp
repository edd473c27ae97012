/*
 * Reports in milliseconds how far the wall clock has moved against a monotonic one, and takes a
 * new baseline after each jump.
 */
#include "supervision/Clock_Jump_Watch.h"

#include <QtGlobal>

qint64 Clock_Jump_Watch::Check(const QDateTime &wall, qint64 monotonicMs) {
    const qint64 w = wall.toMSecsSinceEpoch();
    if (!started) {
        started = true;
        wall_ms = w;
        monotonic_ms = monotonicMs;
        return 0;
    }
    const qint64 drift = (w - wall_ms) - (monotonicMs - monotonic_ms);
    // The baseline stays, so small drifts add up until they pass the limit.
    if (qAbs(drift) <= kLimitMs)
        return 0;
    wall_ms = w;
    monotonic_ms = monotonicMs;
    return drift;
}
