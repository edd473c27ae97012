#include "acquisition/Acquisition_Worker.h"

#include "acquisition/Modbus_Frame.h"
#include "acquisition/Modbus_Port.h"
#include "base/Clock.h"

#include <QTcpSocket>
#include <QThread>
#include <QTimer>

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
    poll_timer->start(Clock::Period(1000));
}

void Acquisition_Worker::Verifica_Start() {
    poll_timer->stop();
    if (start_flag.load() != 0) {
        step = reply_ok = repeats = 0;
        start_flag = 0;
        Begin_Sweep();
        if (socket->state() != QAbstractSocket::UnconnectedState)
            socket->abort();
        socket->connectToHost(address, Modbus_Port::value(), QIODevice::ReadWrite);
        if (!socket->waitForConnected(Clock::Period(timing.connect_wait))) {
            socket->abort();
            Emit_Error();
            poll_timer->start(Clock::Period(1000));
        }
        return; // connected() carries on
    }
    if (stop_flag.load()) {
        Emit_Finished();
        return;
    }
    poll_timer->start(Clock::Period(500));
}

void Acquisition_Worker::connected() {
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
            return; // wait for the rest (the request timer bounds the wait)
        const QByteArray frame = reply.left(length);
        reply.remove(0, length);
        if (transactions.Of_Current_Step(Modbus_Frame::Transaction(frame)))
            Judge_Reply(frame);
    }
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
        Emit_Error();
        Pause(2000);
        Disconnect_Socket();
        poll_timer->start(Clock::Period(1000));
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
    Emit_Data();
    Pause(2000);
    Disconnect_Socket();
    poll_timer->start(Clock::Period(timing.after_sweep));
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
