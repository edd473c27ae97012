#include "notify/Smtp_Dialogue.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

void Smtp_Dialogue::Start(int type, const QString &name, const QString &user_name, const QString &secret,
                          const QString &to, const QByteArray &message) {
    connection_type = type;
    client_name = name;
    user = user_name;
    password = secret;
    recipient = to;
    content = message;
    pending.clear();
    reply_lines.clear();
    reply_bytes = 0;
    content_sent = false;
    content_accepted = false;
    smtp_step = Step_Connected;
    result_code = 0;
    error_text.clear();
    reply_code.clear();
    last_reply.clear();
    cram_challenge.clear();
    cram_digest.clear();
    tls_done = false;
    finished = false;
}

Smtp_Dialogue::Output Smtp_Dialogue::Feed(const QByteArray &data) {
    Output out;
    if (finished)
        return out;
    pending += data;
    int end;
    while (!finished && (end = pending.indexOf('\n')) >= 0) {
        QByteArray line = pending.left(end);
        pending.remove(0, end + 1);
        reply_bytes += end + 1;
        if (reply_bytes > kMaxReplyBytes || reply_lines.size() >= kMaxReplyLines)
            break;
        if (line.endsWith('\r'))
            line.chop(1);
        const int nul = line.indexOf('\0');
        if (nul >= 0)
            line.truncate(nul);
        const QString text = QString::fromUtf8(line);
        if (!text.isEmpty())
            out.received << Log_Text(text, password);
        reply_lines << text;
        // "250-..." announces more lines; "250 ..." (or a bare code) is the last one.
        if (text.size() >= 4 && text.at(3) == QLatin1Char('-'))
            continue;
        const QString reply = reply_lines.join(QLatin1Char('\n'));
        reply_lines.clear();
        reply_bytes = 0;
        Handle_Reply(reply, out);
        if (out.start_tls || out.content_sent) {
            // Whatever came with the go-ahead for TLS is not the encrypted server's word, and
            // whatever came with the one for the message cannot be the answer to it.
            pending.clear();
            break;
        }
    }
    if (!finished &&
        (reply_bytes + pending.size() > kMaxReplyBytes || reply_lines.size() >= kMaxReplyLines)) {
        pending.clear();
        reply_lines.clear();
        Fail(out, QStringLiteral("Server reply too long"), false);
    }
    return out;
}

Smtp_Dialogue::Output Smtp_Dialogue::Encrypted() {
    Output out;
    if (!finished && smtp_step == Step_Starttls && connection_type == 2) {
        tls_done = true;
        const QByteArray ehlo = "EHLO " + client_name.toUtf8();
        Send(out, ehlo, QString::fromUtf8(ehlo));
    }
    return out;
}

void Smtp_Dialogue::Send(Output &out, const QByteArray &line, const QString &log) {
    out.send << line + "\r\n";
    out.log << log;
}

void Smtp_Dialogue::Fail(Output &out, const QString &text, bool fromServer) {
    // Only the server's words can echo a credential; masking our own texts would reveal it.
    error_text = fromServer ? Without_Secret(text, password) : text;
    result_code = 1;
    finished = true;
    out.close = true;
}

void Smtp_Dialogue::Choose_Auth(const QString &reply, Output &out) {
    // First match wins, anywhere in the reply.
    if (reply.contains(QLatin1String("LOGIN"))) {
        Send(out, "AUTH LOGIN", QStringLiteral("AUTH LOGIN"));
        smtp_step = Step_Auth_Login;
    } else if (reply.contains(QLatin1String("PLAIN"))) {
        Send(out, "AUTH PLAIN", QStringLiteral("AUTH PLAIN"));
        smtp_step = Step_Auth_Plain;
    } else if (reply.contains(QLatin1String("CRAM-MD5"))) {
        Send(out, "AUTH CRAM-MD5", QStringLiteral("AUTH CRAM-MD5"));
        smtp_step = Step_Auth_Cram;
    } else {
        Fail(out, QStringLiteral("AUTH Service not Supported"), false);
    }
}

void Smtp_Dialogue::Handle_Reply(const QString &reply, Output &out) {
    last_reply = reply;
    const QString lastLine = reply.section(QLatin1Char('\n'), -1);
    reply_code = lastLine.left(3);
    const QByteArray mailFrom = "MAIL FROM:<" + user.toUtf8() + ">";

    if (reply_code == QLatin1String("220")) {
        if (smtp_step == Step_Connected) {
            const QByteArray ehlo = "EHLO " + client_name.toUtf8();
            Send(out, ehlo, QString::fromUtf8(ehlo));
        } else if (smtp_step == Step_Starttls && !tls_done) {
            out.start_tls = true;
        }
        return;
    }
    if (reply_code == QLatin1String("250")) {
        switch (smtp_step) {
        case Step_Connected:
            if (connection_type == 0) {
                Send(out, mailFrom, QString::fromUtf8(mailFrom));
                smtp_step = Step_Mail_From;
            } else if (connection_type == 1) {
                Choose_Auth(reply, out);
            } else if (connection_type == 2) {
                if (reply.contains(QLatin1String("STARTTLS"))) {
                    Send(out, "STARTTLS", QStringLiteral("STARTTLS"));
                    smtp_step = Step_Starttls;
                } else {
                    Fail(out, QStringLiteral("STARTTLS not Supported"), false);
                }
            }
            break;
        case Step_Starttls:
            // The reply to the second EHLO; credentials only ever travel encrypted.
            if (connection_type == 2) {
                if (tls_done)
                    Choose_Auth(reply, out);
                else
                    Fail(out, reply);
            }
            break;
        case Step_Mail_From: {
            const QByteArray rcpt = "RCPT TO:<" + recipient.toUtf8() + ">";
            Send(out, rcpt, QString::fromUtf8(rcpt));
            smtp_step = Step_Rcpt_To;
            break;
        }
        case Step_Rcpt_To:
            Send(out, "DATA", QStringLiteral("DATA"));
            smtp_step = Step_Data;
            break;
        case Step_Data:
            // Only the answer to the end of our message means the mail is taken; a "250" to
            // DATA itself is a server that will never see the message.
            if (!content_sent) {
                Fail(out, reply);
                return;
            }
            content_accepted = true;
            Send(out, "QUIT", QStringLiteral("QUIT"));
            smtp_step = Step_Quit;
            break;
        default:
            break;
        }
        return;
    }
    if (reply_code == QLatin1String("334")) {
        if (smtp_step == Step_Auth_Login && reply.contains(QLatin1String("VXNlc"))) {
            Send(out, user.toUtf8().toBase64(), QStringLiteral("(user name)"));
            return;
        }
        if (smtp_step == Step_Auth_Login && reply.contains(QLatin1String("UGFzc"))) {
            Send(out, password.toUtf8().toBase64(), QStringLiteral("(password)"));
            return;
        }
        if (smtp_step == Step_Auth_Plain) {
            const QByteArray plain =
                QByteArray(1, '\0') + user.toUtf8() + QByteArray(1, '\0') + password.toUtf8();
            Send(out, plain.toBase64(), QStringLiteral("(credentials)"));
            return;
        }
        if (smtp_step == Step_Auth_Cram) {
            cram_challenge = QByteArray::fromBase64(lastLine.section(QLatin1Char(' '), 1, 1).toLatin1());
            Send(out, Cram_Md5_Response(user, password, cram_challenge, &cram_digest),
                 QStringLiteral("(credentials)"));
            return;
        }
        Fail(out, reply);
        return;
    }
    if (reply_code == QLatin1String("235") && smtp_step >= Step_Auth_Login && smtp_step <= Step_Auth_Cram) {
        Send(out, mailFrom, QString::fromUtf8(mailFrom));
        smtp_step = Step_Mail_From;
        return;
    }
    // The message goes out once; a second go-ahead is an unexpected reply.
    if (reply_code == QLatin1String("354") && smtp_step == Step_Data && !content_sent) {
        out.send << content + "\r\n.\r\n";
        out.log << QStringLiteral("(message, %1 bytes)").arg(content.size());
        out.content_sent = true;
        content_sent = true;
        return;
    }
    // A "221" counts as success only as the answer to our QUIT, which follows the server's
    // acceptance of the message: a server that says goodbye earlier has not taken it.
    if (reply_code == QLatin1String("221") && smtp_step == Step_Quit && content_accepted) {
        result_code = 0;
        finished = true;
        out.close = true;
        return;
    }
    Fail(out, reply);
}

QByteArray Smtp_Dialogue::Cram_Md5_Response(const QString &user, const QString &password,
                                            const QByteArray &challenge, QByteArray *digest) {
    const QByteArray hex =
        QMessageAuthenticationCode::hash(challenge, password.toUtf8(), QCryptographicHash::Md5).toHex();
    if (digest)
        *digest = hex;
    return (user.toUtf8() + ' ' + hex).toBase64();
}

QString Smtp_Dialogue::Log_Text(const QString &text, const QString &secret) {
    const QString clean = Without_Secret(text, secret);
    if (clean.size() <= kMaxLogChars)
        return clean;
    return clean.left(kMaxLogChars) + QStringLiteral("... (%1 characters)").arg(clean.size());
}

QString Smtp_Dialogue::Without_Secret(const QString &text, const QString &secret) {
    if (secret.isEmpty())
        return text;
    QString clean = text;
    clean.replace(secret, QStringLiteral("********"));
    clean.replace(QString::fromLatin1(secret.toUtf8().toBase64()), QStringLiteral("********"));
    return clean;
}
