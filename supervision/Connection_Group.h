#pragma once

#include <QThread>
#include <QVector>

// The acquisition workers of one connection kind and their threads; positions are kind indexes.
template <typename Worker> struct Connection_Group {
    QVector<Worker *> workers;
    QVector<QThread *> threads;
    QVector<qint32> closed_workers;
    QVector<qint32> finished_threads;
    QVector<qint32> done_flags;
    qint32 worker_count = 0;

    void reset() {
        closed_workers.clear();
        finished_threads.clear();
        done_flags.clear();
        workers.clear();
        threads.clear();
        worker_count = 0;
    }
};
