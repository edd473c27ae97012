#pragma once

#include <QString>

// Dotted IPv4 addresses as people type them.
namespace Ipv4_Text {
// The address in its plain form ("192.168.001.010" gives "192.168.1.10"): exactly four groups of
// one to three decimal digits, each 0 to 255, leading zeros read as decimal. Empty when the text
// is not such an address. (The system's parser reads a leading zero as octal.)
QString Normalised(const QString &text);
} // namespace Ipv4_Text
