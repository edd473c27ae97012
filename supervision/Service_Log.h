#pragma once

#include <QString>
#include <QtGlobal>

// Where the service's lines go: standard error, one line per message. The program's own debug
// lines (the default category's qDebug) stay off unless asked for; information, warnings and
// failures are always written. Under the service manager the journal gets each line's priority.
class Service_Log {
public:
    // `debug`: also the debug lines. QT_LOGGING_RULES still has the last word, as everywhere in Qt.
    static void Install(bool debug);
    // The line as written, without its end of line: "<6>text" for the journal, "info: text" else.
    static QString Format(QtMsgType type, const QString &message, bool journal);
    // True when standard error is the journal's stream that the service manager handed over.
    static bool Stderr_Is_Journal();
};
