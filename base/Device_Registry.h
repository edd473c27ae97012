#pragma once

#include "base/Refrigerator_Record.h"
#include "base/Room_Entry.h"

#include <QHash>
#include <QVector>

// The ordered devices plus the contact vectors that run beside them (same length, same order).
class Device_Registry {
public:
    QVector<Refrigerator_Record> devices;
    QVector<bool> device_seen;
    QVector<qint64> device_last_contact;

    int size() const { return devices.size(); }
    bool isEmpty() const { return devices.isEmpty(); }
    void clear();
    // Appends a freshly loaded device: no live state, seen, last contact = nowSecs.
    void append(const Refrigerator_Record &configured, qint64 nowSecs);
    // Removes entry i of the devices and of both contact vectors.
    void remove_at(int i);
    // Position of the device with this ID, or -1.
    int index_of(qint32 id) const;
    // Position of device i among the devices of its room (its row under the room in the tree).
    int position_in_room(int i) const;
    Refrigerator_Record &operator[](int i) { return devices[i]; }
    const Refrigerator_Record &operator[](int i) const { return devices[i]; }
};

// Name of the room with this ID, or empty when no room has it.
QString Room_Name_Of(const QVector<Room_Entry> &rooms, qint32 roomId);
// Room ID to position in the room list.
QHash<qint32, int> Build_Room_Position_Map(const QVector<Room_Entry> &rooms);
