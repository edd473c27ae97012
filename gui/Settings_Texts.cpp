/*
 * Defines the captions the header declares extern, and the step from one language number to the
 * next.
 */
#include "gui/Settings_Texts.h"

namespace Settings_Texts {
Triple SITE_NAME = {"Site Name:", "Nome Impianto:", "Überwachungssystem:"};
Triple LANGUAGE = {"Language: ENG", "Lingua: ITA", "Sprache: DEU"};
Triple SAVE = {"Save", "Salvare", "Speichern"};
Triple CLOSE = {"Close", "Chiudi", "Schließen"};
Triple SOUND_ON = {"Sound Active", "Suono Attivo", "Sound Aktiv"};
Triple SOUND_OFF = {"Sound Not Active", "Suono Disattivato", "Sound nicht aktiv"};

// 2 goes back to 0, and so does a number out of range, such as 7.
int Next_Language(int language) {
    return language == 0 ? 1 : language == 1 ? 2 : 0;
}
} // namespace Settings_Texts
