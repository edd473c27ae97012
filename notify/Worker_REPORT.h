#pragma once

#include <QObject>
#include <atomic>

// Mail sender on its own thread. (SMTP engine: notification work in progress.)
class Worker_REPORT : public QObject {
    Q_OBJECT
public:
    Worker_REPORT() = default;
    // 0 idle, 1 close (more commands come with the SMTP client).
    std::atomic<int> job_command{0};

signals:
    void finished();


public slots:
    void do_work();
};
