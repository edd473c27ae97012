#pragma once

#include "storage/Recording_History.h"

#include <QDateTime>
#include <QString>
#include <QVector>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Reads the chart series of many devices at once: worker threads, each with its own read-only
// connection to the database file, take the devices in order and decode their months straight
// into compact series. The start-up is told when device k's series are read and takes them then.
class History_Loader {
public:
    struct Device {
        int id = 0;
        int model = 0;
    };

    // `threads` <= 0: one per core, at most one per device. `ready(k)` is called on a loader
    // thread as soon as device k can be taken without waiting (read or failed).
    History_Loader(const QString &databasePath, const QVector<Device> &devices, const QDateTime &now,
                   int threads = 0, std::function<void(int)> ready = {});
    // Stops the workers after the device each is reading and waits for them.
    ~History_Loader();

    // Waits for device k and moves its series out; false when its connection could not be opened
    // (the caller then reads it itself). After ready(k) it does not wait.
    bool Take(int k, Device_History &out);

    int Threads() const { return int(workers.size()); }

private:
    void Run();

    const QString path;
    const QVector<Device> devices;
    const QDateTime now;
    std::vector<Device_History> results;
    std::vector<char> state; // 0 waiting, 1 read, 2 failed, 3 taken
    std::mutex lock;
    std::condition_variable ready;
    std::atomic<int> next{0};
    std::atomic<bool> stopping{false};
    const std::function<void(int)> on_ready;
    std::vector<std::thread> workers;
};
