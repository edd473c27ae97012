/*
 * Keeps one slot per recipient index for the last failure that still stands, worded in one of
 * three languages. Record fills or clears a slot, and the const readers pick from the slots
 * without changing them. A slot is in use while its order is not 0; the orders come from one
 * shared counter, so a larger order is a later failure whatever its index.
 */
#include "notify/Mail_Outcomes.h"

#include "notify/Mail_Address.h"

namespace {
using Triple = const char *const[3];
Triple MAIL_FAILED = {"E-mail to %1 failed: %2", "E-mail a %1 non riuscita: %2",
                      "E-Mail an %1 fehlgeschlagen: %2"};
Triple REPORT_FAILED = {"Report to %1 failed: %2", "Report a %1 non riuscito: %2",
                        "Bericht an %1 fehlgeschlagen: %2"};
Triple RECIPIENT = {"recipient %1", "destinatario %1", "Empfänger %1"};
// The second level is named as such: its address is not among the three the settings list.
Triple SECOND_LEVEL_FAILED = {"E-mail to the second level %1 failed: %2",
                              "E-mail al secondo livello %1 non riuscita: %2",
                              "E-Mail an die zweite Stufe %1 fehlgeschlagen: %2"};
Triple NO_ADDRESS = {"(no address)", "(nessun indirizzo)", "(keine Adresse)"};
// A language outside 0 to 2 falls back to entry 0: 7 gives the English text instead of a read past
// the array.
QString pick(Triple &texts, int language) {
    return QString::fromUtf8(texts[language >= 0 && language <= 2 ? language : 0]);
}
} // namespace

QString Mail_Outcomes::Record(bool report, int recipient_index, const QString &address, int result,
                              const QString &reason, int language, const QString &header) {
    if (recipient_index < 1 || recipient_index > kSecondLevel)
        return QString();
    Standing &s = standing[recipient_index - 1];
    if (result == 0) {
        // After a failure of one address, a success of another under the same index leaves that
        // failure standing.
        if (s.address == address)
            s = Standing();
        return QString();
    }
    // One pass, so a "%" in the reason (the server's words) is never taken for a marker. An
    // address that could forge lines of the log or the events is not repeated.
    const QString sentence =
        recipient_index == kSecondLevel
            ? pick(SECOND_LEVEL_FAILED, language)
                  .arg(address.isEmpty() ? pick(NO_ADDRESS, language) : Mail_Address_For_Log(address), reason)
            : pick(report ? REPORT_FAILED : MAIL_FAILED, language)
                  .arg(address.isEmpty() ? pick(RECIPIENT, language).arg(recipient_index)
                                         : Mail_Address_For_Log(address),
                       reason);
    // Replaces any older failure of this index. The increment comes first, so the first failure
    // gets order 1 and 0 stays free to mean an empty slot.
    s = {address, header + sentence, header + reason, ++counter};
    return header + sentence;
}

QString Mail_Outcomes::Last_Failure(int recipient_index, const QString &address) const {
    if (recipient_index < 1 || recipient_index > kSecondLevel)
        return QString();
    const Standing &s = standing[recipient_index - 1];
    return s.order != 0 && s.address == address ? s.sentence : QString();
}

QString Mail_Outcomes::Last_Reason(int recipient_index, const QString &address) const {
    if (Last_Failure(recipient_index, address).isEmpty())
        return QString();
    return standing[recipient_index - 1].reason;
}

QString Mail_Outcomes::Latest() const {
    const Standing *latest = nullptr;
    for (const Standing &s : standing) {
        // If index 3 fails and then index 1, their orders are 1 and 2: the loop meets order 2
        // first, and order 1 does not displace it.
        if (s.order != 0 && (!latest || s.order > latest->order))
            latest = &s;
    }
    return latest ? latest->sentence : QString();
}
