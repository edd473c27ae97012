#pragma once

#include <QObject>
#include <atomic>

// Alarm tone player on its own thread. (Player: notification work in progress.)
class Worker_SOUND : public QObject {
    Q_OBJECT
public:
    Worker_SOUND() = default;
    // 1 play, 2 stop, 3 stop and finish.
    std::atomic<int> sound_command{0};
    std::atomic<bool> sound_playing{false};

signals:
    void finished();

public slots:
    void do_work();
};
