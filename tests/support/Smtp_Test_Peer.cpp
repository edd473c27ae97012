/*
 * Runs a Python SMTP server as a child process and makes the certificates and log capture the mail
 * tests need. The child reports on its standard output, one line at a time: first "READY <port>",
 * which Run waits for, then JSON objects, which Deliveries sorts into mails and other events. Run
 * and Deliveries share one byte buffer, so nothing read early is lost. Closing the child's input
 * is the signal to end. Certificates come from the openssl command, and captured log lines sit
 * behind a mutex.
 */
#include "tests/support/Smtp_Test_Peer.h"

#include <QSslConfiguration>

#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QTcpServer>

namespace TestSupport {

// A message that ends in CR LF leaves an empty piece after the split: "a\r\nb\r\n" gives "a", "b"
// and "". Only that last piece is dropped, so blank lines at the end of the body still count.
QStringList Smtp_Delivery::Lines() const {
    QStringList lines = QString::fromUtf8(data).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Without an empty line the whole message counts as headers, and Body is then empty.
QStringList Smtp_Delivery::Headers() const {
    const QStringList all = Lines();
    const int blank = all.indexOf(QString());
    return blank < 0 ? all : QStringList(all.mid(0, blank));
}

QStringList Smtp_Delivery::Body() const {
    const QStringList all = Lines();
    const int blank = all.indexOf(QString());
    return blank < 0 ? QStringList() : QStringList(all.mid(blank + 1));
}

Smtp_Test_Peer::~Smtp_Test_Peer() {
    Stop();
}

// The port is chosen here and passed to the server, but Run then replaces it with the one the
// server reports.
bool Smtp_Test_Peer::Start(const Options &o) {
    port = Free_Port();
    QStringList args{Source_Dir() + QStringLiteral("/tests/peers/smtp_server.py"),
                     QStringLiteral("--port"),
                     QString::number(port),
                     QStringLiteral("--mode"),
                     o.mode,
                     QStringLiteral("--mechs"),
                     o.mechs,
                     QStringLiteral("--user"),
                     o.user,
                     QStringLiteral("--password"),
                     o.password};
    // Certificate and key go together; without a certificate neither option is passed.
    if (!o.cert.isEmpty())
        args << QStringLiteral("--cert") << o.cert << QStringLiteral("--key") << o.key;
    if (o.smtputf8)
        args << QStringLiteral("--smtputf8");
    if (!o.eight_bit_mime)
        args << QStringLiteral("--no-8bitmime");
    return Run(args);
}

// No port is passed, so the READY line is the only source of the port number.
bool Smtp_Test_Peer::Start_Hostile(const QString &mode, double interval) {
    return Run({Source_Dir() + QStringLiteral("/tests/peers/smtp_hostile.py"), QStringLiteral("--mode"), mode,
                QStringLiteral("--interval"), QString::number(interval)});
}

// Returns true only when the first full line starts with "READY " and holds a non-zero port. It
// gives up when the child exits or after about 15 seconds.
bool Smtp_Test_Peer::Run(const QStringList &args) {
    // Error output goes straight to the test's own, so Python messages there cannot mix with the
    // report lines.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("/usr/bin/python3"), args);
    if (!process.waitForStarted(5000))
        return false;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 15000) {
        process.waitForReadyRead(100);
        buffer += process.readAllStandardOutput();
        const int end = buffer.indexOf('\n');
        if (end >= 0) {
            const bool ready = buffer.startsWith("READY ");
            // For "READY 2525\n" the line end is at 10, so mid(6, 4) takes "2525". Text that is
            // not a number, or is too large for an unsigned int, converts to 0.
            port = quint16(buffer.mid(6, end - 6).trimmed().toUInt());
            // Bytes after the first line stay in the buffer for Deliveries.
            buffer.remove(0, end + 1);
            return ready && port != 0;
        }
        if (process.state() != QProcess::Running)
            return false;
    }
    return false;
}

void Smtp_Test_Peer::Stop() {
    if (process.state() == QProcess::NotRunning)
        return;
    process.closeWriteChannel(); // the server ends when its input closes
    // A child that ignores the closed input for 5 seconds is killed, so Stop cannot hang on it.
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(2000);
    }
}

// Only full lines are parsed; a partial one waits in the buffer for the next call. Results
// accumulate, so each call returns the mails since the object was made, not just the new ones.
QList<Smtp_Delivery> Smtp_Test_Peer::Deliveries() {
    buffer += process.readAllStandardOutput();
    int end;
    while ((end = buffer.indexOf('\n')) >= 0) {
        const QJsonObject o = QJsonDocument::fromJson(buffer.left(end)).object();
        buffer.remove(0, end + 1);
        // The "data" key marks a delivered mail; an object without it is kept as an event.
        if (!o.contains(QStringLiteral("data"))) {
            events << o;
            continue;
        }
        Smtp_Delivery d;
        d.helo = o.value(QStringLiteral("helo")).toString();
        d.from = o.value(QStringLiteral("from")).toString();
        for (const QJsonValue &v : o.value(QStringLiteral("to")).toArray())
            d.to << v.toString();
        d.auth = o.value(QStringLiteral("auth")).toString();
        // The message travels as Base64, which keeps its line ends and non-ASCII bytes intact
        // inside a one-line JSON object.
        d.data = QByteArray::fromBase64(o.value(QStringLiteral("data")).toString().toLatin1());
        received << d;
    }
    return received;
}

// Calls Deliveries for its side effect: that is where pending output is read and the events are
// filed.
QList<QJsonObject> Smtp_Test_Peer::Events() {
    Deliveries();
    return events;
}

QStringList Smtp_Test_Peer::Event_Texts(const QString &key) {
    QStringList texts;
    for (const QJsonObject &o : Events()) {
        if (o.contains(key))
            texts << o.value(key).toString();
    }
    return texts;
}

bool Smtp_Test_Peer::Has_Event(const QString &key) {
    for (const QJsonObject &o : Events()) {
        if (o.contains(key))
            return true;
    }
    return false;
}

// Wait_For runs the event loop between checks, so a client living in the test's own thread can go
// on sending meanwhile.
bool Smtp_Test_Peer::Wait_Deliveries(int count, int timeoutMs) {
    return Wait_For([&] { return Deliveries().size() >= count; }, timeoutMs);
}

quint16 Free_Port() {
    QTcpServer probe;
    probe.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    return probe.serverPort();
}

namespace {
// Runs openssl in dir, so the relative file names in the arguments land there. On failure the
// command and its merged output go to *error, which must not be null.
bool run(const QString &dir, const QStringList &args, QString *error) {
    QProcess p;
    p.setWorkingDirectory(dir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        *error = QStringLiteral("openssl %1: %2").arg(args.join(' '), QString::fromLocal8Bit(p.readAll()));
        return false;
    }
    return true;
}

// With -x509 the request signs itself, giving a root certificate. The critical extensions mark it
// as a CA allowed to sign certificates, which verification of the server certificate relies on.
bool makeCa(const QString &dir, const QString &name, QString *error) {
    return run(dir,
               {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                "-keyout", name + ".key", "-out", name + ".pem", "-days", "2", "-subj", "/CN=" + name,
                "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                "keyUsage=critical,keyCertSign,cRLSign"},
               error);
}

bool makeServer(const QString &dir, const QString &ca, const QString &name, QString *error) {
    QFile ext(dir + "/server.ext");
    if (!ext.open(QIODevice::WriteOnly))
        return false;
    // The client connects by IP address, so the address must stand in subjectAltName as an IP
    // entry for host name checks to match.
    ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
              "keyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n");
    ext.close();
    // The first command makes the key and the signing request, the second has the CA sign it. The
    // && keeps that order and skips signing when there is no request.
    return run(dir,
               {"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                name + ".key", "-out", name + ".csr", "-subj", "/CN=127.0.0.1"},
               error) &&
           run(dir,
               {"x509", "-req", "-in", name + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key",
                "-CAcreateserial", "-out", name + ".pem", "-days", "2", "-extfile", "server.ext"},
               error);
}
} // namespace

bool Test_Certificates::Make(const QString &dir, QString *error) {
    if (!makeCa(dir, "test-ca", error) || !makeServer(dir, "test-ca", "server", error) ||
        !makeCa(dir, "stranger-ca", error) || !makeServer(dir, "stranger-ca", "stranger", error))
        return false;
    // The paths are set only after all four certificates exist, so a failed Make leaves them as
    // they were.
    ca = dir + "/test-ca.pem";
    cert = dir + "/server.pem";
    key = dir + "/server.key";
    untrusted_cert = dir + "/stranger.pem";
    untrusted_key = dir + "/stranger.key";
    return true;
}

namespace Log_Capture {
namespace {
QMutex mutex;
QStringList lines;
QtMessageHandler previous = nullptr;
// Can be called from several threads at once. The lock ends before the previous handler runs, so a
// message logged from within that handler does not deadlock on this non-recursive mutex.
void handler(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    {
        QMutexLocker lock(&mutex);
        lines << message;
    }
    if (previous)
        previous(type, context, message);
}
} // namespace
// Call it once per process: a second call would store this handler as its own predecessor, and it
// would then call itself.
void Install() {
    previous = qInstallMessageHandler(handler);
}
QStringList Lines() {
    QMutexLocker lock(&mutex);
    return lines;
}
} // namespace Log_Capture

} // namespace TestSupport

// Needs a successful Make first, as it loads the file named by ca. The default configuration is
// copied, extended and set again, so it affects sockets created afterwards.
bool TestSupport::Test_Certificates::Trust_Ca() const {
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    if (!conf.addCaCertificates(ca))
        return false;
    QSslConfiguration::setDefaultConfiguration(conf);
    return true;
}
