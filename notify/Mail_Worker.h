#pragma once

#include "notify/Mail_Job.h"
#include "notify/Smtp_Dialogue.h"

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QQueue>
#include <QSslError>
#include <QSslSocket>
#include <QString>
#include <QTimer>
#include <atomic>

// The machinery both mail workers share: the job loop, the recipient loop, the connection
// (plain, TLS from the first byte, STARTTLS), the watchdog and the result. The workers differ
// only in the message they write after "354".
class Mail_Worker : public QObject {
    Q_OBJECT
public:
    explicit Mail_Worker(const QString &close_line);

    // 0 idle, 1 close, 2 a test mail is pending, 3 a mail to the address list is pending.
    // The GUI thread writes 1 directly; jobs arrive through Hand_Over.
    std::atomic<int> job_command{0};

    // GUI thread: queue a job (the worker keeps its own copy). A job handed over while another
    // is being delivered waits for it; nothing under way is ever changed.
    void Hand_Over(const Mail_Job &job);
    int Queued_Jobs();

signals:
    void finished();
    // result 0 = the test mail went through, 1 = it failed; error = why, in the job's language.
    void Inviata_Mail_Test(int result, QString recipient, QString error);
    // Every delivery's outcome, test mails included: `recipient_index` 1 to 3 for the address
    // list, 4 for the second level of an escalated alarm, 0 for a test mail; result 0 delivered,
    // 1 failed; `reason` as for Inviata_Mail_Test.
    void Delivery_Ended(int recipient_index, QString recipient, int result, QString reason);

public slots:
    void Timer_Sicurezza_Chiusura_connessione();
    void do_work();
    void socketStateChanged(QAbstractSocket::SocketState state);
    void socketEncrypted();
    void socketReadyRead();
    void socketError(QAbstractSocket::SocketError error);
    void sslErrors(QList<QSslError> errors);
    void Socket_connected();
    void SOCKET_disconnected();

protected:
    // One tick of the job loop (the derived class's update slot).
    void Job_Tick();
    // The message lines after "354" for `recipient`; `eight_bit` as in Mail_Content::Alarm_Mail.
    virtual QStringList Content(const Mail_Job &job, const QString &recipient, const QDateTime &now,
                                bool eight_bit) const = 0;

    QTimer *main_timer = nullptr;
    QTimer *security_timer = nullptr;
    QSslSocket *socket = nullptr;

private:
    void Open_Connection();
    void Apply(const Smtp_Dialogue::Output &out);
    void Finish_Job();
    void Conversation_Over();
    // Records why the delivery failed, as the user reads it.
    void Set_Failure(Mail_Failure::Kind kind, const QString &detail);
    // The delivery's end: the log line and the signals.
    void Report_Outcome();

    QString close_line;
    QMutex mutex; // guards `jobs` and the changes of job_command tied to it
    QQueue<Mail_Job> jobs;

    // Worker thread only.
    Mail_Job job; // the job being delivered
    bool job_running = false;
    bool test_mode = false;
    QDateTime now_stamp;
    int recipient_index = 0;
    int result_code = 0;
    QString current_recipient;
    QString error_text;
    Mail_Failure::Kind failure = Mail_Failure::None;
    bool in_conversation = false;
    bool timed_out = false;
    Smtp_Dialogue dialogue;
};
