/*
 * Fixes the probe's one request and applies the shared frame checks and register access to its
 * reply.
 */
#include "acquisition/Probe_Protocol.h"

#include "acquisition/Modbus_Frame.h"

namespace Probe_Protocol {

QByteArray Request() {
    return Modbus_Frame::Read_Request(0x01, 10, 2);
}

bool Check_Reply(const QByteArray &reply) {
    return Modbus_Frame::Has_Unit_And_Function(reply, 0x01) && Modbus_Frame::Holds_Registers(reply, 2);
}

qint16 Decode(const QByteArray &reply) {
    // The cast restores the sign: 0xFFF6 becomes -10, or -1.0 degree.
    return qint16(Modbus_Frame::Register(reply, 0));
}

} // namespace Probe_Protocol
