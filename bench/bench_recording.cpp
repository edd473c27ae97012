// History loading and the writing pass, each against the plain sqlite3 C API doing the same job on
// the same machine in the same run.
//
//   bench_recording [devices] [months] [write-devices] [sweeps]     (default 20 12 50 20)
//
// Loading: `devices` STANDARD devices with `months` months (ending with the current one) of one
// sample every 30 s in their temperature and door tables. Ours: the start-up loading of every
// device (every month from January 2018 is tried, missing ones skipped). Plain: the same tables
// read with sqlite3_prepare/step into reserved vectors, with the same date parsing.
// Writing: `write-devices` COMBINED devices with `sweeps` samples and one event each. Ours: one
// writing pass. Plain: the same rows inserted through one prepared statement per table in one
// transaction.
#include "base/Device_Registry.h"
#include "bench/Resident_Memory.h"
#include "storage/Database_Schema.h"
#include "storage/History_Loader.h"
#include "storage/Recording_Date.h"
#include "storage/Recording_History.h"
#include "storage/Recording_Pass.h"
#include "storage/Recording_Statements.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
// Keeps the fraction of a millisecond: 1,500,000 ns gives 1.5.
double msSince(const QElapsedTimer &t) {
    return t.nsecsElapsed() / 1e6;
}

// Runs SQL that returns no rows. A failure prints the first 80 characters of the statement and
// yields false; the callers here ignore the result, so a failed statement does not stop a build or
// a pass.
bool exec(sqlite3 *h, const QString &sql) {
    char *error = nullptr;
    if (sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, &error) == SQLITE_OK)
        return true;
    std::fprintf(stderr, "%s: %s\n", qPrintable(sql.left(80)), error);
    // SQLite allocated the message, so it has to be released with sqlite3_free.
    sqlite3_free(error);
    return false;
}

// Returns (month, year) pairs, oldest first. For a day in March 2026 and 3 months the list is (1,
// 2026), (2, 2026), (3, 2026); a count of zero or less gives an empty list.
QVector<QPair<int, int>> lastMonths(const QDate &today, int months) {
    QVector<QPair<int, int>> list;
    // Counting back from the 1st keeps addMonths from having to shorten a day such as the 31st.
    QDate first(today.year(), today.month(), 1);
    for (int i = months - 1; i >= 0; --i) {
        const QDate m = first.addMonths(-i);
        list.append({m.month(), m.year()});
    }
    return list;
}

// Tables of `devices` STANDARD devices, one row per 30 s of every month. The first device's rows
// are generated; the others get copies of them.
qint64 buildHistory(const QString &path, int devices, const QVector<QPair<int, int>> &months) {
    sqlite3 *h = nullptr;
    sqlite3_open(path.toUtf8().constData(), &h);
    // Without a rollback journal or disk syncs the build is fast, but an interrupted one can leave
    // a damaged file behind. A negative cache_size is in KiB, so the cache may grow to about 500
    // MB.
    exec(h, "PRAGMA journal_mode=OFF");
    exec(h, "PRAGMA synchronous=OFF");
    exec(h, "PRAGMA cache_size=-500000");
    exec(h, "BEGIN");
    qint64 rows = 0;
    for (const auto &m : months) {
        // Device 1's table names are kept because the other devices' tables are filled from them
        // further down.
        const QString t = Database_Schema::Temperature_Table(1, 1, m.first, m.second);
        const QString p = Database_Schema::Door_Table(1, 1, m.first, m.second);
        exec(h, Database_Schema::Create_Temperature_Table(1, 1, m.first, m.second));
        exec(h, Database_Schema::Create_Door_Table(1, 1, m.first, m.second));
        sqlite3_stmt *st = nullptr, *sp = nullptr;
        sqlite3_prepare_v2(h, ("INSERT INTO " + t + " (DATE,VALUE) VALUES (?,?)").toUtf8().constData(), -1,
                           &st, nullptr);
        sqlite3_prepare_v2(h, ("INSERT INTO " + p + " (DATE,VALUE) VALUES (?,?)").toUtf8().constData(), -1,
                           &sp, nullptr);
        const int days = QDate(m.second, m.first, 1).daysInMonth();
        char date[32];
        for (int d = 1; d <= days; ++d) {
            // A day gives 2880 rows, so a month of 31 days has 89,280 per table. The current month
            // is filled to its last day as well, past today. The counter goes up once for each
            // temperature and door pair.
            for (int s = 0; s < 86400; s += 30, ++rows) {
                std::snprintf(date, sizeof date, "%04d-%02d-%02d %02d:%02d:%02d", m.second, m.first, d,
                              s / 3600, s / 60 % 60, s % 60);
                // The text is exactly 19 characters long. SQLITE_STATIC makes SQLite read the
                // buffer in place, which works because both statements have been stepped and reset
                // before the next snprintf overwrites it.
                sqlite3_bind_text(st, 1, date, 19, SQLITE_STATIC);
                // Climbs from -18.0 to -12.0 in steps of 0.1 and starts again: row 60 holds -12.0,
                // row 61 holds -18.0 once more.
                sqlite3_bind_double(st, 2, -18.0 + double(rows % 61) * 0.1);
                sqlite3_step(st);
                sqlite3_reset(st);
                sqlite3_bind_text(sp, 1, date, 19, SQLITE_STATIC);
                // The door value is 1 on rows 0, 97, 194 and so on, and 0 on the others.
                sqlite3_bind_int(sp, 2, rows % 97 == 0 ? 1 : 0);
                sqlite3_step(sp);
                sqlite3_reset(sp);
            }
        }
        sqlite3_finalize(st);
        sqlite3_finalize(sp);
        // The copy takes over all columns by position, so the tables of every device must have the
        // same column layout.
        for (int id = 2; id <= devices; ++id) {
            exec(h, Database_Schema::Create_Temperature_Table(id, 1, m.first, m.second));
            exec(h, Database_Schema::Create_Door_Table(id, 1, m.first, m.second));
            exec(h, "INSERT INTO " + Database_Schema::Temperature_Table(id, 1, m.first, m.second) +
                        " SELECT * FROM " + t);
            exec(h, "INSERT INTO " + Database_Schema::Door_Table(id, 1, m.first, m.second) +
                        " SELECT * FROM " + p);
        }
    }
    for (int id = 1; id <= devices; ++id) {
        exec(h, Database_Schema::Create_Event_Table(id));
        exec(h, QString("INSERT INTO %1 (DESCRIPTION) VALUES ('1.1.2026 - 08:00 - Start UP Monitoring')")
                    .arg(Database_Schema::Event_Table(id)));
    }
    exec(h, "COMMIT");
    sqlite3_close(h);
    // The count covers one kind of table only: the temperature tables hold this many rows and the
    // door tables as many again.
    return rows * devices;
}

struct Plain_Series {
    // Parallel arrays: values[i] was sampled at times[i], in seconds.
    std::vector<double> values, times;
};

// The plain reading: the same rows and the same conversion, nothing else.
qint64 plainLoad(const QString &path, int devices, const QVector<QPair<int, int>> &months,
                 std::vector<Plain_Series> &out) {
    sqlite3 *h = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    qint64 points = 0;
    // Two series per device, temperature at (id - 1) * 2 and door right after it; device 3's door
    // series is at index 5. The assign also drops whatever an earlier call left in out.
    out.assign(size_t(devices) * 2, Plain_Series());
    Recording_Date::Epoch_Converter epoch;
    Recording_Date::Fields f;
    for (int id = 1; id <= devices; ++id) {
        for (int kind = 0; kind < 2; ++kind) {
            Plain_Series &s = out[size_t(id - 1) * 2 + kind];
            QVector<QByteArray> tables;
            qint64 total = 0;
            for (const auto &m : months) {
                const QByteArray table =
                    (kind == 0 ? Database_Schema::Temperature_Table(id, 1, m.first, m.second)
                               : Database_Schema::Door_Table(id, 1, m.first, m.second))
                        .toLatin1();
                // The rows are counted first so that both vectors can be reserved at full size and
                // never regrow while reading. If a table does not exist, the statement stays null,
                // the step does not return a row, and the table adds nothing to the total.
                sqlite3_stmt *st = nullptr;
                sqlite3_prepare_v2(h, "SELECT COUNT(*) FROM " + table, -1, &st, nullptr);
                if (sqlite3_step(st) == SQLITE_ROW)
                    total += sqlite3_column_int64(st, 0);
                sqlite3_finalize(st);
                tables.append(table);
            }
            s.values.reserve(size_t(total));
            s.times.reserve(size_t(total));
            for (const QByteArray &table : tables) {
                sqlite3_stmt *st = nullptr;
                sqlite3_prepare_v2(h, "SELECT * FROM " + table, -1, &st, nullptr);
                while (sqlite3_step(st) == SQLITE_ROW) {
                    // Column 1 is the date and column 2 the value. A row whose date does not parse
                    // is left out of both vectors, which keeps them equally long; the reserved
                    // size is then merely larger than needed.
                    if (!Recording_Date::Parse(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)),
                                               sqlite3_column_bytes(st, 1), f))
                        continue;
                    const double v = sqlite3_column_double(st, 2);
                    // Temperatures are rounded to float precision and widened again, while door
                    // values stay as read.
                    s.values.push_back(kind == 0 ? double(float(v)) : v);
                    s.times.push_back(double(epoch.Seconds(f)));
                }
                sqlite3_finalize(st);
            }
            points += qint64(s.values.size());
        }
    }
    sqlite3_close(h);
    return points;
}

// Totals over all devices of the registry. Only ourLoad fills capacityBytes itself; loaderLoad
// leaves it at 0.
struct Our_Result {
    qint64 points = 0;
    qint64 capacityBytes = 0;
};

Our_Result ourLoad(QSqlDatabase &db, Device_Registry &registry, const QDateTime &now) {
    Our_Result r;
    for (int i = 0; i < registry.size(); ++i) {
        // Each device is loaded into a copy of its record, which is moved back once its series and
        // events have been read. Series still in the registry would be copied along here, so the
        // timed rounds empty it with clearSeries first.
        Refrigerator_Record d = registry[i];
        d.event_log.clear();
        Recording_History::Load_Series(db, d, now);
        Recording_History::Load_Events(db, d.id, d.event_log);
        registry[i] = std::move(d);
    }
    for (const Refrigerator_Record &d : registry.devices) {
        // Both compartments are added up whatever the model; a series without points simply adds
        // nothing to the point count.
        for (const Chart_Series *v : {&d.chart_temp_a, &d.chart_door_a, &d.chart_temp_b, &d.chart_door_b})
            r.capacityBytes += v->bytesUsed();
        r.points +=
            d.chart_temp_a.size() + d.chart_door_a.size() + d.chart_temp_b.size() + d.chart_door_b.size();
    }
    return r;
}

// The start-up's parallel reading: `threads` workers (0: one per core), devices taken in order.
Our_Result loaderLoad(const QString &path, Device_Registry &registry, const QDateTime &now, int threads) {
    // Built in registry order, so that index i means the same device in Take and in the registry.
    QVector<History_Loader::Device> list;
    for (const Refrigerator_Record &d : registry.devices)
        list.append({d.id, d.model});
    // The loader is created and destroyed inside this function, so a time taken around the call
    // includes setting it up and ending it.
    History_Loader loader(path, list, now, threads);
    Our_Result r;
    for (int i = 0; i < registry.size(); ++i) {
        Device_History h;
        // If a device cannot be taken, the points gathered so far are returned. The caller notices
        // by comparing the total with the other readings.
        if (!loader.Take(i, h))
            return r;
        // Only the four chart series are replaced, by moving them out of the result; the event log
        // is left as it was.
        Refrigerator_Record &d = registry[i];
        d.chart_temp_a = std::move(h.temp_a);
        d.chart_door_a = std::move(h.door_a);
        d.chart_temp_b = std::move(h.temp_b);
        d.chart_door_b = std::move(h.door_b);
        r.points +=
            d.chart_temp_a.size() + d.chart_door_a.size() + d.chart_temp_b.size() + d.chart_door_b.size();
    }
    return r;
}

// Called after the clock has been read, so emptying the series is not charged to any reading, and
// the next one starts from empty records.
void clearSeries(Device_Registry &registry) {
    for (Refrigerator_Record &d : registry.devices) {
        for (Chart_Series *v : {&d.chart_temp_a, &d.chart_door_a, &d.chart_temp_b, &d.chart_door_b})
            v->clear();
        d.event_log.clear();
    }
}

// ---- writing pass ------------------------------------------------------------------------------

void fillPending(Device_Registry &registry, int sweeps, const QDateTime &now) {
    for (int i = 0; i < registry.size(); ++i) {
        Refrigerator_Record &d = registry[i];
        // Earlier samples are dropped first, so each call leaves exactly `sweeps` samples per
        // device, however the last pass ended.
        d.pending_measurements.clear();
        d.pending_measurements.reserve(sweeps);
        for (int k = 0; k < sweeps; ++k) {
            Measurement_Record m;
            // Oldest first and 30 s apart, ending 30 s before now: with 20 sweeps the first sample
            // lies 600 s back.
            m.time = now.addSecs(-30 * (sweeps - k));
            // Compartment A runs from 4.0 to 5.9 and B from -18.0 down to -19.9, shifted from
            // device to device. For i = 0 and k = 21 the remainder is 1, which gives 4.1 and
            // -18.1.
            m.temp_a = 4.0f + 0.1f * float((i + k) % 20);
            m.temp_b = -18.0f - 0.1f * float((i * 3 + k) % 20);
            m.door_a = k % 7 == 0 ? 1 : 0;
            m.door_b = k % 11 == 0 ? 1 : 0;
            m.valid_a = true;
            m.valid_b = true;
            d.pending_measurements.append(m);
        }
        // Assigning a new list, not appending, keeps it at one event per device in every round.
        d.pending_events = QStringList{QString("%1.%2 - 08:00 - Device %3 'test' event")
                                           .arg(now.date().day())
                                           .arg(now.date().month())
                                           .arg(d.id)};
    }
}

// The pass files each sample under the month of its time stamp (all of them `now`'s month here).
double ourWrite(QSqlDatabase &db, Device_Registry &registry) {
    QElapsedTimer t;
    // The time covers collecting the rows of all devices and finishing the pass; the check below
    // comes after the clock has been read.
    t.start();
    Recording_Pass pass;
    pass.available = true;
    for (int i = 0; i < registry.size(); ++i)
        pass.Write_Device(db, i, registry[i]);
    const bool ok = pass.Finish(db, registry);
    const double ms = msSince(t);
    // A finished pass must have emptied both pending lists of each device. Anything left means
    // that rows were not written, so the program ends here and no misleading time is reported.
    for (const Refrigerator_Record &d : registry.devices) {
        if (!ok || !d.pending_measurements.isEmpty() || !d.pending_events.isEmpty()) {
            std::fprintf(stderr, "writing pass left pending rows\n");
            std::exit(1);
        }
    }
    return ms;
}

// Inserts the pending rows without clearing them, so the same registry can be given to ourWrite
// afterwards. The tables must already exist, as nothing is created here.
double plainWrite(sqlite3 *h, const Device_Registry &registry, int month, int year) {
    QElapsedTimer t;
    t.start();
    exec(h, "BEGIN");
    // Room for the 19 characters of the date and no terminating zero, so the length has to be
    // given with each bind.
    char date[19];
    for (const Refrigerator_Record &d : registry.devices) {
        sqlite3_stmt *st[4];
        // One statement per table of this device, kept for all its samples. The index is cast to
        // Table_Kind, and the switch below relies on the same order: temperature A, door A,
        // temperature B, door B.
        for (int k = 0; k < 4; ++k) {
            const QByteArray sql =
                ("INSERT INTO " +
                 Recording_Statements::Table_Name(Recording_Statements::Table_Kind(k), d.id, month, year) +
                 " (DATE,VALUE) VALUES (?,?)")
                    .toLatin1();
            sqlite3_prepare_v2(h, sql.constData(), sql.size(), &st[k], nullptr);
        }
        for (const Measurement_Record &m : d.pending_measurements) {
            Recording_Date::Format(m.time, date);
            for (int k = 0; k < 4; ++k) {
                // All four statements point at the same buffer. Each is stepped and reset before
                // Format fills it with the next sample's date.
                sqlite3_bind_text(st[k], 1, date, 19, SQLITE_STATIC);
                switch (k) {
                case 0:
                    sqlite3_bind_double(st[k], 2, double(m.temp_a));
                    break;
                case 1:
                    sqlite3_bind_int(st[k], 2, m.door_a);
                    break;
                case 2:
                    sqlite3_bind_double(st[k], 2, double(m.temp_b));
                    break;
                default:
                    sqlite3_bind_int(st[k], 2, m.door_b);
                }
                sqlite3_step(st[k]);
                sqlite3_reset(st[k]);
            }
        }
        for (sqlite3_stmt *s : st)
            sqlite3_finalize(s);
        sqlite3_stmt *ev = nullptr;
        const QByteArray sql = Recording_Statements::Event_Insert(d.id).toLatin1();
        sqlite3_prepare_v2(h, sql.constData(), sql.size(), &ev, nullptr);
        for (const QString &e : d.pending_events) {
            const QByteArray text = e.toUtf8();
            // SQLite must copy this text: the byte array ends with the loop pass, while a binding
            // outlives the reset.
            sqlite3_bind_text(ev, 1, text.constData(), text.size(), SQLITE_TRANSIENT);
            sqlite3_step(ev);
            sqlite3_reset(ev);
        }
        sqlite3_finalize(ev);
    }
    // The commit is inside the measured time, so waiting for the disk counts here too.
    exec(h, "COMMIT");
    return msSince(t);
}

// Sorts its own copy, so the caller's list keeps its order. With 21 values it returns the one at
// index 10; for an even count it takes the upper of the two middle ones. The list must not be
// empty.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Ids run from 1 without gaps, matching the table names buildHistory creates.
Device_Registry standardDevices(int devices) {
    Device_Registry registry;
    for (int id = 1; id <= devices; ++id) {
        Refrigerator_Record r;
        r.id = id;
        r.model = MODEL_STANDARD;
        registry.append(r, 0);
    }
    return registry;
}

// In a fresh process, so that no memory freed earlier in the run hides the series' own pages. With
// `parallel` the series are read as at start-up (worker threads, one connection each), otherwise
// one device after the other on one connection.
int memoryChild(const QString &path, int devices, bool parallel) {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "memory");
    db.setDatabaseName(path);
    if (!db.open())
        return 1;
    Device_Registry registry = standardDevices(devices);
    // Taken after the database is open and the registry filled, so the difference covers the
    // loading alone.
    const long before = Resident_Bytes();
    Our_Result r = parallel ? loaderLoad(path, registry, QDateTime::currentDateTime(), 0)
                            : ourLoad(db, registry, QDateTime::currentDateTime());
    const long after = Resident_Bytes();
    // Counted again from the registry because loaderLoad does not fill this field; both modes are
    // then measured alike.
    r.capacityBytes = 0;
    for (const Refrigerator_Record &d : registry.devices) {
        for (const Chart_Series *v : {&d.chart_temp_a, &d.chart_door_a, &d.chart_temp_b, &d.chart_door_b})
            r.capacityBytes += v->bytesUsed();
    }
    // The parent process splits this line at the spaces and reads by position: points, growth in
    // resident bytes, allocated bytes.
    std::printf("%lld %ld %lld\n", (long long)r.points, after - before, (long long)r.capacityBytes);
    return 0;
}

// Milliseconds per pass; both stay 0 if the database cannot be opened.
struct Write_Figures {
    double ours = 0, plain = 0;
};

// Medians of 21 passes of each kind, alternating, into a database in `dirPath`.
Write_Figures writingPass(const QString &dirPath, int writeDevices, int sweeps, const QDateTime &now) {
    const QString writePath = dirPath + "/write.sqlite";
    QFile::remove(writePath);
    // The directory is part of the connection name, so each place gets a connection of its own.
    const QString name = "write" + dirPath;
    Write_Figures figures;
    {
        // The handle and its queries live in an inner block because Qt wants them gone before
        // removeDatabase is called for their connection.
        QSqlDatabase wdb = QSqlDatabase::addDatabase("QSQLITE", name);
        wdb.setDatabaseName(writePath);
        if (!wdb.open())
            return figures;
        const int month = now.date().month(), year = now.date().year();
        Device_Registry writers;
        for (int id = 1; id <= writeDevices; ++id) {
            Refrigerator_Record r;
            r.id = id;
            r.model = MODEL_COMBINED;
            writers.append(r, 0);
            QSqlQuery q(wdb);
            // Creates the four tables of now's month for each device, and then its event table,
            // before any timing starts.
            for (int k = 0; k < 4; ++k)
                q.exec(Recording_Statements::Create_Statement(Recording_Statements::Table_Kind(k), id, month,
                                                              year));
            q.exec(Database_Schema::Create_Event_Table(id));
        }
        sqlite3 *raw = nullptr;
        // A second connection to the same file. Each side commits before the other begins, so the
        // two do not wait for each other's locks.
        sqlite3_open_v2(writePath.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr);
        std::vector<double> ours, plain;
        // Both sides append to the same tables, so each meets them at nearly the same size. With
        // 20 sweeps a table grows by 40 rows a round, to 840 after 21 rounds.
        for (int round = 0; round < 21; ++round) {
            fillPending(writers, sweeps, now);
            // The plain pass has to go first: it leaves the pending rows in place, whereas
            // ourWrite empties them.
            plain.push_back(plainWrite(raw, writers, month, year));
            ours.push_back(ourWrite(wdb, writers));
        }
        sqlite3_close(raw);
        figures.ours = median(ours);
        figures.plain = median(plain);
        wdb.close();
    }
    QSqlDatabase::removeDatabase(name);
    QFile::remove(writePath);
    return figures;
}
} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Swallows all Qt messages, in the child processes too, so the output holds only what this
    // program prints itself.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    // The program starts itself again in this form to measure memory, so this must be handled
    // before the arguments are read as numbers.
    if (argc == 4 && (QByteArray(argv[1]) == "--memory" || QByteArray(argv[1]) == "--memory-parallel"))
        return memoryChild(QString::fromLocal8Bit(argv[2]), atoi(argv[3]), QByteArray(argv[1]) != "--memory");
    const int devices = argc > 1 ? atoi(argv[1]) : 20;
    const int monthCount = argc > 2 ? atoi(argv[2]) : 12;
    const int writeDevices = argc > 3 ? atoi(argv[3]) : 50;
    const int sweeps = argc > 4 ? atoi(argv[4]) : 20;
    // Unbuffered, so each result shows at once even when the output goes to a pipe or a file.
    std::setvbuf(stdout, nullptr, _IONBF, 0);

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    // Taken once, so that the list of months, the timed loadings and the writing passes agree even
    // if the month changes during a run.
    const QDateTime now = QDateTime::currentDateTime();
    const QVector<QPair<int, int>> months = lastMonths(now.date(), monthCount);

    // ---- history loading -----------------------------------------------------------------------
    // HISTORY_DB keeps the history database at that path, and reuses it when it is there: nine
    // years take about half an hour to build, and before and after runs should read one file.
    const QString keptPath = qEnvironmentVariable("HISTORY_DB");
    const QString historyPath = keptPath.isEmpty() ? dir.filePath("history.sqlite") : keptPath;
    QElapsedTimer t;
    t.start();
    // Only the file's existence is checked. A kept file must be used with the same devices and
    // months it was built for, because the plain reading and the printed figures go by the
    // arguments.
    if (keptPath.isEmpty() || !QFileInfo::exists(historyPath)) {
        // For 20 devices and 12 months with 365 days this returns 21,024,000 rows, printed as
        // 87,600 per table and month.
        const qint64 rows = buildHistory(historyPath, devices, months);
        std::printf("history: %d STANDARD devices x %d months, %lld rows per table kind (%.0f per table and "
                    "month), built in %.1f s, %.0f MB\n",
                    devices, monthCount, (long long)rows, double(rows) / devices / monthCount,
                    msSince(t) / 1000, QFileInfo(historyPath).size() / 1e6);
    } else {
        std::printf("history: %d STANDARD devices x %d months, reused %s, %.0f MB\n", devices, monthCount,
                    qPrintable(historyPath), QFileInfo(historyPath).size() / 1e6);
    }

    for (const char *mode : {"--memory", "--memory-parallel"}) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {mode, historyPath, QString::number(devices)});
        // Waits without a time limit, as reading a long history may take longer than the default
        // of 30 s.
        child.waitForFinished(-1);
        const QStringList mem = QString::fromLatin1(child.readAllStandardOutput()).split(' ');
        const double memPoints = mem.value(0).toDouble();
        // The wording depends on mode[8]: "--memory" is 8 characters long, so that position holds
        // the terminating zero, while "--memory-parallel" has a hyphen there.
        std::printf("memory (fresh process, %s): resident %.2f bytes per point, allocated %.2f bytes per "
                    "point (goal <= %.1f); %.0f points\n",
                    mode[8] ? "read in parallel as at start-up" : "read one device after the other",
                    mem.value(1).toDouble() / memPoints, mem.value(2).toDouble() / memPoints, 2.0, memPoints);
    }

    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "bench");
        db.setDatabaseName(historyPath);
        if (!db.open())
            return 1;
        Device_Registry registry = standardDevices(devices);

        // Warm the file cache once, then alternate; each side's best of three counts.
        std::vector<Plain_Series> plain;
        plainLoad(historyPath, devices, months, plain);
        // clear alone would keep the capacity; shrinking gives the memory back before our side is
        // timed.
        plain.clear();
        plain.shrink_to_fit();
        std::vector<double> ourTimes, plainTimes, parallelTimes, oneThreadTimes;
        Our_Result ours, parallel, oneThread;
        qint64 plainPoints = 0;
        for (int round = 0; round < 3; ++round) {
            t.restart();
            ours = ourLoad(db, registry, now);
            ourTimes.push_back(msSince(t));
            clearSeries(registry);

            t.restart();
            parallel = loaderLoad(historyPath, registry, now, 0);
            parallelTimes.push_back(msSince(t));
            clearSeries(registry);

            t.restart();
            oneThread = loaderLoad(historyPath, registry, now, 1);
            oneThreadTimes.push_back(msSince(t));
            clearSeries(registry);

            t.restart();
            plainPoints = plainLoad(historyPath, devices, months, plain);
            plainTimes.push_back(msSince(t));
            plain.clear();
            plain.shrink_to_fit();
        }
        // Times are comparable only if all four readings delivered the same number of points, so a
        // difference ends the run before any ratio is printed.
        if (plainPoints != ours.points || parallel.points != ours.points || oneThread.points != ours.points) {
            std::fprintf(stderr, "point counts differ: ours %lld, plain %lld\n", (long long)ours.points,
                         (long long)plainPoints);
            return 1;
        }
        // Other load on the machine can only lengthen a reading, so the shortest of the three is
        // the least disturbed.
        const double ourMs = *std::min_element(ourTimes.begin(), ourTimes.end());
        const double plainMs = *std::min_element(plainTimes.begin(), plainTimes.end());
        std::printf("loading: ours %.0f ms, plain sqlite3 %.0f ms, ratio %.2f (goal <= 1.5); %lld points, "
                    "%.0f ns per point\n",
                    ourMs, plainMs, ourMs / plainMs, (long long)ours.points,
                    ourMs * 1e6 / double(ours.points));
        const double parMs = *std::min_element(parallelTimes.begin(), parallelTimes.end());
        const double oneMs = *std::min_element(oneThreadTimes.begin(), oneThreadTimes.end());
        std::printf(
            "parallel loading (%u cores): %.0f ms, ratio %.2f of plain sqlite3 (goal <= 0.35); one worker "
            "thread: %.0f ms, ratio %.2f (goal <= 1.1)\n",
            std::thread::hardware_concurrency(), parMs, parMs / plainMs, oneMs, oneMs / plainMs);
        db.close();
    }
    QSqlDatabase::removeDatabase("bench");
    // A history kept through HISTORY_DB stays for later runs; the temporary one is removed before
    // the writing pass.
    if (keptPath.isEmpty())
        QFile::remove(historyPath);

    // ---- writing pass --------------------------------------------------------------------------
    // On the temporary directory's disk a commit waits for the disk; in memory (/dev/shm) only
    // the work of building and running the statements remains.
    QStringList places{dir.path()};
    // The X's are replaced by a unique suffix. Where the directory cannot be created, only the
    // temporary directory is measured.
    QTemporaryDir shm("/dev/shm/bench_recording-XXXXXX");
    if (shm.isValid())
        places << shm.path();
    for (const QString &place : places) {
        const Write_Figures w = writingPass(place, writeDevices, sweeps, now);
        // With the defaults, 50 devices and 20 sweeps make 4000 rows, four per sample, and 50
        // events.
        std::printf("writing (%s): %d COMBINED devices x %d sweeps (%d rows, %d events): ours %.2f ms, plain "
                    "sqlite3 %.2f ms, ratio %.2f (goal <= 2), medians of 21\n",
                    qPrintable(place), writeDevices, sweeps, writeDevices * sweeps * 4, writeDevices, w.ours,
                    w.plain, w.ours / w.plain);
    }
    return 0;
}
