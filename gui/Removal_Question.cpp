/*
 * Composes the details of a removal question as "caption: value" lines in the chosen language,
 * joined by line breaks. Both public methods build on the same two helpers, so an unknown row
 * count looks the same in either.
 */
#include "gui/Removal_Question.h"

#include "base/Language_Text.h"

#include <QStringList>

namespace {
Language_Text::Triple ROOM = {"Room", "Stanza", "Raum"};
Language_Text::Triple DEVICE = {"Device", "Dispositivo", "Gerät"};
Language_Text::Triple DEVICES = {"Devices", "Dispositivi", "Geräte"};
Language_Text::Triple NONE = {"none", "nessuno", "keine"};
Language_Text::Triple ROWS = {"Stored rows", "Righe salvate", "Gespeicherte Zeilen"};

// Zero is a real count and shows as "0"; a negative one means unknown.
QString count(qint64 rows) {
    return rows < 0 ? QStringLiteral("?") : QString::number(rows);
}

QString line(Language_Text::Triple &caption, int language, const QString &value) {
    return Language_Text::Pick(caption, language) + QStringLiteral(": ") + value;
}
} // namespace

QString Removal_Question::Room_Details(int language, const QString &room, const QVector<Device> &devices) {
    QStringList names;
    qint64 total = 0;
    for (const Device &d : devices) {
        names << QStringLiteral("%1 (%2)").arg(d.name, count(d.rows));
        // One unknown count makes the whole total unknown, and it stays so: rows of 120, -1 and 5
        // give totals of 120, -1 and -1, shown as "?".
        total = total < 0 || d.rows < 0 ? -1 : total + d.rows;
    }
    return QStringList{
        line(ROOM, language, room),
        line(DEVICES, language,
             names.isEmpty() ? Language_Text::Pick(NONE, language) : names.join(QStringLiteral(", "))),
        line(ROWS, language, count(total))}
        .join(QLatin1Char('\n'));
}

QString Removal_Question::Device_Details(int language, const QString &room, const Device &device) {
    return QStringList{line(ROOM, language, room), line(DEVICE, language, device.name),
                       line(ROWS, language, count(device.rows))}
        .join(QLatin1Char('\n'));
}
