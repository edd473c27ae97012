#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the GUI thread. The handler only writes the
// signal number into a socket pair; a QSocketNotifier on the other end reads it in the event loop.
class Signal_Watcher : public QObject {
    Q_OBJECT
public:
    explicit Signal_Watcher(QObject *parent = nullptr);
    ~Signal_Watcher() override;
    bool Active() const { return notifier != nullptr; }

    // Catches the signals from now on, before any Qt object exists (the first thing main does):
    // one that comes before the watcher is made waits in the socket pair instead of ending the
    // process with the system's default. False when no socket pair could be made.
    static bool Install();
    // A caught signal waits to be read (the watcher will still read it).
    static bool Pending();
    // Its number, or 0: for a program that runs a loop of its own instead of Qt's.
    static int Pending_Number();

signals:
    void Shutdown_Requested(int signalNumber);

private:
    void Read_Signal();
    QSocketNotifier *notifier = nullptr;
};
