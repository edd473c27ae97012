#pragma once

#include <QObject>
#include <QThread>

// started() runs the worker; its finished() ends the thread and both objects go away.
template <typename W> void Wire_Service_Thread(QThread *thread, W *worker) {
    QObject::connect(thread, &QThread::started, worker, &W::do_work);
    QObject::connect(worker, &W::finished, thread, &QThread::quit);
    QObject::connect(worker, &W::finished, worker, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
}
