// cold-storage-supervisord: the supervision of one site without a window, for a service manager.
#include "base/Clock.h"
#include "notify/Mail_Address.h"
#include "notify/Worker_EMAIL.h"
#include "notify/Worker_REPORT.h"
#include "storage/Audit_Trail.h"
#include "storage/Database_Schema.h"
#include "supervision/Device_State_Log.h"
#include "supervision/Excursion_Report.h"
#include "supervision/Service_Log.h"
#include "supervision/Signal_Watcher.h"
#include "supervision/Site_Check.h"
#include "supervision/Site_Lock.h"
#include "supervision/Site_Start_Up.h"
#include "supervision/Supervisor.h"

#include <QCommandLineParser>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

namespace {
// Exit codes besides 0: a site that cannot be run, a command line that makes no sense, a site
// that another process runs.
constexpr int kSiteUnusable = 1;
constexpr int kUsage = 2;
constexpr int kSiteHeld = 3;

// What the window would show in a box, the service says in its log: the three recipients by
// number, the second level of an escalated alarm as such. An address that could forge log lines
// is not repeated.
void logMailOutcome(const char *kind, int index, const QString &address, int result, const QString &reason) {
    const QString recipient = Mail_Address_For_Log(address);
    const QString to = index == Mail_Outcomes::kSecondLevel ? QStringLiteral("the second level")
                                                            : QStringLiteral("address %1").arg(index);
    if (result == 0)
        qInfo().noquote() << QStringLiteral("%1 mail delivered to %2 <%3>").arg(kind, to, recipient);
    else
        qWarning().noquote()
            << QStringLiteral("%1 mail to %2 <%3> failed: %4").arg(kind, to, recipient, reason);
}
// --verify-audit: the audit trail's chain checked on a read-only connection, its verdict on
// standard output; 0 when intact, 1 otherwise (a broken record, removed protection, no trail).
int verifyAudit(const QString &dataDir) {
    const QString problem = Site_Check::Database_Problem(dataDir);
    Audit_Trail::Verification v;
    if (problem.isEmpty())
        v = Audit_Trail::Verify_File(
            QDir(dataDir).absoluteFilePath(QLatin1String(Database_Schema::kFileName)));
    else
        v.problem = problem;
    const QByteArray line = Audit_Trail::Verdict(v).toUtf8() + '\n';
    fputs(line.constData(), stdout);
    fflush(stdout);
    return v.intact ? 0 : 1;
}

// --report excursions: the report of a period written to a file, then the exit. It reads on a
// read-only connection of its own, so it takes no site lock and may run beside the supervision.
int writeReport(const QCommandLineParser &parser, const QString &dataDir) {
    const QString kind = parser.value(QStringLiteral("report"));
    if (kind != QLatin1String("excursions")) {
        qCritical().noquote()
            << QStringLiteral("unknown report \"%1\": the one report is \"excursions\"").arg(kind);
        return kUsage;
    }
    Excursion_Report::Request r;
    r.from = QDate::fromString(parser.value(QStringLiteral("from")), Qt::ISODate);
    r.to = QDate::fromString(parser.value(QStringLiteral("to")), Qt::ISODate);
    const QString format = parser.value(QStringLiteral("format"));
    r.out_path = parser.value(QStringLiteral("out"));
    if (!r.from.isValid() || !r.to.isValid() || r.to <= r.from) {
        qCritical().noquote() << "--from and --to need two dates YYYY-MM-DD, the second after the first";
        return kUsage;
    }
    if (format != QLatin1String("pdf") && format != QLatin1String("csv")) {
        qCritical().noquote() << "--format must be pdf or csv";
        return kUsage;
    }
    if (r.out_path.isEmpty()) {
        qCritical().noquote() << "--out FILE is needed";
        return kUsage;
    }
    for (const QString &id :
         parser.value(QStringLiteral("devices")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        r.devices.append(id.trimmed().toInt(&ok));
        if (!ok) {
            qCritical().noquote() << "--devices takes device IDs separated by commas";
            return kUsage;
        }
    }
    const QString problem = Site_Check::Directory_Problem(dataDir);
    if (!problem.isEmpty()) {
        qCritical().noquote() << problem;
        return kSiteUnusable;
    }
    r.database_path = QDir(dataDir).filePath(QString::fromLatin1(Database_Schema::kFileName));
    r.pdf = format == QLatin1String("pdf");
    r.out_path = QFileInfo(r.out_path).absoluteFilePath();
    r.printed_by = Excursion_Report::System_User();
    r.now = QDateTime::currentDateTime();
    QString error;
    if (Excursion_Report::Run(r, &error) != Excursion_Report::Outcome::Written) {
        qCritical().noquote() << "excursion report not written:" << error;
        return kSiteUnusable;
    }
    qInfo().noquote() << "excursion report written to" << r.out_path;
    return 0;
}
} // namespace

int main(int argc, char *argv[]) {
    // Before anything is built: a stop from the service manager waits for the orderly close.
    Signal_Watcher::Install();
    // The log's form from the first line on, Qt's own start-up lines included.
    bool debug = false;
    for (int i = 1; i < argc; ++i)
        debug = debug || qstrcmp(argv[i], "--debug") == 0;
    Service_Log::Install(debug);
    // The daily report's PDF is laid out by QtGui's text engine, which needs a platform; the
    // offscreen one needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("cold-storage-supervisord"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SUPERVISOR_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Supervises the cold-storage site kept in DIR without a window: polls its devices, "
                       "records their values, mails alarms and daily reports. Stop it with SIGTERM."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption dataDirOption(
        QStringLiteral("data-dir"),
        QStringLiteral("The site's data directory, holding its database (required)."), QStringLiteral("DIR"));
    const QCommandLineOption debugOption(QStringLiteral("debug"),
                                         QStringLiteral("Also write the program's debug lines."));
    parser.addOption(dataDirOption);
    parser.addOption(debugOption);
    const QCommandLineOption reportOption(
        QStringLiteral("report"),
        QStringLiteral("Write the report KIND (excursions) of the period --from to --to to --out and exit."),
        QStringLiteral("KIND"));
    const QCommandLineOption fromOption(QStringLiteral("from"),
                                        QStringLiteral("First day of the report's period (YYYY-MM-DD)."),
                                        QStringLiteral("DATE"));
    const QCommandLineOption toOption(
        QStringLiteral("to"), QStringLiteral("Day after the report's period, not included (YYYY-MM-DD)."),
        QStringLiteral("DATE"));
    const QCommandLineOption formatOption(QStringLiteral("format"), QStringLiteral("pdf (default) or csv."),
                                          QStringLiteral("FORMAT"), QStringLiteral("pdf"));
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("The report's file."),
                                       QStringLiteral("FILE"));
    const QCommandLineOption devicesOption(QStringLiteral("devices"),
                                           QStringLiteral("Only these device IDs (comma-separated)."),
                                           QStringLiteral("IDS"));
    parser.addOptions({reportOption, fromOption, toOption, formatOption, outOption, devicesOption});
    const QCommandLineOption verifyAuditOption(
        QStringLiteral("verify-audit"),
        QStringLiteral(
            "Check the audit trail's chain, say whether it is intact and exit (0 intact, 1 not)."));
    parser.addOption(verifyAuditOption);
    parser.process(app); // --help and --version end here; an unknown option too, with a message
    if (!parser.isSet(dataDirOption) || !parser.positionalArguments().isEmpty()) {
        qCritical().noquote() << "usage: cold-storage-supervisord --data-dir DIR (see --help)";
        return kUsage;
    }

    // Demo and soak runs only, as in the desktop program: every timer this much faster.
    bool ok = false;
    const double scale = qEnvironmentVariable("SUPERVISOR_PERIOD_SCALE").toDouble(&ok);
    if (ok && scale > 0)
        Clock::Set_Period_Scale(scale);

    const QString dataDir = QDir(parser.value(dataDirOption)).absolutePath();
    if (parser.isSet(reportOption))
        return writeReport(parser, dataDir);
    if (parser.isSet(verifyAuditOption))
        return verifyAudit(dataDir);
    QString problem = Site_Check::Directory_Problem(dataDir);
    if (!problem.isEmpty()) {
        qCritical().noquote() << problem;
        return kSiteUnusable;
    }
    Site_Lock site(dataDir);
    switch (site.Take(QStringLiteral("cold-storage-supervisord"))) {
    case Site_Lock::Result::Taken:
        break;
    case Site_Lock::Result::Held_Elsewhere:
        qCritical().noquote() << site.Refusal_Text(0);
        return kSiteHeld;
    case Site_Lock::Result::Failed:
        qCritical().noquote() << "site lock" << site.Path() << "cannot be used:" << site.Error();
        return kSiteUnusable;
    }
    problem = Site_Check::Database_Problem(dataDir);
    if (!problem.isEmpty()) {
        qCritical().noquote() << problem;
        return kSiteUnusable;
    }
    // The program keeps its database, report attachment and configuration file in the current
    // directory, as the desktop program's start script arranges.
    if (!QDir::setCurrent(dataDir)) {
        qCritical().noquote() << "cannot enter the data directory" << dataDir;
        return kSiteUnusable;
    }

    if (Signal_Watcher::Pending())
        return 0; // told to stop before anything ran: nothing to write
    Signal_Watcher signals_;
    Supervisor supervisor;
    // No one to ask: a database without settings was refused above, so nothing is chosen here.
    supervisor.Set_Language_Question([] { return -1; });
    QObject::connect(&supervisor, &Supervisor::Warning, [](const QString &title, const QString &text) {
        qWarning().noquote() << title + ": " + text.trimmed();
    });
    QObject::connect(&supervisor, &Supervisor::Warning_Without_Waiting,
                     [](const QString &title, const QString &text) {
                         qWarning().noquote() << title + ": " + text.trimmed();
                     });
    QObject::connect(&supervisor, &Supervisor::Audit_Chain_Broken,
                     [](const QString &, const QString &text) { qWarning().noquote() << text; });
    QObject::connect(&supervisor, &Supervisor::Writing_Outcome, [](bool failed, const QString &text) {
        if (failed)
            qWarning().noquote() << text.trimmed();
    });
    QObject::connect(&supervisor, &Supervisor::Report_Outcome, [](bool failed, const QString &text) {
        if (failed)
            qWarning().noquote() << "daily report:" << text.trimmed();
        else
            qInfo().noquote() << "daily report built";
    });
    Device_State_Log states;
    bool alarm = false;
    QObject::connect(&supervisor, &Supervisor::Sweep_Ended, [&] {
        for (const QString &line : states.Changes(supervisor.Data().registry))
            qInfo().noquote() << line;
        if (supervisor.Data().status.alarm_active != alarm) {
            alarm = supervisor.Data().status.alarm_active;
            qInfo().noquote() << (alarm ? "site in ALARM" : "site out of alarm");
        }
    });
    QObject::connect(&supervisor, &Supervisor::Close_Approved,
                     [] { qInfo().noquote() << "workers stopped, every sample and event written"; });
    QObject::connect(&signals_, &Signal_Watcher::Shutdown_Requested, &supervisor, [&supervisor](int number) {
        qInfo().noquote() << QStringLiteral("signal %1: closing in order").arg(number);
        supervisor.System_Close(QStringLiteral("signal %1").arg(number));
    });

    QObject::connect(supervisor.Mail_Worker(), &Mail_Worker::Delivery_Ended, &supervisor,
                     [](int i, const QString &to, int result, const QString &why) {
                         logMailOutcome("alarm or offline", i, to, result, why);
                     });
    QObject::connect(supervisor.Report_Worker(), &Mail_Worker::Delivery_Ended, &supervisor,
                     [](int i, const QString &to, int result, const QString &why) {
                         logMailOutcome("report", i, to, result, why);
                     });
    // The desktop program's start-up, all at once; the stored history feeds only the window's
    // charts and is not read here.
    supervisor.Data().view_history = false;
    Site_Start_Up startUp(supervisor, Site_Start_Up::View(), false);
    if (!startUp.Run_All()) {
        qCritical().noquote() << "the site in" << dataDir << "cannot be run";
        return kSiteUnusable;
    }
    const int devices = supervisor.Data().registry.size();
    qInfo().noquote() << QStringLiteral("supervising the site \"%1\" in %2: %3 devices")
                             .arg(supervisor.Data().settings.values.nome_centrale, dataDir)
                             .arg(devices);
    const int code = app.exec();
    qInfo().noquote() << "stopped";
    return code;
}
