/*
 * Carries the publishing settings between their stored values and the text fields of a form. From
 * fills the fields, Check looks for the first entry that cannot be used, and Values turns a
 * checked form back into stored values. Check and Values trim the same fields, so what was tested
 * is what is kept. The outbox days travel beside Publishing_Values, as a separate argument of From
 * and through Outbox_Days.
 */
#include "supervision/Publishing_Form.h"

#include "storage/Publishing_Settings.h"
#include "supervision/Publishing_Messages.h"

#include <QFileInfo>

Publishing_Form Publishing_Form::From(const Publishing_Values &v, int outboxDays) {
    Publishing_Form f;
    f.enabled = v.enabled;
    f.host = v.host;
    f.port = QString::number(v.port);
    f.tls = v.tls != 0;
    f.ca_file = v.ca_file;
    f.username = v.username;
    f.password = v.password;
    f.site_id = v.site_id;
    f.topic_prefix = v.topic_prefix;
    f.outbox_days = QString::number(outboxDays);
    return f;
}

// Only the host depends on `enabled`, and the CA file is looked at only with TLS on and a path
// given. An empty CA path is accepted.
Publishing_Form::Error Publishing_Form::Check(const QString &siteName) const {
    if (enabled && host.trimmed().isEmpty())
        return Error::Host_Missing;
    bool ok = false;
    const int p = port.trimmed().toInt(&ok);
    if (!ok || p < 1 || p > 65535)
        return Error::Port_Invalid;
    if (tls && !ca_file.trimmed().isEmpty() && !QFileInfo(ca_file.trimmed()).isReadable())
        return Error::Ca_File_Missing;
    // A blank site id is tested as the id made from the site name, so an unsuitable result is
    // reported here. Values still keeps it blank.
    const QString site =
        site_id.trimmed().isEmpty() ? Publishing_Settings::Site_Id_From_Name(siteName) : site_id.trimmed();
    if (!Publishing_Messages::Site_Id_Problem(site).isEmpty())
        return Error::Site_Id_Invalid;
    if (!Publishing_Messages::Prefix_Problem(topic_prefix.trimmed()).isEmpty())
        return Error::Prefix_Invalid;
    const int days = outbox_days.trimmed().toInt(&ok);
    if (!ok || days < 1 || days > 365)
        return Error::Outbox_Days_Invalid;
    return Error::None;
}

// A port that is no number would become 0 here without notice, which is why Check must have
// passed. User name and password are kept exactly as typed, since spaces may belong to them.
Publishing_Values Publishing_Form::Values() const {
    Publishing_Values v;
    v.enabled = enabled;
    v.host = host.trimmed();
    v.port = port.trimmed().toInt();
    v.tls = tls ? 1 : 0;
    v.ca_file = ca_file.trimmed();
    v.username = username;
    v.password = password;
    v.site_id = site_id.trimmed();
    v.topic_prefix = topic_prefix.trimmed();
    return v;
}

QString Publishing_Form::Error_Text(Error error, int language) {
    // The rows are indexed by the number of the Error value: a new error needs its row at the same
    // position, or later errors show the wrong text.
    static const char *const texts[][3] = {
        {"", "", ""},
        {"Type the broker's host name or address.", "Inserire il nome o l'indirizzo del broker.",
         "Bitte Namen oder Adresse des Brokers eingeben."},
        {"The broker port must be a number from 1 to 65535.",
         "La porta del broker deve essere un numero da 1 a 65535.",
         "Der Broker-Port muss eine Zahl von 1 bis 65535 sein."},
        {"The CA file cannot be read.", "Il file CA non è leggibile.", "Die CA-Datei ist nicht lesbar."},
        {"The site id may not hold \"/\", \"+\", \"#\" or a space.",
         "L'id del sito non può contenere \"/\", \"+\", \"#\" o spazi.",
         "Die Standort-ID darf kein \"/\", \"+\", \"#\" oder Leerzeichen enthalten."},
        {"The topic prefix may not be empty nor hold \"+\", \"#\", a space or an empty level.",
         "Il prefisso dei topic non può essere vuoto né contenere \"+\", \"#\", spazi o livelli vuoti.",
         "Das Topic-Präfix darf nicht leer sein und kein \"+\", \"#\", Leerzeichen oder leere Ebene "
         "enthalten."},
        {"Keep messages for 1 to 365 days.", "Conservare i messaggi da 1 a 365 giorni.",
         "Nachrichten 1 bis 365 Tage aufbewahren."},
    };
    const int l = language >= 0 && language <= 2 ? language : 0;
    return QString::fromUtf8(texts[int(error)][l]);
}
