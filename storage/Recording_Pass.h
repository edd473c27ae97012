#pragma once

#include "Device_Registry.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QVector>

// One writing pass over the devices. The whole pass is one transaction, committed after the last
// device; each device's statements run inside a savepoint, so a device's rows of the pass are stored
// all or not at all. A device's samples and events leave its pending lists only when its
// statements succeeded; they are kept aside until the commit and put back if the commit fails, so
// nothing is lost when the database is unavailable or a statement fails.
class Recording_Pass {
public:
    // Set when the database opened for this pass (by the call for the first device).
    bool available = false;

    // Writes device `index` into the tables of the month. False when nothing was stored (the
    // pending lists are then unchanged).
    bool Write_Device(QSqlDatabase &db, int index, Refrigerator_Record &device, int month, int year);
    // Ends the pass: commits, or on failure rolls back and puts every stored sample and event back
    // in front of its device's pending lists. True when nothing needs to be kept.
    bool Finish(QSqlDatabase &db, Device_Registry &registry);
    bool In_Transaction() const { return in_transaction; }

private:
    struct Staged {
        int index = 0;
        qint32 id = 0;
        QVector<Measurement_Record> samples;
        QStringList events;
    };
    bool in_transaction = false;
    QVector<Staged> staged;
};
