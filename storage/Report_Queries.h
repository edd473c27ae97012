#pragma once

#include "base/Device_Registry.h"
#include "base/Report_Entry.h"

#include <QDateTime>
#include <QHash>
#include <QSqlDatabase>
#include <QString>

// The daily report's data: per device and compartment, the lowest and highest temperature of
// today's rows of the month's table. The caller opens the database.
class Report_Queries {
public:
    // WHERE DATE(DATE)="yyyy-MM-dd"
    static QString Date_Condition(const QDate &day);
    // The two aggregates of one table, lowest first.
    static QString Statement(const QString &table, const QString &condition);

    struct Extremes {
        double min = 0, max = 0;
        QDateTime time_min, time_max;
        bool has_data = false; // a row with a time stamp came back
    };
    // Runs the statement on `table` into `out`. False (out untouched) when it does not run, for
    // example because the table does not exist yet.
    static bool Read_Extremes(QSqlDatabase &db, const QString &table, const QDate &day, Extremes &out);

    // Widens `x` over the samples of `pending` from `day` that the writing pass will store into the
    // compartment's table (A, or B when `compartmentB`).
    static void Add_Pending(const QVector<Measurement_Record> &pending, bool compartmentB, const QDate &day,
                            Extremes &x);

    // The entry of one device for now's day: now's month tables and the samples still pending.
    static Report_Entry Device_Entry(QSqlDatabase &db, const Refrigerator_Record &device,
                                     const QDateTime &now);

    // Every device, in registry order, into the list of its room: `roomCount` lists, then one more
    // for the devices whose room is unknown.
    static Report_Rooms Collect(QSqlDatabase &db, const Device_Registry &registry, int roomCount,
                                const QHash<qint32, int> &roomPositions, const QDateTime &now);
};
