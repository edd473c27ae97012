/*
 * Prepares the SQLite file and its tables, and loads rooms and devices from them. The file is
 * created or restricted by path, the open connection is probed, and missing tables are added
 * before the loaders read rows. A table or column counts as present when a SELECT on it prepares,
 * because SQLite resolves names while compiling. The loaders read columns by position, so they and
 * the CREATE texts must change together.
 */
#include "storage/Database_Schema.h"

#include "storage/Alarm_Log_Store.h"
#include "storage/Alarm_Rules_Store.h"
#include "storage/Audit_Trail.h"
#include "storage/Operator_Store.h"
#include "storage/Sign_In_Store.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QVariant>

const char *const Database_Schema::kFileName = "Database_Corvalenti_v3.sqlite";
const char *const Database_Schema::kCreateRooms =
    "CREATE TABLE Rooms ( ID INTEGER PRIMARY KEY AUTOINCREMENT, NAME TEXT NOT NULL);";
// Load_Devices reads these columns by index, 0 for ID up to 9 for DOOR_ALARM, so a new column
// belongs at the end, where ALTER TABLE would put it in an existing file.
const char *const Database_Schema::kCreateRefrigerator =
    "CREATE TABLE Refrigerator ( ID INTEGER PRIMARY KEY AUTOINCREMENT, NAME TEXT NOT NULL, DESCRIPTION TEXT "
    "NOT "
    "NULL, IPADRESS TEXT NOT NULL, IDROOM INTEGER NOT NULL, FRI_MODEL INTEGER NOT NULL, MB_ADRESS INTEGER "
    "NOT "
    "NULL, PROBE_HIGH REAL NOT NULL, PROBE_LOW REAL NOT NULL, DOOR_ALARM INTEGER NOT NULL DEFAULT 1);";
const char *const Database_Schema::kCreateSettings =
    "CREATE TABLE Settings ( ID INTEGER PRIMARY KEY AUTOINCREMENT, NAME TEXT NOT NULL, VALUE_TEXT_1 TEXT NOT "
    "NULL, VALUE_INTEGER_1 INTEGER NOT NULL);";
// SQLite adds a NOT NULL column to a table only with a non-null default; rows already there get 1,
// which Load_Devices reads as door alarm enabled.
const char *const Database_Schema::kAddDoorAlarm =
    "ALTER TABLE Refrigerator ADD DOOR_ALARM INTEGER NOT NULL DEFAULT 1;";

QString Database_Schema::Database_Path() {
    return QDir::currentPath() + "/" + QLatin1String(kFileName);
}

// False means either that the name is taken or that the file could not be created. The link test
// catches a dangling link, for which exists() says no.
bool Database_Schema::Create_If_Missing(const QString &path) {
    // A name that is there in any form (a file this user may not read, a link, a directory) is
    // not missing; and NewOnly creates the file only if it still does not exist when opened.
    if (QFileInfo(path).exists() || QFileInfo(path).isSymLink())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    qDebug().noquote() << "File Non Presente   -   Creato";
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

void Database_Schema::Restrict_Permissions(const QString &path) {
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    QFile file(path);
    // A file without group or other bits is left alone: 0640 becomes 0600, while 0700 stays as it
    // is.
    if (!file.exists() || !(file.permissions() & others))
        return;
    if (file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        qDebug().noquote() << "Database file permissions set to 0600";
}

QSqlError Database_Schema::Probe(QSqlDatabase &db) {
    QSqlQuery q(db);
    if (q.exec("PRAGMA schema_version") && q.next())
        return QSqlError();
    return q.lastError().isValid()
               ? q.lastError()
               : QSqlError(QString(), "file is not a database", QSqlError::StatementError);
}

bool Database_Schema::Is_Lock_Error(const QSqlError &error) {
    // Extended result codes keep the primary code in the low byte: 261 (SQLITE_BUSY_RECOVERY) &
    // 0xff is 5. A code that is not a number gives 0, so it is no lock error.
    const int code = error.nativeErrorCode().toInt() & 0xff;
    return code == 5 || code == 6; // SQLITE_BUSY, SQLITE_LOCKED
}

bool Database_Schema::Fixed_Tables_Present(QSqlQuery &query) {
    for (const char *statement :
         {"SELECT * FROM Rooms", "SELECT * FROM Refrigerator", "SELECT * FROM Settings"}) {
        // Preparing is enough: no row is fetched, and an empty table counts as present.
        if (!query.prepare(statement))
            return false;
    }
    query.finish();
    return true;
}

namespace {
// A probe can also fail for a reason other than a missing table; CREATE for a table that exists
// then fails to prepare as well, so existing rows are never replaced.
void createWhenMissing(QSqlQuery &query, const QString &probe, const QString &create) {
    if (query.prepare(probe))
        return;
    if (!query.prepare(create))
        return;
    query.exec();
    qDebug().noquote() << create;
}
} // namespace

void Database_Schema::Check_Fixed_Tables(QSqlQuery &query) {
    createWhenMissing(query, "SELECT * FROM Rooms", kCreateRooms);
    createWhenMissing(query, "SELECT * FROM Refrigerator", kCreateRefrigerator);
    // Must follow the Refrigerator check: a table just created already has the column, so the
    // probe passes, and without the table the ALTER would not prepare.
    createWhenMissing(query, "SELECT DOOR_ALARM FROM Refrigerator", kAddDoorAlarm);
    createWhenMissing(query, "SELECT * FROM Settings", kCreateSettings);
    createWhenMissing(query, "SELECT * FROM Alarm_Rules", Alarm_Rules_Store::kCreate);
    createWhenMissing(query, "SELECT * FROM Alarm_Log", Alarm_Log_Store::kCreate);
    Audit_Trail::Ensure_Table(query);
    Operator_Store::Check_Table(query);
    createWhenMissing(query, "SELECT * FROM Sign_In_Tally", Sign_In_Store::kCreate);
}

bool Database_Schema::Settings_Empty(QSqlQuery &query) {
    if (!query.prepare("SELECT COUNT(*) FROM Settings;") || !query.exec() || !query.next())
        return false; // cannot tell: treat the file as it is
    return query.value(0).toInt() == 0;
}

bool Database_Schema::Load_Rooms(QSqlQuery &query, QVector<Room_Entry> &rooms) {
    // Emptied before the prepare, so a failure leaves no rooms of an earlier load behind.
    rooms.clear();
    if (!query.prepare("SELECT * FROM Rooms;")) {
        qDebug().noquote() << "Errore Lettura_dati_da_DB\n";
        return false;
    }
    query.exec();
    while (query.next())
        rooms.append(Room_Entry{query.value(0).toInt(), query.value(1).toString(), 3});
    return true;
}

bool Database_Schema::Load_Devices(QSqlQuery &query, Device_Registry &registry, qint64 nowSecs) {
    registry.clear();
    if (!query.prepare("SELECT * FROM Refrigerator;")) {
        qDebug().noquote() << "Errore Creazione Frigoriferi\n";
        return false;
    }
    query.exec();
    while (query.next()) {
        Refrigerator_Record r;
        r.id = query.value(0).toInt();
        r.name = query.value(1).toString();
        r.description = query.value(2).toString();
        r.ip_address = query.value(3).toString();
        r.room_id = query.value(4).toInt();
        r.model = query.value(5).toInt();
        r.mb_address = query.value(6).toInt();
        r.high_limit = query.value(7).toFloat();
        r.low_limit = query.value(8).toFloat();
        r.door_alarm_enabled = query.value(9).toInt() != 0;
        registry.append(r, nowSecs);
    }
    return true;
}

// Month and year go in unpadded: device 7, compartment 1, March 2024 gives Temperatura_7_1_3_2024.
// Excursion_History::Samples finds its tables through this name, so a change here hides the months
// already stored.
QString Database_Schema::Temperature_Table(int deviceId, int compartment, int month, int year) {
    return QStringLiteral("Temperatura_%1_%2_%3_%4").arg(deviceId).arg(compartment).arg(month).arg(year);
}

QString Database_Schema::Door_Table(int deviceId, int compartment, int month, int year) {
    return QStringLiteral("Porta_%1_%2_%3_%4").arg(deviceId).arg(compartment).arg(month).arg(year);
}

QString Database_Schema::Event_Table(int deviceId) {
    return QStringLiteral("Log_Editor_%1").arg(deviceId);
}

// There is no IF NOT EXISTS, so the statement fails when the month's table is already there.
QString Database_Schema::Create_Temperature_Table(int deviceId, int compartment, int month, int year) {
    return QStringLiteral(
               "CREATE TABLE %1 ( ID INTEGER PRIMARY KEY AUTOINCREMENT, DATE TEXT NOT NULL, VALUE REAL "
               "NOT NULL);")
        .arg(Temperature_Table(deviceId, compartment, month, year));
}

QString Database_Schema::Create_Door_Table(int deviceId, int compartment, int month, int year) {
    return QStringLiteral("CREATE TABLE %1 ( ID INTEGER PRIMARY KEY AUTOINCREMENT, DATE TEXT NOT NULL, VALUE "
                          "INTEGER NOT NULL);")
        .arg(Door_Table(deviceId, compartment, month, year));
}

QString Database_Schema::Create_Event_Table(int deviceId) {
    return QStringLiteral(
               "CREATE TABLE %1 ( ID INTEGER PRIMARY KEY AUTOINCREMENT, DESCRIPTION TEXT NOT NULL);")
        .arg(Event_Table(deviceId));
}

QString Database_Schema::Open_Error_Text(const QString &driverError) {
    return QStringLiteral("Errore Apertura DB ----  %1 \n").arg(driverError);
}
