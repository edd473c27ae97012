#pragma once

#include <QString>

// Texts the user and admin settings dialogs share, each as English, Italian, German.
namespace Settings_Texts {
using Triple = const char *const[3];

extern Triple SITE_NAME;
extern Triple LANGUAGE;
extern Triple SAVE;
extern Triple CLOSE;
extern Triple SOUND_ON;
extern Triple SOUND_OFF;

// The text of `language`; an index outside 0 to 2 shows English.
QString Pick(Triple &texts, int language);
// The language button's order: English, Italian, German, English again.
int Next_Language(int language);
} // namespace Settings_Texts
