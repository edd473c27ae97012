#pragma once

#include <QByteArray>
#include <QtGlobal>

// Requests and replies of a unit behind the RS485 gateway: two reads of three registers
// (3..5 and 9..11) addressed to the unit.
namespace Gateway_Protocol {
constexpr int kSteps = 2;

// The unit identifier on the bus: the low 8 bits of the configured Modbus address.
inline quint8 Unit_Id(int mbAddress) {
    return quint8(mbAddress & 0xFF);
}
QByteArray Request(quint8 unit, int step);
// Same unit, function 3, and long enough to decode (13 bytes in step 1, 15 in step 2). The
// byte count is not compared.
bool Check_Reply(const QByteArray &reply, quint8 unit, int step);
// The unsigned offset code of set point and temperature: u / 10 - 152 degrees.
float Decode_Temperature(quint16 raw);

struct Values {
    float setpoint = 0;
    float temperature = 0;
    quint16 word_9 = 0, word_10 = 0, word_11 = 0;
};
// Decodes a checked reply of the step into `values` (step 1: set point, temperature; step 2: words).
void Decode(const QByteArray &reply, int step, Values &values);
} // namespace Gateway_Protocol
