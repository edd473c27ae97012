#pragma once

#include "base/Device_Registry.h"
#include "base/Room_Entry.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVector>

class QSqlQuery;

// The database file, its fixed tables and the names of the per-device tables.
class Database_Schema {
public:
    static const char *const kFileName; // "Database_Corvalenti_v3.sqlite"
    static const char *const kCreateRooms;
    static const char *const kCreateRefrigerator;
    static const char *const kCreateSettings;
    static const char *const kAddDoorAlarm;

    // Current directory + "/" + file name.
    static QString Database_Path();
    // Creates the file empty (owner read/write only) when no file of that name exists; an existing
    // file is never touched, whether it can be opened or not. True when created.
    static bool Create_If_Missing(const QString &path);
    // An existing file that group or others may read or write becomes the owner's alone (it holds
    // the SMTP password).
    static void Restrict_Permissions(const QString &path);
    // Reads the schema of the open connection: fails when the file is not a database, is
    // truncated or damaged. The returned error is invalid when the file reads well.
    static QSqlError Probe(QSqlDatabase &db);
    // True when the error only says that another connection holds a lock.
    static bool Is_Lock_Error(const QSqlError &error);
    // True when the three fixed tables can be read.
    static bool Fixed_Tables_Present(QSqlQuery &query);

    // Creates Rooms, Refrigerator, the DOOR_ALARM column, Settings, Alarm_Rules, Alarm_Log,
    // Audit_Trail and Operators where missing.
    static void Check_Fixed_Tables(QSqlQuery &query);
    // True when table Settings holds no row at all (a first start that was cut short).
    static bool Settings_Empty(QSqlQuery &query);
    // "SELECT * FROM Rooms;" in database order; false when the statement does not prepare.
    static bool Load_Rooms(QSqlQuery &query, QVector<Room_Entry> &rooms);
    // "SELECT * FROM Refrigerator;" into the registry (emptied first); false when it does not prepare.
    static bool Load_Devices(QSqlQuery &query, Device_Registry &registry, qint64 nowSecs);

    // Per-device table names; compartment is 1 or 2, month 1..12.
    static QString Temperature_Table(int deviceId, int compartment, int month, int year);
    static QString Door_Table(int deviceId, int compartment, int month, int year);
    static QString Event_Table(int deviceId);
    static QString Create_Temperature_Table(int deviceId, int compartment, int month, int year);
    static QString Create_Door_Table(int deviceId, int compartment, int month, int year);
    static QString Create_Event_Table(int deviceId);
    // Which tables a model has.
    static bool Has_Temperature_2(int model) { return model == 1 || model == 2; }
    static bool Has_Door_1(int model) { return model != 4; } // every model but the probe
    static bool Has_Door_2(int model) { return model == 1; }

    // "Errore Apertura DB ----  %s \n" with the driver's error.
    static QString Open_Error_Text(const QString &driverError);
    static QString Open_Error_Title(const QString &operation) { return "Corvalenti SS - " + operation; }
};
