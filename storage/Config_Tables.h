#pragma once

#include "storage/Config_File.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QVector>

// Writes a loaded configuration into the database in one transaction: all 19 settings, the rows
// of Rooms and Refrigerator replaced, the per-device tables of the old and the loaded device IDs
// dropped, and the loaded devices' tables of now's month and their event tables created. Either
// all of it lands or nothing does. The caller opens the database.
class Config_Tables {
public:
    // False, with the driver's reason in `error`, when a statement or the commit failed; the
    // database is then as it was.
    static bool Replace(QSqlDatabase &db, const Config_Contents &contents,
                        const QVector<qint32> &oldDeviceIds, const QDateTime &now, QString *error);

    // The statement texts of one row; the texts go in as bound values.
    static QString Room_Insert(qint32 id);
    static QString Device_Insert(const Refrigerator_Record &device);
};
