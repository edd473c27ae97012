// ctest-private-processes
// Start-up of the main window against real database files: first start, upgrades of older
// files, an unreadable file, loading order, settings round trips, passwords, closing.
#include "base/Clock.h"
#include "gui/Dialog_1_Partenza.h"
#include "gui/Dialog_Attesa_Text.h"
#include "gui/Dialog_Attesa_Update.h"
#include "gui/Dialog_Lingua_Iniziale.h"
#include "gui/Dialog_Settings_Admin.h"
#include "gui/Dialog_Settings_User.h"
#include "gui/MainWindow.h"
#include "gui/User_Prompt.h"
#include "notify/Worker_EMAIL.h"
#include "storage/Admin_Password.h"
#include "storage/Config_Messages.h"
#include "storage/Settings_Store.h"
#include "tests/support/Sqlite_Fixture.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <linux/capability.h>
#include <sqlite3.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// QtTest creates one test object for the whole run, so lines gathered here would carry over
// between tests; init() empties the list before each test. QStringList::contains() compares whole
// entries, which is why later checks quote a complete log line.
QStringList capturedLog;
// Replaces the Qt message handler while installed, so messages are collected here instead of
// printed. Tests that install it put nullptr back after their window is gone and before they read
// the list.
void captureMessages(QtMsgType, const QMessageLogContext &, const QString &msg) {
    capturedLog << msg;
}

// Presses a button of the language dialog as soon as it is up; counts how often it came up.
struct Language_Answer {
    // Zero after a start proves that the language question was not asked. Since the timer keeps
    // polling across several windows, a second question would be pressed too and raise the count
    // to 2.
    int shown = 0;
    // The dialog blocks its caller in a nested event loop, so nothing after Ciclo_Partenza() could
    // press the button. A timer still fires inside that loop, hence this must be called before the
    // start-up. A null button name closes the dialog as Escape would.
    void pressWhenShown(const char *button) {
        QTimer *poll = new QTimer();
        QObject::connect(poll, &QTimer::timeout, [this, poll, button] {
            // The cast leaves any other modal dialog alone. Once the click has closed the dialog,
            // the next tick finds no such widget, so one appearance is counted once.
            auto *dlg = qobject_cast<Dialog_Lingua_Iniziale *>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            ++shown;
            if (button)
                dlg->findChild<QPushButton *>(button)->click();
            else
                dlg->reject(); // Escape
        });
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, poll, &QObject::deleteLater);
        poll->start(20);
        timers << poll;
    }
    // The timer callbacks hold this object's address. Deleting the timers here ends the polling
    // before that address becomes invalid.
    ~Language_Answer() { qDeleteAll(timers); }
    QList<QTimer *> timers;
};

// The column order is that of the full ten-column table: id, name, description, address, room,
// model, bus address, high limit, low limit, door alarm. Ids are inserted out of order (rooms 5,
// 2; devices 10, 3, 7, 8) so that load order can be told from insertion order. Device 7 names room
// 99, which does not exist.
const char *const kRoomsAndDevices =
    "INSERT INTO Rooms (ID, NAME) VALUES (5, 'Cold room B');"
    "INSERT INTO Rooms (ID, NAME) VALUES (2, 'Cold room A');"
    "INSERT INTO Refrigerator VALUES (10, 'Fridge 1', 'left', '127.0.0.1', 5, 0, 0, 0, 0, 1);"
    "INSERT INTO Refrigerator VALUES (3, 'Blood', 'bank', '127.0.0.2', 2, 2, 0, 0, 0, 0);"
    "INSERT INTO Refrigerator VALUES (7, 'Lost', 'no room', '127.0.0.3', 99, 1, 0, 0, 0, 1);"
    "INSERT INTO Refrigerator VALUES (8, 'Probe', 'p', '127.0.0.4', 5, 4, 0, 8.5, 2.5, 1);";

// Root reads any file whatever its mode; while this lives the calling thread (the one that opens
// the database) obeys file permissions like any other user.
struct Obey_File_Modes {
    // Pid 0 means the calling thread. Version 3 of the interface describes capabilities as two
    // 32-bit words per set, so the data arrays need two elements.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved[2]{};
    bool dropped = false;
    // For a user other than root, or when the capabilities cannot be read, nothing is changed and
    // dropped stays false, so the destructor has nothing to restore.
    Obey_File_Modes() {
        if (geteuid() != 0 || syscall(SYS_capget, &header, saved) != 0)
            return;
        __user_cap_data_struct less[2] = {saved[0], saved[1]};
        // Both capabilities have numbers below 32, so they live in the first word. Just the
        // effective set is reduced: they stay in the permitted set, without which the kernel would
        // refuse to give them back in the destructor.
        less[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        dropped = syscall(SYS_capset, &header, less) == 0;
    }
    ~Obey_File_Modes() {
        if (dropped)
            syscall(SYS_capset, &header, saved);
    }
};

// An open that fails returns a marker instead of an empty array, so a file that cannot be read is
// not mistaken for an empty one in a comparison.
QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

} // namespace

// Tests drive the window mostly by calling Ciclo_Partenza(1), which runs the database step
// directly without the timed start-up sequence. They then compare three things: the window's data
// in memory, the rows read back from the file, and the prompts or log lines recorded meanwhile.
class Startup_Test : public QObject {
    Q_OBJECT
    QTemporaryDir *dir = nullptr;
    // MainWindow is given no path. The tests count on it using this file name in the current
    // directory, which init() points at the temporary directory.
    QString dbPath() const { return dir->filePath("Database_Corvalenti_v3.sqlite"); }

private slots:
    // The directory must be current before a test builds its window, or the window would work on a
    // database elsewhere. Automatic prompts are recorded for Shown() and answered without a user,
    // where a real message box would block the run. Earlier prompts and log lines are cleared so
    // that exact counts hold.
    void init() {
        dir = new QTemporaryDir();
        QVERIFY(dir->isValid());
        QVERIFY(QDir::setCurrent(dir->path()));
        User_Prompt::Set_Automatic(true);
        User_Prompt::Clear_Shown();
        Clock::Set_Period_Scale(0.02);
        capturedLog.clear();
    }
    void cleanup() {
        // Leaves the temporary directory before deleting it, so the process does not stay in a
        // directory that no longer exists. The clock scale is global to the process and is put
        // back as well.
        QDir::setCurrent(QDir::tempPath());
        delete dir;
        Clock::Reset();
    }

    void firstStartCreatesFileTablesAndDefaults() {
        Language_Answer answer;
        answer.pressWhenShown("pushButton_ITA");
        {
            // The inner scope destroys the window before the file is inspected, so the rows seen
            // below are what it left on disk.
            MainWindow w;
            w.Ciclo_Partenza(1);
            QCOMPARE(w.Supervision().Data().settings.language_index, 1);
            QCOMPARE(w.windowTitle(), QString("Corvalenti Monitoring System"));
            QVERIFY(w.Supervision().Data().registry.isEmpty());
            QVERIFY(w.Supervision().Data().rooms.isEmpty());
        }
        QCOMPARE(answer.shown, 1);
        QVERIFY(QFileInfo::exists(dbPath()));
        // Masking with the three bits and comparing with no permissions fails if any one of them
        // is set: group read, others read or others write.
        QCOMPARE(QFileInfo(dbPath()).permissions() &
                     (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup),
                 QFileDevice::Permissions());
        QCOMPARE(Sqlite_Fixture::Tables(dbPath()),
                 (QStringList{"Alarm_Log", "Alarm_Rules", "Audit_Trail", "Operators", "Refrigerator", "Rooms",
                              "Settings", "Sign_In_Tally"}));
        QCOMPARE(Sqlite_Fixture::Rows(dbPath(), "SELECT name FROM pragma_table_info('Refrigerator')").size(),
                 10);

        // Ordering by ID checks the sequence in which the rows were inserted as well as their
        // content. The password row is compared with itself, because its hash cannot be written
        // down here; value() gives an empty string if the row is absent. The hash is checked
        // separately below.
        const QList<QStringList> rows = Sqlite_Fixture::Rows(
            dbPath(), "SELECT NAME, VALUE_TEXT_1, VALUE_INTEGER_1 FROM Settings ORDER BY ID");
        const QList<QStringList> expected = {
            {"NOME_CENTRALE", "Corvalenti Monitoring System", "0"},
            {"LANGUAGE", "---", "1"},
            {"SOUND_ACTIVE", "---", "1"},
            {"PASSWORD_ADMIN", rows.value(3).value(1), "0"},
            {"EMAIL_1_ACTIVE", "---", "0"},
            {"EMAIL_1_ADRESS", "first.recipient@example.com", "0"},
            {"EMAIL_2_ACTIVE", "---", "0"},
            {"EMAIL_2_ADRESS", "second.recipient@example.com", "0"},
            {"EMAIL_3_ACTIVE", "---", "0"},
            {"EMAIL_3_ADRESS", "third.recipient@example.com", "0"},
            {"SMTP_SERVER_NAME", "smtp.example.com", "0"},
            {"SMTP_SERVER_PORT", "---", "565"},
            {"SMTP_TYPE_CONNECTION", "---", "2"},
            {"SMTP_USER_NAME", "SMTP User Name", "0"},
            {"SMTP_PASSWORD", "SMTP Password", "0"},
            {"SEND_OFFLINE_EMAIL", "---", "0"},
            {"SEND_DAILY_REPORT", "0", "0"},
            {"SEND_DAILY_TIME1", "08:00", "0"},
            {"SEND_DAILY_TIME2", "20:00", "0"},
        };
        QCOMPARE(rows, expected);
        // Plain indexing is in range here: the comparison above returns from the test unless all
        // 19 rows are present.
        const QString stored = rows[3][1];
        QVERIFY(Admin_Password::Is_Hashed(stored));
        QVERIFY(Admin_Password::Matches(stored, "tvqrx"));
        // Differs from the right password just in the case of the last letter, so a comparison
        // that ignores case would fail here.
        QVERIFY(!Admin_Password::Matches(stored, "tvqrX"));

        // The second start finds the file: no question, same rows.
        {
            MainWindow w;
            w.Ciclo_Partenza(1);
            QCOMPARE(w.Supervision().Data().settings.language_index, 1);
        }
        // Still 1 although the timer was polling during the second start as well. The row count of
        // 19 shows that the defaults were not inserted a second time.
        QCOMPARE(answer.shown, 1);
        QCOMPARE(Sqlite_Fixture::Rows(dbPath(), "SELECT COUNT(*) FROM Settings").value(0).value(0),
                 QString("19"));
    }

    // Escape gives no language choice, yet the first start must go on and store a definite value:
    // index 0, both in memory and in the file.
    void languageDialogClosedWithoutButtonStoresEnglish() {
        Language_Answer answer;
        answer.pressWhenShown(nullptr);
        MainWindow w;
        w.Ciclo_Partenza(1);
        QCOMPARE(answer.shown, 1);
        QCOMPARE(w.Supervision().Data().settings.language_index, 0);
        QCOMPARE(Sqlite_Fixture::Rows(dbPath(), "SELECT VALUE_INTEGER_1 FROM Settings WHERE NAME='LANGUAGE'"),
                 (QList<QStringList>{{"0"}}));
    }

    void olderFileIsUpgraded() {
        // An older file: no DOOR_ALARM column, no keys 16 to 19, a clear-text admin password.
        QString sql =
            "CREATE TABLE Rooms ( ID INTEGER PRIMARY KEY AUTOINCREMENT, NAME TEXT NOT NULL);"
            "CREATE TABLE Refrigerator ( ID INTEGER PRIMARY KEY AUTOINCREMENT, NAME TEXT NOT NULL, "
            "DESCRIPTION TEXT "
            "NOT NULL, IPADRESS TEXT NOT NULL, IDROOM INTEGER NOT NULL, FRI_MODEL INTEGER NOT NULL, "
            "MB_ADRESS "
            "INTEGER NOT NULL, PROBE_HIGH REAL NOT NULL, PROBE_LOW REAL NOT NULL);"
            "CREATE TABLE Settings ( ID INTEGER PRIMARY KEY AUTOINCREMENT, NAME TEXT NOT NULL, VALUE_TEXT_1 "
            "TEXT "
            "NOT NULL, VALUE_INTEGER_1 INTEGER NOT NULL);"
            "INSERT INTO Rooms (NAME) VALUES ('R');"
            "INSERT INTO Refrigerator VALUES (1, 'A', '', '127.0.0.1', 1, 0, 0, 0, 0);"
            "INSERT INTO Refrigerator VALUES (2, 'B', '', '127.0.0.1', 1, 3, 17, 0, 0);"
            "INSERT INTO Settings (NAME, VALUE_TEXT_1, VALUE_INTEGER_1) VALUES ('LANGUAGE', '---', 2);"
            "INSERT INTO Settings (NAME, VALUE_TEXT_1, VALUE_INTEGER_1) VALUES ('PASSWORD_ADMIN', 'old "
            "secret', 0);";
        // The two settings rows get ids 1 and 2 from the autoincrement column, so whatever the
        // upgrade adds can be picked out further down with ID > 2.
        QString error;
        QVERIFY2(Sqlite_Fixture::Exec(dbPath(), sql, &error), qPrintable(error));
        // Installed before the window exists so that the upgrade messages are caught from the
        // first one. The same capture is searched afterwards for the clear-text password.
        qInstallMessageHandler(captureMessages);
        {
            Language_Answer answer;
            // No question is expected, since a LANGUAGE row exists. The button is prepared all the
            // same: if the dialog did come up, it would be pressed and the count would fail the
            // test instead of the run hanging.
            answer.pressWhenShown("pushButton_ENG");
            MainWindow w;
            w.Ciclo_Partenza(1);
            QCOMPARE(answer.shown, 0);
            QCOMPARE(w.Supervision().Data().settings.language_index, 2);
            QCOMPARE(w.Supervision().Data().registry.size(), 2);
            // Neither old row has a door alarm value. Both devices read as enabled because the
            // added column has default 1, and the bus address 17 shows that the old columns kept
            // their places.
            QVERIFY(w.Supervision().Data().registry[0].door_alarm_enabled);
            QVERIFY(w.Supervision().Data().registry[1].door_alarm_enabled);
            QCOMPARE(w.Supervision().Data().registry[1].mb_address, 17);
            QVERIFY(!w.Supervision().Data().settings.live.send_offline_email);
            QVERIFY(!w.Supervision().Data().settings.live.daily_report);
            QVERIFY(!w.Supervision().Data().settings.live.time1_enabled);
            // Rows just added take effect at the next start.
            QVERIFY(!w.Supervision().Data().settings.live.report_time_1.isValid());
            // The upgrade replaces the clear text with a hash, in memory too, while the old
            // password goes on opening the settings. The same is checked on the stored row below.
            QVERIFY(
                Admin_Password::Matches(w.Supervision().Data().settings.values.password_admin, "old secret"));
        }
        qInstallMessageHandler(nullptr);
        QVERIFY(capturedLog.contains("ALTER TABLE Refrigerator ADD DOOR_ALARM INTEGER NOT NULL DEFAULT 1;"));
        QVERIFY(capturedLog.contains("adding offline_email entry"));
        QVERIFY(capturedLog.contains("adding report time 2"));
        QCOMPARE(Sqlite_Fixture::Rows(dbPath(), "SELECT DOOR_ALARM FROM Refrigerator ORDER BY ID"),
                 (QList<QStringList>{{"1"}, {"1"}}));
        // Exactly four rows are expected. Other keys this old file lacks, such as
        // SMTP_SERVER_PORT, are not added by the upgrade.
        QCOMPARE(Sqlite_Fixture::Rows(
                     dbPath(), "SELECT NAME, VALUE_TEXT_1, VALUE_INTEGER_1 FROM Settings WHERE ID > 2"),
                 (QList<QStringList>{{"SEND_OFFLINE_EMAIL", "---", "0"},
                                     {"SEND_DAILY_REPORT", "0", "0"},
                                     {"SEND_DAILY_TIME1", "08:00", "0"},
                                     {"SEND_DAILY_TIME2", "20:00", "0"}}));
        const QString stored = Sqlite_Fixture::Rows(
            dbPath(), "SELECT VALUE_TEXT_1 FROM Settings WHERE NAME='PASSWORD_ADMIN'")[0][0];
        QVERIFY(Admin_Password::Is_Hashed(stored));
        QVERIFY(Admin_Password::Matches(stored, "old secret"));
        // Storing a hash would be of little use if the conversion logged the password, so every
        // captured line is searched for it.
        for (const QString &line : capturedLog)
            QVERIFY2(!line.contains("old secret"), qPrintable(line));

        // The next start reads the added rows: times parsed, still switched off.
        MainWindow again;
        again.Ciclo_Partenza(1);
        QCOMPARE(again.Supervision().Data().settings.live.report_time_1, QTime(8, 0));
        QCOMPARE(again.Supervision().Data().settings.live.report_time_2, QTime(20, 0));
        QVERIFY(!again.Supervision().Data().settings.live.time2_enabled);
    }

    // SQLite cannot open a directory as a database, so the open itself fails. The start-up must
    // then give one warning and carry on with empty lists and an empty tree.
    void unreadableFileWarnsAndLeavesEverythingEmpty() {
        QVERIFY(QDir().mkdir(dbPath())); // a directory where the file should be
        MainWindow w;
        w.Ciclo_Partenza(1);
        const QStringList shown = User_Prompt::Shown();
        QCOMPARE(shown.size(), 1);
        // A recorded prompt is its title, a bar and its text. The title ends with the name of the
        // step that failed; the SQLite reason follows the fixed prefix, so just the start and the
        // end are compared.
        QVERIFY2(shown[0].startsWith("Corvalenti SS - Verifica_Iniziale_DB|Errore Apertura DB ----  "),
                 qPrintable(shown[0]));
        QVERIFY(shown[0].endsWith(" \n"));
        QVERIFY(w.Supervision().Data().registry.isEmpty());
        QVERIFY(w.Supervision().Data().rooms.isEmpty());
        QCOMPARE(w.TREE->topLevelItemCount(), 0);
    }

    // An existing file is never replaced, whatever is wrong with it: one that may be written but
    // not read, bytes that are no database, a database cut short or with its header zeroed. Each
    // gives the database warning and stays byte for byte as it was, mode included.
    void existingBadFileIsReportedAndLeftAlone_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("mode 0200") << "0200";
        QTest::newRow("junk bytes") << "junk";
        QTest::newRow("truncated") << "truncated";
        QTest::newRow("zeroed header") << "zeroed";
    }
    void existingBadFileIsReportedAndLeftAlone() {
        QFETCH(QString, kind);
        // Each case begins as a valid, populated database and is then damaged, so a start that
        // silently replaced the file would lose real rows and show up in the byte comparison.
        QVERIFY(Sqlite_Fixture::Create_Current_Database(dbPath(), 0, "x"));
        QString sql = "INSERT INTO Rooms (NAME) VALUES ('Room');"
                      "INSERT INTO Refrigerator VALUES (1, 'F', '', '127.0.0.1', 1, 0, 0, 0, 0, 1);"
                      "CREATE TABLE Temperatura_1_1_3_2024 (ID INTEGER PRIMARY KEY AUTOINCREMENT, DATE TEXT "
                      "NOT NULL, VALUE REAL NOT NULL);";
        // Fills the file beyond 8192 bytes, which the check below insists on. Cutting it in half
        // then leaves more than 4096 bytes, so the truncated case keeps a complete 100-byte header
        // and is damaged further in.
        for (int i = 0; i < 400; ++i)
            sql +=
                QString("INSERT INTO Temperatura_1_1_3_2024 (DATE,VALUE) VALUES ('2024-03-01 10:%1:00', %2);")
                    .arg(i % 60)
                    .arg(i);
        QVERIFY(Sqlite_Fixture::Exec(dbPath(), sql));
        QFile file(dbPath());
        QByteArray bytes = readAll(dbPath());
        QVERIFY(bytes.size() > 8192);
        if (kind == "junk") {
            // Fixed arithmetic gives the same bytes in every run: 13 for i = 0, then (7919 + 13) %
            // 251 = 151, then 38. An SQLite file starts with the letter S, which is 83, so the
            // first byte already rules it out.
            bytes = QByteArray(5000, '\0');
            for (int i = 0; i < bytes.size(); ++i)
                bytes[i] = char((i * 7919 + 13) % 251);
        } else if (kind == "truncated") {
            bytes.truncate(bytes.size() / 2);
        } else if (kind == "zeroed") {
            // The SQLite header is the first 100 bytes. The pages after it are left intact, so
            // there is still data to lose if the file were taken for an empty one and set up anew.
            bytes.replace(0, 100, QByteArray(100, '\0'));
        }
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
        file.close();
        QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        // The owner may write but not read. This is set after the content has been written back;
        // here the bytes are those of a sound database and the mode alone is the obstacle.
        if (kind == "0200")
            mode = QFileDevice::WriteOwner;
        QVERIFY(file.setPermissions(mode));

        MainWindow w;
        {
            // The guard covers just the start-up step. Its destructor gives root its usual rights
            // back before the checks that follow.
            Obey_File_Modes modes;
            w.Ciclo_Partenza(1);
        }
        const QStringList shown = User_Prompt::Shown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].startsWith("Corvalenti SS - Verifica_Iniziale_DB|Errore Apertura DB ----  "),
                 qPrintable(shown[0]));
        QVERIFY(w.Supervision().Data().registry.isEmpty());
        QVERIFY(w.Supervision().Data().rooms.isEmpty());
        // QFile::permissions() also reports the rights of the current user in separate bits. The
        // mask 0x7077 keeps owner, group and others and drops those, so mode 0200 compares as
        // WriteOwner alone. This must come before the next line, which changes the mode to make
        // the file readable for the byte comparison.
        QCOMPARE(QFile::permissions(dbPath()) & 0x7077, mode);
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QVERIFY(readAll(dbPath()) == bytes);
        // SQLite keeps a rollback journal under this name beside the database during a write. None
        // may be left behind by a start that was not to write at all.
        QVERIFY(!QFile::exists(dbPath() + "-journal"));
    }

    // A database that group or others may read becomes the owner's alone at start-up.
    void openDatabaseBecomesTheOwnersAlone() {
        QVERIFY(Sqlite_Fixture::Create_Current_Database(dbPath(), 0, "x"));
        QVERIFY(QFile::setPermissions(dbPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ReadGroup | QFileDevice::ReadOther));
        MainWindow w;
        w.Ciclo_Partenza(1);
        QVERIFY(User_Prompt::Shown().isEmpty());
        QCOMPARE(QFile::permissions(dbPath()) & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    void roomsAndDevicesLoadInRowidOrder() {
        QVERIFY(Sqlite_Fixture::Create_Current_Database(dbPath(), 0, "x"));
        QVERIFY(Sqlite_Fixture::Exec(dbPath(), kRoomsAndDevices));
        MainWindow w;
        w.Ciclo_Partenza(1);
        QCOMPARE(w.Supervision().Data().rooms.size(), 2);
        QCOMPARE(w.Supervision().Data().rooms[0].id, 2);
        QCOMPARE(w.Supervision().Data().rooms[0].name, QString("Cold room A"));
        // Step 1 ends with the overview refresh: a room whose devices have not answered yet is
        // "not connected".
        QCOMPARE(w.Supervision().Data().rooms[0].state, 0);
        QCOMPARE(w.Supervision().Data().rooms[1].id, 5);
        // room_positions maps a room id to its index in rooms. Ordered by id, room 2 takes index 0
        // and room 5 index 1, although 5 was inserted first.
        QCOMPARE(w.Supervision().Data().room_positions.value(5), 1);
        QCOMPARE(w.Supervision().Data().room_positions.value(2), 0);

        QStringList names;
        for (const Refrigerator_Record &r : w.Supervision().Data().registry.devices)
            names << r.name;
        // Ids 3, 7, 8, 10 in that order. "Lost" stays in the registry even though its room does
        // not exist; it is merely left out of the tree below.
        QCOMPARE(names, (QStringList{"Blood", "Lost", "Probe", "Fridge 1"}));
        // device_seen and device_last_contact run parallel to the devices, one entry for each of
        // the four. Loading must size them together, as they are read by the same index.
        QCOMPARE(w.Supervision().Data().registry.device_seen, (QVector<bool>{true, true, true, true}));
        QCOMPARE(w.Supervision().Data().registry.device_last_contact.size(), 4);
        const Refrigerator_Record &probe = w.Supervision().Data().registry[2];
        QCOMPARE(probe.model, 4);
        QCOMPARE(probe.high_limit, 8.5f);
        QCOMPARE(probe.low_limit, 2.5f);
        QVERIFY(!w.Supervision().Data().registry[0].door_alarm_enabled);
        QCOMPARE(w.Supervision().Data().registry[0].status, 0);

        // Tree: rooms in list order, devices under their room in registry order; "Lost" has no item.
        QCOMPARE(w.TREE->topLevelItemCount(), 2);
        // Room A is index 0 because its id is lower. Under room B the probe (id 8) precedes Fridge
        // 1 (id 10). The third column is the model as text: 2 gives BLOOD BANK, 4 PROBE and 0
        // STANDARD.
        QTreeWidgetItem *a = w.TREE->topLevelItem(0);
        QTreeWidgetItem *b = w.TREE->topLevelItem(1);
        QCOMPARE(a->text(0), QString("Cold room A"));
        QCOMPARE(a->childCount(), 1);
        QCOMPARE(a->child(0)->text(0), QString("Blood"));
        QCOMPARE(a->child(0)->text(2), QString("BLOOD BANK"));
        QCOMPARE(b->childCount(), 2);
        QCOMPARE(b->child(0)->text(0), QString("Probe"));
        QCOMPARE(b->child(0)->text(1), QString("p"));
        QCOMPARE(b->child(0)->text(2), QString("PROBE"));
        QCOMPARE(b->child(1)->text(0), QString("Fridge 1"));
        QCOMPARE(b->child(1)->text(2), QString("STANDARD"));
    }

    void siteNameWithQuoteSurvivesUserSettings() {
        QVERIFY(Sqlite_Fixture::Create_Current_Database(dbPath(), 0, "x"));
        // If the name were pasted into the SQL text, its first quote would end the string literal,
        // and the rest holds a statement that drops a table. The umlaut checks that UTF-8 survives
        // the round trip.
        const QString site = QString::fromUtf8("O'Brien's \"Kühl\" lab'); DROP TABLE Rooms; --");
        {
            MainWindow w;
            w.Ciclo_Partenza(1);
            // The dialog's fields are set directly and the accept slot is called, so the dialog
            // need not be shown. Title and tree headings change at once; the rest of the rebuild
            // is left pending for the cycle, which is back in state 0.
            w.dialog_Settings_User->site_name = site;
            w.dialog_Settings_User->language_index = 2;
            w.dialog_Settings_User->sound_active = 0;
            w.Dialog_Settings_User_Accepted();
            QCOMPARE(w.windowTitle(), site);
            QCOMPARE(w.Supervision().Data().settings.language_index, 2);
            QCOMPARE(int(w.Supervision().Cycle().State()), 0);
            QVERIFY(w.Supervision().Cycle().Rebuild_Pending());
            QCOMPARE(w.TREE->headerItem()->text(1), QString("Beschreibung"));
        }
        // Rooms still being there shows that the statement inside the name was stored as text and
        // not run. The second window then reads the name back unchanged.
        QVERIFY(Sqlite_Fixture::Tables(dbPath()).contains("Rooms"));
        MainWindow w;
        w.Ciclo_Partenza(1);
        QCOMPARE(w.Supervision().Data().settings.values.nome_centrale, site);
        QCOMPARE(w.Supervision().Data().settings.values.sound_active, 0);
        QCOMPARE(w.Supervision().Data().settings.language_index, 2);
        // Only keys 1 to 3 changed.
        QCOMPARE(w.Supervision().Data().settings.values.email_1_adress, QString("a@example.com"));
    }

    void adminSettingsWriteAllKeysAndHashThePassword() {
        QVERIFY(Sqlite_Fixture::Create_Current_Database(dbPath(), 0, "x"));
        qInstallMessageHandler(captureMessages);
        {
            MainWindow w;
            w.Ciclo_Partenza(1);
            // The admin dialog passes most settings through values, but the offline mail and daily
            // report choices through settings.live. Both must be filled before the accept slot is
            // called, which writes them together.
            Settings_Values v = w.Supervision().Data().settings.values;
            v.nome_centrale = "Ward 3";
            v.password_admin = "n3w-Admin!";
            v.smtp_password = "Smtp-Secret-42";
            v.smtp_server_port = 2525;
            v.email_2_active = 1;
            v.email_2_adress = "ward'3@example.com";
            w.dialog_Settings_Admin->values = v;
            w.Supervision().Data().settings.live.send_offline_email = true;
            w.Supervision().Data().settings.live.daily_report = true;
            w.Supervision().Data().settings.live.report_is_pdf = true;
            w.Supervision().Data().settings.live.time1_enabled = true;
            w.Supervision().Data().settings.live.report_time_1 = QTime(6, 30);
            w.Dialog_Settings_Admin_Accepted();
            // The dialog delivered clear text; after acceptance memory holds the hash, as the file
            // does. The mail password must stay recoverable, and the reload below expects it back
            // as typed.
            QVERIFY(Admin_Password::Is_Hashed(w.Supervision().Data().settings.values.password_admin));
        }
        qInstallMessageHandler(nullptr);
        for (const QString &line : capturedLog) {
            QVERIFY2(!line.contains("n3w-Admin!"), qPrintable(line));
            QVERIFY2(!line.contains("Smtp-Secret-42"), qPrintable(line));
        }
        // Proves that the settings were in fact logged and captured. Without it, the search for
        // the two secrets would also pass on an empty log.
        QVERIFY(capturedLog.contains("Smtp_Server_Port:  2525"));
        // Column 0 is the text and column 1 the integer. The value() calls turn a missing row into
        // an empty string, so a lost key fails its comparison instead of reading out of range.
        auto value = [this](const char *key, int column) {
            return Sqlite_Fixture::Rows(dbPath(),
                                        QString("SELECT VALUE_TEXT_1, VALUE_INTEGER_1 FROM Settings "
                                                "WHERE NAME='%1'")
                                            .arg(key))
                .value(0)
                .value(column);
        };
        QVERIFY(Admin_Password::Matches(value("PASSWORD_ADMIN", 0), "n3w-Admin!"));
        QCOMPARE(value("SMTP_SERVER_PORT", 1), QString("2525"));
        QCOMPARE(value("EMAIL_2_ADRESS", 0), QString("ward'3@example.com"));
        QCOMPARE(value("SEND_OFFLINE_EMAIL", 1), QString("1"));
        QCOMPARE(value("SEND_DAILY_REPORT", 0), QString("1"));
        // For the report times the text column carries the time and the integer column the on/off
        // switch. The second time was not enabled above, so its integer is 0.
        QCOMPARE(value("SEND_DAILY_TIME1", 0), QString("06:30"));
        QCOMPARE(value("SEND_DAILY_TIME1", 1), QString("1"));
        QCOMPARE(value("SEND_DAILY_TIME2", 1), QString("0"));

        MainWindow w;
        w.Ciclo_Partenza(1);
        QCOMPARE(w.Supervision().Data().settings.values.smtp_password, QString("Smtp-Secret-42"));
        QVERIFY(w.Supervision().Data().settings.live.report_is_pdf);
        QCOMPARE(w.Supervision().Data().settings.live.report_time_1, QTime(6, 30));
    }

    // Nothing in the table forbids two rows with one name. Reading lets the later row win, here
    // 587, and saving changes both rows to 25, so the next start gets the same port whichever row
    // is read last.
    void duplicateKeyRowsReadLastAndUpdateBoth() {
        QVERIFY(Sqlite_Fixture::Create_Current_Database(dbPath(), 0, "x"));
        QVERIFY(Sqlite_Fixture::Exec(dbPath(),
                                     "INSERT INTO Settings (NAME, VALUE_TEXT_1, VALUE_INTEGER_1) VALUES "
                                     "('SMTP_SERVER_PORT', '---', 587);"));
        MainWindow w;
        w.Ciclo_Partenza(1);
        QCOMPARE(w.Supervision().Data().settings.values.smtp_server_port, 587);
        w.dialog_Settings_Admin->values = w.Supervision().Data().settings.values;
        w.dialog_Settings_Admin->values.smtp_server_port = 25;
        w.Dialog_Settings_Admin_Accepted();
        QCOMPARE(Sqlite_Fixture::Rows(dbPath(),
                                      "SELECT VALUE_INTEGER_1 FROM Settings WHERE NAME='SMTP_SERVER_PORT'"),
                 (QList<QStringList>{{"25"}, {"25"}}));
    }

    // A settings write that cannot land whole lands not at all: with another program holding the
    // database, or one statement refused, every key keeps its stored value, memory keeps the old
    // values and the database warning says why (that the database is busy, when it is).
    void settingsWriteIsAllOrNothing_data() {
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("admin, another program's lock") << true << "lock";
        QTest::newRow("admin, the site name refused") << true << "NOME_CENTRALE";
        QTest::newRow("admin, the last key refused") << true << "SEND_DAILY_TIME2";
        QTest::newRow("user, another program's lock") << false << "lock";
        QTest::newRow("user, the sound refused") << false << "SOUND_ACTIVE";
    }
    void settingsWriteIsAllOrNothing() {
        QFETCH(bool, admin);
        QFETCH(QString, obstacle);
        QVERIFY(Sqlite_Fixture::Create_Current_Database(dbPath(), 0, "x"));
        MainWindow w;
        w.Ciclo_Partenza(1);
        // Drops whatever the start-up recorded, so that the single prompt counted below can come
        // from the settings write alone.
        User_Prompt::Clear_Shown();
        const Settings_Values before = w.Supervision().Data().settings.values;
        const auto rows = [this] {
            return Sqlite_Fixture::Rows(dbPath(), "SELECT * FROM Settings ORDER BY ID");
        };
        // The trigger refuses an update of the one named key. RAISE(ABORT) undoes the failing
        // statement but leaves earlier updates of the open transaction in place, so the unchanged
        // rows checked below depend on the program rolling back.
        if (obstacle != "lock")
            QVERIFY(Sqlite_Fixture::Exec(dbPath(), "CREATE TRIGGER refuse BEFORE UPDATE ON Settings WHEN "
                                                   "NEW.NAME = '" +
                                                       obstacle +
                                                       "' BEGIN SELECT RAISE(ABORT, 'refused by the test'); "
                                                       "END;"));
        const auto rowsBefore = rows();
        sqlite3 *other = nullptr;
        if (obstacle == "lock") {
            // An exclusive transaction on a second connection stands for the other program. While
            // it is held, the window's write cannot get its lock.
            QCOMPARE(sqlite3_open(dbPath().toUtf8().constData(), &other), SQLITE_OK);
            QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        if (admin) {
            Settings_Values v = w.Supervision().Data().settings.values;
            v.nome_centrale = "Ward 3";
            v.smtp_server_port = 2525;
            v.sound_active = 0;
            w.dialog_Settings_Admin->values = v;
            w.Dialog_Settings_Admin_Accepted();
        } else {
            w.dialog_Settings_User->site_name = "Ward 3";
            w.dialog_Settings_User->language_index = 2;
            w.dialog_Settings_User->sound_active = 0;
            w.Dialog_Settings_User_Accepted();
        }
        // Released before the rows are compared, because the lock would keep the reading
        // connection out as well.
        if (other) {
            sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(other);
        }
        const QString title = admin ? "Dialog_Settings_Admin_Accepted" : "Dialog_Settings_User_Accepted";
        // One failed write gives one box, not one for each key. Its text carries SQLite's own
        // reason; the hint that the database is busy is added for the lock but must be absent when
        // the trigger refused the statement.
        QCOMPARE(User_Prompt::Shown().size(), 1);
        const QString box = User_Prompt::Shown()[0];
        QVERIFY2(box.startsWith("Corvalenti SS - " + title + "|Errore Apertura DB ----  "), qPrintable(box));
        if (obstacle == "lock")
            QVERIFY2(box.contains("database is locked") && box.contains(Config_Messages::Database_Busy(0)),
                     qPrintable(box));
        else
            QVERIFY2(box.contains("refused by the test") && !box.contains(Config_Messages::Database_Busy(0)),
                     qPrintable(box));
        QCOMPARE(rows(), rowsBefore);
        // Memory, title and file must agree after a failure. Had the new values been taken over
        // before the write succeeded, the program would run with settings that vanish at the next
        // start.
        QCOMPARE(w.Supervision().Data().settings.values.nome_centrale, before.nome_centrale);
        QCOMPARE(w.Supervision().Data().settings.values.smtp_server_port, before.smtp_server_port);
        QCOMPARE(w.Supervision().Data().settings.values.sound_active, before.sound_active);
        QCOMPARE(w.Supervision().Data().settings.language_index, before.language_index);
        QCOMPARE(w.windowTitle(), before.nome_centrale);
        QCOMPARE(int(w.Supervision().Cycle().State()), 0); // the cycle restarts all the same
    }

    // The start-up succeeds and the obstacle appears later, so this covers the open made when
    // settings are accepted. The old name has to remain in memory and in the title.
    void settingsAcceptedWithUnreadableFileChangesNothing() {
        QVERIFY(Sqlite_Fixture::Create_Current_Database(dbPath(), 0, "x"));
        MainWindow w;
        w.Ciclo_Partenza(1);
        User_Prompt::Clear_Shown();
        // The file is replaced by a directory while the program runs.
        QVERIFY(QFile::remove(dbPath()));
        QVERIFY(QDir().mkdir(dbPath()));
        w.dialog_Settings_User->site_name = "Changed";
        w.Dialog_Settings_User_Accepted();
        QCOMPARE(w.Supervision().Data().settings.values.nome_centrale, QString("Test Site"));
        QCOMPARE(w.windowTitle(), QString("Test Site"));
        QCOMPARE(User_Prompt::Shown().size(), 1);
        QVERIFY(User_Prompt::Shown()[0].startsWith("Corvalenti SS - Dialog_Settings_User_Accepted|"));
        QCOMPARE(int(w.Supervision().Cycle().State()), 0); // the cycle restarts all the same
    }

    // Only the awaited work ends these dialogs: an Escape must not cut the wait (at shutdown that
    // would close the window before the pending samples are written) nor the start-up.
    void escapeEndsNeitherTheWaitNorTheStartUp() {
        Dialog_Attesa_Text wait;
        bool upAfterEscape = false;
        // exec() blocks until the dialog closes, so the key press has to come from a timer inside
        // its event loop. The visibility is noted right after the Escape; a second timer then
        // calls close(), without which exec() would not return.
        QTimer::singleShot(20, &wait, [&] {
            QTest::keyClick(&wait, Qt::Key_Escape);
            upAfterEscape = wait.isVisible();
            QTimer::singleShot(20, &wait, [&] { wait.close(); });
        });
        wait.exec();
        QVERIFY(upAfterEscape);
        QVERIFY(!wait.isVisible());

        Dialog_1_Partenza start;
        // Shown with show() instead of exec(), so the key press and the checks can follow
        // directly. close() must still work, since it is how the program itself ends the dialog.
        start.show();
        QTest::keyClick(&start, Qt::Key_Escape);
        QVERIFY(start.isVisible());
        start.close();
        QVERIFY(!start.isVisible());

        Dialog_Attesa_Update update;
        update.show();
        QTest::keyClick(&update, Qt::Key_Escape);
        QVERIFY(update.isVisible());
        update.close();
    }

    // That the file exists does not mean the first start was completed. With an empty Settings
    // table the question is asked again and all 19 defaults are written, including port 565 and
    // the default admin password.
    void firstStartCutShortIsFinishedAtTheNextStart() {
        // The tables exist but not one settings row: the program was ended at the language question.
        QString error;
        QVERIFY2(Sqlite_Fixture::Exec(
                     dbPath(),
                     "CREATE TABLE Rooms ( ID INTEGER PRIMARY KEY AUTOINCREMENT, NAME TEXT NOT NULL);"
                     "CREATE TABLE Settings ( ID INTEGER PRIMARY KEY AUTOINCREMENT, NAME TEXT NOT "
                     "NULL, VALUE_TEXT_1 TEXT NOT NULL, VALUE_INTEGER_1 INTEGER NOT NULL);",
                     &error),
                 qPrintable(error));
        Language_Answer answer;
        answer.pressWhenShown("pushButton_DEU");
        MainWindow w;
        w.Ciclo_Partenza(1);
        QCOMPARE(answer.shown, 1);
        QCOMPARE(w.Supervision().Data().settings.language_index, 2);
        QCOMPARE(w.Supervision().Data().settings.values.smtp_server_port, 565);
        QCOMPARE(w.windowTitle(), QString("Corvalenti Monitoring System"));
        QVERIFY(Admin_Password::Matches(w.Supervision().Data().settings.values.password_admin, "tvqrx"));
        QCOMPARE(Sqlite_Fixture::Rows(dbPath(), "SELECT COUNT(*) FROM Settings").value(0).value(0),
                 QString("19"));
    }

    // A plain equality test would accept an empty entry against an empty stored password. With
    // nothing stored, no entry may match, the default password included.
    void missingAdminPasswordOpensForNobody() {
        QVERIFY(!Admin_Password::Matches(QString(), QString()));
        QVERIFY(!Admin_Password::Matches(QString(), "tvqrx"));
    }

    void sequenceShowsWindowAndNoAtCloseKeepsRunning() {
        QVERIFY(Sqlite_Fixture::Create_Current_Database(dbPath(), 0, "x"));
        QVERIFY(Sqlite_Fixture::Exec(dbPath(),
                                     "INSERT INTO Rooms (NAME) VALUES ('Only room');"
                                     "INSERT INTO Refrigerator VALUES (1, 'Odd', '', '127.0.0.1', 1, 9, "
                                     "0, 0, 0, 1);"));
        MainWindow w;
        w.dialog_1_Partenza->show();
        // Here the start-up dialog's own timer drives the steps, unlike the tests that call
        // Ciclo_Partenza(1). Wait_For gives it up to 15 seconds until the main window is visible.
        w.dialog_1_Partenza->Timer_Start_Up.start(Clock::Period(250));
        QVERIFY(TestSupport::Wait_For([&] { return w.isVisible(); }, 15000));
        QVERIFY(!w.dialog_1_Partenza->isVisible());
        QVERIFY(w.Supervision().Cycle().Timer()->isActive());
        QVERIFY(w.TREE->topLevelItem(0)->isExpanded());
        // The text of the last step stays in the dialog after it has been hidden, which shows how
        // far the sequence went.
        QCOMPARE(w.dialog_1_Partenza->Testo(), QString("Creating Vector Connection 1"));
        // A model outside 0 to 4 is shown but gets no worker.
        QCOMPARE(w.Supervision().Pool().tcp.worker_count + w.Supervision().Pool().rtu.worker_count +
                     w.Supervision().Pool().probe.worker_count,
                 0);
        // The mail and sound threads do not depend on there being devices to poll: they run
        // although the three worker counts add up to 0.
        QVERIFY(w.Supervision().Mail_Thread()->isRunning());
        QVERIFY(w.thread_SOUND->isRunning());

        User_Prompt::Clear_Shown();
        // The answer is queued first because close() asks its question before it returns. On No it
        // returns false, and the window, the cycle timer with its period and the mail thread must
        // be as they were; job_command 0 shows that the mail worker was not given a stop order.
        User_Prompt::Queue_Answer(QMessageBox::No);
        QVERIFY(!w.close());
        QCOMPARE(User_Prompt::Shown(), (QStringList{"Closing...|Are you sure?\n"}));
        QVERIFY(w.isVisible());
        QVERIFY(w.Supervision().Cycle().Timer()->isActive());
        QCOMPARE(w.Supervision().Cycle().Timer()->interval(), Clock::Period(2000));
        QCOMPARE(w.Supervision().Mail_Worker()->job_command.load(), 0);
        QVERIFY(w.Supervision().Mail_Thread()->isRunning());

        // Yes runs the close path through the cycle and closes the window.
        User_Prompt::Queue_Answer(QMessageBox::Yes);
        // close() returns true just when the window accepts the closing. Mode 1 afterwards shows
        // that the request went through the cycle.
        QVERIFY(w.close());
        QVERIFY(!w.isVisible());
        QCOMPARE(int(w.Supervision().Cycle().Mode()), 1);
    }
};

// Creates a QApplication, which the widgets and modal dialogs used here require.
QTEST_MAIN(Startup_Test)
#include "tst_startup.moc"
