#pragma once

#include "supervision/Supervisor.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

// A fresh site database in a temporary folder (the working directory while it lives), holding the
// rows the test gives, opened by a Supervisor. The supervisor's warnings are kept by title.
struct Site_Fixture {
    QTemporaryDir dir;
    QString oldCwd;
    QString path;
    Supervisor sup;
    QStringList warnings;

    // `rowsSql`: the statements that fill the new database (rooms, devices, ...). `beforeOpen` runs
    // once the rows are in, before the supervisor opens the site (to connect to what the opening does).
    explicit Site_Fixture(const QString &rowsSql, const std::function<void(Supervisor &)> &beforeOpen = {});
    ~Site_Fixture();
    Site_Fixture(const Site_Fixture &) = delete;
    Site_Fixture &operator=(const Site_Fixture &) = delete;

    // Every row of a query on the file, its columns joined by '|'.
    QStringList file(const QString &sql) const;
};
