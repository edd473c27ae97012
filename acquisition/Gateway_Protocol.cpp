/*
 * Turns a step into a three-register read for one unit, and a checked reply into temperatures
 * (step 1) or raw words (any other step).
 */
#include "acquisition/Gateway_Protocol.h"

#include "acquisition/Modbus_Frame.h"

namespace Gateway_Protocol {

QByteArray Request(quint8 unit, int step) {
    return Modbus_Frame::Read_Request(unit, step == 1 ? 3 : 9, kRegisters);
}

bool Check_Reply(const QByteArray &reply, quint8 unit) {
    return Modbus_Frame::Has_Unit_And_Function(reply, unit) &&
           Modbus_Frame::Holds_Registers(reply, kRegisters);
}

// Raw 0x06B8 is 6 * 256 + 184 = 1720, which gives 172 - 152 = 20 degrees; raw 0 gives -152.
float Decode_Temperature(quint16 raw) {
    const float u = float(raw >> 8) * 256.0f + float(raw & 0xFF);
    return u / 10.0f - 152.0f;
}

// Only the fields of this step are written; the others keep what the caller put in.
void Decode(const QByteArray &reply, int step, Values &values) {
    if (step == 1) {
        values.setpoint = Decode_Temperature(Modbus_Frame::Register(reply, 0));
        values.temperature = Decode_Temperature(Modbus_Frame::Register(reply, 1));
    } else {
        values.word_9 = Modbus_Frame::Register(reply, 0);
        values.word_10 = Modbus_Frame::Register(reply, 1);
        values.word_11 = Modbus_Frame::Register(reply, 2);
    }
}

} // namespace Gateway_Protocol
