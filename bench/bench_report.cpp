// The daily report's building on the GUI thread, against the plain sqlite3 C API running the same
// statements on the same file in the same run.
//
//   bench_report [devices] [days]     (default 50 31)
//
// `devices` COMBINED devices, each with `days` days of one sample every 30 s in both compartment
// tables of the current month; the report is made for the last day. Ours: the two aggregate
// queries per device and compartment (Report_Queries::Collect through Qt's driver), then the HTML
// printed to a PDF and the CSV written, each read back and turned into base64 attachment lines.
// Plain: the same statements through sqlite3_prepare/step, reading the same columns.
#include "base/Device_Registry.h"
#include "notify/Mail_Content.h"
#include "notify/Report_Document.h"
#include "notify/Report_File.h"
#include "storage/Database_Schema.h"
#include "storage/Report_Queries.h"

#include "bench/History_Database.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

namespace {
using History_Database::Exec;
using History_Database::Ms_Since;

// Device 1's tables are generated row by row; the others are copies.
qint64 build(const QString &path, int devices, const QDate &last, int days) {
    sqlite3 *h = History_Database::Open_For_Building(path);
    Exec(h, "BEGIN");
    qint64 rows = 0;
    const int month = last.month(), year = last.year();
    for (int c = 1; c <= 2; ++c) {
        sqlite3_stmt *st = History_Database::Create_First_Table(h, c, month, year);
        char date[32];
        for (int d = last.day() - days + 1; d <= last.day(); ++d) {
            for (int s = 0; s < 86400; s += 30, ++rows) {
                std::snprintf(date, sizeof date, "%04d-%02d-%02d %02d:%02d:%02d", year, month, d, s / 3600,
                              s / 60 % 60, s % 60);
                sqlite3_bind_text(st, 1, date, 19, SQLITE_STATIC);
                sqlite3_bind_double(st, 2, (c == 1 ? 4.0 : -18.0) + double(rows % 61) * 0.1);
                sqlite3_step(st);
                sqlite3_reset(st);
            }
        }
        sqlite3_finalize(st);
        History_Database::Copy_First_Table(h, devices, c, month, year);
    }
    Exec(h, "COMMIT");
    sqlite3_close(h);
    return rows * devices;
}

// The same statements, read the same way; returns a checksum so nothing is optimised away.
double plain(const QString &path, int devices, const QDate &day) {
    sqlite3 *h = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    double sum = 0;
    const QString condition = Report_Queries::Date_Condition(day);
    for (int id = 1; id <= devices; ++id) {
        for (int c = 1; c <= 2; ++c) {
            const QByteArray sql =
                Report_Queries::Statement(Database_Schema::Temperature_Table(id, c, day.month(), day.year()),
                                          condition)
                    .toUtf8();
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr);
            while (sqlite3_step(st) == SQLITE_ROW) {
                sum += sqlite3_column_double(st, 0);
                sum += sqlite3_column_bytes(st, 1);
            }
            sqlite3_finalize(st);
        }
    }
    sqlite3_close(h);
    return sum;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv); // laying out the PDF needs the fonts
    const int devices = argc > 1 ? std::atoi(argv[1]) : 50;
    const QDate today = QDate::currentDate();
    const int days = std::min(argc > 2 ? std::atoi(argv[2]) : 31, today.day());
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    const QString path = dir.filePath("bench.sqlite");
    QElapsedTimer t;
    t.start();
    const qint64 rows = build(path, devices, today, days);
    std::printf("%d COMBINED devices, %d days, %lld rows (%.0f ms to build)\n", devices, days,
                static_cast<long long>(rows), Ms_Since(t));

    Device_Registry registry;
    for (int id = 1; id <= devices; ++id) {
        Refrigerator_Record r;
        r.id = id;
        r.model = 1;
        r.room_id = 1 + id % 5;
        r.name = QStringLiteral("Device %1").arg(id);
        registry.append(r, 0);
    }
    QVector<Room_Entry> rooms;
    for (int i = 1; i <= 5; ++i)
        rooms.append({i, QStringLiteral("Room %1").arg(i), 1});
    const QDateTime now(today, QTime(20, 0));

    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "bench");
    db.setConnectOptions("QSQLITE_OPEN_READONLY");
    db.setDatabaseName(path);
    db.open();
    Report_Rooms collected;
    double check = plain(path, devices, today); // warm the page cache
    std::vector<double> ours, theirs;
    for (int round = 0; round < 5; ++round) {
        t.restart();
        collected = Report_Queries::Collect(db, registry, rooms.size(), Build_Room_Position_Map(rooms), now);
        ours.push_back(Ms_Since(t));
        t.restart();
        check += plain(path, devices, today);
        theirs.push_back(Ms_Since(t));
    }
    db.close();
    const double a = median(ours), b = median(theirs);
    std::printf(
        "queries: ours %.1f ms, plain sqlite3 %.1f ms, ratio %.2f (median of 5; %.1f ms per device)\n", a, b,
        a / b, a / devices);

    const QString title = Report_Document::Title(now);
    for (bool pdf : {true, false}) {
        std::vector<double> times;
        qint64 bytes = 0;
        int lines = 0;
        for (int round = 0; round < 5; ++round) {
            t.restart();
            const QString file = Report_File::File_Name(pdf);
            if (pdf)
                Report_File::Print_Pdf(Report_Document::Html(title, 0, rooms, collected), file);
            else
                Report_File::Write_Csv(Report_Document::Csv(title, 0, rooms, collected), file);
            QByteArray content;
            Report_File::Read_Back(file, content);
            lines = Mail_Content::Attachment_Lines(content).size();
            QFile::remove(file);
            times.push_back(Ms_Since(t));
            bytes = content.size();
        }
        std::printf("%s: %.1f ms to build, write, read back and encode (median of 5); %lld bytes, %d lines\n",
                    pdf ? "PDF" : "CSV", median(times), static_cast<long long>(bytes), lines);
    }
    return check > 0 ? 0 : 1;
}
