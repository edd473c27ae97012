/*
 * Turns the reason a mail could not be sent into one sentence for the user in English, Italian or
 * German. From_Socket_Error reduces a socket error to a Kind; Text finds the three texts of a
 * Kind, picks the language and fills in server, detail and address. The texts are constants and
 * nothing is remembered between calls. A new Kind needs its texts here and a case in Text, or the
 * user sees the bare detail.
 */
#include "notify/Mail_Failure.h"

namespace {
// English, Italian, German.
using Triple = const char *const[3];
// An index outside 0 to 2 falls back to English instead of reading past the array. The texts hold
// umlauts and accents, so this file must stay UTF-8 for fromUtf8 to read them.
QString Pick(Triple &texts, int language) {
    return QString::fromUtf8(texts[language >= 0 && language <= 2 ? language : 0]);
}

// %1 server ("host:port"), %2 detail, %3 address.
Triple CONNECTION_REFUSED = {"Connection refused by %1 - check the server name and the port",
                             "Connessione rifiutata da %1 - controllare il nome del server e la porta",
                             "Verbindung von %1 abgelehnt - Servernamen und Port prüfen"};
// The order within a triple is the language index, and the translations should use the same
// markers, or a language would lose a piece of information.
Triple HOST_NOT_FOUND = {"Server not found: %1 - check the server name",
                         "Server non trovato: %1 - controllare il nome del server",
                         "Server nicht gefunden: %1 - Servernamen prüfen"};
Triple CONNECT_TIMED_OUT = {"Timed out connecting to %1 - check the server name, the port and the network",
                            "Tempo scaduto per la connessione a %1 - controllare server, porta e rete",
                            "Zeitüberschreitung beim Verbinden mit %1 - Server, Port und Netzwerk prüfen"};
// From_Socket_Error never gives this kind: it reports every socket timeout as a failed connect.
// Code that waits for a reply has to choose this kind itself.
Triple SERVER_SILENT = {"Timed out: %1 stopped answering", "Tempo scaduto: %1 non risponde più",
                        "Zeitüberschreitung: %1 antwortet nicht mehr"};
// Shows the detail but not the server, so the caller has to pass the TLS error's own words for the
// sentence to say anything specific.
Triple TLS_REFUSED = {"TLS refused: %2 - check the connection type and the server's certificate",
                      "TLS rifiutato: %2 - controllare il tipo di connessione e il certificato del server",
                      "TLS abgelehnt: %2 - Verbindungstyp und Zertifikat des Servers prüfen"};
Triple CONNECTION_LOST = {"Connection to %1 lost: %2", "Connessione a %1 persa: %2",
                          "Verbindung zu %1 verloren: %2"};
Triple STARTTLS_MISSING = {"STARTTLS not Supported by %1 - choose another connection type",
                           "STARTTLS non supportato da %1 - scegliere un altro tipo di connessione",
                           "STARTTLS wird von %1 nicht unterstützt - anderen Verbindungstyp wählen"};
Triple AUTH_MISSING = {"AUTH Service not Supported: %1 offers none of LOGIN, PLAIN, CRAM-MD5",
                       "Servizio AUTH non supportato: %1 non offre LOGIN, PLAIN o CRAM-MD5",
                       "AUTH-Dienst nicht unterstützt: %1 bietet weder LOGIN noch PLAIN noch CRAM-MD5"};
// The detail stands in brackets here and in the refusals below; an empty one would leave "()" in
// the sentence.
Triple LOGIN_REFUSED = {"Login refused - check the user name and the password (%2)",
                        "Accesso rifiutato - controllare nome utente e password (%2)",
                        "Anmeldung abgelehnt - Benutzername und Passwort prüfen (%2)"};
Triple SENDER_REFUSED = {"Sender %3 refused by the server (%2)", "Mittente %3 rifiutato dal server (%2)",
                         "Absender %3 vom Server abgelehnt (%2)"};
Triple RECIPIENT_REFUSED = {"Recipient %3 refused by the server (%2)",
                            "Destinatario %3 rifiutato dal server (%2)",
                            "Empfänger %3 vom Server abgelehnt (%2)"};
Triple MESSAGE_REFUSED = {"Message refused by the server (%2)", "Messaggio rifiutato dal server (%2)",
                          "Nachricht vom Server abgelehnt (%2)"};
Triple SERVER_REFUSED = {"Unexpected reply from the server: %2", "Risposta inattesa del server: %2",
                         "Unerwartete Antwort des Servers: %2"};
// Without markers, the server, detail and address given to Text are ignored; the same holds for
// the three address texts that follow.
Triple REPLY_TOO_LONG = {"Server reply too long", "Risposta del server troppo lunga",
                         "Serverantwort zu lang"};
Triple NO_ADDRESS = {"No e-mail address given", "Nessun indirizzo e-mail indicato",
                     "Keine E-Mail-Adresse angegeben"};
Triple UNSAFE_ADDRESS = {"Invalid e-mail address", "Indirizzo e-mail non valido", "Ungültige E-Mail-Adresse"};
Triple UNSAFE_SENDER = {"Invalid sender address", "Indirizzo del mittente non valido",
                        "Ungültige Absenderadresse"};
// Uses the server and the address but not the detail, so a detail passed with this kind is not
// shown.
Triple NEEDS_SMTPUTF8 = {"%1 does not accept addresses with non-ASCII characters (no SMTPUTF8): %3",
                         "%1 non accetta indirizzi con caratteri non ASCII (manca SMTPUTF8): %3",
                         "%1 akzeptiert keine Adressen mit Nicht-ASCII-Zeichen (kein SMTPUTF8): %3"};
} // namespace

// `encrypting` says whether the TLS handshake was under way when the error came. It matters only
// for errors without a case of their own; a refused connection or an unknown host keeps its kind
// either way.
Mail_Failure::Kind Mail_Failure::From_Socket_Error(QAbstractSocket::SocketError error, bool encrypting) {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return Connection_Refused;
    case QAbstractSocket::HostNotFoundError:
        return Host_Not_Found;
    // Taken as a timeout while connecting, so the user is told to check server, port and network.
    case QAbstractSocket::SocketTimeoutError:
        return Connect_Timed_Out;
    // These three come from the TLS layer itself, so they count as a TLS refusal whatever
    // `encrypting` says.
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return Tls_Refused;
    // A remote close, for example, gives Tls_Refused during the handshake and Connection_Lost at
    // any other time.
    default:
        // A server that hangs up in the middle of the handshake refuses TLS as well.
        return encrypting ? Tls_Refused : Connection_Lost;
    }
}

// The switch finds the texts, Pick the language, and the loop fills in the markers. Callers need
// to pass only what the kind's pattern uses, since an argument without a marker is left out.
QString Mail_Failure::Text(Kind kind, int language, const QString &server, const QString &detail,
                           const QString &address) {
    Triple *texts = nullptr;
    // There is no default on purpose of the fallback below: a kind without a case leaves `texts`
    // null, and compilers can warn about a missing enumerator.
    switch (kind) {
    case None:
        return QString();
    case Connection_Refused:
        texts = &CONNECTION_REFUSED;
        break;
    case Host_Not_Found:
        texts = &HOST_NOT_FOUND;
        break;
    case Connect_Timed_Out:
        texts = &CONNECT_TIMED_OUT;
        break;
    case Server_Silent:
        texts = &SERVER_SILENT;
        break;
    case Tls_Refused:
        texts = &TLS_REFUSED;
        break;
    case Connection_Lost:
        texts = &CONNECTION_LOST;
        break;
    case Starttls_Missing:
        texts = &STARTTLS_MISSING;
        break;
    case Auth_Missing:
        texts = &AUTH_MISSING;
        break;
    case Login_Refused:
        texts = &LOGIN_REFUSED;
        break;
    case Sender_Refused:
        texts = &SENDER_REFUSED;
        break;
    case Recipient_Refused:
        texts = &RECIPIENT_REFUSED;
        break;
    case Message_Refused:
        texts = &MESSAGE_REFUSED;
        break;
    case Server_Refused:
        texts = &SERVER_REFUSED;
        break;
    case Reply_Too_Long:
        texts = &REPLY_TOO_LONG;
        break;
    case No_Address:
        texts = &NO_ADDRESS;
        break;
    case Unsafe_Address:
        texts = &UNSAFE_ADDRESS;
        break;
    case Unsafe_Sender:
        texts = &UNSAFE_SENDER;
        break;
    case Needs_Smtputf8:
        texts = &NEEDS_SMTPUTF8;
        break;
    }
    // A kind without texts still tells the user something, namely the bare detail.
    if (!texts)
        return detail;
    // One pass over the markers, so a % in the server's words is never taken for one of ours.
    const QString pattern = Pick(*texts, language);
    QString out;
    for (int i = 0; i < pattern.size(); ++i) {
        if (pattern.at(i) == QLatin1Char('%') && i + 1 < pattern.size()) {
            const QChar n = pattern.at(i + 1);
            if (n == QLatin1Char('1') || n == QLatin1Char('2') || n == QLatin1Char('3')) {
                // The argument goes straight to the output and is not scanned again. With server
                // "mail:25" and detail "reset %1", "Connection to %1 lost: %2" becomes "Connection
                // to mail:25 lost: reset %1"; chained QString::arg calls could have replaced that
                // last %1 as well.
                out += n == QLatin1Char('1') ? server : n == QLatin1Char('2') ? detail : address;
                // Steps over the digit; the loop's own ++i then passes the marker's other
                // character.
                ++i;
                continue;
            }
        }
        // Reached by ordinary characters and also by a "%" that ends the pattern or has no 1, 2 or
        // 3 after it; such a "%" is copied as it is.
        out += pattern.at(i);
    }
    return out;
}

// Tests UTF-16 units, and both halves of a surrogate pair lie above 0x7f, so characters outside
// the basic plane are found too. An empty address counts as ASCII, and so do control characters,
// so this does not replace Is_Safe_Mail_Address.
bool Mail_Failure::Is_Ascii(const QString &address) {
    for (const QChar c : address) {
        if (c.unicode() > 0x7f)
            return false;
    }
    return true;
}
