#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A real Mosquitto broker on loopback, from a configuration file written by the test, on a free
// port. With users given, every client logs in and the ACL lets a site publish only under
// "<prefix>/<its user name>/"; the user "ingest" reads everything under the prefix. Sessions and
// retained messages persist across a Stop/Start.
class Mqtt_Broker_Peer {
public:
    ~Mqtt_Broker_Peer();
    // `users`: user name -> password pairs as "name:password"; empty: anonymous clients.
    bool Start(const QStringList &users = {}, const QString &prefix = QStringLiteral("coldstore"));
    // Stops in order (SIGTERM: the persistent sessions are saved) and starts again on the same port.
    bool Stop();
    bool Restart();
    quint16 Port() const { return port; }
    QString Log() const;
    QString Error() const { return error; }

private:
    bool Launch();
    QTemporaryDir dir;
    QProcess process;
    quint16 port = 0;
    QString error;
};
