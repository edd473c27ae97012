/*
 * Tells whether the program runs twice by collecting the process names under /proc into one text
 * and counting where the given name occurs in it. The calling process is in that text too, hence
 * the threshold of two.
 */
#include "supervision/Instance_Check.h"

#include <QDir>
#include <QFile>

QByteArray Instance_Check::Process_List() {
    QByteArray list;
    const QStringList pids = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        bool numeric = false;
        pid.toInt(&numeric);
        if (!numeric)
            continue;
        QFile comm("/proc/" + pid + "/comm");
        if (!comm.open(QIODevice::ReadOnly))
            continue; // the process ended while we looked
        list += comm.readAll().trimmed();
        list += '\n';
    }
    return list;
}

int Instance_Check::Count_Hits(const QByteArray &text, const QByteArray &name) {
    if (name.isEmpty())
        return 0;
    int hits = 0;
    int from = 0;
    for (;;) {
        const int at = text.indexOf(name, from);
        if (at < 0)
            return hits;
        ++hits;
        // Going on one byte later lets hits overlap: "aa" is found twice in "aaa".
        from = at + 1;
    }
}

bool Instance_Check::Another_Copy_Running(const QByteArray &name) {
    return Count_Hits(Process_List(), name) >= 2;
}
