#pragma once

#include <QString>

// A report sent with the Send Report action: its deliveries are counted until the last one
// has ended, then one text says how it went ("Report sent to 2 recipients", or why not).
class Report_Tally {
public:
    // The report went to the mail worker for `recipients` active addresses. With none, the text
    // is ready at once (*text) and true is returned.
    bool Begin(int recipients, int language, QString *text);
    // One delivery ended (result 0: delivered). True after the last one, with the text in *text.
    bool Delivery(int result, const QString &recipient, const QString &reason, QString *text);
    bool Waiting() const { return expected > 0; }

private:
    QString Outcome() const;
    int expected = 0;
    int ended = 0;
    int sent = 0;
    int language = 0;
    QString first_failure; // "recipient: reason" of the first refused delivery
};
