#pragma once

#include "notify/Mail_Failure.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// One SMTP conversation as a state machine: the server's text goes in, the commands to send and
// what to do with the connection come out. Sockets and timers stay with the mail workers, so
// the whole dialogue can be exercised without a network.
class Smtp_Dialogue {
public:
    // What the caller does after feeding text in.
    struct Output {
        QList<QByteArray> send; // to write, in order; each ends in CR LF
        QList<QString> log;     // one printable line per entry of `send`, never credentials
        bool start_tls = false; // begin the client-side TLS handshake on the open connection
        bool close = false;     // the conversation is over: close the connection
        bool content_sent = false;
        QStringList received; // each complete line received, fit for the log (see Log_Text)
    };

    // What one reply may hold before the conversation is given up as failed.
    static constexpr int kMaxReplyBytes = 64 * 1024;
    static constexpr int kMaxReplyLines = 256;
    // Longest text of the server's written to the log in one piece.
    static constexpr int kMaxLogChars = 300;

    // Steps, each named by the command last sent.
    enum Step {
        Step_Connected = 0,
        Step_Mail_From = 1,
        Step_Auth_Login = 2,
        Step_Auth_Plain = 3,
        Step_Auth_Cram = 4,
        Step_Starttls = 5,
        Step_Rcpt_To = 6,
        Step_Data = 7,
        Step_Quit = 8
    };

    // connection_type: 0 plain TCP (never authenticates), 1 TLS from the first byte, 2 STARTTLS.
    // content: the message as it goes after "354", CR LF framed and dot-stuffed (see
    // Mail_Content::Frame_Data); the end-of-data line is added here. It goes to a server that
    // offers 8BITMIME, announced with BODY=8BITMIME; content_7bit (the same message in 7-bit
    // form, empty when the message is 7-bit already) goes to a server that does not.
    // A non-ASCII sender or recipient needs a server that offers SMTPUTF8.
    void Start(int connection_type, const QString &client_name, const QString &user, const QString &password,
               const QString &recipient, const QByteArray &content, const QByteArray &content_7bit = {});

    // Text received from the server. Replies may arrive in pieces or several in one read; each
    // complete reply (its last line has a blank or nothing after the code) is handled once. What
    // came in the same read as the go-ahead for the message was written before the server had
    // the message, so it is dropped: the end of data is judged only by a reply read later.
    Output Feed(const QByteArray &data);
    // The TLS handshake after STARTTLS has completed.
    Output Encrypted();

    bool Finished() const { return finished; } // closed, successfully or not
    bool Succeeded() const { return finished && result_code == 0; }

    int smtp_step = Step_Connected;
    int result_code = 0; // 0 success, 1 failure
    QString error_text;  // why it failed: the server's reply or the program's own text
    Mail_Failure::Kind failure = Mail_Failure::None;
    // What the last EHLO reply offered (after STARTTLS, the encrypted one).
    bool offers_8bitmime = false;
    bool offers_smtputf8 = false;
    QString reply_code; // code of the last complete reply
    QString last_reply; // the last complete reply, all its lines
    QByteArray cram_challenge;
    QByteArray cram_digest;

    // "user <32 lower-case hex digits of HMAC-MD5(challenge, key = password)>", base64 encoded.
    static QByteArray Cram_Md5_Response(const QString &user, const QString &password,
                                        const QByteArray &challenge, QByteArray *digest = nullptr);
    // Removes the password, plain or base64, from a text meant for a log line or the user.
    static QString Without_Secret(const QString &text, const QString &secret);
    // A server text for the log: without the password, and cut to kMaxLogChars characters.
    static QString Log_Text(const QString &text, const QString &secret);

private:
    void Handle_Reply(const QString &reply, Output &out);
    void Choose_Auth(const QString &reply, Output &out);
    // Takes in the EHLO reply's extensions; false (and failed) when the addresses need one the
    // server lacks.
    bool Take_Extensions(const QString &reply, Output &out);
    void Send_Mail_From(Output &out);
    void Send(Output &out, const QByteArray &line, const QString &log);
    void Fail(Output &out, const QString &text, bool fromServer, Mail_Failure::Kind kind);
    // A reply we did not expect, judged by the step it answers.
    void Fail_Reply(Output &out, const QString &reply);

    int connection_type = 0;
    QString client_name;
    QString user;
    QString password;
    QString recipient;
    QByteArray content;
    QByteArray content_7bit;
    bool needs_smtputf8 = false;
    QByteArray pending;            // received bytes not yet forming a complete line
    QStringList reply_lines;       // lines of the reply being collected
    int reply_bytes = 0;           // their size as received
    bool tls_done = false;         // the STARTTLS handshake has completed
    bool content_sent = false;     // the message went out after "354" (once at most)
    bool content_accepted = false; // "250" to its end of data: the mail is taken
    bool finished = false;
};
