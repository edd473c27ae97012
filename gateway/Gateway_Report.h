#pragma once

#include <QByteArray>
#include <QString>

// The USB HID reports of the RS485-to-Ethernet gateway. Output reports are 65 bytes with the
// report number (0) first; the reply comes without report number.
namespace Gateway_Report {

constexpr unsigned short Vendor_Id = 0x0362;
constexpr unsigned short Product_Id = 0x0060;
constexpr int Output_Size = 65;
constexpr int Reply_Size = 64;
// Bytes 4 to 7 of the read request (least significant byte first) carry a fixed value of the
// gateway's protocol. It is a build setting (GATEWAY_READ_REQUEST_VALUE in CMakeLists.txt) so it
// can be matched to the gateway's firmware without touching this code.
constexpr quint32 Read_Request_Value = SUPERVISOR_GATEWAY_READ_REQUEST_VALUE;

// The three network settings as dotted text.
struct Addresses {
    QString ip;
    QString router;
    QString mask;
};

// True for the gateway's product string: the model code followed by at least one more character.
bool Is_Gateway_Product(const QString &product);

QByteArray Build_Read_Request();
// Each address must be a valid dotted quad (see Gateway_Form); its four groups become four bytes.
QByteArray Build_Write_Request(const Addresses &addresses);

// The addresses of a read reply; false when fewer than 64 bytes came (nothing to trust then).
bool Parse_Read_Reply(const QByteArray &reply, Addresses *out);

} // namespace Gateway_Report
