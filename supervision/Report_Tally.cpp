/*
 * Counts the ended deliveries of one report and, once the last has ended, builds one sentence in
 * the language given to Begin. Begin resets the counters and answers at once when there is nobody
 * to write to; after that, each Delivery call moves the count on, and the one that reaches the
 * expected number writes the text and closes the tally. A closed tally ignores deliveries.
 */
#include "supervision/Report_Tally.h"

#include "base/Language_Text.h"

namespace {
using Language_Text::Pick;
Language_Text::Triple SENT = {"Report sent to %1 recipients", "Report inviato a %1 destinatari",
                              "Bericht an %1 Empfänger gesendet"};
Language_Text::Triple SENT_ONE = {"Report sent to 1 recipient", "Report inviato a 1 destinatario",
                                  "Bericht an 1 Empfänger gesendet"};
Language_Text::Triple PARTLY = {"Report sent to %1 of %2 recipients; not to %3",
                                "Report inviato a %1 di %2 destinatari; non a %3",
                                "Bericht an %1 von %2 Empfängern gesendet; nicht an %3"};
Language_Text::Triple NOT_SENT = {"Report not sent: %1", "Report non inviato: %1",
                                  "Bericht nicht gesendet: %1"};
Language_Text::Triple NO_RECIPIENT = {"no active recipient", "nessun destinatario attivo",
                                      "kein aktiver Empfänger"};
} // namespace

bool Report_Tally::Begin(int recipients, int lang, QString *text) {
    language = lang;
    expected = recipients > 0 ? recipients : 0;
    ended = sent = 0;
    first_failure.clear();
    if (expected > 0)
        return false;
    if (text)
        *text = Pick(NOT_SENT, language).arg(Pick(NO_RECIPIENT, language));
    return true;
}

// With 3 expected and results 0, 1, 0, the first two calls return false and the third gives "2 of
// 3" with the reason of the second.
bool Report_Tally::Delivery(int result, const QString &recipient, const QString &reason, QString *text) {
    if (expected <= 0)
        return false;
    ++ended;
    if (result == 0)
        ++sent;
    else if (first_failure.isEmpty())
        first_failure = recipient.isEmpty() ? reason : QString("%1: %2").arg(recipient, reason);
    if (ended < expected)
        return false;
    if (text)
        *text = Outcome();
    // Zero closes the tally, so Waiting turns false; it has to come after Outcome, which still
    // compares with expected.
    expected = 0;
    return true;
}

QString Report_Tally::Outcome() const {
    if (sent == expected)
        return sent == 1 ? Pick(SENT_ONE, language) : Pick(SENT, language).arg(sent);
    if (sent == 0)
        return Pick(NOT_SENT, language).arg(first_failure);
    // The failure text goes in last, because a later arg would replace a %1 that happened to stand
    // in it.
    return Pick(PARTLY, language).arg(sent).arg(expected).arg(first_failure);
}
