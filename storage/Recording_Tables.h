#pragma once

#include "base/Refrigerator_Record.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QVector>

// Upkeep of the per-device tables. The caller opens the database.
class Recording_Tables {
public:
    // Creates the device's measurement tables of now's month and its event table where missing,
    // and deletes the rows of that month's tables dated after now (to the minute, whole date-time).
    static void Verify_Month(QSqlDatabase &db, const Refrigerator_Record &device, const QDateTime &now);
    // IDs of the newest rows of `table` dated after now, in table order. Rows are written in time
    // order, so those a clock set back left behind are the last ones: the table is read from its
    // highest ID down to the first row dated up to now, not row by row from the start.
    static QVector<qint64> Rows_After(QSqlDatabase &db, const QString &table, const QDateTime &now);
    // Empties the device's measurement tables of the month.
    static void Empty_Month(QSqlDatabase &db, const Refrigerator_Record &device, int month, int year);
    // Drops every measurement table of the device ID from 2015 to lastYear and its event table.
    // False (and the first failure's error text in *error) when an existing table could not be
    // dropped; the others are dropped all the same.
    static bool Drop_Device(QSqlDatabase &db, int deviceId, int lastYear, QString *error = nullptr);
};
