#include "gateway/Gateway_Report.h"

#include <QStringList>

namespace {

const QString kModelCode = QStringLiteral("NXG4710");

void putAddress(QByteArray &report, int at, const QString &dotted) {
    const QStringList parts = dotted.split(QLatin1Char('.'));
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        report[at + i] = char(parts.at(i).toInt() & 0xff);
}

QString addressAt(const QByteArray &reply, int at) {
    return QString::asprintf("%i.%i.%i.%i", quint8(reply.at(at)), quint8(reply.at(at + 1)),
                             quint8(reply.at(at + 2)), quint8(reply.at(at + 3)));
}

} // namespace

bool Gateway_Report::Is_Gateway_Product(const QString &product) {
    return product.size() > kModelCode.size() && product.startsWith(kModelCode);
}

QByteArray Gateway_Report::Build_Read_Request() {
    QByteArray report(Output_Size, '\0');
    report[2] = 0x02;
    for (int i = 0; i < 4; ++i)
        report[4 + i] = char((Read_Request_Value >> (8 * i)) & 0xff);
    return report;
}

QByteArray Gateway_Report::Build_Write_Request(const Addresses &addresses) {
    QByteArray report(Output_Size, '\0');
    report[2] = 0x01;
    putAddress(report, 6, addresses.ip);
    putAddress(report, 10, addresses.router);
    putAddress(report, 14, addresses.mask);
    return report;
}

bool Gateway_Report::Parse_Read_Reply(const QByteArray &reply, Addresses *out) {
    if (reply.size() < Reply_Size)
        return false;
    out->ip = addressAt(reply, 5);
    out->router = addressAt(reply, 9);
    out->mask = addressAt(reply, 13);
    return true;
}
