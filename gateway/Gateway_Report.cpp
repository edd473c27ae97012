/*
 * Builds the gateway's read and write requests as byte arrays and turns its reply back into dotted
 * addresses. Check_Read_Reply parses first and then tests the same bytes as 32-bit numbers, where
 * network and host parts are simple masks; Describe words the result in one of three languages.
 * Requests carry a leading report number that replies lack, so an address at byte 6 of a request
 * stands at byte 5 of a reply.
 */
#include "gateway/Gateway_Report.h"

#include <QStringList>

namespace {

const QString kModelCode = QStringLiteral("NXG4710");

// A group that is not a number becomes 0, and missing groups leave the report's zeros in place, so
// the text must be checked beforehand.
void putAddress(QByteArray &report, int at, const QString &dotted) {
    const QStringList parts = dotted.split(QLatin1Char('.'));
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        report[at + i] = char(parts.at(i).toInt() & 0xff);
}

QString addressAt(const QByteArray &reply, int at) {
    return QString::asprintf("%i.%i.%i.%i", quint8(reply.at(at)), quint8(reply.at(at + 1)),
                             quint8(reply.at(at + 2)), quint8(reply.at(at + 3)));
}

// Most significant byte first, so the first group ends up in the top 8 bits. The quint8 cast keeps
// bytes above 127 from being sign-extended where char is signed.
quint32 valueAt(const QByteArray &reply, int at) {
    quint32 v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | quint8(reply.at(at + i));
    return v;
}

quint32 valueOf(const QString &dotted) {
    quint32 v = 0;
    for (const QString &part : dotted.split(QLatin1Char('.')))
        v = (v << 8) | (part.toUInt() & 0xff);
    return v;
}

bool contiguous(quint32 mask) {
    const quint32 inverted = ~mask;
    return (inverted & (inverted + 1)) == 0; // zeros only after the ones
}

// 0.x.x.x (this network), 127.x.x.x (loopback), 224 and above (multicast, reserved, broadcast).
bool hostRange(quint32 address) {
    const quint32 first = address >> 24;
    return first != 0 && first != 127 && first < 224;
}

using Triple = const char *const[3];
// A language outside 0 to 2 falls back to English.
QString pick(Triple &texts, int language) {
    return QString::fromUtf8(texts[language >= 0 && language <= 2 ? language : 0]);
}
Triple NO_REPLY = {"no reply", "nessuna risposta", "keine Antwort"};
Triple OTHER_REQUEST = {"it answers another request", "risponde a un'altra richiesta",
                        "sie gehört zu einer anderen Anfrage"};
Triple BAD_IP = {"IP %1 is not a host address", "l'IP %1 non è un indirizzo di host",
                 "IP %1 ist keine Host-Adresse"};
Triple BAD_MASK = {"subnet mask %1 is not valid", "la subnet mask %1 non è valida",
                   "Subnetzmaske %1 ist ungültig"};
Triple GATEWAY_OUTSIDE = {"gateway %1 is outside the network of %2 / %3",
                          "il gateway %1 è fuori dalla rete di %2 / %3",
                          "Gateway %1 liegt außerhalb des Netzes von %2 / %3"};

} // namespace

bool Gateway_Report::Is_Gateway_Product(const QString &product) {
    return product.size() > kModelCode.size() && product.startsWith(kModelCode);
}

QByteArray Gateway_Report::Build_Read_Request() {
    QByteArray report(Output_Size, '\0');
    report[2] = 0x02;
    // Least significant byte first: 0x01020304 would go out as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        report[4 + i] = char((Read_Request_Value >> (8 * i)) & 0xff);
    return report;
}

// The router goes before the mask, in the same order as in the reply.
QByteArray Gateway_Report::Build_Write_Request(const Addresses &addresses) {
    QByteArray report(Output_Size, '\0');
    report[2] = 0x01;
    putAddress(report, 6, addresses.ip);
    putAddress(report, 10, addresses.router);
    putAddress(report, 14, addresses.mask);
    return report;
}

bool Gateway_Report::Is_Contiguous_Mask(const QString &dotted) {
    return contiguous(valueOf(dotted));
}

Gateway_Report::Reply_Check Gateway_Report::Check_Read_Reply(const QByteArray &reply, Addresses *out) {
    if (!Parse_Read_Reply(reply, out))
        return Reply_Check::No_Reply;
    // The reply mirrors the request's layout: byte 1 names the exchange, 0x02 for a read.
    if (quint8(reply.at(1)) != 0x02)
        return Reply_Check::Other_Request;
    // The mask is tested before the IP because the host part is only meaningful with a valid mask.
    // `out` is already filled here, so Describe can name the refused address.
    const quint32 ip = valueAt(reply, 5);
    const quint32 router = valueAt(reply, 9);
    const quint32 mask = valueAt(reply, 13);
    if (!contiguous(mask) || mask == 0)
        return Reply_Check::Bad_Mask;
    // In a network of more than two addresses its first and last are no host's.
    const quint32 host = ip & ~mask;
    if (!hostRange(ip) || (~mask > 1 && (host == 0 || host == ~mask)))
        return Reply_Check::Bad_Ip;
    const quint32 routerHost = router & ~mask;
    if ((router & mask) != (ip & mask) || router == ip || !hostRange(router) ||
        (~mask > 1 && (routerHost == 0 || routerHost == ~mask)))
        return Reply_Check::Gateway_Outside;
    return Reply_Check::Ok;
}

QString Gateway_Report::Describe(Reply_Check check, const Addresses &a, int language) {
    switch (check) {
    case Reply_Check::Ok:
        return QString();
    case Reply_Check::No_Reply:
        return pick(NO_REPLY, language);
    case Reply_Check::Other_Request:
        return pick(OTHER_REQUEST, language);
    case Reply_Check::Bad_Ip:
        return pick(BAD_IP, language).arg(a.ip);
    case Reply_Check::Bad_Mask:
        return pick(BAD_MASK, language).arg(a.mask);
    case Reply_Check::Gateway_Outside:
        return pick(GATEWAY_OUTSIDE, language).arg(a.router, a.ip, a.mask);
    }
    return QString();
}

bool Gateway_Report::Parse_Read_Reply(const QByteArray &reply, Addresses *out) {
    // A short reply leaves `out` untouched. The length test also covers each fixed offset read
    // here and in Check_Read_Reply.
    if (reply.size() < Reply_Size)
        return false;
    out->ip = addressAt(reply, 5);
    out->router = addressAt(reply, 9);
    out->mask = addressAt(reply, 13);
    return true;
}
