/*
 * Parses a typed address group by group and rebuilds it from the numbers, returning a null string
 * at the first failed check.
 */
#include "base/Ipv4_Text.h"

#include <QStringList>
#include <QVector>

QString Ipv4_Text::Normalised(const QString &text) {
    const QVector<QStringRef> groups = text.splitRef(QLatin1Char('.'));
    if (groups.size() != 4)
        return QString();
    QStringList parts;
    for (const QStringRef &g : groups) {
        // Three digits at most keep value below 1000; "1..2.3" splits into four groups and fails
        // on the empty one.
        if (g.isEmpty() || g.size() > 3)
            return QString();
        int value = 0;
        for (QChar c : g) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return QString();
            value = value * 10 + (c.unicode() - '0');
        }
        if (value > 255)
            return QString();
        parts.append(QString::number(value));
    }
    return parts.join(QLatin1Char('.'));
}
