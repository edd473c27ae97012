#pragma once

#include <QByteArray>
#include <QString>

// Writes a file the user asked for so that it is whole or not there: written beside the target
// and put in its place only when every byte went in. A write that fails (a full disk, a size
// limit) leaves no empty or cut file, and an older file of that name as it was.
class Whole_File {
public:
    // Empty when written; otherwise the system's reason.
    static QString Write(const QString &path, const QByteArray &bytes);
};
