/*
 * Plugs the gateway unit's frames and decoding into the shared request engine. Each request timer
 * timeout runs the engine, which builds the next step's request or repeats the current one; an
 * accepted reply sets reply_ok and updates the public values.
 */
#include "acquisition/Worker_RTU.h"

#include "acquisition/Gateway_Protocol.h"

#include <QTimer>

Worker_RTU::Worker_RTU(int deviceIndex, const QString &ipAddress, int kindIndex, quint8 unitAddress)
    : Acquisition_Worker(deviceIndex, ipAddress, kindIndex, Timing{3500, 1500, 1500, 1000, 1500}),
      mb_address(unitAddress) {
    connect(request_timer, &QTimer::timeout, this, &Worker_RTU::Esegui_Richiesta_RTU);
}

void Worker_RTU::Disconnect_Worker_RTU() {
    Disconnect_Socket();
}
void Worker_RTU::Esegui_Richiesta_RTU() {
    Run_Request_Engine();
}

int Worker_RTU::Step_Count() const {
    return Gateway_Protocol::kSteps;
}
QByteArray Worker_RTU::Build_Request(int step) const {
    return Gateway_Protocol::Request(mb_address, step);
}

// A reply that fails the checks (another unit, an exception) is ignored: the timer repeats.
void Worker_RTU::Judge_Reply(const QByteArray &frame) {
    if (!Gateway_Protocol::Check_Reply(frame, mb_address))
        return;
    reply_ok = 1;
    // Starts from the present members because Decode fills only one step's fields; otherwise the
    // reply to step 2 would reset the set point and temperature from step 1 to zero.
    Gateway_Protocol::Values v{setpoint, temperature, word_9, word_10, word_11};
    Gateway_Protocol::Decode(frame, step, v);
    setpoint = v.setpoint;
    temperature = v.temperature;
    word_9 = v.word_9;
    word_10 = v.word_10;
    word_11 = v.word_11;
}
