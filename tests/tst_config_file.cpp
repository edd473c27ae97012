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
#include "storage/Config_Messages.h"
#include "storage/Database_Schema.h"
#include "storage/Recording_History.h"
#include "tests/support/Modbus_Peer.h"
#include "tests/support/Sqlite_Fixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/gui/Start_Up_Sequence.h"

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

#include <cerrno>
#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <limits>
#include <memory>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

// A file system that refuses every change of permissions (FAT, exFAT, some shares), for the
// calls Qt makes: while set, chmod and fchmod fail as such a file system fails them.
namespace {
// Off by default, so that the two replacements below pass every call on. One test switches it on
// just around its save.
bool refuseChmod = false;
// RTLD_NEXT looks the name up in the libraries after this program, which finds the C library's
// function. An ordinary lookup would find the replacement below, and that would call itself
// without end.
template <typename Fn> Fn realCall(const char *name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}
} // namespace
// C linkage keeps the plain symbol name, so calls from the Qt libraries are bound to this
// definition in the executable. The real function is looked up once, at the first call, and errno
// is set because callers read the reason from there.
extern "C" int fchmod(int fd, mode_t mode) {
    static const auto real = realCall<int (*)(int, mode_t)>("fchmod");
    if (refuseChmod) {
        errno = EPERM;
        return -1;
    }
    return real(fd, mode);
}
// The same replacement for the form that takes a path. Both are needed, because permissions can be
// changed through an open file or through its name.
extern "C" int chmod(const char *path, mode_t mode) {
    static const auto real = realCall<int (*)(const char *, mode_t)>("chmod");
    if (refuseChmod) {
        errno = EPERM;
        return -1;
    }
    return real(path, mode);
}

namespace {

// The file as the field table describes it, built byte by byte: big-endian, texts as a byte
// count and UTF-16 (0xFFFFFFFF for a null text), floats in 4 bytes, times in milliseconds.
struct Golden {
    QByteArray bytes;
    // One entry for each call of raw(), so ends[n] is where field n + 1 stops and the next one
    // starts. The tests with bad files use these offsets to cut or overwrite a file at an exact
    // field.
    QVector<int> ends; // offset after each field

    // All writers end here. A field made of several pieces must be joined before this call, or it
    // would count as more than one field and shift every later index in `ends`.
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
    // A null text and an empty one differ: null is the marker 0xFFFFFFFF alone, empty is a count
    // of 0. The text "2.6" becomes 00000006 0032 002e 0036, ten bytes.
    void text(const QString &s) {
        if (s.isNull())
            return u32(0xFFFFFFFFu);
        // The count is in bytes and not in characters, hence twice the size. It stays in the same
        // buffer as the characters so that the whole text is one field.
        QByteArray b = be32(quint32(s.size() * 2));
        for (QChar c : s) {
            b += char(c.unicode() >> 8);
            b += char(c.unicode() & 0xFF);
        }
        raw(b);
    }
    void boolean(bool v) { raw(QByteArray(1, v ? 1 : 0)); }
    // Copies the bit pattern and writes it as an integer, which gives the float the same byte
    // order as the other numbers: -15.5 becomes c1780000.
    void f32(float f) {
        quint32 bits;
        std::memcpy(&bits, &f, 4);
        u32(bits);
    }
    // Midnight is 0, so a time that was never set needs its own marker. 06:45 is written as
    // 24300000.
    void time(const QTime &t) { u32(t.isNull() ? 0xFFFFFFFFu : quint32(t.msecsSinceStartOfDay())); }
    // What Save adds after the devices: "SHA-256" as a text, then the hash of every byte before it
    // as a byte array (its length, then its 32 bytes).
    Golden &trailer() {
        // Both this offset and the hash have to be taken before the next text is added, since the
        // hash covers only the bytes in front of the trailer.
        fieldsEnd = bytes.size();
        const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
        text("SHA-256");
        // Length and hash go in as one field, so a trailer adds exactly two entries to `ends`: its
        // name and its hash.
        raw(be32(32) + hash);
        return *this;
    }
    // What version 12 adds after the devices: the text "12", the number of sections, then each
    // section's name (text) and payload (its length, then its bytes).
    Golden &sections(const QVector<QPair<QString, QByteArray>> &named) {
        // The version text comes directly after the last device. A test further down searches for
        // its encoded form to cut a saved file back to the older layout.
        text("12");
        i32(named.size());
        for (const auto &s : named) {
            text(s.first);
            // The payload carries its own byte length, so its end can be found without
            // understanding what is in it.
            raw(be32(quint32(s.second.size())) + s.second);
        }
        return *this;
    }
    // The sections of a site with no operators, no settings beyond the 19 and no alarm rules (each
    // its format 1 and a count of 0) that never stored publishing settings (format 1, one row of
    // the defaults: off, no broker, port 1883, no TLS, no CA file, user, password or site id,
    // prefix "coldstore").
    Golden &emptySections() {
        // Five bytes: the format number 1 in a single byte, then a four-byte count of 0. The
        // publishing section starts the same way but with a count of 1.
        const QByteArray none = QByteArray::fromHex("0100000000");
        // A second Golden serves only as an encoder for the payload; its bytes are used and its
        // field offsets are dropped.
        Golden publishing;
        publishing.raw(QByteArray::fromHex("0100000001"));
        publishing.boolean(false);
        publishing.text("");
        publishing.i32(1883);
        publishing.i32(0);
        for (int i = 0; i < 4; ++i)
            publishing.text("");
        publishing.text("coldstore");
        // The order of the sections is part of the expected bytes, because the saved file is
        // compared as a whole.
        return sections({{"operators", none},
                         {"settings", none},
                         {"alarm rules", none},
                         {"publishing", publishing.bytes}});
    }
    int fieldsEnd = -1; // where the trailer starts
};

// Builds the fields up to the last device and nothing after them, which is the layout of an older
// file. Callers append sections and trailer where they want the newer one, in that order, as the
// trailer hashes what stands before it. The marker can be changed to imitate a file of another
// version.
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
    // The 24th field, so it starts at ends[22]. With two fields per room, the device count that
    // follows the rooms starts at ends[23 + 2 * rooms].
    g.i32(c.rooms.size());
    // The state of a room is live information and is not written; a reader has to supply it.
    for (const Room_Entry &r : c.rooms) {
        g.i32(r.id);
        g.text(r.name);
    }
    g.i32(c.devices.size());
    // Ten fields per device, all of them settings. Readings, status and events have no place in
    // the file.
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
    // Kept for the whole run, so the same password gives the same text on every call. That lets
    // several calls of otherSite() produce equal contents.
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
    c.rooms = {Room_Entry{7, "Freezers", 3}, Room_Entry{9, "Gateway room", 3}};
    // ID 10 also exists in kSite, there as a blood bank with stored history. After a load it must
    // be this device, with none of that history.
    Refrigerator_Record shared = device(10, "Combined", 7, 1, false);
    // Both limits can be held exactly in a float, so they can be compared for equality after a
    // trip through the file.
    shared.high_limit = -15.5f;
    shared.low_limit = -25.25f;
    // An ID the old site does not have. It sits behind a gateway, so its unit address counts, and
    // the tests of bad unit addresses change this device.
    Refrigerator_Record fresh = device(11, "Unit", 9, 3, true);
    fresh.mb_address = 4;
    c.devices = {shared, fresh};
    return c;
}

// Rooms and devices are inserted out of ID order, device 10 before 8. The history tables carry the
// device ID first and month and year last, and both months lie before the fixed test date in March
// 2026.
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

// Leaves out the state of a room, which changes while the program runs, so two results differ only
// when the configuration differs.
QStringList roomTexts(const QVector<Room_Entry> &rooms) {
    QStringList out;
    for (const Room_Entry &r : rooms)
        out << QString("%1:%2").arg(r.id).arg(r.name);
    return out;
}

// Holds the ten settings that the file stores for a device and no readings, so a device polled in
// between still compares equal.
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

// A room is one line and its devices follow, indented by two blanks with their three columns.
// Comparing the lists therefore checks the order and the parent of each device too.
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

// A file that cannot be opened gives an empty array, which cannot be mistaken for a hash, as a
// SHA-256 hash has 32 bytes.
QByteArray fileHash(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Everything a load could touch in memory, as text.
QStringList memoryState(const MainWindow &w) {
    // Taken before and after a load that must fail, and compared as a whole. It covers the pending
    // rebuild and the alarm flag as well, so a refused load may not even ask the cycle for new
    // workers.
    QStringList s = roomTexts(w.Supervision().Data().rooms) +
                    deviceTexts(w.Supervision().Data().registry.devices) + treeTexts(w.TREE);
    const Settings_Values &v = w.Supervision().Data().settings.values;
    s << v.nome_centrale << v.password_admin << v.smtp_password << v.email_1_adress
      << QString::number(w.Supervision().Data().settings.language_index)
      << QString::number(w.Supervision().Data().settings.live.daily_report)
      << w.Supervision().Data().settings.live.report_time_1.toString() << w.windowTitle()
      << QString::number(w.Supervision().Cycle().Rebuild_Pending())
      << QString::number(w.Supervision().Data().status.alarm_active);
    // The events waiting to be stored are included: a refused load must neither drop them nor add
    // a start-up event.
    for (const Refrigerator_Record &d : w.Supervision().Data().registry.devices)
        s << d.event_log.join(";") << d.pending_events.join(";");
    return s;
}

// Opening for writing empties the file first, so a loop can reuse one path for cases of different
// lengths without bytes left from the case before.
bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Answers Qt's own file dialog as a person would: when one is up, notes what it shows, types the
// name and accepts.
struct File_Dialog_Answer {
    // Gets an entry each time a dialog is answered, so a test that compares the whole list also
    // finds out about a second dialog nobody expected.
    QStringList seen; // "title|filters|mode"
    QTimer poll;
    // Has to exist before the call that opens the dialog. That call blocks until the dialog
    // closes, and only the timer, running in the dialog's own event loop, can still act.
    explicit File_Dialog_Answer(const QString &path) {
        QObject::connect(&poll, &QTimer::timeout, [this, path] {
            auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            // A dialog may be active before it is on screen; the next tick, 20 ms later, looks
            // again.
            if (!dlg || !dlg->isVisible())
                return;
            seen << dlg->windowTitle() + "|" + dlg->nameFilters().join(";;") + "|" +
                        (dlg->acceptMode() == QFileDialog::AcceptSave ? "save" : "open");
            // This is the name of the input field in Qt's own file dialog, which a dialog of the
            // desktop would not have.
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

// Every test gets a new temporary folder with its own database file. MainWindow is given no
// database path, so init() makes that folder the current one. The usual course is start() or
// startOnSite(), then a file written by the program or by Golden, then load(), and last a
// comparison of database and memory with what they held before.
class Config_File_Test : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir;
    QString dbPath() const { return dir->filePath("Database_Corvalenti_v3.sqlite"); }
    QString cfgPath() const { return dir->filePath("site.cfg"); }
    // Several expected texts depend on this moment: tables of the current month end in _3_2026,
    // the start-up event begins with 15.3.2026 - 10:20, and the database copy is named
    // 20260315-102000.
    const QDateTime now{QDate(2026, 3, 15), QTime(10, 20)};

    // The program on a real database file, as start-up step 1 leaves it.
    std::unique_ptr<MainWindow> start() {
        // Creates a database only when there is none. A second call within a test therefore opens
        // what the first window left, which is how the tests check that a loaded site survives a
        // restart.
        if (!QFile::exists(dbPath()))
            Sqlite_Fixture::Create_Current_Database(dbPath(), 0, hashOf("secret"));
        // Held by pointer so that a test can destroy one window with reset() before it starts the
        // next on the same file.
        auto w = std::make_unique<MainWindow>();
        w->Costruisci_Interfaccia();
        w->Verifica_Iniziale_DB();
        return w;
    }

    // Returns its window through the parameter because QVERIFY leaves a function with a plain
    // return and so needs a void one. For the same reason a failure here does not stop the caller,
    // which has to ask currentTestFailed() itself.
    void startOnSite(std::unique_ptr<MainWindow> &w) {
        QVERIFY(Sqlite_Fixture::Create_Current_Database(dbPath(), 1, hashOf("secret")));
        QVERIFY(Sqlite_Fixture::Exec(dbPath(), kSite));
        // Must run before the inserts below: the tables of the current month and the event table
        // of device 10 are not in kSite and exist only after a start. With those inserts the site
        // has four rows of history.
        w = start();
        QCOMPARE(w->Supervision().Data().registry.size(), 3);
        // Recorded data of this month, and an event.
        QVERIFY(Sqlite_Fixture::Exec(dbPath(),
                                     "INSERT INTO Temperatura_3_1_3_2026 (DATE, VALUE) VALUES "
                                     "('2026-03-15 09:00:00', 4.0);"
                                     "INSERT INTO Log_Editor_10 (DESCRIPTION) VALUES ('old event');"));
    }

    // The name is queued first because the automatic prompt takes its answer from that queue. With
    // nothing queued it acts as if no name had been chosen.
    void load(MainWindow &w, const QString &path) {
        File_Prompt::Queue_Name(path);
        w.Load_Configuration_MAIN();
    }

    QStringList backups() const { return QDir(dir->path()).entryList({"*.before-load-*"}, QDir::Files); }

    // Compares by content, table by table, and not by file bytes. It suits the tests in which a
    // trigger stops a load halfway and the rows are what has to be unchanged.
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
    // The prompts keep their mode and their record of questions outside the window, so both are
    // set and cleared for each test; otherwise one test would see the boxes of another. Automatic
    // mode keeps a box from waiting for a person.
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
        // The folder has to stop being the current one before it is deleted.
        QDir::setCurrent(QDir::tempPath());
        dir.reset();
        Clock::Reset();
    }

    void savedFileEqualsTheFieldTable() {
        auto w = start();
        const Config_Contents site = otherSite();
        // The site is put straight into memory and not loaded from a file, so this test depends on
        // the writer alone.
        w->Supervision().Data().settings.values = site.settings;
        // The language in use is held beside the stored values, and so are the live report
        // settings below, so each has to be set separately.
        w->Supervision().Data().settings.language_index = site.settings.language_index;
        w->Supervision().Data().settings.live = site.admin;
        w->Supervision().Data().rooms = site.rooms;
        w->Supervision().Data().registry.clear();
        for (const Refrigerator_Record &d : site.devices)
            w->Supervision().Data().registry.append(d, 0);
        // Live values and history are not part of the file.
        w->Supervision().Data().registry[0].last_temp_a = 4.5f;
        w->Supervision().Data().registry[0].event_log << "an event";

        // An older file that allowed everyone to read it is replaced and closed to others.
        QVERIFY(writeFile(cfgPath(), "old"));
        // ReadOther is what must disappear: writing into the existing file would keep it, so the
        // save has to set the permissions anew.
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
        // Compared as hex so that a failure prints readable bytes. Sections come before the
        // trailer, because the hash covers them.
        QCOMPARE(written.toHex(), goldenFile(site).emptySections().trailer().bytes.toHex());
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        // Masks out the owner's rights and expects nothing to be left for group and others. The
        // next check makes sure the owner can still read the file.
        QCOMPARE(QFileInfo(cfgPath()).permissions() & others, QFile::Permissions());
        QVERIFY(QFileInfo(cfgPath()).permissions().testFlag(QFile::ReadOwner));
        // Spot checks of the encodings themselves: marker, a null text, a 4-byte float.
        QCOMPARE(written.left(10).toHex(), QByteArray("000000060032002e0036"));
        // The only null text of this site is the address of the third e-mail.
        QVERIFY(written.contains(QByteArray::fromHex("ffffffff")));
        QVERIFY(written.contains(QByteArray::fromHex("c1780000"))); // -15.5f
    }

    void savedAndLoadedThroughTheFileDialogs() {
        std::unique_ptr<MainWindow> w;
        startOnSite(w);
        if (QTest::currentTestFailed())
            return;
        const QStringList devicesBefore = deviceTexts(w->Supervision().Data().registry.devices);
        // From here on real file dialogs open, and the call that opens one returns only after it
        // has been answered.
        File_Prompt::Set_Automatic(false);
        const QString path = dir->filePath("through the dialog.cfg");
        const QString shown =
            "Save CorvalentiMS Configuration|Corvalenti MS Config File (*.cfg);;All Files (*)|";
        {
            // Each dialog has its own helper in its own block, so the timer of the first is gone
            // before the second dialog opens.
            File_Dialog_Answer answer(path);
            w->Save_configuration_MAIN();
            QCOMPARE(answer.seen, QStringList{shown + "save"});
        }
        QVERIFY(QFile::exists(path));
        // Changed in memory only. A load that did nothing would leave this name in place and fail
        // the comparison at the end.
        w->Supervision().Data().registry[0].name = "changed since";
        {
            File_Dialog_Answer answer(path);
            w->Load_Configuration_MAIN();
            QCOMPARE(answer.seen, QStringList{shown + "open"});
        }
        QCOMPARE(User_Prompt::Shown(), QStringList());
        QCOMPARE(deviceTexts(w->Supervision().Data().registry.devices), devicesBefore);
    }

    // As the administrator does it: settings, admin password, Save cfg File, Load cfg File, each
    // through its question and Qt's file dialog, while the device simulator is being polled.
    void siteKeepsWorkingAfterSaveAndLoadFromTheAdminSettings() {
        // The simulated readings lie within their limits, 4.2 between 2 and 8 here and -10 between
        // -20 and 0 for the probe, so a polled device reaches the normal status that the test
        // waits for.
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
        // Port 0 lets the system choose a free port. The number it chose is handed to the program
        // next, before anything is polled.
        QVERIFY2(sim.Start(TestSupport::Source_Dir() + "/tools/device_simulator.py",
                           {"--config", "{config}", "--log", "{log}", "--port", "0"},
                           QJsonDocument(QJsonObject{{"devices", QJsonArray{fridge, probe}}}).toJson()),
                 qPrintable(sim.Error_Text()));
        Modbus_Port::Set(sim.port());
        // Drops the fixed time set by init(), as polling needs a clock that moves. The periods are
        // then scaled down so that several rounds fit into the waiting times below.
        Clock::Reset();
        Clock::Set_Period_Scale(0.03);
        // The password goes in as clear text, the same one that is typed into the password dialog
        // later.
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
        // The size is tested first, because the load replaces the registry while this condition is
        // being polled and the two positions must exist before they are read.
        const auto polled = [&w] {
            return w.Supervision().Data().registry.size() == 2 &&
                   w.Supervision().Data().registry[0].status == STATE_NORMAL &&
                   w.Supervision().Data().registry[1].status == STATE_NORMAL;
        };
        QVERIFY2(TestSupport::Wait_For(polled, 30000),
                 qPrintable(QString("%1 %2")
                                .arg(w.Supervision().Data().registry[0].status)
                                .arg(w.Supervision().Data().registry[1].status)));
        const QStringList devicesBefore = deviceTexts(w.Supervision().Data().registry.devices);
        const QStringList roomsBefore = roomTexts(w.Supervision().Data().rooms);
        // Reads rooms and devices from the database itself, so the comparison at the end does not
        // rest on what memory says.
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
        // The click is queued and not made directly. Several of these buttons open another modal
        // dialog, and a direct click would run it inside the timer's handler, which has to return
        // before it can answer the next one.
        const auto press = [](QPushButton *b) {
            QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);
        };
        QObject::connect(&person, &QTimer::timeout, [&] {
            QWidget *top = QApplication::activeModalWidget();
            // A dialog stays up for some ticks after its answer, and the property keeps it from
            // being answered twice. The admin settings are left unmarked on purpose, since they
            // are used once to save and once to load.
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
                // Two flags carry the order: the first visit saves, the second loads the file just
                // written. After that the dialog gets no more clicks and the test waits for the
                // load to close it.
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
        // Compared with the count after the load. More requests for the probe show that polling
        // went on, which an unchanged status alone would not prove.
        const int requestsBefore = sim.Requests("127.0.0.82").size();
        // Queued because the slot opens a modal dialog; the call returns at once and the waiting
        // below runs the event loop.
        QMetaObject::invokeMethod(&w, "Setting_Gear_Premuto", Qt::QueuedConnection);

        // The load closes the admin settings; the cycle rebuilds the workers and polls again.
        QVERIFY(
            TestSupport::Wait_For([&] { return loaded && !w.dialog_Settings_Admin->isVisible(); }, 60000));
        // The status is not enough here: both devices must also have chart points, so a reading
        // has to have reached the records that are in place after the load.
        QVERIFY(TestSupport::Wait_For(
            [&] {
                return polled() && !w.Supervision().Data().registry[0].chart_temp_a.isEmpty() &&
                       !w.Supervision().Data().registry[1].chart_temp_a.isEmpty();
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
                         "configuration and all data will be lost.\nIt replaces 1 rooms and 2 devices and "
                         "erases 0 stored rows of history. A copy of the database is kept beside it before "
                         "anything changes.\nDo you want to continue?"}));
        QVERIFY(sim.Requests("127.0.0.82").size() > requestsBefore);
        QCOMPARE(deviceTexts(w.Supervision().Data().registry.devices), devicesBefore);
        QCOMPARE(roomTexts(w.Supervision().Data().rooms), roomsBefore);
        QCOMPARE(fixedRows(), rowsBefore);
        // The loaded site starts its events afresh; closing the admin settings resumes monitoring.
        QCOMPARE(w.Supervision().Data().registry[0].event_log.size(), 2);
        QVERIFY(w.Supervision().Data().registry[0].event_log[0].endsWith(" - Start UP Monitoring"));
        QVERIFY(
            w.Supervision().Data().registry[0].event_log[1].contains(" - Monitoring resumed (paused since "));
        QVERIFY(w.close());
        QVERIFY(TestSupport::Wait_For([&] { return !w.isVisible(); }, 30000));
    }

    // The folder in the path does not exist, so opening the file fails. The box must hold
    // something after its title, and no file may appear.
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
        // The queue is empty by now, so both calls get no name and must return without a box.
        w->Save_configuration_MAIN();
        w->Load_Configuration_MAIN();
        QCOMPARE(User_Prompt::Shown(), QStringList());
    }

    void saveThenLoadKeepsTheSiteAndDropsItsHistory() {
        std::unique_ptr<MainWindow> w;
        startOnSite(w);
        if (QTest::currentTestFailed())
            return;
        const QStringList roomsBefore = roomTexts(w->Supervision().Data().rooms);
        const QStringList devicesBefore = deviceTexts(w->Supervision().Data().registry.devices);
        const QStringList treeBefore = treeTexts(w->TREE);
        // Reads the settings without any sorting of its own and compares the list as a whole, so a
        // missing or an added key would show as well.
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

        QCOMPARE(roomTexts(w->Supervision().Data().rooms), roomsBefore);
        QCOMPARE(deviceTexts(w->Supervision().Data().registry.devices), devicesBefore);
        QCOMPARE(treeTexts(w->TREE), treeBefore);
        QCOMPARE(fixedRows(), fixedRowsBefore);
        QCOMPARE(settingsRows(), settingsBefore);
        // The registry has been replaced, so the workers that poll the old devices have to be
        // built anew by the cycle.
        QVERIFY(w->Supervision().Cycle().Rebuild_Pending());

        // Every stored measurement and event of those IDs is gone; this month's tables and the
        // event tables are there again, empty; each event log starts with one start-up event.
        const QStringList tables = Sqlite_Fixture::Tables(dbPath());
        // Tables of earlier months are dropped altogether, while those of the current month are
        // created again, as the two counts of 0 show.
        QVERIFY(!tables.contains("Temperatura_3_1_1_2026"));
        QVERIFY(!tables.contains("Temperatura_10_2_2_2026"));
        QCOMPARE(Sqlite_Fixture::Rows(dbPath(), "SELECT COUNT(*) FROM Temperatura_3_1_3_2026"),
                 QList<QStringList>{{"0"}});
        QCOMPARE(Sqlite_Fixture::Rows(dbPath(), "SELECT COUNT(*) FROM Log_Editor_10"),
                 QList<QStringList>{{"0"}});
        // Computed once with the fixed time and also spelled out, so the comparison with the logs
        // below cannot pass with a wrong format.
        const QString startUp = Recording_History::Start_Up_Event(now);
        QCOMPARE(startUp, QString("15.3.2026 - 10:20 - Start UP Monitoring"));
        for (const Refrigerator_Record &d : w->Supervision().Data().registry.devices) {
            // The one event stands in the log and still waits to be stored, which is why the event
            // table was found empty above.
            QCOMPARE(d.event_log, QStringList{startUp});
            QCOMPARE(d.pending_events, QStringList{startUp});
        }
        // These two lists run beside the device list by position, so they must have its length
        // after every load.
        QCOMPARE(w->Supervision().Data().registry.device_seen.size(), 3);
        QCOMPARE(w->Supervision().Data().registry.device_last_contact.size(), 3);

        // The next start reads the same site, the blood bank's door alarm still off.
        w.reset();
        auto again = start();
        QCOMPARE(roomTexts(again->Supervision().Data().rooms), roomsBefore);
        QCOMPARE(deviceTexts(again->Supervision().Data().registry.devices), devicesBefore);
        // Device 10 was inserted before 8 and still comes last, at position 2. It is the one
        // device of the site whose door alarm is off.
        QCOMPARE(again->Supervision().Data().registry[2].id, 10);
        QVERIFY(!again->Supervision().Data().registry[2].door_alarm_enabled);
        // The file carries the hash of the password, and a restart must still accept the old one.
        QVERIFY(
            Admin_Password::Matches(again->Supervision().Data().settings.values.password_admin, "secret"));
    }

    void loadReplacesTheSiteAndForgetsOldDevicesHistory() {
        std::unique_ptr<MainWindow> w;
        startOnSite(w);
        if (QTest::currentTestFailed())
            return;
        // An alarm of the old site stands.
        w->Supervision().Data().registry[0].status = STATE_ALARM;
        // Recomputes the overall alarm from the status of the devices. It is called by hand
        // because no cycle runs here.
        w->Aggiorna_Stato_Albero();
        QVERIFY(w->Supervision().Data().status.alarm_active);
        const Config_Contents site = otherSite();
        // No sections and no trailer: the layout of an older file is enough to replace a site.
        QVERIFY(writeFile(cfgPath(), goldenFile(site).bytes));
        load(*w, cfgPath());
        QCOMPARE(User_Prompt::Shown(), QStringList());
        QVERIFY(!w->Supervision().Data().status.alarm_active);
        // Nothing has been polled yet on the new site, so its rooms start as not connected and do
        // not inherit the old alarm.
        QCOMPARE(w->Supervision().Data().rooms[0].state, int(STATE_NOT_CONNECTED));

        QCOMPARE(Sqlite_Fixture::Rows(dbPath(), "SELECT * FROM Rooms"),
                 (QList<QStringList>{{"7", "Freezers"}, {"9", "Gateway room"}}));
        // The low limit of -25.25 reads back as -25.3 here, with one decimal.
        QCOMPARE(Sqlite_Fixture::Rows(dbPath(), "SELECT * FROM Refrigerator"),
                 (QList<QStringList>{
                     {"10", "Combined", "about Combined", "127.0.0.10", "7", "1", "0", "-15.5", "-25.3", "0"},
                     {"11", "Unit", "about Unit", "127.0.0.11", "9", "3", "4", "0.0", "0.0", "1"}}));
        // Device 3 and 8 are gone with all their tables, 10 lost its history, 11 has its own.
        const QStringList tables = Sqlite_Fixture::Tables(dbPath());
        // The prefix allows no digits, so only the first number of a name is tested.
        // Temperatura_10_1_3_2026 belongs to device 10 and its 3 for March does not match.
        QCOMPARE(tables.filter(QRegularExpression("^[A-Za-z_]+_(3|8)(_|$)")).join(" "), QString());
        // A combined device has two temperature and two door tables. The list holds no February
        // table, so the history of the blood bank with the same ID is gone.
        QCOMPARE(tables.filter(QRegularExpression("^[A-Za-z_]+_10(_|$)")),
                 (QStringList{"Log_Editor_10", "Porta_10_1_3_2026", "Porta_10_2_3_2026",
                              "Temperatura_10_1_3_2026", "Temperatura_10_2_3_2026"}));
        QCOMPARE(tables.filter(QRegularExpression("^[A-Za-z_]+_11(_|$)")),
                 (QStringList{"Log_Editor_11", "Porta_11_1_3_2026", "Temperatura_11_1_3_2026"}));

        // A missing key gives an empty list through value(0), so the comparison fails with a
        // readable message and no index is out of range.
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
        // The text holds the hour and the number tells whether that report is switched on: the
        // first time is on, the second is kept but off.
        QCOMPARE(setting("SEND_DAILY_TIME1"), (QStringList{"06:45", "1"}));
        QCOMPARE(setting("SEND_DAILY_TIME2"), (QStringList{"21:00", "0"}));
        QCOMPARE(setting("PASSWORD_ADMIN").value(0), site.settings.password_admin);

        // Memory, tree and title follow.
        QCOMPARE(ids(w->Supervision().Data().registry), (QStringList{"10", "11"}));
        QCOMPARE(w->Supervision().Data().registry[1].name, QString("Unit"));
        // Maps the ID of a room to its position in the list, and has to be rebuilt whenever the
        // rooms are replaced.
        QCOMPARE(w->Supervision().Data().room_positions, (QHash<qint32, int>{{7, 0}, {9, 1}}));
        QCOMPARE(treeTexts(w->TREE), (QStringList{"Freezers", "  Combined|about Combined|COMBINED",
                                                  "Gateway room", "  Unit|about Unit|RTU"}));
        QCOMPARE(w->windowTitle(), QString::fromUtf8("Kühlhaus Süd"));
        QCOMPARE(w->Supervision().Data().settings.language_index, 2);
        QCOMPARE(w->TREE->headerItem()->text(1), QString("Beschreibung"));
        QVERIFY(w->Supervision().Data().settings.live.send_offline_email);
        QCOMPARE(w->Supervision().Data().settings.live.report_time_1, QTime(6, 45));
        QCOMPARE(w->Supervision().Data().settings.values.email_3_adress, QString(""));
    }

    void passwordFromTheFileNeverLocksOut_data() {
        // What the file holds and which password must open the settings afterwards. The clear text
        // is hashed by the load, a hash is taken over as it is, and an empty entry leaves the
        // password of the old site.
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
        // Whatever form the file used, the database holds a hash, and memory must hold the same
        // text.
        QVERIFY(Admin_Password::Is_Hashed(stored));
        QCOMPARE(w->Supervision().Data().settings.values.password_admin, stored);
        if (Admin_Password::Is_Hashed(inFile))
            QCOMPARE(stored, inFile);

        // The user settings' way to the admin settings opens with that password only.
        QObject::disconnect(w->dialog_Settings_User, &Dialog_Settings_User::Go_to_Admin_Settings, w.get(),
                            nullptr);
        // The window's own slot has just been disconnected, so a correct password is counted here
        // and does not open the modal admin settings, which would block the test.
        QSignalSpy toAdmin(w->dialog_Settings_User, &Dialog_Settings_User::Go_to_Admin_Settings);
        QVector<int> opened;
        // The count adds up over both attempts: still 0 after the wrong password, 1 after the
        // right one.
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
        // Only rooms and devices are removed, the settings stay valid. A count of 0 is a proper
        // value and not damage.
        Config_Contents empty = otherSite();
        empty.rooms.clear();
        empty.devices.clear();
        QVERIFY(writeFile(cfgPath(), goldenFile(empty).bytes));
        load(*w, cfgPath());
        QCOMPARE(User_Prompt::Shown(), QStringList());
        QCOMPARE(Sqlite_Fixture::Rows(dbPath(), "SELECT COUNT(*) FROM Rooms"), QList<QStringList>{{"0"}});
        QCOMPARE(Sqlite_Fixture::Rows(dbPath(), "SELECT COUNT(*) FROM Refrigerator"),
                 QList<QStringList>{{"0"}});
        // The fixed tables remain and every table that belonged to a device is gone, those of the
        // current month included.
        QCOMPARE(Sqlite_Fixture::Tables(dbPath()),
                 (QStringList{"Alarm_Log", "Alarm_Rules", "Audit_Trail", "Operators", "Refrigerator", "Rooms",
                              "Settings", "Sign_In_Tally"}));
        QVERIFY(w->Supervision().Data().rooms.isEmpty());
        QVERIFY(w->Supervision().Data().room_positions.isEmpty());
        QVERIFY(w->Supervision().Data().registry.isEmpty());
        QVERIFY(w->Supervision().Data().registry.device_seen.isEmpty());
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
        // Both texts are compared as beginnings, because the box for a damaged file goes on with
        // the particular reason.
        const QString version = "Error|This File has been Created by a different version of the program!";
        const QString damaged = "Error|This File is damaged";
        const Config_Contents site = otherSite();
        Golden good = goldenFile(site);
        // Adds the two trailer fields, so the cuts below also fall between the fields and the
        // hash.
        good.trailer();
        // The marker has to match exactly, a blank at its end included. An empty file has no
        // marker at all and counts as damaged, not as another version.
        QVector<Case> cases{{"marker 2.5", goldenFile(site, "2.5").bytes, version},
                            {"marker with a blank", goldenFile(site, "2.6 ").bytes, version},
                            {"empty file", QByteArray(), damaged}};
        // Cut after every field but the last, except where a file without trailer ends.
        for (int end : good.ends.mid(0, good.ends.size() - 1)) {
            // A cut exactly here leaves a complete older file without a trailer, which loads, so
            // it is no case for this test.
            if (end != good.fieldsEnd)
                cases.append({QString("cut at %1").arg(end), good.bytes.left(end), damaged});
        }
        // Three bytes before the end of the site name is one and a half characters, so the cut
        // goes through the middle of a UTF-16 unit.
        cases.append({"cut inside a text", good.bytes.left(good.ends[1] - 3), damaged});
        // The length of the site name starts where the marker ends. Seven bytes cannot be a whole
        // number of two-byte characters.
        cases.append(
            {"odd text length", QByteArray(good.bytes).replace(good.ends[0], 4, Golden::be32(7)), damaged});
        // Written without a trailer, so no checksum is involved and the repeated ID itself has to
        // be noticed.
        Config_Contents twice = site;
        twice.rooms[1].id = twice.rooms[0].id;
        cases.append({"room ID twice", goldenFile(twice).bytes, damaged});
        twice = site;
        twice.devices[1].id = twice.devices[0].id;
        cases.append({"device ID twice", goldenFile(twice).bytes, damaged});
        // The room count starts where field 23 ends, the device count right after the rooms.
        const int roomCount = good.ends[22];
        // 23 points behind the room count and each room adds two fields: with two rooms the device
        // count starts at ends[27].
        const int deviceCount = good.ends[23 + 2 * site.rooms.size()];
        const auto withCount = [&good](int at, quint32 count) {
            return QByteArray(good.bytes).replace(at, 4, Golden::be32(count));
        };
        cases.append({"negative room count", withCount(roomCount, quint32(-1)), damaged});
        // A count far beyond the size of the file must end in a refusal and not in room being
        // reserved for that many entries.
        cases.append({"room count beyond the file", withCount(roomCount, 100000000), damaged});
        cases.append({"negative device count", withCount(deviceCount, quint32(-5)), damaged});
        // Three devices are announced and two are there, so the reader meets the bytes of the
        // trailer where a device should be.
        cases.append({"device count one too many", withCount(deviceCount, 3), damaged});
        cases.append({"device count beyond the file", withCount(deviceCount, 0x7FFFFFFF), damaged});

        std::unique_ptr<MainWindow> w;
        startOnSite(w);
        if (QTest::currentTestFailed())
            return;
        w->Supervision().Data().settings.language_index = 0; // the boxes in English
        const QStringList memoryBefore = memoryState(*w);
        // The whole file is hashed, so even a write that puts the same values back would count as
        // a change if it altered a byte.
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
        // Taken before the call, as a file that is not there must leave no more trace in memory
        // than a damaged one.
        const QStringList memoryBefore = memoryState(*w);
        load(*w, dir->filePath("no-such.cfg"));
        QCOMPARE(User_Prompt::Shown().size(), 1);
        QVERIFY(User_Prompt::Shown()[0].startsWith("Unable to open file|"));
        QCOMPARE(memoryState(*w), memoryBefore);
    }

    // A database that refuses the new rows: the warning box, and the old site stays everywhere,
    // with its history.
    void databaseFailureChangesNothing_data() {
        // The first column replaces the database file by something that cannot be opened, the
        // second names the statement a trigger refuses. The rows put the refusal at different
        // steps of the load, so work done before it has to be undone.
        QTest::addColumn<bool>("cannotOpen");
        QTest::addColumn<QString>("refused");
        QTest::newRow("a refused row") << false << "BEFORE INSERT ON Refrigerator";
        // The site name is the first statement of the load: nothing after it may land either.
        QTest::newRow("a refused settings row")
            << false << "BEFORE UPDATE ON Settings WHEN NEW.NAME = 'NOME_CENTRALE'";
        QTest::newRow("a refused report time")
            << false << "BEFORE UPDATE ON Settings WHEN NEW.NAME = 'SEND_DAILY_TIME2'";
        QTest::newRow("a file that cannot be opened") << true << "BEFORE INSERT ON Refrigerator";
    }
    void databaseFailureChangesNothing() {
        QFETCH(bool, cannotOpen);
        QFETCH(QString, refused);
        std::unique_ptr<MainWindow> w;
        startOnSite(w);
        if (QTest::currentTestFailed())
            return;
        // The trigger aborts the matching statement with a known text, which the box must pass on
        // to the user.
        QVERIFY(
            Sqlite_Fixture::Exec(dbPath(), "CREATE TRIGGER refuse " + refused +
                                               " BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;"));
        const QStringList memoryBefore = memoryState(*w);
        // Taken after the trigger is in place, so the trigger itself is no difference later.
        const QStringList dbBefore = databaseDump();
        const QString aside = dir->filePath("aside.sqlite");
        if (cannotOpen) {
            // A folder under the name of the database cannot be opened by SQLite, not even by
            // root, whom file permissions would not stop.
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
        // The real file has to be back in its place before its contents are dumped, since
        // databaseDump() opens it by that path.
        if (cannotOpen) {
            QVERIFY(QDir().rmdir(dbPath()));
            QVERIFY(QFile::rename(aside, dbPath()));
        }
        QCOMPARE(databaseDump(), dbBefore);
        QVERIFY(Sqlite_Fixture::Tables(dbPath()).contains("Temperatura_3_1_1_2026"));
    }

    // Files that read well but hold values the program cannot run with, and files too big to be
    // read at all: each refused naming what is wrong, with the database byte for byte as it was,
    // no copy of it made, and memory untouched.
    void hostileFileIsRefusedNamingTheFirstBadField() {
        struct Case {
            QString name;
            QByteArray bytes;
            QString box;
        };
        // Builds the full text of the box, so each case states exactly which field is named and
        // with which value.
        const auto value = [](const QString &field) {
            return "Error|This File holds a value the program cannot use (" + field +
                   "): nothing has been loaded.";
        };
        const auto damaged = [](const QString &why) {
            return "Error|This File is damaged (" + why + "): nothing has been loaded.";
        };
        const Config_Contents site = otherSite();
        // The trailer is computed after the change, so the checksum is right and only the value
        // itself can be the reason for the refusal.
        const auto file = [](const Config_Contents &c) { return goldenFile(c).trailer().bytes; };
        QVector<Case> cases;
        // Every case starts from a new copy of the same good site with one change, so the field
        // named in the box can only be the changed one.
        const auto add = [&](const QString &name, const std::function<void(Config_Contents &)> &change,
                             const QString &box) {
            Config_Contents c = site;
            change(c);
            cases.append({name, file(c), box});
        };
        // Device IDs name tables and get a successor.
        for (qint32 id : {-1, 0, 2147483647})
            add(
                QString("device ID %1").arg(id), [id](Config_Contents &c) { c.devices[0].id = id; },
                value(QString("Device 1 \"Combined\": ID (%1)").arg(id)));
        // The box counts rooms and devices from 1, so position 0 is called Room 1.
        add(
            "room ID -1", [](Config_Contents &c) { c.rooms[0].id = -1; },
            value("Room 1 \"Freezers\": ID (-1)"));
        // Language, model, gateway unit, room.
        for (int language : {3, -1, 7})
            add(
                QString("language %1").arg(language),
                [language](Config_Contents &c) { c.settings.language_index = language; },
                value(QString("Language (%1)").arg(language)));
        // The values next to the accepted range of 0 to 4 on both sides.
        for (int model : {5, -1})
            add(
                QString("model %1").arg(model), [model](Config_Contents &c) { c.devices[0].model = model; },
                value(QString("Device 1 \"Combined\": Model (%1)").arg(model)));
        // Only the second device is changed, the one behind the gateway. Modbus units run from 1
        // to 247, so 0 and 248 are the nearest bad values, and 247 is shown to load at the end.
        for (int unit : {300, 0, 248})
            add(
                QString("unit %1").arg(unit), [unit](Config_Contents &c) { c.devices[1].mb_address = unit; },
                value(QString("Device 2 \"Unit\": MB Address (%1)").arg(unit)));
        // No room of this file has the ID 99. The rooms of the site in the database do not count,
        // as the load replaces them.
        add(
            "room that does not exist", [](Config_Contents &c) { c.devices[1].room_id = 99; },
            value("Device 2 \"Unit\": Room ID (99)"));
        // Mail settings.
        for (int port : {68265, 0, -25})
            add(
                QString("port %1").arg(port),
                [port](Config_Contents &c) { c.settings.smtp_server_port = port; },
                value(QString("SMTP Server Port (%1)").arg(port)));
        add(
            "connection type 3", [](Config_Contents &c) { c.settings.smtp_type_connection = 3; },
            value("SMTP Connection Type (3)"));
        // SMTP commands end with a line break, so the rest of such an address would be sent as a
        // command of its own.
        add(
            "recipient with a line break",
            [](Config_Contents &c) {
                c.settings.email_2_adress = "a@example.org\r\nRCPT TO:<b@example.org>";
            },
            value("E-Mail 2"));
        // An address stands between angle brackets in an SMTP command, and a bracket inside the
        // text would close it early.
        add(
            "user with an angle bracket", [](Config_Contents &c) { c.settings.smtp_user_name = "site>"; },
            value("SMTP User Name"));
        // Device fields as the device dialogs check them.
        for (const QString &ip : {QString("127.0.0"), QString("1.2.3.4.5"), QString("0x7f.0.0.1"), QString()})
            add(
                "IP '" + ip + "'", [ip](Config_Contents &c) { c.devices[0].ip_address = ip; },
                value("Device 1 \"Combined\": IP Address"));
        // Two blanks count as no name. The box then gives only the number of the device, as there
        // is no name to quote.
        add(
            "blank device name", [](Config_Contents &c) { c.devices[0].name = "  "; },
            value("Device 1: Name"));
        add(
            "empty room name", [](Config_Contents &c) { c.rooms[1].name = ""; }, value("Room 2: Name"));
        add(
            "site name with a line break",
            [](Config_Contents &c) { c.settings.nome_centrale = "Site\r\nBcc: someone@example.org"; },
            value("Site Name"));
        add(
            "room name with a line break", [](Config_Contents &c) { c.rooms[1].name = "Gateway\nroom"; },
            value("Room 2: Name"));
        add(
            "description with a tab", [](Config_Contents &c) { c.devices[0].description = "a\tb"; },
            value("Device 1 \"Combined\": Description"));
        add(
            "empty description", [](Config_Contents &c) { c.devices[1].description = ""; },
            value("Device 2 \"Unit\": Description"));
        // The device is made a probe first, since that model uses these limits as its range. -30
        // now lies below the low limit of -25.25.
        add(
            "probe high below low",
            [](Config_Contents &c) {
                c.devices[0].model = MODEL_PROBE;
                c.devices[0].high_limit = -30;
            },
            value("Device 1 \"Combined\": High and Low Limit (-30 / -25.25)"));
        // Equal limits would leave no allowed range, so high has to be strictly above low.
        add(
            "probe high equal to low",
            [](Config_Contents &c) {
                c.devices[0].model = MODEL_PROBE;
                c.devices[0].high_limit = c.devices[0].low_limit;
            },
            value("Device 1 \"Combined\": High and Low Limit (-25.25 / -25.25)"));
        // A comparison with a NaN is false whichever way it is asked, so testing high against low
        // would let it through. The device here is no probe, which shows that limits must be
        // finite for other models too.
        add(
            "limit not a number",
            [](Config_Contents &c) { c.devices[1].high_limit = std::numeric_limits<float>::quiet_NaN(); },
            value("Device 2 \"Unit\": High and Low Limit (nan / 0)"));
        add(
            "infinite limit",
            [](Config_Contents &c) { c.devices[1].low_limit = -std::numeric_limits<float>::infinity(); },
            value("Device 2 \"Unit\": High and Low Limit (0 / -inf)"));
        // Admin password hashes that would hang the next login or lock everyone out.
        const QStringList parts = hashOf("from-file").split('$');
        // Four broken forms: a second part of 2000000000, two empty last parts, a last part of ###
        // and a last part replaced by the third one. Each begins like a real hash and must not be
        // taken for a clear-text password either.
        for (const QString &hash :
             {QString("pbkdf2-sha256$2000000000$%1$%2").arg(parts[2], parts[3]), QString("pbkdf2-sha256$1$$"),
              QString("pbkdf2-sha256$1000$%1$###").arg(parts[2]),
              QString("pbkdf2-sha256$1000$%1$%2").arg(parts[2], parts[2])})
            add(
                "hash " + hash.left(30), [hash](Config_Contents &c) { c.settings.password_admin = hash; },
                value("Admin Password"));
        // Bytes that belong to no field.
        cases.append({"bytes after the devices", goldenFile(site).bytes + "junk",
                      damaged("unknown data after the device list")});
        // One zero byte after a complete and correct trailer is already too much: the file must
        // end where the trailer ends.
        cases.append({"bytes after the trailer", file(site) + QByteArray(1, '\0'),
                      damaged("unknown data after the device list")});
        // Sizes, refused before the rest is read.
        Config_Contents many = site;
        // Two rooms are there already, so 9999 more make 10001, one above the limit. IDs from 100
        // up keep clear of 7 and 9; a repeated ID would be a second reason for refusal.
        for (int i = 0; i < 10001 - 2; ++i)
            many.rooms.append(Room_Entry{100 + i, "r", 3});
        cases.append({"10001 rooms", file(many), damaged("more than 10000 rooms (10001)")});
        many = site;
        for (int i = 0; i < 10001 - 2; ++i) {
            Refrigerator_Record d = site.devices[0];
            d.id = 100 + i;
            many.devices.append(d);
        }
        cases.append({"10001 devices", file(many), damaged("more than 10000 devices (10001)")});
        // One character more than the 10000 allowed, which are shown to load at the end of this
        // test.
        add(
            "site name of 10001 characters",
            [](Config_Contents &c) { c.settings.nome_centrale.fill('x', 10001); },
            damaged("a text longer than 10000 characters"));
        add(
            "device description of 10001 characters",
            [](Config_Contents &c) { c.devices[1].description.fill('x', 10001); },
            damaged("a text longer than 10000 characters"));

        std::unique_ptr<MainWindow> w;
        startOnSite(w);
        if (QTest::currentTestFailed())
            return;
        w->Supervision().Data().settings.language_index = 0; // the boxes in English
        const QStringList memoryBefore = memoryState(*w);
        const QByteArray dbBefore = fileHash(dbPath());
        for (const Case &c : cases) {
            User_Prompt::Clear_Shown();
            QVERIFY(writeFile(cfgPath(), c.bytes));
            load(*w, cfgPath());
            // The whole list is compared, so exactly one box with exactly this text may appear.
            QVERIFY2(User_Prompt::Shown() == QStringList{c.box},
                     qPrintable(c.name + ": " + User_Prompt::Shown().join(" / ")));
            QVERIFY2(memoryState(*w) == memoryBefore, qPrintable(c.name));
            QVERIFY2(fileHash(dbPath()) == dbBefore, qPrintable(c.name));
            // The check of the contents has to come before the copy of the database, or every
            // refused file would leave one behind.
            QVERIFY2(backups().isEmpty(), qPrintable(c.name));
        }
        // The limits themselves are allowed: a file at them loads.
        Config_Contents atLimits = site;
        atLimits.settings.nome_centrale.fill('x', 10000);
        atLimits.devices[1].mb_address = 247;
        // The largest 32-bit number less one, the highest ID that still has a successor.
        atLimits.devices[0].id = 2147483646;
        QVERIFY(writeFile(cfgPath(), file(atLimits)));
        User_Prompt::Clear_Shown();
        load(*w, cfgPath());
        QCOMPARE(User_Prompt::Shown(), QStringList());
        QCOMPARE(w->Supervision().Data().settings.values.nome_centrale.size(), 10000);
        QCOMPARE(ids(w->Supervision().Data().registry), (QStringList{"2147483646", "11"}));
    }

    // What Save writes carries a checksum: one flipped byte in a name is refused, while a file
    // saved before the checksum existed still loads.
    void damagedFileIsRefusedAndOlderFilesStillLoad() {
        std::unique_ptr<MainWindow> w;
        startOnSite(w);
        if (QTest::currentTestFailed())
            return;
        w->Supervision().Data().settings.language_index = 0;
        File_Prompt::Queue_Name(cfgPath());
        w->Save_configuration_MAIN();
        QFile f(cfgPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray saved = f.readAll();
        f.close();
        // "Blood" becomes "Clood".
        const QByteArray blood = QByteArray::fromHex("0042006c006f006f0064");
        // Searched in the encoded form, two bytes per character, because the name does not appear
        // in the file as plain ASCII.
        const int at = saved.indexOf(blood);
        QVERIFY(at > 0);
        QByteArray flipped = saved;
        // The character at `at` is 0042 and its low byte comes second. Making it 43 gives another
        // valid name, so only the checksum can tell that the file was damaged.
        flipped[at + 1] = 'C';
        const QStringList memoryBefore = memoryState(*w);
        const QByteArray dbBefore = fileHash(dbPath());
        QVERIFY(writeFile(cfgPath(), flipped));
        load(*w, cfgPath());
        QCOMPARE(User_Prompt::Shown(),
                 QStringList{"Error|This File is damaged (its checksum does not match its contents): nothing "
                             "has been loaded."});
        QCOMPARE(memoryState(*w), memoryBefore);
        QCOMPARE(fileHash(dbPath()), dbBefore);

        // The same file without its sections and trailer, as an older version saved it.
        User_Prompt::Clear_Shown();
        // The last occurrence is used, since the same bytes could stand in an earlier text.
        // Everything from here on is sections and trailer.
        const int sections = saved.lastIndexOf(QByteArray::fromHex("0000000400310032")); // the text "12"
        QVERIFY(sections > at);
        QVERIFY(writeFile(cfgPath(), saved.left(sections)));
        // Changed so that the load has something to restore; without it an ignored file would pass
        // as well.
        w->Supervision().Data().registry[0].name = "changed since";
        load(*w, cfgPath());
        QCOMPARE(User_Prompt::Shown(), QStringList());
        QCOMPARE(w->Supervision().Data().registry[0].name, QString("Fridge"));
    }

    // Before a load the question names what goes; the load keeps the database as it was beside it,
    // private to its owner, before changing anything.
    void loadAsksWhatGoesAndKeepsACopyOfTheDatabase() {
        std::unique_ptr<MainWindow> w;
        startOnSite(w);
        if (QTest::currentTestFailed())
            return;
        w->dialog_Settings_Admin->Prepara_Dialogo(w->Supervision().Data().settings.values, 0);
        // Queued before the click, as the question is asked while the click is being handled.
        // After a No the signal that starts the load must not be sent.
        User_Prompt::Queue_Answer(QMessageBox::No);
        QSignalSpy loads(w->dialog_Settings_Admin, &Dialog_Settings_Admin::Load_Configuration_Admin);
        w->dialog_Settings_Admin->pushButton_Load_config->click();
        QCOMPARE(loads.count(), 0);
        // Four rows: two months of history of device 3, one of device 10, an event of device 10.
        QCOMPARE(
            User_Prompt::Shown(),
            QStringList{"Load Configuration File?|Loading a configuration file will erase the current "
                        "configuration and all data will be lost.\nIt replaces 2 rooms and 3 devices and "
                        "erases 4 stored rows of history. A copy of the database is kept beside it before "
                        "anything changes.\nDo you want to continue?"});

        User_Prompt::Clear_Shown();
        // Hashed right before the load, so the copy can be compared byte for byte with the
        // database as it was.
        const QByteArray dbBefore = fileHash(dbPath());
        QVERIFY(writeFile(cfgPath(), goldenFile(otherSite()).trailer().bytes));
        load(*w, cfgPath());
        QCOMPARE(User_Prompt::Shown(), QStringList());
        // The name is that of the database with the fixed test time added.
        QCOMPARE(backups(), QStringList{"Database_Corvalenti_v3.sqlite.before-load-20260315-102000"});
        const QString copy = dir->filePath(backups().value(0));
        QCOMPARE(fileHash(copy), dbBefore);
        // The two User flags describe the rights of whoever runs the test and are masked out,
        // which leaves owner, group and others to compare.
        QCOMPARE(QFileInfo(copy).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
        // The January table was dropped by the load, and the copy still has it with its one row.
        QCOMPARE(Sqlite_Fixture::Rows(copy, "SELECT COUNT(*) FROM Temperatura_3_1_1_2026"),
                 QList<QStringList>{{"1"}});
        QVERIFY(fileHash(dbPath()) != dbBefore);
    }

    // A report time never set (0xFFFFFFFF, as a site upgraded without keys 18 and 19 saves it) is
    // stored as its default with the rest of the file, and memory holds what the database holds.
    void nullReportTimeIsStoredAsItsDefault() {
        std::unique_ptr<MainWindow> w;
        startOnSite(w);
        if (QTest::currentTestFailed())
            return;
        Config_Contents site = otherSite();
        // A null QTime, which Golden writes as 0xFFFFFFFF.
        site.admin.report_time_1 = QTime();
        site.admin.report_time_2 = QTime();
        QVERIFY(writeFile(cfgPath(), goldenFile(site).trailer().bytes));
        load(*w, cfgPath());
        QCOMPARE(User_Prompt::Shown(), QStringList());
        // Only the hour is replaced by a default, 08:00 and 20:00. The flags come from the file,
        // on for the first and off for the second, and the site name shows that the other settings
        // were stored too.
        QCOMPARE(Sqlite_Fixture::Rows(dbPath(),
                                      "SELECT NAME, VALUE_TEXT_1, VALUE_INTEGER_1 FROM Settings WHERE "
                                      "NAME IN ('SEND_DAILY_TIME1', 'SEND_DAILY_TIME2', "
                                      "'NOME_CENTRALE') ORDER BY NAME"),
                 (QList<QStringList>{{"NOME_CENTRALE", QString::fromUtf8("Kühlhaus Süd"), "0"},
                                     {"SEND_DAILY_TIME1", "08:00", "1"},
                                     {"SEND_DAILY_TIME2", "20:00", "0"}}));
        QCOMPARE(w->Supervision().Data().settings.live.report_time_1, QTime(8, 0));
        QCOMPARE(w->Supervision().Data().settings.live.report_time_2, QTime(20, 0));
        // The first window goes before the second one starts, so the values checked next have been
        // read from the database.
        w.reset();
        auto again = start();
        QCOMPARE(again->Supervision().Data().settings.values.nome_centrale,
                 QString::fromUtf8("Kühlhaus Süd"));
        QCOMPARE(again->Supervision().Data().settings.live.report_time_1, QTime(8, 0));
    }

    // Another program holds the database: the load waits briefly, changes nothing and says the
    // database is busy.
    void loadUnderAnotherProgramsLockChangesNothing() {
        std::unique_ptr<MainWindow> w;
        startOnSite(w);
        if (QTest::currentTestFailed())
            return;
        w->Supervision().Data().settings.language_index = 0;
        const QStringList memoryBefore = memoryState(*w);
        const QByteArray dbBefore = fileHash(dbPath());
        QVERIFY(writeFile(cfgPath(), goldenFile(otherSite()).trailer().bytes));
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open(dbPath().toUtf8().constData(), &other), SQLITE_OK);
        // An exclusive transaction on a second connection, which keeps the program's own
        // connection from writing.
        QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        load(*w, cfgPath());
        // Released before the first check, since a failing check leaves the function at once and
        // would keep the database locked.
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        QCOMPARE(User_Prompt::Shown().size(), 1);
        const QString box = User_Prompt::Shown()[0];
        QVERIFY2(
            box.startsWith("Corvalenti SS - Esegui_caricamento_Configurazione|Errore Apertura DB ----  "),
            qPrintable(box));
        // The box must hold both the wording of SQLite and the program's own sentence about a busy
        // database.
        QVERIFY2(box.contains("database is locked") && box.contains(Config_Messages::Database_Busy(0)),
                 qPrintable(box));
        QCOMPARE(memoryState(*w), memoryBefore);
        QCOMPARE(fileHash(dbPath()), dbBefore);
        // The load gave up before it changed anything, so no copy may stay behind.
        QCOMPARE(backups(), QStringList());
    }

    // A full file system (a small tmpfs of our own, where the machine lets a test mount one): the
    // save fails, says why, and the older file is exactly as it was.
    void saveOntoAFullFileSystemKeepsTheOlderFile() {
        // The test is skipped, not failed, where mounting is impossible; that says nothing about
        // the save.
        if (geteuid() != 0)
            QSKIP("mounting a small file system needs root");
        // A mount namespace of its own, with propagation switched off, keeps the small file system
        // from appearing anywhere else on the machine.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            QSKIP("no private mount namespace here");
        const QString mountPoint = dir->filePath("stick");
        QVERIFY(QDir().mkpath(mountPoint));
        if (mount("tmpfs", mountPoint.toUtf8().constData(), "tmpfs", 0, "size=64k") != 0)
            QSKIP("tmpfs cannot be mounted here");
        // The destructor also runs when a check leaves the test early. Without it the temporary
        // folder could not be removed, and detaching works even while a file in it is still open.
        struct Unmount {
            QByteArray at;
            ~Unmount() { umount2(at.constData(), MNT_DETACH); }
        } unmount{mountPoint.toUtf8()};

        std::unique_ptr<MainWindow> w;
        startOnSite(w);
        if (QTest::currentTestFailed())
            return;
        w->Supervision().Data().settings.language_index = 0;
        const QString path = mountPoint + "/site.cfg";
        // The first save has to succeed while there is room, because it provides the older file
        // that the second one must not harm.
        File_Prompt::Queue_Name(path);
        w->Save_configuration_MAIN();
        QCOMPARE(User_Prompt::Shown(), QStringList());
        const QByteArray older = fileHash(path);
        QVERIFY(!older.isEmpty());
        QFile filler(mountPoint + "/filler");
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(1024, 'x');
        // Each block is flushed, as QFile would otherwise collect the data in its buffer and
        // report success. The loop ends when the system has no room left.
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();

        w->Supervision().Data().settings.values.nome_centrale = "A new name";
        File_Prompt::Queue_Name(path);
        w->Save_configuration_MAIN();
        QCOMPARE(User_Prompt::Shown().size(), 1);
        // The failure may come at opening or at writing, depending on where the space runs out;
        // both boxes are right as long as they give the reason.
        QVERIFY2(User_Prompt::Shown()[0].startsWith("Unable to save file|") ||
                     User_Prompt::Shown()[0].startsWith("Unable to open file|"),
                 qPrintable(User_Prompt::Shown()[0]));
        QVERIFY2(User_Prompt::Shown()[0].contains("No space left on device"),
                 qPrintable(User_Prompt::Shown()[0]));
        QCOMPARE(fileHash(path), older);
        // Nothing but the two known files: a save that failed must not leave a half-written
        // temporary file.
        QCOMPARE(QDir(mountPoint).entryList(QDir::Files), (QStringList{"filler", "site.cfg"}));
    }

    // FAT and exFAT sticks refuse any change of permissions: the file is written all the same and
    // the success message says that it could not be made private.
    void saveWherePermissionsCannotBeChanged() {
        auto w = start();
        w->Supervision().Data().settings.language_index = 0;
        const QString box = "Configuration Saved|The configuration has been saved in " + cfgPath() +
                            ", but this file system does not allow making the file private to its owner. It "
                            "holds the SMTP password and the admin password's hash: keep it in a safe place.";
        // A new file, then one that is there already.
        for (const QString &site : {QString("First"), QString("Second")}) {
            User_Prompt::Clear_Shown();
            w->Supervision().Data().settings.values.nome_centrale = site;
            // Switched on only for the length of the save, so that neither the window nor the
            // checks are affected.
            refuseChmod = true;
            File_Prompt::Queue_Name(cfgPath());
            w->Save_configuration_MAIN();
            refuseChmod = false;
            QCOMPARE(User_Prompt::Shown(), QStringList{box});
            QFile f(cfgPath());
            QVERIFY(f.open(QIODevice::ReadOnly));
            // Complete contents are required despite the refused permissions, exactly what the
            // encoder gives for the current configuration. In the second round this also proves
            // that the file of the first was replaced.
            QCOMPARE(f.readAll(),
                     Config_File::Encode(w->Supervision().Administration().Current_Configuration()));
        }
    }

    // A site whose values a load would refuse (a port left at 0 by the admin settings) is saved,
    // and the save says at once what to correct.
    void saveOfAConfigurationALoadWouldRefuseSaysSo() {
        auto w = start();
        w->Supervision().Data().settings.language_index = 0;
        // The reader refuses port 0, so this value can be saved but not loaded again.
        w->Supervision().Data().settings.values.smtp_server_port = 0;
        File_Prompt::Queue_Name(cfgPath());
        w->Save_configuration_MAIN();
        QCOMPARE(
            User_Prompt::Shown(),
            QStringList{"Configuration Saved|The configuration has been saved, but a load will refuse this "
                        "file: SMTP Server Port (0). Correct it in the settings and save again."});
        QVERIFY(QFile::exists(cfgPath()));
    }

    // A typed name without suffix gets ".cfg", which the load dialog's first filter shows.
    void saveAddsTheSuffixWhenThereIsNone() {
        auto w = start();
        // Only "site" gets the suffix. "site.bak" has one of its own and keeps it, and
        // "backup.cfg" must not get a second.
        for (const QString &typed : {QString("site"), QString("site.bak"), QString("backup.cfg")}) {
            File_Prompt::Queue_Name(dir->filePath(typed));
            w->Save_configuration_MAIN();
        }
        QCOMPARE(User_Prompt::Shown(), QStringList());
        QCOMPARE(QDir(dir->path()).entryList({"site*", "backup*"}, QDir::Files, QDir::Name),
                 (QStringList{"backup.cfg", "site.bak", "site.cfg"}));
    }

    void readerTakesNullTextsAsEmptyAndLeavesTargetOnFailure() {
        Config_Contents site = otherSite();
        // Together with the third e-mail address this gives a null text among the settings and
        // another in a list.
        site.rooms[1].name = QString();
        QBuffer good;
        good.setData(goldenFile(site).bytes);
        QVERIFY(good.open(QIODevice::ReadOnly));
        Config_Contents read;
        QCOMPARE(Config_File::Read(good, read), Config_File::Read_Result::Ok);
        // isNull() is asked directly, because comparing with an empty text would not tell a null
        // one apart.
        QVERIFY(!read.settings.email_3_adress.isNull());
        QVERIFY(!read.rooms[1].name.isNull());
        QVERIFY(read.settings.email_3_adress.isEmpty());
        QCOMPARE(read.admin.report_time_2, QTime(21, 0));
        QCOMPARE(read.devices[0].low_limit, -25.25f);
        // The file holds no state for rooms; the reader gives them 3.
        QCOMPARE(read.rooms[0].state, 3);

        QBuffer cut;
        // The last byte is the door alarm flag of the last device, so everything before it reads
        // well and the failure comes at the very end.
        cut.setData(goldenFile(site).bytes.chopped(1));
        QVERIFY(cut.open(QIODevice::ReadOnly));
        QString why;
        // Read into the contents filled above. The reader may hand over its result only once
        // everything has been read, or the target would be left half replaced.
        QCOMPARE(Config_File::Read(cut, read, &why), Config_File::Read_Result::Damaged);
        QVERIFY(!why.isEmpty());
        QCOMPARE(read.devices.size(), 2); // untouched
    }
};

// Creates the application object that windows, dialogs and timers need. The moc include below
// belongs to the Q_OBJECT class defined in this .cpp file.
QTEST_MAIN(Config_File_Test)
#include "tst_config_file.moc"
