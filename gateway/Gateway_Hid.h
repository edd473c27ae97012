#pragma once

#include <QByteArray>
#include <QString>

// The gateway's USB HID exchanges through hidapi. Each call opens and closes the device and shuts
// the library down afterwards, so a gateway plugged in later is found by the next call.
namespace Gateway_Hid {

// Whether a HID device with the gateway's product string is plugged in; `lastProduct` receives the
// product string of the last device listed (a missing string counts as empty).
bool Gateway_Present(QString *lastProduct);

struct Read_Result {
    bool opened = false;
    int write_result = 0; // hid_write's return value
    int read_count = 0;   // bytes of the reply, or negative on a read error
    int waits = 0;        // 5 ms waits done
    QByteArray reply;     // what arrived (read_count bytes when positive)
};
// Sends the request and polls for the reply: up to `maxWaits` waits of `waitMs`.
Read_Result Read(const QByteArray &request, int maxWaits, int waitMs);

struct Write_Result {
    bool opened = false;
    int write_result = 0;
    QString error; // hidapi's text when the write failed
};
Write_Result Write(const QByteArray &report);

} // namespace Gateway_Hid
