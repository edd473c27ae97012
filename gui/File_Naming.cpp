#include "gui/File_Naming.h"

#include <QFileInfo>

namespace File_Naming {

namespace {
QString safe(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const bool bad = c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
                         QStringLiteral("/\\:*?\"<>|").contains(c);
        out += bad ? QChar('_') : c;
    }
    out = out.simplified();
    while (out.startsWith('.'))
        out[0] = '_';
    return out;
}
} // namespace

QString Proposed(const QString &device, const QString &kind, const QDateTime &from, const QDateTime &to,
                 const QString &extension) {
    QString name = safe(device);
    if (name.isEmpty())
        name = QStringLiteral("_");
    if (!kind.isEmpty())
        name += ' ' + safe(kind);
    if (from.isValid() && to.isValid())
        name += ' ' + from.toString("yyyy-MM-dd HH.mm") + " - " + to.toString("yyyy-MM-dd HH.mm");
    return name + '.' + extension;
}

QString With_Extension(const QString &name, const QString &extension) {
    // A name that is there already is the target the user picked (the file dialog asked before
    // replacing it); a device or folder must not become another path.
    if (name.isEmpty() || QFileInfo::exists(name))
        return name;
    const QString last = QFileInfo(name).fileName();
    // "report." or ".hidden" has no extension of its own.
    const int dot = last.lastIndexOf('.');
    if (dot > 0 && dot < last.size() - 1)
        return name;
    if (last.endsWith('.'))
        return name + extension;
    return name + '.' + extension;
}

} // namespace File_Naming
