/*
 * Supplies the title and text of the warning for a refused room name, picked by language through
 * Dialog_Texts.
 */
#include "gui/Room_Form.h"

#include "gui/Dialog_Texts.h"

QString Room_Form::Title(int language) {
    return Dialog_Texts::Pick({"Add Room", "Inserimento Stanza", "Raum Hinzufügen"}, language);
}

QString Room_Form::Message(Error error, int language) {
    // A new Error value gets an empty message until it has its own branch here.
    if (error != NAME_EMPTY)
        return QString();
    return Dialog_Texts::Pick(
        {"The name of the room can't be empty or just spaces.\nPlease check and try again",
         "Il Nome della Stanza non può essere vuoto o solamente spazi.\nPer favore controllare e riprovare",
         "Der Name des Raumes darf nicht leer oder nur Leerzeichen sein.\nBitte überprüfen Sie und versuchen "
         "Sie es erneut"},
        language);
}
