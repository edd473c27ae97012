/*
 * Leads one mail through SMTP, from the server's greeting to the answer to QUIT, without touching
 * a socket. Start loads the mail and clears the state; Feed then cuts received bytes into complete
 * replies, and Handle_Reply picks the next command from the reply code and smtp_step. What the
 * caller must write, log or do to the connection comes back in an Output. With STARTTLS, the
 * caller does the handshake when start_tls is set and then calls Encrypted, which resumes the
 * dialogue. A failure passes through Fail, which ends the conversation.
 */
#include "notify/Smtp_Dialogue.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

// Resets the whole state, so one object can carry several conversations in turn. It sends nothing:
// the server speaks first, and its "220" brings out the EHLO.
void Smtp_Dialogue::Start(int type, const QString &name, const QString &user_name, const QString &secret,
                          const QString &to, const QByteArray &message, const QByteArray &message_7bit) {
    connection_type = type;
    client_name = name;
    user = user_name;
    password = secret;
    recipient = to;
    content = message;
    // Without a separate 7-bit form the message is 7-bit already, so both variants are the same
    // bytes.
    content_7bit = message_7bit.isEmpty() ? message : message_7bit;
    needs_smtputf8 = !Mail_Failure::Is_Ascii(user) || !Mail_Failure::Is_Ascii(recipient);
    failure = Mail_Failure::None;
    offers_8bitmime = offers_smtputf8 = false;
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

// Bytes of an unfinished line wait in `pending`, and lines of an unfinished reply in
// `reply_lines`, until a later call completes them. Once the conversation is over, input is
// ignored.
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
        // Leaves the loop with the counters as they are, so that the same test after the loop
        // reports the failure.
        if (reply_bytes > kMaxReplyBytes || reply_lines.size() >= kMaxReplyLines)
            break;
        if (line.endsWith('\r'))
            line.chop(1);
        // The line ends at its first NUL, for the log and for the reply alike.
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
        // The limits apply to one reply, not to the conversation, so the count restarts here.
        reply_bytes = 0;
        Handle_Reply(reply, out);
        if (out.start_tls || out.content_sent) {
            // Whatever came with the go-ahead for TLS is not the encrypted server's word, and
            // whatever came with the one for the message cannot be the answer to it.
            pending.clear();
            break;
        }
    }
    // Also counts a line that has no end yet, so a server that never sends a line break cannot
    // grow the buffer without limit. 65536 bytes still pass, one more fails; a reply may have 256
    // lines if the last of them completes it.
    if (!finished &&
        (reply_bytes + pending.size() > kMaxReplyBytes || reply_lines.size() >= kMaxReplyLines)) {
        pending.clear();
        reply_lines.clear();
        Fail(out, QStringLiteral("Server reply too long"), false, Mail_Failure::Reply_Too_Long);
    }
    return out;
}

// After the handshake the server sends no new greeting, so the client goes first with a second
// EHLO. The step stays Step_Starttls; tls_done is what tells the reply to this EHLO from the reply
// to STARTTLS.
Smtp_Dialogue::Output Smtp_Dialogue::Encrypted() {
    Output out;
    if (!finished && smtp_step == Step_Starttls && connection_type == 2) {
        tls_done = true;
        const QByteArray ehlo = "EHLO " + client_name.toUtf8();
        Send(out, ehlo, QString::fromUtf8(ehlo));
    }
    return out;
}

// Command and log line are separate arguments so that a caller can log a placeholder for
// credentials. Adding both here keeps the two lists in step.
void Smtp_Dialogue::Send(Output &out, const QByteArray &line, const QString &log) {
    out.send << line + "\r\n";
    out.log << log;
}

void Smtp_Dialogue::Fail(Output &out, const QString &text, bool fromServer, Mail_Failure::Kind kind) {
    // Only the server's words can echo a credential; masking our own texts would reveal it.
    error_text = fromServer ? Without_Secret(text, password) : text;
    failure = kind;
    result_code = 1;
    finished = true;
    out.close = true;
}

// The same reply means different things by step: a "550" after RCPT TO is a refused recipient,
// after the message a refused message. Steps with two phases need a flag as well: tls_done for
// STARTTLS, content_sent for DATA.
void Smtp_Dialogue::Fail_Reply(Output &out, const QString &reply) {
    Mail_Failure::Kind kind = Mail_Failure::Server_Refused;
    switch (smtp_step) {
    case Step_Auth_Login:
    case Step_Auth_Plain:
    case Step_Auth_Cram:
        kind = Mail_Failure::Login_Refused;
        break;
    case Step_Starttls:
        kind = tls_done ? Mail_Failure::Server_Refused : Mail_Failure::Tls_Refused;
        break;
    case Step_Mail_From:
        kind = Mail_Failure::Sender_Refused;
        break;
    case Step_Rcpt_To:
        kind = Mail_Failure::Recipient_Refused;
        break;
    case Step_Data:
        kind = content_sent ? Mail_Failure::Message_Refused : Mail_Failure::Server_Refused;
        break;
    default:
        break;
    }
    Fail(out, reply, true, kind);
}

// Runs for each EHLO reply whose offers count and clears the earlier ones first.
bool Smtp_Dialogue::Take_Extensions(const QString &reply, Output &out) {
    // The first line greets; each further line names one extension, its parameters after a blank.
    offers_8bitmime = offers_smtputf8 = false;
    const QStringList lines = reply.split(QLatin1Char('\n'));
    for (int i = 1; i < lines.size(); ++i) {
        // Skips the code and its separator, four characters, and ignores case: "250-8bitmime"
        // gives "8BITMIME".
        const QString keyword = lines.at(i).mid(4).section(QLatin1Char(' '), 0, 0).toUpper();
        if (keyword == QLatin1String("8BITMIME"))
            offers_8bitmime = true;
        else if (keyword == QLatin1String("SMTPUTF8"))
            offers_smtputf8 = true;
    }
    if (needs_smtputf8 && !offers_smtputf8) {
        Fail(out, QStringLiteral("SMTPUTF8 not Supported"), false, Mail_Failure::Needs_Smtputf8);
        return false;
    }
    return true;
}

// The login name also serves as the sender's address. BODY=8BITMIME hangs on the same flag that
// later selects the 8-bit content, so the announcement matches what is sent.
void Smtp_Dialogue::Send_Mail_From(Output &out) {
    QByteArray line = "MAIL FROM:<" + user.toUtf8() + ">";
    if (offers_8bitmime)
        line += " BODY=8BITMIME";
    if (needs_smtputf8)
        line += " SMTPUTF8";
    Send(out, line, QString::fromUtf8(line));
    smtp_step = Step_Mail_From;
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
        Fail(out, QStringLiteral("AUTH Service not Supported"), false, Mail_Failure::Auth_Missing);
    }
}

void Smtp_Dialogue::Handle_Reply(const QString &reply, Output &out) {
    last_reply = reply;
    const QString lastLine = reply.section(QLatin1Char('\n'), -1);
    // In a reply of several lines the last one supplies the code.
    reply_code = lastLine.left(3);

    if (reply_code == QLatin1String("220")) {
        // EHLO does not advance the step, so Step_Connected covers both the greeting and the EHLO
        // reply; "220" and "250" tell them apart. A "220" at another point is ignored.
        if (smtp_step == Step_Connected) {
            const QByteArray ehlo = "EHLO " + client_name.toUtf8();
            Send(out, ehlo, QString::fromUtf8(ehlo));
        } else if (smtp_step == Step_Starttls && !tls_done) {
            // Nothing is sent here: the next bytes on the connection must belong to the handshake.
            out.start_tls = true;
        }
        return;
    }
    if (reply_code == QLatin1String("250")) {
        switch (smtp_step) {
        case Step_Connected:
            if (connection_type == 0) {
                if (Take_Extensions(reply, out))
                    Send_Mail_From(out);
            } else if (connection_type == 1) {
                if (Take_Extensions(reply, out))
                    Choose_Auth(reply, out);
            } else if (connection_type == 2) {
                // What counts is offered after the handshake.
                if (reply.contains(QLatin1String("STARTTLS"))) {
                    Send(out, "STARTTLS", QStringLiteral("STARTTLS"));
                    smtp_step = Step_Starttls;
                } else {
                    Fail(out, QStringLiteral("STARTTLS not Supported"), false,
                         Mail_Failure::Starttls_Missing);
                }
            }
            break;
        case Step_Starttls:
            // The reply to the second EHLO; credentials only ever travel encrypted.
            if (connection_type == 2) {
                if (!tls_done)
                    Fail_Reply(out, reply);
                else if (Take_Extensions(reply, out))
                    Choose_Auth(reply, out);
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
                Fail_Reply(out, reply);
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
        // The prompt's text decides the answer, not its position, so the server may ask for name
        // and password in either order. A prompt that matches neither ends as a refused login.
        if (smtp_step == Step_Auth_Login && reply.contains(QLatin1String("VXNlc"))) {
            Send(out, user.toUtf8().toBase64(), QStringLiteral("(user name)"));
            return;
        }
        if (smtp_step == Step_Auth_Login && reply.contains(QLatin1String("UGFzc"))) {
            Send(out, password.toUtf8().toBase64(), QStringLiteral("(password)"));
            return;
        }
        if (smtp_step == Step_Auth_Plain) {
            // An empty first field, the user name and the password, with a NUL before each of the
            // last two: a 3-byte name and a 2-byte password make 1 + 3 + 1 + 2 = 7 bytes. The NULs
            // are built by length because a C string would end at them.
            const QByteArray plain =
                QByteArray(1, '\0') + user.toUtf8() + QByteArray(1, '\0') + password.toUtf8();
            Send(out, plain.toBase64(), QStringLiteral("(credentials)"));
            return;
        }
        if (smtp_step == Step_Auth_Cram) {
            // The challenge is the second blank-separated field of the line, after the code.
            cram_challenge = QByteArray::fromBase64(lastLine.section(QLatin1Char(' '), 1, 1).toLatin1());
            Send(out, Cram_Md5_Response(user, password, cram_challenge, &cram_digest),
                 QStringLiteral("(credentials)"));
            return;
        }
        Fail_Reply(out, reply);
        return;
    }
    // The range test relies on the three login steps being neighbours in the enum, 2 to 4; a new
    // login step must be placed among them.
    if (reply_code == QLatin1String("235") && smtp_step >= Step_Auth_Login && smtp_step <= Step_Auth_Cram) {
        Send_Mail_From(out);
        return;
    }
    // The message goes out once; a second go-ahead is an unexpected reply.
    if (reply_code == QLatin1String("354") && smtp_step == Step_Data && !content_sent) {
        const QByteArray &message = offers_8bitmime ? content : content_7bit;
        // The line with a single dot ends the data. The log names the size without these 5 bytes:
        // a message of 1000 bytes logs 1000 while 1005 go out.
        out.send << message + "\r\n.\r\n";
        out.log << QStringLiteral("(message, %1 bytes)").arg(message.size());
        // The flag in `out` makes Feed stop and drop the rest of this read; the member lets a
        // later "250" count as acceptance.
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
    // Whatever no branch above has taken ends the conversation, with temporary and permanent
    // refusals treated alike.
    Fail_Reply(out, reply);
}

// The password is the key and the decoded challenge the text. The digest is 16 bytes, so 32 hex
// digits: a 3-byte user name gives 3 + 1 + 32 = 36 bytes, 48 characters in base64.
QByteArray Smtp_Dialogue::Cram_Md5_Response(const QString &user, const QString &password,
                                            const QByteArray &challenge, QByteArray *digest) {
    const QByteArray hex =
        QMessageAuthenticationCode::hash(challenge, password.toUtf8(), QCryptographicHash::Md5).toHex();
    if (digest)
        *digest = hex;
    return (user.toUtf8() + ' ' + hex).toBase64();
}

QString Smtp_Dialogue::Log_Text(const QString &text, const QString &secret) {
    // Masking comes before cutting: a password cut in two at the limit would no longer match and
    // its first part would stay in the log.
    const QString clean = Without_Secret(text, secret);
    if (clean.size() <= kMaxLogChars)
        return clean;
    // The number is the length of the masked text: 450 characters give the first 300 and "... (450
    // characters)".
    return clean.left(kMaxLogChars) + QStringLiteral("... (%1 characters)").arg(clean.size());
}

QString Smtp_Dialogue::Without_Secret(const QString &text, const QString &secret) {
    // Replacing an empty string would insert the mask between all characters.
    if (secret.isEmpty())
        return text;
    QString clean = text;
    clean.replace(secret, QStringLiteral("********"));
    // The base64 form is what AUTH LOGIN sends, so a server that echoes its input would return the
    // password in this shape.
    clean.replace(QString::fromLatin1(secret.toUtf8().toBase64()), QStringLiteral("********"));
    return clean;
}
