#pragma once

#include <QDateTime>
#include <QString>

// What printing the device screen decides without a printer.
namespace Print_Rules {

// Longer chart windows (about 23 days) are refused.
constexpr double Longest_Window = 2000000;
inline bool Window_Printable(double seconds) {
    return seconds <= Longest_Window;
}

// The header line of the page: room, device, the chart window and the time of printing.
QString Header(const QString &room, const QString &device, const QDateTime &start, const QDateTime &end,
               const QDateTime &printed, int language);

} // namespace Print_Rules
