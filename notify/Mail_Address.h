#pragma once

#include <QString>

// An address goes verbatim into "MAIL FROM:<...>", "RCPT TO:<...>", the From/To header lines and
// the log. One with a line break, any other control character or an angle bracket could end
// that command or line early and start one of its own, so it is refused wherever an address is
// taken. An empty address has none of these and passes (the server judges it).
bool Is_Safe_Mail_Address(const QString &address);
// The address as a log line may show it: itself when safe, else a placeholder, since its text
// could forge lines of the log.
QString Mail_Address_For_Log(const QString &address);
