/*
 * Carries the watched signals from the handler into the Qt event loop through a socket pair: the
 * handler writes the signal number as one byte to end 0, and the watcher reads it from end 1.
 * Install may run long before a watcher exists; the constructor calls it again, which does nothing
 * once the pair is open. Pair and handlers belong to the whole process, and the watcher's
 * destructor takes them down.
 */
#include "supervision/Signal_Watcher.h"

#include <QDebug>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int pipeEnds[2] = {-1, -1};
bool notifierMade = false; // one watcher at a time reads the pair
const int watched[] = {SIGTERM, SIGINT, SIGHUP};

// Runs in signal context, so it keeps to async-signal-safe calls such as write. errno is put back
// because the interrupted code may be about to read it.
void onSignal(int number) {
    const int saved = errno;
    const char byte = char(number);
    [[maybe_unused]] const ssize_t n = ::write(pipeEnds[0], &byte, 1);
    errno = saved;
}
} // namespace

bool Signal_Watcher::Install() {
    if (pipeEnds[0] >= 0)
        return true;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipeEnds) != 0) {
        pipeEnds[0] = pipeEnds[1] = -1;
        return false;
    }
    // The handler must never block on a full pipe, and the reader drains it without waiting.
    ::fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
    ::fcntl(pipeEnds[1], F_SETFL, O_NONBLOCK);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Lets most system calls interrupted by the handler resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int s : watched)
        ::sigaction(s, &action, nullptr);
    return true;
}

bool Signal_Watcher::Pending() {
    return Pending_Number() != 0;
}

int Signal_Watcher::Pending_Number() {
    char byte = 0;
    // MSG_PEEK leaves the byte in place for the watcher. recv needs a socket, so a plain pipe
    // would not do here.
    return pipeEnds[1] >= 0 && ::recv(pipeEnds[1], &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 1 ? int(byte) : 0;
}

Signal_Watcher::Signal_Watcher(QObject *parent) : QObject(parent) {
    if (notifierMade || !Install()) {
        qWarning() << "Signal_Watcher: no socket pair, signals end the program at once";
        return;
    }
    notifierMade = true;
    notifier = new QSocketNotifier(pipeEnds[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &Signal_Watcher::Read_Signal);
}

Signal_Watcher::~Signal_Watcher() {
    if (!notifier)
        return;
    // The default actions come back before the ends are closed, so the handler cannot write to a
    // closed or reused descriptor.
    for (int s : watched)
        ::signal(s, SIG_DFL);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
    notifierMade = false;
}

void Signal_Watcher::Read_Signal() {
    char byte = 0;
    // Several signals may be waiting, and each gives its own Shutdown_Requested; on the empty
    // non-blocking socket read returns -1 and ends the loop.
    while (::read(pipeEnds[1], &byte, 1) == 1) {
        qDebug().noquote() << QString::asprintf("Signal %d: closing", int(byte));
        emit Shutdown_Requested(int(byte));
    }
}
