/*
 * Keeps three parallel vectors in step by changing them together, and looks up devices and rooms
 * by linear search.
 */
#include "base/Device_Registry.h"

void Device_Registry::clear() {
    devices.clear();
    device_seen.clear();
    device_last_contact.clear();
}

void Device_Registry::append(const Refrigerator_Record &configured, qint64 nowSecs) {
    // Only the configuration is taken over; everything live starts empty.
    Refrigerator_Record r;
    r.id = configured.id;
    r.name = configured.name;
    r.description = configured.description;
    r.ip_address = configured.ip_address;
    r.room_id = configured.room_id;
    r.model = configured.model;
    r.mb_address = configured.mb_address;
    r.high_limit = configured.high_limit;
    r.low_limit = configured.low_limit;
    r.door_alarm_enabled = configured.door_alarm_enabled;
    devices.append(r);
    device_seen.append(true);
    device_last_contact.append(nowSecs);
}

void Device_Registry::remove_at(int i) {
    // The three removals must use the same valid i; skipping one would shift later devices against
    // their contact data.
    devices.remove(i);
    device_seen.remove(i);
    device_last_contact.remove(i);
}

int Device_Registry::index_of(qint32 id) const {
    for (int i = 0; i < devices.size(); ++i) {
        if (devices[i].id == id)
            return i;
    }
    return -1;
}

// Counts earlier devices sharing the room: with room IDs 1, 2, 1, 1, device 3 gets row 2. Above 0,
// i must be a valid index.
int Device_Registry::position_in_room(int i) const {
    int row = 0;
    for (int k = 0; k < i; ++k) {
        if (devices[k].room_id == devices[i].room_id)
            ++row;
    }
    return row;
}

QString Room_Name_Of(const QVector<Room_Entry> &rooms, qint32 roomId) {
    for (const Room_Entry &r : rooms) {
        if (r.id == roomId)
            return r.name;
    }
    return QString();
}

QHash<qint32, int> Build_Room_Position_Map(const QVector<Room_Entry> &rooms) {
    QHash<qint32, int> map;
    // insert replaces an existing key, so of two rooms with one ID the later position wins,
    // whereas Room_Name_Of returns the earlier room's name.
    for (int p = 0; p < rooms.size(); ++p)
        map.insert(rooms[p].id, p);
    return map;
}
