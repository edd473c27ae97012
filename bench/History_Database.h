#pragma once

#include "storage/Database_Schema.h"

#include <QElapsedTimer>
#include <QString>
#include <cstdio>
#include <sqlite3.h>

// Building a site's history database with plain sqlite3 for the benchmarks: device 1's monthly
// tables are written row by row, the other devices' tables are copies of them.
namespace History_Database {
inline double Ms_Since(const QElapsedTimer &t) {
    return t.nsecsElapsed() / 1e6;
}

// Runs a statement; a failure is printed and the build goes on.
inline void Exec(sqlite3 *h, const QString &sql) {
    char *error = nullptr;
    if (sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(sql.left(80)), error);
        sqlite3_free(error);
    }
}

// The file opened without a journal or syncing: it is thrown away after the run.
inline sqlite3 *Open_For_Building(const QString &path) {
    sqlite3 *h = nullptr;
    sqlite3_open(path.toUtf8().constData(), &h);
    Exec(h, "PRAGMA journal_mode=OFF");
    Exec(h, "PRAGMA synchronous=OFF");
    return h;
}

// Device 1's table of a compartment and month made, and an INSERT of (DATE, VALUE) into it.
inline sqlite3_stmt *Create_First_Table(sqlite3 *h, int compartment, int month, int year) {
    Exec(h, Database_Schema::Create_Temperature_Table(1, compartment, month, year));
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(h,
                       ("INSERT INTO " + Database_Schema::Temperature_Table(1, compartment, month, year) +
                        " (DATE,VALUE) VALUES (?,?)")
                           .toUtf8()
                           .constData(),
                       -1, &st, nullptr);
    return st;
}

// Devices 2..devices get device 1's table of that compartment and month.
inline void Copy_First_Table(sqlite3 *h, int devices, int compartment, int month, int year) {
    for (int id = 2; id <= devices; ++id) {
        Exec(h, Database_Schema::Create_Temperature_Table(id, compartment, month, year));
        Exec(h, "INSERT INTO " + Database_Schema::Temperature_Table(id, compartment, month, year) +
                    " SELECT * FROM " + Database_Schema::Temperature_Table(1, compartment, month, year));
    }
}
} // namespace History_Database
