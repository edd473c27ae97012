#pragma once

#include <QObject>
#include <atomic>

// Mail sender on its own thread. (SMTP engine: notification work in progress.)
class Worker_EMAIL : public QObject {
    Q_OBJECT
public:
    Worker_EMAIL() = default;
    // 0 idle, 1 close (more commands come with the SMTP client).
    std::atomic<int> job_command{0};

signals:
    void finished();
    void Inviata_Mail_Test(int result, QString title, QString text);

public slots:
    void do_work();
};
