// The service as a process with no display: it runs a site as the desktop program does (the same
// request frames to independent Modbus peers, the same rows, the alarm mail to a real SMTP
// server), writes every sample when the system stops it, refuses a site it cannot run with one
// line, and one process runs a site at a time, the desktop program or the service.
// ctest-private-processes
// ctest-timeout: 300
// test-layer: core
#include "base/Device_Registry.h"
#include "supervision/Device_State_Log.h"
#include "supervision/Service_Log.h"
#include "tests/support/Modbus_Peer.h"
#include "tests/support/Smtp_Test_Peer.h"
#include "tests/support/Sqlite_Fixture.h"
#include "tests/support/TestSupport.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

using TestSupport::Smtp_Delivery;
using TestSupport::Smtp_Test_Peer;
using TestSupport::Wait_For;

namespace {
const char *const kDirectHost = "127.0.0.81";
const char *const kGatewayHost = "127.0.0.82";
const char *const kProbeHost = "127.0.0.83";

QJsonArray regs(int count, int value = 0) {
    QJsonArray a;
    for (int i = 0; i < count; ++i)
        a.append(value);
    return a;
}

// A STANDARD controller, one unit behind a gateway and a probe at 5.5 degrees, above its limit.
QByteArray peerConfig() {
    QJsonArray status = regs(80);
    status[79] = 1; // 1078: on
    QJsonArray extra = regs(41);
    extra[0] = 42; // 4.2 degrees
    QJsonObject unit1{{"999", status}, {"1999", regs(80)}, {"3000", extra}, {"10", QJsonArray{55, 0}}};
    QJsonObject unit5{{"3", QJsonArray{1560, 1570, 0}}, {"9", QJsonArray{0, 0, 0}}};
    return QJsonDocument(QJsonObject{{"units", QJsonObject{{"1", unit1}, {"5", unit5}}}})
        .toJson(QJsonDocument::Compact);
}

bool startPeer(Modbus_Peer &peer) {
    return peer.Start(
        TestSupport::Source_Dir() + "/tests/peers/pymodbus_peer.py",
        {"--config", "{config}", "--log", "{log}", "--frames", kDirectHost, kGatewayHost, kProbeHost},
        peerConfig());
}

QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A site: its directory and database, with the three devices and alarm mail to `smtpPort`.
struct Site {
    QTemporaryDir dir;
    QString db() const { return dir.filePath("Database_Corvalenti_v3.sqlite"); }
    bool Prepare(quint16 smtpPort, bool allDevices = true) {
        QString sql =
            QString("INSERT INTO Rooms (NAME) VALUES ('Cold room');"
                    "INSERT INTO Refrigerator VALUES (3, 'Probe', '', '%1', 1, 4, 0, 4, -30, 1);"
                    "UPDATE Settings SET VALUE_TEXT_1 = 'Hospital North' WHERE NAME = 'NOME_CENTRALE';"
                    "UPDATE Settings SET VALUE_INTEGER_1 = 1 WHERE NAME = 'EMAIL_1_ACTIVE';"
                    "UPDATE Settings SET VALUE_TEXT_1 = 'ward@hospital.test' WHERE NAME = 'EMAIL_1_ADRESS';"
                    "UPDATE Settings SET VALUE_TEXT_1 = '127.0.0.1' WHERE NAME = 'SMTP_SERVER_NAME';"
                    "UPDATE Settings SET VALUE_INTEGER_1 = %2 WHERE NAME = 'SMTP_SERVER_PORT';"
                    "UPDATE Settings SET VALUE_INTEGER_1 = 0 WHERE NAME = 'SMTP_TYPE_CONNECTION';"
                    "UPDATE Settings SET VALUE_TEXT_1 = 'monitor@hospital.test' WHERE NAME = "
                    "'SMTP_USER_NAME';")
                .arg(kProbeHost)
                .arg(smtpPort);
        if (allDevices)
            sql += QString("INSERT INTO Refrigerator VALUES (1, 'Fridge', '', '%1', 1, 0, 0, 0, 0, 1);"
                           "INSERT INTO Refrigerator VALUES (2, 'Unit 5', '', '%2', 1, 3, 5, 0, 0, 1);")
                       .arg(kDirectHost, kGatewayHost);
        return Sqlite_Fixture::Create_Current_Database(db(), 0, "x") && Sqlite_Fixture::Exec(db(), sql);
    }
    QStringList Column(const QString &sql) const {
        QStringList out;
        for (const QStringList &row : Sqlite_Fixture::Rows(db(), sql))
            out << row.value(0);
        return out;
    }
};

// The desktop program or the service as a process, its output kept.
struct Run {
    QProcess process;
    QString output;
    ~Run() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    void Start(const QString &program, const QStringList &args, const QString &dir, quint16 modbusPort,
               bool display) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("SUPERVISOR_MODBUS_PORT", QString::number(modbusPort));
        env.insert("SUPERVISOR_PERIOD_SCALE", "0.05");
        if (display) {
            env.insert("QT_QPA_PLATFORM", "offscreen");
        } else {
            // Nothing to draw on, and no platform named: the service picks its own.
            env.remove("DISPLAY");
            env.remove("WAYLAND_DISPLAY");
            env.remove("QT_QPA_PLATFORM");
        }
        for (auto it = extraEnv.begin(); it != extraEnv.end(); ++it)
            env.insert(it.key(), it.value());
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(dir);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, args);
    }
    void Start_Service(const QString &dir, quint16 modbusPort, const QStringList &extra = {},
                       const QHash<QString, QString> &env = {}) {
        extraEnv = env;
        Start(TEST_SERVICE, QStringList{"--data-dir", dir} + extra, QDir::tempPath(), modbusPort, false);
    }
    QHash<QString, QString> extraEnv;
    void Start_Desktop(const QString &dir, quint16 modbusPort) {
#ifdef TEST_PROGRAM
        Start(TEST_PROGRAM, {}, dir, modbusPort, true);
#else
        Q_UNUSED(dir);
        Q_UNUSED(modbusPort);
#endif
    }
    QString Output() {
        output += QString::fromUtf8(process.readAll());
        return output;
    }
    qint64 Pid() const {
        return process.processId();
    }
    // Sends `signalNumber` and waits for the end; true when it ended by itself with 0.
    bool Stop(int signalNumber = SIGTERM) {
        ::kill(pid_t(process.processId()), signalNumber);
        if (!process.waitForFinished(60000))
            return false;
        Output();
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }
};

// The texts of a device's event log and of a mail, with their times taken out.
QString withoutTimes(QString text) {
    static const QRegularExpression times(R"(\d{1,4}[-/.:]\d{1,2}[-/.:]\d{1,4}( \d{1,2}:\d{2}(:\d{2})?)?)");
    return text.replace(times, "<time>");
}
QStringList withoutTimes(const QStringList &lines) {
    QStringList out;
    for (const QString &l : lines)
        out << withoutTimes(l);
    return out;
}

QString fakeTimeLibrary() {
    for (const QFileInfo &dir : QDir("/usr/lib").entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (QFile::exists(dir.filePath() + "/faketime/libfaketimeMT.so.1"))
            return dir.filePath() + "/faketime/libfaketimeMT.so.1";
    }
    return QString();
}

QString monthSuffix() {
    return QDate::currentDate().toString("M_yyyy");
}
// The comparisons with the desktop program need it built (not in a build without the GUI).
#ifdef TEST_PROGRAM
#define NEEDS_DESKTOP_PROGRAM()
#else
#define NEEDS_DESKTOP_PROGRAM() QSKIP("built without the desktop program")
#endif
} // namespace

class Service_Test : public QObject {
    Q_OBJECT

private slots:
    void logLines_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("journal");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("line");
        QTest::newRow("info") << int(QtInfoMsg) << false << "cycle started"
                              << "info: cycle started";
        QTest::newRow("warning, journal") << int(QtWarningMsg) << true << "mail refused"
                                          << "<4>mail refused";
        QTest::newRow("error, journal") << int(QtCriticalMsg) << true << "no database"
                                        << "<3>no database";
        QTest::newRow("debug") << int(QtDebugMsg) << false << "Errore Lettura_dati_da_DB\n"
                               << "debug: Errore Lettura_dati_da_DB";
        // A line break inside would start a journal line without its priority.
        QTest::newRow("two lines, journal") << int(QtWarningMsg) << true << "Corvalenti SS - X\nErrore"
                                            << "<4>Corvalenti SS - X Errore";
    }
    void logLines() {
        QFETCH(int, type);
        QFETCH(bool, journal);
        QFETCH(QString, message);
        QFETCH(QString, line);
        QCOMPARE(Service_Log::Format(QtMsgType(type), message, journal), line);
    }

    // Linked against the widget-free library only: nothing that needs a display is loaded.
    void noWidgetLibrary() {
        QProcess ldd;
        ldd.start("ldd", {TEST_SERVICE});
        QVERIFY(ldd.waitForFinished(30000));
        const QString libraries = QString::fromUtf8(ldd.readAllStandardOutput());
        QVERIFY2(libraries.contains("libQt5Core"), qPrintable(libraries));
        for (const char *library :
             {"libQt5Widgets", "libQt5PrintSupport", "libQt5Multimedia", "libqcustomplot"})
            QVERIFY2(!libraries.contains(library), qPrintable(libraries));
    }

    // A line when a device's state changes, not one per sweep.
    void deviceStatesLoggedWhenTheyChange() {
        Device_Registry registry;
        Refrigerator_Record probe, fridge;
        probe.id = 3;
        probe.name = "Probe";
        probe.ip_address = "127.0.0.83";
        fridge.id = 7;
        fridge.name = "Fridge";
        fridge.ip_address = "10.0.0.7";
        registry.append(probe, 0);
        registry.append(fridge, 0);
        registry[1].status = STATE_NORMAL;
        Device_State_Log log;
        QCOMPARE(log.Changes(registry), (QStringList{"device 3 \"Probe\" (127.0.0.83): not connected",
                                                     "device 7 \"Fridge\" (10.0.0.7): normal"}));
        QCOMPARE(log.Changes(registry), QStringList());
        registry[0].status = STATE_ALARM;
        QCOMPARE(log.Changes(registry),
                 QStringList{"device 3 \"Probe\" (127.0.0.83): ALARM, was not connected"});
        // The registry rebuilt in another order after a settings change: nothing changed.
        std::swap(registry.devices[0], registry.devices[1]);
        QCOMPARE(log.Changes(registry), QStringList());
        registry[0].status = STATE_OFF;
        QCOMPARE(log.Changes(registry), QStringList{"device 7 \"Fridge\" (10.0.0.7): off, was normal"});
    }

    // One line that says why, a failure exit, and the database left as it was (or not made).
    void refusesASiteItCannotRun_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("line");
        QTest::newRow("no --data-dir")
            << "no option" << 2 << "usage: cold-storage-supervisord --data-dir DIR";
        QTest::newRow("missing directory") << "missing dir" << 1 << "does not exist";
        QTest::newRow("no database") << "no db" << 1 << "set the site up with the desktop program first";
        QTest::newRow("not a database") << "junk" << 1 << "is not a readable database";
        QTest::newRow("a setting missing") << "no setting" << 1 << "lacks the setting SMTP_SERVER_PORT";
    }
    void refusesASiteItCannotRun() {
        QFETCH(QString, kind);
        QFETCH(int, exitCode);
        QFETCH(QString, line);
        Site site;
        QString dir = site.dir.path();
        if (kind == "junk") {
            QFile f(site.db());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(5000, '#'));
        }
        if (kind == "no setting") {
            QVERIFY(site.Prepare(25, false));
            QVERIFY(Sqlite_Fixture::Exec(site.db(), "DELETE FROM Settings WHERE NAME = 'SMTP_SERVER_PORT';"));
        }
        if (kind == "missing dir")
            dir += "/nowhere";
        const QByteArray before = fileBytes(site.db());
        Run run;
        if (kind == "no option")
            run.Start(TEST_SERVICE, {}, dir, 502, false);
        else
            run.Start_Service(dir, 502);
        QVERIFY(run.process.waitForFinished(30000));
        const QString out = run.Output();
        QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.process.exitCode(), exitCode);
        const QStringList errors = out.split('\n').filter(QRegularExpression("^(error|<3>)"));
        QVERIFY2(errors.size() == 1 && errors.first().contains(line), qPrintable(out));
        QCOMPARE(fileBytes(site.db()), before);
        QCOMPARE(QFile::exists(site.db()), kind == "junk" || kind == "no setting");
    }

    // The desktop program and the service, each on its own copy of one site with its own peers.
    void runsTheSiteAsTheDesktopProgramDoes() {
        NEEDS_DESKTOP_PROGRAM();
        Modbus_Peer desktopPeer, servicePeer;
        QVERIFY2(startPeer(desktopPeer), qPrintable(desktopPeer.Error_Text()));
        QVERIFY2(startPeer(servicePeer), qPrintable(servicePeer.Error_Text()));
        Smtp_Test_Peer desktopSmtp, serviceSmtp;
        QVERIFY(desktopSmtp.Start({"plain", "", "", "", {}, {}}));
        QVERIFY(serviceSmtp.Start({"plain", "", "", "", {}, {}}));
        Site desktopSite, serviceSite;
        QVERIFY(desktopSite.Prepare(desktopSmtp.Port()));
        QVERIFY(serviceSite.Prepare(serviceSmtp.Port()));

        Run desktop, service;
        desktop.Start_Desktop(desktopSite.dir.path(), desktopPeer.port());
        service.Start_Service(serviceSite.dir.path(), servicePeer.port());
        QVERIFY(desktop.process.waitForStarted(5000));
        QVERIFY(service.process.waitForStarted(5000));
        // Three sweeps each (a probe is asked once a sweep), and the alarm mailed.
        const auto sweeps = [](const Modbus_Peer &p) { return p.Requests(kProbeHost).size(); };
        QVERIFY2(Wait_For([&] { return sweeps(desktopPeer) >= 3 && sweeps(servicePeer) >= 3; }, 90000),
                 qPrintable(service.Output() + "\n---\n" + desktop.Output()));
        QVERIFY2(serviceSmtp.Wait_Deliveries(1, 60000), qPrintable(service.Output()));
        QVERIFY(desktopSmtp.Wait_Deliveries(1, 60000));
        QVERIFY2(service.Stop(), qPrintable(service.Output()));
        QVERIFY2(desktop.Stop(), qPrintable(desktop.Output()));

        // The same frames (from the protocol identifier on), in the same order, to each device.
        for (const char *host : {kDirectHost, kGatewayHost, kProbeHost}) {
            const QStringList a = desktopPeer.Requests(host), b = servicePeer.Requests(host);
            const int n = qMin(a.size(), b.size());
            QVERIFY2(n >= 3, host);
            QCOMPARE(b.mid(0, n), a.mid(0, n));
        }

        // The same tables, the same values in them, the same events.
        const QString tables = "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name";
        QCOMPARE(serviceSite.Column(tables), desktopSite.Column(tables));
        for (const QString &table : serviceSite.Column(tables)) {
            if (!table.startsWith("Temperatura_") && !table.startsWith("Porta_"))
                continue;
            const QString values = "SELECT DISTINCT VALUE FROM " + table + " ORDER BY VALUE";
            QVERIFY2(!serviceSite.Column(values).isEmpty(), qPrintable(table));
            QCOMPARE(serviceSite.Column(values), desktopSite.Column(values));
        }
        for (int id = 1; id <= 3; ++id) {
            const QString events = QString("SELECT DESCRIPTION FROM Log_Editor_%1 ORDER BY ID").arg(id);
            QCOMPARE(withoutTimes(serviceSite.Column(events)), withoutTimes(desktopSite.Column(events)));
        }
        QVERIFY(!serviceSite.Column("SELECT DESCRIPTION FROM Log_Editor_3").filter("Start UP").isEmpty());

        // Every sample of the probe is in the file: one row per request it answered.
        QCOMPARE(serviceSite.Column("SELECT VALUE FROM Temperatura_3_1_" + monthSuffix()).size(),
                 servicePeer.Requests(kProbeHost).size());

        // The alarm mail, as the desktop program sends it.
        const Smtp_Delivery mail = serviceSmtp.Deliveries().first();
        const Smtp_Delivery reference = desktopSmtp.Deliveries().first();
        QCOMPARE(mail.to, QStringList{"ward@hospital.test"});
        QCOMPARE(mail.Headers().mid(0, 3), reference.Headers().mid(0, 3));
        QVERIFY(mail.Headers().contains("Subject:ALARM"));
        QCOMPARE(withoutTimes(mail.Body()), withoutTimes(reference.Body()));

        // Its log: the alarm and the mail said by default, the program's debug lines not.
        const QString log = service.Output();
        QVERIFY2(!log.contains("Nuovo Giro iniziato"), qPrintable(log));
        QVERIFY2(log.contains("signal 15: closing in order"), qPrintable(log));
    }

    // The daily report, laid out as a PDF with no display, under a clock set just before its time.
    void dailyReportMailedWithItsPdf() {
        const QString library = fakeTimeLibrary();
        QVERIFY2(!library.isEmpty(), "libfaketime is not installed (scripts/install-deps.sh)");
        Modbus_Peer peer;
        QVERIFY2(startPeer(peer), qPrintable(peer.Error_Text()));
        Smtp_Test_Peer smtp;
        QVERIFY(smtp.Start({"plain", "", "", "", {}, {}}));
        Site site;
        QVERIFY(site.Prepare(smtp.Port(), false));
        // No alarm this time: the report is the only mail.
        QVERIFY(Sqlite_Fixture::Exec(site.db(),
                                     "UPDATE Refrigerator SET PROBE_HIGH = 30;"
                                     "UPDATE Settings SET VALUE_TEXT_1 = '1', VALUE_INTEGER_1 = 1 "
                                     "WHERE NAME = 'SEND_DAILY_REPORT';"
                                     "UPDATE Settings SET VALUE_TEXT_1 = '08:00', VALUE_INTEGER_1 = 1 "
                                     "WHERE NAME = 'SEND_DAILY_TIME1';"));
        Run service;
        service.Start_Service(site.dir.path(), peer.port(), {},
                              {{"LD_PRELOAD", library},
                               {"FAKETIME", "@2026-12-21 07:59:52"},
                               {"FAKETIME_DONT_FAKE_MONOTONIC", "1"},
                               {"FAKETIME_DONT_RESET", "1"},
                               {"TZ", "UTC"},
                               // As in the other runs under the fake clock: the preloaded clock comes
                               // before the sanitizer's runtime, leak checking is left to the others.
                               {"ASAN_OPTIONS", qEnvironmentVariable("ASAN_OPTIONS") +
                                                    ":verify_asan_link_order=0:detect_leaks=0"}});
        QVERIFY2(smtp.Wait_Deliveries(1, 90000), qPrintable(service.Output()));
        QVERIFY2(Wait_For([&] { return service.Output().contains("report mail delivered"); }, 20000),
                 qPrintable(service.Output()));
        QVERIFY2(service.Stop(), qPrintable(service.Output()));

        QTemporaryDir work;
        QFile raw(work.filePath("mail.eml"));
        QVERIFY(raw.open(QIODevice::WriteOnly));
        raw.write(smtp.Deliveries().first().data);
        raw.close();
        QProcess parse;
        parse.start("/usr/bin/python3",
                    {TestSupport::Source_Dir() + "/tests/peers/report_mail.py", raw.fileName()});
        QVERIFY(parse.waitForFinished(30000));
        const QJsonObject mail = QJsonDocument::fromJson(parse.readAllStandardOutput()).object();
        QCOMPARE(mail.value("subject").toString(), QString("REPORT - Hospital North - 2026-12-21"));
        const QJsonArray parts = mail.value("parts").toArray();
        QCOMPARE(parts.size(), 2);
        const QJsonObject attachment = parts[1].toObject();
        QCOMPARE(attachment.value("type").toString(), QString("application/pdf"));
        const QByteArray pdf = QByteArray::fromBase64(attachment.value("data").toString().toLatin1());
        QVERIFY(pdf.startsWith("%PDF-"));
        QVERIFY(pdf.size() > 1000);
        QCOMPARE(smtp.Deliveries().size(), 1);
        QCOMPARE(smtp.Deliveries().size(), 1);
        QVERIFY2(!service.Output().contains("daily report:"), qPrintable(service.Output()));
    }

    void debugLinesWhenAskedFor() {
        Modbus_Peer peer;
        QVERIFY2(startPeer(peer), qPrintable(peer.Error_Text()));
        Site site;
        QVERIFY(site.Prepare(25, false));
        Run service;
        service.Start_Service(site.dir.path(), peer.port(), {"--debug"});
        QVERIFY2(Wait_For([&] { return service.Output().contains("Nuovo Giro iniziato"); }, 60000),
                 qPrintable(service.Output()));
        QVERIFY2(service.Stop(SIGINT), qPrintable(service.Output()));
    }

    // Whichever starts second on a site says who holds it and ends; the first goes on polling.
    void oneProcessPerSite_data() {
        QTest::addColumn<bool>("serviceFirst");
        QTest::addColumn<bool>("serviceSecond");
        QTest::newRow("service, then the desktop program") << true << false;
        QTest::newRow("desktop program, then the service") << false << true;
        QTest::newRow("service, then a second service") << true << true;
    }
    void oneProcessPerSite() {
        QFETCH(bool, serviceFirst);
        QFETCH(bool, serviceSecond);
        if (!serviceFirst || !serviceSecond) {
            NEEDS_DESKTOP_PROGRAM();
        }
        Modbus_Peer peer;
        QVERIFY2(startPeer(peer), qPrintable(peer.Error_Text()));
        Site site;
        QVERIFY(site.Prepare(25, false));
        Run first, second;
        if (serviceFirst)
            first.Start_Service(site.dir.path(), peer.port());
        else
            first.Start_Desktop(site.dir.path(), peer.port());
        QVERIFY(first.process.waitForStarted(5000));
        QVERIFY2(Wait_For([&] { return peer.Requests(kProbeHost).size() >= 2; }, 60000),
                 qPrintable(first.Output()));

        if (serviceSecond)
            second.Start_Service(site.dir.path(), peer.port());
        else
            second.Start_Desktop(site.dir.path(), peer.port());
        QVERIFY(second.process.waitForStarted(5000));
        QVERIFY2(second.process.waitForFinished(30000), "the second one did not end");
        const QString out = second.Output();
        QCOMPARE(second.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process.exitCode(), serviceSecond ? 3 : 1);
        const QString holder = serviceFirst ? "cold-storage-supervisord" : "cold-storage-supervisor";
        QVERIFY2(out.contains(QString("The site in %1 is already supervised by %2 (PID %3).")
                                  .arg(site.dir.path(), holder)
                                  .arg(first.Pid())),
                 qPrintable(out));

        // The first polls on and ends in order.
        const int polled = peer.Requests(kProbeHost).size();
        QVERIFY2(Wait_For([&] { return peer.Requests(kProbeHost).size() >= polled + 2; }, 60000),
                 qPrintable(first.Output()));
        QCOMPARE(first.process.state(), QProcess::Running);
        QVERIFY2(first.Stop(), qPrintable(first.Output()));
        QVERIFY(site.Column("SELECT VALUE FROM Temperatura_3_1_" + monthSuffix()).size() >= polled + 2);
    }
};

QTEST_GUILESS_MAIN(Service_Test)
#include "tst_service.moc"
