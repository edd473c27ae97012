#pragma once

#include "base/Language_Text.h"

// Texts of the main window and its feedback, each as English, Italian, German.
namespace Window_Texts {
using Triple = Language_Text::Triple;
using Language_Text::Pick;

// Toolbar actions, in their order: Settings, Ringtone, Send Report, Exit.
extern Triple ACTION_NAMES[4];
extern const char *const ACTION_SHORTCUTS[4];

// A settings or admin dialog left without input: the warning a minute before it closes.
extern Triple IDLE_TITLE;
extern Triple IDLE_TEXT;

// Feedback of the file actions and of the report.
extern Triple SAVED_TO;    // %1 the file
extern Triple LOADED_FROM; // %1 the file
extern Triple EXPORTED_TO; // %1 the file
extern Triple PRINTED_TO;  // %1 the file
// The kinds of export, in the proposed file names.
extern Triple DATA_KIND;
extern Triple EVENTS_KIND;

// Adding or renaming to a name another room or device already has.
extern Triple SAME_NAME_TITLE;
extern Triple SAME_ROOM_TEXT;   // %1 the name
extern Triple SAME_DEVICE_TEXT; // %1 the name

// The alarm list's toolbar action and its key, and the acknowledgement of an alarm.
extern Triple ALARMS_ACTION;
extern const char *const ALARMS_SHORTCUT;
extern Triple ACKNOWLEDGE_BUTTON;
extern Triple ACKNOWLEDGE_MEANING; // %1 the device, %2 the time the alarm was raised
extern Triple ACKNOWLEDGED_BY;     // %1 the device, %2 who
extern Triple ACKNOWLEDGE_FAILED;
extern Triple ALARMS_KIND; // in the export's proposed name
} // namespace Window_Texts
