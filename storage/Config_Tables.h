#pragma once

#include "storage/Config_File.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVector>

// Writes a loaded configuration into the database in one transaction: all 19 settings, the rows
// of Rooms and Refrigerator replaced, the per-device tables of the old and the loaded device IDs
// dropped, and the loaded devices' tables of now's month and their event tables created. Either
// all of it lands or nothing does. The caller opens the database.
class Config_Tables {
public:
    // False, with the driver's reason in `error`, when the write lock could not be had, the copy
    // could not be made, or a statement or the commit failed; the database is then as it was.
    // With a `backupPath`, the database file is first copied there (private to its owner) while
    // the write lock keeps every other writer out, so the copy is the database just before the load.
    static bool Replace(QSqlDatabase &db, const Config_Contents &contents,
                        const QVector<qint32> &oldDeviceIds, const QDateTime &now, const QString &backupPath,
                        QSqlError *error);

    // "<database file>.before-load-YYYYMMDD-HHMMSS".
    static QString Backup_Path(const QString &databasePath, const QDateTime &when);
    // Copies the file whole to `to` (replacing a file of that name), readable by its owner only.
    static bool Copy_Private(const QString &from, const QString &to, QString *error);

    // Rows of history stored for these devices: their measurement and event tables; -1 when
    // they could not be counted.
    static qint64 History_Rows(QSqlDatabase &db, const QVector<qint32> &deviceIds);

    // The statement texts of one row; the texts go in as bound values.
    static QString Room_Insert(qint32 id);
    static QString Device_Insert(const Refrigerator_Record &device);
};
