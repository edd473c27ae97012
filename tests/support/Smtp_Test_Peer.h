#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

// A real SMTP server (aiosmtpd, tests/peers/smtp_server.py) on 127.0.0.1 for the mail tests,
// and the throw-away certificates it presents.
namespace TestSupport {

struct Smtp_Delivery {
    QString helo;
    QString from;
    QStringList to;
    QString auth;                // login of the session, empty without AUTH
    QByteArray data;             // the message as received (dot-stuffing removed), CR LF line ends
    QStringList Lines() const;   // data split at CR LF
    QStringList Headers() const; // lines before the first empty one
    QStringList Body() const;    // lines after it
};

class Smtp_Test_Peer {
public:
    struct Options {
        QString mode = QStringLiteral("plain"); // plain, ssl, starttls
        QString mechs = QStringLiteral("LOGIN,PLAIN");
        QString user;
        QString password;
        QString cert;
        QString key;
        bool smtputf8 = false;      // offer SMTPUTF8
        bool eight_bit_mime = true; // offer 8BITMIME (without it only ASCII data is taken)
    };
    ~Smtp_Test_Peer();
    bool Start(const Options &options); // true once it accepts connections
    // Runs the misbehaving server of tests/peers/smtp_hostile.py instead (plain connections);
    // `interval`: seconds between the lines of the "trickle" mode.
    bool Start_Hostile(const QString &mode, double interval = 0.5);
    void Stop();
    quint16 Port() const { return port; }
    // Everything delivered so far (reads what the server reported).
    QList<Smtp_Delivery> Deliveries();
    bool Wait_Deliveries(int count, int timeoutMs);
    // The server's other reports so far: {"rcpt": address} for every RCPT, {"mail_options": [...]}
    // for every MAIL FROM; the hostile server's
    // {"line": ...} for every line received and {"trickled": n} / {"flooded": bytes}.
    QList<QJsonObject> Events();
    // The texts under `key` ("rcpt", "line") of Events().
    QStringList Event_Texts(const QString &key);
    bool Has_Event(const QString &key);

private:
    bool Run(const QStringList &args);
    QProcess process;
    quint16 port = 0;
    QByteArray buffer;
    QList<Smtp_Delivery> received;
    QList<QJsonObject> events;
};

// A port on 127.0.0.1 that nothing listens on right now.
quint16 Free_Port();

// A CA, a server certificate for 127.0.0.1 signed by it, and a second server certificate from a
// CA nobody trusts. Made with openssl in `dir`.
struct Test_Certificates {
    QString ca;
    QString cert, key;
    QString untrusted_cert, untrusted_key;
    bool Make(const QString &dir, QString *error);
    // The program verifies certificates; the tests trust their own CA, and nothing more, by
    // adding it to the default configuration every socket starts from.
    bool Trust_Ca() const;
};

// Captures every Qt message of the process (all threads) while installed.
namespace Log_Capture {
void Install();
QStringList Lines();
} // namespace Log_Capture

} // namespace TestSupport
