/*
 * Holds a monitoring site together on the main thread: it opens the database, loads rooms, devices
 * and alarms, hands mail and reports to two service threads and stores settings, alarms and audit
 * rows. The cycle's timer drives the work, and signals wired in the constructor carry worker
 * results, writing passes and sweep ends to the publisher, the audit trail and the screens. Audit
 * rows and alarm changes are held in memory until a transaction has taken them, so a busy or
 * locked database delays them instead of losing them. Everything here shares one database
 * connection, which is why many methods first look whether it is open or inside the writing pass's
 * transaction. Open_Site has to succeed before history is loaded and the cycle is started.
 */
#include "supervision/Supervisor.h"

#include "acquisition/Worker_PROBE.h"
#include "acquisition/Worker_RTU.h"
#include "acquisition/Worker_TCP.h"
#include "base/Clock.h"
#include "base/Message_Table.h"
#include "base/Service_Thread.h"
#include "notify/Mail_Content.h"
#include "notify/Report_Document.h"
#include "notify/Report_File.h"
#include "notify/Worker_EMAIL.h"
#include "notify/Worker_REPORT.h"
#include "storage/Admin_Password.h"
#include "storage/Alarm_Log_Store.h"
#include "storage/Alarm_Rules_Store.h"
#include "storage/Audit_Actions.h"
#include "storage/Audit_Trail.h"
#include "storage/Config_Messages.h"
#include "storage/Database_Schema.h"
#include "storage/History_Loader.h"
#include "storage/Publishing_Settings.h"
#include "storage/Recording_History.h"
#include "storage/Recording_Tables.h"
#include "storage/Report_Queries.h"
#include "storage/Settings_Store.h"
#include "supervision/Alarm_Kinds.h"
#include "supervision/Alarm_Notice_Mail.h"
#include "supervision/Publishing_Messages.h"
#include "supervision/Publishing_Texts.h"
#include "supervision/Sample_Header.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QSqlError>
#include <QThread>
#include <QTimer>

// A timer passed in is used as it is and keeps its owner; without one, a timer is made as a child
// of the supervisor. The cycle gets the same timer, so it can stop and restart what drives it.
Supervisor::Supervisor(QObject *parent, QTimer *timer)
    : QObject(parent), handler(site, pool), writer(site, database),
      cycle_timer(timer ? timer : new QTimer(this)), cycle(*this, cycle_timer) {
    // Connected before Tick on purpose: Qt calls slots in the order of their connection, so a
    // moved wall clock is noticed and recorded before the tick works with the new time.
    connect(cycle_timer, &QTimer::timeout, this, &Supervisor::Check_Clock);
    connect(cycle_timer, &QTimer::timeout, &cycle, &Supervision_Cycle::Tick);
    connect(&database, &Site_Database::Warning, this, &Supervisor::Warning);
    connect(&pool, &Worker_Pool::Data_TCP, this, [this](Worker_TCP *w) { On_Data(w); });
    connect(&pool, &Worker_Pool::Error_TCP, this, [this](Worker_TCP *w) { On_Error(w); });
    connect(&pool, &Worker_Pool::Data_RTU, this, [this](Worker_RTU *w) { On_Data(w); });
    connect(&pool, &Worker_Pool::Error_RTU, this, [this](Worker_RTU *w) { On_Error(w); });
    connect(&pool, &Worker_Pool::Data_PROBE, this, [this](Worker_PROBE *w) { On_Data(w); });
    connect(&pool, &Worker_Pool::Error_PROBE, this, [this](Worker_PROBE *w) { On_Error(w); });
    connect(&writer, &Writing_Pass_Driver::Started, this, &Supervisor::Writing_Pass_Started);
    connect(&writer, &Writing_Pass_Driver::Progress, this, &Supervisor::Writing_Pass_Progress);
    connect(&writer, &Writing_Pass_Driver::Outcome, this, &Supervisor::Writing_Outcome);
    // The audit row is queued, not written, because the database has just refused a pass. The
    // Finished handler below skips its flush after a failed pass, so the row waits for a later
    // one.
    connect(&writer, &Writing_Pass_Driver::Outcome, this, [this](bool failed, const QString &text) {
        if (failed)
            Queue_Audit({QDateTime(), Audit_Actions::kSystem, Audit_Actions::kWritingPassFailed,
                         QStringLiteral("database"), QString(), text.trimmed(), QString()});
    });
    // A database warning waits for the next write: the database it is about may not take one now.
    // Of the warnings shown without waiting only the database's own (the report's "Corvalenti DB").
    auto recordWarning = [this](const QString &title, const QString &text) {
        Queue_Audit({QDateTime(), Audit_Actions::kSystem, Audit_Actions::kDatabaseWarning, title, QString(),
                     text.trimmed(), QString()});
    };
    connect(this, &Supervisor::Warning, this, recordWarning);
    connect(this, &Supervisor::Warning_Without_Waiting, this,
            [recordWarning](const QString &title, const QString &text) {
                if (title.startsWith(QLatin1String("Corvalenti DB")))
                    recordWarning(title, text);
            });
    // The pass's transaction is over here, so what had to keep off the connection can be written.
    // The cycle is told last: it may move on to the next state, or to the close, and the waiting
    // rows should have had their turn by then.
    connect(&writer, &Writing_Pass_Driver::Finished, this, [this] {
        if (!writer.pass.Failed())
            Flush_Audit(); // rows that waited for the pass's transaction
        Store_Alarms();    // what waited for the pass's transaction
        emit Writing_Pass_Ended();
        cycle.Writing_Pass_Finished();
    });
    // Publishing follows the sweeps and never holds them back.
    connect(this, &Supervisor::Reading_Accepted, this, [this](int i) { publisher.Reading_Accepted(i); });
    connect(this, &Supervisor::Device_Unreachable, this, [this](int i) { publisher.Device_Unreachable(i); });
    connect(this, &Supervisor::Sweep_Ended, this,
            [this] { publisher.Sweep_Ended(site.registry, site.rooms, site.cycle_time); });
    // The last readings go to the publisher before Stop; the other way round they would be handed
    // to a publisher that has already stopped.
    connect(this, &Supervisor::Close_Approved, this, [this] {
        // Readings of a sweep the close cut short are recorded: they are published as well.
        publisher.Sweep_Ended(site.registry, site.rooms, site.cycle_time);
        publisher.Stop();
    });
    connect(&publisher, &Site_Publisher::Connection_Changed, this, &Supervisor::Publishing_Changed);
    connect(&publisher, &Site_Publisher::Outbox_Near_Full, this,
            [this](const QString &logged, qint64 rows, qint64 oldestSecs, int days) {
                Outbox_Near_Full(logged, rows, oldestSecs, days);
            });

    // Service threads, in the order e-mail, report.
    thread_EMAIL = new QThread();
    // Made without a parent, since Qt refuses to move an object that has one to another thread.
    // Its signals arrive on the main thread as queued calls because the receiver lives there, so
    // Record_Delivery can change the device records without a lock.
    worker_EMAIL = new Worker_EMAIL();
    worker_EMAIL->moveToThread(thread_EMAIL);
    connect(worker_EMAIL, &Worker_EMAIL::Delivery_Ended, this,
            [this](int i, const QString &to, int result, const QString &why) {
                Record_Delivery(false, i, to, result, why);
            });
    Wire_Service_Thread(thread_EMAIL.data(), worker_EMAIL.data());
    thread_REPORT = new QThread();
    worker_REPORT = new Worker_REPORT();
    worker_REPORT->moveToThread(thread_REPORT);
    connect(worker_REPORT, &Worker_REPORT::Delivery_Ended, this,
            [this](int i, const QString &to, int result, const QString &why) {
                Record_Delivery(true, i, to, result, why);
            });
    Wire_Service_Thread(thread_REPORT.data(), worker_REPORT.data());
}

// No thread may outlive the supervisor: the acquisition threads end with the pool; each service
// thread is asked to end and waited for. A worker that has not deleted itself by then is deleted
// here, once its thread no longer runs.
Supervisor::~Supervisor() {
    // Stopped first, so that no further tick starts work on members that are being taken apart.
    cycle_timer->stop();
    // QPointers turn null when their object is deleted, so a thread or worker that has already
    // deleted itself is skipped here instead of being deleted twice.
    QPointer<QThread> threads[2] = {thread_EMAIL, thread_REPORT};
    QPointer<QObject> workers[2] = {worker_EMAIL.data(), worker_REPORT.data()};
    for (int i = 0; i < 2; ++i) {
        if (!threads[i])
            continue;
        // From here on the thread object is deleted by the loop below and not by its own finished
        // signal, which keeps it valid for wait().
        disconnect(threads[i], &QThread::finished, threads[i], &QObject::deleteLater);
        threads[i]->quit();
        // Waits without a time limit: a worker in the middle of a job holds the destructor up
        // until it returns to its event loop and sees the quit.
        threads[i]->wait();
    }
    // A second loop, so that both threads have ended before a worker is deleted; deleting a null
    // pointer does nothing.
    for (int i = 0; i < 2; ++i) {
        delete workers[i].data();
        delete threads[i].data();
    }
}

Worker_EMAIL *Supervisor::Mail_Worker() const {
    return worker_EMAIL;
}

Worker_REPORT *Supervisor::Report_Worker() const {
    return worker_REPORT;
}

QString Supervisor::Text(int base) const {
    return Message_Table::text(base, site.settings.language_index);
}

// ---- Start-up ------------------------------------------------------------------------------

bool Supervisor::Open_Site() {
    // Set before anything is loaded: the alarm rules, the month tables and the history all take
    // their point in time from cycle_time, long before the first tick sets it.
    site.cycle_time = Clock::now();
    site.month_in_use = site.cycle_time.date();
    database.path = Database_Schema::Database_Path();
    const bool created = Database_Schema::Create_If_Missing(database.path);

    QSqlDatabase &db = database.db;
    // An existing default connection is taken over, unopened, instead of adding it again:
    // addDatabase with a name in use replaces the old connection and makes the queries built on it
    // useless.
    if (!db.isValid())
        db = QSqlDatabase::contains(QSqlDatabase::defaultConnection)
                 ? QSqlDatabase::database(QSqlDatabase::defaultConnection, false)
                 : QSqlDatabase::addDatabase("QSQLITE");
    db.setDatabaseName(database.path);
    if (!db.open()) {
        database.Warn("Verifica_Iniziale_DB", db.lastError().text());
        return false;
    }
    // A file that is not a database (other bytes, cut short, a zeroed header) opens all the same;
    // it is reported and left exactly as it is: nothing is created in it or written to it.
    const QSqlError probe = Database_Schema::Probe(db);
    if (probe.isValid()) {
        db.close();
        database.Warn("Verifica_Iniziale_DB", probe.text());
        return false;
    }
    QSqlQuery &query = database.query;
    query = QSqlQuery(db);
    Database_Schema::Check_Fixed_Tables(query);
    if (!Database_Schema::Fixed_Tables_Present(query)) {
        // The error text is taken before the close, while the query still belongs to an open
        // connection.
        const QString why = query.lastError().text();
        database.Close();
        database.Warn("Verifica_Iniziale_DB", why);
        return false;
    }
    Database_Schema::Restrict_Permissions(database.path);

    // A first start cut short (at the language question, say) leaves the tables without a single
    // settings row; it is finished now instead of running for good without settings.
    if (created || Database_Schema::Settings_Empty(query))
        Write_Default_Settings();
    site.settings.Read(query);
    Monthly_Mail().Load(query);

    // The order matters from here on: the position map is built from the loaded rooms, and
    // Load_Alarms and Verify_Month_Tables look devices up in the registry, so rooms and devices
    // come first.
    Database_Schema::Load_Rooms(query, site.rooms);
    site.room_positions = Build_Room_Position_Map(site.rooms);
    Database_Schema::Load_Devices(query, site.registry, Clock::nowSecs());
    Load_Alarms(query);
    Verify_Month_Tables();
    publishing = Publishing_Settings::Read(query);
    outbox_days = Publishing_Settings::Outbox_Days(query);
    // Needs the open connection. A broken chain queues its row here, and the program-start row
    // below is appended after it, so one flush writes both in that order.
    Check_Audit_Chain();
    database.Close();
    Start_Publishing();
    // Record_Audit opens the closed database again by itself. Its result is not looked at: a start
    // whose row can't be written yet still counts as a start, and the row stays queued for the
    // next flush.
    Record_Audit({QDateTime(), Audit_Actions::kSystem, Audit_Actions::kProgramStart,
                  QCoreApplication::applicationName(), QString(), QCoreApplication::applicationVersion(),
                  QString()});
    return true;
}

// Called at start-up and again whenever publishing settings are stored. A configuration the
// publisher refuses leads to a warning and nothing more; supervision goes on without publishing.
void Supervisor::Start_Publishing() {
    if (!publisher.Configure(publishing, site.settings.values.nome_centrale, database.path, outbox_days))
        emit Warning_Without_Waiting(QStringLiteral("Corvalenti SS - Publishing"),
                                     Publishing_Texts::Not_Started(publisher.Problem_Kind(),
                                                                   publisher.Problem_Detail(),
                                                                   site.language()));
}

void Supervisor::Outbox_Near_Full(const QString &logged, qint64 rows, qint64 oldestSecs, int days) {
    qDebug().noquote() << "---" << logged;
    // Shown, mailed and recorded in the site's language, as its other warnings are.
    const QString text = Publishing_Texts::Outbox_Near_Full(rows, oldestSecs, days, site.language());
    emit Warning_Without_Waiting(QStringLiteral("Corvalenti SS - Publishing"), text);
    Hand_Over_Mail({Sample_Header(Clock::now()) + text});
    // Recorded here explicitly, because the constructor's handler for Warning_Without_Waiting
    // writes rows for database titles and this title is not one of them.
    Record_Audit({QDateTime(), Audit_Actions::kSystem, Audit_Actions::kOutboxNearFull,
                  QStringLiteral("Outbox"), QString(), text, QString()});
}

// A broken chain is told in four ways: the debug log, an audit row, the signal, and
// start_up_events, which Record_Start_Up later copies into every device's events. The list is
// cleared first, so an intact chain leaves nothing behind from an earlier check.
void Supervisor::Check_Audit_Chain() {
    start_up_events.clear();
    const Audit_Trail::Verification v = Audit_Trail::Verify(database.db);
    if (v.intact)
        return;
    const QString text = Audit_Trail::Break_Text(site.language(), v);
    qDebug().noquote() << Audit_Trail::Verdict(v);
    start_up_events.append(Sample_Header(Clock::now()) + text);
    // The object names the first bad row when there is one, so first_bad_id 42 gives "record 42";
    // an id of 0 means no single row is to blame, and the trail as a whole is named.
    Queue_Audit(
        {QDateTime(), Audit_Actions::kSystem, Audit_Actions::kAuditChainBroken,
         v.first_bad_id > 0 ? QStringLiteral("record %1").arg(v.first_bad_id) : QStringLiteral("Audit_Trail"),
         QString(), v.problem, QString()});
    // Restored after the verification, so that their absence is still part of the verdict reported
    // above.
    if (v.guards_missing)
        Audit_Trail::Restore_Guards(database.query);
    emit Audit_Chain_Broken(Audit_Trail::Break_Title(), text);
}

void Supervisor::Write_Default_Settings() {
    // Without an ask_language callback the choice is 0 and the defaults are written without a
    // question. Returning below without writing keeps the settings table empty, and that is the
    // condition on which Open_Site comes here again at the next start.
    const int choice = ask_language ? ask_language() : 0;
    if (choice < 0 || system_close)
        return; // ended while asking: nobody chose, the next start asks again
    qDebug().noquote() << QString::asprintf("language_Choose   %i", choice);
    Settings_Store::Scrittura_Default_Settings(database.query, choice);
}

void Supervisor::Start_Mail_Services() {
    thread_EMAIL->start(QThread::InheritPriority);
    thread_REPORT->start(QThread::InheritPriority);
}

// Leaves the database open on success, because Complete_Device goes on to read each device's
// events through it. `ready` is called on a loader thread, so it must not touch the registry
// itself.
void Supervisor::Start_History_Reading(std::function<void(int)> ready) {
    Device_Registry &registry = site.registry;
    QSqlDatabase &db = database.db;
    history_loader.reset();
    history_available = database.Open("Caricamento_Dati_Frigoriferi");
    // Every device's series are read at once on worker threads while the steps go on.
    if (history_available && Recording_History::Handle_Reading() && db.driverName() == "QSQLITE") {
        // The list follows registry order, so the loader's index k is the registry's index k. The
        // loader gets the file name and not the connection, as Qt allows a connection to be used
        // only in the thread that created it.
        QVector<History_Loader::Device> list;
        for (const Refrigerator_Record &r : registry.devices)
            list.append({r.id, r.model});
        history_loader =
            std::make_shared<History_Loader>(db.databaseName(), list, site.cycle_time, 0, std::move(ready));
    }
}

// The step-by-step way of loading: the caller counts from 0 to the last device. Index 0 must come
// first, since it opens the database and starts the loader the other steps draw on.
void Supervisor::Load_History(int index) {
    if (index == 0)
        Start_History_Reading({});
    Complete_Device(index);
}

void Supervisor::Complete_Device(int index) {
    Device_Registry &registry = site.registry;
    QSqlDatabase &db = database.db;
    if (!history_available || index < 0 || index >= registry.size())
        return;
    // The record is moved out, filled and moved back at the end, so registry[index] is an empty
    // shell in between and nothing called on the way may read it there. The event lists are
    // cleared, so loading a device twice does not double its events.
    Refrigerator_Record d = std::move(registry[index]);
    d.event_log.clear();
    d.pending_events.clear();
    Device_History read;
    // When there is no loader, or it has nothing for this device, the series are read here on the
    // main connection: slower, with the same fields filled.
    if (history_loader && history_loader->Take(index, read)) {
        d.chart_temp_a = std::move(read.temp_a);
        d.chart_door_a = std::move(read.door_a);
        d.chart_temp_b = std::move(read.temp_b);
        d.chart_door_b = std::move(read.door_b);
    } else {
        Recording_History::Load_Series(db, d, site.cycle_time);
    }
    // Right for the step-by-step way, where the last index is also the last device to be loaded.
    // History_Arrived works around it, since there the last index may well come first.
    if (index == registry.size() - 1)
        history_loader.reset();
    if (!Recording_History::Load_Events(db, d.id, d.event_log))
        qDebug().noquote() << "Errore  Aggiorna_Valori_Frigo ---  Log_Editor ******";
    registry[index] = std::move(d);
    Record_Start_Up(index);
}

// Each event goes into event_log and into pending_events, the pair used wherever this code adds an
// event; one put into the first alone would miss the list of events still to be written.
void Supervisor::Record_Start_Up(int index) {
    if (index < 0 || index >= site.registry.size())
        return;
    Refrigerator_Record &d = site.registry[index];
    const QString startUp = Recording_History::Start_Up_Event(site.cycle_time);
    d.event_log.append(startUp);
    d.pending_events.append(startUp);
    for (const QString &event : qAsConst(start_up_events)) {
        d.event_log.append(event);
        d.pending_events.append(event);
    }
}

void Supervisor::Begin_History_Loading() {
    // Numbers this run of loading. Calls queued by an earlier run carry the older number and are
    // dropped: if run 4 begins while a device of run 3 is still on its way, 3 differs from
    // history_round and the call does nothing, so it can't be counted towards run 4.
    const int round = ++history_round;
    history_done = 0;
    // Told on a loader thread; the device is completed here, in the order the series arrive.
    Start_History_Reading([this, round](int k) {
        // A queued call moves the work from the loader thread to the supervisor's own thread,
        // where the registry may be changed.
        QMetaObject::invokeMethod(
            this,
            [this, round, k] {
                if (round == history_round)
                    History_Arrived(k);
            },
            Qt::QueuedConnection);
    });
    const int total = site.registry.size();
    if (!history_loader) {
        // No loader threads (or no database): each device in its own turn of the event loop.
        for (int k = 0; k < total; ++k)
            QMetaObject::invokeMethod(
                this,
                [this, round, k] {
                    if (round == history_round)
                        History_Arrived(k);
                },
                Qt::QueuedConnection);
    }
    // With no devices no arrival will ever be reported, so the end is announced here; otherwise a
    // listener waiting for the last step would wait forever.
    if (total == 0)
        emit History_Progress(0, 0);
}

// Counts arrivals instead of trusting indexes. With three devices arriving as 2, 0, 1,
// Complete_Device(2) drops history_loader because 2 is the last index; `keep` puts it back so that
// 0 and 1 can still take their series, and the third arrival lets it go.
void Supervisor::History_Arrived(int index) {
    const int total = site.registry.size();
    if (history_done >= total)
        return;
    // The loader is let go only once every device is in, not when the last index arrives.
    std::shared_ptr<History_Loader> keep = history_loader;
    Complete_Device(index);
    history_loader = keep;
    if (++history_done == total)
        history_loader.reset();
    emit History_Progress(history_done, total);
}

void Supervisor::Reset_Workers() {
    pool.Reset();
    pool.Set_Polling(site.settings.polling);
    cycle.Reset_Started();
}

void Supervisor::Create_Worker(int index) {
    pool.Create(index, site.registry[index]);
}

void Supervisor::Start_Cycle(int periodMs) {
    cycle.Release(periodMs);
}

// ---- Run -----------------------------------------------------------------------------------

bool Supervisor::Pause_For_Changes() {
    if (!cycle.Pause_For_Changes())
        return false;
    // When a pause is already running no second event is written and no signal sent, but the wait
    // is still shown and the call still succeeds.
    if (pause.Begin(Clock::now())) {
        const QString event = Monitoring_Pause::Pause_Event(Clock::now(), site.language());
        qDebug().noquote() << event;
        for (Refrigerator_Record &d : site.registry.devices) {
            d.event_log.append(event);
            d.pending_events.append(event);
        }
        emit Monitoring_Pause_Changed(true, Monitoring_Pause::Paused_Text(site.language()));
    }
    Show_Wait();
    return true;
}

void Supervisor::End_Pause() {
    QDateTime since;
    // With no pause running this does nothing, so it can be called wherever a pause might have to
    // end.
    if (!pause.End(&since))
        return;
    const QString event = Monitoring_Pause::Resume_Event(Clock::now(), since, site.language());
    qDebug().noquote() << event;
    for (Refrigerator_Record &d : site.registry.devices) {
        d.event_log.append(event);
        d.pending_events.append(event);
    }
    emit Monitoring_Pause_Changed(false, QString());
}

void Supervisor::Resume() {
    // Read before the restart, so the next sweep is judged by the rules as they were just edited.
    Reload_Alarm_Rules();
    cycle.Restart_With_Rebuild();
}

void Supervisor::Hold() {
    cycle.Hold();
}

void Supervisor::Release_Hold() {
    cycle.Release(2000);
}

void Supervisor::Close() {
    // Written with the close's own writing pass, never holding the close up on a locked file.
    Queue_Audit({QDateTime(), Audit_Actions::kSystem, Audit_Actions::kProgramStop,
                 QCoreApplication::applicationName(), QString(), QStringLiteral("user"), QString()});
    // The services are asked before the cycle begins to close, which lets them wind down while the
    // workers are stopped and the last samples written.
    Ask_Services_To_End();
    cycle.Begin_Close(1000);
    Show_Wait();
}

// Takes effect once; a second signal, or one that comes after the close was approved, returns
// false. True is returned even when a month change will lead to the close itself, and then just
// the wait notice is left out.
bool Supervisor::System_Close(const QString &how) {
    if (system_close || cycle.Close_Approved())
        return false;
    // Also read by Write_Default_Settings, which then gives up its language question without
    // storing a choice.
    system_close = true;
    database.quiet = true;
    Queue_Audit({QDateTime(), Audit_Actions::kSystem, Audit_Actions::kProgramStop,
                 QCoreApplication::applicationName(), QString(), how, QString()});
    qDebug().noquote() << "-----------------------   System_Close";
    Ask_Services_To_End();
    if (cycle.Begin_System_Close())
        emit Wait_Shown(Text(Message_Table::PLEASE_WAIT), false);
    return true;
}

void Supervisor::Write_Pending_Now() {
    if (cycle.Close_Approved())
        return; // the orderly close wrote everything
    // The samples go first and the audit rows and alarms after them, each in a transaction of its
    // own, so a failure in one does not undo the others.
    writer.Write_Now();
    Flush_Audit();
    Store_Alarms();
}

// False means "not written yet", not "lost": the entry stays in the queue and goes out with the
// next flush that succeeds.
bool Supervisor::Record_Audit(const Audit_Entry &entry) {
    Queue_Audit(entry);
    return Flush_Audit();
}

void Supervisor::Queue_Audit(const Audit_Entry &entry) {
    Audit_Entry e = entry;
    if (!e.at.isValid())
        e.at = Clock::now(); // when it happened, not when it could be written
    audit_pending.append(e);
}

// Writes the sign-in tallies and all queued entries in one transaction, or none of them. On
// failure both queues stay as they were, so the next call tries the same rows in the same order.
// Nothing waiting counts as success.
bool Supervisor::Flush_Audit() {
    if (audit_pending.isEmpty() && sign_in_pending.isEmpty())
        return true;
    QSqlDatabase &db = database.db;
    // SQLite knows no transaction inside another on the same connection, so during the writing
    // pass the rows wait; its Finished handler calls this method again.
    if (!db.isValid() || database.path.isEmpty() || writer.pass.In_Transaction())
        return false;
    const bool wasOpen = db.isOpen();
    // No box of its own: whatever keeps the database from opening warns where it is met.
    if (!wasOpen && !db.open())
        return false;
    // Lets SQLite wait up to this many milliseconds for a lock held elsewhere before it gives up.
    // The setting belongs to the connection and has to be made again after each opening.
    QSqlQuery(db).exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(Recording_Pass::kBusyTimeoutMs));
    QVector<Audit_Row> rows;
    bool ok = db.transaction();
    if (ok) {
        QSqlQuery query(db);
        ok = Write_Sign_In_Tallies(query);
        for (const Audit_Entry &e : qAsConst(audit_pending)) {
            if (!ok)
                break;
            Audit_Row row;
            if (!Audit_Trail::Append(query, e, &row)) {
                qDebug().noquote() << "audit trail: row not written:" << query.lastError().text();
                ok = false;
                break;
            }
            rows.append(row);
        }
        // Releases the statement first, so that none is still active on the connection when the
        // commit runs.
        query.finish();
        if (ok && !db.commit())
            ok = false;
        if (!ok)
            db.rollback();
    }
    // Closed only when it was opened here; a caller in the middle of its own reading keeps its
    // connection.
    if (!wasOpen)
        database.Close();
    if (!ok)
        return false;
    audit_pending.clear();
    sign_in_pending.clear();
    // Announced after the commit, so a screen never shows a row that was rolled back.
    Announce_Audit(rows);
    return true;
}

// An empty list stands for two cases, no matching rows and a database that did not open; Open has
// its own way of reporting the second. The connection is left open or closed, as it was found.
QVector<Audit_Row> Supervisor::Audit_Rows(const Audit_Trail::Filter &filter) {
    const bool wasOpen = database.db.isOpen();
    if (!wasOpen && !database.Open("Audit_Trail"))
        return {};
    const QVector<Audit_Row> rows = Audit_Trail::Rows(database.db, filter);
    if (!wasOpen)
        database.Close();
    return rows;
}

QStringList Supervisor::Audit_Values(const char *column) {
    const bool wasOpen = database.db.isOpen();
    if (!wasOpen && !database.Open("Audit_Trail"))
        return {};
    const QStringList values = Audit_Trail::Distinct(database.db, column);
    if (!wasOpen)
        database.Close();
    return values;
}

// Runs at every timeout of the cycle's timer. The jump is in milliseconds, positive for forward:
// if the clock reads 10:00:00 after a jump of 3600000, the row holds 09:00:00 as the old value,
// 10:00:00 as the new one and "forward 3600 s" as the reason.
void Supervisor::Check_Clock() {
    const QDateTime wall = Clock::now();
    const qint64 jump = clock_watch.Check(wall, Clock::Monotonic_Ms());
    if (jump == 0)
        return;
    const qint64 seconds = qRound64(jump / 1000.0);
    qDebug().noquote() << QStringLiteral("--- wall clock moved by %1 s").arg(seconds);
    Record_Audit({wall, Audit_Actions::kSystem, Audit_Actions::kClockJump, QStringLiteral("wall clock"),
                  Audit_Trail::At_Text(wall.addMSecs(-jump)), Audit_Trail::At_Text(wall),
                  QStringLiteral("%1 %2 s").arg(jump > 0 ? "forward" : "back").arg(qAbs(seconds))});
}

void Supervisor::Record_Admin_Access(bool granted, const QString &who) {
    // The name is remembered for the audit rows of the admin settings and the polling mode. A
    // refused attempt is recorded under its own name but leaves the remembered one alone.
    if (granted)
        admin_who = who;
    Record_Audit({QDateTime(), who,
                  granted ? Audit_Actions::kAdminAccessGranted : Audit_Actions::kAdminAccessRefused,
                  QStringLiteral("admin settings"), QString(), QString(), QString()});
}

void Supervisor::Announce_Audit(const QVector<Audit_Row> &rows) {
    for (const Audit_Row &row : rows)
        emit Audit_Appended(row);
}

void Supervisor::Silence() {
    site.status.Silence();
}

void Supervisor::Send_Report_Now() {
    qDebug().noquote() << "------   Send Report Now";
    report_schedule.Request();
    // Set just for the length of the direct call to Check_Report. Hand_Over_Report reads it to
    // start the delivery tally, so a report that merely falls due on schedule starts no tally.
    report_asked = true;
    Check_Report();
    report_asked = false;
}

bool Supervisor::Apply_User_Settings(const QString &siteName, int language, int soundActive) {
    if (!database.Open("Dialog_Settings_User_Accepted", Recording_Pass::kBusyTimeoutMs))
        return false;
    // Starts from the current values, so the fields this dialog doesn't offer are carried over
    // unchanged. The lambda below may refer to `next` because Store_Settings runs it before
    // returning.
    Settings_Values next = site.settings.values;
    next.nome_centrale = siteName;
    next.language_index = language;
    next.sound_active = soundActive;
    return Store_Settings(
        "Dialog_Settings_User_Accepted", next, [&](QSqlError *error, QVector<Audit_Row> *audited) {
            return Settings_Service::Write_User(database.db, next, error, QStringLiteral("user"), audited);
        });
}

bool Supervisor::Apply_Admin_Settings(const Settings_Values &v) {
    if (!database.Open("Dialog_Settings_Admin_Accepted", Recording_Pass::kBusyTimeoutMs))
        return false;
    Settings_Values next = site.settings.values;
    next.nome_centrale = v.nome_centrale;
    // The admin dialog may hand over a newly typed password; only its hash is kept.
    next.password_admin = Admin_Password::Is_Hashed(v.password_admin) || v.password_admin.isEmpty()
                              ? v.password_admin
                              : Admin_Password::Hash(v.password_admin);
    next.sound_active = v.sound_active;
    next.language_index = v.language_index;
    next.smtp_server_name = v.smtp_server_name;
    next.smtp_user_name = v.smtp_user_name;
    next.smtp_password = v.smtp_password;
    next.smtp_type_connection = v.smtp_type_connection;
    next.smtp_server_port = v.smtp_server_port;
    qDebug().noquote() << QString::asprintf("Smtp_Server_Port:  %i", next.smtp_server_port);
    qDebug().noquote() << QString::asprintf("Smtp_Type_Connection:  %i", next.smtp_type_connection);
    next.email_1_active = v.email_1_active;
    next.email_2_active = v.email_2_active;
    next.email_3_active = v.email_3_active;
    next.email_1_adress = v.email_1_adress;
    next.email_2_adress = v.email_2_adress;
    next.email_3_adress = v.email_3_adress;
    return Store_Settings("Dialog_Settings_Admin_Accepted", next,
                          [&](QSqlError *error, QVector<Audit_Row> *audited) {
                              return site.settings.Write_Admin(database.db, next, error, admin_who, audited);
                          });
}

// Expects the database opened by the caller and closes it whatever happens. The values in memory
// change only after the write has succeeded, so screens and database agree after a failure too.
// The language is held in two places, and both are set together.
bool Supervisor::Store_Settings(const char *operation, const Settings_Values &next,
                                const std::function<bool(QSqlError *, QVector<Audit_Row> *)> &write) {
    QSqlError error;
    QVector<Audit_Row> audited;
    const bool stored = write(&error, &audited);
    if (!Close_After_Change(operation, stored, error))
        return false;
    site.settings.values = next;
    site.settings.language_index = next.language_index;
    Announce_Audit(audited);
    return true;
}

bool Supervisor::Close_After_Change(const char *operation, bool stored, const QSqlError &error) {
    // Closed before the warning goes out, so that a listener who answers it with a dialog does not
    // keep the database open meanwhile.
    database.Close();
    if (!stored)
        database.Warn(operation, Config_Messages::Database_Failure(error, site.settings.language_index));
    return stored;
}

// An unchanged recipient succeeds at once, with no write and no audit row. Otherwise the setting
// and its audit row share one transaction, so neither can exist without the other.
bool Supervisor::Apply_Second_Level(const Second_Level_Recipient &r) {
    const Second_Level_Recipient before = site.settings.second_level;
    if (r == before)
        return true;
    if (!database.Open("Dialog_Settings_Admin_Accepted", Recording_Pass::kBusyTimeoutMs))
        return false;
    QSqlDatabase &db = database.db;
    QSqlQuery query(db);
    QSqlError error;
    Audit_Entry audit;
    audit.who = QStringLiteral("admin");
    audit.action = QLatin1String(Audit_Actions::kSettingChanged);
    audit.object = QLatin1String(Second_Level_Store::kName);
    // The flag comes first and the address after a space, so switching the recipient off while
    // keeping the address still shows as a change from 1 to 0.
    audit.old_value = QStringLiteral("%1 %2").arg(before.active ? 1 : 0).arg(before.address);
    audit.new_value = QStringLiteral("%1 %2").arg(r.active ? 1 : 0).arg(r.address);
    Audit_Row row;
    bool ok = db.transaction() && Second_Level_Store::Write(query, r, &error);
    if (ok && !Audit_Trail::Append(query, audit, &row)) {
        error = query.lastError();
        ok = false;
    }
    ok = ok && db.commit();
    if (!ok) {
        // An error reported by the write or the audit row is kept, as it is the more precise one;
        // a failed begin or commit leaves it unset, and then the connection's last error is taken.
        if (!error.isValid())
            error = db.lastError();
        db.rollback();
    }
    // Replacing the query lets go of its statement before the connection is closed.
    query = QSqlQuery();
    if (!Close_After_Change("Dialog_Settings_Admin_Accepted", ok, error))
        return false;
    site.settings.second_level = r;
    Announce_Audit({row});
    return true;
}

// Stores the mode and announces the change, but the running workers are not touched: the pool is
// given the polling mode in Reset_Workers.
bool Supervisor::Apply_Polling(const Polling_Mode &mode) {
    if (mode == site.settings.polling)
        return true;
    if (!database.Open("Dialog_Settings_Admin_Accepted", Recording_Pass::kBusyTimeoutMs))
        return false;
    QSqlError error;
    QVector<Audit_Row> audited;
    const bool stored = site.settings.Write_Polling(database.db, mode, &error, admin_who, &audited);
    if (!Close_After_Change("Dialog_Settings_Admin_Accepted", stored, error))
        return false;
    qDebug().noquote() << QString::asprintf("Parallel_Polling:  %i  %i", mode.parallel ? 1 : 0,
                                            mode.connections);
    Announce_Audit(audited);
    return true;
}

// True means the new values were stored and the publisher was configured with them. False covers
// both a failed write and values that have not changed, unlike Apply_Polling, where an unchanged
// mode returns true.
bool Supervisor::Apply_Publishing_Settings(const Publishing_Values &v, int outboxDays) {
    if (v == publishing && outboxDays == outbox_days)
        return false;
    if (!database.Open("Dialog_Settings_Admin_Accepted", Recording_Pass::kBusyTimeoutMs))
        return false;
    QSqlError error;
    bool stored = database.db.transaction();
    if (stored) {
        stored = Publishing_Settings::Write(database.query, v, &error) &&
                 Publishing_Settings::Write_Outbox_Days(database.query, outboxDays, &error);
        database.query.finish();
        // After a failed write the comma expression rolls back and leaves `stored` false; after a
        // good one the result of the commit decides. Without the rollback the transaction would
        // stay open on the connection.
        stored = stored ? database.db.commit() : (database.db.rollback(), false);
        if (!stored && !error.isValid())
            error = database.db.lastError();
    } else {
        error = database.db.lastError();
    }
    if (!Close_After_Change("Dialog_Settings_Admin_Accepted", stored, error))
        return false;
    Use_Publishing_Settings(v, outboxDays);
    return true;
}

void Supervisor::Use_Publishing_Settings(const Publishing_Values &v, int outboxDays) {
    publishing = v;
    outbox_days = outboxDays;
    Start_Publishing();
}

// Called once for each recipient's result. The tally for a report asked for by hand comes first;
// then the outcome is recorded and the latest state shown. An empty text from Record means there
// is nothing to add to the device events.
void Supervisor::Record_Delivery(bool report, int recipientIndex, const QString &recipient, int result,
                                 const QString &reason) {
    QString told;
    if (report && report_tally.Delivery(result, recipient, reason, &told))
        emit Report_Feedback(told);
    const QString event = mail_outcomes.Record(report, recipientIndex, recipient, result, reason,
                                               site.settings.language_index, Sample_Header(Clock::now()));
    emit Mail_Outcome(mail_outcomes.Latest());
    if (event.isEmpty())
        return;
    qDebug().noquote() << "---" << event;
    // Which device's alarm the mail carried is not known here: like a failed writing pass, it is
    // written among every device's events.
    for (Refrigerator_Record &d : site.registry.devices) {
        d.event_log.append(event);
        d.pending_events.append(event);
    }
}

// ---- Status, sound, hand-overs ---------------------------------------------------------------

void Supervisor::Refresh_Status() {
    // Has to come before Compute, which works from the site's status with the quiet devices
    // already in it; the sound follows last, from the state just computed.
    Refresh_Quiet_Devices();
    site.status.Compute(site.registry, site.rooms);
    emit Site_Status_Changed();
    site.status.Apply_Sound(site.settings.values.sound_active);
}

void Supervisor::Trigger_Sound() {
    site.status.Trigger(site.settings.values.sound_active);
}

void Supervisor::Hand_Over_Mail(const QStringList &texts) {
    qDebug().noquote() << "--- in Prepara_Worker_EMAIL";
    if (!worker_EMAIL)
        return;
    Mail_Job job = site.settings.Mail_Job_For_Address_List();
    // The site name opens the mail, and each text that isn't empty follows with a line break of
    // its own, which leaves a blank line between them.
    job.body_lines << job.site_name;
    for (const QString &text : texts) {
        if (text.isEmpty())
            continue;
        job.body_lines << text + QLatin1Char('\n');
        qDebug().noquote() << "--- added string to email:" << job.body_lines.last();
    }
    worker_EMAIL->Hand_Over(job);
}

void Supervisor::Hand_Over_Report(bool pdf, const QStringList &attachmentLines, const QDateTime &built,
                                  const QString &name) {
    qDebug().noquote() << "--- in Prepara_Worker_REPORT";
    if (!worker_REPORT)
        return;
    Mail_Job job = site.settings.Mail_Job_For_Address_List();
    job.report_is_pdf = pdf;
    job.report_time = built;
    job.body_lines << job.site_name
                   << (name.isEmpty() ? Report_Document::Report_Name(job.language_index) : name);
    qDebug().noquote() << "--- added string to email:" << job.body_lines.last();
    job.attachment_lines = attachmentLines; // the job owns its attachment
    if (report_asked) {
        // Any value other than 0 counts as one recipient, so flags of 1, 0 and 1 give two expected
        // results. The fourth address is not counted, as it is set for alarm notices alone.
        const int recipients =
            (job.email_active_1 != 0) + (job.email_active_2 != 0) + (job.email_active_3 != 0);
        QString text;
        if (report_tally.Begin(recipients, job.language_index, &text))
            emit Report_Feedback(text);
    }
    worker_REPORT->Hand_Over(job);
}

Monthly_Excursion_Mail &Supervisor::Monthly_Mail() {
    if (!monthly_mail)
        monthly_mail = new Monthly_Excursion_Mail(*this);
    return *monthly_mail;
}

void Supervisor::Check_Report() {
    // The cycle time, or now before the first tick.
    const QDateTime now = site.cycle_time.isValid() ? site.cycle_time : Clock::now();
    if (!report_schedule.Due(now, site.settings.live))
        return;
    qDebug().noquote() << QString::asprintf("-- Sending Report at time: %02i:%02i", now.time().hour(),
                                            now.time().minute());
    const QString title = Report_Document::Title(now);

    // A writing pass may have the database open around this tick; it keeps it.
    QSqlDatabase &db = database.db;
    const bool wasOpen = db.isOpen();
    // Opened directly and not through database.Open, so that a failure is told by the warning that
    // waits for nobody; this runs unattended. The title marks it as a database warning, so the
    // constructor's handler also queues it for the audit trail.
    if (!wasOpen && !db.open()) {
        database.message_text = Database_Schema::Open_Error_Text(db.lastError().text());
        emit Warning_Without_Waiting(QStringLiteral("Corvalenti DB - Send_Report"), database.message_text);
        return;
    }
    const Report_Rooms rooms =
        Report_Queries::Collect(db, site.registry, site.rooms.size(), site.room_positions, now);
    // A trail cut short at its end shows against any earlier report's count and hash.
    const QString auditLine =
        Audit_Trail::Report_Line(site.settings.values.language_index, Audit_Trail::Verify(db));
    // Everything needed from the database has been collected, so it is closed before the file is
    // built, which for a PDF may take a while.
    if (!wasOpen)
        database.Close();

    const bool pdf = site.settings.live.report_is_pdf;
    const QString file = Report_File::File_Name(pdf);
    const int language = site.settings.values.language_index;
    const QString pdfTitle = Report_Document::Pdf_Title(site.settings.values.nome_centrale, now);
    const bool written =
        pdf ? Report_File::Print_Pdf(Report_Document::Html(pdfTitle, language, site.rooms, rooms, auditLine),
                                     file, pdfTitle)
            : Report_File::Write_Csv(Report_Document::Csv(title, language, site.rooms, rooms, auditLine),
                                     file);
    QByteArray bytes;
    // A file that could not be written is not read either, so an older file left under the same
    // name can't be mailed as the new report.
    if (written && Report_File::Read_Back(file, bytes)) {
        emit Report_Outcome(false, QString());
        Hand_Over_Report(pdf, Mail_Content::Attachment_Lines(bytes), now);
    } else {
        qDebug().noquote()
            << QStringLiteral("--- %1 could not be written or read back: no report mail").arg(file);
        // Not silent: as a failing writing pass, in every device's events and the status bar.
        const QString text = Report_Document::Not_Written_Message(language, file);
        qDebug().noquote() << text;
        const QString event = Sample_Header(Clock::now()) + text;
        for (Refrigerator_Record &d : site.registry.devices) {
            d.event_log.append(event);
            d.pending_events.append(event);
        }
        emit Report_Outcome(true, text);
    }
    // Removed after success and failure alike: by now the mail job carries the contents as its own
    // attachment lines.
    QFile::remove(file);
    qDebug().noquote() << QStringLiteral("--- %1\n--- report end").arg(title);
}

void Supervisor::Verify_Month_Tables() {
    if (!database.db.isOpen())
        return;
    for (const Refrigerator_Record &d : site.registry.devices)
        Recording_Tables::Verify_Month(database.db, d, site.cycle_time);
}

void Supervisor::Make_Month_Tables() {
    if (!database.Open("Main_Loop_Wait_New_Mese_10"))
        return;
    // The new month's tables were emptied by the month change's own writing pass, before it wrote
    // into them; here they are made where still missing.
    qDebug().noquote() << "Esecuzione_Pulizia_Nuove_Tabelle";
    Verify_Month_Tables();
}

// The error is taken in first, while workers[k] is still the silent worker; after Replace the same
// slot holds its successor, which has not failed.
void Supervisor::Fail_Silent_Worker(Worker_Kind kind, int k) {
    switch (kind) {
    case Worker_Kind::Direct:
        On_Error(pool.tcp.workers[k]);
        break;
    case Worker_Kind::Gateway:
        On_Error(pool.rtu.workers[k]);
        break;
    case Worker_Kind::Probe:
        On_Error(pool.probe.workers[k]);
        break;
    }
    pool.Replace(kind, k, site.registry);
}

void Supervisor::Show_Wait() {
    emit Wait_Shown(Text(Message_Table::PLEASE_WAIT), true);
}

// Only asks: nothing is waited for here, so the close is not held up by a mail being sent. The
// destructor does the waiting.
void Supervisor::Ask_Services_To_End() {
    site.status.sound.Send(Sound_Control::Stop_And_Finish);
    if (worker_EMAIL)
        worker_EMAIL->job_command = 1;
    if (worker_REPORT)
        worker_REPORT->job_command = 1;
}

// ---- Alarms --------------------------------------------------------------------------------

void Supervisor::Load_Alarms(QSqlQuery &query) {
    site.settings.second_level = Second_Level_Store::Read(query);
    site.alarm_rules.Set_Rules(Alarm_Rules_Store::Load_All(query));
    // The rules' clock starts at the time of this start, set at the top of Open_Site, and not at
    // the time the old alarms were raised.
    site.alarm_rules.Start(site.cycle_time.toSecsSinceEpoch());
    // An alarm raised before a restart stays open; its repeats and escalation go on.
    site.alarm_book.Load(Alarm_Log_Store::Open(query), [this](qint32 id) {
        // An alarm whose device is no longer in the registry gets -1 instead of a model.
        const int i = site.registry.index_of(id);
        return i < 0 ? -1 : int(site.registry[i].model);
    });
    // The rules' counts of those alarms are not there to wait for again.
    for (const Alarm_Book::Open_Alarm &a : site.alarm_book.Alarms()) {
        const Alarm_Kind *k = Alarm_Kinds::Find(a.model, a.entry.kind, a.entry.compartment);
        // Cleared alarms that are still open, kinds missing from the table and kinds that follow
        // no rule are passed over. The last argument is true for a kind that isn't a low one, so
        // the count is resumed on the right side of the limits.
        if (a.entry.Active() && k && Alarm_Kinds::Takes_Rules(*k))
            site.alarm_rules.Resume_Active(a.entry.device_id, k->compartment, !k->low);
    }
    Refresh_Quiet_Devices();
}

// If the database can't be opened, this returns quietly and the rules already in memory stay in
// force.
void Supervisor::Reload_Alarm_Rules() {
    QSqlDatabase &db = database.db;
    const bool wasOpen = db.isOpen();
    if (!wasOpen && !db.open())
        return;
    QSqlQuery query(db);
    site.alarm_rules.Set_Rules(Alarm_Rules_Store::Load_All(query));
    site.settings.second_level = Second_Level_Store::Read(query);
    query = QSqlQuery();
    if (!wasOpen)
        database.Close();
}

// Writes changed alarms, their audit rows and their published messages in one transaction, and
// keeps them all pending when any step fails, so the next call tries again. True also when there
// was nothing to store.
bool Supervisor::Store_Alarms() {
    Alarm_Book &book = site.alarm_book;
    if (!book.Pending())
        return true;
    // The writing pass's transaction is on this connection: the rows wait for its end.
    if (writer.pass.In_Transaction())
        return false;
    QSqlDatabase &db = database.db;
    const bool wasOpen = db.isOpen();
    if (!wasOpen && !db.open())
        return false;
    QSqlQuery query(db);
    query.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(Recording_Pass::kBusyTimeoutMs));
    bool ok = db.transaction();
    // Remembers which alarms were given an id by this transaction, because a rollback takes their
    // rows away again.
    QVector<int> inserted;
    QSqlError error;
    QVector<Alarm_Book::Open_Alarm> &alarms = book.Alarms();
    for (int i = 0; ok && i < alarms.size(); ++i) {
        Alarm_Book::Open_Alarm &a = alarms[i];
        if (!a.dirty)
            continue;
        if (a.entry.id == 0) {
            ok = Alarm_Log_Store::Insert(query, a.entry, &error);
            if (ok)
                inserted.append(i);
        } else {
            ok = Alarm_Log_Store::Update(query, a.entry, &error);
        }
    }
    // The audit rows of the same changes, in the same transaction.
    QVector<Audit_Row> audit;
    // Asked for after the alarm rows are written, as the audit text names the alarm by its id and
    // a new alarm has none before its insert.
    const QVector<QPair<Alarm_Log_Entry, QString>> changes = book.Changes();
    for (int i = 0; ok && i < changes.size(); ++i) {
        Audit_Row row;
        ok = Audit_Trail::Append(query, Alarm_Audit(changes[i].first, changes[i].second), &row);
        if (!ok)
            error = query.lastError();
        audit.append(row);
        if (ok)
            Publish_Alarm(query, changes[i].first, changes[i].second);
    }
    ok = ok && db.commit();
    if (!ok) {
        qDebug().noquote() << "Alarm_Log not stored:"
                           << (error.isValid() ? error.text() : db.lastError().text());
        db.rollback();
        // Without this a new alarm given id 57 by a failed transaction would be updated at the
        // next attempt, though no row 57 exists. Back at 0, it is inserted again.
        for (int i : inserted)
            alarms[i].entry.id = 0;
    }
    query = QSqlQuery();
    if (!wasOpen)
        database.Close();
    if (!ok)
        return false;
    Announce_Audit(audit);
    // The changes leave the book only now that they are committed, and listeners hear of them
    // after the database has been closed.
    for (const auto &change : book.Take_Stored())
        emit Alarm_Changed(change.first, change.second);
    return true;
}

// Writes the message through the caller's query, inside the caller's transaction, so it is kept or
// rolled back together with the alarm row it tells of. The name is empty when the device is no
// longer registered.
void Supervisor::Publish_Alarm(QSqlQuery &query, const Alarm_Log_Entry &e, const QString &change) {
    const int i = site.registry.index_of(e.device_id);
    publisher.Store(query, Publishing_Messages::Alarm_Topic(publisher.Prefix(), publisher.Site_Id()),
                    Publishing_Messages::Alarm(e, change, publisher.Site_Id(),
                                               i < 0 ? QString() : site.registry[i].name, Clock::now()),
                    Clock::nowSecs());
    publisher.Wake();
}

Audit_Entry Supervisor::Alarm_Audit(const Alarm_Log_Entry &e, const QString &change) const {
    Audit_Entry a;
    a.who = QStringLiteral("system");
    const int i = site.registry.index_of(e.device_id);
    // Alarm 12 in compartment 1 gives "alarm 12: name - kind (A)"; compartment 2 gives (B), and 0
    // or less leaves the bracket out. The three texts are filled in by one call, so a percent sign
    // and digit inside a device name is not taken for a placeholder.
    a.object =
        QStringLiteral("alarm %1: %2 - %3%4")
            .arg(e.id)
            .arg(i < 0 ? QString::number(e.device_id) : site.registry[i].name, e.kind,
                 e.compartment > 0 ? QStringLiteral(" (%1)").arg(e.compartment == 1 ? 'A' : 'B') : QString());
    if (change == QLatin1String("raised")) {
        a.action = QLatin1String(Audit_Actions::kAlarmRaised);
        a.at = e.raised_at;
        a.new_value = QString::number(e.raised_value, 'f', 1);
    } else if (change == QLatin1String("cleared")) {
        a.action = QLatin1String(Audit_Actions::kAlarmCleared);
        a.at = e.cleared_at;
        // A cleared alarm records the peak it reached, where a raised one records the value that
        // raised it; both with one decimal.
        a.new_value = QString::number(e.peak_value, 'f', 1);
    } else if (change == QLatin1String("repeated")) {
        a.action = QLatin1String(Audit_Actions::kAlarmRepeated);
        a.new_value = QString::number(e.repeats);
    } else if (change == QLatin1String("escalated")) {
        a.action = QLatin1String(Audit_Actions::kAlarmEscalated);
        a.at = e.escalated_at;
    } else {
        // Every change not named above ends here, so a new kind of change needs its own branch or
        // it will be written as an acknowledgement. The row is signed by the person and not by the
        // system.
        a.action = QLatin1String(Audit_Actions::kAlarmAcknowledged);
        a.at = e.acked_at;
        a.who = e.acked_by;
        a.reason = e.ack_comment;
    }
    return a;
}

// Works on a copy of the alarm: the row, the audit entry and the message are committed first, and
// the book learns of it afterwards. A refused or failed write therefore leaves the alarm
// unacknowledged, with its repeats and escalation going on.
bool Supervisor::Acknowledge_Alarm(qint64 alarmId, const Signer &signer, const QString &comment) {
    Store_Alarms(); // what the book holds goes first, so the row written below is the whole alarm
    Alarm_Log_Entry acked;
    if (!site.alarm_book.Acknowledged_Copy(alarmId, signer.login, comment, Clock::now(), &acked))
        return false;
    // Store_Alarms above has also held back in this case. The user gets false and can acknowledge
    // again once the writing pass has ended.
    if (writer.pass.In_Transaction())
        return false;
    QSqlDatabase &db = database.db;
    const bool wasOpen = db.isOpen();
    if (!wasOpen && !database.Open("Acknowledge_Alarm", Recording_Pass::kBusyTimeoutMs))
        return false;
    QSqlQuery query(db);
    QSqlError error;
    Audit_Row row;
    bool ok = db.transaction() && Alarm_Log_Store::Update(query, acked, &error);
    if (ok && !Audit_Trail::Append(query, Alarm_Audit(acked, QStringLiteral("acknowledged")), &row)) {
        error = query.lastError();
        ok = false;
    }
    if (ok)
        Publish_Alarm(query, acked, QStringLiteral("acknowledged"));
    ok = ok && db.commit();
    if (!ok) {
        if (!error.isValid())
            error = db.lastError();
        db.rollback();
    }
    query = QSqlQuery();
    if (!wasOpen)
        database.Close();
    if (!ok) {
        database.Warn("Acknowledge_Alarm",
                      Config_Messages::Database_Failure(error, site.settings.language_index));
        return false;
    }
    Announce_Audit({row});
    // The order matters: the book takes the acknowledgement first, then gives out the notices that
    // follow from it, and the status is refreshed last so that it sees the device's new quiet
    // state.
    site.alarm_book.Apply_Acknowledged(acked, signer.full_name);
    emit Alarm_Changed(acked, QStringLiteral("acknowledged"));
    for (const Alarm_Book::Notice &n : site.alarm_book.Take_Notices())
        Mail_Notice(n);
    Refresh_Status();
    return true;
}

// First the book decides which repeats and escalations are due by each compartment's rule, then
// the changes are stored, then the mails go out. The result of storing is not asked for, so a
// locked database does not keep an alarm mail back.
void Supervisor::Alarms_Sweep_Ended() {
    site.alarm_book.Due(site.cycle_time, [this](qint32 id, int compartment) {
        return site.alarm_rules.Rule(id, compartment);
    });
    Store_Alarms();
    for (const Alarm_Book::Notice &n : site.alarm_book.Take_Notices())
        Mail_Notice(n);
}

void Supervisor::Mail_Notice(const Alarm_Book::Notice &n) {
    const int i = site.registry.index_of(n.entry.device_id);
    // A device removed since the alarm was raised, or a mail worker already gone, ends the notice
    // here without a mail.
    if (i < 0 || !worker_EMAIL)
        return;
    const Refrigerator_Record &d = site.registry[i];
    Evaluation_Context c;
    c.language_index = site.settings.language_index;
    c.room_name = Room_Name_Of(site.rooms, d.room_id);
    c.sample_time = site.cycle_time.isValid() ? site.cycle_time : Clock::now();
    Mail_Job job = site.settings.Mail_Job_For_Address_List();
    const Second_Level_Recipient &second = site.settings.second_level;
    // The fourth address is filled in for this one job, and only when the notice asks for the
    // second level and that recipient is switched on with an address; the usual recipients get the
    // mail in either case.
    if (n.to_second_level && second.active && !second.address.isEmpty()) {
        job.email_active_4 = 1;
        job.email_address_4 = second.address;
    }
    // The line that says which mail it is comes first, then the alarm mail's own lines.
    QStringList lines = Alarm_Notice_Mail::Lines(n, d, c);
    // With lines A, B and C the body reads A, site name, B, C. A Back_Online notice keeps all its
    // lines below the site name: site name, A, B, C. Taking the first line relies on Lines
    // returning at least one.
    if (n.kind != Alarm_Book::Notice::Back_Online)
        job.body_lines << lines.takeFirst();
    job.body_lines << job.site_name;
    for (const QString &line : lines)
        job.body_lines << line + QLatin1Char('\n');
    qDebug().noquote() << "--- alarm notice:" << lines.join(QStringLiteral(" | "));
    worker_EMAIL->Hand_Over(job);
}

// Built anew each time, so devices that are no longer quiet, or no longer registered, drop out by
// themselves. It has to run after the alarm book has changed and before the status is computed.
void Supervisor::Refresh_Quiet_Devices() {
    site.status.quiet_devices.clear();
    for (const Refrigerator_Record &d : site.registry.devices) {
        if (site.alarm_book.Quiet(d.id))
            site.status.quiet_devices.insert(d.id);
    }
}
