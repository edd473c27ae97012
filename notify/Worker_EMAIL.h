#pragma once

#include "notify/Mail_Worker.h"

// Sends the alarm and offline mails and the test mail, on its own thread.
class Worker_EMAIL : public Mail_Worker {
    Q_OBJECT
public:
    Worker_EMAIL();

public slots:
    void Update_data_Worker_EMAIL();

protected:
    QStringList Content(const Mail_Job &job, const QString &recipient, const QDateTime &now,
                        bool eight_bit) const override;
};
