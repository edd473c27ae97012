#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Prepares and inspects database files with the plain sqlite3 library, independently of the
// program's own Qt SQL code.
namespace Sqlite_Fixture {
// Runs one or more statements; returns false (and the error in *error) when one fails.
bool Exec(const QString &path, const QString &sql, QString *error = nullptr);
// Every row of a query, each column as text ("<null>" for NULL).
QList<QStringList> Rows(const QString &path, const QString &sql);
// Names of all tables, sorted.
QStringList Tables(const QString &path);
// The fixed tables of the current format plus the settings rows of a fresh database
// (language as given, clear-text admin password as given).
bool Create_Current_Database(const QString &path, int language, const QString &adminPassword);
} // namespace Sqlite_Fixture
