/*
 * Replaces Qt's message handler with one that writes each message as a single line to standard
 * error. Install finds out once whether that stream is the journal and keeps the answer in a
 * file-wide flag; writeLine hands the flag to Format, which depends on its arguments alone.
 */
#include "supervision/Service_Log.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <cstdio>
#include <sys/stat.h>

namespace {
bool toJournal = false;

void writeLine(QtMsgType type, const QMessageLogContext &, const QString &message) {
    const QByteArray line = Service_Log::Format(type, message, toJournal).toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
    // The line is flushed before this point, so the reason for a fatal end is not lost with the
    // process.
    if (type == QtFatalMsg)
        std::abort();
}
} // namespace

void Service_Log::Install(bool debug) {
    // Set before the handler is installed, so the first message already gets the right prefix.
    toJournal = Stderr_Is_Journal();
    if (!debug)
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    qInstallMessageHandler(writeLine);
}

QString Service_Log::Format(QtMsgType type, const QString &message, bool journal) {
    // sd-daemon priorities: 7 debug, 6 info, 4 warning, 3 error, 2 critical.
    int priority = 6;
    const char *word = "info";
    switch (type) {
    case QtDebugMsg:
        priority = 7;
        word = "debug";
        break;
    case QtInfoMsg:
        break;
    case QtWarningMsg:
        priority = 4;
        word = "warning";
        break;
    case QtCriticalMsg:
        priority = 3;
        word = "error";
        break;
    case QtFatalMsg:
        priority = 2;
        word = "fatal";
        break;
    }
    // A line break inside a message would start a line without a priority.
    QString text = message;
    text.replace('\n', ' ');
    // Also drops the space made from a final line break: "a\nb\n" becomes "a b".
    while (text.endsWith(' '))
        text.chop(1);
    // The text is inserted last or together with the word, so a %1 inside a message stays as it
    // is.
    return journal ? QStringLiteral("<%1>%2").arg(priority).arg(text)
                   : QStringLiteral("%1: %2").arg(QLatin1String(word), text);
}

bool Service_Log::Stderr_Is_Journal() {
    // JOURNAL_STREAM is "device:inode" of the stream; it is inherited, so compare with stderr.
    const QByteArray value = qgetenv("JOURNAL_STREAM");
    const int colon = value.indexOf(':');
    // Refuses a missing colon (-1) and an empty device part (0) alike.
    if (colon <= 0)
        return false;
    struct stat st {};
    if (::fstat(2, &st) != 0)
        return false;
    bool okDev = false, okIno = false;
    const qulonglong dev = value.left(colon).toULongLong(&okDev);
    const qulonglong ino = value.mid(colon + 1).toULongLong(&okIno);
    return okDev && okIno && dev == qulonglong(st.st_dev) && ino == qulonglong(st.st_ino);
}
