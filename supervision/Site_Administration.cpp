/*
 * Carries out the administrator's changes to rooms, devices, alarm rules and whole configurations,
 * and keeps tables and memory in step. A change opens the database, has another class do the write
 * and, once that succeeded, announces the audit rows, brings Site_State up to date and asks the
 * cycle for new workers where devices or their rules are concerned. A refused write is told
 * through Site_Database::Warn. The Change returned names the positions of the room and device
 * concerned. Loading a configuration follows the same order: tables first, memory after.
 */
#include "supervision/Site_Administration.h"

#include "base/Clock.h"
#include "storage/Alarm_Rules_Store.h"
#include "storage/Audit_Actions.h"
#include "storage/Config_Check.h"
#include "storage/Config_Messages.h"
#include "storage/Config_Sections.h"
#include "storage/Config_Tables.h"
#include "storage/Polling_Setting.h"
#include "storage/Publishing_Settings.h"
#include "storage/Recording_History.h"
#include "storage/Recording_Pass.h"
#include "storage/Room_Device_Admin.h"
#include "supervision/Alarm_Rules_Change.h"
#include "supervision/Supervisor.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>

namespace {
// Every change opens the database for itself and closes it at its end, whatever happened.
class Open_For {
public:
    // A failed open is kept in open_, so the user of this object has to ask Open() before touching
    // the database.
    Open_For(Site_Database &database, const QString &operation, int busyTimeoutMs = 0)
        : database_(database), open_(database.Open(operation, busyTimeoutMs)) {}
    // Runs on each return path, so the early returns in the methods below need no Close of their
    // own. After a failed open there is nothing to close.
    ~Open_For() {
        if (open_)
            database_.Close();
    }
    // A copy would close the database a second time, perhaps while the other holder still uses it.
    Open_For(const Open_For &) = delete;
    Open_For &operator=(const Open_For &) = delete;
    bool Open() const { return open_; }

private:
    Site_Database &database_;
    bool open_;
};

// A removed device's alarm rules go with it: a device added later may get its ID again.
void Forget_Alarm_Rules(Site_Database &database, qint32 deviceId) {
    QSqlQuery q(database.db);
    QSqlError error;
    // The device has already been removed from the tables when this is called, so a failure is
    // logged and the removal stands.
    if (!Alarm_Rules_Store::Remove_Device(q, deviceId, &error))
        qDebug().noquote() << "Alarm rules of a removed device kept:" << error.text();
}

// The cycle time, or now before the first tick.
QDateTime Cycle_Time(const Site_State &site) {
    // An invalid time has an invalid date, whose year is 0; the removals below pass that year on.
    return site.cycle_time.isValid() ? site.cycle_time : Clock::now();
}
} // namespace

Site_Administration::Change Site_Administration::Add_Room(const QString &name) {
    Change c;
    Site_Database &database = sup.Database();
    const Open_For open(database, "Dialog_Room_accepted");
    if (!open.Open())
        return c;
    const Room_Device_Admin::Result r = Room_Device_Admin::Add_Room(database.db, name, sup.Admin_Who());
    if (!r.ok) {
        database.Warn("Dialog_Room_accepted", r.error);
        return c;
    }
    sup.Announce_Audit(r.audit_rows);
    // The list returned by the write replaces the one in memory as a whole. No rebuild is asked
    // for, since a new room has no devices yet.
    sup.Data().Set_Rooms(r.rooms);
    c.ok = true;
    // Relies on the new room standing last in the returned list: with 4 rooms after the addition
    // its position is 3.
    c.room_position = sup.Data().rooms.size() - 1;
    return c;
}

Site_Administration::Change Site_Administration::Rename_Room(int p, const QString &name) {
    Change c;
    Site_State &site = sup.Data();
    // Checked before p is used as an index; a position out of range returns before the database is
    // opened.
    if (p < 0 || p >= site.rooms.size())
        return c;
    Site_Database &database = sup.Database();
    const Open_For open(database, "Dialog_Modify_Room_accepted");
    if (!open.Open())
        return c;
    const Room_Device_Admin::Result r =
        Room_Device_Admin::Rename_Room(database.db, site.rooms[p].id, name, sup.Admin_Who());
    if (!r.ok) {
        database.Warn("Dialog_Modify_Room_accepted", r.error);
        return c;
    }
    sup.Announce_Audit(r.audit_rows);
    // The registry refers to a room by its ID, so a new name changes the room list alone and the
    // workers can stay.
    site.Set_Rooms(r.rooms);
    c.ok = true;
    c.room_position = p;
    return c;
}

Site_Administration::Change Site_Administration::Remove_Room(int p) {
    Change c;
    Site_State &site = sup.Data();
    if (p < 0 || p >= site.rooms.size())
        return c;
    Site_Database &database = sup.Database();
    const Open_For open(database, "Dialog_Remove_Room_accepted");
    if (!open.Open())
        return c;
    // Copied out because the ID is still needed after the write, in the loop over the devices.
    const qint32 roomId = site.rooms[p].id;
    const Room_Device_Admin::Result r =
        Room_Device_Admin::Remove_Room(database.db, roomId, Cycle_Time(site).date().year(), sup.Admin_Who());
    if (!r.ok) {
        database.Warn("Dialog_Remove_Room_accepted", r.error);
        return c;
    }
    sup.Announce_Audit(r.audit_rows);
    // Goes backwards because remove_at moves the later entries down. With devices 1 and 2 both in
    // the room, a forward loop would remove 1 and then step over the one that had moved into its
    // place.
    for (int i = site.registry.size() - 1; i >= 0; --i) {
        if (site.registry[i].room_id == roomId) {
            // The ID has to be used before remove_at, after which index i stands for another
            // device or for none.
            Forget_Alarm_Rules(database, site.registry[i].id);
            site.registry.remove_at(i);
        }
    }
    site.Set_Rooms(r.rooms);
    // The devices of the room are out of the registry by now, so the workers built next leave them
    // out.
    sup.Cycle().Ask_Rebuild();
    c.ok = true;
    c.room_position = p;
    return c;
}

Site_Administration::Change Site_Administration::Add_Device(int p, Device_Entry entry) {
    Change c;
    Site_State &site = sup.Data();
    if (p < 0 || p >= site.rooms.size())
        return c;
    Site_Database &database = sup.Database();
    const Open_For open(database, "Dialog_Refrigerator_accepted");
    if (!open.Open())
        return c;
    // The position decides the room, whatever room_id the entry came with.
    entry.room_id = site.rooms[p].id;
    const QDateTime now = Cycle_Time(site);
    const Room_Device_Admin::Result r =
        Room_Device_Admin::Add_Device(database.db, entry, now, sup.Admin_Who());
    if (!r.ok) {
        database.Warn("Dialog_Refrigerator_accepted", r.error);
        return c;
    }
    sup.Announce_Audit(r.audit_rows);
    // The ID is known only after the insert, and it has to be in the entry before To_Record copies
    // it into the registry; later changes find the device by it.
    entry.id = r.device_id;
    site.registry.append(entry.To_Record(), Clock::nowSecs());
    // A reference into the registry's list: it must not be used after another append or removal.
    Refrigerator_Record &added = site.registry.devices.last();
    // Made from the same time that was given to the insert, and put into both event lists of the
    // record.
    const QString startUp = Recording_History::Start_Up_Event(now);
    added.event_log.append(startUp);
    added.pending_events.append(startUp);
    // Comes after the append, so the new device is already in the registry when the tables are
    // verified.
    sup.Verify_Month_Tables();
    sup.Cycle().Ask_Rebuild();
    c.ok = true;
    c.room_position = p;
    c.device_index = site.registry.size() - 1;
    c.position_in_room = site.registry.position_in_room(c.device_index);
    return c;
}

// Works by ID instead of by position. A device that is in the tables but not in the registry is
// still removed: ok is set and the positions in the result keep their defaults.
Site_Administration::Change Site_Administration::Remove_Device(qint32 id) {
    Change c;
    Site_State &site = sup.Data();
    Site_Database &database = sup.Database();
    const Open_For open(database, "Dialog_Remove_Refrigerator_accepted");
    if (!open.Open())
        return c;
    const Room_Device_Admin::Result r =
        Room_Device_Admin::Remove_Device(database.db, id, Cycle_Time(site).date().year(), sup.Admin_Who());
    if (!r.ok) {
        database.Warn("Dialog_Remove_Refrigerator_accepted", r.error);
        return c;
    }
    sup.Announce_Audit(r.audit_rows);
    Forget_Alarm_Rules(database, id);
    const int i = site.registry.index_of(id);
    if (i >= 0) {
        // The positions are read before remove_at, since afterwards the device can no longer be
        // found. A room that is not in the list gives -1.
        c.device_index = i;
        c.room_position = site.room_positions.value(site.registry[i].room_id, -1);
        c.position_in_room = site.registry.position_in_room(i);
        site.registry.remove_at(i);
    }
    // Asked for whether or not the registry held the device, because the tables have changed in
    // either case.
    sup.Cycle().Ask_Rebuild();
    c.ok = true;
    return c;
}

Site_Administration::Change Site_Administration::Modify_Device(const Device_Entry &v) {
    Change c;
    Site_State &site = sup.Data();
    Site_Database &database = sup.Database();
    const Open_For open(database, "Dialog_Modify_Refrigerator_accepted");
    if (!open.Open())
        return c;
    const Room_Device_Admin::Result r = Room_Device_Admin::Modify_Device(database.db, v, sup.Admin_Who());
    if (!r.ok) {
        database.Warn("Dialog_Modify_Refrigerator_accepted", r.error);
        return c;
    }
    sup.Announce_Audit(r.audit_rows);
    const int i = site.registry.index_of(v.id);
    if (i >= 0) {
        // Overwrites the edited fields in place, so the record keeps the rest, such as its event
        // lists. The room is not among them: a different room_id in v does not move the device in
        // memory, and the room position below comes from the record's own room_id.
        Refrigerator_Record &d = site.registry[i];
        d.name = v.name;
        d.description = v.description;
        d.ip_address = v.ip_address;
        d.mb_address = v.mb_address;
        d.high_limit = v.high_limit;
        d.low_limit = v.low_limit;
        d.door_alarm_enabled = v.door_alarm;
        c.device_index = i;
        c.room_position = site.room_positions.value(d.room_id, -1);
        c.position_in_room = site.registry.position_in_room(i);
        qDebug().noquote() << QString::asprintf("Indice della stanza  %i", c.room_position);
    }
    sup.Cycle().Ask_Rebuild();
    c.ok = true;
    return c;
}

bool Site_Administration::Set_Alarm_Rules(qint32 deviceId, const QVector<Alarm_Rule> &rules) {
    Site_Database &database = sup.Database();
    const Open_For open(database, "Alarm delays");
    if (!open.Open())
        return false;
    // A device that is not in the registry gives -1; its rules are stored all the same, with an
    // empty name.
    const int i = sup.Data().registry.index_of(deviceId);
    // The rules are copied so that each can be stamped with this device's ID. Rules prepared from
    // another device's set thus land under the right one.
    QVector<Alarm_Rule> mine = rules;
    for (Alarm_Rule &r : mine)
        r.device_id = deviceId;
    QString error;
    QVector<Audit_Row> written;
    if (!Alarm_Rules_Change::Store(database.db, database.query, mine,
                                   i >= 0 ? sup.Data().registry[i].name : QString(), Audit_Actions::kAdmin,
                                   &error, &written)) {
        database.Warn("Alarm delays", error);
        return false;
    }
    sup.Announce_Audit(written);
    // The rules take effect with the workers the cycle builds again.
    sup.Cycle().Ask_Rebuild();
    return true;
}

// The list is empty both when there are no rules and when the database could not be opened.
QVector<Alarm_Rule> Site_Administration::Alarm_Rules() {
    Site_Database &database = sup.Database();
    const Open_For open(database, "Alarm delays");
    if (!open.Open())
        return {};
    return Alarm_Rules_Store::Load_All(database.query);
}

// Gives the whole registry as devices, but as rooms just those that hold at least one device, in
// the site's order. Both lists are emptied first, so what the caller had in them is lost.
bool Site_Administration::Device_Lists(QVector<Room_Entry> &rooms, QVector<Device_Entry> &devices) const {
    const Site_State &site = sup.Data();
    rooms.clear();
    devices.clear();
    for (const Refrigerator_Record &r : site.registry.devices)
        devices.append(Device_Entry::From_Record(r));
    for (const Room_Entry &room : site.rooms) {
        // Stops at the first match, so a room enters the list once however many devices it has:
        // two devices in room A and none in B give the list A.
        for (const Device_Entry &d : devices) {
            if (d.room_id == room.id) {
                rooms.append(room);
                break;
            }
        }
    }
    // Devices whose room is unknown are in no list: with only those there is nothing to choose.
    return !rooms.isEmpty();
}

// Returns -1 when the database cannot be opened, which a caller has to tell apart from 0, a device
// without stored rows.
qint64 Site_Administration::Stored_Rows(qint32 deviceId) {
    Site_Database &database = sup.Database();
    QSqlDatabase &db = database.db;
    // The connection may already be open for someone else; it is closed below only if it was
    // opened here.
    const bool wasOpen = db.isOpen();
    if (!wasOpen && !db.open())
        return -1;
    const qint64 rows = Config_Tables::History_Rows(db, {deviceId});
    if (!wasOpen)
        database.Close();
    return rows;
}

// ---- Configuration file ----------------------------------------------------------------------

Config_Contents Site_Administration::Current_Configuration() const {
    // Built from memory alone. The parts kept just in the tables, such as the operators and the
    // alarm rules, are added by Read_Sections when a file is saved.
    const Site_State &site = sup.Data();
    Config_Contents c;
    c.settings = site.settings.values;
    // Has to follow the copy of the values, which would overwrite it: the file gets the language
    // in use.
    c.settings.language_index = site.settings.language_index;
    c.admin = site.settings.live;
    c.rooms = site.rooms;
    c.devices = site.registry.devices;
    return c;
}

// Collects the contents from memory and tables, writes the file, records the save and then looks
// for two things worth a warning. Saved can therefore come with not_private or refused_field set;
// neither takes the file back.
Site_Administration::Save_Outcome
Site_Administration::Save_Configuration(const QString &typed, bool operatorPasswords, const QString &who) {
    Save_Outcome out;
    const int language = sup.Data().language();
    out.name = Config_File::Save_Name(typed);
    // Asked before the save, because afterwards the answer could no longer tell an older file from
    // the one just written.
    const bool older = QFile::exists(out.name);
    bool madePrivate = false, opened = false;
    Config_Contents contents = Current_Configuration();
    // A file without the operators or the alarm rules would pass for one of a site that has none.
    Site_Database &database = sup.Database();
    // A connection that is already open is used as it is and left open, so its holder does not
    // lose it.
    const bool wasOpen = database.db.isOpen();
    if (!wasOpen && !database.Open("Save_configuration_MAIN", Recording_Pass::kBusyTimeoutMs)) {
        out.kind = Save_Outcome::Kind::Not_Saved;
        out.reason = database.message_text;
        return out;
    }
    QSqlError readError;
    const bool read = Config_Tables::Read_Sections(database.db, contents, operatorPasswords, &readError);
    // Closed before the result is looked at, so a failed read releases the database too.
    if (!wasOpen)
        database.Close();
    if (!read) {
        out.kind = Save_Outcome::Kind::Not_Saved;
        out.reason = readError.text();
        return out;
    }
    if (!Config_File::Save(out.name, contents, &madePrivate, &opened, &out.reason)) {
        // A file that could not be opened has its own kind. For a later failure, the user is also
        // told that the file of that name from before is still there, if there was one.
        if (!opened) {
            out.kind = Save_Outcome::Kind::Not_Opened;
            return out;
        }
        if (older)
            out.reason += QLatin1Char('\n') + Config_Messages::Older_File_Kept(language);
        out.kind = Save_Outcome::Kind::Not_Saved;
        return out;
    }
    out.kind = Save_Outcome::Kind::Saved;
    Audit_Entry saved;
    saved.who = who;
    saved.action = QLatin1String(Audit_Actions::kConfigurationSaved);
    saved.object = QFileInfo(out.name).absoluteFilePath();
    // Hashes the file as it lies on disk after the save, so a given file can later be matched with
    // this audit row.
    saved.new_value = QStringLiteral("SHA-256 ") + File_Sha256(out.name);
    if (contents.operator_passwords)
        saved.reason = QStringLiteral("with the operators' password hashes");
    sup.Record_Audit(saved);
    // The file carries the SMTP password: FAT, exFAT and some shares cannot make it private.
    out.not_private = !madePrivate;
    if (out.not_private)
        qDebug().noquote() << "Save_configuration_MAIN  file not private:" << out.name;
    // A value the load would refuse (a port left at 0, a unit the dialogs once allowed) is said now,
    // while it can still be corrected, rather than when the file is needed.
    const Config_Check::Result bad = Config_Check::First_Bad_Field(contents);
    if (!bad.Ok()) {
        out.refused_field = Config_Check::Describe(bad, contents, language);
        qDebug().noquote() << "Save_configuration_MAIN  a load would refuse:" << out.refused_field;
    }
    return out;
}

QString Site_Administration::Load_Consequences(int language) {
    const Site_State &site = sup.Data();
    Site_Database &database = sup.Database();
    // Stays -1 when the database cannot be opened; the text is still made, with -1 in place of a
    // row count.
    qint64 rows = -1;
    const bool wasOpen = database.db.isOpen();
    if (wasOpen || database.Open("on_pushButton_Load_config_clicked", Recording_Pass::kBusyTimeoutMs)) {
        QVector<qint32> ids;
        for (const Refrigerator_Record &d : site.registry.devices)
            ids.append(d.id);
        rows = Config_Tables::History_Rows(database.db, ids);
        if (!wasOpen)
            database.Close();
    }
    return Config_Messages::Load_Consequences(site.rooms.size(), site.registry.size(), rows, language);
}

// Goes through open, read, check and store in that order, and each stage that fails returns its
// own kind. The first three work on the file and on a separate Config_Contents, so a refusal there
// leaves the running site as it is.
Site_Administration::Load_Outcome Site_Administration::Load_Configuration(const QString &path,
                                                                          const QString &who) {
    Load_Outcome out;
    const int language = sup.Data().language();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        out.kind = Load_Outcome::Kind::Not_Opened;
        out.text = file.errorString();
        return out;
    }
    qDebug().noquote() << "LOAD OK    -------------  ";
    Config_Contents loaded;
    QString why;
    switch (Config_File::Read(file, loaded, &why, language)) {
    case Config_File::Read_Result::Wrong_Version:
        out.kind = Load_Outcome::Kind::Wrong_Version;
        return out;
    case Config_File::Read_Result::Damaged:
        qDebug().noquote() << "Load_Configuration_MAIN  refused:" << why;
        out.kind = Load_Outcome::Kind::Damaged;
        out.text = why;
        return out;
    case Config_File::Read_Result::Ok:
        break;
    }
    // Values the program cannot run with refuse the whole file, before anything changes.
    const Config_Check::Result bad = Config_Check::First_Bad_Field(loaded);
    if (!bad.Ok()) {
        out.text = Config_Check::Describe(bad, loaded, language);
        qDebug().noquote() << "Load_Configuration_MAIN  refused:" << out.text;
        out.kind = Load_Outcome::Kind::Refused;
        return out;
    }
    // Comes after the check, so a refusal describes the values as they stood in the file.
    Config_Check::Normalise(loaded);
    // Settled from the file's password and the present one before the store, because
    // Store_Configuration puts the same contents into the tables and into memory.
    loaded.settings.password_admin = Config_File::Password_To_Store(
        loaded.settings.password_admin, sup.Data().settings.values.password_admin);
    Audit_Entry record;
    record.who = who;
    record.action = QLatin1String(Audit_Actions::kConfigurationLoaded);
    record.object = QFileInfo(path).absoluteFilePath();
    record.new_value = QStringLiteral("SHA-256 ") + File_Sha256(path);
    if (!Store_Configuration(loaded, record)) {
        // A failed replacement has already been told through Warn, so no text is set here.
        out.kind = Load_Outcome::Kind::Not_Stored;
        return out;
    }
    qDebug().noquote() << "LOAD DONE    -------------  ";
    out.kind = Load_Outcome::Kind::Loaded;
    return out;
}

QString Site_Administration::File_Sha256(const QString &path) {
    QFile f(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // An unreadable file gives an empty string; the callers then record "SHA-256 " with nothing
    // after it, and the audit row is still written.
    if (!f.open(QIODevice::ReadOnly) || !hash.addData(&f))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

bool Site_Administration::Store_Configuration(const Config_Contents &loaded, const Audit_Entry &record) {
    // Ends an unfinished writing pass, replaces the tables, closes the database and then takes the
    // new contents into memory. The order matters: if the replacement fails, the method returns
    // before settings, rooms and devices are exchanged, so the site goes on with what the tables
    // still hold.
    Site_State &site = sup.Data();
    Site_Database &database = sup.Database();
    QSqlDatabase &db = database.db;
    // Another program holding the database is waited for as long as a writing pass waits.
    if (!database.Open("Esegui_caricamento_Configurazione", Recording_Pass::kBusyTimeoutMs))
        return false;
    // A writing pass cut short still holds its transaction.
    sup.Writer().pass.Finish(db, site.registry);
    // Ends a statement still active on the shared query, which could otherwise hold a lock in the
    // way of the replacement.
    database.query.finish();
    // Collected while the registry still holds the old devices; the new list may no longer name
    // them.
    QVector<qint32> oldIds;
    for (const Refrigerator_Record &d : site.registry.devices)
        oldIds.append(d.id);
    // The database as it was is kept beside it, so a wrong load can be undone.
    const QString backup = Config_Tables::Backup_Path(db.databaseName(), Clock::now());
    QSqlError error;
    // The load and its audit row go in together or not at all.
    Audit_Row row;
    const bool stored =
        Config_Tables::Replace(db, loaded, oldIds, site.cycle_time, backup, &error, &record, &row);
    // Closed here for success and failure alike, so neither path below has to do it.
    database.Close();
    if (!stored) {
        database.Warn("Esegui_caricamento_Configurazione",
                      Config_Messages::Database_Failure(error, site.language()));
        return false;
    }
    sup.Announce_Audit({row});

    // The file is in the tables: now memory and (at the cycle's restart) the workers.
    site.settings.values = loaded.settings;
    // Second copy of the language, to be set after the values it is taken from.
    site.settings.language_index = site.settings.values.language_index;
    site.settings.live = loaded.admin;
    // Starts from the present bound, so a file without that row leaves it alone; the polling mode
    // is kept in the same way. If a name comes twice, the later row wins.
    int outboxDays = sup.Outbox_Days();
    for (const Settings_Row &r : loaded.extra_settings) {
        if (r.name == QLatin1String(Polling_Setting::kName)) // taken by the workers rebuilt next
            site.settings.polling = Polling_Setting::From_Row(r.text, r.integer);
        if (r.name == QLatin1String(Publishing_Settings::kOutboxDaysName))
            outboxDays = Publishing_Settings::Outbox_Days_Of(r.integer);
    }
    // Has to come before the loop below, which writes into the records this call puts into the
    // registry.
    Take_Rooms_And_Devices(loaded.rooms, loaded.devices);
    const QString startUp = Recording_History::Start_Up_Event(site.cycle_time);
    for (Refrigerator_Record &d : site.registry.devices) {
        // Assigned where Add_Device appends: events that came with the loaded records are dropped,
        // and each device starts with this one line.
        d.event_log = QStringList{startUp};
        d.pending_events = QStringList{startUp};
    }
    // Publishing goes on with what is now stored, as after a save of its own dialog: the file's
    // row (if it carries one), the outbox bound and the site name a site id may be made from.
    sup.Use_Publishing_Settings(loaded.sections.contains(QLatin1String(Config_Sections::kPublishing))
                                    ? loaded.publishing
                                    : sup.Publishing(),
                                outboxDays);
    return true;
}

// Rooms and devices replaced as a whole: lists, registry with its per-device flags, and the
// workers rebuilt from the registry when the cycle starts again.
void Site_Administration::Take_Rooms_And_Devices(const QVector<Room_Entry> &rooms,
                                                 const QVector<Refrigerator_Record> &devices) {
    Site_State &site = sup.Data();
    QVector<Room_Entry> list;
    for (const Room_Entry &r : rooms)
        list.append(Room_Entry{r.id, r.name, 3});
    site.Set_Rooms(list);
    // Emptied first, or the loaded devices would be added behind the old ones.
    site.registry.clear();
    // Read once, so all devices of the load start with the same time.
    const qint64 now = Clock::nowSecs();
    for (const Refrigerator_Record &d : devices)
        site.registry.append(d, now);
    // Asked for after the registry is complete, since the new workers are built from it.
    sup.Cycle().Ask_Rebuild();
}
