/*
 * Runs a mosquitto broker on loopback for tests. Start picks a port and writes the configuration,
 * with a password file and access rules if users are given; Launch then starts the process and
 * waits until it accepts a connection. Restart reuses the same port and files, so what the broker
 * saved on an orderly stop is there again.
 */
#include "tests/support/Mqtt_Broker_Peer.h"

#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <unistd.h>

namespace {
quint16 freePort() {
    QTcpServer s;
    // Port 0 lets the system choose a free one. The listener closes on return, which leaves the
    // port for the broker to bind.
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}
} // namespace

Mqtt_Broker_Peer::~Mqtt_Broker_Peer() {
    if (process.state() != QProcess::NotRunning) {
        // Killed outright, unlike in Stop, so the broker does not get to save its state.
        process.kill();
        process.waitForFinished(5000);
    }
}

bool Mqtt_Broker_Peer::Start(const QStringList &users, const QString &prefix) {
    port = freePort();
    QByteArray conf = "listener " + QByteArray::number(port) + " 127.0.0.1\n" +
                      "persistence true\npersistence_location " + dir.path().toUtf8() + "/\n" +
                      "log_dest file " + dir.filePath("broker.log").toUtf8() + "\n" +
                      "log_type error\nlog_type warning\nlog_type notice\nlog_type information\n" +
                      "max_queued_messages 0\nmax_inflight_messages 0\n";
    // Run as root (a container), the broker would drop to its own user, which cannot write here.
    if (::geteuid() == 0)
        conf += "user root\n";
    if (users.isEmpty()) {
        conf += "allow_anonymous true\n";
    } else {
        const QString passwords = dir.filePath("passwords");
        // Without its create option mosquitto_passwd expects the file to exist, so an empty one is
        // made first.
        writeFile(passwords, QByteArray());
        for (const QString &u : users) {
            // Splits at the first colon only: "anna:a:b" is user "anna" with password "a:b".
            const int r = QProcess::execute("mosquitto_passwd",
                                            {"-b", passwords, u.section(':', 0, 0), u.section(':', 1)});
            if (r != 0) {
                error = "mosquitto_passwd failed";
                return false;
            }
        }
        // `ingest` may read everything under the prefix. The pattern line lets a user write only
        // below their own name, so with prefix "site" user "u1" writes under site/u1.
        const QByteArray acl = "user ingest\ntopic read " + prefix.toUtf8() + "/#\n\n" + "pattern write " +
                               prefix.toUtf8() + "/%u/#\n";
        writeFile(dir.filePath("acl"), acl);
        conf += "allow_anonymous false\npassword_file " + passwords.toUtf8() + "\nacl_file " +
                dir.filePath("acl").toUtf8() + "\n";
    }
    writeFile(dir.filePath("mosquitto.conf"), conf);
    return Launch();
}

bool Mqtt_Broker_Peer::Launch() {
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start("/usr/sbin/mosquitto", {"-c", dir.filePath("mosquitto.conf")});
    if (!process.waitForStarted(5000)) {
        error = "mosquitto did not start: " + process.errorString();
        return false;
    }
    const bool up = TestSupport::Wait_For(
        [this] {
            // A dead process also ends the wait, instead of using up the ten seconds; the check
            // below tells the two cases apart.
            if (process.state() == QProcess::NotRunning)
                return true;
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, port);
            return s.waitForConnected(100);
        },
        10000);
    if (!up || process.state() == QProcess::NotRunning) {
        // The configuration sends the broker's messages to a file, so the process output alone
        // could be empty.
        error = "mosquitto is not listening: " + QString::fromUtf8(process.readAll()) + Log();
        return false;
    }
    return true;
}

bool Mqtt_Broker_Peer::Stop() {
    // Already stopped counts as success, so Restart also works as a plain start.
    if (process.state() == QProcess::NotRunning)
        return true;
    process.terminate();
    // False if the broker is still running after ten seconds; Restart then launches no second one
    // on the same port.
    return process.waitForFinished(10000);
}

bool Mqtt_Broker_Peer::Restart() {
    return Stop() && Launch();
}

QString Mqtt_Broker_Peer::Log() const {
    QFile f(dir.filePath("broker.log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
