#pragma once

#include <QByteArray>
#include <QtGlobal>

// Modbus TCP framing shared by the three device kinds: function 3 requests, reply framing and
// register access. Values in, values out; no sockets here.
namespace Modbus_Frame {
constexpr quint8 kReadHolding = 0x03;
constexpr int kRequestSize = 12;
constexpr int kHeaderSize = 9; // MBAP (7) + function code + byte count

// The 12-byte read-holding-registers request: transaction 0, protocol 0, length 6. The worker
// stamps each send with its own transaction identifier.
QByteArray Read_Request(quint8 unit, quint16 firstRegister, quint16 count);
// Bytes 0 and 1, which a Modbus TCP server echoes in its reply.
quint16 Transaction(const QByteArray &frame);
void Set_Transaction(QByteArray &frame, quint16 transaction);

// Length of the first reply in `buffer` as its byte count announces it (9 + byte 8; 9 for an
// exception reply): 0 while fewer than 9 bytes are in. The MBAP length plays no part, so a
// device or gateway that writes a wrong one is still understood.
int Reply_Length(const QByteArray &buffer);

// Register k of a function-3 reply (bytes 9 + 2k and 10 + 2k, high byte first). The caller has
// checked that the reply is long enough.
quint16 Register(const QByteArray &reply, int k);

// The checks every kind shares on bytes 6 and 7.
inline bool Has_Unit_And_Function(const QByteArray &reply, quint8 unit) {
    return reply.size() >= 8 && quint8(reply[6]) == unit && quint8(reply[7]) == kReadHolding;
}
// A byte count of exactly two per register asked for, and exactly that many bytes after it:
// a consistent count of another size is garbage, not a shorter or longer block.
inline bool Holds_Registers(const QByteArray &reply, int count) {
    return reply.size() >= kHeaderSize && quint8(reply[8]) == 2 * count &&
           reply.size() == kHeaderSize + 2 * count;
}
} // namespace Modbus_Frame
