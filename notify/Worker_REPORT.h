#pragma once

#include "notify/Mail_Worker.h"

// Sends the daily report, its file attached, on its own thread. Each job brings its own
// attachment (Mail_Job::attachment_lines, report_is_pdf).
class Worker_REPORT : public Mail_Worker {
    Q_OBJECT
public:
    Worker_REPORT();

public slots:
    void Update_data_Worker_REPORT();

protected:
    QStringList Content(const Mail_Job &job, const QString &recipient, const QDateTime &now,
                        bool eight_bit) const override;
};
