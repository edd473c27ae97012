/*
 * Writes and reads Modbus TCP frames byte by byte, high byte first, on plain byte arrays.
 */
#include "acquisition/Modbus_Frame.h"

namespace Modbus_Frame {

QByteArray Read_Request(quint8 unit, quint16 firstRegister, quint16 count) {
    QByteArray f(kRequestSize, '\0');
    // The length field counts the six bytes from the unit identifier to the end; bytes 0 to 4 stay
    // zero.
    f[5] = 0x06;
    f[6] = char(unit);
    f[7] = char(kReadHolding);
    f[8] = char(firstRegister >> 8);
    f[9] = char(firstRegister & 0xFF);
    f[10] = char(count >> 8);
    f[11] = char(count & 0xFF);
    return f;
}

quint16 Transaction(const QByteArray &frame) {
    if (frame.size() < 2)
        return 0;
    return quint16((quint8(frame[0]) << 8) | quint8(frame[1]));
}

void Set_Transaction(QByteArray &frame, quint16 transaction) {
    if (frame.size() < 2)
        return;
    frame[0] = char(transaction >> 8);
    frame[1] = char(transaction & 0xFF);
}

int Reply_Length(const QByteArray &buffer) {
    if (buffer.size() < kHeaderSize)
        return 0;
    // In an exception reply byte 8 is the error code; taken as a count, it would make the caller
    // wait for bytes that never come.
    if (quint8(buffer[7]) & 0x80)
        return kHeaderSize;
    return kHeaderSize + quint8(buffer[8]);
}

quint16 Register(const QByteArray &reply, int k) {
    const int hi = kHeaderSize + 2 * k;
    // Without the quint8 casts, a byte of 0x80 or more could be sign-extended and spoil the other
    // half.
    return quint16((quint8(reply[hi]) << 8) | quint8(reply[hi + 1]));
}

} // namespace Modbus_Frame
