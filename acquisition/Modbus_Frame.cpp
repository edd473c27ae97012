#include "Modbus_Frame.h"

namespace Modbus_Frame {

QByteArray Read_Request(quint8 unit, quint16 firstRegister, quint16 count) {
    QByteArray f(kRequestSize, '\0');
    f[5] = 0x06;
    f[6] = char(unit);
    f[7] = char(kReadHolding);
    f[8] = char(firstRegister >> 8);
    f[9] = char(firstRegister & 0xFF);
    f[10] = char(count >> 8);
    f[11] = char(count & 0xFF);
    return f;
}

int Frame_Length(const QByteArray &buffer) {
    if (buffer.size() < 6)
        return 0;
    const int length = (quint8(buffer[4]) << 8) | quint8(buffer[5]);
    // Unit + function code at least; a PDU never exceeds 253 bytes.
    if (length < 2 || length > 254)
        return -1;
    return 6 + length;
}

int Reply_Length(const QByteArray &buffer) {
    if (buffer.size() < kHeaderSize)
        return 0;
    if (quint8(buffer[7]) & 0x80)
        return kHeaderSize;
    return kHeaderSize + quint8(buffer[8]);
}

quint16 Register(const QByteArray &reply, int k) {
    const int hi = kHeaderSize + 2 * k;
    return quint16((quint8(reply[hi]) << 8) | quint8(reply[hi + 1]));
}

} // namespace Modbus_Frame
