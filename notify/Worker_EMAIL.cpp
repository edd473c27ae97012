/*
 * Ties the base worker's main_timer to a slot that runs Job_Tick, and overrides Content so that a
 * job's lines for one recipient come from Mail_Content::Alarm_Mail.
 */
#include "notify/Worker_EMAIL.h"

#include "notify/Mail_Content.h"

Worker_EMAIL::Worker_EMAIL() : Mail_Worker(QStringLiteral("--------------- Eseguo Chiusura   Worker Mail")) {
    connect(main_timer, &QTimer::timeout, this, &Worker_EMAIL::Update_data_Worker_EMAIL);
}

void Worker_EMAIL::Update_data_Worker_EMAIL() {
    Job_Tick();
}

QStringList Worker_EMAIL::Content(const Mail_Job &job, const QString &recipient, const QDateTime &now,
                                  bool eight_bit) const {
    return Mail_Content::Alarm_Mail(job, recipient, now, eight_bit);
}
