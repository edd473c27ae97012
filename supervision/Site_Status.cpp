/*
 * Reduces the device states to one state per room and to site-wide alarm and sound flags, then
 * turns those flags into play and stop commands. Compute has to run before Apply_Sound, which acts
 * on the flags as it finds them.
 */
#include "supervision/Site_Status.h"

// Starting from off, devices that are normal, not connected and normal again give normal, not
// connected, not connected.
int Site_Status::Room_State_After(int room, int device) {
    switch (device) {
    case STATE_NORMAL:
        return (room == STATE_NORMAL || room == STATE_OFF) ? STATE_NORMAL : room;
    case STATE_ALARM:
        return STATE_ALARM;
    case STATE_NOT_CONNECTED:
        return room == STATE_ALARM ? STATE_ALARM : STATE_NOT_CONNECTED;
    default: // off, or a code the overview does not know
        return room;
    }
}

void Site_Status::Compute(const Device_Registry &registry, QVector<Room_Entry> &rooms) {
    bool alarm = false;
    for (Room_Entry &room : rooms) {
        int state = STATE_OFF;
        for (const Refrigerator_Record &d : registry.devices) {
            if (d.room_id == room.id)
                state = Room_State_After(state, d.status);
        }
        room.state = state;
    }
    bool sound = false;
    for (const Refrigerator_Record &d : registry.devices) {
        alarm = alarm || d.status == STATE_ALARM;
        // A quiet device still keeps alarm_active set; it only stops asking for the sound.
        sound = sound || (d.status == STATE_ALARM && !quiet_devices.contains(d.id));
    }
    alarm_active = alarm;
    sound_wanted = sound;
    if (!alarm)
        sound_silenced = false;
}

void Site_Status::Apply_Sound(bool soundActive) {
    Trigger(soundActive);
    if (!sound_wanted && sound.Playing())
        sound.Send(Sound_Control::Stop);
}

void Site_Status::Trigger(bool soundActive) {
    if (sound_wanted && !sound_silenced && soundActive && sound.Present() && !sound.Playing())
        sound.Send(Sound_Control::Play);
}

void Site_Status::Silence() {
    if (!sound_wanted)
        return;
    sound_silenced = true;
    sound.Send(Sound_Control::Stop);
}

// Sends no stop command and leaves quiet_devices as it is.
void Site_Status::Clear() {
    alarm_active = false;
    sound_wanted = false;
    sound_silenced = false;
}
