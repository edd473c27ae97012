#include "notify/Report_File.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMarginsF>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

namespace {
QString copyDirectory;

// A stale file must never be mailed in place of the one that failed to come out.
bool removeOld(const QString &path) {
    return !QFileInfo::exists(path) || QFile::remove(path);
}
} // namespace

QString Report_File::File_Name(bool pdf) {
    return pdf ? QStringLiteral("report.pdf") : QStringLiteral("report.csv");
}

bool Report_File::Print_Pdf(const QString &html, const QString &path, const QString &title) {
    if (!removeOld(path))
        return false;
    // 72 dpi and margins in points: the page a PDF printer at printer resolution gives, byte for byte,
    // without the print module (which needs widgets).
    QPdfWriter writer(path);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setTitle(title);
    writer.setPageMargins(QMarginsF(5, 5, 5, 5), QPageLayout::Point);
    QTextDocument document;
    document.setHtml(html);
    document.print(&writer);
    return QFileInfo(path).isFile();
}

bool Report_File::Write_Csv(const QString &text, const QString &path) {
    if (!removeOld(path))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    const QByteArray bytes = text.toUtf8();
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

bool Report_File::Read_Back(const QString &path, QByteArray &bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    if (file.error() != QFileDevice::NoError || bytes.isEmpty())
        return false;
    if (!copyDirectory.isEmpty()) {
        QFile copy(QDir(copyDirectory).filePath(QFileInfo(path).fileName()));
        if (copy.open(QIODevice::WriteOnly | QIODevice::Truncate))
            copy.write(bytes);
    }
    return true;
}

void Report_File::Set_Copy_Directory(const QString &dir) {
    copyDirectory = dir;
}
