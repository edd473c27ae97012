#pragma once

#include "base/Settings_Values.h"

class QSqlDatabase;
class QSqlError;
class QSqlQuery;
class QString;

// Reads and writes the 19 rows of table Settings. Every user-typed text goes in as a bound value.
class Settings_Store {
public:
    static constexpr int kKeyCount = 19;
    static const char *Key_Name(int key); // key 1..19

    // Rows of keys 1 to 16 of a new database; the admin password goes in hashed.
    static void Scrittura_Default_Settings(QSqlQuery &query, int languageIndex);
    // All 19 keys into memory; rows 16 to 19 are added when missing.
    static void Lettura_dati_Settings(QSqlQuery &query, Settings_Values &values, Admin_Live_Settings &admin);
    // A clear-text admin password from an older file becomes a hash, in memory and in the file.
    static void Upgrade_Admin_Password(QSqlQuery &query, Settings_Values &values);
    // One UPDATE per key, keys 1 to 19, each checked: false, with the driver's error, at the
    // first that does not prepare or run (the caller's transaction is then to be rolled back).
    // A null report time is stored as its default (08:00, 20:00): the column takes no NULL.
    static bool Aggiorna_DB_Settings_Admin(QSqlQuery &query, const Settings_Values &values,
                                           const Admin_Live_Settings &admin, QSqlError *error = nullptr);
    // Keys 1 to 3 only, checked the same way.
    static bool Aggiorna_DB_Settings_User(QSqlQuery &query, const Settings_Values &values,
                                          QSqlError *error = nullptr);
    // The same, each in a transaction of its own: every key lands or none does.
    static bool Write_Admin(QSqlDatabase &db, const Settings_Values &values, const Admin_Live_Settings &admin,
                            QSqlError *error);
    static bool Write_User(QSqlDatabase &db, const Settings_Values &values, QSqlError *error);
    // What a report time that was never set stands for: 08:00 (first) and 20:00 (second).
    static QTime Default_Report_Time(int which);

    // The language of the database file at `path`, read on a read-only connection of its own
    // (for a message before the site is ours); 0 (English) when it cannot be read.
    static int Language_In_File(const QString &path);

    // The placeholder values of a new database.
    static const Settings_Values &Defaults();
};
