#pragma once

#include "base/Measurement_Record.h"

#include <QString>
#include <QStringList>
#include <QVector>

// Texts of the statements that store samples and events and maintain the per-device tables.
class Recording_Statements {
public:
    enum Table_Kind { TEMPERATURE_1, DOOR_1, TEMPERATURE_2, DOOR_2 };

    // Rows per INSERT; a long backlog is split into several statements of the same form, each far
    // below SQLite's statement length limit.
    static constexpr int kRowsPerStatement = 2000;
    // IDs per DELETE of rows dated after now.
    static constexpr int kIdsPerDelete = 50;

    // The measurement tables a model has: in writing order (temperature 1, door 1, temperature 2,
    // door 2) and in the order of the monthly checks (temperature 1, temperature 2, door 1, door 2).
    static QVector<Table_Kind> Tables_Of_Model(int model);
    static QVector<Table_Kind> Tables_To_Check(int model);
    static QString Table_Name(Table_Kind kind, int deviceId, int month, int year);
    static QString Create_Statement(Table_Kind kind, int deviceId, int month, int year);

    // Whether a sample gives a row of that table: compartment 1 tables take the samples with valid_a,
    // compartment 2 tables those with valid_b. A value that is not a finite number would make the
    // statement fail on every pass, so such a sample is left out of both tables of its compartment.
    static bool Row_Selected(Table_Kind kind, const Measurement_Record &sample);

    // Multi-row INSERTs of one table for the selected samples in list order: the first row as
    // "VALUES ('...', v) ", every further one as ",('...', v)", then ";". Empty when no sample is
    // selected.
    static QStringList Inserts(Table_Kind kind, int deviceId, int month, int year,
                               const QVector<Measurement_Record> &samples,
                               int rowsPerStatement = kRowsPerStatement);

    // Event insert with the text as a bound parameter.
    static QString Event_Insert(int deviceId);

    // "DELETE FROM t WHERE ID = a OR ID = b ...;" with at most 50 IDs each.
    static QStringList Delete_Ids(const QString &table, const QVector<qint64> &ids);
    // "DELETE FROM t" for every measurement table of the model in the month.
    static QStringList Empty_Month(int deviceId, int model, int month, int year);
    // "DROP TABLE ...;" of every measurement table from January 2015 to December of lastYear,
    // whatever the model, then the event table.
    static QStringList Drop_Device(int deviceId, int lastYear);
};
