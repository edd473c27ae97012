/*
 * Finds the gateway among the plugged-in HID devices and exchanges reports with it. Read and Write
 * both open it by vendor and product number, send one report and close it again; Read also polls
 * for the answer. No handle outlives a call, so the outcome travels back in the result struct,
 * whose `opened` stays false when no device could be opened.
 */
#include "gateway/Gateway_Hid.h"

#include "gateway/Gateway_Report.h"

#include <QThread>
#include <hidapi/hidapi.h>

namespace {

QString wideText(const wchar_t *text) {
    return text ? QString::fromWCharArray(text) : QString();
}

// hid_open initialises hidapi by itself, so a failed open must call hid_exit too. Non-blocking
// mode makes hid_read return 0 at once when nothing is there, which Read's polling relies on.
hid_device *openGateway() {
    hid_device *handle = hid_open(Gateway_Report::Vendor_Id, Gateway_Report::Product_Id, nullptr);
    if (handle)
        hid_set_nonblocking(handle, 1);
    else
        hid_exit();
    return handle;
}

} // namespace

bool Gateway_Hid::Gateway_Present(QString *lastProduct) {
    bool present = false;
    hid_device_info *devices = hid_enumerate(0, 0);
    for (hid_device_info *d = devices; d; d = d->next) {
        *lastProduct = wideText(d->product_string);
        if (Gateway_Report::Is_Gateway_Product(*lastProduct))
            present = true;
    }
    hid_free_enumeration(devices);
    return present;
}

Gateway_Hid::Read_Result Gateway_Hid::Read(const QByteArray &request, int maxWaits, int waitMs) {
    Read_Result r;
    hid_device *handle = openGateway();
    if (!handle)
        return r;
    r.opened = true;
    r.write_result = hid_write(handle, reinterpret_cast<const unsigned char *>(request.constData()),
                               size_t(request.size()));
    unsigned char in[Gateway_Report::Output_Size] = {};
    do {
        // 0 means nothing has arrived yet; a positive count or an error's negative one ends the
        // reading.
        if (r.read_count == 0)
            r.read_count = hid_read(handle, in, sizeof in);
        QThread::msleep(ulong(waitMs));
        ++r.waits;
    } while (r.read_count < Gateway_Report::Reply_Size && r.waits < maxWaits);
    if (r.read_count > 0)
        r.reply = QByteArray(reinterpret_cast<const char *>(in), r.read_count);
    hid_close(handle);
    hid_exit();
    return r;
}

Gateway_Hid::Write_Result Gateway_Hid::Write(const QByteArray &report) {
    Write_Result r;
    hid_device *handle = openGateway();
    if (!handle)
        return r;
    r.opened = true;
    r.write_result =
        hid_write(handle, reinterpret_cast<const unsigned char *>(report.constData()), size_t(report.size()));
    // The error text belongs to the handle, so it is copied before hid_close.
    if (r.write_result < 0)
        r.error = wideText(hid_error(handle));
    hid_close(handle);
    hid_exit();
    return r;
}
