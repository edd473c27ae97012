#include "storage/Recording_History.h"

#include "storage/Database_Schema.h"
#include "storage/Recording_Date.h"
#include "storage/Recording_Statements.h"

#include <QDebug>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QVariant>
#include <sqlite3.h>

namespace {
using Kind = Recording_Statements::Table_Kind;

bool handleReading = true;

// Reads (DATE, VALUE) of a measurement table. The connection's own sqlite3 handle is used when
// the driver hands it out and runs this very library: stepping it directly costs no QVariant or
// QString per row. Otherwise a forward-only QSqlQuery does the same work.
class Table_Reader {
public:
    // A connection of its own, opened by the caller (the parallel loading's workers).
    explicit Table_Reader(sqlite3 *own) : db(nullptr), handle(own) {}
    explicit Table_Reader(QSqlDatabase &database) : db(&database) {
        QSqlDatabase &db = database;
        const QVariant h = db.driver() && handleReading ? db.driver()->handle() : QVariant();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0) {
            sqlite3 *candidate = *static_cast<sqlite3 *const *>(h.constData());
            QSqlQuery v(db);
            if (candidate && v.exec("SELECT sqlite_version()") && v.next() &&
                v.value(0).toString() == QLatin1String(sqlite3_libversion()))
                handle = candidate;
        }
    }

    // Appends the rows in table order; a temperature passes through single precision as stored
    // in memory. Rows whose DATE does not parse are left out of both series.
    void Read(const QString &table, bool temperature, Chart_Series &series) {
        const QByteArray sql = ("SELECT * FROM " + table).toLatin1();
        Recording_Date::Fields f;
        if (handle) {
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(handle, sql.constData(), sql.size(), &st, nullptr) != SQLITE_OK) {
                sqlite3_finalize(st);
                return;
            }
            while (sqlite3_step(st) == SQLITE_ROW) {
                const char *text = reinterpret_cast<const char *>(sqlite3_column_text(st, 1));
                if (!Recording_Date::Parse(text, sqlite3_column_bytes(st, 1), f))
                    continue;
                const double v = sqlite3_column_double(st, 2);
                series.append(epoch.Seconds(f), temperature ? double(float(v)) : v);
            }
            sqlite3_finalize(st);
            return;
        }
        QSqlQuery q(*db);
        q.setForwardOnly(true);
        if (!q.prepare(QString::fromLatin1(sql)) || !q.exec())
            return;
        while (q.next()) {
            if (!Recording_Date::Parse(q.value(1).toString(), f))
                continue;
            const double v = q.value(2).toDouble();
            series.append(epoch.Seconds(f), temperature ? double(float(v)) : v);
        }
    }

private:
    QSqlDatabase *db;
    sqlite3 *handle = nullptr;
    Recording_Date::Epoch_Converter epoch;
};

// Empties the four series and fills those of the model from its tables of every month.
void readAll(Table_Reader &reader, int id, int model, const QDateTime &now, Chart_Series &tempA,
             Chart_Series &doorA, Chart_Series &tempB, Chart_Series &doorB) {
    const struct {
        Kind kind;
        Chart_Series *series;
    } all[] = {
        {Recording_Statements::TEMPERATURE_1, &tempA},
        {Recording_Statements::DOOR_1, &doorA},
        {Recording_Statements::TEMPERATURE_2, &tempB},
        {Recording_Statements::DOOR_2, &doorB},
    };
    const QVector<Kind> kinds = Recording_Statements::Tables_Of_Model(model);
    const QVector<QPair<int, int>> months = Recording_History::Months(now);
    for (const auto &s : all) {
        s.series->clear();
        if (!kinds.contains(s.kind))
            continue;
        const bool temperature =
            s.kind == Recording_Statements::TEMPERATURE_1 || s.kind == Recording_Statements::TEMPERATURE_2;
        // A month without its table is skipped: the statement does not prepare.
        for (const auto &m : months)
            reader.Read(Recording_Statements::Table_Name(s.kind, id, m.first, m.second), temperature,
                        *s.series);
    }
}
} // namespace

QVector<QPair<int, int>> Recording_History::Months(const QDateTime &now) {
    QVector<QPair<int, int>> months;
    const int lastYear = now.date().year();
    const int lastMonth = now.date().month();
    int month = 1, year = kFirstYear;
    do {
        months.append({month, year});
        if (++month > 12) {
            month = 1;
            ++year;
        }
    } while (year < lastYear || (year == lastYear && month <= lastMonth));
    return months;
}

void Recording_History::Load_Series(QSqlDatabase &db, Refrigerator_Record &d, const QDateTime &now) {
    Table_Reader reader(db);
    readAll(reader, d.id, d.model, now, d.chart_temp_a, d.chart_door_a, d.chart_temp_b, d.chart_door_b);
}

void Recording_History::Read_Series(sqlite3 *handle, int id, int model, const QDateTime &now,
                                    Device_History &out) {
    Table_Reader reader(handle);
    readAll(reader, id, model, now, out.temp_a, out.door_a, out.temp_b, out.door_b);
}

bool Recording_History::Load_Events(QSqlDatabase &db, int deviceId, QStringList &log) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare("SELECT * FROM " + Database_Schema::Event_Table(deviceId)) || !q.exec())
        return false;
    while (q.next())
        log.append(q.value(1).toString());
    return true;
}

void Recording_History::Set_Handle_Reading(bool on) {
    handleReading = on;
}

bool Recording_History::Handle_Reading() {
    return handleReading;
}

QString Recording_History::Start_Up_Event(const QDateTime &now) {
    const QDate d = now.date();
    const QTime t = now.time();
    QString text = QString::asprintf("%i.%i.%i - ", d.day(), d.month(), d.year());
    text += QString::asprintf(t.hour() > 9 ? "%i:" : "0%i:", t.hour());
    text += QString::asprintf(t.minute() > 9 ? "%i - Start UP Monitoring" : "0%i - Start UP Monitoring",
                              t.minute());
    return text;
}
