/*
 * Reads device histories on a pool of threads and hands each over once. Workers claim indexes from
 * the shared counter `next`, read without holding the lock, then publish result and state under
 * it. Take waits on that state and moves the result out.
 */
#include "storage/History_Loader.h"

#include <sqlite3.h>

History_Loader::History_Loader(const QString &databasePath, const QVector<Device> &list,
                               const QDateTime &time, int threads, std::function<void(int)> ready)
    : path(databasePath), devices(list), now(time), results(size_t(list.size())),
      state(size_t(list.size()), 0), on_ready(std::move(ready)) {
    if (threads <= 0)
        threads = int(std::thread::hardware_concurrency());
    // The inner qMax keeps the upper bound at 1 for an empty list. Eight cores and three devices
    // give three threads; an unknown core count (0) gives one.
    threads = qBound(1, threads, qMax(1, devices.size()));
    // Threads start here, so `on_ready` may be called before the constructor returns.
    for (int i = 0; i < threads && !devices.isEmpty(); ++i)
        workers.emplace_back([this] { Run(); });
}

History_Loader::~History_Loader() {
    stopping = true;
    for (std::thread &t : workers)
        t.join();
}

void History_Loader::Run() {
    sqlite3 *h = nullptr;
    // Read-only and without the library's per-call mutex: the connection is this thread's alone.
    const bool open = sqlite3_open_v2(path.toUtf8().constData(), &h,
                                      SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK;
    for (int k = next++; k < devices.size() && !stopping; k = next++) {
        Device_History series;
        if (open)
            Recording_History::Read_Series(h, devices[k].id, devices[k].model, now, series);
        {
            std::lock_guard<std::mutex> g(lock);
            results[size_t(k)] = std::move(series);
            state[size_t(k)] = open ? 1 : 2;
            ready.notify_all();
        }
        // Called after the lock is released, so the callback may call Take(k) without deadlock.
        if (on_ready)
            on_ready(k);
    }
    sqlite3_close(h);
}

bool History_Loader::Take(int k, Device_History &out) {
    if (k < 0 || k >= devices.size())
        return false;
    std::unique_lock<std::mutex> g(lock);
    ready.wait(g, [&] { return state[size_t(k)] != 0; });
    // A second Take of the same device finds state 3 and returns false.
    if (state[size_t(k)] != 1)
        return false;
    out = std::move(results[size_t(k)]);
    state[size_t(k)] = 3;
    return true;
}
