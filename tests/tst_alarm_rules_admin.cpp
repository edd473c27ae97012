// test-layer: core
// Alarm rules set by an administrator, on a real database file: stored per compartment, each
// change with its audit row holding the old and new values, nothing written for a rule as it was,
// and nothing at all when the file refuses a row.
#include "storage/Alarm_Rules_Store.h"
#include "supervision/Alarm_Rules_Change.h"
#include "supervision/Supervisor.h"
#include "tests/support/Site_Fixture.h"
#include "tests/support/Sqlite_Fixture.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
// One room and a combined device (ID 4, both compartments) in a fresh database.
struct Rules_Site : Site_Fixture {
    Rules_Site()
        : Site_Fixture("INSERT INTO Rooms (ID, NAME) VALUES (1, 'Cella');"
                       "INSERT INTO Refrigerator VALUES (4, 'Combi', 'd', '127.0.0.61', 1, 1, 1, 8, 2, 1);") {
    }
};

Alarm_Rule rule(int compartment, qint32 onDelay, double deadband) {
    Alarm_Rule r;
    r.device_id = 4;
    r.compartment = compartment;
    r.on_delay_s = onDelay;
    r.deadband = deadband;
    return r;
}

const char *const RULES = "SELECT ID_DEVICE, COMPARTMENT, ON_DELAY_S, DEADBAND, REPEAT_MIN, OWN_LIMITS FROM "
                          "Alarm_Rules ORDER BY ID_DEVICE, COMPARTMENT";
const char *const AUDIT = "SELECT WHO, ACTION, OBJECT, OLD_VALUE, NEW_VALUE FROM Audit_Trail WHERE ACTION = "
                          "'alarm rule changed' ORDER BY ID";
} // namespace

class Alarm_Rules_Admin_Test : public QObject {
    Q_OBJECT
private slots:
    void changed_rules_are_stored_with_their_audit_rows() {
        Rules_Site f;
        QSignalSpy announced(&f.sup, &Supervisor::Audit_Appended);
        Alarm_Rule b = rule(2, 0, 0);
        b.repeat_min = 10;
        b.own_limits = true;
        // A: still every value 0 (no row, nothing to record); B: changed.
        QVERIFY(f.sup.Administration().Set_Alarm_Rules(4, {rule(1, 0, 0), b}));
        QCOMPARE(f.file(RULES), QStringList{"4|2|0|0.0|10|1"});
        QCOMPARE(f.file(AUDIT),
                 QStringList{
                     "admin|alarm rule changed|device 4 \"Combi\" compartment B|on-delay 0 s, cumulative 0 s "
                     "within 0 s, deadband 0 °C, door grace 0 s, start-up grace 0 s, repeat 0 min, "
                     "escalate 0 min, own limits no|on-delay 0 s, cumulative 0 s within 0 s, deadband 0 °C, "
                     "door grace 0 s, start-up grace 0 s, repeat 10 min, escalate 0 min, own limits yes"});
        QCOMPARE(announced.count(), 1);

        // The same rules again: nothing written. Then A changes: one more row, its old value the
        // zeros it had.
        QVERIFY(f.sup.Administration().Set_Alarm_Rules(4, {rule(1, 0, 0), b}));
        QCOMPARE(f.file(AUDIT).size(), 1);
        QVERIFY(f.sup.Administration().Set_Alarm_Rules(4, {rule(1, 120, 0.5), b}));
        QCOMPARE(f.file(RULES), (QStringList{"4|1|120|0.5|0|0", "4|2|0|0.0|10|1"}));
        const QStringList audit = f.file(AUDIT);
        QCOMPARE(audit.size(), 2);
        QVERIFY(
            audit[1].startsWith("admin|alarm rule changed|device 4 \"Combi\" compartment A|on-delay 0 s,"));
        QVERIFY(audit[1].contains("|on-delay 120 s, cumulative 0 s within 0 s, deadband 0.5 °C,"));
        QCOMPARE(announced.count(), 2);
        QVERIFY(f.warnings.isEmpty());

        // What the modify dialog is given.
        const QVector<Alarm_Rule> back = f.sup.Administration().Alarm_Rules();
        QCOMPARE(back.size(), 2);
        QVERIFY(back[0] == rule(1, 120, 0.5));
        QVERIFY(back[1] == b);
    }

    // A removed device's rules go with it, so a device that gets its ID later starts at zero.
    void removed_device_takes_its_rules() {
        Rules_Site f;
        QVERIFY(f.sup.Administration().Set_Alarm_Rules(4, {rule(1, 60, 0), rule(2, 30, 0)}));
        QCOMPARE(f.file(RULES).size(), 2);
        QVERIFY(f.sup.Administration().Remove_Device(4).ok);
        QCOMPARE(f.file(RULES), QStringList{});
        const Site_Administration::Change room = f.sup.Administration().Add_Room("Banca");
        QVERIFY(room.ok);
        Device_Entry d;
        d.name = "A";
        d.description = "d";
        d.ip_address = "127.0.0.62";
        const Site_Administration::Change added = f.sup.Administration().Add_Device(room.room_position, d);
        QVERIFY(added.ok);
        const qint32 id = f.sup.Data().registry[added.device_index].id;
        QCOMPARE(f.sup.Administration().Alarm_Rules().size(), 0);
        Alarm_Rule r = rule(1, 90, 0);
        QVERIFY(f.sup.Administration().Set_Alarm_Rules(id, {r}));
        QCOMPARE(f.file(RULES).size(), 1);
        QVERIFY(f.sup.Administration().Remove_Room(room.room_position).ok);
        QCOMPARE(f.file(RULES), QStringList{});
    }

    // A file that takes the rule but not its audit row (or the other way round) keeps neither.
    void refused_write_keeps_nothing() {
        Rules_Site f;
        QVERIFY(Sqlite_Fixture::Exec(
            f.path, "CREATE TRIGGER refuse_b BEFORE INSERT ON Alarm_Rules WHEN NEW.COMPARTMENT = 2 "
                    "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
        QVERIFY(!f.sup.Administration().Set_Alarm_Rules(4, {rule(1, 60, 0), rule(2, 60, 0)}));
        QCOMPARE(f.file(RULES), QStringList{});
        QCOMPARE(f.file(AUDIT), QStringList{});
        QCOMPARE(f.warnings.size(), 1);
    }
};

QTEST_GUILESS_MAIN(Alarm_Rules_Admin_Test)
#include "tst_alarm_rules_admin.moc"
