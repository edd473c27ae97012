/*
 * Turns the texts of a device dialog into typed values and supplies the wording for its title and
 * errors. Check tests the fields in a fixed order and stops at the first failure; its result is
 * the key for Message, which words it for the dialog in use. Values are written out only after
 * every test has passed, so a caller never gets a half-filled entry.
 */
#include "gui/Device_Form.h"

#include "base/Ipv4_Text.h"
#include "gui/Dialog_Texts.h"
#include "storage/Config_Check.h"

#include <QLocale>
#include <cmath>

// Accepts a decimal comma as well as a point: "4,5" gives 4.5, while "1.234,5" turns into
// "1.234.5" and is refused. On failure `*value` is left alone.
bool Device_Form::Parse_Limit(const QString &text, float *value) {
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v) || !std::isfinite(static_cast<float>(v)))
        return false;
    *value = static_cast<float>(v);
    return true;
}

// Unreadable text gives 0, just as "0" does; Check has the result validated only for an RTU.
qint32 Device_Form::Parse_Mb_Address(const QString &text) {
    bool ok = false;
    const qint32 v = text.toInt(&ok, 10);
    return ok ? v : 0;
}

Device_Form::Error Device_Form::Check(Device_Entry *values) const {
    // Trimming serves the test alone; the name is stored as typed, outer spaces included.
    if (name.trimmed().isEmpty())
        return NAME_EMPTY;
    if (description.trimmed().isEmpty())
        return DESCRIPTION_EMPTY;
    // An empty result marks an unusable address. The normalised form, not the typed text, is what
    // gets stored.
    const QString ip = Ipv4_Text::Normalised(ip_address);
    if (ip.isEmpty())
        return IP_INVALID;

    float high = 0, low = 0;
    // Both limits are read for every model, as the flags are needed again when the values are
    // stored; only a PROBE is refused over them.
    const bool highRead = Parse_Limit(high_limit, &high);
    const bool lowRead = Parse_Limit(low_limit, &low);
    const qint32 mb = Parse_Mb_Address(mb_address);
    if (model == MODEL_PROBE) {
        if (!highRead || !lowRead || !Config_Check::Limits_Valid(model, high, low))
            return LIMITS_INVALID;
    } else if (model == MODEL_RTU) {
        if (!Config_Check::Mb_Address_Valid(mb))
            return MB_INVALID;
    }
    // A null pointer asks for the check alone. Only the members below are set, so others, such as
    // room_id, keep what the caller had in them.
    if (values) {
        values->model = model;
        values->name = name;
        values->description = description;
        values->ip_address = ip;
        values->mb_address = mb;
        // Other models can get here with unreadable limits, for instance empty fields; these are
        // stored as 0.
        values->high_limit = highRead ? high : 0;
        values->low_limit = lowRead ? low : 0;
        values->door_alarm = door_alarm;
    }
    return NONE;
}

QString Device_Form::Title(Dialog dialog, int language) {
    if (dialog == ADD)
        return Dialog_Texts::Pick({"Add Refrigerator", "Aggiungi Frigorifero", "Kühlschrank hinzufügen"},
                                  language);
    return Dialog_Texts::Pick({"Modify Device", "Modifica Dispositivo", "Gerät Modifizieren"}, language);
}

QString Device_Form::Message(Error error, Dialog dialog, int language) {
    // The add dialog speaks of a refrigerator and the other of a device in the name error; for the
    // description and the IP address only the German text differs.
    const bool add = dialog == ADD;
    switch (error) {
    case NAME_EMPTY:
        if (add)
            return Dialog_Texts::Pick(
                {"The name of the Refrigerator can't be empty or just spaces.\nPlease check and try again",
                 "Il Nome del Frigorifero non può essere vuoto o solo spazi\nPer favore controllare e "
                 "riprovare",
                 "Der Name des Kühlschranks darf nicht leer oder nur ein Leerzeichen sein.\nBitte überprüfen "
                 "Sie und erneuern Sie "},
                language);
        return Dialog_Texts::Pick(
            {"The name of the Device can't be empty or just spaces.\nPlease check and try again",
             "Il Nome del Dispositivo non può essere vuoto o solo spazi\nPer favore controllare e riprovare",
             "Der Name des Gerät darf nicht leer oder nur ein Leerzeichen sein.\nBitte überprüfen Sie und "
             "versuchen Sie es erneut"},
            language);
    case DESCRIPTION_EMPTY:
        return Dialog_Texts::Pick(
            {"The Description can't be empty or just spaces.\nPlease check and try again",
             "La descrizione non può essere vuota o solo spazi\nPer favore controllare e riprovare",
             add ? "Die Beschreibung darf nicht leer oder nur Leerzeichen sein.\nBitte überprüfen Sie und "
                   "erneuern Sie "
                 : "Die Beschreibung darf nicht leer oder nur Leerzeichen sein.\nBitte überprüfen Sie und "
                   "versuchen Sie es erneut"},
            language);
    case IP_INVALID:
        return Dialog_Texts::Pick(
            {"IP Adress not valid\nPlease check and try again",
             "Indirizzo IP non Valido\nPer favore controllare e riprovare",
             add ? "IP-Adresse nicht gültig.\nBitte überprüfen Sie und erneuern Sie "
                 : "IP-Adresse nicht gültig.\nBitte überprüfen Sie und versuchen Sie es "
                   "erneut"},
            language);
    case MB_INVALID:
        return Dialog_Texts::Pick(
            {"MB Adress Not Valid", "Indirizzo ModBus Non valido", "MB-Adresse ungültig"}, language);
    case LIMITS_INVALID:
        return Dialog_Texts::Pick({"High limit must be bigger than Low limit",
                                   "Il limite superiore deve essere maggiore del limite inferiore",
                                   "Obergrenze muss größer als Untergrenze sein"},
                                  language);
    // Listed in place of a default branch, so that a compiler can warn when a new Error value has
    // no text here; NONE yields an empty string.
    case NONE:
        break;
    }
    return QString();
}
