#pragma once

#include "acquisition/Modbus_Transactions.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <atomic>

class QTcpSocket;
class QTimer;

// The skeleton every acquisition worker shares: idle poll of the start and stop flags, connect,
// request/reply/repeat engine, one data or error signal per start, disconnection after every
// sweep. The kinds supply their frames, reply checks, decoding, periods and signals.
// All slots run on the worker's own thread; the GUI thread only writes start_flag and stop_flag.
class Acquisition_Worker : public QObject {
    Q_OBJECT
public:
    // Nominal periods in milliseconds (scaled through Clock::Period when used).
    struct Timing {
        int connect_wait;
        int first_period;  // after the first request of a sweep
        int next_period;   // after every further request
        int repeat_period; // after a repeated request
        int after_sweep;   // idle poll restarted after a successful sweep
    };

    Acquisition_Worker(int deviceIndex, const QString &ipAddress, int kindIndex, const Timing &timing);
    ~Acquisition_Worker() override;

    const int device_index;
    const int kind_index;
    QHostAddress address;
    std::atomic<int> start_flag{0};
    std::atomic<bool> stop_flag{false};

    // Parallel polling, chosen before the thread starts: the worker waits for a queued call
    // instead of looking at its flags every 500 ms, a reply ends the wait for it, and the
    // connection is closed before the result is signalled.
    void Set_Parallel(bool on) { parallel = on; }
    bool Parallel() const { return parallel; }
    // Any thread: one sweep, or the end. The flag alone in the paced mode (the idle poll sees
    // it); also a queued call to the worker in the parallel one.
    void Request_Start();
    void Request_Stop();

public slots:
    void Verifica_Start();
    void do_work();
    void connected();
    void readyRead();
    void bytesWritten(qint64 bytes);

protected:
    virtual int Step_Count() const = 0;
    virtual QByteArray Build_Request(int step) const = 0;
    // Called once a start is seen, before connecting.
    virtual void Begin_Sweep() {}
    // One complete reply frame carrying a transaction of the current step; sets reply_ok and
    // decodes as the kind prescribes.
    virtual void Judge_Reply(const QByteArray &frame) = 0;
    virtual void Emit_Data() = 0;
    virtual void Emit_Error() = 0;
    virtual void Emit_Finished() = 0;

    // Body of the kind's request slot (the request timer's timeout).
    void Run_Request_Engine();
    void Disconnect_Socket();
    // Gateway units share one connection to the gateway: the next unit may connect only once
    // this one's connection is closed, so the result is signalled after the close.
    virtual bool Close_Before_Result() const { return parallel; }

    QTcpSocket *socket = nullptr; // created in do_work, on the worker's thread
    QTimer *poll_timer = nullptr;
    QTimer *request_timer = nullptr;
    QByteArray request_frame;
    QByteArray reply; // bytes collected since the last request was written
    Modbus_Transactions transactions;
    int step = 0;
    int reply_ok = 0;
    int repeats = 0;
    qint64 bytes_written = 0;

private:
    void Write_Request(bool newStep);
    void Take_In_Pending();
    // Both directions closed: our end is shut for writing and the peer's close is awaited
    // (bounded), so the peer has seen the close before anybody learns of the result.
    void Close_Connection();
    void Finish_Sweep(bool data);
    void Idle_Poll(int ms);
    static void Pause(int ms);
    const Timing timing;
    bool parallel = false;
    bool in_sweep = false; // from the start seen until the result is signalled
};
