/*
 * Runs SQL on a database file and reads it back as text, using the sqlite3 C library. Each Exec or
 * Rows call opens its own connection and closes it before returning, so no handle or lock is held
 * between calls. Tables is built on Rows, and Create_Current_Database assembles one long script
 * for Exec.
 */
#include "tests/support/Sqlite_Fixture.h"

#include <sqlite3.h>

// Creates the file when it doesn't exist yet. Statements run in order up to the first that fails,
// and those before it keep their effect unless the script opened a transaction.
bool Sqlite_Fixture::Exec(const QString &path, const QString &sql, QString *error) {
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) {
        if (error)
            *error = QString::fromUtf8(sqlite3_errmsg(db));
        // SQLite usually hands out a handle even when opening fails, and it must still be closed.
        // The error text belongs to that handle, so it is copied first.
        sqlite3_close(db);
        return false;
    }
    char *msg = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &msg);
    if (rc != SQLITE_OK && error)
        *error = QString::fromUtf8(msg ? msg : "error");
    sqlite3_free(msg);
    sqlite3_close(db);
    return rc == SQLITE_OK;
}

// Opens read-only, so a wrong path gives an empty list instead of creating a new file. A statement
// that fails to prepare gives an empty list too.
QList<QStringList> Sqlite_Fixture::Rows(const QString &path, const QString &sql) {
    QList<QStringList> rows;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                // The returned text is valid only until the next step, so it is copied into a
                // QString at once. A null pointer here stands for SQL NULL.
                const unsigned char *t = sqlite3_column_text(st, c);
                row << (t ? QString::fromUtf8(reinterpret_cast<const char *>(t)) : QStringLiteral("<null>"));
            }
            rows << row;
        }
    }
    // The statement must be finalized before the close, which would otherwise refuse with
    // SQLITE_BUSY. Finalizing a null statement does nothing.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

// The name filter hides SQLite's internal tables, such as sqlite_sequence, which it creates for
// AUTOINCREMENT columns.
QStringList Sqlite_Fixture::Tables(const QString &path) {
    QStringList names;
    for (const QStringList &r :
         Rows(path, "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE "
                    "'sqlite_%' ORDER BY name"))
        names << r.value(0);
    return names;
}

// Expects a path without these tables, as CREATE TABLE fails on an existing one. The password goes
// between single quotes unchanged, so it must not contain one itself.
bool Sqlite_Fixture::Create_Current_Database(const QString &path, int language,
                                             const QString &adminPassword) {
    QString sql = QStringLiteral(
        "CREATE TABLE Rooms ( ID INTEGER PRIMARY KEY AUTOINCREMENT, NAME TEXT NOT NULL);"
        "CREATE TABLE Refrigerator ( ID INTEGER PRIMARY KEY AUTOINCREMENT, NAME TEXT NOT NULL, DESCRIPTION "
        "TEXT "
        "NOT NULL, IPADRESS TEXT NOT NULL, IDROOM INTEGER NOT NULL, FRI_MODEL INTEGER NOT NULL, MB_ADRESS "
        "INTEGER "
        "NOT NULL, PROBE_HIGH REAL NOT NULL, PROBE_LOW REAL NOT NULL, DOOR_ALARM INTEGER NOT NULL DEFAULT 1);"
        "CREATE TABLE Settings ( ID INTEGER PRIMARY KEY AUTOINCREMENT, NAME TEXT NOT NULL, VALUE_TEXT_1 TEXT "
        "NOT "
        "NULL, VALUE_INTEGER_1 INTEGER NOT NULL);");
    // Each entry is the inside of a VALUES list: name, text, integer. With language 0 the second
    // reads 'LANGUAGE', '---', 0. Both value columns are NOT NULL, so the one a setting does not
    // use still gets a filler.
    const QStringList rows = {"'NOME_CENTRALE', 'Test Site', 0",
                              QString("'LANGUAGE', '---', %1").arg(language),
                              "'SOUND_ACTIVE', '---', 1",
                              QString("'PASSWORD_ADMIN', '%1', 0").arg(adminPassword),
                              "'EMAIL_1_ACTIVE', '---', 0",
                              "'EMAIL_1_ADRESS', 'a@example.com', 0",
                              "'EMAIL_2_ACTIVE', '---', 0",
                              "'EMAIL_2_ADRESS', 'b@example.com', 0",
                              "'EMAIL_3_ACTIVE', '---', 0",
                              "'EMAIL_3_ADRESS', 'c@example.com', 0",
                              "'SMTP_SERVER_NAME', 'smtp.example.com', 0",
                              "'SMTP_SERVER_PORT', '---', 565",
                              "'SMTP_TYPE_CONNECTION', '---', 2",
                              "'SMTP_USER_NAME', 'user', 0",
                              "'SMTP_PASSWORD', 'pw', 0",
                              "'SEND_OFFLINE_EMAIL', '---', 0",
                              "'SEND_DAILY_REPORT', 0, 0",
                              "'SEND_DAILY_TIME1', '08:00', 0",
                              "'SEND_DAILY_TIME2', '20:00', 0"};
    for (const QString &r : rows)
        sql += "INSERT INTO Settings (NAME, VALUE_TEXT_1, VALUE_INTEGER_1) VALUES (" + r + ");";
    return Exec(path, sql);
}
