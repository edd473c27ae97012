#pragma once

#include <QString>

// What an unattended start needs before it may touch a site: the data directory, a database file
// that really is the program's database, and every setting a person chose in it. Nothing is
// created or changed; the database is read on a read-only connection of its own.
class Site_Check {
public:
    // The first problem, as one line for the log; empty when the site can be run.
    static QString First_Problem(const QString &dataDir);
    // The same in two halves: the directory (needed before the site can be locked), then the
    // database in it (looked at once the site is ours, so no start of another program is met
    // half-way).
    static QString Directory_Problem(const QString &dataDir);
    static QString Database_Problem(const QString &dataDir);
    // The settings a site must hold (keys 1 to 15); the later ones are added when missing, as
    // on every start of the desktop program.
    static constexpr int kRequiredKeys = 15;
};
