/*
 * Decides whether a site can be run, running the checks from cheapest to deepest and stopping at
 * the first that fails. Each check returns one line of text, and an empty string means it passed,
 * so callers test isEmpty(). File system questions about the directory and the database file come
 * first; only a file that passes them is opened with SQLite and queried for its tables and
 * settings.
 */
#include "supervision/Site_Check.h"

#include "storage/Database_Schema.h"
#include "storage/Settings_Store.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <unistd.h>

namespace {
// access() returns 0 only when every permission in `mode` is granted, and it judges by the real
// user ID, not the effective one.
bool accessible(const QString &path, int mode) {
    return ::access(QFile::encodeName(path).constData(), mode) == 0;
}

// `db` and `q` are locals, so every return destroys them before the caller removes the
// "site_check" connection; Qt warns when a connection is removed while still in use.
QString checkDatabase(const QString &path) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("site_check"));
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open())
        return QStringLiteral("database %1 cannot be opened: %2").arg(path, db.lastError().text());
    const QSqlError probe = Database_Schema::Probe(db);
    if (probe.isValid())
        return QStringLiteral("%1 is not a readable database: %2").arg(path, probe.text());
    QSqlQuery q(db);
    // LIMIT 1 makes this a test of existence: a table without rows passes.
    for (const char *table : {"Rooms", "Refrigerator", "Settings"}) {
        if (!q.exec(QStringLiteral("SELECT * FROM %1 LIMIT 1").arg(QLatin1String(table))))
            return QStringLiteral("database %1 has no table %2: %3")
                .arg(path, QLatin1String(table), q.lastError().text());
    }
    QStringList missing;
    for (int key = 1; key <= Site_Check::kRequiredKeys; ++key) {
        q.prepare(QStringLiteral("SELECT count(*) FROM Settings WHERE NAME = ?"));
        q.addBindValue(QString::fromLatin1(Settings_Store::Key_Name(key)));
        if (!q.exec() || !q.next())
            return QStringLiteral("database %1: the settings cannot be read: %2")
                .arg(path, q.lastError().text());
        // Only the row's presence counts, not its value. Missing names are gathered so that one
        // message lists them all: two of them give "lacks the settings A, B".
        if (q.value(0).toInt() == 0)
            missing << QLatin1String(Settings_Store::Key_Name(key));
    }
    if (!missing.isEmpty())
        return QStringLiteral(
                   "database %1 lacks the setting%2 %3: set the site up with the desktop program first")
            .arg(path, missing.size() > 1 ? QStringLiteral("s") : QString(), missing.join(", "));
    return QString();
}
} // namespace

QString Site_Check::First_Problem(const QString &dataDir) {
    const QString problem = Directory_Problem(dataDir);
    return problem.isEmpty() ? Database_Problem(dataDir) : problem;
}

QString Site_Check::Directory_Problem(const QString &dataDir) {
    if (dataDir.isEmpty())
        return QStringLiteral("no data directory given (--data-dir DIR)");
    const QFileInfo dir(dataDir);
    if (!dir.exists())
        return QStringLiteral("data directory %1 does not exist").arg(dataDir);
    if (!dir.isDir())
        return QStringLiteral("%1 is not a directory").arg(dataDir);
    // SQLite writes its journal beside the file.
    if (!accessible(dataDir, R_OK | W_OK | X_OK))
        return QStringLiteral("data directory %1 is not readable and writable by this user").arg(dataDir);
    return QString();
}

QString Site_Check::Database_Problem(const QString &dataDir) {
    const QString path = QDir(dataDir).absoluteFilePath(QLatin1String(Database_Schema::kFileName));
    const QFileInfo file(path);
    // exists() follows links, so a dangling link gets past this test and is reported below as not
    // a regular file.
    if (!file.exists() && !file.isSymLink())
        return QStringLiteral("no database %1: set the site up with the desktop program first").arg(path);
    if (!file.isFile())
        return QStringLiteral("database %1 is not a regular file").arg(path);
    if (!accessible(path, R_OK | W_OK))
        return QStringLiteral("database %1 is not readable and writable by this user").arg(path);
    // SQLite accepts a zero-byte file as a valid database without tables, so it is caught here
    // with a clearer message.
    if (file.size() == 0)
        return QStringLiteral("database %1 is empty: set the site up with the desktop program first")
            .arg(path);
    QString problem = checkDatabase(path);
    QSqlDatabase::removeDatabase(QStringLiteral("site_check"));
    return problem;
}
