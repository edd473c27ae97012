/*
 * Finds the lowest and highest temperature of a day, with their times, for each device
 * compartment. Device_Entry reads the stored rows through Read_Extremes, then lets Add_Pending
 * widen the same Extremes with the samples still in memory, so the order is database first, memory
 * second. The has_data flag carries the state between the two steps: while it is false, the zeros
 * in min and max are placeholders and must not be compared. Collect then sorts the finished
 * entries into room lists.
 */
#include "storage/Report_Queries.h"

#include "storage/Database_Schema.h"
#include "storage/Recording_Date.h"
#include "storage/Recording_Statements.h"

#include <QDebug>
#include <QSqlQuery>
#include <QVariant>

namespace {
// Gives an invalid QDateTime for a text that does not parse; otherwise the fields are taken as
// local time.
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
    // A month table that cannot be read is logged and counts as no data. The outputs stay as they
    // were, and the pending samples can still fill the entry.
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

// SQLite's DATE() reduces the stored date-time text to its day, so 2024-03-05 matches all times of
// that day. A text SQLite cannot read as a date gives NULL and drops out.
QString Report_Queries::Date_Condition(const QDate &day) {
    return QStringLiteral("WHERE DATE(DATE)=\"") + day.toString(QStringLiteral("yyyy-MM-dd")) +
           QLatin1Char('"');
}

// With a single min() or max(), SQLite takes the bare DATE column from the row that holds the
// extreme, which is how the time is found; this is why the two aggregates are separate SELECTs.
// UNION ALL matters when the day has one row: both halves are then equal, and a plain UNION would
// merge them and leave the maximum unset.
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
    // Works on a copy, so `out` changes only once the query has run.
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

void Report_Queries::Add_Pending(const QVector<Measurement_Record> &pending, bool compartmentB,
                                 const QDate &day, Extremes &x) {
    const Recording_Statements::Table_Kind kind =
        compartmentB ? Recording_Statements::TEMPERATURE_2 : Recording_Statements::TEMPERATURE_1;
    for (const Measurement_Record &s : pending) {
        // Samples left over from before midnight are skipped, as are those Row_Selected keeps out
        // of the table, so the report does not show a value that will not be stored.
        if (s.time.date() != day || !Recording_Statements::Row_Selected(kind, s))
            continue;
        // As the writing pass will store it: one decimal, the time to the second.
        const double v = QString::number(double(compartmentB ? s.temp_b : s.temp_a), 'f', 1).toDouble();
        const QDateTime t = s.time.addMSecs(-s.time.time().msec());
        // Strict comparisons keep the earlier time on a tie. With a stored maximum of 5.0, a
        // pending 4.96 rounds to 5.0 and leaves the stored time in place.
        if (!x.has_data || v < x.min) {
            x.min = v;
            x.time_min = t;
        }
        if (!x.has_data || v > x.max) {
            x.max = v;
            x.time_max = t;
        }
        // Set after both tests, so that the first sample becomes minimum and maximum at once. Set
        // between them, a first value of -18.0 would lose the maximum to the placeholder 0.
        x.has_data = true;
    }
}

Report_Entry Report_Queries::Device_Entry(QSqlDatabase &db, const Refrigerator_Record &device,
                                          const QDateTime &now) {
    Report_Entry e;
    e.name = device.name;
    // What the writing passes stored, then the samples still waiting for the next one.
    auto compartment = [&](int c, double &min, QDateTime &timeMin, double &max, QDateTime &timeMax) {
        Extremes x;
        x.has_data = readCompartment(db, device, c, now, x.min, x.time_min, x.max, x.time_max);
        Add_Pending(device.pending_measurements, c == 2, now.date(), x);
        if (x.has_data) {
            min = x.min;
            max = x.max;
            timeMin = x.time_min;
            timeMax = x.time_max;
        }
        return x.has_data;
    };
    e.has_data_a = compartment(1, e.min_a, e.time_min_a, e.max_a, e.time_max_a);
    // has_b follows from the model alone; has_data_b tells whether values were found, so a second
    // compartment without data still shows up in the entry.
    if (Database_Schema::Has_Temperature_2(device.model)) {
        e.has_b = true;
        e.has_data_b = compartment(2, e.min_b, e.time_min_b, e.max_b, e.time_max_b);
    }
    return e;
}

Report_Rooms Report_Queries::Collect(QSqlDatabase &db, const Device_Registry &registry, int roomCount,
                                     const QHash<qint32, int> &roomPositions, const QDateTime &now) {
    Report_Rooms rooms(roomCount + 1);
    for (const Refrigerator_Record &device : registry.devices) {
        // A room missing from the map gives -1. That and any position outside the range go to the
        // extra last list: with three rooms, positions 0 to 2 are used as they are and the rest
        // lands at index 3. The range test also keeps the index inside `rooms`.
        const int position = roomPositions.value(device.room_id, -1);
        rooms[position >= 0 && position < roomCount ? position : roomCount].append(
            Device_Entry(db, device, now));
    }
    return rooms;
}
