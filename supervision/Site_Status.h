#pragma once

#include "base/Device_Registry.h"
#include "base/Room_Entry.h"
#include "supervision/Sound_Control.h"

#include <QSet>
#include <QVector>

// The site's state as every view shows it, computed once at the end of each sweep: each room's
// state from its devices, whether any device is in alarm, and whether the alarm sound is wanted.
// Also the sound trigger and the silencing, which act on the sound through `sound`.
class Site_Status {
public:
    bool alarm_active = false;   // some device has status 2
    bool sound_wanted = false;   // the alarm wants the sound
    bool sound_silenced = false; // the user silenced it; a new alarm clears it
    QSet<qint32> quiet_devices;  // devices whose every active alarm is acknowledged: no sound
    Sound_Control sound;

    // The room's state after one more device: alarm beats not connected beats normal beats off.
    static int Room_State_After(int roomState, int deviceStatus);

    // Room states into `rooms`, the alarm and sound flags from every device (one without a known
    // room alerts too). No alarm also ends a silencing.
    void Compute(const Device_Registry &registry, QVector<Room_Entry> &rooms);
    // The sound commands that follow a computed status: play when wanted (see Trigger), stop a
    // playing tone that is no longer wanted.
    void Apply_Sound(bool soundActive);
    // Play when the sound is wanted, not silenced, on in the settings and not already playing.
    void Trigger(bool soundActive);
    // The user silences the sound; only while it is wanted.
    void Silence();
    void Stop_Sound() { sound.Send(Sound_Control::Stop); }
    void Clear();
};
