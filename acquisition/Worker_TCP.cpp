/*
 * Runs the three-block sweep of a direct controller on the shared engine: the request timer drives
 * the steps, and each judged reply fills or invalidates its own part of the words, which are reset
 * when a sweep starts.
 */
#include "acquisition/Worker_TCP.h"

#include "acquisition/Direct_Protocol.h"

#include <QTimer>

Worker_TCP::Worker_TCP(int deviceIndex, const QString &ipAddress, int kindIndex)
    : Acquisition_Worker(deviceIndex, ipAddress, kindIndex, Timing{4500, 1200, 1400, 1200, 2500}) {
    connect(request_timer, &QTimer::timeout, this, &Worker_TCP::Esegui_Richiesta_TCP);
}

void Worker_TCP::Disconnect_Worker_TCP() {
    Disconnect_Socket();
}
void Worker_TCP::Esegui_Richiesta_TCP() {
    Run_Request_Engine();
}

int Worker_TCP::Step_Count() const {
    return Direct_Protocol::kSteps;
}
QByteArray Worker_TCP::Build_Request(int step) const {
    return Direct_Protocol::Request(step);
}

// Words of steps not yet answered in this sweep read 0xFFFF.
void Worker_TCP::Begin_Sweep() {
    words = Direct_Words();
}

void Worker_TCP::Judge_Reply(const QByteArray &frame) {
    if (Direct_Protocol::Check_Reply(frame, step)) {
        reply_ok = 1;
        Direct_Protocol::Keep(frame, step, words);
    } else {
        // A bad frame cancels even an earlier good one of the same step, so the engine repeats the
        // request instead of moving on.
        reply_ok = 0;
        Direct_Protocol::Invalidate(step, words);
    }
}
