// The excursion report of a period, against the plain sqlite3 C API reading the same rows of the
// same file in the same run.
//
//   bench_excursion [devices] [months]     (default 20 12)
//
// `devices` STANDARD devices, each with `months` months (ending with November 2026) of one sample
// every 30 s in its compartment-A table. Measured: the report of the last month and of the whole
// span, as PDF and as CSV (Excursion_Report::Run: reading, figures, file), and the plain reading
// of the same rows (sqlite3_prepare/step over DATE and VALUE of every table of the period, the
// date text parsed, nothing else).
#include "storage/Database_Schema.h"
#include "storage/Recording_Date.h"
#include "supervision/Excursion_Report.h"

#include "bench/History_Database.h"
#include "bench/Resident_Memory.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <sqlite3.h>

namespace {
using History_Database::Exec;
using History_Database::Ms_Since;

// Device 1's tables are generated row by row; the others are copies. A daily swing of 3 to 7 °C,
// a hot hour on the 10th of each month and a missing hour on the 15th.
qint64 build(const QString &path, int devices, const QDate &first, int months) {
    sqlite3 *h = History_Database::Open_For_Building(path);
    Exec(h, QString::fromLatin1(Database_Schema::kCreateRooms));
    Exec(h, QString::fromLatin1(Database_Schema::kCreateRefrigerator));
    Exec(h, QString::fromLatin1(Database_Schema::kCreateSettings));
    Exec(h,
         "INSERT INTO Settings (NAME, VALUE_TEXT_1, VALUE_INTEGER_1) VALUES ('NOME_CENTRALE', 'Bench', 0)");
    Exec(h, "INSERT INTO Rooms (NAME) VALUES ('Store')");
    Exec(h, "BEGIN");
    for (int d = 1; d <= devices; ++d)
        Exec(h, QStringLiteral(
                    "INSERT INTO Refrigerator (ID, NAME, DESCRIPTION, IPADRESS, IDROOM, FRI_MODEL, "
                    "MB_ADRESS, PROBE_HIGH, PROBE_LOW) VALUES (%1, 'Fridge %1', '', '127.0.0.1', 1, 0, "
                    "1, 8, 2)")
                    .arg(d));
    qint64 rows = 0;
    char date[20];
    for (int m = 0; m < months; ++m) {
        const QDate month = first.addMonths(m);
        sqlite3_stmt *st = History_Database::Create_First_Table(h, 1, month.month(), month.year());
        for (QDateTime t(month, QTime(0, 0)); t.date() < month.addMonths(1); t = t.addSecs(30)) {
            const int minuteOfDay = t.time().hour() * 60 + t.time().minute();
            if (t.date().day() == 15 && t.time().hour() == 12)
                continue;
            double v = 5 + 2 * std::sin(minuteOfDay / 1440.0 * 6.283);
            if (t.date().day() == 10 && t.time().hour() == 8)
                v = 9.5;
            Recording_Date::Format(t, date);
            sqlite3_bind_text(st, 1, date, 19, SQLITE_TRANSIENT);
            sqlite3_bind_double(st, 2, double(qRound(v * 10)) / 10);
            sqlite3_step(st);
            sqlite3_reset(st);
            ++rows;
        }
        sqlite3_finalize(st);
        History_Database::Copy_First_Table(h, devices, 1, month.month(), month.year());
    }
    Exec(h, "COMMIT");
    sqlite3_close(h);
    return rows * devices;
}

// The same rows read with nothing but sqlite3 and the date parse.
qint64 plainRead(const QString &path, int devices, const QDate &from, const QDate &to) {
    sqlite3 *h = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr);
    qint64 rows = 0;
    double sum = 0;
    Recording_Date::Fields f;
    for (int d = 1; d <= devices; ++d)
        for (QDate m = from; m < to; m = m.addMonths(1)) {
            sqlite3_stmt *st = nullptr;
            const QByteArray sql =
                ("SELECT DATE, VALUE FROM " + Database_Schema::Temperature_Table(d, 1, m.month(), m.year()) +
                 " ORDER BY ID")
                    .toLatin1();
            if (sqlite3_prepare_v2(h, sql.constData(), sql.size(), &st, nullptr) == SQLITE_OK)
                while (sqlite3_step(st) == SQLITE_ROW) {
                    Recording_Date::Parse(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)),
                                          sqlite3_column_bytes(st, 0), f);
                    sum += sqlite3_column_double(st, 1);
                    ++rows;
                }
            sqlite3_finalize(st);
        }
    sqlite3_close(h);
    return sum > 0 ? rows : 0;
}

void report(const char *what, const QString &db, const QString &dir, int devices, const QDate &from,
            const QDate &to) {
    for (bool pdf : {true, false}) {
        Excursion_Report::Request r;
        r.database_path = db;
        r.from = from;
        r.to = to;
        r.pdf = pdf;
        r.out_path = QDir(dir).filePath(pdf ? "excursions.pdf" : "excursions.csv");
        r.printed_by = "bench";
        r.now = QDateTime(QDate(2026, 12, 21), QTime(12, 0));
        QElapsedTimer t;
        t.start();
        QString error;
        const bool ok = Excursion_Report::Run(r, &error) == Excursion_Report::Outcome::Written;
        const double ours = Ms_Since(t);
        std::printf("%-6s %s: %9.0f ms %s (%lld kB)\n", what, pdf ? "PDF" : "CSV", ours,
                    ok ? "" : qPrintable(error), QFileInfo(r.out_path).size() / 1024);
    }
    QElapsedTimer t;
    t.start();
    const qint64 rows = plainRead(db, devices, from, to);
    std::printf("%-6s plain sqlite3 reading of the same %lld rows: %9.0f ms\n", what, rows, Ms_Since(t));
}
} // namespace

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int devices = argc > 1 ? std::atoi(argv[1]) : 20;
    const int months = argc > 2 ? std::atoi(argv[2]) : 12;
    const QDate last(2026, 11, 1);
    const QDate first = last.addMonths(1 - months);
    QTemporaryDir dir;
    const QString db = dir.filePath(Database_Schema::kFileName);
    QElapsedTimer t;
    t.start();
    const qint64 rows = build(db, devices, first, months);
    std::printf("%d devices, %d months, %lld rows, %lld MB, built in %.0f s\n", devices, months, rows,
                QFileInfo(db).size() >> 20, Ms_Since(t) / 1000);
    report("month", db, dir.path(), devices, last, last.addMonths(1));
    report("span", db, dir.path(), devices, first, last.addMonths(1));
    std::printf("resident memory at the end: %.0f MB\n", Resident_Bytes() / 1048576.0);
    return 0;
}
