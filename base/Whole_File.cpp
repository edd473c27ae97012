#include "base/Whole_File.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

QString Whole_File::Write(const QString &path, const QByteArray &bytes) {
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        // A folder or a device: nothing of ours could be left there, and a file written beside a
        // device must never be renamed over it.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return file.errorString();
        if (file.write(bytes) != bytes.size() || !file.flush())
            return file.errorString();
        return QString();
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    return QString();
}
