/*
 * Reads the broker's address and the password file; on failure the caller's host, port and
 * password keep their values.
 */
#include "ingest/Ingest_Options.h"

#include <QFile>

bool Ingest_Options::Parse_Broker(const QString &text, QString &host, int &port) {
    QString h = text.trimmed();
    int p = 1883;
    if (h.startsWith('[')) {
        const int close = h.indexOf(']');
        if (close < 0)
            return false;
        const QString rest = h.mid(close + 1);
        h = h.mid(1, close - 1);
        // "[::1]" alone keeps port 1883; anything after the bracket must be a colon and a number.
        if (!rest.isEmpty()) {
            if (!rest.startsWith(':'))
                return false;
            bool ok = false;
            p = rest.mid(1).toInt(&ok);
            if (!ok)
                return false;
        }
    } else if (h.count(':') == 1) {
        // Exactly one colon means HOST:PORT. A bare IPv6 address such as "fe80::1" has more, so it
        // is taken whole, with port 1883.
        bool ok = false;
        p = h.section(':', 1).toInt(&ok);
        if (!ok)
            return false;
        h = h.section(':', 0, 0);
    }
    if (h.isEmpty() || p < 1 || p > 65535)
        return false;
    host = h;
    port = p;
    return true;
}

bool Ingest_Options::Read_Password(const QString &path, QString &password, QString *why) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (why)
            *why = file.errorString();
        return false;
    }
    QByteArray line = file.readLine();
    // Removes "\n" and "\r\n" alike; spaces stay part of the password.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    password = QString::fromUtf8(line);
    return true;
}
