/*
 * Defines the main window's texts, each Triple listing English, Italian and German in that order.
 * A text with %1 or %2 is a pattern whose gaps are filled in later, so each translation has to
 * carry the same placeholders as the other two. There is no logic here, only data that the header
 * declares.
 */
#include "gui/Window_Texts.h"

namespace Window_Texts {
Triple ACTION_NAMES[4] = {{"Settings", "Impostazioni", "Einstellungen"},
                          {"Ringtone", "Suoneria", "Klingelton"},
                          {"Send Report", "Invia Report", "Bericht senden"},
                          {"Exit", "Esci", "Beenden"}};
// Entry i is the key for ACTION_NAMES[i], so both arrays must be reordered together: index 2 pairs
// F4 with Send Report. The extern declaration in the included header gives this const array
// external linkage; without it the array would be local to this file.
const char *const ACTION_SHORTCUTS[4] = {"F2", "F3", "F4", "Ctrl+Q"};

Triple IDLE_TITLE = {"No input", "Nessun input", "Keine Eingabe"};
// The minute is written out in all three languages, so a different closing delay means editing
// each of them.
Triple IDLE_TEXT = {"Monitoring is paused while this window is open.\nWithout input it closes in one minute "
                    "and monitoring resumes.",
                    "Il monitoraggio è in pausa mentre questa finestra è aperta.\nSenza input si chiude "
                    "tra un minuto e il monitoraggio riprende.",
                    "Die Überwachung ist angehalten, solange dieses Fenster offen ist.\nOhne Eingabe "
                    "schließt es sich in einer Minute und die Überwachung läuft weiter."};

Triple SAVED_TO = {"Saved to %1", "Salvato in %1", "Gespeichert in %1"};
Triple LOADED_FROM = {"Loaded from %1", "Caricato da %1", "Geladen aus %1"};
Triple EXPORTED_TO = {"Exported to %1", "Esportato in %1", "Exportiert nach %1"};
Triple PRINTED_TO = {"Printed to %1", "Stampato in %1", "Gedruckt nach %1"};
Triple DATA_KIND = {"Data", "Dati", "Daten"};
Triple EVENTS_KIND = {"Events", "Eventi", "Ereignisse"};

Triple SAME_NAME_TITLE = {"Same name", "Stesso nome", "Gleicher Name"};
Triple SAME_ROOM_TEXT = {"Another room is already called \"%1\".\nGo on all the same?",
                         "Un'altra stanza si chiama già \"%1\".\nProcedere comunque?",
                         "Ein anderer Raum heißt bereits \"%1\".\nTrotzdem fortfahren?"};
Triple SAME_DEVICE_TEXT = {"Another device is already called \"%1\".\nGo on all the same?",
                           "Un altro dispositivo si chiama già \"%1\".\nProcedere comunque?",
                           "Ein anderes Gerät heißt bereits \"%1\".\nTrotzdem fortfahren?"};

Triple ALARMS_ACTION = {"Alarms", "Allarmi", "Alarme"};
// Must differ from the keys in ACTION_SHORTCUTS, which already use F2 to F4.
const char *const ALARMS_SHORTCUT = "F5";
Triple ACKNOWLEDGE_BUTTON = {"Acknowledge alarm", "Riconosci allarme", "Alarm quittieren"};
// Both placeholders stand in the same order in each language: %1 the device, %2 the time.
Triple ACKNOWLEDGE_MEANING = {"Acknowledge alarm %1 %2", "Riconosci allarme %1 %2", "Alarm quittieren %1 %2"};
Triple ACKNOWLEDGED_BY = {"Alarm of %1 acknowledged by %2", "Allarme di %1 riconosciuto da %2",
                          "Alarm von %1 quittiert von %2"};
Triple ACKNOWLEDGE_FAILED = {
    "The acknowledgement could not be stored: the alarm stays unacknowledged.",
    "Il riconoscimento non è stato salvato: l'allarme resta non riconosciuto.",
    "Die Quittierung konnte nicht gespeichert werden: der Alarm bleibt unquittiert."};
Triple ALARMS_KIND = {"Alarms", "Allarmi", "Alarme"};
} // namespace Window_Texts
