#pragma once

#include "base/Audit_Entry.h"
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
    // With a `record`, its audit row is appended in the same transaction (`written` gets it).
    static bool Replace(QSqlDatabase &db, const Config_Contents &contents,
                        const QVector<qint32> &oldDeviceIds, const QDateTime &now, const QString &backupPath,
                        QSqlError *error, const Audit_Entry *record = nullptr, Audit_Row *written = nullptr);

    // The tables of the version-12 sections into `contents`: the operators (their hashes only
    // `withPasswords`), every Settings row beyond the 19 keys, the alarm rules and the publishing
    // row (its defaults where none is stored). False with the driver's reason.
    static bool Read_Sections(QSqlDatabase &db, Config_Contents &contents, bool withPasswords,
                              QSqlError *error);
    // The sections a loaded file carried, inside the caller's transaction: operators added or
    // changed by login (never one removed; a hash only when the file has one), settings rows
    // written by name, the alarm rules of every old and loaded device replaced by the file's, the
    // publishing row replaced. A table whose section the file did not carry is left as it is.
    static bool Write_Sections(QSqlQuery &query, const Config_Contents &contents,
                               const QVector<qint32> &oldDeviceIds, const QDateTime &now, QSqlError *error);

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
