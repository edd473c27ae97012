#include "supervision/Site_Lock.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

const char *const Site_Lock::kFileName = ".site.lock";

Site_Lock::Site_Lock(const QString &dataDir)
    : path(QDir(dataDir).absoluteFilePath(QLatin1String(kFileName))) {}

Site_Lock::~Site_Lock() {
    Release();
}

Site_Lock::Result Site_Lock::Take(const QString &program) {
    Release();
    holderProgram.clear();
    holderPid = 0;
    error.clear();
    const QByteArray name = QFile::encodeName(path);
    // Never follow a link planted in place of the file; the file is not emptied before the lock
    // is ours, since the holder's record is what the refused one reports.
    bool writable = true;
    int f = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (f < 0 && errno == EACCES) {
        // Another user's file (a service's site opened by hand): locking needs reading only.
        writable = false;
        f = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (f < 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return Result::Failed;
    }
    if (::flock(f, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        if (e == EWOULDBLOCK) {
            Read_Holder(f);
            ::close(f);
            return Result::Held_Elsewhere;
        }
        error = QString::fromLocal8Bit(std::strerror(e));
        ::close(f);
        return Result::Failed;
    }
    fd = f;
    if (writable) {
        const QByteArray record =
            program.toUtf8() + '\n' + QByteArray::number(QCoreApplication::applicationPid()) + '\n';
        if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, record.constData(), size_t(record.size()), 0) < 0)
            error = QString::fromLocal8Bit(std::strerror(errno)); // held all the same, only unnamed
    }
    return Result::Taken;
}

void Site_Lock::Release() {
    if (fd < 0)
        return;
    ::close(fd); // also lets go of the lock
    fd = -1;
}

void Site_Lock::Read_Holder(int readFd) {
    char buffer[512];
    const ssize_t n = ::pread(readFd, buffer, sizeof buffer, 0);
    if (n <= 0)
        return; // the holder has not written its name yet, or could not
    const QList<QByteArray> lines = QByteArray(buffer, int(n)).split('\n');
    if (lines.size() < 3)
        return; // cut short: a record is two whole lines
    bool ok = false;
    const qint64 pid = lines[1].toLongLong(&ok);
    if (!ok || pid <= 0)
        return;
    holderProgram = QString::fromUtf8(lines[0]).left(100);
    holderPid = pid;
}

QString Site_Lock::Refusal_Text(int languageIndex) const {
    const QString dir = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
    if (holderPid <= 0) {
        switch (languageIndex) {
        case 1:
            return QString::fromUtf8("Il sito in %1 è già supervisionato da un altro processo.").arg(dir);
        case 2:
            return QString::fromUtf8("Der Standort in %1 wird bereits von einem anderen Prozess überwacht.")
                .arg(dir);
        default:
            return QString("The site in %1 is already supervised by another process.").arg(dir);
        }
    }
    const QString pid = QString::number(holderPid);
    switch (languageIndex) {
    case 1:
        return QString::fromUtf8("Il sito in %1 è già supervisionato da %2 (PID %3).")
            .arg(dir, holderProgram, pid);
    case 2:
        return QString::fromUtf8("Der Standort in %1 wird bereits von %2 überwacht (PID %3).")
            .arg(dir, holderProgram, pid);
    default:
        return QString("The site in %1 is already supervised by %2 (PID %3).").arg(dir, holderProgram, pid);
    }
}

QString Site_Lock::Refusal_Title(int languageIndex) {
    switch (languageIndex) {
    case 1:
        return QString::fromUtf8("Sito già supervisionato");
    case 2:
        return QString::fromUtf8("Standort bereits überwacht");
    default:
        return QString("Site already supervised");
    }
}
