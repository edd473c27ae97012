#include "supervision/Excursion_Report.h"

#include "storage/Database_Schema.h"
#include "storage/Excursion_History.h"
#include "supervision/Excursion_Analysis.h"

#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <pwd.h>
#include <unistd.h>

namespace {
bool cancelled(const std::atomic<bool> *cancel) {
    return cancel && cancel->load();
}
} // namespace

bool Excursion_Report::Collect(const Request &r, QVector<Compartment_Figures> &out, QString *site,
                               QString *error, const Progress &progress, const std::atomic<bool> *cancel) {
    out.clear();
    if (!r.from.isValid() || !r.to.isValid() || r.to <= r.from) {
        if (error)
            *error = QStringLiteral("the period must end after it begins");
        return false;
    }
    if (!QFileInfo(r.database_path).isFile()) {
        if (error)
            *error = QStringLiteral("no database at %1").arg(r.database_path);
        return false;
    }
    Excursion_History history(r.database_path);
    QVector<Excursion_History::Device> devices;
    if (!history.Is_Open() || !history.Devices(devices)) {
        if (error)
            *error =
                QStringLiteral("the database %1 cannot be read: %2").arg(r.database_path, history.Error());
        return false;
    }
    if (site)
        *site = history.Site_Name();
    QVector<QPair<Excursion_History::Device, int>> parts;
    for (const Excursion_History::Device &d : devices) {
        if (!r.devices.isEmpty() && !r.devices.contains(d.id))
            continue;
        parts.append({d, 1});
        if (Database_Schema::Has_Temperature_2(d.model))
            parts.append({d, 2});
    }
    for (int id : r.devices) {
        if (std::none_of(devices.begin(), devices.end(), [id](const auto &d) { return d.id == id; })) {
            if (error)
                *error = QStringLiteral("no device with ID %1").arg(id);
            return false;
        }
    }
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
        if (!history.Samples(d.id, compartment, from - Excursion_Analysis::kMaxStep, to, in.samples,
                             cancel) ||
            cancelled(cancel)) {
            if (error)
                *error = cancelled(cancel) ? QStringLiteral("cancelled")
                                           : QStringLiteral("the database %1 cannot be read: %2")
                                                 .arg(r.database_path, history.Error());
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
    if (progress)
        progress(parts.size(), parts.size());
    return true;
}

Excursion_Report::Outcome Excursion_Report::Run(const Request &r, QString *error, const Progress &progress,
                                                const std::atomic<bool> *cancel) {
    QVector<Compartment_Figures> figures;
    QString site;
    if (!Collect(r, figures, &site, error, progress, cancel))
        return cancelled(cancel) ? Outcome::Cancelled : Outcome::Failed;
    Excursion_Document::Heading h{site, r.from, r.to, r.printed_by,
                                  r.now.isValid() ? r.now : QDateTime::currentDateTime()};
    if (r.pdf) {
        if (!Excursion_Document::Write_Pdf(h, figures, r.out_path)) {
            if (error)
                *error = QStringLiteral("%1 could not be written").arg(r.out_path);
            return Outcome::Failed;
        }
        return Outcome::Written;
    }
    QSaveFile file(r.out_path);
    const QByteArray bytes = Excursion_Document::Csv(h, figures).toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("%1 could not be written: %2").arg(r.out_path, file.errorString());
        return Outcome::Failed;
    }
    return Outcome::Written;
}

QString Excursion_Report::Request_Problem(const Request &r) {
    if (!r.from.isValid() || !r.to.isValid())
        return QStringLiteral("The period needs a first and a last day.");
    if (r.to <= r.from)
        return QStringLiteral("The period must end after it begins.");
    if (r.now.isValid() && QDateTime(r.from, QTime(0, 0)) > r.now)
        return QStringLiteral("The period begins after today.");
    if (r.devices_chosen && r.devices.isEmpty())
        return QStringLiteral("Choose at least one device.");
    if (r.out_path.isEmpty())
        return QStringLiteral("Choose the file to write.");
    return QString();
}

QPair<QDate, QDate> Excursion_Report::Month_Before(const QDate &day) {
    const QDate first(day.year(), day.month(), 1);
    return {first.addMonths(-1), first};
}

QPair<QDate, QDate> Excursion_Report::Period_Of(int kind, const QDate &day) {
    switch (kind) {
    case 1: {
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

QString Excursion_Report::System_User() {
    if (const passwd *pw = getpwuid(geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(geteuid());
}
