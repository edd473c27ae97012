#include "acquisition/Worker_PROBE.h"

#include "acquisition/Probe_Protocol.h"

#include <QTimer>

Worker_PROBE::Worker_PROBE(int deviceIndex, const QString &ipAddress, int kindIndex)
    : Acquisition_Worker(deviceIndex, ipAddress, kindIndex, Timing{3500, 1200, 1200, 1200, 2500}) {
    connect(request_timer, &QTimer::timeout, this, &Worker_PROBE::Esegui_Richiesta_PROBE);
}

void Worker_PROBE::Disconnect_Worker_PROBE() {
    Disconnect_Socket();
}
void Worker_PROBE::Esegui_Richiesta_PROBE() {
    Run_Request_Engine();
}

QByteArray Worker_PROBE::Build_Request(int) const {
    return Probe_Protocol::Request();
}

// A failed check leaves reply ok and the value as they are: the timer repeats the request.
void Worker_PROBE::Judge_Reply(const QByteArray &frame) {
    if (!Probe_Protocol::Check_Reply(frame))
        return;
    reply_ok = 1;
    value_int = Probe_Protocol::Decode(frame);
    value_float = float(value_int);
}
