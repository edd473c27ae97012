#pragma once

#include <QByteArray>
#include <QtGlobal>

// The probe's single request: unit 1, registers 10 and 11; register 10 is the temperature in
// signed tenths of a degree.
namespace Probe_Protocol {
QByteArray Request();
// Unit 1, function 3, a byte count of 4 and exactly the 4 bytes after it (13 bytes).
bool Check_Reply(const QByteArray &reply);
// Register 10 of a checked reply as a signed 16-bit value.
qint16 Decode(const QByteArray &reply);
} // namespace Probe_Protocol
