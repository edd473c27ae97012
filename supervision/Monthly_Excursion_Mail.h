#pragma once

#include "storage/Monthly_Report_Setting.h"
#include "supervision/Excursion_Report.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <atomic>

class QSqlQuery;
class QThread;
class Supervisor;

// The excursion report of the month before, mailed on the first day of each month when the site
// enables it: made on a thread of its own (it reads a month of every device), then handed to the
// report worker as the daily report is, in the daily report's format.
class Monthly_Excursion_Mail : public QObject {
    Q_OBJECT
public:
    explicit Monthly_Excursion_Mail(Supervisor &supervisor);
    ~Monthly_Excursion_Mail() override;

    // "yyyy-MM" of the month to mail at `now`, empty when none is due.
    static QString Due(const QDate &today, const Monthly_Report_Setting::State &state);
    // The mail's name of the report of `month` ("yyyy-MM") in the language (0 English, 1 Italian,
    // 2 German).
    static QString Report_Name(const QString &month, int language = 0);
    // The event of a report of `month` that was not mailed, and why.
    static QString Not_Sent_Text(const QString &month, int language, const QString &why);
    // The transient file in the working directory.
    static QString File_Name(bool pdf);

    void Load(QSqlQuery &query) { state = Monthly_Report_Setting::Read(query); }
    const Monthly_Report_Setting::State &State() const { return state; }
    // The admin settings' control: stored at once. False (unchanged) when it cannot be stored.
    bool Set_Enabled(bool on);
    // Every cycle tick: starts the report when it is due and none is being made.
    void Check(const QDateTime &now);
    bool Running() const { return thread != nullptr; }

signals:
    // The report of `month` was handed over, or could not be made (`why`).
    void Ended(QString month, bool handedOver, QString why);

private:
    void Finished(const QString &month, bool pdf, const QDateTime &built, int language);
    bool Store(const Monthly_Report_Setting::State &next);

    Supervisor &supervisor;
    Monthly_Report_Setting::State state;
    QThread *thread = nullptr;
    std::atomic<bool> cancel{false};
    Excursion_Report::Outcome outcome = Excursion_Report::Outcome::Failed;
    QString outcome_text;
};
