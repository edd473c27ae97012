/*
 * Ties the base worker's main_timer to a slot that runs Job_Tick, and overrides Content so that a
 * job's lines for one recipient come from Mail_Content::Report_Mail.
 */
#include "notify/Worker_REPORT.h"

#include "notify/Mail_Content.h"

Worker_REPORT::Worker_REPORT()
    : Mail_Worker(QStringLiteral("--------------- Eseguo Chiusura   Worker Report")) {
    connect(main_timer, &QTimer::timeout, this, &Worker_REPORT::Update_data_Worker_REPORT);
}

void Worker_REPORT::Update_data_Worker_REPORT() {
    Job_Tick();
}

QStringList Worker_REPORT::Content(const Mail_Job &job, const QString &recipient, const QDateTime &now,
                                   bool eight_bit) const {
    return Mail_Content::Report_Mail(job, recipient, now, eight_bit);
}
