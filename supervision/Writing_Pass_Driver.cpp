/*
 * Stores the site's devices in the database, one per timer tick. Start resets the counters and
 * arms the timer; Tick hands the next index to Write_Device, which writes and arms it again, until
 * a tick past the last device emits Finished. Index 0 opens the database and begins the pass, and
 * the last index finishes it and reports the outcome. Write_Now does the whole round in one call,
 * using the same `pass` object, so an earlier pass is finished before a new one begins.
 */
#include "supervision/Writing_Pass_Driver.h"

#include "base/Clock.h"
#include "supervision/Sample_Header.h"
#include "supervision/Site_Database.h"
#include "supervision/Site_State.h"

#include <QDebug>
#include <QSqlQuery>

Writing_Pass_Driver::Writing_Pass_Driver(Site_State &site, Site_Database &database, QObject *parent)
    : QObject(parent), site(site), database(database) {
    connect(&timer, &QTimer::timeout, this, &Writing_Pass_Driver::Tick);
}

void Writing_Pass_Driver::Start(const QDate &monthToEmpty) {
    pass.month_to_empty = monthToEmpty;
    emit Progress(0);
    // Fixed for the whole pass, while Write checks against the registry's current size. With no
    // devices the first tick goes straight to Finished, without an Outcome.
    device_count = site.registry.size();
    next_device = 0;
    timer.start(Clock::Period(150));
    emit Started(site.settings.language_index, device_count);
}

void Writing_Pass_Driver::Tick() {
    // Stopped until Write_Device arms it again, so a slow write cannot pile up ticks. Three
    // devices take four ticks, the last one for Finished.
    timer.stop();
    if (next_device >= device_count) {
        emit Finished();
        return;
    }
    Write_Device(next_device++);
}

void Writing_Pass_Driver::Write_Device(int index) {
    // Counts the devices before this one: four devices give 0, 25, 50 and 75, never 100.
    emit Progress(device_count > 0 ? index * 100 / device_count : 0);
    Write(index);
    timer.start(Clock::Period(150));
}

void Writing_Pass_Driver::Write(int index) {
    Device_Registry &registry = site.registry;
    if (index == 0) {
        // A pass that never reached its last device still owes its commit.
        pass.Finish(database.db, registry);
        pass.Begin();
        pass.available =
            database.Open("Update_Data_DB_SingoloElementoVettore", Recording_Pass::kBusyTimeoutMs);
    }
    qDebug().noquote() << QString::asprintf(
        "----------------     Update_Data_DB_SingoloElementoVettore   %i ", index);
    if (index >= 0 && index < registry.size())
        pass.Write_Device(database.db, index, registry[index]);
    // Also true for index 0 of an empty registry, so that pass is still finished.
    if (index >= registry.size() - 1) {
        pass.Finish(database.db, registry);
        Show_Outcome();
    }
}

// A pass that could not store everything says so once, in every device's events (and the window's
// status bar); the next pass that stores everything clears the status bar. The cycle goes on.
void Writing_Pass_Driver::Show_Outcome() {
    if (!pass.Failed()) {
        emit Outcome(false, QString());
        return;
    }
    const QString text = Recording_Pass::Failure_Message(site.settings.language_index, pass.Failure_Text());
    qDebug().noquote() << text;
    emit Outcome(true, text);
    const QString event = Sample_Header(Clock::now()) + text;
    for (Refrigerator_Record &d : site.registry.devices) {
        d.event_log.append(event);
        // Added after the pass has finished, so the message itself waits for the next one.
        d.pending_events.append(event);
    }
}

void Writing_Pass_Driver::Write_Now() {
    Device_Registry &registry = site.registry;
    bool pending = false;
    // With nothing pending the database is not touched at all.
    for (const Refrigerator_Record &d : registry.devices)
        pending = pending || !d.pending_measurements.isEmpty() || !d.pending_events.isEmpty();
    if (!pending)
        return;
    qDebug().noquote() << "Write_Pending_Now";
    QSqlDatabase &db = database.db;
    pass.Finish(db, registry);
    pass.Begin();
    // A null date, so this pass carries no month to empty.
    pass.month_to_empty = QDate();
    // No box: nobody is left to answer it.
    pass.available = db.isOpen() || db.open();
    // SQLite keeps this setting per connection, so a connection opened just above does not have it
    // yet.
    if (pass.available)
        QSqlQuery(db).exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(Recording_Pass::kBusyTimeoutMs));
    for (int i = 0; i < registry.size(); ++i)
        pass.Write_Device(db, i, registry[i]);
    pass.Finish(db, registry);
    if (pass.Failed())
        qDebug().noquote() << Recording_Pass::Failure_Message(0, pass.Failure_Text());
    database.Close();
}
