#pragma once

#include "base/Alarm_Log_Entry.h"
#include "base/Audit_Entry.h"
#include "base/Signer.h"
#include "notify/Mail_Outcomes.h"
#include "notify/Report_Schedule.h"
#include "storage/Audit_Trail.h"
#include "supervision/Clock_Jump_Watch.h"
#include "supervision/Monitoring_Pause.h"
#include "supervision/Monthly_Excursion_Mail.h"
#include "supervision/Operator_Form.h"
#include "supervision/Reading_Handler.h"
#include "supervision/Report_Tally.h"
#include "supervision/Sign_In.h"
#include "supervision/Site_Administration.h"
#include "supervision/Site_Database.h"
#include "supervision/Site_Publisher.h"
#include "supervision/Site_State.h"
#include "supervision/Supervision_Cycle.h"
#include "supervision/Worker_Pool.h"
#include "supervision/Writing_Pass_Driver.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class History_Loader;
class QThread;
class QTimer;
class Worker_EMAIL;
class Worker_REPORT;

// The supervision of one site without any widget: it owns the registry and rooms (in Site_State), the
// acquisition workers (Worker_Pool), the live settings, the database connection, the mail and
// report workers, the cycle and the writing pass. A view (the main window) or the service drives
// it through the calls below and shows what its signals announce; neither decides anything the
// supervision decides.
class Supervisor : public QObject {
    Q_OBJECT
public:
    // `timer` drives the cycle (a test may keep its own); null: the supervisor makes one.
    explicit Supervisor(QObject *parent = nullptr, QTimer *timer = nullptr);
    ~Supervisor() override;

    Site_State &Data() { return site; }
    const Site_State &Data() const { return site; }
    Worker_Pool &Pool() { return pool; }
    Site_Database &Database() { return database; }
    Writing_Pass_Driver &Writer() { return writer; }
    Supervision_Cycle &Cycle() { return cycle; }
    const Supervision_Cycle &Cycle() const { return cycle; }
    Report_Schedule &Schedule() { return report_schedule; }
    // Room, device and configuration-file changes.
    Site_Administration &Administration() { return administration; }
    Site_Publisher &Publisher() { return publisher; }
    const Publishing_Values &Publishing() const { return publishing; }
    int Outbox_Days() const { return outbox_days; }
    Worker_EMAIL *Mail_Worker() const;
    Worker_REPORT *Report_Worker() const;
    QThread *Mail_Thread() const { return thread_EMAIL; }
    // The texts of the current language (Message_Table).
    QString Text(int base) const;

    // ---- Start-up, in the order the program runs it --------------------------------------
    // A new database asks for the language of its first settings; -1 means nobody chose (the
    // program is ending): the defaults are not written.
    void Set_Language_Question(std::function<int()> ask) { ask_language = std::move(ask); }
    // Opens and checks the database file in the working directory, reads the settings, rooms and
    // devices and makes this month's tables. Warns (and loads nothing more) when it cannot: false.
    bool Open_Site();
    void Start_Mail_Services();
    // Device `index`'s stored series and events (index 0 starts reading them all at once).
    void Load_History(int index);
    // The start of the monitoring in device `index`'s events (Load_History does it too; the
    // service, which reads no history, calls it alone).
    void Record_Start_Up(int index);
    // The same for every device without holding the thread: the series are read on loader
    // threads and each device is completed when its series arrive (History_Progress).
    void Begin_History_Loading();
    // Devices whose history is in since Begin_History_Loading.
    int History_Done() const { return history_done; }
    void Reset_Workers();
    void Create_Worker(int index);
    void Start_Cycle(int periodMs);

    // ---- Run -----------------------------------------------------------------------------
    // The cycle stops every worker for a settings change; false during a month change.
    bool Pause_For_Changes();
    // The changes are done: every worker is rebuilt from the registry before the next sweep.
    void Resume();
    // The cycle starts again after a pause for changes: the resume goes among every device's
    // events and Monitoring_Pause_Changed says so. Nothing when no pause stands.
    void End_Pause();
    bool Paused() const { return pause.Paused(); }
    // The close question is asked: the cycle waits; Release_Hold lets it go on after 2000 ms.
    void Hold();
    void Release_Hold();
    // The close was confirmed: the services end, the workers stop, every sample is written, then
    // Close_Approved.
    void Close();
    // A signal or the session's end: the same close without a question, whatever the cycle is
    // doing, and the event loop ends with 0. False when it was already under way.
    // `how` goes into the audit trail's "program stop" ("signal 15", "session end").
    bool System_Close(const QString &how = QStringLiteral("signal"));
    bool System_Closing() const { return system_close; }
    // The process quits without the orderly close: what is pending is written at once.
    void Write_Pending_Now();
    void Silence();
    void Send_Report_Now();
    // The settings dialogs accepted: written in one checked transaction (waiting for a lock held
    // elsewhere no longer than a writing pass does); memory takes the new values only once they
    // are stored, else the database warning. False when nothing changed.
    bool Apply_User_Settings(const QString &siteName, int language, int soundActive);
    bool Apply_Admin_Settings(const Settings_Values &values);
    // The polling mode of the admin settings, stored (unchanged: nothing written); the workers
    // take it when the cycle rebuilds them.
    bool Apply_Polling(const Polling_Mode &mode);
    // The second-level recipient of escalated alarms (row EMAIL_SECOND_LEVEL), with its audit row.
    bool Apply_Second_Level(const Second_Level_Recipient &recipient);
    // The publishing settings and the outbox bound, in one transaction; publishing restarts with
    // them once stored. False (with the database warning) when they could not be stored.
    bool Apply_Publishing_Settings(const Publishing_Values &values, int outboxDays);
    // Publishing settings already stored (by the above or by a configuration load) taken into use:
    // publishing restarts with them unless they, the site id and the database are those in use.
    void Use_Publishing_Settings(const Publishing_Values &values, int outboxDays);
    // One delivery of an alarm or report mail: a failure goes among every device's events and
    // Mail_Outcome says what the status bar shows.
    void Record_Delivery(bool report, int recipientIndex, const QString &recipient, int result,
                         const QString &reason);
    const Mail_Outcomes &Outcomes() const { return mail_outcomes; }

    // ---- Alarms --------------------------------------------------------------------------
    // Active and unacknowledged alarms, oldest first.
    QVector<Alarm_Log_Entry> Open_Alarms() const { return site.alarm_book.Open(); }
    // A person acknowledges an open alarm with a comment: the log row and the audit row are
    // written in one transaction, then its repeats, escalation and sound stop. False (nothing
    // changed) when there is no such open, unacknowledged alarm or the file takes nothing.
    bool Acknowledge_Alarm(qint64 alarmId, const Signer &signer, const QString &comment);
    // The alarm log's changes are written at once, in one transaction; false when they stay
    // pending (the file is busy, or a writing pass holds its transaction).
    bool Store_Alarms();
    // The end of a sweep: repeats and escalations due, the log written, their mails handed over.
    void Alarms_Sweep_Ended();
    // The rules as the file now holds them (after the device dialogs).
    void Reload_Alarm_Rules();

    // ---- Operators and signatures (Supervisor_Operators.cpp) ------------------------------
    // A signature: the operator stored under `login` (or "admin" with the admin password) checked
    // against `password`; a login locked by this attempt is recorded. `adminNeeded`: only an admin
    // may sign. The login's wrong passwords in a row and its lock are kept in the database (a lock
    // with its record, in one transaction), so a new start goes on with them; while the database
    // cannot take them they wait here and go with the next audit rows.
    Sign_In::Result Sign(const QString &login, const QString &password, bool adminNeeded);
    // Every operator, hashes left out; false (and the database warning) when they cannot be read.
    bool Operators(QVector<Operator_Record> &list);
    // An operator added or changed, with its record, in one transaction; `who` signs the change.
    // False with the reason (a form error in the language, or the database's) when nothing changed.
    bool Add_Operator(const Operator_Form &form, const QString &who, QString *error);
    bool Change_Operator(qint64 id, const Operator_Form &form, const QString &who, QString *error);
    // SIGNED_ADMIN_ACCESS as stored (off when it cannot be read: the admin password still works).
    bool Signed_Admin_Access();
    // Stores it with its record in one transaction; nothing when it is unchanged. False: the
    // database warning was given.
    bool Set_Signed_Admin_Access(bool on, const QString &who);

    // ---- Used by the cycle and the views -------------------------------------------------
    // Room states, alarm and sound wanted from the devices, then the sound commands.
    void Refresh_Status();
    void Trigger_Sound();
    void Hand_Over_Mail(const QStringList &texts);
    // `built`: when the report was built (its mail's subject names the day); `name`: the report's
    // name in the mail's text, the daily report's when empty.
    void Hand_Over_Report(bool pdf, const QStringList &attachmentLines, const QDateTime &built = QDateTime(),
                          const QString &name = QString());
    // The daily report when it is due (every tick while the report is on).
    void Check_Report();
    // The excursion report of the month before, mailed on the first day of a month.
    Monthly_Excursion_Mail &Monthly_Mail();
    // Month change: the new month's tables where missing.
    void Make_Month_Tables();
    void Verify_Month_Tables();
    // A worker that never reported: its device fails for this sweep, a fresh worker replaces it.
    void Fail_Silent_Worker(Worker_Kind kind, int kindIndex);
    void Show_Wait();
    // The sound, the mail and the report workers are asked to end.
    void Ask_Services_To_End();

    // ---- Audit trail ----------------------------------------------------------------------
    // One audit row for something that changes nothing else, in a transaction of its own (a change
    // appends its row with Audit_Trail::Append inside its own transaction instead). While the
    // database cannot take it (not opened yet, a writing pass holds its transaction, a lock held
    // elsewhere) the row waits, with its time, and goes with the next one or after the pass.
    // False when it waits.
    bool Record_Audit(const Audit_Entry &entry);
    // Every cycle tick: a wall clock moved by more than two minutes against the monotonic clock is
    // an audit row.
    void Check_Clock();
    // The admin settings opened for `who` ("admin" for the admin password, else an operator's
    // login), or refused; who made the changes until the next access.
    void Record_Admin_Access(bool granted, const QString &who);
    QString Admin_Who() const { return admin_who; }
    // Rows appended by a caller's own transaction, announced once it committed.
    void Announce_Audit(const QVector<Audit_Row> &rows);
    int Audit_Waiting() const { return audit_pending.size(); }
    // The trail's rows that pass the filter, and the operators or actions found in it ("WHO",
    // "ACTION"), read with the database opened for the call when it is not open.
    QVector<Audit_Row> Audit_Rows(const Audit_Trail::Filter &filter);
    QStringList Audit_Values(const char *column);

    // The worker results, as the pool relays them (any of the three worker kinds).
    template <typename Worker> void On_Data(Worker *w) {
        const int i = handler.Data(w);
        if (i >= 0) {
            emit Reading_Accepted(i);
            cycle.Worker_Reported();
        }
    }
    template <typename Worker> void On_Error(Worker *w) {
        const int i = handler.Error(w);
        if (i >= 0) {
            emit Device_Unreachable(i);
            cycle.Worker_Reported();
        }
    }

signals:
    // The room states, the alarm or the sound wanted have been computed again.
    void Site_Status_Changed();
    // The end of a sweep: the screens show the new values.
    void Sweep_Ended();
    void Reading_Accepted(int device);
    void Device_Unreachable(int device);
    // A wait message while the cycle works (modal: the view runs it in its own loop).
    void Wait_Shown(QString text, bool modal);
    void Wait_Closed();
    // The workers are stopped: the user settings may be shown now.
    void User_Settings_Wanted();
    // A warning the cycle, the database or the writing pass raises; the first kind is modal in the
    // window, the second is shown without waiting (the cycle must go on at an unattended site).
    void Warning(QString title, QString text);
    void Warning_Without_Waiting(QString title, QString text);
    void Writing_Pass_Started(int language, int devices);
    void Writing_Pass_Progress(int percent);
    void Writing_Pass_Ended();
    void Writing_Outcome(bool failed, QString text);
    // A report whose file could not be written (also in every device's events), or one that was.
    void Report_Outcome(bool failed, QString text);
    // The most recent mail failure still standing (empty: none).
    void Mail_Outcome(QString latest);
    // How a report sent with the Send Report action went, once its last delivery has ended.
    void Report_Feedback(QString text);
    // Monitoring stopped for the settings (true, with the text to show) or running again.
    void Monitoring_Pause_Changed(bool paused, QString text);
    // Publishing reached its broker (true) or lost it, with why.
    void Publishing_Changed(bool connected, QString why);
    // Every worker stopped and every sample written: the program may end.
    void Close_Approved();
    // `done` of `total` devices have their history in (start-up loading).
    void History_Progress(int done, int total);
    // An audit row committed.
    void Audit_Appended(Audit_Row row);
    // An alarm was raised, cleared, acknowledged, repeated or escalated; its row is stored.
    void Alarm_Changed(Alarm_Log_Entry entry, QString change);
    // The start-up check found the audit trail broken (the window shows a box, the service a line).
    void Audit_Chain_Broken(QString title, QString text);

private:
    void Write_Default_Settings();
    // The end of a settings change on the open file: the file is closed; a change that did not go
    // in whole is the database warning of `operation`, and false.
    bool Close_After_Change(const char *operation, bool stored, const QSqlError &error);
    // The user or admin settings `next`, written by `write` in its own checked transaction:
    // memory takes them only once stored, then their audit rows are announced.
    bool Store_Settings(const char *operation, const Settings_Values &next,
                        const std::function<bool(QSqlError *, QVector<Audit_Row> *)> &write);
    bool Flush_Audit();
    // The sign-in tallies that wait, inside Flush_Audit's transaction.
    bool Write_Sign_In_Tallies(QSqlQuery &query);
    // The chain checked on the open database: a break warns, goes among every device's events at
    // their start and into the trail itself; dropped triggers are put back.
    void Check_Audit_Chain();
    // Kept for the next write without trying now.
    void Queue_Audit(const Audit_Entry &entry);
    void Start_Publishing();
    // The alarm's change into the publishing outbox, in the caller's transaction.
    void Publish_Alarm(QSqlQuery &query, const Alarm_Log_Entry &entry, const QString &change);
    void Outbox_Near_Full(const QString &logged, qint64 rows, qint64 oldestSecs, int days);
    // The connection for a read of the operators' tables, and its end (a writing pass's open
    // transaction keeps it open); the connection for a change of them (none during a pass).
    bool Open_Unless_In_Use(const char *operation);
    void Close_Unless_In_Use();
    bool Free_For_A_Change(const char *operation);
    bool borrowed_connection = false;
    // One record of a change, inside the caller's transaction.
    bool Record_Change(QSqlQuery &q, const QString &who, const QString &action, const QString &object,
                       const QString &oldValue, const QString &newValue, QString *error,
                       QVector<Audit_Row> *written);
    // Opens the database and starts the loader threads (`ready` told of each device read).
    void Start_History_Reading(std::function<void(int)> ready);
    // Device `index` with the series the loader read (or read here) and its events.
    void Complete_Device(int index);
    void History_Arrived(int index);
    void Load_Alarms(QSqlQuery &query);
    void Mail_Notice(const Alarm_Book::Notice &notice);
    Audit_Entry Alarm_Audit(const Alarm_Log_Entry &entry, const QString &change) const;
    void Refresh_Quiet_Devices();

    Site_State site;
    Site_Database database;
    Worker_Pool pool;
    Reading_Handler handler;
    Writing_Pass_Driver writer;
    Site_Publisher publisher;
    Publishing_Values publishing;
    int outbox_days = 7;
    QTimer *cycle_timer;
    Supervision_Cycle cycle;
    Report_Schedule report_schedule;
    Mail_Outcomes mail_outcomes; // the last failed delivery of each recipient
    Monitoring_Pause pause;
    Report_Tally report_tally;
    Site_Administration administration{*this};
    Sign_In sign_in;
    bool report_asked = false; // the next report handed over was asked for by the user
    std::function<int()> ask_language;
    bool system_close = false;
    bool history_available = false; // the database opened for the start-up history loading
    std::shared_ptr<History_Loader> history_loader;
    int history_done = 0;
    int history_round = 0; // arrivals of an earlier loading are dropped
    QVector<Audit_Entry> audit_pending;
    QHash<QString, Sign_In_Tally> sign_in_pending; // by Sign_In::Tally_Key, newer than the stored
    QString admin_who = QStringLiteral("admin");
    Clock_Jump_Watch clock_watch;
    QStringList start_up_events; // written with every device's start of monitoring

    // Guarded pointers: a worker deletes itself when it finishes, its thread follows.
    QPointer<QThread> thread_EMAIL;
    QPointer<Worker_EMAIL> worker_EMAIL;
    QPointer<QThread> thread_REPORT;
    QPointer<Worker_REPORT> worker_REPORT;
    Monthly_Excursion_Mail *monthly_mail = nullptr; // made on first use, a child
};
