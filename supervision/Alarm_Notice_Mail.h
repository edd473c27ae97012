#pragma once

#include "supervision/Alarm_Book.h"

#include <QStringList>

struct Evaluation_Context;

// The mails about an alarm after its own: a repeat, an escalation, the clearing or the
// acknowledgement of an escalated alarm, and a device back online. Each reuses the alarm mail's
// lines (summary, then the alarm's text) after a first line that says which it is.
class Alarm_Notice_Mail {
public:
    enum Text { REPEATED, ESCALATED, CLEARED, ACKNOWLEDGED, BACK_ONLINE };
    static QString Text_Of(Text text, int language);

    // The lines after the site's name, for the device's record as it is now.
    static QStringList Lines(const Alarm_Book::Notice &notice, const Refrigerator_Record &record,
                             const Evaluation_Context &context);
    // The alarm's own text as the alarm mail had it.
    static QString Alarm_Text(const Alarm_Log_Entry &entry, int model, int language);
};
