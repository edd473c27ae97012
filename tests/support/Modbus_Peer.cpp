/*
 * Runs a Python server script as a child process for a test. Start writes the configuration, fills
 * in the file paths and reads the output until the port is known; the request log is then read
 * from the same temporary directory. The destructor stops the process before that directory is
 * removed.
 */
#include "tests/support/Modbus_Peer.h"

#include <QElapsedTimer>
#include <QFile>

Modbus_Peer::~Modbus_Peer() {
    Stop();
}

QString Modbus_Peer::config_path() const {
    return dir_.filePath("config.json");
}

bool Modbus_Peer::Start(const QString &script, const QStringList &args, const QByteArray &configJson) {
    QFile cfg(config_path());
    if (!cfg.open(QIODevice::WriteOnly) || cfg.write(configJson) != configJson.size())
        return false;
    cfg.close();
    QStringList a{script};
    // Taken by value because replace edits the string in place.
    for (QString s : args)
        a << s.replace("{config}", config_path()).replace("{log}", dir_.filePath("requests.log"));
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start("/usr/bin/python3", a);
    if (!process_.waitForStarted(5000)) {
        error_ = process_.errorString();
        return false;
    }
    QElapsedTimer t;
    t.start();
    QByteArray out;
    while (t.elapsed() < 15000) {
        process_.waitForReadyRead(100);
        out += process_.readAllStandardOutput();
        const int i = out.indexOf("PORT ");
        const int end = i < 0 ? -1 : out.indexOf('\n', i);
        // The line can arrive in pieces, so the number is read only once its newline is there. In
        // "PORT 5020\n" i is 0 and end is 9, which leaves the four characters from position 5.
        if (end > 0) {
            port_ = quint16(out.mid(i + 5, end - i - 5).trimmed().toUInt());
            return port_ != 0;
        }
        // A script that has ended will print no port, so the rest of the 15 seconds is not waited
        // out.
        if (process_.state() == QProcess::NotRunning)
            break;
    }
    error_ = QString::fromUtf8(out + process_.readAllStandardError());
    return false;
}

void Modbus_Peer::Stop() {
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

QStringList Modbus_Peer::Lines() const {
    QFile f(dir_.filePath("requests.log"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

QStringList Modbus_Peer::Requests(const QString &host) const {
    QStringList r;
    for (const QString &l : Lines()) {
        // The added space keeps host "h1" from matching a line of "h10"; "h1 3 100 2" is returned
        // as "3 100 2".
        if (!l.startsWith(host + ' ') || l.endsWith(" connect") || l.endsWith(" disconnect"))
            continue;
        r << l.mid(host.size() + 1);
    }
    return r;
}
