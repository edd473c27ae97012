#pragma once

#include "base/Refrigerator_Record.h"

#include <QDateTime>
#include <QPair>
#include <QSqlDatabase>
#include <QStringList>
#include <QVector>

struct sqlite3;

// The four chart series of one device, read apart from its record.
struct Device_History {
    Chart_Series temp_a, door_a, temp_b, door_b;
};

// Start-up loading of a device's stored history into its chart series and event log.
class Recording_History {
public:
    static constexpr int kFirstYear = 2018;

    // (month, year) from January 2018 to the month of now, in calendar order (January 2018 alone
    // when now lies before it).
    static QVector<QPair<int, int>> Months(const QDateTime &now);

    // Empties the device's four chart series and fills them from its measurement tables of those
    // months; missing tables are skipped.
    static void Load_Series(QSqlDatabase &db, Refrigerator_Record &device, const QDateTime &now);

    // The same reading through a connection of the caller's own, on any thread.
    static void Read_Series(sqlite3 *handle, int id, int model, const QDateTime &now, Device_History &out);

    // Appends DESCRIPTION of every row of the device's event table; false when it does not exist.
    static bool Load_Events(QSqlDatabase &db, int deviceId, QStringList &log);

    // Reading through the connection's sqlite3 handle is on by default; tests turn it off to run
    // the QSqlQuery path that serves any other driver build.
    static void Set_Handle_Reading(bool on);
    static bool Handle_Reading();

    // "d.M.yyyy - hh:mm - Start UP Monitoring" (day, month and year without leading zeros).
    static QString Start_Up_Event(const QDateTime &now);
};
