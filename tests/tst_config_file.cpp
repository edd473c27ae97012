// The configuration file: its bytes against the field table, save and load through the main
// window's slots on a real database file, and every kind of bad file changing nothing.
#include "acquisition/Modbus_Port.h"
#include "base/Clock.h"
#include "gui/Dialog_1_Partenza.h"
#include "gui/Dialog_PSW_Admin.h"
#include "gui/Dialog_Settings_Admin.h"
#include "gui/Dialog_Settings_User.h"
#include "gui/File_Prompt.h"
#include "gui/MainWindow.h"
#include "gui/User_Prompt.h"
#include "storage/Admin_Password.h"
#include "storage/Config_File.h"
#include "storage/Database_Schema.h"
#include "storage/Recording_History.h"
#include "tests/support/Modbus_Peer.h"
#include "tests/support/Sqlite_Fixture.h"
#include "tests/support/Start_Up_Sequence.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtEndian>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

// The file as the field table describes it, built byte by byte: big-endian, texts as a byte
// count and UTF-16 (0xFFFFFFFF for a null text), floats in 4 bytes, times in milliseconds.
struct Golden {
    QByteArray bytes;
    QVector<int> ends; // offset after each field

    void raw(const QByteArray &b) {
        bytes += b;
        ends << bytes.size();
    }
    static QByteArray be32(quint32 v) {
        uchar b[4];
        qToBigEndian(v, b);
        return QByteArray(reinterpret_cast<const char *>(b), 4);
    }
    void u32(quint32 v) { raw(be32(v)); }
    void i32(qint32 v) { u32(quint32(v)); }
    void text(const QString &s) {
        if (s.isNull())
            return u32(0xFFFFFFFFu);
        QByteArray b = be32(quint32(s.size() * 2));
        for (QChar c : s) {
            b += char(c.unicode() >> 8);
            b += char(c.unicode() & 0xFF);
        }
        raw(b);
    }
    void boolean(bool v) { raw(QByteArray(1, v ? 1 : 0)); }
    void f32(float f) {
        quint32 bits;
        std::memcpy(&bits, &f, 4);
        u32(bits);
    }
    void time(const QTime &t) { u32(t.isNull() ? 0xFFFFFFFFu : quint32(t.msecsSinceStartOfDay())); }
};

Golden goldenFile(const Config_Contents &c, const QString &marker = "2.6") {
    Golden g;
    const Settings_Values &v = c.settings;
    g.text(marker);
    g.text(v.nome_centrale);
    g.i32(v.language_index);
    g.i32(v.sound_active);
    g.text(v.password_admin);
    g.i32(v.email_1_active);
    g.text(v.email_1_adress);
    g.i32(v.email_2_active);
    g.text(v.email_2_adress);
    g.i32(v.email_3_active);
    g.text(v.email_3_adress);
    g.text(v.smtp_server_name);
    g.i32(v.smtp_server_port);
    g.i32(v.smtp_type_connection);
    g.text(v.smtp_user_name);
    g.text(v.smtp_password);
    g.boolean(c.admin.send_offline_email);
    g.boolean(c.admin.daily_report);
    g.boolean(c.admin.report_is_pdf);
    g.boolean(c.admin.time1_enabled);
    g.boolean(c.admin.time2_enabled);
    g.time(c.admin.report_time_1);
    g.time(c.admin.report_time_2);
    g.i32(c.rooms.size());
    for (const Room_Entry &r : c.rooms) {
        g.i32(r.id);
        g.text(r.name);
    }
    g.i32(c.devices.size());
    for (const Refrigerator_Record &d : c.devices) {
        g.text(d.name);
        g.text(d.description);
        g.text(d.ip_address);
        g.i32(d.id);
        g.i32(d.room_id);
        g.i32(d.model);
        g.i32(d.mb_address);
        g.f32(d.high_limit);
        g.f32(d.low_limit);
        g.boolean(d.door_alarm_enabled);
    }
    return g;
}

// Hashing is slow on purpose; the tests need only two hashes.
const QString &hashOf(const QString &password) {
    static QHash<QString, QString> hashes;
    if (!hashes.contains(password))
        hashes.insert(password, Admin_Password::Hash(password));
    return hashes[password];
}

Refrigerator_Record device(qint32 id, const QString &name, qint32 room, int model, bool doorAlarm) {
    Refrigerator_Record d;
    d.id = id;
    d.name = name;
    d.description = "about " + name;
    d.ip_address = QString("127.0.0.%1").arg(id);
    d.room_id = room;
    d.model = model;
    d.door_alarm_enabled = doorAlarm;
    return d;
}

// A site unlike the one in the database: other rooms, one device ID shared, one new.
Config_Contents otherSite() {
    Config_Contents c;
    Settings_Values &v = c.settings;
    v.nome_centrale = QString::fromUtf8("Kühlhaus Süd");
    v.language_index = 2;
    v.sound_active = 0;
    v.password_admin = hashOf("from-file");
    v.email_1_active = 1;
    v.email_1_adress = "one@example.org";
    v.email_2_adress = "";        // empty
    v.email_3_adress = QString(); // null: stored as an empty text
    v.smtp_server_name = "mail.example.org";
    v.smtp_server_port = 587;
    v.smtp_type_connection = 2;
    v.smtp_user_name = "site";
    v.smtp_password = "Smtp-Secret";
    c.admin.send_offline_email = true;
    c.admin.daily_report = true;
    c.admin.report_is_pdf = false;
    c.admin.time1_enabled = true;
    c.admin.time2_enabled = false;
    c.admin.report_time_1 = QTime(6, 45);
    c.admin.report_time_2 = QTime(21, 0);
    c.rooms = {Room_Entry{7, "Freezers", 3}, Room_Entry{9, QString(), 3}};
    Refrigerator_Record shared = device(10, "Combined", 7, 1, false);
    shared.high_limit = -15.5f;
    shared.low_limit = -25.25f;
    Refrigerator_Record fresh = device(11, QString(), 9, 3, true);
    fresh.mb_address = 4;
    c.devices = {shared, fresh};
    return c;
}

const char *const kSite =
    "INSERT INTO Rooms (ID, NAME) VALUES (5, 'Cold room B');"
    "INSERT INTO Rooms (ID, NAME) VALUES (2, 'Cold room A');"
    "INSERT INTO Refrigerator VALUES (3, 'Fridge', 'left', '127.0.0.3', 5, 0, 0, 0, 0, 1);"
    "INSERT INTO Refrigerator VALUES (10, 'Blood', 'bank', '127.0.0.10', 2, 2, 0, 0, 0, 0);"
    "INSERT INTO Refrigerator VALUES (8, 'Probe', 'p', '127.0.0.8', 5, 4, 0, 8.5, -2.5, 1);"
    // history of an older month and events
    "CREATE TABLE Temperatura_3_1_1_2026 ( ID INTEGER PRIMARY KEY AUTOINCREMENT, DATE TEXT "
    "NOT NULL, VALUE REAL NOT NULL);"
    "INSERT INTO Temperatura_3_1_1_2026 (DATE, VALUE) VALUES ('2026-01-04 10:00:00', 4.5);"
    "CREATE TABLE Temperatura_10_2_2_2026 ( ID INTEGER PRIMARY KEY AUTOINCREMENT, DATE TEXT "
    "NOT NULL, VALUE REAL NOT NULL);"
    "INSERT INTO Temperatura_10_2_2_2026 (DATE, VALUE) VALUES ('2026-02-04 10:00:00', 3.0);";

QStringList ids(const Device_Registry &r) {
    QStringList out;
    for (const Refrigerator_Record &d : r.devices)
        out << QString::number(d.id);
    return out;
}

QStringList roomTexts(const QVector<Room_Entry> &rooms) {
    QStringList out;
    for (const Room_Entry &r : rooms)
        out << QString("%1:%2").arg(r.id).arg(r.name);
    return out;
}

QStringList deviceTexts(const QVector<Refrigerator_Record> &devices) {
    QStringList out;
    for (const Refrigerator_Record &d : devices)
        out << QString("%1|%2|%3|%4|%5|%6|%7|%8|%9|%10")
                   .arg(d.id)
                   .arg(d.name, d.description, d.ip_address)
                   .arg(d.room_id)
                   .arg(d.model)
                   .arg(d.mb_address)
                   .arg(double(d.high_limit))
                   .arg(double(d.low_limit))
                   .arg(d.door_alarm_enabled);
    return out;
}

QStringList treeTexts(const QTreeWidget *tree) {
    QStringList out;
    for (int r = 0; r < tree->topLevelItemCount(); ++r) {
        const QTreeWidgetItem *room = tree->topLevelItem(r);
        out << room->text(0);
        for (int c = 0; c < room->childCount(); ++c)
            out << "  " + room->child(c)->text(0) + "|" + room->child(c)->text(1) + "|" +
                       room->child(c)->text(2);
    }
    return out;
}

QByteArray fileHash(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Everything a load could touch in memory, as text.
QStringList memoryState(const MainWindow &w) {
    QStringList s = roomTexts(w.Room_List) + deviceTexts(w.device_registry.devices) + treeTexts(w.TREE);
    const Settings_Values &v = w.settings;
    s << v.nome_centrale << v.password_admin << v.smtp_password << v.email_1_adress
      << QString::number(w.language_index) << QString::number(w.dialog_Settings_Admin->daily_report)
      << w.dialog_Settings_Admin->report_time_1.toString() << w.windowTitle()
      << QString::number(w.Bool_Ricostruisci_Worker) << QString::number(w.Bool_Allarme_Attivo);
    for (const Refrigerator_Record &d : w.device_registry.devices)
        s << d.event_log.join(";") << d.pending_events.join(";");
    return s;
}

bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Answers Qt's own file dialog as a person would: when one is up, notes what it shows, types the
// name and accepts.
struct File_Dialog_Answer {
    QStringList seen; // "title|filters|mode"
    QTimer poll;
    explicit File_Dialog_Answer(const QString &path) {
        QObject::connect(&poll, &QTimer::timeout, [this, path] {
            auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dlg || !dlg->isVisible())
                return;
            seen << dlg->windowTitle() + "|" + dlg->nameFilters().join(";;") + "|" +
                        (dlg->acceptMode() == QFileDialog::AcceptSave ? "save" : "open");
            auto *name = dlg->findChild<QLineEdit *>("fileNameEdit");
            if (!name)
                return;
            name->setText(path);
            QTest::keyClick(name, Qt::Key_Return);
        });
        poll.start(20);
    }
};

} // namespace

class Config_File_Test : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir;
    QString dbPath() const { return dir->filePath("Database_Corvalenti_v3.sqlite"); }
    QString cfgPath() const { return dir->filePath("site.cfg"); }
    const QDateTime now{QDate(2026, 3, 15), QTime(10, 20)};

    // The program on a real database file, as start-up step 1 leaves it.
    std::unique_ptr<MainWindow> start() {
        if (!QFile::exists(dbPath()))
            Sqlite_Fixture::Create_Current_Database(dbPath(), 0, hashOf("secret"));
        auto w = std::make_unique<MainWindow>();
        w->Costruisci_Interfaccia();
        w->Verifica_Iniziale_DB();
        return w;
    }

    void startOnSite(std::unique_ptr<MainWindow> &w) {
        QVERIFY(Sqlite_Fixture::Create_Current_Database(dbPath(), 1, hashOf("secret")));
        QVERIFY(Sqlite_Fixture::Exec(dbPath(), kSite));
        w = start();
        QCOMPARE(w->device_registry.size(), 3);
        // Recorded data of this month, and an event.
        QVERIFY(Sqlite_Fixture::Exec(dbPath(),
                                     "INSERT INTO Temperatura_3_1_3_2026 (DATE, VALUE) VALUES "
                                     "('2026-03-15 09:00:00', 4.0);"
                                     "INSERT INTO Log_Editor_10 (DESCRIPTION) VALUES ('old event');"));
    }

    void load(MainWindow &w, const QString &path) {
        File_Prompt::Queue_Name(path);
        w.Load_Configuration_MAIN();
    }

    QStringList databaseDump() const {
        QStringList out;
        for (const QString &t : Sqlite_Fixture::Tables(dbPath())) {
            out << "#" + t;
            for (const QStringList &row : Sqlite_Fixture::Rows(dbPath(), "SELECT * FROM " + t))
                out << row.join("|");
        }
        return out;
    }

private slots:
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        QVERIFY(QDir::setCurrent(dir->path()));
        Clock::Set_Test_Time(now, 0.0);
        User_Prompt::Set_Automatic(true);
        User_Prompt::Clear_Shown();
        File_Prompt::Set_Automatic(true);
        File_Prompt::Clear_Asked();
    }
    void cleanup() {
        QDir::setCurrent(QDir::tempPath());
        dir.reset();
        Clock::Reset();
    }

    void savedFileEqualsTheFieldTable() {
        auto w = start();
        const Config_Contents site = otherSite();
        w->settings = site.settings;
        w->language_index = site.settings.language_index;
        static_cast<Admin_Live_Settings &>(*w->dialog_Settings_Admin) = site.admin;
        w->Room_List = site.rooms;
        w->device_registry.clear();
        for (const Refrigerator_Record &d : site.devices)
            w->device_registry.append(d, 0);
        // Live values and history are not part of the file.
        w->device_registry[0].last_temp_a = 4.5f;
        w->device_registry[0].event_log << "an event";

        // An older file that allowed everyone to read it is replaced and closed to others.
        QVERIFY(writeFile(cfgPath(), "old"));
        QVERIFY(QFile::setPermissions(cfgPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        File_Prompt::Queue_Name(cfgPath());
        w->Save_configuration_MAIN();

        QCOMPARE(File_Prompt::Asked(),
                 QStringList{"Save CorvalentiMS Configuration||Corvalenti MS Config File "
                             "(*.cfg);;All Files (*)"});
        QCOMPARE(User_Prompt::Shown(), QStringList());
        QFile f(cfgPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray written = f.readAll();
        QCOMPARE(written.toHex(), goldenFile(site).bytes.toHex());
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(QFileInfo(cfgPath()).permissions() & others, QFile::Permissions());
        QVERIFY(QFileInfo(cfgPath()).permissions().testFlag(QFile::ReadOwner));
        // Spot checks of the encodings themselves: marker, a null text, a 4-byte float.
        QCOMPARE(written.left(10).toHex(), QByteArray("000000060032002e0036"));
        QVERIFY(written.contains(QByteArray::fromHex("ffffffff")));
        QVERIFY(written.contains(QByteArray::fromHex("c1780000"))); // -15.5f
    }

    void savedAndLoadedThroughTheFileDialogs() {
        std::unique_ptr<MainWindow> w;
        startOnSite(w);
        if (QTest::currentTestFailed())
            return;
        const QStringList devicesBefore = deviceTexts(w->device_registry.devices);
        File_Prompt::Set_Automatic(false);
        const QString path = dir->filePath("through the dialog.cfg");
        const QString shown =
            "Save CorvalentiMS Configuration|Corvalenti MS Config File (*.cfg);;All Files (*)|";
        {
            File_Dialog_Answer answer(path);
            w->Save_configuration_MAIN();
            QCOMPARE(answer.seen, QStringList{shown + "save"});
        }
        QVERIFY(QFile::exists(path));
        w->device_registry[0].name = "changed since";
        {
            File_Dialog_Answer answer(path);
            w->Load_Configuration_MAIN();
            QCOMPARE(answer.seen, QStringList{shown + "open"});
        }
        QCOMPARE(User_Prompt::Shown(), QStringList());
        QCOMPARE(deviceTexts(w->device_registry.devices), devicesBefore);
    }

    // As the administrator does it: settings, admin password, Save cfg File, Load cfg File, each
    // through its question and Qt's file dialog, while the device simulator is being polled.
    void siteKeepsWorkingAfterSaveAndLoadFromTheAdminSettings() {
        const QJsonObject fridge{{"address", "127.0.0.81"},
                                 {"kind", "direct"},
                                 {"extended", true},
                                 {"A", QJsonObject{{"on", true},
                                                   {"temperature", 4.2},
                                                   {"setpoint", 4.0},
                                                   {"high", 8.0},
                                                   {"low", 2.0},
                                                   {"door", 0}}}};
        const QJsonObject probe{{"address", "127.0.0.82"}, {"kind", "probe"}, {"temperature", -10.0}};
        Modbus_Peer sim;
        QVERIFY2(sim.Start(TestSupport::Source_Dir() + "/tools/device_simulator.py",
                           {"--config", "{config}", "--log", "{log}", "--port", "0"},
                           QJsonDocument(QJsonObject{{"devices", QJsonArray{fridge, probe}}}).toJson()),
                 qPrintable(sim.Error_Text()));
        Modbus_Port::Set(sim.port());
        Clock::Reset();
        Clock::Set_Period_Scale(0.03);
        QVERIFY(Sqlite_Fixture::Create_Current_Database(dbPath(), 0, "admin-pw"));
        QVERIFY(Sqlite_Fixture::Exec(
            dbPath(),
            "INSERT INTO Rooms (ID, NAME) VALUES (4, 'Cold room');"
            "INSERT INTO Refrigerator VALUES (3, 'Fridge', 'left', '127.0.0.81', 4, 0, 0, 0, 0, 0);"
            "INSERT INTO Refrigerator VALUES (9, 'Probe', 'wall', '127.0.0.82', 4, 4, 0, 0, -20, 1);"));

        // The start-up steps in order, driven here (the dialog's own timer would first look for
        // other running copies of the program).
        MainWindow w;
        Run_Start_Up(w);
        QVERIFY(w.isVisible());
        const auto polled = [&w] {
            return w.device_registry.size() == 2 && w.device_registry[0].status == STATE_NORMAL &&
                   w.device_registry[1].status == STATE_NORMAL;
        };
        QVERIFY2(
            TestSupport::Wait_For(polled, 30000),
            qPrintable(QString("%1 %2").arg(w.device_registry[0].status).arg(w.device_registry[1].status)));
        const QStringList devicesBefore = deviceTexts(w.device_registry.devices);
        const QStringList roomsBefore = roomTexts(w.Room_List);
        const auto fixedRows = [this] {
            return Sqlite_Fixture::Rows(dbPath(), "SELECT * FROM Rooms") +
                   Sqlite_Fixture::Rows(dbPath(), "SELECT * FROM Refrigerator");
        };
        const auto rowsBefore = fixedRows();

        // The person at the screen: answers whatever dialog is up next.
        File_Prompt::Set_Automatic(false);
        const QString path = dir->filePath("backup.cfg");
        QStringList steps;
        bool saved = false, loaded = false;
        QTimer person;
        const auto press = [](QPushButton *b) {
            QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);
        };
        QObject::connect(&person, &QTimer::timeout, [&] {
            QWidget *top = QApplication::activeModalWidget();
            if (!top || !top->isVisible() || top->property("answered").toBool())
                return;
            if (auto *user = qobject_cast<Dialog_Settings_User *>(top)) {
                steps << "user settings";
                user->setProperty("answered", true);
                press(user->pushButton_Admin_Setting);
            } else if (auto *psw = qobject_cast<Dialog_PSW_Admin *>(top)) {
                steps << "password";
                psw->setProperty("answered", true);
                psw->lineEdit_PSW->setText("admin-pw");
                press(psw->pushButton_OK_PSW);
            } else if (auto *admin = qobject_cast<Dialog_Settings_Admin *>(top)) {
                if (!saved) {
                    steps << "Save cfg File";
                    saved = true;
                    press(admin->pushButton_Save_config);
                } else if (!loaded) {
                    steps << "Load cfg File";
                    loaded = true;
                    press(admin->pushButton_Load_config);
                }
            } else if (auto *files = qobject_cast<QFileDialog *>(top)) {
                steps << files->windowTitle();
                files->setProperty("answered", true);
                auto *name = files->findChild<QLineEdit *>("fileNameEdit");
                name->setText(path);
                QTest::keyClick(name, Qt::Key_Return);
            }
        });
        person.start(50);
        const int requestsBefore = sim.Requests("127.0.0.82").size();
        QMetaObject::invokeMethod(&w, "Setting_Gear_Premuto", Qt::QueuedConnection);

        // The load closes the admin settings; the cycle rebuilds the workers and polls again.
        QVERIFY(
            TestSupport::Wait_For([&] { return loaded && !w.dialog_Settings_Admin->isVisible(); }, 60000));
        QVERIFY(TestSupport::Wait_For(
            [&] {
                return polled() && !w.device_registry[0].chart_temp_a.isEmpty() &&
                       !w.device_registry[1].chart_temp_a.isEmpty();
            },
            30000));
        person.stop();
        QCOMPARE(steps,
                 (QStringList{"user settings", "password", "Save cfg File", "Save CorvalentiMS Configuration",
                              "Load cfg File", "Save CorvalentiMS Configuration"}));
        QCOMPARE(
            User_Prompt::Shown(),
            (QStringList{"Save Configuration File?|If you made changes to Settings, remember to save data "
                         "before exporting it",
                         "Load Configuration File?|Loading a configuration file will erase the current "
                         "configuration and all data will be lost.\nDo you want to continue?"}));
        QVERIFY(sim.Requests("127.0.0.82").size() > requestsBefore);
        QCOMPARE(deviceTexts(w.device_registry.devices), devicesBefore);
        QCOMPARE(roomTexts(w.Room_List), roomsBefore);
        QCOMPARE(fixedRows(), rowsBefore);
        QCOMPARE(w.device_registry[0].event_log.size(), 1);
        QVERIFY(w.device_registry[0].event_log[0].endsWith(" - Start UP Monitoring"));
        QVERIFY(w.close());
        QVERIFY(TestSupport::Wait_For([&] { return !w.isVisible(); }, 30000));
    }

    void saveFailureIsShownWithTheReason() {
        auto w = start();
        File_Prompt::Queue_Name(dir->filePath("missing/dir/site.cfg"));
        w->Save_configuration_MAIN();
        QCOMPARE(User_Prompt::Shown().size(), 1);
        QVERIFY(User_Prompt::Shown()[0].startsWith("Unable to open file|"));
        QVERIFY(User_Prompt::Shown()[0].size() > QString("Unable to open file|").size());
        QVERIFY(!QFile::exists(dir->filePath("missing/dir/site.cfg")));

        // No name chosen: nothing is asked further, nothing written.
        User_Prompt::Clear_Shown();
        w->Save_configuration_MAIN();
        w->Load_Configuration_MAIN();
        QCOMPARE(User_Prompt::Shown(), QStringList());
    }

    void saveThenLoadKeepsTheSiteAndDropsItsHistory() {
        std::unique_ptr<MainWindow> w;
        startOnSite(w);
        if (QTest::currentTestFailed())
            return;
        const QStringList roomsBefore = roomTexts(w->Room_List);
        const QStringList devicesBefore = deviceTexts(w->device_registry.devices);
        const QStringList treeBefore = treeTexts(w->TREE);
        const auto settingsRows = [this] {
            return Sqlite_Fixture::Rows(dbPath(), "SELECT NAME, VALUE_TEXT_1, VALUE_INTEGER_1 FROM Settings");
        };
        const auto settingsBefore = settingsRows();
        const auto fixedRows = [this] {
            return Sqlite_Fixture::Rows(dbPath(), "SELECT * FROM Rooms") +
                   Sqlite_Fixture::Rows(dbPath(), "SELECT * FROM Refrigerator");
        };
        const auto fixedRowsBefore = fixedRows();

        File_Prompt::Queue_Name(cfgPath());
        w->Save_configuration_MAIN();
        load(*w, cfgPath());
        QCOMPARE(User_Prompt::Shown(), QStringList());

        QCOMPARE(roomTexts(w->Room_List), roomsBefore);
        QCOMPARE(deviceTexts(w->device_registry.devices), devicesBefore);
        QCOMPARE(treeTexts(w->TREE), treeBefore);
        QCOMPARE(fixedRows(), fixedRowsBefore);
        QCOMPARE(settingsRows(), settingsBefore);
        QVERIFY(w->Bool_Ricostruisci_Worker);

        // Every stored measurement and event of those IDs is gone; this month's tables and the
        // event tables are there again, empty; each event log starts with one start-up event.
        const QStringList tables = Sqlite_Fixture::Tables(dbPath());
        QVERIFY(!tables.contains("Temperatura_3_1_1_2026"));
        QVERIFY(!tables.contains("Temperatura_10_2_2_2026"));
        QCOMPARE(Sqlite_Fixture::Rows(dbPath(), "SELECT COUNT(*) FROM Temperatura_3_1_3_2026"),
                 QList<QStringList>{{"0"}});
        QCOMPARE(Sqlite_Fixture::Rows(dbPath(), "SELECT COUNT(*) FROM Log_Editor_10"),
                 QList<QStringList>{{"0"}});
        const QString startUp = Recording_History::Start_Up_Event(now);
        QCOMPARE(startUp, QString("15.3.2026 - 10:20 - Start UP Monitoring"));
        for (const Refrigerator_Record &d : w->device_registry.devices) {
            QCOMPARE(d.event_log, QStringList{startUp});
            QCOMPARE(d.pending_events, QStringList{startUp});
        }
        QCOMPARE(w->device_registry.device_seen.size(), 3);
        QCOMPARE(w->device_registry.device_last_contact.size(), 3);

        // The next start reads the same site, the blood bank's door alarm still off.
        w.reset();
        auto again = start();
        QCOMPARE(roomTexts(again->Room_List), roomsBefore);
        QCOMPARE(deviceTexts(again->device_registry.devices), devicesBefore);
        QCOMPARE(again->device_registry[2].id, 10);
        QVERIFY(!again->device_registry[2].door_alarm_enabled);
        QVERIFY(Admin_Password::Matches(again->settings.password_admin, "secret"));
    }

    void loadReplacesTheSiteAndForgetsOldDevicesHistory() {
        std::unique_ptr<MainWindow> w;
        startOnSite(w);
        if (QTest::currentTestFailed())
            return;
        // An alarm of the old site stands.
        w->device_registry[0].status = STATE_ALARM;
        w->Aggiorna_Stato_Albero();
        QVERIFY(w->Bool_Allarme_Attivo);
        const Config_Contents site = otherSite();
        QVERIFY(writeFile(cfgPath(), goldenFile(site).bytes));
        load(*w, cfgPath());
        QCOMPARE(User_Prompt::Shown(), QStringList());
        QVERIFY(!w->Bool_Allarme_Attivo);
        QCOMPARE(w->Room_List[0].state, int(STATE_NOT_CONNECTED));

        QCOMPARE(Sqlite_Fixture::Rows(dbPath(), "SELECT * FROM Rooms"),
                 (QList<QStringList>{{"7", "Freezers"}, {"9", ""}}));
        QCOMPARE(Sqlite_Fixture::Rows(dbPath(), "SELECT * FROM Refrigerator"),
                 (QList<QStringList>{
                     {"10", "Combined", "about Combined", "127.0.0.10", "7", "1", "0", "-15.5", "-25.3", "0"},
                     {"11", "", "about ", "127.0.0.11", "9", "3", "4", "0.0", "0.0", "1"}}));
        // Device 3 and 8 are gone with all their tables, 10 lost its history, 11 has its own.
        const QStringList tables = Sqlite_Fixture::Tables(dbPath());
        QCOMPARE(tables.filter(QRegularExpression("^[A-Za-z_]+_(3|8)(_|$)")).join(" "), QString());
        QCOMPARE(tables.filter(QRegularExpression("^[A-Za-z_]+_10(_|$)")),
                 (QStringList{"Log_Editor_10", "Porta_10_1_3_2026", "Porta_10_2_3_2026",
                              "Temperatura_10_1_3_2026", "Temperatura_10_2_3_2026"}));
        QCOMPARE(tables.filter(QRegularExpression("^[A-Za-z_]+_11(_|$)")),
                 (QStringList{"Log_Editor_11", "Porta_11_1_3_2026", "Temperatura_11_1_3_2026"}));

        const auto setting = [this](const char *key) {
            return Sqlite_Fixture::Rows(
                       dbPath(),
                       QString("SELECT VALUE_TEXT_1, VALUE_INTEGER_1 FROM Settings WHERE NAME='%1'").arg(key))
                .value(0);
        };
        QCOMPARE(setting("NOME_CENTRALE"), (QStringList{QString::fromUtf8("Kühlhaus Süd"), "0"}));
        QCOMPARE(setting("LANGUAGE"), (QStringList{"---", "2"}));
        QCOMPARE(setting("EMAIL_3_ADRESS"), (QStringList{"", "0"}));
        QCOMPARE(setting("SMTP_SERVER_PORT"), (QStringList{"---", "587"}));
        QCOMPARE(setting("SMTP_PASSWORD"), (QStringList{"Smtp-Secret", "0"}));
        QCOMPARE(setting("SEND_OFFLINE_EMAIL"), (QStringList{"---", "1"}));
        QCOMPARE(setting("SEND_DAILY_REPORT"), (QStringList{"0", "1"}));
        QCOMPARE(setting("SEND_DAILY_TIME1"), (QStringList{"06:45", "1"}));
        QCOMPARE(setting("SEND_DAILY_TIME2"), (QStringList{"21:00", "0"}));
        QCOMPARE(setting("PASSWORD_ADMIN").value(0), site.settings.password_admin);

        // Memory, tree and title follow.
        QCOMPARE(ids(w->device_registry), (QStringList{"10", "11"}));
        QCOMPARE(w->device_registry[1].name, QString(""));
        QVERIFY(!w->device_registry[1].name.isNull());
        QCOMPARE(w->Room_Position_Map, (QHash<qint32, int>{{7, 0}, {9, 1}}));
        QCOMPARE(treeTexts(w->TREE),
                 (QStringList{"Freezers", "  Combined|about Combined|COMBINED", "", "  |about |RTU"}));
        QCOMPARE(w->windowTitle(), QString::fromUtf8("Kühlhaus Süd"));
        QCOMPARE(w->language_index, 2);
        QCOMPARE(w->TREE->headerItem()->text(1), QString("Beschreibung"));
        QVERIFY(w->dialog_Settings_Admin->send_offline_email);
        QCOMPARE(w->dialog_Settings_Admin->report_time_1, QTime(6, 45));
        QCOMPARE(w->settings.email_3_adress, QString(""));
    }

    void passwordFromTheFileNeverLocksOut_data() {
        QTest::addColumn<QString>("inFile");
        QTest::addColumn<QString>("opens");
        QTest::newRow("clear text from an older file") << "opensesame"
                                                       << "opensesame";
        QTest::newRow("hash") << Admin_Password::Hash("hashed-one") << "hashed-one";
        QTest::newRow("empty keeps the current") << ""
                                                 << "secret";
    }
    void passwordFromTheFileNeverLocksOut() {
        QFETCH(QString, inFile);
        QFETCH(QString, opens);
        std::unique_ptr<MainWindow> w;
        startOnSite(w);
        if (QTest::currentTestFailed())
            return;
        Config_Contents site = otherSite();
        site.settings.password_admin = inFile;
        QVERIFY(writeFile(cfgPath(), goldenFile(site).bytes));
        load(*w, cfgPath());
        const QString stored =
            Sqlite_Fixture::Rows(dbPath(), "SELECT VALUE_TEXT_1 FROM Settings WHERE NAME='PASSWORD_ADMIN'")
                .value(0)
                .value(0);
        QVERIFY(Admin_Password::Is_Hashed(stored));
        QCOMPARE(w->settings.password_admin, stored);
        if (Admin_Password::Is_Hashed(inFile))
            QCOMPARE(stored, inFile);

        // The user settings' way to the admin settings opens with that password only.
        QObject::disconnect(w->dialog_Settings_User, &Dialog_Settings_User::Go_to_Admin_Settings, w.get(),
                            nullptr);
        QSignalSpy toAdmin(w->dialog_Settings_User, &Dialog_Settings_User::Go_to_Admin_Settings);
        QVector<int> opened;
        for (const QString &typed : {QString("wrong"), opens}) {
            w->Prepara_Dialog_Settings_User();
            w->dialog_Settings_User->psw_dialog->Prepara_Dialogo(0);
            w->dialog_Settings_User->psw_dialog->lineEdit_PSW->setText(typed);
            w->dialog_Settings_User->psw_dialog->pushButton_OK_PSW->click();
            opened << toAdmin.count();
        }
        QCOMPARE(opened, (QVector<int>{0, 1}));
    }

    void zeroRoomsAndDevicesEmptyEverything() {
        std::unique_ptr<MainWindow> w;
        startOnSite(w);
        if (QTest::currentTestFailed())
            return;
        Config_Contents empty = otherSite();
        empty.rooms.clear();
        empty.devices.clear();
        QVERIFY(writeFile(cfgPath(), goldenFile(empty).bytes));
        load(*w, cfgPath());
        QCOMPARE(User_Prompt::Shown(), QStringList());
        QCOMPARE(Sqlite_Fixture::Rows(dbPath(), "SELECT COUNT(*) FROM Rooms"), QList<QStringList>{{"0"}});
        QCOMPARE(Sqlite_Fixture::Rows(dbPath(), "SELECT COUNT(*) FROM Refrigerator"),
                 QList<QStringList>{{"0"}});
        QCOMPARE(Sqlite_Fixture::Tables(dbPath()), (QStringList{"Refrigerator", "Rooms", "Settings"}));
        QVERIFY(w->Room_List.isEmpty());
        QVERIFY(w->Room_Position_Map.isEmpty());
        QVERIFY(w->device_registry.isEmpty());
        QVERIFY(w->device_registry.device_seen.isEmpty());
        QCOMPARE(w->TREE->topLevelItemCount(), 0);
    }

    // Every refused file: the box says why and neither the database nor memory changes.
    // Every refused file: the box says why and neither the database nor memory changes. One
    // window serves all cases, each checked against the state before the first.
    void badFileChangesNothing() {
        struct Case {
            QString name;
            QByteArray bytes;
            QString box;
        };
        const QString version = "Error|This File has been Created by a different version of the program!";
        const QString damaged = "Error|This File is damaged";
        const Config_Contents site = otherSite();
        const Golden good = goldenFile(site);
        QVector<Case> cases{{"marker 2.5", goldenFile(site, "2.5").bytes, version},
                            {"marker with a blank", goldenFile(site, "2.6 ").bytes, version},
                            {"empty file", QByteArray(), damaged}};
        // Cut after every field but the last.
        for (int end : good.ends.mid(0, good.ends.size() - 1))
            cases.append({QString("cut at %1").arg(end), good.bytes.left(end), damaged});
        cases.append({"cut inside a text", good.bytes.left(good.ends[1] - 3), damaged});
        cases.append(
            {"odd text length", QByteArray(good.bytes).replace(good.ends[0], 4, Golden::be32(7)), damaged});
        Config_Contents twice = site;
        twice.rooms[1].id = twice.rooms[0].id;
        cases.append({"room ID twice", goldenFile(twice).bytes, damaged});
        twice = site;
        twice.devices[1].id = twice.devices[0].id;
        cases.append({"device ID twice", goldenFile(twice).bytes, damaged});
        // The room count starts where field 23 ends, the device count right after the rooms.
        const int roomCount = good.ends[22];
        const int deviceCount = good.ends[23 + 2 * site.rooms.size()];
        const auto withCount = [&good](int at, quint32 count) {
            return QByteArray(good.bytes).replace(at, 4, Golden::be32(count));
        };
        cases.append({"negative room count", withCount(roomCount, quint32(-1)), damaged});
        cases.append({"room count beyond the file", withCount(roomCount, 100000000), damaged});
        cases.append({"negative device count", withCount(deviceCount, quint32(-5)), damaged});
        cases.append({"device count one too many", withCount(deviceCount, 3), damaged});
        cases.append({"device count beyond the file", withCount(deviceCount, 0x7FFFFFFF), damaged});

        std::unique_ptr<MainWindow> w;
        startOnSite(w);
        if (QTest::currentTestFailed())
            return;
        const QStringList memoryBefore = memoryState(*w);
        const QByteArray dbBefore = fileHash(dbPath());
        for (const Case &c : cases) {
            User_Prompt::Clear_Shown();
            QVERIFY(writeFile(cfgPath(), c.bytes));
            load(*w, cfgPath());
            QVERIFY2(User_Prompt::Shown().size() == 1, qPrintable(c.name));
            QVERIFY2(User_Prompt::Shown()[0].startsWith(c.box),
                     qPrintable(c.name + ": " + User_Prompt::Shown()[0]));
            QVERIFY2(memoryState(*w) == memoryBefore, qPrintable(c.name));
            QVERIFY2(fileHash(dbPath()) == dbBefore, qPrintable(c.name));
        }
    }

    void unreadableFileChangesNothing() {
        std::unique_ptr<MainWindow> w;
        startOnSite(w);
        if (QTest::currentTestFailed())
            return;
        const QStringList memoryBefore = memoryState(*w);
        load(*w, dir->filePath("no-such.cfg"));
        QCOMPARE(User_Prompt::Shown().size(), 1);
        QVERIFY(User_Prompt::Shown()[0].startsWith("Unable to open file|"));
        QCOMPARE(memoryState(*w), memoryBefore);
    }

    // A database that refuses the new rows: the warning box, and the old site stays everywhere,
    // with its history.
    void databaseFailureChangesNothing_data() {
        QTest::addColumn<bool>("cannotOpen");
        QTest::newRow("a refused row") << false;
        QTest::newRow("a file that cannot be opened") << true;
    }
    void databaseFailureChangesNothing() {
        QFETCH(bool, cannotOpen);
        std::unique_ptr<MainWindow> w;
        startOnSite(w);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(Sqlite_Fixture::Exec(dbPath(), "CREATE TRIGGER refuse BEFORE INSERT ON Refrigerator BEGIN "
                                               "SELECT RAISE(ABORT, 'refused by the test'); END;"));
        const QStringList memoryBefore = memoryState(*w);
        const QStringList dbBefore = databaseDump();
        const QString aside = dir->filePath("aside.sqlite");
        if (cannotOpen) {
            QVERIFY(QFile::rename(dbPath(), aside));
            QVERIFY(QDir().mkdir(dbPath()));
        }
        QVERIFY(writeFile(cfgPath(), goldenFile(otherSite()).bytes));
        load(*w, cfgPath());
        QCOMPARE(User_Prompt::Shown().size(), 1);
        QVERIFY2(
            User_Prompt::Shown()[0].startsWith("Corvalenti SS - Esegui_caricamento_Configurazione|Errore "
                                               "Apertura DB ----  "),
            qPrintable(User_Prompt::Shown()[0]));
        if (!cannotOpen)
            QVERIFY(User_Prompt::Shown()[0].contains("refused by the test"));
        QCOMPARE(memoryState(*w), memoryBefore);
        if (cannotOpen) {
            QVERIFY(QDir().rmdir(dbPath()));
            QVERIFY(QFile::rename(aside, dbPath()));
        }
        QCOMPARE(databaseDump(), dbBefore);
        QVERIFY(Sqlite_Fixture::Tables(dbPath()).contains("Temperatura_3_1_1_2026"));
    }

    void readerTakesNullTextsAsEmptyAndLeavesTargetOnFailure() {
        Config_Contents site = otherSite();
        QBuffer good;
        good.setData(goldenFile(site).bytes);
        QVERIFY(good.open(QIODevice::ReadOnly));
        Config_Contents read;
        QCOMPARE(Config_File::Read(good, read), Config_File::Read_Result::Ok);
        QVERIFY(!read.settings.email_3_adress.isNull());
        QVERIFY(!read.rooms[1].name.isNull());
        QVERIFY(read.settings.email_3_adress.isEmpty());
        QCOMPARE(read.admin.report_time_2, QTime(21, 0));
        QCOMPARE(read.devices[0].low_limit, -25.25f);
        QCOMPARE(read.rooms[0].state, 3);

        QBuffer cut;
        cut.setData(goldenFile(site).bytes.chopped(1));
        QVERIFY(cut.open(QIODevice::ReadOnly));
        QString why;
        QCOMPARE(Config_File::Read(cut, read, &why), Config_File::Read_Result::Damaged);
        QVERIFY(!why.isEmpty());
        QCOMPARE(read.devices.size(), 2); // untouched
    }
};

QTEST_MAIN(Config_File_Test)
#include "tst_config_file.moc"
