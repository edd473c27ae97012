// test-layer: core
// Rooms, devices and the configuration file changed through the supervision, with no window:
// every change goes into the file first and into memory only once it went in whole.
#include "base/Clock.h"
#include "storage/Config_File.h"
#include "supervision/Supervisor.h"
#include "tests/support/Mqtt_Broker_Peer.h"
#include "tests/support/Site_Fixture.h"
#include "tests/support/Sqlite_Fixture.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QtTest>
#include <functional>

namespace {
// Two rooms, three devices (two in the first room) in a fresh database, opened by a Supervisor.
struct Admin_Site : Site_Fixture {
    Admin_Site()
        : Site_Fixture("INSERT INTO Rooms (ID, NAME) VALUES (1, 'Cella'), (2, 'Banca');"
                       "INSERT INTO Refrigerator VALUES (4, 'F1', 'd', '127.0.0.61', 1, 0, 1, 8, 2, 1);"
                       "INSERT INTO Refrigerator VALUES (7, 'F2', 'd', '127.0.0.62', 2, 0, 1, 8, 2, 1);"
                       "INSERT INTO Refrigerator VALUES (9, 'F3', 'd', '127.0.0.63', 1, 0, 1, 8, 2, 1);") {}
    Site_Administration &admin() { return sup.Administration(); }
    const Device_Registry &registry() { return sup.Data().registry; }
    QStringList roomNames() {
        QStringList names;
        for (const Room_Entry &r : sup.Data().rooms)
            names << r.name;
        return names;
    }
    QStringList deviceNames() {
        QStringList names;
        for (const Refrigerator_Record &d : registry().devices)
            names << d.name;
        return names;
    }
};

Device_Entry device(const QString &name) {
    Device_Entry e;
    e.name = name;
    e.description = "new";
    e.ip_address = "127.0.0.70";
    e.mb_address = 1;
    e.model = 0;
    e.high_limit = 8;
    e.low_limit = 2;
    return e;
}

using Admin_Change = std::function<bool(Site_Administration &)>;

// A file that refuses every change of rooms and devices halfway (as a full disk or a damaged page
// would): the change's transaction fails after its first statements went in.
void Refuse_Changes(const QString &path) {
    QString sql;
    for (const char *table : {"Rooms", "Refrigerator"}) {
        for (const char *what : {"INSERT", "UPDATE", "DELETE"})
            sql +=
                QString(
                    "CREATE TRIGGER refuse_%1_%2 BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                    .arg(what, table);
    }
    QVERIFY(Sqlite_Fixture::Exec(path, sql));
}
} // namespace
Q_DECLARE_METATYPE(Admin_Change)

class Tst_Site_Administration : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { Clock::Reset(); }

    void changesReachFileMemoryAndTheNextSweep();
    void aChangeTheFileRefusesChangesNothing_data();
    void aChangeTheFileRefusesChangesNothing();
    void loadReplacesTheSiteOrNothing();
    void saveAndLoadAreAuditRowsWithTheFilesHash();
    void loadedPublishingSettingsAreTheRunningOnes();
};

// Each change: the file, the registry and rooms, the positions the view needs for its tree, and
// the workers rebuilt before the next sweep.
void Tst_Site_Administration::changesReachFileMemoryAndTheNextSweep() {
    Admin_Site f;
    QCOMPARE(f.deviceNames(), (QStringList{"F1", "F2", "F3"}));

    Site_Administration::Change c = f.admin().Add_Room("Nuova");
    QVERIFY(c.ok);
    QCOMPARE(c.room_position, 2);
    QCOMPARE(f.roomNames(), (QStringList{"Cella", "Banca", "Nuova"}));
    QCOMPARE(f.sup.Data().room_positions.value(f.sup.Data().rooms[2].id), 2);

    c = f.admin().Rename_Room(1, "Blood bank");
    QVERIFY(c.ok);
    QCOMPARE(f.file("SELECT NAME FROM Rooms WHERE ID = 2"), QStringList{"Blood bank"});
    QCOMPARE(f.roomNames()[1], QString("Blood bank"));

    // A new device in the first room: the next ID, this month's tables, the start among its events,
    // and its row after the room's two devices.
    QVERIFY(!f.sup.Cycle().Rebuild_Pending());
    c = f.admin().Add_Device(0, device("F4"));
    QVERIFY(c.ok);
    QVERIFY(f.sup.Cycle().Rebuild_Pending());
    QCOMPARE(c.device_index, 3);
    QCOMPARE(c.position_in_room, 2);
    const Refrigerator_Record &added = f.registry()[3];
    QCOMPARE(added.id, 10);
    QCOMPARE(added.room_id, 1);
    QCOMPARE(added.event_log.size(), 1);
    QCOMPARE(added.pending_events, added.event_log);
    const QDate today = Clock::now().date();
    QVERIFY(Sqlite_Fixture::Tables(f.path).contains(
        QString("Temperatura_10_1_%1_%2").arg(today.month()).arg(today.year())));

    Device_Entry v = Device_Entry::From_Record(f.registry()[1]);
    v.name = "F2 renamed";
    v.high_limit = 6;
    v.room_id = 1; // neither room nor model changes through a modification
    c = f.admin().Modify_Device(v);
    QVERIFY(c.ok);
    QCOMPARE(c.room_position, 1);
    QCOMPARE(c.position_in_room, 0);
    QCOMPARE(f.registry()[1].name, QString("F2 renamed"));
    QCOMPARE(f.registry()[1].room_id, 2);
    QCOMPARE(f.file("SELECT NAME, IDROOM FROM Refrigerator WHERE ID = 7"), QStringList{"F2 renamed|2"});

    // Removing the first room's second device: its row under the room as it was before.
    c = f.admin().Remove_Device(9);
    QVERIFY(c.ok);
    QCOMPARE(c.room_position, 0);
    QCOMPARE(c.position_in_room, 1);
    QCOMPARE(f.deviceNames(), (QStringList{"F1", "F2 renamed", "F4"}));
    QCOMPARE(f.file("SELECT COUNT(*) FROM Refrigerator WHERE ID = 9"), QStringList{"0"});

    // A room goes with its devices, in memory and in the file.
    c = f.admin().Remove_Room(0);
    QVERIFY(c.ok);
    QCOMPARE(f.roomNames(), (QStringList{"Blood bank", "Nuova"}));
    QCOMPARE(f.deviceNames(), QStringList{"F2 renamed"});
    QCOMPARE(f.file("SELECT ID FROM Refrigerator"), QStringList{"7"});
    QCOMPARE(f.sup.Data().room_positions.value(2), 0);
    QVERIFY(f.warnings.isEmpty());

    // Positions out of range are refused without touching anything.
    QVERIFY(!f.admin().Rename_Room(5, "x").ok);
    QVERIFY(!f.admin().Remove_Room(-1).ok);
    QVERIFY(!f.admin().Add_Device(9, device("x")).ok);
    QCOMPARE(f.roomNames(), (QStringList{"Blood bank", "Nuova"}));
}

void Tst_Site_Administration::aChangeTheFileRefusesChangesNothing_data() {
    using Change = Admin_Change;
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("warning");
    QTest::newRow("add room") << Change([](Site_Administration &a) { return a.Add_Room("R").ok; })
                              << "Corvalenti SS - Dialog_Room_accepted";
    QTest::newRow("rename room") << Change([](Site_Administration &a) { return a.Rename_Room(0, "R").ok; })
                                 << "Corvalenti SS - Dialog_Modify_Room_accepted";
    QTest::newRow("remove room") << Change([](Site_Administration &a) { return a.Remove_Room(0).ok; })
                                 << "Corvalenti SS - Dialog_Remove_Room_accepted";
    QTest::newRow("add device") << Change([](Site_Administration &a) {
        return a.Add_Device(0, device("N")).ok;
    }) << "Corvalenti SS - Dialog_Refrigerator_accepted";
    QTest::newRow("remove device") << Change([](Site_Administration &a) { return a.Remove_Device(4).ok; })
                                   << "Corvalenti SS - Dialog_Remove_Refrigerator_accepted";
    QTest::newRow("modify device") << Change([](Site_Administration &a) {
        Device_Entry v = device("changed");
        v.id = 4;
        v.room_id = 1;
        return a.Modify_Device(v).ok;
    }) << "Corvalenti SS - Dialog_Modify_Refrigerator_accepted";
}

// The file refuses the change: the database warning, and memory and file as they were.
void Tst_Site_Administration::aChangeTheFileRefusesChangesNothing() {
    QFETCH(Admin_Change, change);
    QFETCH(QString, warning);
    Admin_Site f;
    const QStringList rooms = f.roomNames(), devices = f.deviceNames();
    const QStringList fileBefore = f.file("SELECT * FROM Refrigerator") + f.file("SELECT * FROM Rooms");
    Refuse_Changes(f.path);
    QVERIFY(!change(f.admin()));
    QCOMPARE(f.warnings, QStringList{warning});
    QCOMPARE(f.roomNames(), rooms);
    QCOMPARE(f.deviceNames(), devices);
    QVERIFY(!f.sup.Cycle().Rebuild_Pending());
    QCOMPARE(f.file("SELECT * FROM Refrigerator") + f.file("SELECT * FROM Rooms"), fileBefore);
}

// A saved site loaded back over a changed one is the saved one again, each device started anew; a
// damaged file and a database that refuses it change nothing.
void Tst_Site_Administration::loadReplacesTheSiteOrNothing() {
    Admin_Site f;
    const QString cfg = f.dir.path() + "/site";
    Site_Administration::Save_Outcome saved = f.admin().Save_Configuration(cfg);
    QCOMPARE(int(saved.kind), int(Site_Administration::Save_Outcome::Kind::Saved));
    QCOMPARE(saved.name, cfg + ".cfg");
    QVERIFY(saved.refused_field.isEmpty());

    QVERIFY(f.admin().Remove_Room(0).ok);
    f.sup.Data().registry[0].event_log << "old event";
    QCOMPARE(f.deviceNames(), QStringList{"F2"});

    QFile damaged(f.dir.path() + "/damaged.cfg");
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    QFile good(saved.name);
    QVERIFY(good.open(QIODevice::ReadOnly));
    damaged.write(good.readAll().chopped(5));
    damaged.close();
    Site_Administration::Load_Outcome out = f.admin().Load_Configuration(damaged.fileName());
    QCOMPARE(int(out.kind), int(Site_Administration::Load_Outcome::Kind::Damaged));
    QVERIFY(!out.text.isEmpty());
    QCOMPARE(f.deviceNames(), QStringList{"F2"});

    Refuse_Changes(f.path);
    out = f.admin().Load_Configuration(saved.name);
    QCOMPARE(int(out.kind), int(Site_Administration::Load_Outcome::Kind::Not_Stored));
    QCOMPARE(f.deviceNames(), QStringList{"F2"});
    QCOMPARE(f.warnings, QStringList{"Corvalenti SS - Esegui_caricamento_Configurazione"});
    QVERIFY(Sqlite_Fixture::Exec(
        f.path, "DROP TRIGGER refuse_DELETE_Rooms; DROP TRIGGER refuse_DELETE_Refrigerator;"
                "DROP TRIGGER refuse_INSERT_Rooms; DROP TRIGGER refuse_INSERT_Refrigerator;"));

    out = f.admin().Load_Configuration(saved.name);
    QCOMPARE(int(out.kind), int(Site_Administration::Load_Outcome::Kind::Loaded));
    QCOMPARE(f.roomNames(), (QStringList{"Cella", "Banca"}));
    QCOMPARE(f.deviceNames(), (QStringList{"F1", "F2", "F3"}));
    QCOMPARE(f.file("SELECT ID FROM Refrigerator ORDER BY ID"), (QStringList{"4", "7", "9"}));
    for (const Refrigerator_Record &d : f.registry().devices) {
        QCOMPARE(d.event_log.size(), 1); // the old site's events are gone
        QCOMPARE(d.pending_events, d.event_log);
    }
    QCOMPARE(int(f.admin().Load_Configuration(f.dir.path() + "/none.cfg").kind),
             int(Site_Administration::Load_Outcome::Kind::Not_Opened));
}

// A save and a load are audit rows naming the file and its SHA-256, signed by who did them; a load
// the database refuses leaves no row (one transaction), and the hashes go in only when asked for.
void Tst_Site_Administration::saveAndLoadAreAuditRowsWithTheFilesHash() {
    Admin_Site f;
    QString error;
    QVERIFY2(
        f.sup.Add_Operator({"anna", "Anna Rossi", "admin", true, "pass-word", "pass-word"}, "admin", &error),
        qPrintable(error));
    const QString hash = f.file("SELECT PASSWORD_HASH FROM Operators").value(0);
    const auto sha = [](const QString &path) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return QString::fromLatin1(
            QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
    };
    const auto utf16 = [](const QString &text) {
        QByteArray b;
        for (QChar c : text)
            b += char(c.unicode() >> 8), b += char(c.unicode() & 0xFF);
        return b;
    };
    const auto rows = [&f] {
        return f.file(
            "SELECT WHO, ACTION, OBJECT, NEW_VALUE FROM Audit_Trail WHERE ACTION LIKE 'configuration%' "
            "ORDER BY ID");
    };
    const QString plain = f.dir.path() + "/plain.cfg", withHashes = f.dir.path() + "/hashes.cfg";
    QCOMPARE(int(f.admin().Save_Configuration(plain).kind),
             int(Site_Administration::Save_Outcome::Kind::Saved));
    QCOMPARE(int(f.admin().Save_Configuration(withHashes, true, "anna").kind),
             int(Site_Administration::Save_Outcome::Kind::Saved));
    QFile a(plain), b(withHashes);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    const QByteArray plainBytes = a.readAll(), hashBytes = b.readAll();
    QVERIFY(plainBytes.contains(utf16("Anna Rossi")) && !plainBytes.contains(utf16(hash)));
    QVERIFY(hashBytes.contains(utf16(hash)));
    QCOMPARE(rows(), (QStringList{"admin|configuration saved|" + plain + "|SHA-256 " + sha(plain),
                                  "anna|configuration saved|" + withHashes + "|SHA-256 " + sha(withHashes)}));

    Refuse_Changes(f.path);
    QCOMPARE(int(f.admin().Load_Configuration(withHashes, "anna").kind),
             int(Site_Administration::Load_Outcome::Kind::Not_Stored));
    QCOMPARE(rows().size(), 2);
    QVERIFY(Sqlite_Fixture::Exec(
        f.path, "DROP TRIGGER refuse_DELETE_Rooms; DROP TRIGGER refuse_DELETE_Refrigerator;"
                "DROP TRIGGER refuse_INSERT_Rooms; DROP TRIGGER refuse_INSERT_Refrigerator;"));
    QCOMPARE(int(f.admin().Load_Configuration(withHashes, "anna").kind),
             int(Site_Administration::Load_Outcome::Kind::Loaded));
    QCOMPARE(rows().value(2), "anna|configuration loaded|" + withHashes + "|SHA-256 " + sha(withHashes));
    QCOMPARE(rows().size(), 3);
    QCOMPARE(f.file("SELECT PASSWORD_HASH FROM Operators"), QStringList{hash});
}

// A load's publishing row is taken by the running publisher as a save of the Publishing dialog is:
// it connects to the file's broker (a real one here) under the file's prefix. A file without the
// row keeps the settings in use; its site name still renames a site id made from the name.
void Tst_Site_Administration::loadedPublishingSettingsAreTheRunningOnes() {
    Mqtt_Broker_Peer broker;
    QVERIFY2(broker.Start(), qPrintable(broker.Error()));
    Admin_Site f;
    QVERIFY(!f.sup.Publisher().Enabled());
    Config_Contents c = f.admin().Current_Configuration();
    c.settings.nome_centrale = "Banca Sud 2";
    c.publishing.enabled = true;
    c.publishing.host = "127.0.0.1";
    c.publishing.port = broker.Port();
    c.publishing.topic_prefix = "chain/eu";
    const QString withRow = f.dir.path() + "/with-row.cfg";
    bool madePrivate = false, opened = false;
    QString error;
    QVERIFY2(Config_File::Save(withRow, c, &madePrivate, &opened, &error), qPrintable(error));

    QCOMPARE(int(f.admin().Load_Configuration(withRow).kind),
             int(Site_Administration::Load_Outcome::Kind::Loaded));
    QVERIFY(f.sup.Publishing() == c.publishing);
    QVERIFY(TestSupport::Wait_For([&] { return f.sup.Publisher().Connected(); }, 10000));
    QCOMPARE(f.sup.Publisher().Site_Id(), QString("banca-sud-2"));
    QCOMPARE(f.sup.Publisher().Prefix(), QString("chain/eu"));

    // The same site under another name, as a version-11 file (no sections) carries it.
    Config_Contents renamed = c;
    renamed.settings.nome_centrale = "Banca Nord";
    renamed.publishing = Publishing_Values();
    QByteArray bytes = Config_File::Encode(renamed);
    QByteArray sectionsStart;
    {
        QDataStream s(&sectionsStart, QIODevice::WriteOnly);
        s.setVersion(Config_File::kStreamVersion);
        s << QString::fromLatin1(Config_File::kSectionsMarker);
    }
    bytes.truncate(bytes.lastIndexOf(sectionsStart));
    QFile older(f.dir.path() + "/older.cfg");
    QVERIFY(older.open(QIODevice::WriteOnly) && older.write(bytes) == bytes.size());
    older.close();
    QCOMPARE(int(f.admin().Load_Configuration(older.fileName()).kind),
             int(Site_Administration::Load_Outcome::Kind::Loaded));
    QVERIFY(f.sup.Publishing() == c.publishing);
    QCOMPARE(f.sup.Publisher().Site_Id(), QString("banca-nord"));
    QVERIFY(TestSupport::Wait_For([&] { return f.sup.Publisher().Connected(); }, 10000));
}

QTEST_GUILESS_MAIN(Tst_Site_Administration)
#include "tst_site_administration.moc"
