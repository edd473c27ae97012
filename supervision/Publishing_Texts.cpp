/*
 * Words two publishing messages in the site's language: the warning that the outbox is filling up,
 * and the reason why publishing did not start. Each picks a template by language and fills its
 * numbered places. Not_Started nests two templates, first the reason and then the sentence around
 * it, and takes the site id and prefix reasons from Publishing_Form, so these read the same as in
 * the form.
 */
#include "supervision/Publishing_Texts.h"

#include "base/Language_Text.h"
#include "supervision/Publishing_Form.h"

#include <QDateTime>

namespace {
using Triple = Language_Text::Triple;
using Language_Text::Pick;

Triple NEAR_FULL = {
    "Publishing: %1 messages wait for the broker since %2; after %3 days the oldest are dropped",
    "Pubblicazione: %1 messaggi attendono il broker dal %2; dopo %3 giorni i più vecchi "
    "vengono eliminati",
    "Veröffentlichung: %1 Nachrichten warten seit %2 auf den Broker; nach %3 Tagen werden "
    "die ältesten verworfen"};
Triple NOT_STARTED = {"Publishing is not started: %1", "Pubblicazione non avviata: %1",
                      "Veröffentlichung nicht gestartet: %1"};
// The reasons from here on begin in lower case because they continue NOT_STARTED after its colon.
Triple NO_HOST = {"no broker is set.", "nessun broker impostato.", "kein Broker eingestellt."};
Triple NO_OUTBOX = {"the outbox cannot be opened (%1).", "la coda dei messaggi non può essere aperta (%1).",
                    "die Warteschlange kann nicht geöffnet werden (%1)."};
Triple NO_CLIENT = {"the connection to the broker cannot be set up (%1).",
                    "la connessione al broker non può essere preparata (%1).",
                    "die Verbindung zum Broker kann nicht eingerichtet werden (%1)."};
} // namespace

QString Publishing_Texts::Outbox_Near_Full(qint64 rows, qint64 oldestSecs, int days, int language) {
    // Each arg fills the lowest number still open, so the calls must stay in the order count,
    // time, days. The seconds since the epoch are shown as local time.
    return Pick(NEAR_FULL, language)
        .arg(rows)
        .arg(QDateTime::fromSecsSinceEpoch(oldestSecs).toString(QStringLiteral("yyyy-MM-dd hh:mm")))
        .arg(days);
}

// `detail` is used only for the outbox and the client; None gives an empty text. Example in
// English: Host_Missing gives "Publishing is not started: no broker is set."
QString Publishing_Texts::Not_Started(Problem problem, const QString &detail, int language) {
    QString why;
    switch (problem) {
    case Problem::None:
        return QString();
    case Problem::Host_Missing:
        why = Pick(NO_HOST, language);
        break;
    case Problem::Site_Id_Invalid:
        why = Publishing_Form::Error_Text(Publishing_Form::Error::Site_Id_Invalid, language);
        break;
    case Problem::Prefix_Invalid:
        why = Publishing_Form::Error_Text(Publishing_Form::Error::Prefix_Invalid, language);
        break;
    case Problem::Outbox_Unavailable:
        why = Pick(NO_OUTBOX, language).arg(detail);
        break;
    case Problem::Client_Refused:
        why = Pick(NO_CLIENT, language).arg(detail);
        break;
    }
    // The finished reason goes in last and is not searched again, so a percent sign in `detail`
    // stays as it is.
    return Pick(NOT_STARTED, language).arg(why);
}
