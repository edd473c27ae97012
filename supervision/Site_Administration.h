#pragma once

#include "base/Alarm_Rule.h"
#include "base/Audit_Entry.h"
#include "base/Device_Entry.h"
#include "base/Room_Entry.h"
#include "storage/Config_File.h"

#include <QString>
#include <QStringList>
#include <QVector>

class Supervisor;

// The changes an administrator makes to the site: rooms and devices added, renamed, modified or
// removed, and the configuration file saved or loaded. Each change goes into the file first (one
// transaction) and into the supervision's memory only once it went in whole; the cycle then
// rebuilds every worker from the registry before its next sweep. A database that cannot be
// opened or a change that did not go in is warned through the supervision's database warning.
// What the view must change (the tree, the screens) is in the outcome; the questions and boxes
// are the view's.
class Site_Administration {
public:
    explicit Site_Administration(Supervisor &supervisor) : sup(supervisor) {}

    // A change to rooms or devices. The positions are those before the change; -1 when unknown.
    struct Change {
        bool ok = false;
        int room_position = -1;    // the room's position in the rooms
        int device_index = -1;     // the device's index in the registry (after an addition: the new one)
        int position_in_room = -1; // the device's row under its room
    };
    Change Add_Room(const QString &name);
    Change Rename_Room(int position, const QString &name);
    // The room, its devices and their stored rows.
    Change Remove_Room(int position);
    // A device in the room at `roomPosition`: it gets the next free ID, this month's tables and the
    // start of the monitoring among its events.
    Change Add_Device(int roomPosition, Device_Entry entry);
    Change Remove_Device(qint32 deviceId);
    // Name, description, IP address, MB address, limits and door alarm; never model or room.
    Change Modify_Device(const Device_Entry &values);

    // The alarm rules of one device (one per compartment of its model), each one changed stored with
    // its "alarm rule changed" audit row in one transaction; false, warned, when they did not go in.
    bool Set_Alarm_Rules(qint32 deviceId, const QVector<Alarm_Rule> &rules);
    // Every stored rule, for the modify device dialog (empty when the file cannot be read).
    QVector<Alarm_Rule> Alarm_Rules();

    // The rooms that own a device and every device, for the remove and modify device dialogs;
    // false when no device belongs to a known room.
    bool Device_Lists(QVector<Room_Entry> &rooms, QVector<Device_Entry> &devices) const;
    // Stored rows a removal of the device would delete (-1 when the file cannot be read).
    qint64 Stored_Rows(qint32 deviceId);

    // ---- Configuration file ----------------------------------------------------------------
    Config_Contents Current_Configuration() const; // what a save writes: the values in memory

    struct Save_Outcome {
        enum class Kind {
            Saved,      // written; `not_private` and `refused_field` may still have to be said
            Not_Opened, // "Unable to open file"
            Not_Saved   // "Unable to save file"
        };
        Kind kind = Kind::Not_Opened;
        QString name;             // the file written to (".cfg" added to a name typed without suffix)
        QString reason;           // why not, with the older file's fate
        bool not_private = false; // the file system could not make it readable by its owner only
        QString refused_field;    // the field a load of this file would refuse (empty: none)
    };
    // The operators, the settings rows beyond the 19 and the alarm rules are read from the database
    // for the file; the operators' password hashes go in only with `operatorPasswords`.
    // A save and a load are audit rows with the file's name and SHA-256, signed by `who`.
    Save_Outcome Save_Configuration(const QString &typed, bool operatorPasswords = false,
                                    const QString &who = QStringLiteral("admin"));

    struct Load_Outcome {
        enum class Kind {
            Loaded,
            Not_Opened,    // the file cannot be read: `text` is the system's reason
            Wrong_Version, // made by another version of the program
            Damaged,       // `text` says how
            Refused,       // a value the program cannot run with: `text` names the field
            Not_Stored     // the database did not take it (already warned): nothing changed
        };
        Kind kind = Kind::Not_Opened;
        QString text;
    };
    // Reads and checks the whole file, then replaces settings, rooms and devices in the file (a copy
    // of the database kept beside it) and in memory, every device with a new start of the
    // monitoring and no connection yet. Nothing changes unless every step went through.
    Load_Outcome Load_Configuration(const QString &path, const QString &who = QStringLiteral("admin"));
    // Added to the load question: the rooms and devices a load replaces, the history it erases.
    QString Load_Consequences(int language);

private:
    bool Store_Configuration(const Config_Contents &loaded, const Audit_Entry &record);
    static QString File_Sha256(const QString &path);
    void Take_Rooms_And_Devices(const QVector<Room_Entry> &rooms,
                                const QVector<Refrigerator_Record> &devices);

    Supervisor &sup;
};
