/*
 * Delivers queued mail jobs one recipient at a time, driven by timers and socket signals. Job_Tick
 * takes the next job or recipient and opens a connection; the socket's slots then feed the
 * dialogue, and Apply carries out what it answers. When the connection ends, Conversation_Over
 * reports the result and restarts the single-shot main timer for the next tick. in_conversation
 * tells the socket's slots whether a signal still belongs to the delivery under way.
 */
#include "notify/Mail_Worker.h"

#include "base/Clock.h"
#include "notify/Mail_Address.h"
#include "notify/Mail_Content.h"

#include <QDebug>
#include <QMutexLocker>
#include <QThread>

Mail_Worker::Mail_Worker(const QString &closeLine) : close_line(closeLine) {
    // The timers and the socket are children of this object, so they follow it to another thread.
    // The main timer's timeout is not connected here: a derived class has to lead it to Job_Tick.
    main_timer = new QTimer(this);
    main_timer->setSingleShot(true);
    security_timer = new QTimer(this);
    security_timer->setSingleShot(true);
    socket = new QSslSocket(this);
    connect(security_timer, &QTimer::timeout, this, &Mail_Worker::Timer_Sicurezza_Chiusura_connessione);
    connect(socket, &QSslSocket::connected, this, &Mail_Worker::Socket_connected);
    connect(socket, &QSslSocket::stateChanged, this, &Mail_Worker::socketStateChanged);
    connect(socket, &QSslSocket::encrypted, this, &Mail_Worker::socketEncrypted);
    connect(socket, &QSslSocket::errorOccurred, this, &Mail_Worker::socketError);
    connect(socket, QOverload<const QList<QSslError> &>::of(&QSslSocket::sslErrors), this,
            &Mail_Worker::sslErrors);
    connect(socket, &QSslSocket::readyRead, this, &Mail_Worker::socketReadyRead);
    connect(socket, &QSslSocket::disconnected, this, &Mail_Worker::SOCKET_disconnected);
}

void Mail_Worker::Hand_Over(const Mail_Job &newJob) {
    QMutexLocker lock(&mutex);
    jobs.enqueue(newJob);
    // The kind stored is that of the newest job only; Job_Tick goes by job.kind, so a waiting test
    // still runs as a test after an address-list job sets 3. A failed swap reloads current, and
    // the loop gives up once it reads 1, so a close request is never overwritten.
    int current = job_command.load();
    while (current != 1 && !job_command.compare_exchange_weak(current, newJob.kind)) {
    }
}

int Mail_Worker::Queued_Jobs() {
    QMutexLocker lock(&mutex);
    return jobs.size();
}

// Has to run in the worker's thread: it hooks the current thread's end, and a QTimer can be
// started only from the thread it lives in.
void Mail_Worker::do_work() {
    // A thread ended from outside (without command 1) still stops our timers on their own thread.
    connect(
        QThread::currentThread(), &QThread::finished, this,
        [this] {
            // Cleared first, because abort() may emit disconnected(), and Conversation_Over would
            // then report a delivery and restart the main timer in a thread that is ending.
            in_conversation = false;
            socket->abort();
            main_timer->stop();
            security_timer->stop();
        },
        Qt::DirectConnection);
    main_timer->start(Clock::Period(2000));
}

void Mail_Worker::Job_Tick() {
    main_timer->stop();
    const int command = job_command.load();
    if (command == 1) {
        security_timer->stop();
        qDebug().noquote() << close_line;
        emit finished();
        return;
    }
    if (command != 0 && command != Mail_Job::Test && command != Mail_Job::Address_List)
        return; // unknown command: the loop stays stopped

    if (!job_running) {
        QMutexLocker lock(&mutex);
        if (jobs.isEmpty()) {
            // The GUI thread may write 1 without the mutex. The swap succeeds only while the
            // command is still the value read above, so a close request arriving in between
            // survives.
            int expected = command;
            if (command != 0)
                job_command.compare_exchange_strong(expected, 0);
            recipient_index = 0;
            main_timer->start(Clock::Period(500));
            return;
        }
        job = jobs.dequeue();
        job_running = true;
        recipient_index = 0;
    }

    if (job.kind == Mail_Job::Test) {
        // A test job has one recipient: the first tick sends with index 1, and the tick after that
        // delivery finds the index above 0 and ends the job.
        if (recipient_index > 0) {
            Finish_Job();
            return;
        }
        recipient_index = 1;
        test_mode = true;
        now_stamp = Clock::now();
        job.body_lines = Mail_Content::Test_Body(now_stamp, job.language_index, job.site_name);
        current_recipient = job.test_address;
        result_code = 0;
        Open_Connection();
        return;
    }

    test_mode = false;
    // With email_active_4 at 0, the fourth tick makes this 4, which is above 3, and ends the job;
    // with a second level it is the fifth tick, 5 being above 4.
    ++recipient_index;
    // The second-level slot only when the job has it: every other job ends as it always did.
    if (recipient_index > (job.email_active_4 != 0 ? 4 : 3)) {
        Finish_Job();
        return;
    }
    const int active[4] = {job.email_active_1, job.email_active_2, job.email_active_3, job.email_active_4};
    const QString address[4] = {job.email_address_1, job.email_address_2, job.email_address_3,
                                job.email_address_4};
    if (active[recipient_index - 1] == 0) {
        main_timer->start(Clock::Period(400));
        return;
    }
    current_recipient = address[recipient_index - 1];
    result_code = 0;
    Open_Connection();
}

void Mail_Worker::Finish_Job() {
    {
        QMutexLocker lock(&mutex);
        job_running = false;
        job = Mail_Job(); // drops the job's attachment with it
        recipient_index = 0;
        // While jobs wait, the command stays as it is. The mutex keeps Hand_Over from queueing
        // between this test and the swap, which would leave a job behind command 0.
        if (jobs.isEmpty()) {
            int current = job_command.load();
            if (current == Mail_Job::Test || current == Mail_Job::Address_List)
                job_command.compare_exchange_strong(current, 0);
        }
    }
    main_timer->start(Clock::Period(500));
}

void Mail_Worker::Set_Failure(Mail_Failure::Kind kind, const QString &detail) {
    failure = kind;
    result_code = 1;
    QString address = current_recipient;
    // Needs_Smtputf8 can be due to either address: if the recipient is plain ASCII, the sender
    // must be the one concerned, otherwise the recipient is named.
    if (kind == Mail_Failure::Sender_Refused ||
        (kind == Mail_Failure::Needs_Smtputf8 && Mail_Failure::Is_Ascii(current_recipient)))
        address = job.smtp_user;
    error_text =
        Mail_Failure::Text(kind, job.language_index,
                           QStringLiteral("%1:%2").arg(job.smtp_server).arg(job.smtp_port), detail, address);
}

void Mail_Worker::Report_Outcome() {
    if (result_code == 0)
        qDebug().noquote() << "--- mail to" << current_recipient << "delivered";
    else
        qDebug().noquote() << "--- mail to" << Mail_Address_For_Log(current_recipient)
                           << "failed:" << Smtp_Dialogue::Log_Text(error_text, QString());
    if (test_mode)
        emit Inviata_Mail_Test(result_code, job.test_address, error_text);
    emit Delivery_Ended(test_mode ? 0 : recipient_index, current_recipient, result_code, error_text);
}

void Mail_Worker::Open_Connection() {
    // An address that could end its command or header line early and add one of its own is
    // never sent, nor written to the log; an empty one is nobody's.
    failure = Mail_Failure::None;
    error_text.clear();
    // The sender is tested first, so an unsafe one fails each active recipient of the job with the
    // same reason.
    Mail_Failure::Kind refused = Mail_Failure::None;
    if (!Is_Safe_Mail_Address(job.smtp_user))
        refused = Mail_Failure::Unsafe_Sender;
    else if (current_recipient.trimmed().isEmpty())
        refused = Mail_Failure::No_Address;
    else if (!Is_Safe_Mail_Address(current_recipient))
        refused = Mail_Failure::Unsafe_Address;
    if (refused != Mail_Failure::None) {
        Set_Failure(refused, QString());
        if (test_mode)
            qDebug().noquote() << "--- test mail refused:" << error_text;
        else
            qDebug().noquote() << "--- mail to address" << recipient_index << "refused:" << error_text;
        if (test_mode)
            emit Inviata_Mail_Test(result_code, job.test_address, error_text);
        emit Delivery_Ended(test_mode ? 0 : recipient_index, current_recipient, result_code, error_text);
        main_timer->start(Clock::Period(500));
        return;
    }
    const QDateTime now = Clock::now();
    // Both forms: which one goes is known only from the server's EHLO reply. A server without
    // 8BITMIME is not told "8bit" even for a plain ASCII text.
    const QByteArray eightBit = Mail_Content::Frame_Data(Content(job, current_recipient, now, true));
    const QByteArray sevenBit = Mail_Content::Frame_Data(Content(job, current_recipient, now, false));
    dialogue.Start(job.connection_type, QStringLiteral(SUPERVISOR_EHLO_NAME), job.smtp_user,
                   job.smtp_password, current_recipient, eightBit, sevenBit);
    timed_out = false;
    if (socket->state() != QAbstractSocket::UnconnectedState)
        socket->abort();
    in_conversation = true;
    qDebug().noquote() << QStringLiteral("--- mail to %1 via %2:%3 (type %4)")
                              .arg(current_recipient, job.smtp_server)
                              .arg(job.smtp_port)
                              .arg(job.connection_type);
    const quint16 port = quint16(job.smtp_port);
    if (job.connection_type == 0 || job.connection_type == 2)
        socket->connectToHost(job.smtp_server, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    else if (job.connection_type == 1)
        socket->connectToHostEncrypted(job.smtp_server, port, QIODevice::ReadWrite,
                                       QAbstractSocket::AnyIPProtocol);

    if (socket->state() == QAbstractSocket::ConnectedState || socket->waitForConnected(Clock::Period(3000)))
        return; // the dialogue runs on the socket's signals
    // Cleared before abort(), as this path reports the outcome itself and disconnected() must not
    // cause a second report. The error text is read first because closing the socket resets it.
    in_conversation = false;
    const QAbstractSocket::SocketError error = socket->error();
    const QString detail = socket->errorString();
    socket->abort();
    Set_Failure(Mail_Failure::From_Socket_Error(error, false), detail);
    Report_Outcome();
    main_timer->start(Clock::Period(800));
}

void Mail_Worker::Apply(const Smtp_Dialogue::Output &out) {
    for (const QString &line : out.received)
        qDebug().noquote() << "SMTP <<" << line;
    // The watchdog bounds each command's whole reply: armed by what we send, never by what the
    // server trickles in.
    if (!out.send.isEmpty())
        security_timer->start(Clock::Period(9000));
    for (int i = 0; i < out.send.size(); ++i) {
        qDebug().noquote() << "SMTP >>" << out.log.at(i);
        socket->write(out.send.at(i));
    }
    if (out.content_sent)
        qDebug().noquote() << "--- email sent";
    if (out.start_tls)
        socket->startClientEncryption();
    // disconnectFromHost() still sends what was written above before it closes; the report then
    // comes from disconnected() through Conversation_Over, so the result has to be set by now.
    if (out.close) {
        result_code = dialogue.result_code;
        if (result_code != 0)
            Set_Failure(dialogue.failure, dialogue.error_text);
        socket->disconnectFromHost();
    }
}

// In SMTP the server speaks first, so no command of ours has armed the watchdog yet. For
// connection type 1 the TLS handshake falls under this same wait.
void Mail_Worker::Socket_connected() {
    security_timer->start(Clock::Period(9000));
}

void Mail_Worker::socketReadyRead() {
    // Read even outside a conversation, so that leftover bytes are dropped and not kept for a
    // later dialogue.
    const QByteArray data = socket->readAll();
    if (!in_conversation)
        return;
    Apply(dialogue.Feed(data));
}

void Mail_Worker::socketEncrypted() {
    if (in_conversation)
        Apply(dialogue.Encrypted());
}

void Mail_Worker::Timer_Sicurezza_Chiusura_connessione() {
    security_timer->stop();
    if (!in_conversation)
        return;
    // The flag and the failure are set before abort(), which can emit disconnected() at once and
    // so run Conversation_Over; without them it would record Connection_Lost instead.
    timed_out = true;
    qDebug().noquote() << "--- Time out Security Timer";
    Set_Failure(Mail_Failure::Server_Silent, QString());
    socket->abort();
    if (in_conversation) // abort() of a socket that never finished connecting sends no disconnected()
        Conversation_Over();
}

// Only records the cause; the report follows from disconnected() or from the failed wait in
// Open_Connection.
void Mail_Worker::socketError(QAbstractSocket::SocketError error) {
    // Once the dialogue or the watchdog has judged the conversation, the closing connection
    // adds nothing (a server hanging up after "221" or after refusing us is no new failure).
    if (!in_conversation || dialogue.Finished() || timed_out || failure != Mail_Failure::None)
        return;
    const bool encrypting = socket->mode() != QSslSocket::UnencryptedMode && !socket->isEncrypted();
    // Qt's own words: nothing to mask.
    Set_Failure(Mail_Failure::From_Socket_Error(error, encrypting), socket->errorString());
}

void Mail_Worker::SOCKET_disconnected() {
    if (in_conversation)
        Conversation_Over();
}

void Mail_Worker::Conversation_Over() {
    in_conversation = false;
    security_timer->stop();
    // result_code starts at 0, which means delivered. A server that hangs up halfway through
    // leaves it at 0, so without this test the lost mail would be reported as delivered.
    if (!dialogue.Finished() && !timed_out && result_code == 0)
        Set_Failure(Mail_Failure::Connection_Lost, socket->errorString()); // Qt's words: nothing to mask
    Report_Outcome();
    main_timer->start(Clock::Period(500));
}

void Mail_Worker::socketStateChanged(QAbstractSocket::SocketState) {}

void Mail_Worker::sslErrors(QList<QSslError>) {
    // Nothing is ignored: a certificate that fails verification ends the handshake.
}
