#include "notify/Mail_Address.h"

bool Is_Safe_Mail_Address(const QString &address) {
    for (const QChar c : address) {
        // Category Cc covers C0 (CR, LF, TAB, NUL...), DEL and C1 (NEL...).
        if (c.category() == QChar::Other_Control || c == QLatin1Char('<') || c == QLatin1Char('>'))
            return false;
    }
    return true;
}

QString Mail_Address_For_Log(const QString &address) {
    return Is_Safe_Mail_Address(address) ? address : QStringLiteral("(refused address)");
}
