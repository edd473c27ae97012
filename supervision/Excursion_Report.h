#pragma once

#include "base/Excursion_Figures.h"
#include "notify/Excursion_Document.h"

#include <QDate>
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QVector>

#include <atomic>
#include <functional>

// One excursion report from the database to its file. It reads on a connection of its own, so it
// runs on any thread; progress and cancelling for a window that must not freeze.
class Excursion_Report {
public:
    struct Request {
        QString database_path;
        QDate from, to;              // from `from` 00:00 to `to` 00:00, local time
        QVector<int> devices;        // device IDs; empty: every device
        bool devices_chosen = false; // picked one by one: none chosen is then an error
        bool pdf = true;
        QString out_path;
        QString printed_by;
        QDateTime now; // printed at; nothing is expected after it
        // The document's language (0 English, 1 Italian, 2 German); -1 the site's, as its database
        // holds it. The reasons given back are in this language, in English for -1.
        int language = -1;
    };
    enum class Outcome { Written, Cancelled, Failed };

    // (compartments done, compartments in all)
    using Progress = std::function<void(int, int)>;

    // The figures of every compartment asked for, with the site's name and language; false (and
    // why in *error) when the database cannot be read, or cancelled.
    static bool Collect(const Request &request, QVector<Compartment_Figures> &out, QString *site,
                        int *siteLanguage, QString *error, const Progress &progress = {},
                        const std::atomic<bool> *cancel = nullptr);
    // Collects and writes the file; an older file of that name stays as it was unless the new one
    // came out whole.
    static Outcome Run(const Request &request, QString *error, const Progress &progress = {},
                       const std::atomic<bool> *cancel = nullptr);

    // The first thing that keeps the request from running, in words for the person who made it;
    // empty when it may run. The database and the devices are checked by Run.
    static QString Request_Problem(const Request &request);

    // The month before the one of `day`: its first day and the first day of `day`'s month.
    static QPair<QDate, QDate> Month_Before(const QDate &day);
    // The period of a kind ending with `day`: 0 the day itself, 1 the week (Monday to Sunday)
    // holding it, 2 its calendar month. (from, to), `to` exclusive.
    static QPair<QDate, QDate> Period_Of(int kind, const QDate &day);
    // The login of the person running the program.
    static QString System_User();
};

Q_DECLARE_METATYPE(Excursion_Report::Outcome)
