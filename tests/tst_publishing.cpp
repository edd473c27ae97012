// Publishing a site over MQTT into a central PostgreSQL: against a real Mosquitto broker and a real
// PostgreSQL 15, both started here on loopback, with the ingest program and the service as
// processes. Readings arrive with the values the site's database records; a broker that goes away
// loses nothing and duplicates nothing; a killed site turns offline through its last will; the
// broker's ACL keeps each site under its own id; a full outbox drains after a restart.
// ctest-private-processes
// ctest-timeout: 600
// test-layer: core
#include "base/Clock.h"
#include "base/Device_Registry.h"
#include "ingest/Ingest_Message.h"
#include "ingest/Ingest_Options.h"
#include "notify/Mqtt_Client.h"
#include "storage/Audit_Trail.h"
#include "storage/Outbox_Store.h"
#include "storage/Publishing_Settings.h"
#include "supervision/Publishing_Form.h"
#include "supervision/Publishing_Messages.h"
#include "supervision/Site_Publisher.h"
#include "tests/support/Modbus_Peer.h"
#include "tests/support/Mqtt_Broker_Peer.h"
#include "tests/support/Postgres_Peer.h"
#include "tests/support/Sqlite_Fixture.h"
#include "tests/support/TestSupport.h"

#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

using TestSupport::Wait_For;

Q_DECLARE_METATYPE(Publishing_Form)

namespace {
const QStringList kUsers{"site-a:pa", "site-b:pb", "ingest:pi", "site-s:ps", "site-r:pr", "site-o:po"};
const char *const kDirectHost = "127.0.0.91";
const char *const kGatewayHost = "127.0.0.92";
const char *const kProbeHost = "127.0.0.93";

QJsonArray regs(int count, int value = 0) {
    QJsonArray a;
    for (int i = 0; i < count; ++i)
        a.append(value);
    return a;
}

// A STANDARD controller at 4.2 degrees, a unit behind a gateway at 15.7 and a probe at 5.5 (above
// the site's limit of 4: an alarm).
bool startPeer(Modbus_Peer &peer) {
    QJsonArray status = regs(80);
    status[79] = 1; // 1078: on
    QJsonArray extra = regs(41);
    extra[0] = 42;
    QJsonObject unit1{{"999", status}, {"1999", regs(80)}, {"3000", extra}, {"10", QJsonArray{55, 0}}};
    QJsonObject unit5{{"3", QJsonArray{1560, 1570, 0}}, {"9", QJsonArray{0, 0, 0}}};
    return peer.Start(TestSupport::Source_Dir() + "/tests/peers/pymodbus_peer.py",
                      {"--config", "{config}", "--log", "{log}", kDirectHost, kGatewayHost, kProbeHost},
                      QJsonDocument(QJsonObject{{"units", QJsonObject{{"1", unit1}, {"5", unit5}}}})
                          .toJson(QJsonDocument::Compact));
}

// (epoch seconds, value) of every temperature row the site's database holds for a device's
// compartment this month.
QStringList recordedRows(const QString &db, int device, int compartment) {
    QStringList out;
    const QString table = QString("Temperatura_%1_%2_%3")
                              .arg(device)
                              .arg(compartment)
                              .arg(QDate::currentDate().toString("M_yyyy"));
    for (const QStringList &r : Sqlite_Fixture::Rows(db, "SELECT DATE, VALUE FROM " + table + " ORDER BY ID"))
        out << QString("%1 %2")
                   .arg(QDateTime::fromString(r[0], "yyyy-MM-dd hh:mm:ss").toSecsSinceEpoch())
                   .arg(r[1].toDouble(), 0, 'f', 1);
    return out;
}

// A process started by the test, its output kept; killed if still running at the end.
struct Process {
    QProcess process;
    ~Process() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    void Start(const QString &program, const QStringList &args, const QHash<QString, QString> &env = {},
               const QString &dir = QString()) {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        for (auto it = env.begin(); it != env.end(); ++it)
            e.insert(it.key(), it.value());
        e.remove("DISPLAY");
        e.remove("QT_QPA_PLATFORM");
        process.setProcessEnvironment(e);
        if (!dir.isEmpty())
            process.setWorkingDirectory(dir);
        process.setProcessChannelMode(QProcess::MergedChannels);
        output.clear();
        process.start(program, args);
    }
    QString Output() { return output += QString::fromUtf8(process.readAll()); }
    // SIGTERM (or another signal) and the end; true when it ended by itself with 0.
    bool Stop(int signalNumber = SIGTERM) {
        ::kill(pid_t(process.processId()), signalNumber);
        if (!process.waitForFinished(30000))
            return false;
        Output();
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }
    QString output;
};

// A device of the site as the reading handler leaves it after an accepted reading.
Refrigerator_Record device(qint32 id, int model, const QString &name) {
    Refrigerator_Record d;
    d.id = id;
    d.model = model;
    d.name = name;
    d.room_id = 1;
    d.high_limit = 8;
    d.low_limit = 2;
    return d;
}

void reading(Refrigerator_Record &d, const QDateTime &at, float a, float b) {
    d.last_time = at;
    d.last_temp_a = a;
    d.last_temp_b = b;
    d.valid_a = true;
    d.valid_b = d.model == MODEL_COMBINED || d.model == MODEL_BLOOD_BANK;
    d.status = d.status_a = d.status_b = STATE_NORMAL;
    d.setpoint_a = 4;
    d.alarm_high_a = 8;
    d.alarm_low_a = 1;
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes) {
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
    return f.fileName();
}

Publishing_Values publishingTo(quint16 port, const QString &site, const QString &password) {
    Publishing_Values v;
    v.enabled = true;
    v.host = "127.0.0.1";
    v.port = port;
    v.username = site;
    v.password = password;
    v.site_id = site;
    return v;
}
// A site publishing in-process: readings of `sweeps` sweeps of three devices, `step` seconds
// apart from `start`; the outbox holds each until its PUBACK.
struct Site {
    QTemporaryDir dir;
    Site_Publisher publisher;
    Device_Registry registry;
    QVector<Room_Entry> rooms{{1, "Cold room", 1}};
    QString db() const { return dir.filePath("site.sqlite"); }
    bool Prepare(quint16 port, const QString &site, const QString &password) {
        if (!Sqlite_Fixture::Create_Current_Database(db(), 0, "x"))
            return false;
        registry.append(device(1, MODEL_STANDARD, "Fridge"), 0);
        registry.append(device(2, MODEL_COMBINED, "Combined"), 0);
        registry.append(device(3, MODEL_PROBE, "Probe"), 0);
        return publisher.Configure(publishingTo(port, site, password), "Site", db(), 7);
    }
    void Sweep(const QDateTime &at, int n) {
        for (int i = 0; i < registry.size(); ++i) {
            reading(registry[i], at, 3.0f + 0.1f * n + i, -20.0f + 0.1f * n);
            publisher.Reading_Accepted(i);
        }
        publisher.Sweep_Ended(registry, rooms, at);
    }
};

} // namespace

class Publishing_Test : public QObject {
    Q_OBJECT

    Mqtt_Broker_Peer broker;
    Postgres_Peer postgres;
    Process ingest;
    QTemporaryDir work;

    qint64 rows(const QString &sql) { return postgres.Value(sql).toLongLong(); }
    // A bare client logged in as site-a.
    Mqtt_Client::Options siteA(const QString &clientId) const {
        Mqtt_Client::Options o;
        o.client_id = clientId;
        o.host = "127.0.0.1";
        o.port = broker.Port();
        o.username = "site-a";
        o.password = "pa";
        return o;
    }
    bool Start_Ingest() {
        ingest.Start(TEST_INGEST,
                     {"--broker", QString("127.0.0.1:%1").arg(broker.Port()), "--user", "ingest",
                      "--password-file", writeFile(work, "ingest.pw", "pi\n"), "--database", postgres.Uri()});
        return Wait_For([this] { return ingest.Output().contains("subscribing"); }, 20000);
    }

private slots:
    void initTestCase() {
        QVERIFY2(broker.Start(kUsers), qPrintable(broker.Error()));
        QVERIFY2(postgres.Start(), qPrintable(postgres.Error()));
        QVERIFY2(Start_Ingest(), qPrintable(ingest.Output()));
        // The schema is made on the first run.
        QVERIFY(Wait_For(
            [this] {
                return rows("SELECT count(*) FROM information_schema.views WHERE "
                            "table_name IN ('latest_device_state', 'open_alarms', "
                            "'sites_offline')") == 3;
            },
            10000));
    }

    void cleanupTestCase() {
        QVERIFY2(ingest.Stop(), qPrintable(ingest.Output()));
        QVERIFY(ingest.Output().contains("stopping in order"));
    }

    // ---- Rules without a peer ---------------------------------------------------------------
    void siteIdFromName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("id");
        QTest::newRow("spaces and case") << "Hospital North"
                                         << "hospital-north";
        QTest::newRow("runs of others") << "  Store 12 / Milano--Centro "
                                        << "store-12-milano-centro";
        QTest::newRow("accents") << "Caffè Ürün"
                                 << "caffe-urun";
        QTest::newRow("nothing left") << "---"
                                      << "site";
        QTest::newRow("wildcards") << "a+b#c"
                                   << "a-b-c";
    }
    void siteIdFromName() {
        QFETCH(QString, name);
        QFETCH(QString, id);
        QCOMPARE(Publishing_Settings::Site_Id_From_Name(name), id);
        QVERIFY(Publishing_Messages::Site_Id_Problem(id).isEmpty());
    }

    void topicLevelsChecked_data() {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "store-1"
                               << "coldstore" << true;
        QTest::newRow("prefix with levels") << "store-1"
                                            << "acme/cold" << true;
        QTest::newRow("site with a slash") << "a/b"
                                           << "coldstore" << false;
        QTest::newRow("site wildcard") << "a+"
                                       << "coldstore" << false;
        QTest::newRow("prefix wildcard") << "store-1"
                                         << "cold/#" << false;
        QTest::newRow("prefix empty level") << "store-1"
                                            << "cold//x" << false;
        QTest::newRow("empty site") << ""
                                    << "coldstore" << false;
        QTest::newRow("space") << "store 1"
                               << "coldstore" << false;
    }
    void topicLevelsChecked() {
        QFETCH(QString, site);
        QFETCH(QString, prefix);
        QFETCH(bool, valid);
        QCOMPARE(Publishing_Messages::Site_Id_Problem(site).isEmpty() &&
                     Publishing_Messages::Prefix_Problem(prefix).isEmpty(),
                 valid);
    }

    void ingestTopics_data() {
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("device");
        QTest::newRow("status") << "coldstore/s1/status" << QByteArray(R"({"state":"online"})") << true
                                << int(Ingest_Message::Kind::Status) << 0;
        QTest::newRow("reading") << "coldstore/s1/7/reading" << QByteArray(R"({"site":"s1","device":7})")
                                 << true << int(Ingest_Message::Kind::Reading) << 7;
        QTest::newRow("state") << "coldstore/s1/7/state" << QByteArray("{}") << true
                               << int(Ingest_Message::Kind::State) << 7;
        QTest::newRow("alarm") << "coldstore/s1/alarm" << QByteArray("{}") << true
                               << int(Ingest_Message::Kind::Alarm) << 0;
        QTest::newRow("audit") << "coldstore/s1/audit" << QByteArray("{}") << true
                               << int(Ingest_Message::Kind::Audit) << 0;
        QTest::newRow("body names another site")
            << "coldstore/s1/7/reading" << QByteArray(R"({"site":"s2"})") << false << 0 << 0;
        QTest::newRow("body names another device")
            << "coldstore/s1/7/reading" << QByteArray(R"({"device":8})") << false << 0 << 0;
        QTest::newRow("not json") << "coldstore/s1/status" << QByteArray("online") << false << 0 << 0;
        QTest::newRow("other prefix") << "other/s1/status" << QByteArray("{}") << false << 0 << 0;
        QTest::newRow("device not a number")
            << "coldstore/s1/x/reading" << QByteArray("{}") << false << 0 << 0;
        QTest::newRow("unknown leaf") << "coldstore/s1/7/other" << QByteArray("{}") << false << 0 << 0;
    }
    void ingestTopics() {
        QFETCH(QString, topic);
        QFETCH(QByteArray, payload);
        QFETCH(bool, accepted);
        Ingest_Message m;
        QCOMPARE(Ingest_Message::Parse("coldstore", topic, payload, m), accepted);
        if (!accepted)
            return;
        QFETCH(int, kind);
        QFETCH(int, device);
        QCOMPARE(int(m.kind), kind);
        QCOMPARE(m.device, device);
        QCOMPARE(m.site, QString("s1"));
    }

    void brokerArgument_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("host") << "broker.example" << true << "broker.example" << 1883;
        QTest::newRow("host and port") << "10.0.0.5:8883" << true << "10.0.0.5" << 8883;
        QTest::newRow("ipv6") << "[::1]:1884" << true << "::1" << 1884;
        QTest::newRow("port zero") << "h:0" << false << "" << 0;
        QTest::newRow("port too big") << "h:70000" << false << "" << 0;
        QTest::newRow("no host") << ":1883" << false << "" << 0;
    }
    void brokerArgument() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QString host;
        int port = 0;
        QCOMPARE(Ingest_Options::Parse_Broker(text, host, port), valid);
        if (!valid)
            return;
        QTEST(host, "host");
        QTEST(port, "port");
    }

    // The "Publishing" fields: the first error of a form, or none.
    void publishingForm_data() {
        QTest::addColumn<Publishing_Form>("form");
        QTest::addColumn<int>("error");
        Publishing_Form good;
        good.enabled = true;
        good.host = "broker.example";
        QTest::newRow("good") << good << int(Publishing_Form::Error::None);
        Publishing_Form f = good;
        f.host = "  ";
        QTest::newRow("no host") << f << int(Publishing_Form::Error::Host_Missing);
        f.enabled = false;
        QTest::newRow("no host, off") << f << int(Publishing_Form::Error::None);
        for (const char *port : {"0", "65536", "x", ""}) {
            f = good;
            f.port = port;
            QTest::newRow(qPrintable(QString("port '%1'").arg(port)))
                << f << int(Publishing_Form::Error::Port_Invalid);
        }
        f = good;
        f.tls = true;
        f.ca_file = "/nonexistent/ca.pem";
        QTest::newRow("missing CA file") << f << int(Publishing_Form::Error::Ca_File_Missing);
        f.tls = false;
        QTest::newRow("CA file without TLS") << f << int(Publishing_Form::Error::None);
        f = good;
        f.site_id = "north/east";
        QTest::newRow("site id with a level") << f << int(Publishing_Form::Error::Site_Id_Invalid);
        f = good;
        f.topic_prefix = "cold/#";
        QTest::newRow("prefix wildcard") << f << int(Publishing_Form::Error::Prefix_Invalid);
        for (const char *days : {"0", "366", "seven"}) {
            f = good;
            f.outbox_days = days;
            QTest::newRow(qPrintable(QString("days '%1'").arg(days)))
                << f << int(Publishing_Form::Error::Outbox_Days_Invalid);
        }
    }
    void publishingForm() {
        QFETCH(Publishing_Form, form);
        QFETCH(int, error);
        QCOMPARE(int(form.Check("Hospital North")), error);
        for (int l = 0; l < 3 && error != 0; ++l)
            QVERIFY(!Publishing_Form::Error_Text(form.Check("x"), l).isEmpty());
    }

    // The settings row and the outbox bound: the defaults without a row, the values once written.
    void settingsStored() {
        QTemporaryDir dir;
        const QString path = dir.filePath("site.sqlite");
        QVERIFY(Sqlite_Fixture::Create_Current_Database(path, 0, "x"));
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "settings");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        {
            QSqlQuery q(db);
            Publishing_Settings::Check_Table(q);
            const Publishing_Values fresh = Publishing_Settings::Read(q);
            QVERIFY(!fresh.enabled);
            QCOMPARE(fresh.port, 1883);
            QCOMPARE(fresh.topic_prefix, QString("coldstore"));
            QCOMPARE(Publishing_Settings::Outbox_Days(q), 7);
            Publishing_Values v = publishingTo(8883, "north", "it's \"secret\"");
            v.tls = 1;
            v.ca_file = "/etc/ca.pem";
            QVERIFY(Publishing_Settings::Write(q, v));
            QVERIFY(Publishing_Settings::Write_Outbox_Days(q, 3));
            QVERIFY(Publishing_Settings::Write_Outbox_Days(q, 5)); // the row is updated, not doubled
            QVERIFY(Publishing_Settings::Read(q) == v);
            QCOMPARE(Publishing_Settings::Outbox_Days(q), 5);
        }
        db.close();
        QCOMPARE(Sqlite_Fixture::Rows(path, "SELECT COUNT(*) FROM Settings WHERE NAME = 'OUTBOX_DAYS'")[0][0],
                 QString("1"));
        QCOMPARE(Sqlite_Fixture::Rows(path, "SELECT COUNT(*) FROM Publishing_Settings")[0][0], QString("1"));
    }

    // The payload carries what the database records: one decimal, only the compartments it has.
    void readingPayload() {
        Refrigerator_Record d = device(4, MODEL_COMBINED, "Blood \"A\"");
        reading(d, QDateTime(QDate(2026, 7, 1), QTime(10, 0, 5), Qt::OffsetFromUTC, 7200), 4.26f, -18.04f);
        d.last_door_a = 1;
        const QJsonObject o =
            QJsonDocument::fromJson(Publishing_Messages::Reading(d, "north", "Lab")).object();
        QCOMPARE(o.value("time").toString(), QString("2026-07-01T10:00:05+02:00"));
        QCOMPARE(o.value("name").toString(), QString("Blood \"A\""));
        QCOMPARE(o.value("model").toString(), QString("COMBINED"));
        const QJsonArray c = o.value("compartments").toArray();
        QCOMPARE(c.size(), 2);
        QCOMPARE(c[0].toObject().value("temperature").toDouble(), 4.3);
        QCOMPARE(c[0].toObject().value("door").toInt(), 1);
        QCOMPARE(c[1].toObject().value("temperature").toDouble(), -18.0);
        Refrigerator_Record p = device(5, MODEL_PROBE, "Probe");
        reading(p, QDateTime::currentDateTime(), 3.0f, 99.0f);
        const QJsonArray pc = QJsonDocument::fromJson(Publishing_Messages::Reading(p, "north", "Lab"))
                                  .object()
                                  .value("compartments")
                                  .toArray();
        QCOMPARE(pc.size(), 1);
        QVERIFY(!pc[0].toObject().contains("door"));
        QCOMPARE(pc[0].toObject().value("high_limit").toDouble(), 8.0);
    }

    // ---- Against the broker and PostgreSQL ---------------------------------------------------

    // The service publishes every reading it records, with the values and times it records; its
    // audit records arrive chained; a clean stop says "offline" itself; a kill -9 leaves the
    // broker's last will to say it.
    void serviceReadingsArriveAsRecorded() {
        Modbus_Peer peer;
        QVERIFY2(startPeer(peer), qPrintable(peer.Error_Text()));
        QTemporaryDir site;
        const QString db = site.filePath("Database_Corvalenti_v3.sqlite");
        QVERIFY(Sqlite_Fixture::Create_Current_Database(db, 0, "x"));
        QVERIFY(Sqlite_Fixture::Exec(
            db,
            QString("INSERT INTO Rooms (NAME) VALUES ('Cold room');"
                    "INSERT INTO Refrigerator VALUES (1, 'Fridge', '', '%1', 1, 0, 0, 0, 0, 1);"
                    "INSERT INTO Refrigerator VALUES (2, 'Unit 5', '', '%2', 1, 3, 5, 20, 0, 1);"
                    "INSERT INTO Refrigerator VALUES (3, 'Probe', '', '%3', 1, 4, 0, 4, -30, 1);"
                    "UPDATE Settings SET VALUE_TEXT_1 = 'Hospital South' WHERE NAME = 'NOME_CENTRALE';"
                    "%4;"
                    "INSERT INTO Publishing_Settings (ID, ENABLED, HOST, PORT, USERNAME, PASSWORD, SITE_ID) "
                    "VALUES (1, 1, '127.0.0.1', %5, 'site-s', 'ps', 'site-s');")
                .arg(kDirectHost, kGatewayHost, kProbeHost, Publishing_Settings::kCreateTable)
                .arg(broker.Port())));
        Process service;
        const QHash<QString, QString> env{{"SUPERVISOR_MODBUS_PORT", QString::number(peer.port())},
                                          {"SUPERVISOR_PERIOD_SCALE", "0.05"}};
        service.Start(TEST_SERVICE, {"--data-dir", site.path()}, env);
        QVERIFY2(Wait_For([&] { return rows("SELECT count(*) FROM readings WHERE site_id = 'site-s'") >= 9; },
                          60000),
                 qPrintable(service.Output()));
        QCOMPARE(postgres.Value("SELECT online FROM sites WHERE site_id = 'site-s'"), QString("t"));
        QCOMPARE(postgres.Value("SELECT site_name FROM sites WHERE site_id = 'site-s'"),
                 QString("Hospital South"));
        QCOMPARE(
            postgres.Value("SELECT name FROM latest_device_state WHERE site_id = 'site-s' AND device_id = 2"),
            QString("Unit 5"));
        // The probe's alarm, published in the transaction that logged it.
        QVERIFY(Wait_For(
            [&] {
                return rows("SELECT count(*) FROM open_alarms WHERE site_id = 'site-s' AND device_id = 3 "
                            "AND kind = 'HIGH TEMPERATURE' AND raised_value = 5.5") == 1;
            },
            20000));
        QCOMPARE(
            postgres.Value("SELECT change FROM alarm_changes WHERE site_id = 'site-s' ORDER BY at LIMIT 1"),
            QString("raised"));
        QVERIFY2(service.Stop(), qPrintable(service.Output()));
        QVERIFY(Wait_For(
            [&] { return postgres.Value("SELECT online FROM sites WHERE site_id = 'site-s'") == "f"; },
            10000));
        // Everything recorded is in PostgreSQL, as recorded.
        for (const auto &[device, compartment] : {std::pair{1, 1}, std::pair{2, 1}, std::pair{3, 1}}) {
            const QStringList recorded = recordedRows(db, device, compartment);
            QVERIFY(recorded.size() >= 3);
            const QString central =
                QString(
                    "SELECT extract(epoch FROM at)::bigint || ' ' || to_char(temperature, 'FM990.0') FROM "
                    "readings WHERE site_id = 'site-s' AND device_id = %1 AND compartment = %2 ORDER BY at")
                    .arg(device)
                    .arg(compartment);
            QStringList published;
            QVERIFY(Wait_For(
                [&] {
                    published.clear();
                    for (const QStringList &r : postgres.Rows(central))
                        published << r[0];
                    return published.size() >= recorded.size();
                },
                20000));
            QCOMPARE(published, recorded);
        }
        // The clean close left nothing waiting.
        QStringList waiting;
        for (const QStringList &r : Sqlite_Fixture::Rows(db, "SELECT TOPIC FROM Outbox"))
            waiting << r[0];
        QVERIFY2(waiting.isEmpty(), qPrintable(waiting.join(' ')));
        // The audit records the service wrote, each published in the transaction that wrote it.
        QVERIFY(Wait_For(
            [&] {
                return rows("SELECT count(*) FROM audit_records WHERE site_id = 'site-s'") ==
                       Sqlite_Fixture::Rows(db, "SELECT COUNT(*) FROM Audit_Trail")[0][0].toLongLong();
            },
            10000));
        QCOMPARE(rows("SELECT count(*) FROM audit_records WHERE site_id = 'site-s' AND chain_ok"),
                 rows("SELECT count(*) FROM audit_records WHERE site_id = 'site-s'"));

        // Started again and killed: the broker's last will turns the site offline.
        Process killed;
        killed.Start(TEST_SERVICE, {"--data-dir", site.path()}, env);
        QVERIFY2(
            Wait_For(
                [&] { return postgres.Value("SELECT online FROM sites WHERE site_id = 'site-s'") == "t"; },
                30000),
            qPrintable(killed.Output()));
        killed.Stop(SIGKILL);
        QVERIFY(Wait_For(
            [&] { return postgres.Value("SELECT online FROM sites WHERE site_id = 'site-s'") == "f"; },
            20000));
        QCOMPARE(postgres.Value("SELECT count(*) FROM sites_offline WHERE site_id = 'site-s'"), QString("1"));
    }

    // The broker goes away for a while and comes back: every reading made meanwhile arrives, in
    // the order made, each once; the site never waits for it.
    void brokerOutageLosesNothing() {
        Site site;
        QVERIFY(site.Prepare(broker.Port(), "site-o", "po"));
        QVERIFY(Wait_For([&] { return site.publisher.Connected(); }, 10000));
        const QDateTime start = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::OffsetFromUTC, 3600);
        int n = 0;
        for (; n < 4; ++n)
            site.Sweep(start.addSecs(3 * n), n);
        QVERIFY(Wait_For(
            [&] { return rows("SELECT count(*) FROM readings WHERE site_id = 'site-o'") == 4 * 4; }, 20000));
        QVERIFY(broker.Stop());
        QVERIFY(Wait_For([&] { return !site.publisher.Connected(); }, 10000));
        // The broker away for a real minute, one sweep every 3 s meanwhile (the client keeps
        // trying to reconnect, its waits growing): each sweep is stored at once and returns
        // without waiting for the broker.
        qint64 longestSweepMs = 0;
        for (; n < 24; ++n) {
            QElapsedTimer sweep;
            sweep.start();
            site.Sweep(start.addSecs(3 * n), n);
            longestSweepMs = qMax(longestSweepMs, sweep.elapsed());
            QTest::qWait(3000);
        }
        QVERIFY2(longestSweepMs < 2000, "a sweep waited for the broker");
        QCOMPARE(site.publisher.Outbox_Rows(), qint64(20 * 3));
        QVERIFY2(broker.Restart(), qPrintable(broker.Error()));
        QVERIFY(Wait_For([&] { return site.publisher.Outbox_Rows() == 0; }, 60000));
        QVERIFY(Wait_For(
            [&] { return rows("SELECT count(*) FROM readings WHERE site_id = 'site-o'") == 24 * 4; }, 30000));
        // In order: the readings of each device arrived in the order of their times.
        for (int id = 1; id <= 3; ++id) {
            const QList<QStringList> r = postgres.Rows(
                QString("SELECT extract(epoch FROM at)::bigint FROM readings WHERE site_id = 'site-o' AND "
                        "device_id = %1 AND compartment = 1 ORDER BY arrival")
                    .arg(id));
            QCOMPARE(r.size(), 24);
            for (int i = 1; i < r.size(); ++i)
                QVERIFY2(r[i][0].toLongLong() == r[i - 1][0].toLongLong() + 3, qPrintable(r[i][0]));
        }
        // The recorded values, as made.
        QCOMPARE(
            postgres.Value("SELECT temperature FROM readings WHERE site_id = 'site-o' AND device_id = 2 AND "
                           "compartment = 2 AND at = '2026-03-02T09:01:09+01:00'"),
            QString("-17.7"));
        site.publisher.Stop();
    }

    // The same message twice (a resend after a lost PUBACK, a restart that sends the outbox
    // again) is one row; a retained state delivered again does not replace a newer one.
    void duplicateIsOneRow() {
        Mqtt_Client client;
        Mqtt_Client::Options o = siteA("dup-test");
        o.clean_session = true;
        QVERIFY(client.Start(o));
        QVERIFY(Wait_For([&] { return client.Connected(); }, 10000));
        Refrigerator_Record d = device(9, MODEL_STANDARD, "Dup");
        reading(d, QDateTime(QDate(2026, 3, 3), QTime(8, 0), Qt::OffsetFromUTC, 0), 5.0f, 0);
        const QByteArray payload = Publishing_Messages::Reading(d, "site-a", "Room");
        const QString topic = Publishing_Messages::Reading_Topic("coldstore", "site-a", 9);
        QSignalSpy acked(&client, &Mqtt_Client::Acknowledged);
        QVERIFY(client.Publish(topic, payload, false) > 0);
        QVERIFY(client.Publish(topic, payload, false) > 0);
        // Three audit records as the site chains them, the second delivered twice, the third
        // changed after it was hashed.
        QVector<Audit_Row> chain;
        for (int i = 1; i <= 3; ++i) {
            Audit_Row r;
            r.id = i;
            r.at = "2026-03-03T08:00:0" + QString::number(i) + "+00:00";
            r.who = "system";
            r.action = "setting changed";
            r.object = "SOUND_ACTIVE";
            r.new_value = QString::number(i);
            r.prev_hash = i == 1 ? Audit_Trail::Genesis_Hash() : chain.last().hash;
            r.hash = Audit_Trail::Hash(r);
            chain.append(r);
        }
        chain[2].new_value = "0";
        for (int i : {0, 1, 1, 2})
            QVERIFY(client.Publish("coldstore/site-a/audit", Publishing_Messages::Audit(chain[i], "site-a"),
                                   false) > 0);
        // A newer state, then an older one delivered late, then a reading under a new name: the
        // newer state stays, the newer name is taken.
        const QString stateTopic = Publishing_Messages::State_Topic("coldstore", "site-a", 9);
        const QDateTime newer(QDate(2026, 3, 3), QTime(8, 5), Qt::OffsetFromUTC, 3600);
        QVERIFY(client.Publish(stateTopic, Publishing_Messages::State(d, "site-a", "Room", newer), true) > 0);
        QVERIFY(client.Publish(stateTopic,
                               Publishing_Messages::State(d, "site-a", "Room", newer.addSecs(-60)),
                               true) > 0);
        d.name = "Dup renamed";
        reading(d, QDateTime(QDate(2026, 3, 3), QTime(8, 1), Qt::OffsetFromUTC, 0), 5.5f, 0);
        QVERIFY(client.Publish(topic, Publishing_Messages::Reading(d, "site-a", "Room"), false) > 0);
        QVERIFY(Wait_For([&] { return acked.size() == 9; }, 10000));
        // The last message is in once the name is: everything before it is in too.
        QVERIFY(Wait_For(
            [&] {
                return postgres.Value(
                           "SELECT name FROM devices WHERE site_id = 'site-a' AND device_id = 9") ==
                       "Dup renamed";
            },
            10000));
        QCOMPARE(rows("SELECT count(*) FROM readings WHERE site_id = 'site-a' AND device_id = 9"), qint64(2));
        QCOMPARE(postgres.Value("SELECT extract(epoch FROM state_at)::bigint FROM latest_device_state "
                                "WHERE site_id = 'site-a' AND device_id = 9"),
                 QString::number(newer.toSecsSinceEpoch()));
        QVERIFY(Wait_For(
            [&] { return rows("SELECT count(*) FROM audit_records WHERE site_id = 'site-a'") == 3; }, 10000));
        // The chain is checked per site: the record whose previous hash is not its predecessor's.
        QCOMPARE(postgres.Rows("SELECT id, chain_ok FROM audit_records WHERE site_id = 'site-a' ORDER BY id"),
                 (QList<QStringList>{{"1", "t"}, {"2", "t"}, {"3", "f"}}));
        QCOMPARE(postgres.Value("SELECT id FROM audit_chain_breaks WHERE site_id = 'site-a'"), QString("3"));
        client.Stop();
    }

    // The ingest killed with -9 while messages stream in loses none: a message leaves the broker's
    // session only once its row is committed, so what was read but not yet written comes again.
    void ingestKilledLosesNothing() {
        Mqtt_Client client;
        Mqtt_Client::Options o = siteA("kill-test");
        o.max_inflight = 200;
        QVERIFY(client.Start(o));
        QVERIFY(Wait_For([&] { return client.Connected(); }, 10000));
        const int total = 30000;
        const QString topic = Publishing_Messages::Reading_Topic("coldstore", "site-a", 11);
        const QDateTime start(QDate(2026, 3, 4), QTime(0, 0), Qt::OffsetFromUTC, 0);
        QSignalSpy acked(&client, &Mqtt_Client::Acknowledged);
        Refrigerator_Record d = device(11, MODEL_STANDARD, "Stream");
        for (int i = 0; i < total; ++i) {
            reading(d, start.addSecs(i), 4.0f + float(i % 10) / 10, 0);
            QVERIFY(client.Publish(topic, Publishing_Messages::Reading(d, "site-a", "Room"), false) > 0);
        }
        const QString count = "SELECT count(*) FROM readings WHERE site_id = 'site-a' AND device_id = 11";
        QVERIFY(Wait_For([&] { return rows(count) > 0; }, 20000));
        ingest.Stop(SIGKILL);
        const qint64 atKill = rows(count);
        QVERIFY2(atKill < total, "the stream was over before the kill");
        QVERIFY(Wait_For([&] { return acked.size() == total; }, 60000));
        QVERIFY2(Start_Ingest(), qPrintable(ingest.Output()));
        QVERIFY2(
            Wait_For([&] { return rows(count) == total; }, 60000),
            qPrintable(QString("%1 of %2 rows, %3 at the kill").arg(rows(count)).arg(total).arg(atKill)));
        client.Stop();
    }

    // A site may publish only under its own id: the broker's ACL drops what site-a sends for site-b.
    void anotherSitesIdRefused() {
        Mqtt_Client client;
        Mqtt_Client::Options o = siteA("acl-test");
        QVERIFY(client.Start(o));
        // Each is handed over once the client is connected (a connection lost under a loaded
        // machine is taken up again by the client).
        auto publish = [&](const QString &topic, const QByteArray &payload) {
            return Wait_For([&] { return client.Connected() && client.Publish(topic, payload, true) > 0; },
                            10000);
        };
        QVERIFY(publish("coldstore/site-b/status", R"({"state":"online","site":"site-b"})"));
        QVERIFY(publish("coldstore/site-a/status", R"({"state":"online","site":"site-a"})"));
        // The second went through the same connection after the first: once it is in, the first
        // would be too.
        QVERIFY(Wait_For(
            [&] { return rows("SELECT count(*) FROM sites WHERE site_id = 'site-a' AND online") == 1; },
            10000));
        QCOMPARE(rows("SELECT count(*) FROM sites WHERE site_id = 'site-b'"), qint64(0));
        client.Stop();
        // A wrong password does not get in at all.
        Mqtt_Client intruder;
        o.client_id = "acl-test-2";
        o.password = "wrong";
        QSignalSpy down(&intruder, &Mqtt_Client::Connection_Down);
        QVERIFY(intruder.Start(o));
        QVERIFY(Wait_For([&] { return !down.isEmpty(); }, 10000));
        QVERIFY(!intruder.Connected());
    }

    // A site that was stopped with messages waiting (a broker away for days) sends them all after
    // its restart, oldest first, and the outbox empties.
    void fullOutboxDrainsAfterRestart() {
        QTemporaryDir dir;
        const QString path = dir.filePath("site.sqlite");
        QVERIFY(Sqlite_Fixture::Create_Current_Database(path, 0, "x"));
        constexpr int kMessages = 6000;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fill");
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            Outbox_Store::Check_Table(q);
            QVERIFY(db.transaction());
            Refrigerator_Record d = device(1, MODEL_PROBE, "Probe");
            const QDateTime start = QDateTime::currentDateTime().addDays(-2);
            for (int i = 0; i < kMessages; ++i) {
                d.id = 1 + i % 20;
                reading(d, start.addSecs(30 * (i / 20)), 4.0f + (i % 7) * 0.1f, 0);
                QVERIFY(Outbox_Store::Append(
                    q, Publishing_Messages::Reading_Topic("coldstore", "site-r", d.id),
                    Publishing_Messages::Reading(d, "site-r", "Room"), d.last_time.toSecsSinceEpoch()));
            }
            QVERIFY(db.commit());
        }
        QSqlDatabase::removeDatabase("fill");
        Site_Publisher publisher;
        QVERIFY(publisher.Configure(publishingTo(broker.Port(), "site-r", "pr"), "Site R", path, 7));
        QVERIFY(Wait_For([&] { return publisher.Outbox_Rows() == 0; }, 60000));
        QVERIFY(Wait_For(
            [&] { return rows("SELECT count(*) FROM readings WHERE site_id = 'site-r'") == kMessages; },
            30000));
        QCOMPARE(rows("SELECT count(DISTINCT device_id) FROM readings WHERE site_id = 'site-r'"), qint64(20));
        publisher.Stop();
        // The clean close says "offline" itself.
        QVERIFY(Wait_For(
            [&] { return postgres.Value("SELECT online FROM sites WHERE site_id = 'site-r'") == "f"; },
            10000));
    }

    // Before the bound drops anything it warns once; then what is older than the bound goes.
    void outboxBoundWarnsThenDrops() {
        QTemporaryDir dir;
        const QString path = dir.filePath("site.sqlite");
        QVERIFY(Sqlite_Fixture::Create_Current_Database(path, 0, "x"));
        Site_Publisher publisher;
        Publishing_Values v = publishingTo(1, "site-x", ""); // nothing listens on port 1
        QVERIFY(publisher.Configure(v, "Site X", path, 2));
        QSignalSpy near(&publisher, &Site_Publisher::Outbox_Near_Full);
        QSignalSpy dropped(&publisher, &Site_Publisher::Outbox_Dropped);
        Device_Registry registry;
        registry.append(device(1, MODEL_PROBE, "Probe"), 0);
        const QVector<Room_Entry> rooms{{1, "Room", 1}};
        const QDateTime t0 = QDateTime::currentDateTime();
        auto sweep = [&](const QDateTime &at) {
            reading(registry[0], at, 4, 0);
            publisher.Reading_Accepted(0);
            publisher.Sweep_Ended(registry, rooms, at);
        };
        sweep(t0);
        sweep(t0.addSecs(3600));
        QCOMPARE(near.size(), 0);
        sweep(t0.addSecs(qint64(2 * 86400 * 0.85))); // beyond 80 % of two days
        QCOMPARE(near.size(), 1);
        QCOMPARE(dropped.size(), 0);
        QCOMPARE(publisher.Outbox_Rows(), qint64(3));
        sweep(t0.addSecs(2 * 86400 + 1800)); // the first is now older than two days
        QCOMPARE(near.size(), 1);            // warned once, not at every sweep
        QCOMPARE(dropped.size(), 1);
        QCOMPARE(dropped[0][0].toInt(), 1);
        QCOMPARE(publisher.Outbox_Rows(), qint64(3));
        publisher.Stop(0);
    }
};

QTEST_GUILESS_MAIN(Publishing_Test)
#include "tst_publishing.moc"
