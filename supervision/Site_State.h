#pragma once

#include "base/Device_Registry.h"
#include "base/Room_Entry.h"
#include "supervision/Alarm_Book.h"
#include "supervision/Alarm_Evaluation.h"
#include "supervision/Alarm_Rules_Gate.h"
#include "supervision/Settings_Service.h"
#include "supervision/Site_Status.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <QVector>

// What the supervision knows of the site. Owned by the Supervisor, changed on the main thread
// only; the views read it and paint it.
struct Site_State {
    Settings_Service settings;
    Device_Registry registry;
    QVector<Room_Entry> rooms;
    QHash<qint32, int> room_positions; // room ID to position in `rooms`
    Site_Status status;
    QStringList mail_list; // texts for the next alarm mail, handed over at the end of a sweep
    QDateTime cycle_time;  // taken at every cycle tick: the time of every sample until the next
    QDate month_in_use;    // the month whose per-device tables are in use
    Register_Set register_choice = Register_Set::None; // shared by all direct devices
    // A view shows each device's chart series and event list. Without one (the service) they are
    // not kept: the readings and events still go to the database, and a long run does not grow.
    bool view_history = true;
    Alarm_Rules_Gate alarm_rules; // the rules of every device, and their counts
    Alarm_Book alarm_book;        // the open alarms

    int language() const { return settings.language_index; }
    // The rooms as the file now holds them, and their positions.
    void Set_Rooms(const QVector<Room_Entry> &list) {
        rooms = list;
        room_positions = Build_Room_Position_Map(rooms);
    }
};
