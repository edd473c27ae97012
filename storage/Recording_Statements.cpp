/*
 * Builds the SQL text for a device's measurement and event tables; nothing here touches a
 * database, the callers run the statements. A table kind is taken apart into temperature or door
 * and first or second compartment, and from these follow the table name, the sample field written
 * and the validity test. The model decides which kinds a device has. Measured values are written
 * straight into the text, so their formatting must yield valid SQL.
 */
#include "storage/Recording_Statements.h"

#include "storage/Database_Schema.h"
#include "storage/Recording_Date.h"

#include <QByteArray>
#include <cmath>
#include <cstdio>
#include <locale.h>

namespace {
bool isTemperature(Recording_Statements::Table_Kind kind) {
    return kind == Recording_Statements::TEMPERATURE_1 || kind == Recording_Statements::TEMPERATURE_2;
}
// Whatever is not listed here counts as the second compartment, and whatever isTemperature does
// not list counts as a door, so a new kind has to be added to both tests.
bool isFirstCompartment(Recording_Statements::Table_Kind kind) {
    return kind == Recording_Statements::TEMPERATURE_1 || kind == Recording_Statements::DOOR_1;
}

// "%.1f" with a decimal point whatever the user's locale.
void appendOneDecimal(QByteArray &out, float value) {
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    // Large enough for any finite float: a sign, 39 digits, the point and one decimal make 42
    // characters.
    char buffer[64];
    // With a decimal comma, 4.5 would become "4,5" and read as two SQL values. uselocale changes
    // the calling thread only, and the previous locale is put back right after.
    const locale_t previous = uselocale(cLocale);
    const int n = std::snprintf(buffer, sizeof buffer, "%.1f", double(value));
    uselocale(previous);
    out.append(buffer, n);
}

void appendRow(QByteArray &out, Recording_Statements::Table_Kind kind, const Measurement_Record &s,
               bool first) {
    char date[19];
    Recording_Date::Format(s.time, date);
    // The first row opens the list and later ones continue it: VALUES ('2024-03-05 07:08:09', 4.5)
    // ,('2024-03-05 07:09:09', 4.6)
    out.append(first ? "VALUES ('" : ",('");
    out.append(date, 19);
    out.append("', ");
    const bool a = isFirstCompartment(kind);
    if (isTemperature(kind)) {
        appendOneDecimal(out, a ? s.temp_a : s.temp_b);
        out.append(first ? ") " : ")");
    } else {
        out.append(QByteArray::number(a ? s.door_a : s.door_b));
        out.append(first ? " ) " : ")");
    }
}
} // namespace

QVector<Recording_Statements::Table_Kind> Recording_Statements::Tables_Of_Model(int model) {
    QVector<Table_Kind> kinds{TEMPERATURE_1};
    if (Database_Schema::Has_Door_1(model))
        kinds.append(DOOR_1);
    if (Database_Schema::Has_Temperature_2(model))
        kinds.append(TEMPERATURE_2);
    if (Database_Schema::Has_Door_2(model))
        kinds.append(DOOR_2);
    return kinds;
}

// The same kinds as Tables_Of_Model, but with both temperatures ahead of the doors.
QVector<Recording_Statements::Table_Kind> Recording_Statements::Tables_To_Check(int model) {
    QVector<Table_Kind> kinds{TEMPERATURE_1};
    if (Database_Schema::Has_Temperature_2(model))
        kinds.append(TEMPERATURE_2);
    if (Database_Schema::Has_Door_1(model))
        kinds.append(DOOR_1);
    if (Database_Schema::Has_Door_2(model))
        kinds.append(DOOR_2);
    return kinds;
}

QString Recording_Statements::Table_Name(Table_Kind kind, int deviceId, int month, int year) {
    const int compartment = isFirstCompartment(kind) ? 1 : 2;
    return isTemperature(kind) ? Database_Schema::Temperature_Table(deviceId, compartment, month, year)
                               : Database_Schema::Door_Table(deviceId, compartment, month, year);
}

QString Recording_Statements::Create_Statement(Table_Kind kind, int deviceId, int month, int year) {
    const int compartment = isFirstCompartment(kind) ? 1 : 2;
    return isTemperature(kind) ? Database_Schema::Create_Temperature_Table(deviceId, compartment, month, year)
                               : Database_Schema::Create_Door_Table(deviceId, compartment, month, year);
}

// A door row also needs a finite temperature in its compartment, so both tables receive the same
// samples. The test also keeps "nan" and "inf" out of the SQL text.
bool Recording_Statements::Row_Selected(Table_Kind kind, const Measurement_Record &sample) {
    if (isFirstCompartment(kind))
        return sample.valid_a && std::isfinite(sample.temp_a);
    return sample.valid_b && std::isfinite(sample.temp_b);
}

// The samples' months are not checked: the caller passes only those of the given month. Rows are
// counted after selection, so five selected samples at two rows per statement give statements of
// 2, 2 and 1 rows, the last one added after the loop. With none selected the result is empty.
QStringList Recording_Statements::Inserts(Table_Kind kind, int deviceId, int month, int year,
                                          const QVector<Measurement_Record> &samples, int rowsPerStatement) {
    QStringList statements;
    const QByteArray head =
        "INSERT INTO " + Table_Name(kind, deviceId, month, year).toLatin1() + " (DATE,VALUE)  ";
    QByteArray text;
    int rows = 0;
    for (const Measurement_Record &s : samples) {
        if (!Row_Selected(kind, s))
            continue;
        if (rows == 0) {
            text.reserve(head.size() + 32 * qMin(samples.size(), rowsPerStatement) + 2);
            text = head;
        }
        appendRow(text, kind, s, rows == 0);
        if (++rows == rowsPerStatement) {
            text.append(';');
            statements.append(QString::fromLatin1(text));
            rows = 0;
        }
    }
    if (rows > 0) {
        text.append(';');
        statements.append(QString::fromLatin1(text));
    }
    return statements;
}

// The description is free text, so it is bound to the placeholder and needs no quoting; one
// prepared statement serves all events.
QString Recording_Statements::Event_Insert(int deviceId) {
    return "INSERT INTO " + Database_Schema::Event_Table(deviceId) + " (DESCRIPTION) VALUES (?);";
}

// SQLite limits the depth of an expression and each OR adds a level, hence the splitting. With
// kIdsPerDelete at 2, ids 7, 8, 9 would give one statement for 7 and 8 and one for 9. No ids give
// no statement, so a DELETE without WHERE cannot arise.
QStringList Recording_Statements::Delete_Ids(const QString &table, const QVector<qint64> &ids) {
    QStringList statements;
    for (int start = 0; start < ids.size(); start += kIdsPerDelete) {
        QString text = "DELETE FROM " + table + " WHERE ID = " + QString::number(ids[start]);
        const int end = qMin(ids.size(), start + kIdsPerDelete);
        for (int i = start + 1; i < end; ++i)
            text += " OR ID = " + QString::number(ids[i]);
        statements.append(text + ";");
    }
    return statements;
}

QStringList Recording_Statements::Empty_Month(int deviceId, int model, int month, int year) {
    QStringList statements;
    for (Table_Kind kind : Tables_To_Check(model))
        statements.append("DELETE FROM " + Table_Name(kind, deviceId, month, year));
    return statements;
}

// Names all four tables of every month whatever the model, so many may not exist, and DROP TABLE
// fails on those: one failure must not stop the rest. A lastYear of 2016 gives 2 * 12 * 4 + 1 = 97
// statements; one before 2015 leaves only the event table.
QStringList Recording_Statements::Drop_Device(int deviceId, int lastYear) {
    QStringList statements;
    for (int year = 2015; year <= lastYear; ++year) {
        for (int month = 1; month <= 12; ++month) {
            statements.append("DROP TABLE " + Database_Schema::Temperature_Table(deviceId, 1, month, year) +
                              ";");
            statements.append("DROP TABLE " + Database_Schema::Door_Table(deviceId, 1, month, year) + ";");
            statements.append("DROP TABLE " + Database_Schema::Temperature_Table(deviceId, 2, month, year) +
                              ";");
            statements.append("DROP TABLE " + Database_Schema::Door_Table(deviceId, 2, month, year) + ";");
        }
    }
    statements.append("DROP TABLE " + Database_Schema::Event_Table(deviceId) + ";");
    return statements;
}
