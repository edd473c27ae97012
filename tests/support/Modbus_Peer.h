#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// A Modbus TCP server process on loopback, started by a test: the pymodbus peer of tests/peers/ or
// the device simulator of tools/. Both print "PORT <n>" once they listen and log every request
// they receive as "<host> <unit> <first register> <count>" (plus "<host> connect"/"disconnect").
class Modbus_Peer {
public:
    ~Modbus_Peer();
    // Writes `configJson` to a file, runs /usr/bin/python3 `script` with `args` where "{config}"
    // and "{log}" are replaced by the file paths, and waits for the port line.
    bool Start(const QString &script, const QStringList &args, const QByteArray &configJson);
    void Stop();
    quint16 port() const { return port_; }
    QString config_path() const;
    // Logged lines, optionally only the requests received on `host`.
    QStringList Lines() const;
    QStringList Requests(const QString &host) const;
    QString Error_Text() const { return error_; }

private:
    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
    QString error_;
};
