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

// What a read reply is worth. Only an Ok reply's addresses may be shown.
enum class Reply_Check {
    Ok,
    No_Reply,        // fewer than 64 bytes
    Other_Request,   // byte 1 does not name the read request it answers
    Bad_Ip,          // not a host address: 0.x, 127.x, 224 and above, or its network's first or last
    Bad_Mask,        // not contiguous, or no network bits at all
    Gateway_Outside, // not a host of the IP's network, or the IP itself
};
// Parses and checks a read reply; `out` receives the addresses whenever 64 bytes came.
Reply_Check Check_Read_Reply(const QByteArray &reply, Addresses *out);
// Why the reply is refused, in `language` (0 English, 1 Italian, 2 German); empty for Ok.
QString Describe(Reply_Check check, const Addresses &addresses, int language);
// A mask of ones then zeros ("255.255.254.0"); `dotted` must be four groups 0 to 255.
bool Is_Contiguous_Mask(const QString &dotted);

} // namespace Gateway_Report
