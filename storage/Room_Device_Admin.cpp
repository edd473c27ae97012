/*
 * Adds, renames, modifies and removes rooms and devices, with each operation built on one Change
 * object that holds the transaction, the first error and the Result. After a failure its steps do
 * nothing, so the operations call them in a row without testing each one, and finish() decides at
 * the end between commit and rollback. Old values must be read before the statement that
 * overwrites or deletes them, because the audit rows are made from the database itself. Dropping
 * and creating tables belongs to the same transaction, so a rollback brings those back too.
 */
#include "storage/Room_Device_Admin.h"

#include "storage/Audit_Actions.h"
#include "storage/Audit_Trail.h"
#include "storage/Config_Check.h"
#include "storage/Database_Schema.h"
#include "storage/Recording_Statements.h"
#include "storage/Recording_Tables.h"

#include <QDebug>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// The statements of one change. The first failure is kept and ends the change; finish() commits
// or rolls back.
class Change {
public:
    // If the transaction cannot be started, the change begins in the failed state: later
    // statements are not run and finish() returns this error.
    explicit Change(QSqlDatabase &db) : db_(db), q_(db) {
        if (!db_.transaction())
            fail(db_.lastError().text());
    }

    bool ok() const { return result.ok; }

    // Prepares, binds and runs one statement. `failLine` goes to the debug log when it does not
    // prepare; the statement itself after it ran.
    bool Run(const QString &sql, const QVariantList &values = {}, const char *failLine = nullptr) {
        if (!ok())
            return false;
        if (!q_.prepare(sql)) {
            if (failLine)
                qDebug().noquote() << failLine;
            return fail(q_.lastError().text());
        }
        // Values are bound by position, so their order and number must match the question marks in
        // the statement.
        for (int i = 0; i < values.size(); ++i)
            q_.bindValue(i, values[i]);
        if (!q_.exec())
            return fail(q_.lastError().text());
        qDebug().noquote() << sql;
        return true;
    }

    // Column 0 of every row of a query.
    template <typename Id> bool Ids(const QString &sql, QVector<Id> &ids, const char *failLine) {
        // Reads column 0, so a SELECT * works as long as the ID is the table's first column. An
        // aggregate over no rows still yields one row holding NULL, which arrives here as 0.
        if (!Run(sql, {}, failLine))
            return false;
        while (q_.next())
            ids.append(Id(q_.value(0).toLongLong()));
        // Ends the SELECT so that it does not hold its table while later statements change or drop
        // it.
        q_.finish();
        return true;
    }

    // Lets an operation end the change for a reason of its own, where no driver error exists.
    bool Fail(const QString &error) { return fail(error); }

    // One audit row in this change's transaction.
    bool Audit(const QString &who, const char *action, const QString &object, const QString &oldValue,
               const QString &newValue) {
        if (!ok())
            return false;
        // The shared query is released first, then a local one does the insert, so the audit row
        // does not disturb the state of q_.
        q_.finish();
        QSqlQuery q(db_);
        Audit_Row row;
        if (!Audit_Trail::Append(
                q, {QDateTime(), who, QLatin1String(action), object, oldValue, newValue, QString()}, &row))
            return fail(q.lastError().text());
        // Kept for the caller to announce; finish() clears the list when the change is rolled
        // back.
        result.audit_rows.append(row);
        return true;
    }

    // A device's stored columns as "COLUMN=value", in table order; empty when there is no such row.
    QVector<QPair<QString, QString>> Device_Columns(qint32 id) {
        QVector<QPair<QString, QString>> columns;
        if (!ok())
            return columns;
        q_.finish();
        QSqlQuery q(db_);
        // The names here, the columns of the SELECT and the count 9 in the loop belong together: a
        // new column must be added to all three in the same place, or values appear under the
        // wrong name.
        static const char *const kNames[] = {"NAME",       "DESCRIPTION", "IPADRESS",
                                             "IDROOM",     "FRI_MODEL",   "MB_ADRESS",
                                             "PROBE_HIGH", "PROBE_LOW",   "DOOR_ALARM"};
        q.prepare("SELECT NAME, DESCRIPTION, IPADRESS, IDROOM, FRI_MODEL, MB_ADRESS, PROBE_HIGH, PROBE_LOW, "
                  "DOOR_ALARM FROM Refrigerator WHERE ID = ?");
        q.addBindValue(id);
        if (!q.exec()) {
            fail(q.lastError().text());
            return columns;
        }
        if (q.next())
            for (int c = 0; c < 9; ++c)
                columns.append({QLatin1String(kNames[c]), q.value(c).toString()});
        return columns;
    }

    // An unknown ID or a failed read gives an empty text and, unlike in Device_Columns, does not
    // end the change.
    QString Room_Name(qint32 id) {
        q_.finish();
        QSqlQuery q(db_);
        q.prepare("SELECT NAME FROM Rooms WHERE ID = ?");
        q.addBindValue(id);
        return q.exec() && q.next() ? q.value(0).toString() : QString();
    }

    // Preparing is enough, since SQLite looks the table up at that point. Tables created earlier
    // in this transaction are found as well.
    bool Exists(const QString &table) {
        q_.finish();
        QSqlQuery probe(db_);
        return probe.prepare("SELECT * FROM " + table);
    }

    bool Drop_Tables(qint32 deviceId, int lastYear) {
        QString error;
        q_.finish(); // a table with a statement under way cannot be dropped
        // Drop_Device goes on after a table it could not drop, but one failure is enough to fail
        // the change, and the rollback restores the tables already dropped.
        if (ok() && !Recording_Tables::Drop_Device(db_, deviceId, lastYear, &error))
            return fail(error);
        return ok();
    }

    bool Read_Rooms() {
        QString error;
        // Runs inside the open transaction, so the list already contains the change that is about
        // to be committed.
        if (ok() && !Room_Device_Admin::Read_Rooms(db_, result.rooms, &error))
            return fail(error);
        return ok();
    }

    // Must be the last call of every operation, since nothing else in this class ends the
    // transaction. A commit that fails is treated like any failed step and rolled back. The lists
    // and the device ID are then cleared, so a failed Result carries only its error text and no
    // IDs that do not exist in the file.
    Room_Device_Admin::Result finish() {
        q_.finish();
        if (ok() && !db_.commit())
            fail(db_.lastError().text());
        if (!ok()) {
            qDebug().noquote() << "Rollback: " + result.error;
            db_.rollback();
            result.rooms.clear();
            result.removed_ids.clear();
            result.device_id = 0;
            result.audit_rows.clear();
        }
        return result;
    }

    Room_Device_Admin::Result result{true, {}, {}, {}, 0, {}};

private:
    // Later errors are often consequences of the first one, so they do not replace it. The false
    // return lets callers write return fail(...).
    bool fail(const QString &error) {
        if (result.ok) {
            result.ok = false;
            result.error = error;
        }
        return false;
    }

    QSqlDatabase &db_;
    // One query shared by Run and Ids; preparing the next statement discards the rows of the
    // previous one, so results must be read out before the next Run.
    QSqlQuery q_;
};

// Gives one line such as NAME=A; DESCRIPTION=B for an audit value, and an empty text when the
// device row was not found.
QString joined(const QVector<QPair<QString, QString>> &columns) {
    QStringList parts;
    for (const auto &c : columns)
        parts << c.first + QLatin1Char('=') + c.second;
    return parts.join(QStringLiteral("; "));
}

QString roomObject(qint32 id) {
    return QStringLiteral("room %1").arg(id);
}

QString deviceObject(qint32 id) {
    return QStringLiteral("device %1").arg(id);
}

} // namespace

// `error` must not be null, as it is written without a test. On failure `rooms` is left empty.
bool Room_Device_Admin::Read_Rooms(QSqlDatabase &db, QVector<Room_Entry> &rooms, QString *error) {
    rooms.clear();
    qDebug().noquote() << "Aggiorna_Lista_ID_Room";
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare("SELECT * FROM Rooms")) {
        qDebug().noquote() << "Errore Aggiorna_Lista_ID_Room   Room";
        *error = q.lastError().text();
        return false;
    }
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    while (q.next()) {
        // SELECT * ties this to the column order of the table: ID first, name second.
        rooms.append(Room_Entry{q.value(0).toInt(), q.value(1).toString(), 3});
        qDebug().noquote() << QString::asprintf("Lettura db stanze  %i    %s", rooms.last().id,
                                                qUtf8Printable(rooms.last().name));
    }
    // next() returns false both at the end and on a read error; only lastError tells them apart. A
    // list cut short by an error is dropped and not passed on as complete.
    if (q.lastError().isValid()) {
        *error = q.lastError().text();
        rooms.clear();
        return false;
    }
    return true;
}

// Going through text also removes the float's tail: 2.1f widened to double is about 2.0999999, and
// comes back as 2.1. A limit of 7.96 is stored as 8.0.
double Room_Device_Admin::Stored_Limit(float value) {
    return QString::number(static_cast<double>(value), 'f', 1).toDouble();
}

Room_Device_Admin::Result Room_Device_Admin::Add_Room(QSqlDatabase &db, const QString &name,
                                                      const QString &who) {
    Change c(db);
    c.Run("INSERT INTO Rooms (NAME) VALUES (?);", {name}, "Errore Stanza\n");
    // The list is read after the INSERT because the audit row takes the new room's ID from its
    // last entry.
    c.Read_Rooms();
    if (c.ok() && !c.result.rooms.isEmpty())
        c.Audit(who, Audit_Actions::kRoomAdded, roomObject(c.result.rooms.last().id), QString(), name);
    return c.finish();
}

Room_Device_Admin::Result Room_Device_Admin::Rename_Room(QSqlDatabase &db, qint32 roomId, const QString &name,
                                                         const QString &who) {
    Change c(db);
    // Read before the UPDATE, which would replace it. When the name is unchanged no audit row is
    // written, though the UPDATE still runs.
    const QString before = c.Room_Name(roomId);
    if (before != name)
        c.Audit(who, Audit_Actions::kRoomModified, roomObject(roomId), before, name);
    c.Run("UPDATE Rooms SET NAME = ? WHERE ID = ?;", {name, roomId}, "Modifica_Room_DB\n");
    c.Read_Rooms();
    return c.finish();
}

Room_Device_Admin::Result Room_Device_Admin::Remove_Room(QSqlDatabase &db, qint32 roomId, int lastYear,
                                                         const QString &who) {
    Change c(db);
    // The room's name is fetched while its row still exists, so this has to stay above the DELETE.
    c.Audit(who, Audit_Actions::kRoomRemoved, roomObject(roomId), c.Room_Name(roomId), QString());
    c.Run(QString::asprintf("DELETE FROM Rooms WHERE ID = %i;", roomId), {}, "Errore Rimuovi_Room_DB\n");
    // All device IDs are collected before the loop, because the statements in the loop reuse the
    // query they come from.
    c.Ids(QString::asprintf("SELECT * FROM Refrigerator WHERE IDROOM = %i;", roomId), c.result.removed_ids,
          "Ricerca indici refrigerator da eliminare  ******");
    for (qint32 id : c.result.removed_ids) {
        // Device_Columns reads the row that the next statement deletes; swapped, the audit row
        // would have no old values.
        c.Audit(who, Audit_Actions::kDeviceRemoved, deviceObject(id), joined(c.Device_Columns(id)),
                QString());
        c.Run(QString::asprintf("DELETE FROM Refrigerator WHERE ID = %i;", id), {},
              "Errore Rimuovi_Room_DB\n");
    }
    for (qint32 id : c.result.removed_ids)
        c.Drop_Tables(id, lastYear);
    c.Read_Rooms();
    return c.finish();
}

Room_Device_Admin::Result Room_Device_Admin::Add_Device(QSqlDatabase &db, const Device_Entry &d,
                                                        const QDateTime &now, const QString &who) {
    Change c(db);
    // The highest ID + 1: the ID of a removed last device is given again (its tables went with it).
    // Past the last ID that can name tables the lowest free one is taken.
    QVector<qint64> highest;
    if (c.Ids("SELECT MAX(ID) FROM Refrigerator;", highest, nullptr)) {
        // An empty table gives 0 and so ID 1. With devices 1, 2 and 7 the new one gets 8, not the
        // free 3.
        const qint64 next = (highest.isEmpty() ? 0 : highest.first()) + 1;
        if (next <= Config_Check::kMaxId) {
            c.result.device_id = qint32(next);
        } else {
            QVector<qint64> free;
            // Takes 1 if it is free, else the smallest used ID whose successor is unused, plus
            // one: with 1, 2 and 4 in use the answer is 3.
            if (c.Ids("SELECT CASE WHEN NOT EXISTS (SELECT 1 FROM Refrigerator WHERE ID = 1) THEN 1 ELSE "
                      "(SELECT MIN(ID) + 1 FROM Refrigerator r WHERE ID >= 1 AND NOT EXISTS (SELECT 1 FROM "
                      "Refrigerator WHERE ID = r.ID + 1)) END;",
                      free, nullptr)) {
                // Checked again because with all IDs from 1 to kMaxId in use the query answers
                // kMaxId + 1.
                if (free.isEmpty() || !Config_Check::Id_Valid(free.first()))
                    c.Fail(QStringLiteral("no free device ID"));
                else
                    c.result.device_id = qint32(free.first());
            }
        }
    }
    c.Run("INSERT INTO Refrigerator (ID, NAME, DESCRIPTION, IPADRESS, IDROOM, FRI_MODEL, MB_ADRESS, "
          "PROBE_HIGH, "
          "PROBE_LOW, DOOR_ALARM) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?);",
          {c.result.device_id, d.name, d.description, d.ip_address, d.room_id, d.model, d.mb_address,
           Stored_Limit(d.high_limit), Stored_Limit(d.low_limit), d.door_alarm ? 1 : 0},
          "Errore Add refrigerator\n");
    // Read back from the new row, so the audit shows the values as stored, limits rounded to one
    // decimal included. It must therefore follow the INSERT.
    c.Audit(who, Audit_Actions::kDeviceAdded, deviceObject(c.result.device_id), QString(),
            joined(c.Device_Columns(c.result.device_id)));
    // Its tables of the month, at once: the first writing pass may come before any other check.
    const int month = now.date().month();
    const int year = now.date().year();
    for (Recording_Statements::Table_Kind kind : Recording_Statements::Tables_To_Check(d.model)) {
        // A table already present is kept with its rows; a CREATE that fails undoes the new device
        // row too.
        if (!c.Exists(Recording_Statements::Table_Name(kind, c.result.device_id, month, year)))
            c.Run(Recording_Statements::Create_Statement(kind, c.result.device_id, month, year));
    }
    // The event table has no month in its name, so one serves the device for its whole life.
    if (!c.Exists(Database_Schema::Event_Table(c.result.device_id)))
        c.Run(Database_Schema::Create_Event_Table(c.result.device_id));
    return c.finish();
}

Room_Device_Admin::Result Room_Device_Admin::Remove_Device(QSqlDatabase &db, qint32 deviceId, int lastYear,
                                                           const QString &who) {
    Change c(db);
    // The old values come from the row itself, so they are read before it is deleted. The tables
    // go last, and if one cannot be dropped the row returns with the rollback.
    c.Audit(who, Audit_Actions::kDeviceRemoved, deviceObject(deviceId), joined(c.Device_Columns(deviceId)),
            QString());
    c.Run(QString::asprintf("DELETE FROM Refrigerator WHERE ID = %i;", deviceId), {},
          "Errore Remove refrigerator\n");
    c.Drop_Tables(deviceId, lastYear);
    return c.finish();
}

Room_Device_Admin::Result Room_Device_Admin::Modify_Device(QSqlDatabase &db, const Device_Entry &d,
                                                           const QString &who) {
    Change c(db);
    // Both states are read from the database and compared as text, so only a change in the stored
    // value counts: moving a limit from 8.0 to 8.04 stores 8.0 again and leaves no audit row.
    const QVector<QPair<QString, QString>> before = c.Device_Columns(d.id);
    c.Run("UPDATE Refrigerator SET NAME = ?, DESCRIPTION = ?, IPADRESS = ?, MB_ADRESS = ?, PROBE_HIGH = ?, "
          "PROBE_LOW = ?, DOOR_ALARM = ? WHERE ID = ?;",
          {d.name, d.description, d.ip_address, d.mb_address, Stored_Limit(d.high_limit),
           Stored_Limit(d.low_limit), d.door_alarm ? 1 : 0, d.id},
          "-----  Errore Modify Refrigerator\n");
    // One row per field that changed.
    const QVector<QPair<QString, QString>> after = c.Device_Columns(d.id);
    // Both lists are empty when the device does not exist, and `after` is empty when the UPDATE
    // failed; testing both sizes keeps the index valid in these cases.
    for (int i = 0; i < after.size() && i < before.size(); ++i) {
        if (after[i].second != before[i].second)
            c.Audit(who, Audit_Actions::kDeviceModified,
                    deviceObject(d.id) + QLatin1Char(' ') + after[i].first, before[i].second,
                    after[i].second);
    }
    return c.finish();
}
