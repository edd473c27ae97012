#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// Shared helpers of the test programs.
namespace TestSupport {
// Directory of the source tree (for tools/ and tests/peers/).
QString Source_Dir();
// Runs the event loop until `done()` is true or the time is up; returns done().
template <typename F> bool Wait_For(F done, int timeoutMs);
} // namespace TestSupport

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

template <typename F> bool TestSupport::Wait_For(F done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}
