#pragma once

#include "base/Audit_Entry.h"
#include "base/Device_Entry.h"
#include "base/Room_Entry.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QVector>

// Rooms and devices in the database file. Each change runs in one transaction with every
// statement checked: on any failure it is rolled back and the driver's error text returned, so
// the caller changes its memory and the tree only after a change that went in whole. Names and
// descriptions reach SQL only as bound values. The caller opens the database.
class Room_Device_Admin {
public:
    struct Result {
        bool ok = false;
        QString error;                 // driver error text of the step that failed
        QVector<Room_Entry> rooms;     // table Rooms after the change (the room operations)
        QVector<qint32> removed_ids;   // devices removed with a room
        qint32 device_id = 0;          // ID given to a new device
        QVector<Audit_Row> audit_rows; // written with the change, to be announced after it
    };
    // Each change appends its audit rows, signed `who`, in its own transaction: a room or device
    // added (the new values), modified (one row per changed field) or removed (the old values).

    static Result Add_Room(QSqlDatabase &db, const QString &name,
                           const QString &who = QStringLiteral("admin"));
    static Result Rename_Room(QSqlDatabase &db, qint32 roomId, const QString &name,
                              const QString &who = QStringLiteral("admin"));
    // The room, its devices' rows and every table of those devices since 2015.
    static Result Remove_Room(QSqlDatabase &db, qint32 roomId, int lastYear,
                              const QString &who = QStringLiteral("admin"));
    // The new device gets the highest ID + 1 (1 in an empty table) and its tables of now's month.
    static Result Add_Device(QSqlDatabase &db, const Device_Entry &device, const QDateTime &now,
                             const QString &who = QStringLiteral("admin"));
    static Result Remove_Device(QSqlDatabase &db, qint32 deviceId, int lastYear,
                                const QString &who = QStringLiteral("admin"));
    // Name, description, IP address, MB address, limits and door alarm; never model or room.
    static Result Modify_Device(QSqlDatabase &db, const Device_Entry &device,
                                const QString &who = QStringLiteral("admin"));

    // The rows of Rooms in table order, each with state 3.
    static bool Read_Rooms(QSqlDatabase &db, QVector<Room_Entry> &rooms, QString *error);
    // A limit as column PROBE_HIGH / PROBE_LOW stores it: one decimal.
    static double Stored_Limit(float value);
};
