#pragma once

#include "base/Language_Text.h"

#include <QString>

// Texts the user and admin settings dialogs share, each as English, Italian, German.
namespace Settings_Texts {
using Triple = Language_Text::Triple;
using Language_Text::Pick;

extern Triple SITE_NAME;
extern Triple LANGUAGE;
extern Triple SAVE;
extern Triple CLOSE;
extern Triple SOUND_ON;
extern Triple SOUND_OFF;

// The language button's order: English, Italian, German, English again.
int Next_Language(int language);
} // namespace Settings_Texts
