#pragma once

#include <QDateTime>

// The wall clock against the monotonic one: a wall clock set forward or back by more than two
// minutes since the last reference is a jump (the program's times before and after it do not
// line up). The first reading, and the reading after a jump, is the new reference.
class Clock_Jump_Watch {
public:
    static constexpr qint64 kLimitMs = 2 * 60 * 1000;

    // The jump in milliseconds (positive: set forward), 0 when none.
    qint64 Check(const QDateTime &wall, qint64 monotonicMs);

private:
    bool started = false;
    qint64 wall_ms = 0;
    qint64 monotonic_ms = 0;
};
