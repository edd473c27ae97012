/*
 * Moves a configuration between the database and a Config_Contents, and carries out a load as one
 * transaction. Read_Sections gathers what the named sections will hold; History_Rows counts
 * beforehand what a load would erase. Replace takes the write lock, copies the database file,
 * writes the settings and sections, exchanges the rooms and devices, drops the old recording
 * tables and creates new ones, then commits. A failure once the transaction is open rolls it back.
 * The caller must collect the old device IDs before Replace, which deletes the rows they come
 * from.
 */
#include "storage/Config_Tables.h"

#include "storage/Alarm_Rules_Section.h"
#include "storage/Alarm_Rules_Store.h"
#include "storage/Audit_Trail.h"
#include "storage/Config_Sections.h"
#include "storage/Database_Schema.h"
#include "storage/Operator_Store.h"
#include "storage/Publishing_Settings.h"
#include "storage/Recording_Statements.h"
#include "storage/Recording_Tables.h"
#include "storage/Settings_Store.h"

#include <QDebug>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

// The name stays a `?` to be bound, so quotes in it cannot break the statement; the ID is a number
// and is formatted in. Replace also logs this text, which therefore shows no name.
QString Config_Tables::Room_Insert(qint32 id) {
    return QString::asprintf("INSERT INTO Rooms ( ID, NAME) VALUES ( %i, ? );", id);
}

// The three `?` must be bound in the order name, description, IP address. Limits are stored with
// one decimal, so 7.96 becomes 8.0.
QString Config_Tables::Device_Insert(const Refrigerator_Record &d) {
    return QString::asprintf(
        "INSERT INTO Refrigerator ( ID, NAME, DESCRIPTION, IPADRESS, IDROOM, FRI_MODEL, "
        "MB_ADRESS, PROBE_HIGH, PROBE_LOW, DOOR_ALARM) VALUES ( %i, ?, ?, ?, %i, %i, %i, "
        "%.1f, %.1f, %i );",
        d.id, d.room_id, d.model, d.mb_address, double(d.high_limit), double(d.low_limit),
        d.door_alarm_enabled ? 1 : 0);
}

// On failure `c` may already be partly filled, so it is to be used only when the result is true.
// The set c.sections is not filled here, though Write_Sections depends on it.
bool Config_Tables::Read_Sections(QSqlDatabase &db, Config_Contents &c, bool withPasswords,
                                  QSqlError *error) {
    QSqlQuery q(db);
    if (!Operator_Store::List(q, c.operators)) {
        if (error)
            *error = q.lastError();
        return false;
    }
    for (Operator_Record &r : c.operators) {
        if (!withPasswords)
            r.password_hash.clear();
    }
    c.operator_passwords = withPasswords;
    c.extra_settings.clear();
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT NAME, VALUE_TEXT_1, VALUE_INTEGER_1 FROM Settings ORDER BY ID"))) {
        if (error)
            *error = q.lastError();
        return false;
    }
    QSet<QString> known, seen;
    for (int key = 1; key <= Settings_Store::kKeyCount; ++key)
        known.insert(QLatin1String(Settings_Store::Key_Name(key)));
    while (q.next()) {
        const QString name = q.value(0).toString();
        // Besides the known keys this skips repeated names: the rows come in ID order, so the one
        // with the lowest ID is kept. Decode_Settings refuses a section that holds a name twice.
        if (known.contains(name) || seen.contains(name))
            continue;
        seen.insert(name);
        c.extra_settings.append(Settings_Row{name, q.value(1).toString(), q.value(2).toLongLong()});
    }
    q.finish();
    c.alarm_rules = Alarm_Rules_Store::Load_All(q);
    c.publishing = Publishing_Settings::Read(q);
    return true;
}

// Works inside the transaction of its caller and never rolls back itself. A table whose section is
// not named in c.sections is left as it is.
bool Config_Tables::Write_Sections(QSqlQuery &q, const Config_Contents &c,
                                   const QVector<qint32> &oldDeviceIds, const QDateTime &now,
                                   QSqlError *error) {
    auto fail = [&](const QSqlError &reason) {
        if (error)
            *error = reason;
        q.finish();
        return false;
    };
    if (c.sections.contains(QLatin1String(Config_Sections::kOperators))) {
        // One time for the whole load, so all operators are merged with the same text.
        const QString created = Operator_Store::Time_Text(now);
        for (const Operator_Record &r : c.operators) {
            QString why;
            if (!Operator_Store::Merge(q, r, created, &why))
                return fail(QSqlError(QString(), why, QSqlError::StatementError));
        }
    }
    if (c.sections.contains(QLatin1String(Config_Sections::kSettings))) {
        for (const Settings_Row &row : c.extra_settings) {
            q.prepare(
                QStringLiteral("UPDATE Settings SET VALUE_TEXT_1 = ?, VALUE_INTEGER_1 = ? WHERE NAME = ?"));
            q.addBindValue(row.text);
            q.addBindValue(row.integer);
            q.addBindValue(row.name);
            if (!q.exec())
                return fail(q.lastError());
            // SQLite counts a matched row as affected even when its values stay the same, so 0
            // means that no row has this name and one must be inserted.
            if (q.numRowsAffected() > 0)
                continue;
            q.prepare(QStringLiteral(
                "INSERT INTO Settings ( NAME, VALUE_TEXT_1, VALUE_INTEGER_1) VALUES ( ?, ?, ? )"));
            q.addBindValue(row.name);
            q.addBindValue(row.text);
            q.addBindValue(row.integer);
            if (!q.exec())
                return fail(q.lastError());
        }
    }
    if (c.sections.contains(QLatin1String(Alarm_Rules_Section::kName))) {
        // The file's rules replace those of every device it replaces or brings.
        QSet<qint32> ids(oldDeviceIds.begin(), oldDeviceIds.end());
        // With old devices 1 and 2 and a file that brings 2 and 5, the rules of 1, 2 and 5 are
        // removed before the file's rules are saved.
        for (const Refrigerator_Record &d : c.devices)
            ids.insert(d.id);
        for (qint32 id : ids) {
            // The store writes its reason straight into `error`, which may be null; then an empty
            // error is passed on.
            if (!Alarm_Rules_Store::Remove_Device(q, id, error))
                return fail(error ? *error : QSqlError());
        }
        for (const Alarm_Rule &rule : c.alarm_rules) {
            if (!Alarm_Rules_Store::Save(q, rule, error))
                return fail(error ? *error : QSqlError());
        }
    }
    if (c.sections.contains(QLatin1String(Config_Sections::kPublishing))) {
        QSqlError reason;
        if (!Publishing_Settings::Write(q, c.publishing, &reason))
            return fail(reason);
    }
    q.finish();
    return true;
}

// The time runs from year to second, so copies of the same database sort by age when sorted by
// name.
QString Config_Tables::Backup_Path(const QString &databasePath, const QDateTime &when) {
    return databasePath + QStringLiteral(".before-load-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

// QSaveFile writes to a temporary file and puts it under the final name only at commit, so a copy
// that fails midway never appears as `to`.
bool Config_Tables::Copy_Private(const QString &from, const QString &to, QString *error) {
    QFile in(from);
    QSaveFile out(to);
    auto fail = [&](const QString &why) {
        out.cancelWriting();
        if (error)
            *error = why;
        return false;
    };
    if (!in.open(QIODevice::ReadOnly))
        return fail(in.errorString());
    if (!out.open(QIODevice::WriteOnly))
        return fail(out.errorString());
    // Set before the first byte is written, so the copy is not open to others while it fills.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    while (!in.atEnd()) {
        // Reads at most 1 << 20 bytes (1 MiB) at a time, so a large database is never held in
        // memory as a whole.
        const QByteArray piece = in.read(1 << 20);
        if (piece.isEmpty() && in.error() != QFileDevice::NoError)
            return fail(in.errorString());
        if (out.write(piece) != piece.size())
            return fail(out.errorString());
    }
    if (!out.commit())
        return fail(out.errorString());
    // Applied once more under the final name. The result is not looked at, so a file system
    // without such permissions does not make the copy fail.
    QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

// Any failed query gives -1 instead of a partial sum, which Config_Messages::Load_Consequences
// words as a history that could not be counted.
qint64 Config_Tables::History_Rows(QSqlDatabase &db, const QVector<qint32> &deviceIds) {
    QSet<int> ids;
    for (qint32 id : deviceIds)
        ids.insert(id);
    static const QRegularExpression kTable(
        QStringLiteral("^(?:(?:Temperatura|Porta)_(\\d+)_[12]_\\d{1,2}_\\d{4}|Log_Editor_(\\d+))$"));
    QStringList tables;
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")))
            return -1;
        while (q.next()) {
            const QString name = q.value(0).toString();
            const QRegularExpressionMatch m = kTable.match(name);
            // Only one of the two groups is filled: Temperatura_7_1_3_2030 gives 7 in the first,
            // Log_Editor_7 gives 7 in the second. Comparing the number and not the text keeps
            // device 7 apart from 71.
            if (m.hasMatch() &&
                ids.contains((m.captured(1).isEmpty() ? m.captured(2) : m.captured(1)).toInt()))
                tables.append(name);
        }
    }
    qint64 rows = 0;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    for (const QString &table : tables) {
        // A table name cannot be bound as a value, so it is joined into the statement; only names
        // that matched kTable get this far.
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table) || !q.next())
            return -1;
        rows += q.value(0).toLongLong();
        q.finish();
    }
    return rows;
}

bool Config_Tables::Replace(QSqlDatabase &db, const Config_Contents &c, const QVector<qint32> &oldDeviceIds,
                            const QDateTime &now, const QString &backupPath, QSqlError *error,
                            const Audit_Entry *record, Audit_Row *written) {
    QSqlQuery q(db);
    // The reason is stored before finish() and rollback(), and the statement is reset first so
    // that it is not still open when the transaction is undone.
    auto fail = [&](const QSqlError &reason) {
        if (error)
            *error = reason;
        q.finish();
        db.rollback();
        return false;
    };
    auto failText = [&](const QString &reason) {
        return fail(QSqlError(QString(), reason, QSqlError::StatementError));
    };
    // The write lock first (waiting no longer than the connection's busy timeout): from here on no
    // other writer changes the file, so the copy is exactly what the load replaces.
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        // No transaction was opened here, so there is nothing to roll back and `fail` is not used.
        if (error)
            *error = q.lastError();
        return false;
    }
    // An empty path means a load without a copy. A copy that fails ends the load before any table
    // has been changed.
    if (!backupPath.isEmpty()) {
        QString copyError;
        if (!Copy_Private(db.databaseName(), backupPath, &copyError))
            return failText(copyError);
        qDebug().noquote() << "Esegui_caricamento_Configurazione  copy:" << backupPath;
    }

    QSqlError settingsError;
    if (!Settings_Store::Aggiorna_DB_Settings_Admin(q, c.settings, c.admin, &settingsError))
        return fail(settingsError);

    // Write_Sections has already stored the reason and reset the query, so only the rollback is
    // left; going through `fail` would overwrite that reason.
    if (!Write_Sections(q, c, oldDeviceIds, now, error)) {
        db.rollback();
        return false;
    }

    for (const char *statement : {"DELETE FROM Rooms", "DELETE FROM Refrigerator"}) {
        if (!q.exec(QLatin1String(statement)))
            return fail(q.lastError());
        qDebug().noquote() << statement;
    }

    for (const Room_Entry &r : c.rooms) {
        const QString statement = Room_Insert(r.id);
        if (!q.prepare(statement)) {
            qDebug().noquote() << "Errore Stanza  Loading File\n";
            return fail(q.lastError());
        }
        q.addBindValue(r.name);
        if (!q.exec())
            return fail(q.lastError());
        qDebug().noquote() << statement;
    }

    for (const Refrigerator_Record &d : c.devices) {
        const QString statement = Device_Insert(d);
        if (!q.prepare(statement)) {
            qDebug().noquote() << "Errore Insert Refrigerator  Loading File";
            return fail(q.lastError());
        }
        // Same order as the `?` in Device_Insert; the other columns are already in the statement.
        q.addBindValue(d.name);
        q.addBindValue(d.description);
        q.addBindValue(d.ip_address);
        if (!q.exec())
            return fail(q.lastError());
        qDebug().noquote() << statement;
    }
    // Resets the last insert, since SQLite refuses to drop a table while a statement on the
    // connection is still pending.
    q.finish();

    // The old IDs too: a device added later under a free ID must not inherit someone's history.
    QVector<qint32> dropped;
    // The file's IDs come first, then the old ones not among them: old 1, 2, 3 and file 2, 4 give
    // 2, 4, 1, 3, each dropped once.
    for (const Refrigerator_Record &d : c.devices)
        dropped.append(d.id);
    for (qint32 id : oldDeviceIds) {
        if (!dropped.contains(id))
            dropped.append(id);
    }
    for (qint32 id : dropped) {
        QString dropError;
        if (!Recording_Tables::Drop_Device(db, id, now.date().year(), &dropError))
            return failText(dropError);
    }
    // Every table of these IDs is gone: the month's tables and the event table are made anew.
    const int month = now.date().month();
    const int year = now.date().year();
    // Runs over the file's devices only, so an ID that the load removes gets no new tables. Which
    // recording tables are made depends on the device's model.
    for (const Refrigerator_Record &d : c.devices) {
        QStringList creates;
        for (Recording_Statements::Table_Kind kind : Recording_Statements::Tables_To_Check(d.model))
            creates << Recording_Statements::Create_Statement(kind, d.id, month, year);
        creates << Database_Schema::Create_Event_Table(d.id);
        for (const QString &create : creates) {
            if (!q.exec(create))
                return fail(q.lastError());
            qDebug().noquote() << create;
        }
    }
    // Appended within the same transaction, so the audit entry and the load are kept or undone
    // together.
    if (record && !Audit_Trail::Append(q, *record, written))
        return fail(q.lastError());
    q.finish();

    // Until this succeeds nothing of the load is permanent. A failed commit is rolled back as
    // well, so that the connection does not stay inside the transaction.
    if (!db.commit())
        return fail(db.lastError());
    return true;
}
