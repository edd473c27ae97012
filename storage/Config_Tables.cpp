#include "storage/Config_Tables.h"

#include "storage/Recording_Tables.h"
#include "storage/Settings_Store.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

QString Config_Tables::Room_Insert(qint32 id) {
    return QString::asprintf("INSERT INTO Rooms ( ID, NAME) VALUES ( %i, ? );", id);
}

QString Config_Tables::Device_Insert(const Refrigerator_Record &d) {
    return QString::asprintf(
        "INSERT INTO Refrigerator ( ID, NAME, DESCRIPTION, IPADRESS, IDROOM, FRI_MODEL, "
        "MB_ADRESS, PROBE_HIGH, PROBE_LOW, DOOR_ALARM) VALUES ( %i, ?, ?, ?, %i, %i, %i, "
        "%.1f, %.1f, %i );",
        d.id, d.room_id, d.model, d.mb_address, double(d.high_limit), double(d.low_limit),
        d.door_alarm_enabled ? 1 : 0);
}

bool Config_Tables::Replace(QSqlDatabase &db, const Config_Contents &c, const QVector<qint32> &oldDeviceIds,
                            const QDateTime &now, QString *error) {
    QSqlQuery q(db);
    auto fail = [&](const QString &reason) {
        if (error)
            *error = reason;
        q.finish();
        db.rollback();
        return false;
    };
    if (!db.transaction()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }

    Settings_Store::Aggiorna_DB_Settings_Admin(q, c.settings, c.admin);

    for (const char *statement : {"DELETE FROM Rooms", "DELETE FROM Refrigerator"}) {
        if (!q.exec(QLatin1String(statement)))
            return fail(q.lastError().text());
        qDebug().noquote() << statement;
    }

    for (const Room_Entry &r : c.rooms) {
        const QString statement = Room_Insert(r.id);
        if (!q.prepare(statement)) {
            qDebug().noquote() << "Errore Stanza  Loading File\n";
            return fail(q.lastError().text());
        }
        q.addBindValue(r.name);
        if (!q.exec())
            return fail(q.lastError().text());
        qDebug().noquote() << statement;
    }

    for (const Refrigerator_Record &d : c.devices) {
        const QString statement = Device_Insert(d);
        if (!q.prepare(statement)) {
            qDebug().noquote() << "Errore Insert Refrigerator  Loading File";
            return fail(q.lastError().text());
        }
        q.addBindValue(d.name);
        q.addBindValue(d.description);
        q.addBindValue(d.ip_address);
        if (!q.exec())
            return fail(q.lastError().text());
        qDebug().noquote() << statement;
    }
    q.finish();

    // The old IDs too: a device added later under a free ID must not inherit someone's history.
    QVector<qint32> dropped;
    for (const Refrigerator_Record &d : c.devices)
        dropped.append(d.id);
    for (qint32 id : oldDeviceIds) {
        if (!dropped.contains(id))
            dropped.append(id);
    }
    for (qint32 id : dropped) {
        QString dropError;
        if (!Recording_Tables::Drop_Device(db, id, now.date().year(), &dropError))
            return fail(dropError);
    }
    for (const Refrigerator_Record &d : c.devices)
        Recording_Tables::Verify_Month(db, d, now);

    if (!db.commit())
        return fail(db.lastError().text());
    return true;
}
