#pragma once

#include <QString>

// What the deliveries to the three recipients and the second level came to: the last failure of
// each, as long as no later delivery to that address went through, and the texts the window shows
// for them.
class Mail_Outcomes {
public:
    // The mail workers' recipient index of the second level.
    static constexpr int kSecondLevel = 4;

    // One delivery of an address-list job (recipient 1 to 3, or kSecondLevel for the second
    // level of an escalated alarm; test mails are the test dialog's business and are not taken).
    // `report`: the daily report's. Returns the text of a failure, `header` (its time) and the
    // sentence in `language` ("E-mail to ... failed: why"); empty for a delivery.
    QString Record(bool report, int recipient_index, const QString &address, int result,
                   const QString &reason, int language, const QString &header = QString());
    // The last failure of recipient 1 to 3 (or the second level) while it concerns `address`
    // (the field may hold another address by now); empty when none stands.
    QString Last_Failure(int recipient_index, const QString &address) const;
    // The same failure as its time and reason only, for a place that already shows the address.
    QString Last_Reason(int recipient_index, const QString &address) const;
    // The most recent failure still standing, as Record worded it; empty when none.
    QString Latest() const;

private:
    struct Standing {
        QString address;
        QString sentence;
        QString reason;    // header and reason
        quint64 order = 0; // 0: none
    };
    Standing standing[kSecondLevel];
    quint64 counter = 0;
};
