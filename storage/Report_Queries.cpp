#include "storage/Report_Queries.h"

#include "storage/Database_Schema.h"
#include "storage/Recording_Date.h"

#include <QDebug>
#include <QSqlQuery>
#include <QVariant>

namespace {
QDateTime rowTime(const QString &text) {
    Recording_Date::Fields f;
    if (!Recording_Date::Parse(text, f))
        return QDateTime();
    return QDateTime(QDate(f.year, f.month, f.day), QTime(f.hour, f.minute, f.second));
}

// Compartment 1 or 2 of the device into the entry's fields; returns whether it had data.
bool readCompartment(QSqlDatabase &db, const Refrigerator_Record &device, int compartment,
                     const QDateTime &now, double &min, QDateTime &timeMin, double &max, QDateTime &timeMax) {
    const QString table =
        Database_Schema::Temperature_Table(device.id, compartment, now.date().month(), now.date().year());
    Report_Queries::Extremes x;
    if (!Report_Queries::Read_Extremes(db, table, now.date(), x)) {
        qDebug().noquote() << QStringLiteral("Errore lettura t%1 db, query: %2")
                                  .arg(compartment)
                                  .arg(Report_Queries::Statement(table,
                                                                 Report_Queries::Date_Condition(now.date())));
        return false;
    }
    min = x.min;
    max = x.max;
    timeMin = x.time_min;
    timeMax = x.time_max;
    return x.has_data;
}
} // namespace

QString Report_Queries::Date_Condition(const QDate &day) {
    return QStringLiteral("WHERE DATE(DATE)=\"") + day.toString(QStringLiteral("yyyy-MM-dd")) +
           QLatin1Char('"');
}

QString Report_Queries::Statement(const QString &table, const QString &condition) {
    return QStringLiteral("SELECT min(VALUE), DATE FROM %1 %2 UNION ALL SELECT max(VALUE), DATE FROM %1 %2 "
                          "ORDER BY min(VALUE)")
        .arg(table, condition);
}

bool Report_Queries::Read_Extremes(QSqlDatabase &db, const QString &table, const QDate &day, Extremes &out) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(Statement(table, Date_Condition(day))) || !q.exec())
        return false;
    Extremes x = out;
    // First row the smaller value, second the larger; without rows today both come back
    // without a time stamp.
    for (int row = 0; row < 2 && q.next(); ++row) {
        const QString date = q.value(1).toString();
        if (date.isEmpty())
            continue;
        x.has_data = true;
        (row == 0 ? x.min : x.max) = q.value(0).toDouble();
        (row == 0 ? x.time_min : x.time_max) = rowTime(date);
    }
    out = x;
    return true;
}

Report_Entry Report_Queries::Device_Entry(QSqlDatabase &db, const Refrigerator_Record &device,
                                          const QDateTime &now) {
    Report_Entry e;
    e.name = device.name;
    e.has_data_a = readCompartment(db, device, 1, now, e.min_a, e.time_min_a, e.max_a, e.time_max_a);
    if (Database_Schema::Has_Temperature_2(device.model)) {
        e.has_b = true;
        e.has_data_b = readCompartment(db, device, 2, now, e.min_b, e.time_min_b, e.max_b, e.time_max_b);
    }
    return e;
}

Report_Rooms Report_Queries::Collect(QSqlDatabase &db, const Device_Registry &registry, int roomCount,
                                     const QHash<qint32, int> &roomPositions, const QDateTime &now) {
    Report_Rooms rooms(roomCount);
    for (const Refrigerator_Record &device : registry.devices) {
        const Report_Entry entry = Device_Entry(db, device, now);
        const int position = roomPositions.value(device.room_id, 0);
        if (position >= 0 && position < rooms.size())
            rooms[position].append(entry);
    }
    return rooms;
}
