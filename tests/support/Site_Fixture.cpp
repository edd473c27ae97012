/*
 * Builds a site database in a temporary folder, opens it with a Supervisor and reads it back
 * through Sqlite_Fixture.
 */
#include "tests/support/Site_Fixture.h"

#include "tests/support/Sqlite_Fixture.h"

#include <QDir>

Site_Fixture::Site_Fixture(const QString &rowsSql, const std::function<void(Supervisor &)> &beforeOpen)
    : oldCwd(QDir::currentPath()) {
    QDir::setCurrent(dir.path());
    path = dir.path() + "/Database_Corvalenti_v3.sqlite";
    Sqlite_Fixture::Create_Current_Database(path, 0, "x");
    Sqlite_Fixture::Exec(path, rowsSql);
    // Connected before the site opens, so warnings raised while opening are recorded too.
    QObject::connect(&sup, &Supervisor::Warning,
                     [this](const QString &title, const QString &) { warnings << title; });
    if (beforeOpen)
        beforeOpen(sup);
    sup.Open_Site();
}

// This body runs before the members are destroyed, so the process has left the folder when dir
// removes it.
Site_Fixture::~Site_Fixture() {
    QDir::setCurrent(oldCwd);
}

QStringList Site_Fixture::file(const QString &sql) const {
    QStringList out;
    for (const QStringList &row : Sqlite_Fixture::Rows(path, sql))
        out << row.join('|');
    return out;
}
