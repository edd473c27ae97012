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
extern Triple SAVED_TO;        // %1 the file
extern Triple NOT_SAVED;       // %1 the file, %2 why
extern Triple LOADED_FROM;     // %1 the file
extern Triple NOT_LOADED;      // %1 why
extern Triple EXPORTED_TO;     // %1 the file
extern Triple PRINTED_TO;      // %1 the file
extern Triple REPORT_SENT;     // %1 how many recipients
extern Triple REPORT_NOT_SENT; // %1 why
extern Triple NO_RECIPIENT;

// Adding or renaming to a name another room or device already has.
extern Triple SAME_NAME_TITLE;
extern Triple SAME_ROOM_TEXT;   // %1 the name
extern Triple SAME_DEVICE_TEXT; // %1 the name
} // namespace Window_Texts
