#pragma once

#include "gui/MainWindow.h"

#include <QTreeWidget>
#include <qcustomplot.h>

// Fills a main window's rooms, devices and tree by hand, as loading them from the database does.
namespace Screen_Fixture {

inline void Add_Room(MainWindow &w, qint32 id, const QString &name) {
    w.Supervision().Data().rooms.append(Room_Entry{id, name, 3});
    w.Supervision().Data().room_positions = Build_Room_Position_Map(w.Supervision().Data().rooms);
    auto *item = new QTreeWidgetItem(QStringList{name});
    w.TREE->addTopLevelItem(item);
}

// Appends the device to the registry and its row under its room; returns its registry index.
inline int Add_Device(MainWindow &w, const Refrigerator_Record &d) {
    w.Supervision().Data().registry.append(d, 0);
    const int i = w.Supervision().Data().registry.size() - 1;
    w.Supervision().Data().registry[i] = d; // live values too, as the data handlers would have left them
    for (int r = 0; r < w.Supervision().Data().rooms.size(); ++r) {
        if (w.Supervision().Data().rooms[r].id != d.room_id)
            continue;
        const QString model =
            d.model >= 0 && d.model < w.Nomi_Modello.size() ? w.Nomi_Modello[d.model] : QString();
        w.TREE->topLevelItem(r)->addChild(new QTreeWidgetItem(QStringList{d.name, d.description, model}));
    }
    return i;
}

// Chart series of one point a minute over the twelve hours up to `now`: A at 4.0 to 4.6 with the
// door open every tenth minute, B at -16.0 to -16.4 with its door open five minutes later.
inline void Add_Twelve_Hours(Refrigerator_Record &r, const QDateTime &now) {
    const qint64 end = now.toSecsSinceEpoch();
    for (int k = 720; k >= 0; --k) {
        const qint64 t = end - 60 * k;
        r.chart_temp_a.append(t, 4 + (k % 7) * 0.1);
        r.chart_door_a.append(t, k % 10 == 0 ? 1 : 0);
        r.chart_temp_b.append(t, -16 - (k % 5) * 0.1);
        r.chart_door_b.append(t, k % 10 == 5 ? 1 : 0);
    }
}

inline Refrigerator_Record Device(const QString &name, qint32 room, int model, int status) {
    Refrigerator_Record d;
    d.name = name;
    d.description = "desc " + name;
    d.ip_address = "127.0.0.1";
    d.room_id = room;
    d.model = model;
    d.status = d.status_a = status;
    d.status_b = model == 1 || model == 2 ? status : 0;
    return d;
}

// The names of a chart's legend entries, in their order.
inline QStringList Legend_Names(QCustomPlot *p) {
    QStringList names;
    for (int i = 0; i < p->legend->itemCount(); ++i)
        if (auto *item = qobject_cast<QCPPlottableLegendItem *>(p->legend->item(i)))
            names << item->plottable()->name();
    return names;
}

// The tree as text: each room's name, then "  name|description|model" per device row.
inline QStringList Tree_Rows(QTreeWidget *tree) {
    QStringList out;
    for (int r = 0; r < tree->topLevelItemCount(); ++r) {
        QTreeWidgetItem *room = tree->topLevelItem(r);
        out << room->text(0);
        for (int c = 0; c < room->childCount(); ++c)
            out << "  " + room->child(c)->text(0) + "|" + room->child(c)->text(1) + "|" +
                       room->child(c)->text(2);
    }
    return out;
}

} // namespace Screen_Fixture
