#include "acquisition/Acquisition_Worker.h"

#include "acquisition/Modbus_Frame.h"
#include "acquisition/Modbus_Port.h"
#include "base/Clock.h"

#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <sys/socket.h>

Acquisition_Worker::Acquisition_Worker(int deviceIndex, const QString &ipAddress, int kindIndex,
                                       const Timing &timing)
    : device_index(deviceIndex), kind_index(kindIndex), address(ipAddress), timing(timing) {
    poll_timer = new QTimer(this);
    request_timer = new QTimer(this);
    poll_timer->setSingleShot(true);
    request_timer->setSingleShot(true);
    connect(poll_timer, &QTimer::timeout, this, &Acquisition_Worker::Verifica_Start);
}

Acquisition_Worker::~Acquisition_Worker() {
    if (socket) {
        socket->abort();
        delete socket;
    }
}

void Acquisition_Worker::do_work() {
    socket = new QTcpSocket();
    // Queued so that the connection wait in Verifica_Start returns before the sweep begins.
    connect(socket, &QTcpSocket::connected, this, &Acquisition_Worker::connected, Qt::QueuedConnection);
    connect(socket, &QTcpSocket::bytesWritten, this, &Acquisition_Worker::bytesWritten);
    connect(socket, &QTcpSocket::readyRead, this, &Acquisition_Worker::readyRead);
    Idle_Poll(1000);
}

void Acquisition_Worker::Request_Start() {
    start_flag = 1;
    if (parallel)
        QMetaObject::invokeMethod(this, &Acquisition_Worker::Verifica_Start, Qt::QueuedConnection);
}

void Acquisition_Worker::Request_Stop() {
    stop_flag = true;
    if (parallel)
        QMetaObject::invokeMethod(this, &Acquisition_Worker::Verifica_Start, Qt::QueuedConnection);
}

void Acquisition_Worker::Verifica_Start() {
    poll_timer->stop();
    if (!socket)
        return; // a call before do_work: do_work looks at the flags itself
    if (in_sweep)
        return; // a call that came during a sweep: its end looks at the flags again
    if (start_flag.load() != 0) {
        step = reply_ok = repeats = 0;
        start_flag = 0;
        in_sweep = true;
        Begin_Sweep();
        if (socket->state() != QAbstractSocket::UnconnectedState)
            socket->abort();
        socket->connectToHost(address, Modbus_Port::value(), QIODevice::ReadWrite);
        if (!socket->waitForConnected(Clock::Period(timing.connect_wait))) {
            socket->abort();
            in_sweep = false;
            Emit_Error();
            Idle_Poll(1000);
        }
        return; // connected() carries on
    }
    if (stop_flag.load()) {
        Emit_Finished();
        return;
    }
    Idle_Poll(500);
}

void Acquisition_Worker::Idle_Poll(int ms) {
    if (!parallel) {
        poll_timer->start(Clock::Period(ms));
        return;
    }
    // Told by a call, not by a look every 500 ms; a flag set while the sweep ran is taken now.
    if (start_flag.load() != 0 || stop_flag.load())
        QMetaObject::invokeMethod(this, &Acquisition_Worker::Verifica_Start, Qt::QueuedConnection);
}

void Acquisition_Worker::connected() {
    if (!in_sweep)
        return;
    Pause(1000);
    transactions.Connection_Opened();
    reply.clear();
    request_frame = Build_Request(1);
    step = 1;
    reply_ok = 0;
    Write_Request(true);
    request_timer->start(Clock::Period(timing.first_period));
}

void Acquisition_Worker::readyRead() {
    reply.append(socket->readAll());
    // A reply may come in several segments: judge each frame once it is complete. One that
    // answers an earlier step (a late reply to a repeated request) is dropped unread.
    while (!reply.isEmpty()) {
        const int length = Modbus_Frame::Reply_Length(reply);
        if (length == 0 || reply.size() < length)
            break; // wait for the rest (the request timer bounds the wait)
        const QByteArray frame = reply.left(length);
        reply.remove(0, length);
        if (transactions.Of_Current_Step(Modbus_Frame::Transaction(frame)))
            Judge_Reply(frame);
    }
    // Parallel polling: the answer ends the wait for it; the period stays the upper bound.
    if (parallel && reply_ok != 0 && request_timer->isActive())
        request_timer->start(0);
}

void Acquisition_Worker::bytesWritten(qint64 bytes) {
    bytes_written = bytes;
}

void Acquisition_Worker::Run_Request_Engine() {
    request_timer->stop();
    if (reply_ok == 0) {
        Pause(1000);
        // A reply that came in during the pause still answers the request: no repeat then.
        Take_In_Pending();
    }
    if (reply_ok == 0) {
        ++repeats;
        if (repeats <= 2) {
            reply_ok = 0;
            Write_Request(false);
            request_timer->start(Clock::Period(timing.repeat_period));
            return;
        }
        Finish_Sweep(false);
        return;
    }
    if (step < Step_Count()) {
        ++step;
        request_frame = Build_Request(step);
        reply_ok = 0;
        Write_Request(true);
        request_timer->start(Clock::Period(timing.next_period));
        return;
    }
    Finish_Sweep(true);
}

void Acquisition_Worker::Finish_Sweep(bool data) {
    if (Close_Before_Result()) {
        Close_Connection();
        in_sweep = false;
        data ? Emit_Data() : Emit_Error();
        if (!parallel)
            Pause(2000); // the paced mode keeps its rhythm
    } else {
        in_sweep = false;
        data ? Emit_Data() : Emit_Error();
        Pause(2000);
        Disconnect_Socket();
    }
    Idle_Poll(data ? timing.after_sweep : 1000);
}

void Acquisition_Worker::Close_Connection() {
    if (!socket)
        return;
    if (socket->state() == QAbstractSocket::ConnectedState) {
        socket->flush();
        // Half-close, then wait for the peer to close its side: a gateway that serves one
        // connection at a time is free again once it has.
        const qintptr fd = socket->socketDescriptor();
        if (fd >= 0 && ::shutdown(int(fd), SHUT_WR) == 0)
            socket->waitForDisconnected(Clock::Period(1000));
    }
    socket->abort();
}

void Acquisition_Worker::Disconnect_Socket() {
    if (socket)
        socket->disconnectFromHost();
}

void Acquisition_Worker::Write_Request(bool newStep) {
    // A partial frame left over can only be the start of a reply that will not be completed in
    // time; dropping it keeps the framing in step with the device.
    reply.clear();
    Modbus_Frame::Set_Transaction(request_frame, transactions.Next_Send(newStep));
    if (socket->state() == QAbstractSocket::ConnectedState)
        socket->write(request_frame);
}

void Acquisition_Worker::Take_In_Pending() {
    // The pause blocked the thread, so the socket has not been read meanwhile; a zero wait reads
    // what has arrived and runs readyRead() on it.
    if (socket->state() == QAbstractSocket::ConnectedState)
        socket->waitForReadyRead(0);
}

void Acquisition_Worker::Pause(int ms) {
    QThread::msleep(ulong(Clock::Period(ms)));
}
