#pragma once

#include "base/Refrigerator_Record.h"

#include <QString>

// The configuration of one device, as a row of table Refrigerator holds it: what the
// administration dialogs show and edit and what a configuration carries.
struct Device_Entry {
    qint32 id = 0;
    QString name;
    QString description;
    QString ip_address;
    qint32 room_id = 0;
    qint32 model = 0;
    qint32 mb_address = 0;
    float high_limit = 0;
    float low_limit = 0;
    bool door_alarm = true;

    static Device_Entry From_Record(const Refrigerator_Record &r) {
        return Device_Entry{r.id,    r.name,       r.description, r.ip_address, r.room_id,
                            r.model, r.mb_address, r.high_limit,  r.low_limit,  r.door_alarm_enabled};
    }
    // A record with this configuration and nothing live.
    Refrigerator_Record To_Record() const {
        Refrigerator_Record r;
        r.id = id;
        r.name = name;
        r.description = description;
        r.ip_address = ip_address;
        r.room_id = room_id;
        r.model = model;
        r.mb_address = mb_address;
        r.high_limit = high_limit;
        r.low_limit = low_limit;
        r.door_alarm_enabled = door_alarm;
        return r;
    }
};
