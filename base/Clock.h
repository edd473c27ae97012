#pragma once

#include <QDateTime>

// The program's sense of time. Production reads the system clock; tests move it and scale the
// cycle's periods so that a month change or a ten-minute outage takes seconds.
class Clock {
public:
    static QDateTime now();
    static qint64 nowSecs() { return now().toSecsSinceEpoch(); }
    // A clock nobody sets, in ms: the system's monotonic clock; under a test time, one that runs at
    // the test rate, so only Advance (or a new test time) moves now() against it.
    static qint64 Monotonic_Ms();

    // Tests: from now on the clock starts at `start` and runs at `rate` times real speed.
    static void Set_Test_Time(const QDateTime &start, double rate = 1.0);
    // Tests: jump the test clock by some seconds.
    static void Advance(qint64 seconds);
    static void Reset();

    // Period in milliseconds for a timer of the program, scaled for tests (at least 1 ms).
    static int Period(int ms);
    static void Set_Period_Scale(double scale);
    static double Period_Scale();
};
