/*
 * Makes the previous month's excursion report on the first day of a month and hands it over for
 * mailing. Check stores the month as done, then starts a worker thread that runs Excursion_Report;
 * when the thread ends, Finished reads the file back and passes it to the supervisor, or logs the
 * failure with every device. The thread pointer doubles as the busy mark. The outcome fields are
 * written by the worker and read only after it has ended.
 */
#include "supervision/Monthly_Excursion_Mail.h"

#include "base/Clock.h"
#include "base/Language_Text.h"
#include "notify/Mail_Content.h"
#include "notify/Report_File.h"
#include "storage/Audit_Actions.h"
#include "storage/Database_Schema.h"
#include "supervision/Sample_Header.h"
#include "supervision/Supervisor.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QThread>

namespace {
using Language_Text::Pick;
using Triple = Language_Text::Triple;

Triple REPORT_NAME = {"Monthly excursion and MKT report %1", "Rapporto mensile escursioni e MKT %1",
                      "Monatsbericht über Temperaturabweichungen und MKT %1"};
Triple NOT_SENT = {"Monthly excursion and MKT report %1 not sent: %2",
                   "Rapporto mensile escursioni e MKT %1 non inviato: %2",
                   "Monatsbericht über Temperaturabweichungen und MKT %1 nicht gesendet: %2"};
Triple NOT_READ_BACK = {"%1 could not be read back", "non è stato possibile rileggere %1",
                        "%1 konnte nicht zurückgelesen werden"};
} // namespace

Monthly_Excursion_Mail::Monthly_Excursion_Mail(Supervisor &s) : QObject(&s), supervisor(s) {}

// The worker uses this object's cancel flag and outcome fields, so the object must wait for it to
// end. Setting the flag first keeps that wait short.
Monthly_Excursion_Mail::~Monthly_Excursion_Mail() {
    cancel = true;
    if (thread) {
        thread->wait();
        delete thread;
    }
}

QString Monthly_Excursion_Mail::Due(const QDate &today, const Monthly_Report_Setting::State &state) {
    // An empty string means nothing is due, which holds on every day but the first of a month.
    if (!state.enabled || !today.isValid() || today.day() != 1)
        return QString();
    // On 1 March this is February's year and month; if it equals the stored last month, the report
    // was already started.
    const QString month = Excursion_Report::Month_Before(today).first.toString(QStringLiteral("yyyy-MM"));
    return month == state.last_month ? QString() : month;
}

QString Monthly_Excursion_Mail::Report_Name(const QString &month, int language) {
    return Pick(REPORT_NAME, language).arg(month);
}

QString Monthly_Excursion_Mail::Not_Sent_Text(const QString &month, int language, const QString &why) {
    return Pick(NOT_SENT, language).arg(month, why);
}

QString Monthly_Excursion_Mail::File_Name(bool pdf) {
    return pdf ? QStringLiteral("excursions.pdf") : QStringLiteral("excursions.csv");
}

// Leaves the database open or closed as it found it. The state in memory changes only after the
// write succeeded, so the two do not drift apart.
bool Monthly_Excursion_Mail::Store(const Monthly_Report_Setting::State &next) {
    Site_Database &database = supervisor.Database();
    const bool wasOpen = database.db.isOpen();
    if (!wasOpen && !database.db.open()) {
        qDebug().noquote() << "--- monthly excursion report: the database cannot be opened:"
                           << database.db.lastError().text();
        return false;
    }
    QSqlQuery query(database.db);
    QSqlError error;
    const bool stored = Monthly_Report_Setting::Write(query, next, &error);
    if (!wasOpen)
        database.Close();
    if (!stored) {
        qDebug().noquote() << "--- monthly excursion report: the setting cannot be stored:" << error.text();
        return false;
    }
    state = next;
    return true;
}

bool Monthly_Excursion_Mail::Set_Enabled(bool on) {
    if (on == state.enabled)
        return true;
    // A copy, so that last_month is kept: switching off and on again does not make the same month
    // due twice.
    Monthly_Report_Setting::State next = state;
    next.enabled = on;
    if (!Store(next))
        return false;
    // The control is behind the admin password.
    supervisor.Record_Audit({QDateTime(), QString::fromLatin1(Audit_Actions::kAdmin),
                             QString::fromLatin1(Audit_Actions::kSettingChanged),
                             QString::fromLatin1(Monthly_Report_Setting::kName), on ? "off" : "on",
                             on ? "on" : "off", QString()});
    return true;
}

// May be called as often as wanted: a running report, or a month already marked, ends it at once.
void Monthly_Excursion_Mail::Check(const QDateTime &now) {
    if (thread)
        return;
    const QString month = Due(now.date(), state);
    if (month.isEmpty())
        return;
    // Marked first: one report per month, as the daily report is not tried again either.
    Monthly_Report_Setting::State next = state;
    next.last_month = month;
    // If the mark cannot be stored no report is made, and the month stays due for another call on
    // the same day.
    if (!Store(next))
        return;
    qDebug().noquote() << "-- Making the monthly excursion report of" << month;
    Excursion_Report::Request r;
    r.database_path = Database_Schema::Database_Path();
    const QPair<QDate, QDate> period = Excursion_Report::Month_Before(now.date());
    r.from = period.first;
    r.to = period.second;
    r.pdf = supervisor.Data().settings.live.report_is_pdf;
    r.out_path = QDir::current().filePath(File_Name(r.pdf));
    r.printed_by = QStringLiteral("system");
    r.now = now;
    r.language = supervisor.Data().settings.values.language_index;
    // Reset before the thread starts, since the worker polls this flag.
    cancel = false;
    // The request is copied into the worker, so settings changed meanwhile do not affect this
    // report.
    thread = QThread::create([this, r] {
        QString error;
        outcome = Excursion_Report::Run(r, &error, {}, &cancel);
        outcome_text = error;
    });
    // With this object as context, Finished runs in its thread and not in the worker. It gets the
    // format and language of the request, so it looks for the file that was really written.
    connect(thread, &QThread::finished, this,
            [this, month, r] { Finished(month, r.pdf, r.now, r.language); });
    thread->start();
}

// The finished signal comes shortly before the thread is really over, hence the wait before the
// delete. Clearing the pointer lets Check start a report again.
void Monthly_Excursion_Mail::Finished(const QString &month, bool pdf, const QDateTime &built, int language) {
    thread->wait();
    delete thread;
    thread = nullptr;
    const QString file = QDir::current().filePath(File_Name(pdf));
    QByteArray bytes;
    QString why = outcome_text;
    // The file serves only as a carrier: its bytes are read into memory here, and it is removed on
    // success and on failure alike.
    if (outcome == Excursion_Report::Outcome::Written && Report_File::Read_Back(file, bytes)) {
        supervisor.Hand_Over_Report(pdf, Mail_Content::Attachment_Lines(bytes), built,
                                    Report_Name(month, language));
        QFile::remove(file);
        emit Ended(month, true, QString());
        return;
    }
    QFile::remove(file);
    // Empty when the report was written but reading it back failed; otherwise the report's own
    // reason stands.
    if (why.isEmpty())
        why = Pick(NOT_READ_BACK, language).arg(file);
    // Not silent: as a daily report that could not be written, among every device's events.
    const QString event = Sample_Header(Clock::now()) + Not_Sent_Text(month, language, why);
    qDebug().noquote() << event;
    for (Refrigerator_Record &d : supervisor.Data().registry.devices) {
        d.event_log.append(event);
        d.pending_events.append(event);
    }
    emit Ended(month, false, why);
}
