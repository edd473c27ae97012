// test-layer: core
// The SMTP dialogue on its own: scripted server replies in, commands out.
#include "notify/Mail_Address.h"
#include "notify/Mail_Content.h"
#include "notify/Mail_Failure.h"
#include "notify/Smtp_Dialogue.h"

#include <QRandomGenerator>
#include <QtTest>
#include <algorithm>

namespace {
// The password has characters outside plain letters and never appears inside the user, recipient
// or message text, so a check that it is absent from a log or an error cannot match by accident.
// The user name also serves as the sender address in the expected MAIL FROM lines.
const QString USER = QStringLiteral("alarm@site.test");
const QString PASS = QStringLiteral("s3cret-Pw");
const QString RCPT = QStringLiteral("ops@site.test");
// Already framed with CR LF line ends. The dialogue adds "\r\n.\r\n" when it sends it, and the
// helpers below recognise the message by exactly that concatenation, so a change in how the
// message is terminated would make them see it as an ordinary command line.
const QByteArray CONTENT = "From:<alarm@site.test>\r\nSubject:ALARM\r\n\r\nbody\r\n";

// The argument is taken as bytes, so callers encode to UTF-8 first; that also lets the PLAIN
// credentials contain NUL bytes.
QString b64(const QByteArray &b) {
    return QString::fromLatin1(b.toBase64());
}

// What one reply (or event) made the dialogue do, as text: the lines sent, "<TLS>", "<CLOSE>".
QStringList actions(const Smtp_Dialogue::Output &out) {
    QStringList r;
    for (const QByteArray &line : out.send) {
        // The message is compared whole before the line ends are looked at, because it has many
        // lines and would be unreadable in a failed comparison. If its content or terminator
        // differed, it would appear as raw text instead of the marker.
        if (line == CONTENT + "\r\n.\r\n")
            r << QStringLiteral("<CONTENT>");
        else {
            // A command without its line end adds an entry of its own, so the comparison fails
            // even when the words are right. Without this, cutting two characters below would hide
            // the missing CR LF or blame the wrong thing.
            if (!line.endsWith("\r\n"))
                r << QStringLiteral("<NO CRLF>");
            r << QString::fromUtf8(line.left(line.size() - 2));
        }
    }
    // The two flags are appended after the lines sent, in this order, whatever the dialogue set
    // first. The expected strings therefore follow the same order: lines, then "<TLS>", then
    // "<CLOSE>".
    if (out.start_tls)
        r << QStringLiteral("<TLS>");
    if (out.close)
        r << QStringLiteral("<CLOSE>");
    return r;
}

// One turn of a scripted conversation. The reply is written without its last CR LF, which the test
// adds; a reply of several lines carries the inner line ends itself and so arrives in one read.
struct Exchange {
    QString reply;  // server text fed in; "<ENCRYPTED>" = handshake done
    QString expect; // actions joined with " | "
    int step;       // smtp_step afterwards
};
} // namespace
// Needed so that a column of test data can hold a whole script. The macro specialises a Qt
// template, so it must stand outside the unnamed namespace and after Exchange is complete.
Q_DECLARE_METATYPE(QVector<Exchange>)

class TestSmtpDialogue : public QObject {
    Q_OBJECT
private slots:
    // Qt Test finds the rows of a test by name, from the slot with the same name and "_data" at
    // the end. Renaming one of the pair alone leaves the test without its rows, and its QFETCH
    // calls fail.
    void conversations_data();
    void conversations();
    void authChoice_data();
    void authChoice();
    void cramMd5MatchesRfc2195();
    void startTlsMissingSendsNoCredentials();
    void repliesSplitOverReads();
    void failureTextNeverCarriesThePassword();
    void framingAndDotStuffing();
    void attachmentLines();
    void addressCheck_data();
    void addressCheck();
    void replyLimits_data();
    void replyLimits();
    void receivedLinesForTheLog();
    void successOnlyAfterTheEndOfData_data();
    void successOnlyAfterTheEndOfData();
    void successOnlyAfterTheEndOfDataRandomised();
    void extensionsShapeTheEnvelope_data();
    void extensionsShapeTheEnvelope();
    void quotedPrintable_data();
    void quotedPrintable();
    void alarmMailBodyByEncoding();
    void failureTexts_data();
    void failureTexts();
    void socketErrorsAsFailures();
};

// Rows pair each server reply with what the client must do and the step it must be in. A refused
// row ends in "<CLOSE>" with no QUIT, result 1 and the reply as the error; the failure kind tells
// which command was turned down.
void TestSmtpDialogue::conversations_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QVector<Exchange>>("script");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("failure"); // Mail_Failure::Kind

    const QString ehlo = QStringLiteral("EHLO ") + QStringLiteral(SUPERVISOR_EHLO_NAME);
    const QString from = "MAIL FROM:<" + USER + ">";
    const QString to = "RCPT TO:<" + RCPT + ">";
    // The common end of a successful conversation, starting with the answer to MAIL FROM. Step 7
    // covers both waits after DATA, for the 354 and for the answer to the message, so the step
    // alone does not tell whether the message has gone out. Step 8 is the wait for the 221.
    const QVector<Exchange> tail = {
        {"250 2.1.0 OK", to, 6},
        {"250 2.1.5 OK", "DATA", 7},
        {"354 End data with <CR><LF>.<CR><LF>", "<CONTENT>", 7},
        {"250 2.0.0 queued", "QUIT", 8},
        {"221 Bye", "<CLOSE>", 8},
    };

    // A plain connection never authenticates, even when the server offers it.
    QTest::newRow("type 0 plain") << 0
                                  << (QVector<Exchange>{{"220 mx ESMTP", ehlo, 0},
                                                        {"250-mx\r\n250-AUTH LOGIN PLAIN\r\n250 8BITMIME",
                                                         from + " BODY=8BITMIME", 1}} +
                                      tail)
                                  << 0 << QString() << int(Mail_Failure::None);
    // User name and password go out separately, each in base64 and each in answer to its own 334,
    // while the step stays at 2. MAIL FROM has no BODY parameter here because this EHLO reply does
    // not list 8BITMIME.
    QTest::newRow("type 1 login") << 1
                                  << (QVector<Exchange>{{"220 mx ESMTP", ehlo, 0},
                                                        {"250-mx\r\n250 AUTH LOGIN", "AUTH LOGIN", 2},
                                                        {"334 VXNlcm5hbWU6", b64(USER.toUtf8()), 2},
                                                        {"334 UGFzc3dvcmQ6", b64(PASS.toUtf8()), 2},
                                                        {"235 2.7.0 Authentication successful", from, 1}} +
                                      tail)
                                  << 0 << QString() << int(Mail_Failure::None);
    // Step 5 lasts from the STARTTLS command to the second EHLO reply. The 220 asks for the
    // handshake and sends no text; the next EHLO leaves when the handshake is reported as done.
    // The PLAIN credentials are one string: NUL, user, NUL, password.
    QTest::newRow("type 2 starttls plain")
        << 2
        << (QVector<Exchange>{
                {"220 mx ESMTP", ehlo, 0},
                {"250-mx\r\n250 STARTTLS", "STARTTLS", 5},
                {"220 Ready to start TLS", "<TLS>", 5},
                {"<ENCRYPTED>", ehlo, 5},
                {"250-mx\r\n250 AUTH PLAIN", "AUTH PLAIN", 3},
                {"334 ", b64(QByteArray(1, '\0') + USER.toUtf8() + QByteArray(1, '\0') + PASS.toUtf8()), 3},
                {"235 2.7.0 Authentication successful", from, 1}} +
            tail)
        << 0 << QString() << int(Mail_Failure::None);
    // The step stays where the refusal came, here 6, which is how the same kind of 5xx reply
    // becomes a refused recipient in this row and a refused sender at step 1 in the next.
    QTest::newRow("refused recipient")
        << 0
        << QVector<Exchange>{{"220 mx", ehlo, 0},
                             {"250 mx", from, 1},
                             {"250 OK", to, 6},
                             {"550 5.1.1 No such user", "<CLOSE>", 6}}
        << 1 << QStringLiteral("550 5.1.1 No such user") << int(Mail_Failure::Recipient_Refused);
    QTest::newRow("refused sender") << 0
                                    << QVector<Exchange>{{"220 mx", ehlo, 0},
                                                         {"250 mx", from, 1},
                                                         {"553 5.7.1 Sender not owned", "<CLOSE>", 1}}
                                    << 1 << QStringLiteral("553 5.7.1 Sender not owned")
                                    << int(Mail_Failure::Sender_Refused);
    // Refused before any EHLO went out, so no command can be blamed and the failure is the general
    // one of the server.
    QTest::newRow("refused greeting")
        << 0 << QVector<Exchange>{{"554 5.7.1 No service", "<CLOSE>", 0}} << 1
        << QStringLiteral("554 5.7.1 No service") << int(Mail_Failure::Server_Refused);
    QTest::newRow("STARTTLS refused")
        << 2
        << QVector<Exchange>{{"220 mx", ehlo, 0},
                             {"250 STARTTLS", "STARTTLS", 5},
                             {"454 4.7.0 TLS not available", "<CLOSE>", 5}}
        << 1 << QStringLiteral("454 4.7.0 TLS not available") << int(Mail_Failure::Tls_Refused);
    // The password was sent and turned down, so the step is still 2 and the failure is a refused
    // login. The reply is kept as the error text because it contains nothing of the password.
    QTest::newRow("wrong password") << 1
                                    << QVector<Exchange>{{"220 mx", ehlo, 0},
                                                         {"250 AUTH LOGIN", "AUTH LOGIN", 2},
                                                         {"334 VXNlcm5hbWU6", b64(USER.toUtf8()), 2},
                                                         {"334 UGFzc3dvcmQ6", b64(PASS.toUtf8()), 2},
                                                         {"535 5.7.8 Authentication credentials invalid",
                                                          "<CLOSE>", 2}}
                                    << 1 << QStringLiteral("535 5.7.8 Authentication credentials invalid")
                                    << int(Mail_Failure::Login_Refused);
    // A "334" that is neither prompt ends the conversation with the reply as the reason.
    QTest::newRow("334 matching no case")
        << 1
        << QVector<Exchange>{{"220 mx", ehlo, 0},
                             {"250 AUTH LOGIN", "AUTH LOGIN", 2},
                             {"334 Zm9vYmFy", "<CLOSE>", 2}}
        << 1 << QStringLiteral("334 Zm9vYmFy") << int(Mail_Failure::Login_Refused);
    // No mechanism was chosen, so the step remains 0. The error is the program's own sentence and
    // not the server's reply, since a 250 reply would explain nothing to the reader.
    QTest::newRow("no usable AUTH") << 1
                                    << QVector<Exchange>{{"220 mx", ehlo, 0},
                                                         {"250-mx\r\n250 AUTH GSSAPI", "<CLOSE>", 0}}
                                    << 1 << QStringLiteral("AUTH Service not Supported")
                                    << int(Mail_Failure::Auth_Missing);
    // The opening shared by the rows about the message itself; after it the dialogue has sent DATA
    // and waits at step 7. Each row then supplies the replies that must not count as an accepted
    // message.
    const QVector<Exchange> toData = {
        {"220 mx", ehlo, 0}, {"250 mx", from, 1}, {"250 OK", to, 6}, {"250 OK", "DATA", 7}};
    // Only the answer to the end of our message means it was taken.
    QTest::newRow("250 to DATA") << 0 << (toData + QVector<Exchange>{{"250 OK", "<CLOSE>", 7}}) << 1
                                 << QStringLiteral("250 OK") << int(Mail_Failure::Server_Refused);
    // From the moment the message is out, a refusal is about the message: the same step 7 gives
    // Server_Refused when DATA itself is not answered with 354, and Message_Refused here.
    QTest::newRow("message refused after its end")
        << 0 << (toData + QVector<Exchange>{{"354 go", "<CONTENT>", 7}, {"552 5.3.4 Too big", "<CLOSE>", 7}})
        << 1 << QStringLiteral("552 5.3.4 Too big") << int(Mail_Failure::Message_Refused);
    QTest::newRow("354 again after the message: it is not sent twice")
        << 0 << (toData + QVector<Exchange>{{"354 go", "<CONTENT>", 7}, {"354 go", "<CLOSE>", 7}}) << 1
        << QStringLiteral("354 go") << int(Mail_Failure::Message_Refused);
    // The 354 releases the message and the 250 behind it is dropped, so no QUIT is sent. The
    // dialogue still waits for the answer to the message, gets the 221 in its place and ends as
    // Message_Refused with that reply as the error.
    QTest::newRow("250 in the same read as the 354 was written before the message arrived")
        << 0 << (toData + QVector<Exchange>{{"354 go\r\n250 OK", "<CONTENT>", 7}, {"221 Bye", "<CLOSE>", 7}})
        << 1 << QStringLiteral("221 Bye") << int(Mail_Failure::Message_Refused);
    // Only the answer to our QUIT counts as success.
    QTest::newRow("goodbye before the message")
        << 0 << QVector<Exchange>{{"220 mx", ehlo, 0}, {"250 mx", from, 1}, {"221 closing", "<CLOSE>", 1}}
        << 1 << QStringLiteral("221 closing") << int(Mail_Failure::Sender_Refused);
}

// Plays a script turn by turn and checks after each one, so a failure points to the first reply
// handled wrongly and not just to a wrong result at the end.
void TestSmtpDialogue::conversations() {
    QFETCH(int, type);
    QFETCH(QVector<Exchange>, script);
    QFETCH(int, result);
    QFETCH(QString, error);
    QFETCH(int, failure);

    Smtp_Dialogue d;
    d.Start(type, QStringLiteral(SUPERVISOR_EHLO_NAME), USER, PASS, RCPT, CONTENT);
    for (const Exchange &e : script) {
        // The end of the handshake is an event of the socket and not text from the server, so it
        // goes in through Encrypted(). Anything else is fed as one read with its final CR LF
        // added.
        const Smtp_Dialogue::Output out =
            e.reply == QLatin1String("<ENCRYPTED>") ? d.Encrypted() : d.Feed((e.reply + "\r\n").toUtf8());
        QCOMPARE(actions(out).join(QStringLiteral(" | ")), e.expect);
        QCOMPARE(d.smtp_step, e.step);
    }
    // The outcome is read after the last turn, when the conversation must be over. Result, text
    // and failure kind are checked separately because they are separate fields: a right text with
    // a wrong kind would still mislead the user.
    QVERIFY(d.Finished());
    QCOMPARE(d.result_code, result);
    QCOMPARE(d.error_text, error);
    QCOMPARE(int(d.failure), failure);
    // After the end nothing more is said.
    QVERIFY(d.Feed("250 OK\r\n").send.isEmpty());
}

// The order of preference is LOGIN, then PLAIN, then CRAM-MD5, whatever order the server lists
// them in; the steps 2, 3 and 4 belong to these three.
void TestSmtpDialogue::authChoice_data() {
    QTest::addColumn<QString>("ehloReply");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("step");
    QTest::newRow("login over plain") << "250-mx\r\n250-AUTH PLAIN LOGIN\r\n250 SIZE 1000"
                                      << "AUTH LOGIN" << 2;
    // The whole EHLO reply is searched before a choice is made, and the form "AUTH=" counts like
    // "AUTH ". Stopping at the first AUTH line would pick PLAIN here.
    QTest::newRow("login on a later line") << "250-mx\r\n250-AUTH PLAIN\r\n250 AUTH=LOGIN"
                                           << "AUTH LOGIN" << 2;
    QTest::newRow("plain over cram") << "250-mx\r\n250 AUTH CRAM-MD5 PLAIN"
                                     << "AUTH PLAIN" << 3;
    QTest::newRow("cram only") << "250-mx\r\n250 AUTH CRAM-MD5"
                               << "AUTH CRAM-MD5" << 4;
}

// Type 1 logs in directly after the first EHLO, so the answer to that one reply already shows
// which mechanism was picked.
void TestSmtpDialogue::authChoice() {
    QFETCH(QString, ehloReply);
    QFETCH(QString, command);
    QFETCH(int, step);
    Smtp_Dialogue d;
    d.Start(1, QStringLiteral("a.b"), USER, PASS, RCPT, CONTENT);
    d.Feed("220 mx\r\n");
    QCOMPARE(actions(d.Feed((ehloReply + "\r\n").toUtf8())), QStringList{command});
    QCOMPARE(d.smtp_step, step);
}

void TestSmtpDialogue::cramMd5MatchesRfc2195() {
    // The worked example of RFC 2195: user "tim", secret "tanstaaftanstaaf".
    Smtp_Dialogue d;
    // The user name is "tim" in place of the usual address because the digest depends on the
    // published inputs: changing the secret or the challenge changes every expected value below.
    d.Start(1, QStringLiteral("a.b"), QStringLiteral("tim"), QStringLiteral("tanstaaftanstaaf"), RCPT,
            CONTENT);
    d.Feed("220 mx\r\n");
    d.Feed("250 AUTH CRAM-MD5\r\n");
    const Smtp_Dialogue::Output out =
        d.Feed("334 PDE4OTYuNjk3MTcwOTUyQHBvc3RvZmZpY2UucmVzdG9uLm1jaS5uZXQ+\r\n");
    // Challenge and digest are checked on their own before the line that is sent, so a failure
    // shows whether the decoding, the HMAC or the final base64 went wrong. The digest is kept as
    // 32 lower-case hexadecimal characters.
    QCOMPARE(d.cram_challenge, QByteArray("<1896.697170952@postoffice.reston.mci.net>"));
    QCOMPARE(d.cram_digest, QByteArray("b913a602c7eda7a495b4e6e7334d3890"));
    QCOMPARE(actions(out), QStringList{"dGltIGI5MTNhNjAyYzdlZGE3YTQ5NWI0ZTZlNzMzNGQzODkw"});
    // The login name is used as the sender just as it stands, even without an "@".
    QCOMPARE(actions(d.Feed("235 ok\r\n")), QStringList{"MAIL FROM:<tim>"});
}

void TestSmtpDialogue::startTlsMissingSendsNoCredentials() {
    Smtp_Dialogue d;
    d.Start(2, QStringLiteral("a.b"), USER, PASS, RCPT, CONTENT);
    d.Feed("220 mx\r\n");
    // Type 2 requires encryption, so the mechanisms offered in clear text are ignored although
    // type 1 would accept them. The missing STARTTLS ends the conversation instead of falling back
    // to an unencrypted login.
    const Smtp_Dialogue::Output out = d.Feed("250-mx\r\n250-AUTH LOGIN PLAIN\r\n250 8BITMIME\r\n");
    QCOMPARE(actions(out), QStringList{"<CLOSE>"});
    QCOMPARE(d.error_text, QStringLiteral("STARTTLS not Supported"));
    QCOMPARE(d.result_code, 1);
    // Whatever the server says next, no credentials leave.
    QVERIFY(d.Feed("334 VXNlcm5hbWU6\r\n334 UGFzc3dvcmQ6\r\n").send.isEmpty());

    // Nor before the handshake has completed.
    Smtp_Dialogue early;
    // STARTTLS has been sent and the expected answer is a 220. A 250 offering AUTH is not that
    // answer, so the connection closes rather than treating it as the EHLO reply that follows a
    // handshake.
    early.Start(2, QStringLiteral("a.b"), USER, PASS, RCPT, CONTENT);
    early.Feed("220 mx\r\n");
    early.Feed("250 STARTTLS\r\n");
    QCOMPARE(actions(early.Feed("250 AUTH LOGIN\r\n")), QStringList{"<CLOSE>"});

    // Plain text that came with the "220" is not the encrypted server's word: a pending
    // continuation line must not join the reply to the second EHLO.
    Smtp_Dialogue injected;
    injected.Start(2, QStringLiteral("a.b"), USER, PASS, RCPT, CONTENT);
    injected.Feed("220 mx\r\n");
    injected.Feed("250 STARTTLS\r\n");
    // The second line begins with "250-", so it is the start of a reply whose end has not come
    // yet. It must be thrown away when the connection turns to TLS, not kept in the buffer.
    QCOMPARE(actions(injected.Feed("220 go ahead\r\n250-AUTH LOGIN\r\n")), QStringList{"<TLS>"});
    QCOMPARE(actions(injected.Encrypted()), QStringList{"EHLO a.b"});
    // CRAM-MD5 is chosen last of the three, so seeing it proves that the earlier LOGIN line was
    // dropped; had it joined this reply, LOGIN would have won.
    QCOMPARE(actions(injected.Feed("250-mx\r\n250 AUTH CRAM-MD5\r\n")), QStringList{"AUTH CRAM-MD5"});
    QVERIFY(!injected.last_reply.contains(QLatin1String("LOGIN")));
}

// A read may end anywhere, so nothing may be answered until the last line of a reply, the one with
// a blank after its code, has arrived complete.
void TestSmtpDialogue::repliesSplitOverReads() {
    // A multi-line EHLO reply cut in the middle of a line, then two replies in one read.
    Smtp_Dialogue d;
    d.Start(2, QStringLiteral("a.b"), USER, PASS, RCPT, CONTENT);
    QCOMPARE(actions(d.Feed("22")), QStringList());
    QCOMPARE(actions(d.Feed("0 mx ESMTP\r\n")), QStringList{"EHLO a.b"});
    QCOMPARE(actions(d.Feed("250-mx.example\r\n250-SIZE 1000\r\n250-AU")), QStringList());
    // The CR alone does not end the line; the LF opens the next read. Taking the CR as an end
    // would leave a stray LF in front of the following line.
    QCOMPARE(actions(d.Feed("TH LOGIN\r")), QStringList());
    QCOMPARE(actions(d.Feed("\n250 STARTTLS\r\n")), QStringList{"STARTTLS"});
    // The reply is put together again as if it had come in one piece: codes kept, lines joined by
    // a single "\n", no trace of where the reads were cut.
    QCOMPARE(d.last_reply, QStringLiteral("250-mx.example\n250-SIZE 1000\n250-AUTH LOGIN\n250 STARTTLS"));

    Smtp_Dialogue p;
    p.Start(0, QStringLiteral("a.b"), USER, PASS, RCPT, CONTENT);
    p.Feed("220 mx\r\n");
    // Replies that come together are handled one after another, each releasing its own command:
    // 250 to EHLO gives MAIL FROM, the next gives RCPT TO, the third gives DATA. The answer to the
    // message is the exception, as the scripts with a 354 show.
    QCOMPARE(actions(p.Feed("250 mx\r\n250 sender ok\r\n250 rcpt ok\r\n")),
             (QStringList{"MAIL FROM:<" + USER + ">", "RCPT TO:<" + RCPT + ">", "DATA"}));
}

void TestSmtpDialogue::failureTextNeverCarriesThePassword() {
    Smtp_Dialogue d;
    d.Start(1, QStringLiteral("a.b"), USER, PASS, RCPT, CONTENT);
    d.Feed("220 mx\r\n");
    d.Feed("250 AUTH LOGIN\r\n");
    d.Feed("334 VXNlcm5hbWU6\r\n");
    d.Feed("334 UGFzc3dvcmQ6\r\n");
    // A server may repeat what it was sent, so the reply holds the password both as text and in
    // base64, the form in which it travelled. Both must be masked before the reply becomes the
    // error text.
    d.Feed(("535 rejected " + PASS + " / " + PASS.toUtf8().toBase64() + "\r\n").toUtf8());
    QCOMPARE(d.result_code, 1);
    QVERIFY(d.error_text.startsWith(QLatin1String("535 rejected")));
    QVERIFY(!d.error_text.contains(PASS));
    QVERIFY(!d.error_text.contains(QString::fromLatin1(PASS.toUtf8().toBase64())));

    // The program's own failure texts stay whole even when the password is one of their words:
    // a masked "Sup********ed" would tell the reader the password.
    struct Fixed {
        int type;
        QString password;
        QByteArray ehloReply;
        QString error;
    };
    // "port" is part of "Supported" and "not" is a whole word of the message, so masking these
    // texts would alter both. The two rows reach the two messages by different ways: type 2
    // without STARTTLS, and type 1 without AUTH.
    for (const Fixed &f : {Fixed{2, "port", "250 AUTH LOGIN\r\n", "STARTTLS not Supported"},
                           Fixed{1, "not", "250 SIZE 1000\r\n", "AUTH Service not Supported"}}) {
        Smtp_Dialogue fixed;
        fixed.Start(f.type, QStringLiteral("a.b"), USER, f.password, RCPT, CONTENT);
        fixed.Feed("220 mx\r\n");
        fixed.Feed(f.ehloReply);
        QCOMPARE(fixed.result_code, 1);
        QCOMPARE(fixed.error_text, f.error);
    }
}

void TestSmtpDialogue::framingAndDotStuffing() {
    // Site name first, then event texts that end in "\n"; a text that begins with a dot,
    // a lone dot and a bare CR must not end the message or leave a bare line end.
    const QStringList lines{"Site", "Event one\n", ".hidden line\n", ".", "a\rb", "Ü tail"};
    const QByteArray framed = Mail_Content::Frame_Data(lines);
    // "Event one\n" gives a line and an empty one, because its own line end is kept and framing
    // adds another. A dot at the start of a line is doubled, so the lone "." becomes ".." and
    // cannot be taken for the end of the message. The bare CR becomes a full line break.
    QCOMPARE(framed, QByteArray("Site\r\nEvent one\r\n\r\n..hidden line\r\n\r\n..\r\na\r\nb\r\n") +
                         QString::fromUtf8("Ü tail").toUtf8() + "\r\n");
    // Checks the rule itself for each byte, independent of the expected text above: an LF has a CR
    // before it and a CR has an LF after it, also at the two ends of the data.
    for (int i = 0; i < framed.size(); ++i) {
        if (framed.at(i) == '\n')
            QVERIFY2(i > 0 && framed.at(i - 1) == '\r', "bare LF");
        if (framed.at(i) == '\r')
            QVERIFY2(i + 1 < framed.size() && framed.at(i + 1) == '\n', "bare CR");
    }
    // After "354" the framed content goes out once, followed by the end-of-data line.
    Smtp_Dialogue d;
    d.Start(0, QStringLiteral("a.b"), USER, PASS, RCPT, framed);
    // Four replies in one read take the dialogue through greeting, EHLO, sender and recipient up
    // to DATA. The 354 is fed by itself so that its output holds the message and nothing else.
    d.Feed("220 mx\r\n250 mx\r\n250 ok\r\n250 ok\r\n");
    const Smtp_Dialogue::Output out = d.Feed("354 go ahead\r\n");
    QCOMPARE(out.send, QList<QByteArray>{framed + "\r\n.\r\n"});
    QVERIFY(out.content_sent);
}

void TestSmtpDialogue::attachmentLines() {
    QByteArray file(10000, '\0');
    // The factor 7 is odd, so the pattern runs through all 256 byte values, NUL, CR and LF
    // included. An encoder that treated the file as text would fail the comparison after decoding.
    for (int i = 0; i < file.size(); ++i)
        file[i] = char(i * 7 + 3);
    const QStringList lines = Mail_Content::Attachment_Lines(file);
    // 10000 bytes are 3334 groups of three, the last one padded, which makes 3334 x 4 = 13336
    // characters. At 76 to a line that is 175 full lines and a shorter one, so 176.
    QCOMPARE(lines.size(), 176);
    QString joined;
    for (const QString &line : lines) {
        QVERIFY(line.endsWith(QLatin1String("\r\n")));
        // 76 characters of base64 and the CR LF, which belongs to each line here. The two line-end
        // characters are cut off again before the pieces are joined.
        QVERIFY(line.size() <= 78);
        joined += line.chopped(2);
    }
    QCOMPARE(joined.size(), 13336);
    QCOMPARE(QByteArray::fromBase64(joined.toLatin1()), file);
    // An empty file gives no lines at all, not one empty line.
    QVERIFY(Mail_Content::Attachment_Lines(QByteArray()).isEmpty());
}

// The rule concerns characters that could end or alter a command line: control characters and
// angle brackets. It is not a check of the address format, which is why the empty string, blanks
// and letters outside ASCII pass.
void TestSmtpDialogue::addressCheck_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("safe");
    QTest::newRow("plain") << "ops@site.test" << true;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("blank and plus") << "first last+tag@site.test" << true;
    QTest::newRow("non-ASCII") << QStringLiteral("m\u00fcller@stra\u00dfe.de") << true;
    // The CR LF would end the command early and let the rest be read as a second one. The
    // single-character rows after it show that CR, LF and each bracket are refused alone, not just
    // in this combination.
    QTest::newRow("injected recipient") << "victim@example.org>\r\nRCPT TO:<other@example.net" << false;
    QTest::newRow("CR only") << "a@b.c\rX" << false;
    QTest::newRow("LF only") << "a@b.c\nX" << false;
    QTest::newRow("trailing LF") << "a@b.c\n" << false;
    QTest::newRow("TAB") << "a\t@b.c" << false;
    // The NUL is added as a QChar because a string literal beginning with one would be taken as
    // empty, and empty passes.
    QTest::newRow("NUL") << QString(QChar(0)) + "a@b.c" << false;
    QTest::newRow("DEL") << QString("a@b.c") + QChar(0x7f) << false;
    // 0x85 lies above ASCII but is a control character. With the accepted umlauts above it shows
    // that the limit is drawn by the kind of character and not at 0x7f.
    QTest::newRow("NEL (C1)") << QString("a@b.c") + QChar(0x85) + "X" << false;
    QTest::newRow("escape") << QString("a") + QChar(0x1b) + "@b.c" << false;
    QTest::newRow("less-than") << "<a@b.c" << false;
    QTest::newRow("greater-than") << "a@b.c>" << false;
}

void TestSmtpDialogue::addressCheck() {
    QFETCH(QString, address);
    QFETCH(bool, safe);
    QCOMPARE(Is_Safe_Mail_Address(address), safe);
}

void TestSmtpDialogue::replyLimits_data() {
    QTest::addColumn<QByteArrayList>("reads");
    QTest::addColumn<bool>("tooLong");
    auto lines = [](int n, int size) {
        // n lines of `size` bytes each, CR LF included; the last one ends the reply.
        QByteArray r;
        // Six bytes of each line are the code with its separator and the CR LF, so size - 6 fill
        // bytes give the exact length. Only the last line has a blank after the code; the others
        // continue the reply.
        for (int i = 0; i < n; ++i)
            r += (i + 1 < n ? "250-" : "250 ") + QByteArray(size - 6, 'x') + "\r\n";
        return r;
    };
    const int max = Smtp_Dialogue::kMaxReplyBytes;
    // 256 x 20 = 5120 bytes, far below the size limit, so this pair of rows tests the number of
    // lines alone.
    QTest::newRow("256 lines") << QByteArrayList{lines(256, 20)} << false;
    QTest::newRow("257 lines") << QByteArrayList{lines(257, 20)} << true;
    // Splitting takes the LF off each line and leaves an empty piece at the end, which mid()
    // drops. The test puts the LF back. The lines must be counted across reads, or a reply sent
    // slowly would never reach the limit.
    QTest::newRow("257 lines, one per read") << lines(257, 20).split('\n').mid(0, 257) << true;
    // 64 x 1024 = 65536 bytes in just 64 lines, so here the size alone decides. The next row
    // inserts one byte inside the first line, which changes the size but not the number of lines.
    QTest::newRow("64 KiB") << QByteArrayList{lines(64, 1024)} << false;
    QTest::newRow("64 KiB and one byte") << QByteArrayList{lines(64, 1024).insert(5, 'x')} << true;
    QTest::newRow("a line that never ends") << QByteArrayList{"220-" + QByteArray(max, 'x')} << true;
    QByteArrayList pieces;
    // 17 x 4096 = 69632 bytes without a line end or a reply code. The limit must apply to text
    // still waiting for its line end, since no line is ever completed here.
    for (int i = 0; i < 17; ++i)
        pieces << QByteArray(4096, 'y');
    QTest::newRow("a line that never ends, in pieces") << pieces << true;
}

// What one reply may buffer is bounded: beyond 64 KiB or 256 lines the conversation fails.
void TestSmtpDialogue::replyLimits() {
    QFETCH(QByteArrayList, reads);
    QFETCH(bool, tooLong);
    Smtp_Dialogue d;
    d.Start(0, QStringLiteral("a.b"), USER, PASS, RCPT, CONTENT);
    d.Feed("220 mx\r\n");
    Smtp_Dialogue::Output out;
    for (const QByteArray &r : reads) {
        // A read that ends in CR comes from the row that was split at its LFs; the other rows pass
        // unchanged.
        out = d.Feed(r.endsWith('\r') ? r + '\n' : r);
        // Stopping here keeps the output of the read that ended the conversation. Another Feed
        // would return an empty output and the check for close below would fail.
        if (d.Finished())
            break;
    }
    if (tooLong) {
        QVERIFY(d.Finished());
        QVERIFY(out.close);
        QCOMPARE(d.result_code, 1);
        QCOMPARE(d.error_text, QStringLiteral("Server reply too long"));
        QVERIFY(out.send.isEmpty());
    } else {
        QVERIFY(!d.Finished());
        // The reply at the limit is accepted as the answer to EHLO and the conversation moves on.
        // The greeting had been consumed before, so its bytes do not count towards this reply.
        QCOMPARE(actions(out), QStringList{"MAIL FROM:<" + USER + ">"});
    }
}

// Each received line goes to the log masked and then cut, so a cut never leaves part of the
// password behind.
void TestSmtpDialogue::receivedLinesForTheLog() {
    Smtp_Dialogue d;
    d.Start(0, QStringLiteral("a.b"), USER, PASS, RCPT, CONTENT);
    // The password starts at character 296 and runs across the cut at 300. Cutting first would
    // leave its first four letters in the log, too short a piece for the mask to recognise.
    const QString longLine = "220-" + QString(292, 'x') + PASS + QString(5000, 'y');
    const Smtp_Dialogue::Output out = d.Feed((longLine + "\r\n220 mx\r\n").toUtf8());
    QCOMPARE(out.received.size(), 2);
    // 4 + 292 characters and four of the mask's stars make 300. The total is counted after
    // masking: 4 + 292 + 8 + 5000 = 5304, with a mask of eight stars for a password of nine
    // characters, so the number does not give away its length.
    QCOMPARE(out.received.at(0), "220-" + QString(292, 'x') + "****... (5304 characters)");
    QCOMPARE(out.received.at(1), QStringLiteral("220 mx"));
    QCOMPARE(actions(out), QStringList{"EHLO a.b"});
    QVERIFY(!out.received.at(0).contains(PASS.left(4)));
    // Exactly 300 characters are not cut and get no count, and an empty password masks nothing.
    QCOMPARE(Smtp_Dialogue::Log_Text(QString(300, 'z'), QString()), QString(300, 'z'));
}

namespace {
// One scripted server: the reads the socket delivers, in order.
struct Dialogue_Run {
    // Starts as a failure with both indexes at -1, meaning "not sent", so a run that breaks off
    // early is judged correctly without special cases.
    bool succeeded = false;
    int content_sends = 0;
    int content_read = -1; // index of the read whose reply made us send the message
    int quit_read = -1;    // index of the read whose reply made us send QUIT
};
Dialogue_Run runScript(int type, const QByteArrayList &reads) {
    Dialogue_Run run;
    Smtp_Dialogue d;
    d.Start(type, QStringLiteral("a.b"), USER, PASS, RCPT, CONTENT);
    // Ends with the conversation or with the reads, whichever comes first. Running out of reads
    // stands for a server that falls silent, and such a run must not count as a success.
    for (int i = 0; i < reads.size() && !d.Finished(); ++i) {
        Smtp_Dialogue::Output out = d.Feed(reads[i]);
        // The handshake is taken as done at once, within the same read. The EHLO it releases is
        // added to that read's lines, so the indexes still refer to what the server delivered.
        if (out.start_tls)
            out.send += d.Encrypted().send;
        for (const QByteArray &line : out.send) {
            if (line == CONTENT + "\r\n.\r\n") {
                ++run.content_sends;
                run.content_read = i;
            }
            if (line == "QUIT\r\n")
                run.quit_read = i;
        }
    }
    run.succeeded = d.Succeeded();
    return run;
}
// The invariant: the message goes out at most once, and a conversation succeeds only when the
// reply that let us say QUIT was read after the message had gone out.
QString invariantBroken(const Dialogue_Run &r) {
    if (r.content_sends > 1)
        return QStringLiteral("message sent %1 times").arg(r.content_sends);
    // The comparison is strict: an answer in the same read as the 354 was written before the
    // message existed. With the message sent in read 2, a QUIT is in order from read 3 on.
    if (r.quit_read >= 0 && !(r.content_sends == 1 && r.quit_read > r.content_read))
        return QStringLiteral("QUIT without an answer to the message");
    if (r.succeeded && r.quit_read < 0)
        return QStringLiteral("success without QUIT");
    return QString();
}
} // namespace

void TestSmtpDialogue::successOnlyAfterTheEndOfData_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArrayList>("reads");
    QTest::addColumn<bool>("succeeds");
    const QByteArray start = "220 mx\r\n";
    QTest::newRow("every reply in its own read")
        << 0 << QByteArrayList{start,        "250 mx\r\n",     "250 ok\r\n", "250 ok\r\n",
                               "354 go\r\n", "250 queued\r\n", "221 bye\r\n"}
        << true;
    // Once the message is out, two replies may share a read: the 250 answers the message and
    // releases QUIT, and the 221 behind it then counts as the answer to QUIT.
    QTest::newRow("the end-of-data 250 and the 221 in one read")
        << 0
        << QByteArrayList{start, "250 mx\r\n250 ok\r\n250 ok\r\n", "354 go\r\n", "250 queued\r\n221 bye\r\n"}
        << true;
    // The message goes out during read 0, and the 250 of that same read cannot be its answer. With
    // no read after it the run ends without a QUIT.
    QTest::newRow("the whole conversation in one read")
        << 0 << QByteArrayList{start + "250 mx\r\n250 ok\r\n250 ok\r\n354 go\r\n250 queued\r\n221 bye\r\n"}
        << false;
    QTest::newRow("354 and 250 in one read, then silence")
        << 0 << QByteArrayList{start, "250 mx\r\n250 ok\r\n250 ok\r\n", "354 go\r\n250 queued\r\n"} << false;
    QTest::newRow("250 to DATA, then 221")
        << 0 << QByteArrayList{start, "250 mx\r\n250 ok\r\n250 ok\r\n", "250 ok\r\n", "221 bye\r\n"} << false;
    QTest::newRow("354 twice") << 0 << QByteArrayList{start,        "250 mx\r\n250 ok\r\n250 ok\r\n",
                                                      "354 go\r\n", "354 go\r\n",
                                                      "250 ok\r\n", "221 bye\r\n"}
                               << false;
    QTest::newRow("221 straight after the message")
        << 0 << QByteArrayList{start, "250 mx\r\n250 ok\r\n250 ok\r\n", "354 go\r\n", "221 bye\r\n"} << false;
    QTest::newRow("SSL: 235 and the rest, each in its own read")
        << 1 << QByteArrayList{start,        "250 AUTH PLAIN\r\n", "334 \r\n",   "235 ok\r\n", "250 ok\r\n",
                               "250 ok\r\n", "354 go\r\n",         "250 ok\r\n", "221 bye\r\n"}
        << true;
}

void TestSmtpDialogue::successOnlyAfterTheEndOfData() {
    QFETCH(int, type);
    QFETCH(QByteArrayList, reads);
    QFETCH(bool, succeeds);
    const Dialogue_Run r = runScript(type, reads);
    // The rule is checked for failing rows too: a conversation may fail, but even then it must not
    // send the message twice or say QUIT too early.
    QCOMPARE(invariantBroken(r), QString());
    QCOMPARE(r.succeeded, succeeds);
}

// Scripted servers made at random from a good conversation: replies dropped, doubled, swapped
// or replaced, and the stream cut into reads at random places.
void TestSmtpDialogue::successOnlyAfterTheEndOfDataRandomised() {
    // Beside ordinary replies it holds awkward ones: an empty line, a code cut short, a code
    // without text, and continuation lines such as "354-more", which swallow the reply after them.
    const QByteArrayList vocabulary{"220 mx",    "250 ok",    "250-ext", "354 go",       "221 bye",
                                    "235 ok",    "334 ",      "550 no",  "250 STARTTLS", "250 AUTH LOGIN",
                                    "334 VXNlc", "334 UGFzc", "",        "garbage",      "2",
                                    "354-more",  "250",       "221-wait"};
    // Indexed by the connection type, so the order must stay plain, login, STARTTLS. Each list is
    // a full good conversation for its type.
    const QByteArrayList good[3] = {
        {"220 mx", "250 mx", "250 ok", "250 ok", "354 go", "250 queued", "221 bye"},
        {"220 mx", "250 AUTH LOGIN", "334 VXNlc", "334 UGFzc", "235 ok", "250 ok", "250 ok", "354 go",
         "250 queued", "221 bye"},
        {"220 mx", "250 STARTTLS", "220 go", "250 AUTH PLAIN", "334 ", "235 ok", "250 ok", "250 ok", "354 go",
         "250 queued", "221 bye"}};
    // A constant seed gives the same 20000 servers on each run, so a failure found once can be
    // repeated and followed.
    QRandomGenerator random(20261221);
    int successes = 0, failures = 0;
    for (int n = 0; n < 20000; ++n) {
        const int type = random.bounded(3);
        QByteArrayList replies = good[type];
        // None to three changes. About a quarter of the runs keep the good replies and are
        // disturbed, if at all, just by how the stream is cut; they supply most of the successes
        // the final check asks for.
        const int mutations = random.bounded(4);
        for (int m = 0; m < mutations; ++m) {
            const int at = random.bounded(replies.size());
            switch (random.bounded(4)) {
            case 0:
                replies.removeAt(at);
                break;
            case 1:
                replies.insert(at, replies.at(at));
                break;
            case 2:
                replies[at] = vocabulary.at(random.bounded(vocabulary.size()));
                break;
            default:
                replies.insert(at, vocabulary.at(random.bounded(vocabulary.size())));
                break;
            }
            if (replies.isEmpty())
                replies << "220 mx";
        }
        // One read per reply, mostly; sometimes two or more together, or a reply cut in two.
        QByteArray stream;
        QVector<int> cuts;
        for (const QByteArray &reply : replies) {
            stream += reply + "\r\n";
            // Of six equal chances, 0 cuts at a random place in the stream so far, 1 makes no cut
            // and so joins this reply to the next, and the other four end the read with the reply.
            const int choice = random.bounded(6);
            if (choice == 0 && stream.size() > 1)
                cuts << random.bounded(1, stream.size()); // cut somewhere in what came so far
            else if (choice != 1)
                cuts << stream.size(); // the reply ends a read
        }
        // A random cut may lie before earlier ones, so they are sorted before the stream is
        // divided. Cuts 8, 5, 16 become reads of 5, 3 and 8 bytes; a cut that occurs twice is
        // skipped and gives no empty read.
        std::sort(cuts.begin(), cuts.end());
        QByteArrayList reads;
        int from = 0;
        for (int cut : cuts) {
            if (cut > from)
                reads << stream.mid(from, cut - from);
            from = qMax(from, cut);
        }
        // The last reply may have got no cut at its end; its bytes still have to reach the
        // dialogue.
        if (from < stream.size())
            reads << stream.mid(from);
        const Dialogue_Run r = runScript(type, reads);
        const QString broken = invariantBroken(r);
        if (!broken.isEmpty())
            QFAIL(qPrintable(broken + ": " + QString::fromUtf8(reads.join("|"))));
        r.succeeded ? ++successes : ++failures;
    }
    // Both outcomes were reached, so the invariant was tested on each.
    QVERIFY2(successes > 1000 && failures > 1000,
             qPrintable(QString("%1 successes, %2 failures").arg(successes).arg(failures)));
}

// Two independent decisions are tested: 8BITMIME chooses the form of the message and the BODY
// parameter, while SMTPUTF8 is asked for when an address has characters outside ASCII. Where
// mailFrom is empty the test returns early, and sevenBit is not looked at.
void TestSmtpDialogue::extensionsShapeTheEnvelope_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("ehloReply"); // the (last) EHLO reply
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("recipient");
    QTest::addColumn<QString>("mailFrom"); // empty: the conversation fails before MAIL FROM
    QTest::addColumn<bool>("sevenBit");    // the 7-bit form of the message goes out
    const QString utf8Rcpt = QStringLiteral("t\u00e9cnico.m\u00fcller@site.test");
    QTest::newRow("8BITMIME offered") << 0 << "250-mx\r\n250-SIZE 1000\r\n250 8BITMIME" << USER << RCPT
                                      << "MAIL FROM:<" + USER + "> BODY=8BITMIME" << false;
    QTest::newRow("lower case keyword")
        << 0 << "250-mx\r\n250 8bitmime" << USER << RCPT << "MAIL FROM:<" + USER + "> BODY=8BITMIME" << false;
    QTest::newRow("nothing offered: quoted-printable")
        << 0 << "250-mx\r\n250 SIZE 1000" << USER << RCPT << "MAIL FROM:<" + USER + ">" << true;
    // The greeting line names the host, never an extension.
    QTest::newRow("8BITMIME only as the host's name")
        << 0 << "250-8BITMIME\r\n250 SIZE 1" << USER << RCPT << "MAIL FROM:<" + USER + ">" << true;
    QTest::newRow("non-ASCII recipient, SMTPUTF8 offered")
        << 0 << "250-mx\r\n250-8BITMIME\r\n250 SMTPUTF8" << USER << utf8Rcpt
        << "MAIL FROM:<" + USER + "> BODY=8BITMIME SMTPUTF8" << false;
    // The two extensions do not imply each other: the address goes out in UTF-8 while the message
    // takes its 7-bit form, because 8BITMIME was not offered.
    QTest::newRow("non-ASCII sender, SMTPUTF8 without 8BITMIME")
        << 0 << "250-mx\r\n250 SMTPUTF8" << QStringLiteral("allarme@caf\u00e9.it") << RCPT
        << QStringLiteral("MAIL FROM:<allarme@caf\u00e9.it> SMTPUTF8") << true;
    QTest::newRow("non-ASCII recipient, no SMTPUTF8")
        << 0 << "250-mx\r\n250 8BITMIME" << USER << utf8Rcpt << QString() << false;
    QTest::newRow("ASCII addresses never ask for SMTPUTF8")
        << 0 << "250-mx\r\n250 SMTPUTF8" << USER << RCPT << "MAIL FROM:<" + USER + ">" << true;
    // After STARTTLS only what the encrypted server offers counts.
    QTest::newRow("STARTTLS: the second EHLO decides")
        << 2 << "250-mx\r\n250 AUTH PLAIN" << USER << RCPT << "MAIL FROM:<" + USER + ">" << true;
    // Both extensions were offered before the handshake, yet the second EHLO lacks SMTPUTF8. The
    // conversation ends in place of the AUTH command, so neither the password nor an address is
    // sent.
    QTest::newRow("STARTTLS: no SMTPUTF8 after the handshake, no credentials sent")
        << 2 << "250-mx\r\n250 AUTH PLAIN" << USER << utf8Rcpt << QString() << false;
}

// What the server offers decides the MAIL FROM parameters and the form of the message; an
// address it cannot take ends the conversation before credentials or addresses are sent.
void TestSmtpDialogue::extensionsShapeTheEnvelope() {
    QFETCH(int, type);
    QFETCH(QString, ehloReply);
    QFETCH(QString, user);
    QFETCH(QString, recipient);
    QFETCH(QString, mailFrom);
    QFETCH(bool, sevenBit);
    // The same message in two forms that differ in their bytes, so the data sent after the 354
    // shows which one the dialogue chose.
    const QByteArray seven = "Subject:ALARM\r\n\r\n=C3=9C\r\n";
    const QByteArray eight = "Subject:ALARM\r\n\r\n" + QString::fromUtf8("Ü").toUtf8() + "\r\n";
    Smtp_Dialogue d;
    d.Start(type, QStringLiteral("a.b"), user, PASS, recipient, eight, seven);
    d.Feed("220 mx\r\n");
    Smtp_Dialogue::Output out;
    if (type == 2) {
        // Offered before the handshake, which does not count.
        out = d.Feed("250-mx\r\n250-8BITMIME\r\n250-SMTPUTF8\r\n250 STARTTLS\r\n");
        QCOMPARE(actions(out), QStringList{"STARTTLS"});
        QCOMPARE(actions(d.Feed("220 go\r\n")), QStringList{"<TLS>"});
        d.Encrypted();
    }
    out = d.Feed((ehloReply + "\r\n").toUtf8());
    // If the second EHLO reply already ended the conversation there is no login to go through, and
    // out must keep the closing output for the check below. Otherwise the 235 releases MAIL FROM,
    // as the EHLO reply does for type 0.
    if (type == 2 && !d.Finished()) {
        QCOMPARE(actions(out), QStringList{"AUTH PLAIN"});
        d.Feed("334 \r\n");
        out = d.Feed("235 ok\r\n");
    }
    if (mailFrom.isEmpty()) {
        QCOMPARE(actions(out), QStringList{"<CLOSE>"});
        QCOMPARE(int(d.failure), int(Mail_Failure::Needs_Smtputf8));
        QCOMPARE(d.error_text, QStringLiteral("SMTPUTF8 not Supported"));
        return;
    }
    QCOMPARE(actions(out), QStringList{mailFrom});
    // The answers to MAIL FROM and RCPT TO; after them DATA is out and the 354 can release the
    // message.
    d.Feed("250 ok\r\n");
    d.Feed("250 ok\r\n");
    out = d.Feed("354 go\r\n");
    QCOMPARE(out.send, QList<QByteArray>{(sevenBit ? seven : eight) + "\r\n.\r\n"});
    // Without a 7-bit form the one message goes whatever the server offers.
    Smtp_Dialogue single;
    single.Start(0, QStringLiteral("a.b"), USER, PASS, RCPT, CONTENT);
    single.Feed("220 mx\r\n250 mx\r\n250 ok\r\n250 ok\r\n");
    QCOMPARE(actions(single.Feed("354 go\r\n")), QStringList{"<CONTENT>"});
}

void TestSmtpDialogue::quotedPrintable_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("encoded");
    QTest::newRow("plain ASCII stays")
        << QStringList{"Site", "Event one\n"} << QStringList{"Site", "Event one", ""};
    // The equals sign introduces encoded bytes, so it must itself be written as =3D. Each letter
    // outside ASCII gives one group per UTF-8 byte: the umlaut becomes =C3=BC.
    QTest::newRow("UTF-8 and the equals sign")
        << QStringList{QStringLiteral("K\u00fchlraum 2: -18.5 \u00b0C = zu warm")}
        << QStringList{"K=C3=BChlraum 2: -18.5 =C2=B0C =3D zu warm"};
    // A blank or tab at the end of a line can be lost on the way, so it is encoded there; blanks
    // inside a line stay as they are.
    QTest::newRow("blank and tab at the end")
        << QStringList{"end ", "tab\t"} << QStringList{"end=20", "tab=09"};
    // With the dot written as =2E the encoded line no longer begins with one, so framing has
    // nothing to double.
    QTest::newRow("leading dot") << QStringList{".5 dot first"} << QStringList{"=2E5 dot first"};
    // A line may have 76 characters including the "=" of the soft break. 80 letters therefore give
    // 75 and the "=", then the remaining 5.
    QTest::newRow("long line gets soft breaks")
        << QStringList{QString(80, 'a')} << QStringList{QString(75, 'a') + "=", QString(5, 'a')};
    // A "=XX" is never cut, and a dot that starts a continuation line is encoded.
    QTest::newRow("cut before an encoded byte") << QStringList{QString(74, 'b') + QStringLiteral("\u00e9")}
                                                << QStringList{QString(74, 'b') + "=", "=C3=A9"};
    QTest::newRow("dot after a soft break")
        << QStringList{QString(75, 'c') + ".x"} << QStringList{QString(75, 'c') + "=", "=2Ex"};
    // No soft break is needed when the rest fits exactly. Breaking at 75 regardless would give a
    // second line with one letter.
    QTest::newRow("exactly 76 characters fit")
        << QStringList{QString(76, 'd')} << QStringList{QString(76, 'd')};
    QTest::newRow("CR LF and bare CR are line ends")
        << QStringList{"a\r\nb\rc"} << QStringList{"a", "b", "c"};
}

void TestSmtpDialogue::quotedPrintable() {
    QFETCH(QStringList, lines);
    QFETCH(QStringList, encoded);
    const QStringList got = Mail_Content::Quoted_Printable(lines);
    QCOMPARE(got, encoded);
    for (const QString &line : got) {
        // The line end is not part of these strings, so the limit is 76 here and not 78 as for the
        // attachment lines.
        QVERIFY(line.size() <= 76);
        QVERIFY(Mail_Content::Is_Seven_Bit({line}));
    }
}

// The same alarm as 8-bit text and as quoted-printable: only the transfer encoding header and
// the body differ.
void TestSmtpDialogue::alarmMailBodyByEncoding() {
    Mail_Job job;
    job.smtp_user = USER;
    job.body_lines = QStringList{QStringLiteral("Caf\u00e9 Nord"),
                                 QStringLiteral("Gefrierschrank: \u00dcbertemperatur\n")};
    const QDateTime now(QDate(2026, 12, 21), QTime(12, 0));
    const QStringList eight = Mail_Content::Alarm_Mail(job, RCPT, now, true);
    const QStringList seven = Mail_Content::Alarm_Mail(job, RCPT, now, false);
    // The first empty string separates the headers from the body, so the body can be compared
    // without knowing how many headers there are.
    const int blank = eight.indexOf(QString());
    QVERIFY(eight.contains(QStringLiteral("Content-Transfer-Encoding: 8bit")));
    QVERIFY(seven.contains(QStringLiteral("Content-Transfer-Encoding: quoted-printable")));
    // The 8-bit body is the job's lines untouched, the "\n" at the end included. The
    // quoted-printable one has already turned that "\n" into an extra empty line, hence three
    // lines from two.
    QCOMPARE(eight.mid(blank + 1), job.body_lines);
    QCOMPARE(seven.mid(seven.indexOf(QString()) + 1),
             (QStringList{"Caf=C3=A9 Nord", "Gefrierschrank: =C3=9Cbertemperatur", ""}));
    QVERIFY(Mail_Content::Is_Seven_Bit(seven.mid(seven.indexOf(QString()))));
    QVERIFY(!Mail_Content::Is_Seven_Bit(job.body_lines));
}

void TestSmtpDialogue::failureTexts_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("text");
    // The column is an int, so the kind is converted here and back in the test; this avoids
    // registering the enum with Qt's type system.
    const auto k = [](Mail_Failure::Kind kind) { return int(kind); };
    QTest::newRow("refused, English")
        << k(Mail_Failure::Connection_Refused) << 0
        << "Connection refused by mx.test:25 - check the server name and the port";
    QTest::newRow("not found, Italian") << k(Mail_Failure::Host_Not_Found) << 1
                                        << "Server non trovato: mx.test:25 - controllare il nome del server";
    QTest::newRow("timed out, German")
        << k(Mail_Failure::Connect_Timed_Out) << 2
        << QString::fromUtf8(
               "Zeitüberschreitung beim Verbinden mit mx.test:25 - Server, Port und Netzwerk prüfen");
    QTest::newRow("TLS refused carries the socket's words")
        << k(Mail_Failure::Tls_Refused) << 0
        << "TLS refused: 100% broken - check the connection type and the server's certificate";
    QTest::newRow("login refused carries the reply")
        << k(Mail_Failure::Login_Refused) << 0
        << "Login refused - check the user name and the password "
           "(100% broken)";
    QTest::newRow("recipient named, Italian")
        << k(Mail_Failure::Recipient_Refused) << 1
        << "Destinatario ops@site.test rifiutato dal server (100% broken)";
    QTest::newRow("no SMTPUTF8, German")
        << k(Mail_Failure::Needs_Smtputf8) << 2
        << QString::fromUtf8("mx.test:25 akzeptiert keine Adressen mit Nicht-ASCII-Zeichen (kein SMTPUTF8): "
                             "ops@site.test");
    QTest::newRow("empty address") << k(Mail_Failure::No_Address) << 0 << "No e-mail address given";
    // Languages are 0 English, 1 Italian and 2 German. Any number outside the table must still
    // give a readable text and not an index past its end.
    QTest::newRow("language out of range is English")
        << k(Mail_Failure::No_Address) << 7 << "No e-mail address given";
    QTest::newRow("no failure, no text") << k(Mail_Failure::None) << 0 << "";
}

// The server's and the socket's words go in as they are: a "%1" among them is not ours.
void TestSmtpDialogue::failureTexts() {
    QFETCH(int, kind);
    QFETCH(int, language);
    QFETCH(QString, text);
    // The same server, detail and address are passed for each kind, and each text takes the ones
    // it needs. The detail has a bare "%" so that a row using it also shows that it is not read as
    // a placeholder.
    QCOMPARE(Mail_Failure::Text(Mail_Failure::Kind(kind), language, "mx.test:25", "100% broken", RCPT), text);
    // Filling the placeholders by repeated arg() calls would replace the "%2" or "%3" that an
    // earlier call had inserted, and the server's words would come out changed.
    QCOMPARE(Mail_Failure::Text(Mail_Failure::Login_Refused, 0, "s", "said %1 %2 %3", "a"),
             QStringLiteral("Login refused - check the user name and the password (said %1 %2 %3)"));
}

// The same socket error can mean different things: a server that hangs up during the handshake has
// refused TLS, while the same hang-up at another time is a lost connection. The flag makes that
// difference, so the pair must stay together in the table.
void TestSmtpDialogue::socketErrorsAsFailures() {
    using S = QAbstractSocket;
    const struct {
        S::SocketError error;
        bool encrypting;
        Mail_Failure::Kind kind;
    } cases[] = {
        {S::ConnectionRefusedError, false, Mail_Failure::Connection_Refused},
        {S::HostNotFoundError, false, Mail_Failure::Host_Not_Found},
        {S::SocketTimeoutError, false, Mail_Failure::Connect_Timed_Out},
        {S::SslHandshakeFailedError, true, Mail_Failure::Tls_Refused},
        {S::RemoteHostClosedError, true, Mail_Failure::Tls_Refused}, // hung up during the handshake
        {S::RemoteHostClosedError, false, Mail_Failure::Connection_Lost},
        {S::NetworkError, false, Mail_Failure::Connection_Lost},
    };
    for (const auto &c : cases)
        QCOMPARE(int(Mail_Failure::From_Socket_Error(c.error, c.encrypting)), int(c.kind));
}

// Runs without an application object, which is enough because the dialogue takes bytes in and
// hands commands back. A test with a real socket or a timer would need an event loop and so
// another main macro.
QTEST_APPLESS_MAIN(TestSmtpDialogue)
#include "tst_smtp_dialogue.moc"
