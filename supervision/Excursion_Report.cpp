/*
 * Produces an excursion report by reading the database, computing the figures and writing a PDF or
 * CSV file. Run calls Collect, which lists the compartments asked for, fetches the limits, samples
 * and alarms of each and passes them to Excursion_Analysis; Run then adds the heading and has
 * Excursion_Document lay out the result. Request_Problem is the check to make before a run, and
 * the period helpers return date pairs that fit a request, with the last date exclusive. Nothing
 * is kept between calls, and the cancel flag is the caller's.
 */
#include "supervision/Excursion_Report.h"

#include "base/Language_Text.h"
#include "storage/Database_Schema.h"
#include "storage/Excursion_History.h"
#include "supervision/Excursion_Analysis.h"

#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <pwd.h>
#include <unistd.h>

namespace {
using Language_Text::Pick;
using Triple = Language_Text::Triple;

// English, Italian, German, in the order of the language index. The placeholders must be the same
// in all three, since one call fills whichever is picked.
Triple BAD_PERIOD = {"the period must end after it begins", "il periodo deve terminare dopo l'inizio",
                     "der Zeitraum muss nach seinem Beginn enden"};
Triple NO_DATABASE = {"no database at %1", "nessun database in %1", "keine Datenbank unter %1"};
Triple UNREADABLE = {"the database %1 cannot be read: %2", "il database %1 non può essere letto: %2",
                     "die Datenbank %1 kann nicht gelesen werden: %2"};
Triple NO_DEVICE = {"no device with ID %1", "nessun dispositivo con ID %1", "kein Gerät mit der ID %1"};
Triple CANCELLED = {"cancelled", "annullato", "abgebrochen"};
Triple NOT_WRITTEN = {"%1 could not be written", "non è stato possibile scrivere %1",
                      "%1 konnte nicht geschrieben werden"};
Triple NOT_WRITTEN_WHY = {"%1 could not be written: %2", "non è stato possibile scrivere %1: %2",
                          "%1 konnte nicht geschrieben werden: %2"};
// From here on whole sentences, which Request_Problem returns as they are; those above are the
// fragments put in *error.
Triple NEEDS_DAYS = {"The period needs a first and a last day.",
                     "Il periodo richiede un primo e un ultimo giorno.",
                     "Der Zeitraum braucht einen ersten und einen letzten Tag."};
Triple ENDS_BEFORE = {"The period must end after it begins.", "Il periodo deve terminare dopo l'inizio.",
                      "Der Zeitraum muss nach seinem Beginn enden."};
Triple BEGINS_LATER = {"The period begins after today.", "Il periodo inizia dopo oggi.",
                       "Der Zeitraum beginnt nach dem heutigen Tag."};
Triple NO_DEVICE_CHOSEN = {"Choose at least one device.", "Scegliere almeno un dispositivo.",
                           "Wählen Sie mindestens ein Gerät."};
Triple NO_FILE = {"Choose the file to write.", "Scegliere il file da scrivere.",
                  "Wählen Sie die zu schreibende Datei."};

// A null pointer means the caller offers no way to cancel.
bool cancelled(const std::atomic<bool> *cancel) {
    return cancel && cancel->load();
}
} // namespace

// Clears `out` first and appends compartment by compartment, so after a failure or a cancel it may
// hold the ones already done; use it only when true is returned. The site's name and language are
// set before the samples are read.
bool Excursion_Report::Collect(const Request &r, QVector<Compartment_Figures> &out, QString *site,
                               int *siteLanguage, QString *error, const Progress &progress,
                               const std::atomic<bool> *cancel) {
    out.clear();
    const int l = r.language;
    // `to` is exclusive, so equal dates would be an empty period and are refused too.
    if (!r.from.isValid() || !r.to.isValid() || r.to <= r.from) {
        if (error)
            *error = Pick(BAD_PERIOD, l);
        return false;
    }
    if (!QFileInfo(r.database_path).isFile()) {
        if (error)
            *error = Pick(NO_DATABASE, l).arg(r.database_path);
        return false;
    }
    Excursion_History history(r.database_path);
    QVector<Excursion_History::Device> devices;
    if (!history.Is_Open() || !history.Devices(devices)) {
        if (error)
            *error = Pick(UNREADABLE, l).arg(r.database_path, history.Error());
        return false;
    }
    if (site)
        *site = history.Site_Name();
    if (siteLanguage)
        *siteLanguage = history.Language();
    // One entry per compartment, listed beforehand so that progress knows the total: two devices,
    // one of them with a second temperature, make three parts.
    QVector<QPair<Excursion_History::Device, int>> parts;
    for (const Excursion_History::Device &d : devices) {
        if (!r.devices.isEmpty() && !r.devices.contains(d.id))
            continue;
        parts.append({d, 1});
        if (Database_Schema::Has_Temperature_2(d.model))
            parts.append({d, 2});
    }
    // An ID the database does not hold fails the whole report before any samples are read, rather
    // than leaving that device out unmentioned.
    for (int id : r.devices) {
        if (std::none_of(devices.begin(), devices.end(), [id](const auto &d) { return d.id == id; })) {
            if (error)
                *error = Pick(NO_DEVICE, l).arg(id);
            return false;
        }
    }
    // Midnight in local time, so a day on which the clocks change is 23 or 25 hours long here, and
    // the expected sample count follows.
    const qint64 from = QDateTime(r.from, QTime(0, 0)).toSecsSinceEpoch();
    const qint64 to = QDateTime(r.to, QTime(0, 0)).toSecsSinceEpoch();
    const qint64 now = r.now.isValid() ? r.now.toSecsSinceEpoch() : QDateTime::currentSecsSinceEpoch();
    for (int i = 0; i < parts.size(); ++i) {
        if (progress)
            progress(i, parts.size());
        const Excursion_History::Device &d = parts[i].first;
        const int compartment = parts[i].second;
        Excursion_Analysis::Input in;
        in.from = from;
        in.to = to;
        in.now = now;
        // The device's one pair of limits: compartment A's, and B's of a blood bank, whose two
        // compartments keep the same goods (B of a combined device is its freezer). A pair that is
        // no range (a new device's 0 and 0) counts no excursion.
        in.has_limits = d.high_limit > d.low_limit && (compartment == 1 || d.model == MODEL_BLOOD_BANK);
        in.high = double(d.high_limit);
        in.low = double(d.low_limit);
        // Reading starts kMaxStep early so that Analyse finds the value that held when the period
        // began. The flag is checked again after the read, which stops the loop even when the read
        // itself succeeded.
        if (!history.Samples(d.id, compartment, from - Excursion_Analysis::kMaxStep, to, in.samples,
                             cancel) ||
            cancelled(cancel)) {
            if (error)
                *error = cancelled(cancel) ? Pick(CANCELLED, l)
                                           : Pick(UNREADABLE, l).arg(r.database_path, history.Error());
            return false;
        }
        in.alarms = history.Alarms(d.id, compartment, from, to);
        Compartment_Figures f;
        f.device_id = d.id;
        f.device_name = d.name;
        f.room_name = d.room_name;
        f.compartment = compartment;
        Excursion_Analysis::Analyse(in, f);
        out.append(f);
    }
    // The loop reports each part before its work, so the full count has to be reported here.
    if (progress)
        progress(parts.size(), parts.size());
    return true;
}

// The flag matters only while collecting: once Collect has succeeded, the file is written to its
// end and the outcome is Written or Failed.
Excursion_Report::Outcome Excursion_Report::Run(const Request &r, QString *error, const Progress &progress,
                                                const std::atomic<bool> *cancel) {
    QVector<Compartment_Figures> figures;
    QString site;
    int siteLanguage = 0;
    if (!Collect(r, figures, &site, &siteLanguage, error, progress, cancel))
        return cancelled(cancel) ? Outcome::Cancelled : Outcome::Failed;
    // With language -1 the document takes the site's language, while the error texts are picked
    // with the request's own index.
    Excursion_Document::Heading h{site,
                                  r.from,
                                  r.to,
                                  r.printed_by,
                                  r.now.isValid() ? r.now : QDateTime::currentDateTime(),
                                  r.language >= 0 ? r.language : siteLanguage};
    if (r.pdf) {
        if (!Excursion_Document::Write_Pdf(h, figures, r.out_path)) {
            if (error)
                *error = Pick(NOT_WRITTEN, r.language).arg(r.out_path);
            return Outcome::Failed;
        }
        return Outcome::Written;
    }
    // QSaveFile writes to a temporary file and puts it in place of the old one only on commit.
    // Returning before that, after a failed open or a short write, discards the new data and
    // leaves the old file.
    QSaveFile file(r.out_path);
    const QByteArray bytes = Excursion_Document::Csv(h, figures).toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = Pick(NOT_WRITTEN_WHY, r.language).arg(r.out_path, file.errorString());
        return Outcome::Failed;
    }
    return Outcome::Written;
}

// The checks run in a fixed order and the first failure is returned, so later ones can rely on
// valid dates.
QString Excursion_Report::Request_Problem(const Request &r) {
    if (!r.from.isValid() || !r.to.isValid())
        return Pick(NEEDS_DAYS, r.language);
    if (r.to <= r.from)
        return Pick(ENDS_BEFORE, r.language);
    // Compares the start of the first day with now: a period beginning today passes, one beginning
    // tomorrow does not.
    if (r.now.isValid() && QDateTime(r.from, QTime(0, 0)) > r.now)
        return Pick(BEGINS_LATER, r.language);
    // An empty list means every device, so it counts as a mistake only where devices were picked
    // singly.
    if (r.devices_chosen && r.devices.isEmpty())
        return Pick(NO_DEVICE_CHOSEN, r.language);
    if (r.out_path.isEmpty())
        return Pick(NO_FILE, r.language);
    return QString();
}

// Any day in March gives 1 February and 1 March; in January addMonths goes back to December of the
// year before.
QPair<QDate, QDate> Excursion_Report::Month_Before(const QDate &day) {
    const QDate first(day.year(), day.month(), 1);
    return {first.addMonths(-1), first};
}

QPair<QDate, QDate> Excursion_Report::Period_Of(int kind, const QDate &day) {
    switch (kind) {
    case 1: {
        // dayOfWeek runs from 1 for Monday to 7 for Sunday: a Thursday goes back 3 days, a Sunday
        // 6, a Monday none.
        const QDate monday = day.addDays(1 - day.dayOfWeek());
        return {monday, monday.addDays(7)};
    }
    case 2: {
        const QDate first(day.year(), day.month(), 1);
        return {first, first.addMonths(1)};
    }
    default:
        return {day, day.addDays(1)};
    }
}

// Goes by the effective user ID, and returns its number when the user database has no entry for
// it.
QString Excursion_Report::System_User() {
    if (const passwd *pw = getpwuid(geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(geteuid());
}
