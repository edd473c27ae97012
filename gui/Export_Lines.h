#pragma once

#include "gui/Chart_Window.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class QTextStream;

// The text of the data and event exports: ";"-separated lines, each ending in a line feed.
namespace Export_Lines {

// What the header lines name.
struct Header {
    QString site_name;
    QDateTime now; // read once for the site line
    int model = 0;
    QString room_name;
    QString device_name;
    QString ip_address;
    int mb_address = 0;
    QDateTime window_start; // the chart window as last drawn
    QDateTime window_end;
};

// Site line, device line (none for an unknown model), period line and an empty line, each as the
// one field it is in the file.
QStringList Header_Lines(const Header &h, int language);

// Column heads and one row per plotted point, by model; nothing for an unknown model.
void Write_Data(QTextStream &out, int model, const Window_Points &points, int language);

// The event texts, newest first.
QStringList Newest_First(const QStringList &events);
// The lines of the event export: the event texts newest first, each as one field.
QStringList Event_Lines(const QStringList &events);

} // namespace Export_Lines
