#pragma once

#include <QString>
#include <array>

struct Refrigerator_Record;

// The device information panel as data: what every cell shows, in which style, and whether it is
// visible. The refresh changes a view in place because some cells keep what they showed before
// (a door code it does not know, the styles it does not touch, the cells of an unknown model).
struct Panel_View {
    enum Cell {
        PRIMARY,
        SECONDARY,
        IP_CAPTION,
        IP_VALUE,
        CONNECTION_CAPTION,
        CONNECTION_VALUE,
        SETPOINT_A_CAPTION,
        SETPOINT_A_VALUE,
        DOOR_A_CAPTION,
        DOOR_A_VALUE,
        HIGH_A_CAPTION,
        HIGH_A_VALUE,
        LOW_A_CAPTION,
        LOW_A_VALUE,
        SETPOINT_B_CAPTION,
        SETPOINT_B_VALUE,
        DOOR_B_CAPTION,
        DOOR_B_VALUE,
        HIGH_B_CAPTION,
        HIGH_B_VALUE,
        LOW_B_CAPTION,
        LOW_B_VALUE,
        MB_CAPTION,
        MB_VALUE,
        CELL_COUNT
    };
    struct Entry {
        QString text;
        QString style;
        bool visible = false;
    };
    std::array<Entry, CELL_COUNT> cells;

    // The device screen's header, which the panel refresh also sets.
    QString title;
    QString title_style;
    int dot_state = -1; // state whose dot is shown; -1 none yet
    QString from_text;
    QString to_text;

    Panel_View(); // the styles at start, everything hidden

    Entry &operator[](Cell c) { return cells[c]; }
    const Entry &operator[](Cell c) const { return cells[c]; }
};

// Styles of the panel.
namespace Panel_Style {
QString Caption();
QString Value(const QString &colour); // 10pt values: green #00C306, orange #C37B00, red #C30000, blue #0000C3
QString Reading(const QString &colour); // 16pt readings: #0000C3, #004A0A, #BD0B0B, #373737
QString Title(const QString &colour);   // 15pt title: #0000C3, or #373737 when off
} // namespace Panel_Style

// Refreshes the view for device d in the language given.
void Aggiorna_Pannello(Panel_View &view, const Refrigerator_Record &d, int language);
