#pragma once

#include <QByteArray>
#include <QtGlobal>

// Modbus TCP framing shared by the three device kinds: function 3 requests, reply framing and
// register access. Values in, values out; no sockets here.
namespace Modbus_Frame {
constexpr quint8 kReadHolding = 0x03;
constexpr int kRequestSize = 12;
constexpr int kHeaderSize = 9; // MBAP (7) + function code + byte count

// The 12-byte read-holding-registers request: transaction 0, protocol 0, length 6.
QByteArray Read_Request(quint8 unit, quint16 firstRegister, quint16 count);

// Length of the first frame in `buffer` as its MBAP length field announces it (6 + length):
// 0 while fewer than 6 bytes are in, -1 when the announced length cannot be a Modbus frame.
int Frame_Length(const QByteArray &buffer);
// Length of the first reply in `buffer` as its byte count announces it (9 + byte 8; 9 for an
// exception reply): 0 while fewer than 9 bytes are in. The MBAP length plays no part.
int Reply_Length(const QByteArray &buffer);

// Register k of a function-3 reply (bytes 9 + 2k and 10 + 2k, high byte first). The caller has
// checked that the reply is long enough.
quint16 Register(const QByteArray &reply, int k);

// Byte 8 (byte count) and the checks every kind shares on bytes 6 and 7.
inline bool Has_Unit_And_Function(const QByteArray &reply, quint8 unit) {
    return reply.size() >= 8 && quint8(reply[6]) == unit && quint8(reply[7]) == kReadHolding;
}
// Exactly byte count + 9 bytes long.
inline bool Byte_Count_Matches(const QByteArray &reply) {
    return reply.size() >= kHeaderSize && reply.size() == quint8(reply[8]) + kHeaderSize;
}
} // namespace Modbus_Frame
