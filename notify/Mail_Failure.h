#pragma once

#include <QAbstractSocket>
#include <QString>

// Why a delivery failed, and how that is said to the user: what to check, with the server's or
// the socket's own words as detail.
namespace Mail_Failure {

enum Kind {
    None = 0,
    Connection_Refused, // nothing listens at the server's port
    Host_Not_Found,     // the server name does not resolve
    Connect_Timed_Out,  // no connection within the wait
    Server_Silent,      // connected, then no answer within the watchdog's time
    Tls_Refused,        // the TLS handshake failed (certificate, protocol) or STARTTLS was refused
    Connection_Lost,    // any other socket error during the conversation
    Starttls_Missing,   // STARTTLS chosen, the server does not offer it
    Auth_Missing,       // no login method we know is offered
    Login_Refused,      // the server refused the user name or the password
    Sender_Refused,     // refusal of MAIL FROM
    Recipient_Refused,  // refusal of RCPT TO
    Message_Refused,    // refusal of the message after its end of data
    Server_Refused,     // any other reply we did not expect
    Reply_Too_Long,     // a reply beyond what one reply may hold
    No_Address,         // the recipient is empty
    Unsafe_Address,     // the recipient could break a command line
    Unsafe_Sender,      // the sender (the SMTP user) could break a command line
    Needs_Smtputf8,     // a non-ASCII address and a server without SMTPUTF8
};

// A socket error as a failure; `encrypting`: the error came while TLS was being set up.
Kind From_Socket_Error(QAbstractSocket::SocketError error, bool encrypting);

// The sentence shown to the user in `language` (0 English, 1 Italian, 2 German). `server` is
// "host:port"; `detail` the server's reply or the socket's text; `address` the address concerned.
QString Text(Kind kind, int language, const QString &server, const QString &detail, const QString &address);

// True when every character of `address` is ASCII (else only a server with SMTPUTF8 takes it).
bool Is_Ascii(const QString &address);

} // namespace Mail_Failure
