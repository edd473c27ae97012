/*
 * Serves wall time, a monotonic count and scaled timer periods. Set_Test_Time switches the first
 * two to a simulated clock until Reset. One non-recursive mutex guards the shared state, so no
 * function here may call another while holding it.
 */
#include "base/Clock.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QtGlobal>

namespace {
QMutex mutex;
bool testMode = false;
QDateTime testStart;
double testRate = 1.0;
qint64 testOffsetMs = 0;
QElapsedTimer testElapsed;
double periodScale = 1.0;
} // namespace

QDateTime Clock::now() {
    QMutexLocker lock(&mutex);
    if (!testMode)
        return QDateTime::currentDateTime();
    // At rate 60, 2000 ms of real time give 120000 ms; Advance(10) adds 10000 ms unscaled.
    const qint64 ms = qint64(testElapsed.elapsed() * testRate) + testOffsetMs;
    return testStart.addMSecs(ms);
}

qint64 Clock::Monotonic_Ms() {
    QMutexLocker lock(&mutex);
    static QElapsedTimer real;
    if (!real.isValid())
        real.start();
    if (!testMode)
        return real.elapsed();
    return testStart.toMSecsSinceEpoch() + qint64(testElapsed.elapsed() * testRate);
}

void Clock::Set_Test_Time(const QDateTime &start, double rate) {
    QMutexLocker lock(&mutex);
    testMode = true;
    testStart = start;
    testRate = rate;
    testOffsetMs = 0;
    testElapsed.start();
}

void Clock::Advance(qint64 seconds) {
    QMutexLocker lock(&mutex);
    testOffsetMs += seconds * 1000;
}

void Clock::Reset() {
    QMutexLocker lock(&mutex);
    testMode = false;
    periodScale = 1.0;
}

int Clock::Period(int ms) {
    QMutexLocker lock(&mutex);
    // The cast truncates: 50 ms at scale 0.01 gives 0.5, then 0, which qMax lifts to 1.
    return qMax(1, int(ms * periodScale));
}

void Clock::Set_Period_Scale(double scale) {
    QMutexLocker lock(&mutex);
    periodScale = scale;
}

double Clock::Period_Scale() {
    QMutexLocker lock(&mutex);
    return periodScale;
}
