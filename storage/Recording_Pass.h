#pragma once

#include "base/Device_Registry.h"

#include <QDate>
#include <QSqlDatabase>
#include <QStringList>
#include <QVector>

class QSqlError;

// One writing pass over the devices. The whole pass is one transaction, committed after the last
// device; each device's statements run inside a savepoint, so a device's rows of the pass are stored
// all or not at all. A device's samples and events leave its pending lists only when its
// statements succeeded; they are kept aside until the commit and put back if the commit fails, so
// nothing is lost when the database is unavailable or a statement fails.
//
// Each sample goes to the tables of the month of its own time stamp, so a pass that runs after
// midnight still files the old month's samples under the old month.
class Recording_Pass {
public:
    // The pass waits at most this long for a lock held by another connection, once: the first
    // locked, full or failing database ends the pass and everything stays pending for the next.
    static constexpr int kBusyTimeoutMs = 1000;

    // Set when the database opened for this pass (by the call for the first device).
    bool available = false;
    // A month change's pass: the coming month's tables of each device are emptied, before the
    // device's rows are written, so the emptying never removes rows of this pass. Null: none.
    QDate month_to_empty;

    // Starts a pass: forgets the last pass's outcome.
    void Begin();
    // Writes device `index`. False when nothing was stored (the pending lists are then unchanged).
    bool Write_Device(QSqlDatabase &db, int index, Refrigerator_Record &device);
    // Ends the pass: commits, or on failure rolls back and puts every stored sample and event back
    // in front of its device's pending lists. True when nothing needs to be kept.
    bool Finish(QSqlDatabase &db, Device_Registry &registry);
    bool In_Transaction() const { return in_transaction; }

    // The outcome of the pass as far as it went: something could not be stored, and why.
    bool Failed() const { return failed; }
    QString Failure_Text() const { return failure_text; }
    // True for the errors after which no statement of this pass can succeed (the file locked,
    // full, unreadable or gone), as opposed to one device's statement at fault.
    static bool Ends_Pass(const QSqlError &error);
    // The text shown for a pass that could not store, in the language (0 English, 1 Italian,
    // 2 German).
    static QString Failure_Message(int language, const QString &reason);

private:
    struct Staged {
        int index = 0;
        qint32 id = 0;
        QVector<Measurement_Record> samples;
        QStringList events;
    };
    bool in_transaction = false;
    bool given_up = false;
    bool failed = false;
    QString failure_text;
    QVector<Staged> staged;

    void Note_Failure(const QSqlError &error);
};
