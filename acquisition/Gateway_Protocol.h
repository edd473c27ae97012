#pragma once

#include <QByteArray>
#include <QtGlobal>

// Requests and replies of a unit behind the RS485 gateway: two reads of three registers
// (3..5 and 9..11) addressed to the unit.
namespace Gateway_Protocol {
constexpr int kSteps = 2;
constexpr int kRegisters = 3; // per request

// The unit identifier on the bus: the low 8 bits of the configured Modbus address.
inline quint8 Unit_Id(int mbAddress) {
    return quint8(mbAddress & 0xFF);
}
QByteArray Request(quint8 unit, int step);
// Same unit, function 3, a byte count of 6 and the 6 bytes after it (15 bytes in all, for
// either step). The MBAP length is not compared.
bool Check_Reply(const QByteArray &reply, quint8 unit);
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
