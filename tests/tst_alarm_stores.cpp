// The alarm rules and the alarm log in a real SQLite file: rows as written, read back by the
// program and by plain sqlite3.
// test-layer: core
#include "storage/Alarm_Log_Store.h"
#include "storage/Alarm_Rules_Store.h"
#include "storage/Database_Schema.h"
#include "tests/support/Sqlite_Fixture.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

namespace {
// Gives a test its own SQLite file holding the fixed tables, with one open connection and one
// query for the stores to work on. The order of the members matters: path is built from dir, and
// dir is destroyed last, so the file stays until the connection has been closed. The connection
// name is fixed, so two of these must not live at the same time.
struct Site_File {
    QTemporaryDir dir;
    QString path = dir.filePath("site.sqlite");
    QSqlDatabase db;
    QSqlQuery query;
    Site_File() {
        db = QSqlDatabase::addDatabase("QSQLITE", "alarm_stores");
        db.setDatabaseName(path);
        db.open();
        query = QSqlQuery(db);
        Database_Schema::Check_Fixed_Tables(query);
    }
    ~Site_File() {
        // The query and then the handle are let go before removeDatabase, because Qt warns that a
        // connection is still in use, and breaks its queries, while a QSqlDatabase or QSqlQuery
        // refers to it.
        query = QSqlQuery();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("alarm_stores");
    }
};

// A moment in December 2026 at a fixed offset from UTC, so the expected texts and ranges do not
// depend on the time zone of the machine. at(21, 8, 0, -2) is 08:00 at -02:00, which is 10:00 UTC.
QDateTime at(int day, int hour, int minute, int offsetHours = 1) {
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute), QTimeZone(offsetHours * 3600));
}
} // namespace

class TestAlarmStores : public QObject {
    Q_OBJECT
private slots:
    void rulesMissingRowIsZeroAndSaveReplaces();
    void logRowLifeAndOpenList();
    void historyByRangeAndDevice();
};

void TestAlarmStores::rulesMissingRowIsZeroAndSaveReplaces() {
    Site_File f;
    // With no row stored, Load still hands back the device and compartment it was asked for.
    const Alarm_Rule none = Alarm_Rules_Store::Load(f.query, 7, 2);
    QCOMPARE(none.device_id, 7);
    QCOMPARE(none.compartment, 2);
    QVERIFY(none.All_Zero());

    // Every column ends up with a different value in the saved row, so two columns swapped in the
    // store would show in the comparison below.
    Alarm_Rule r;
    r.device_id = 7;
    r.compartment = 2;
    r.on_delay_s = 120;
    r.cumulative_s = 600;
    r.cumulative_window_s = 3600;
    r.deadband = 1.5;
    r.door_grace_s = 90;
    r.startup_grace_s = 300;
    r.repeat_min = 15;
    r.escalate_min = 60;
    r.own_limits = true;
    QVERIFY(Alarm_Rules_Store::Save(f.query, r));
    r.on_delay_s = 180; // the same compartment again: one row, the last values
    QVERIFY(Alarm_Rules_Store::Save(f.query, r));
    // SELECT * also pins the number and order of the columns: a column added to Alarm_Rules has to
    // be added here too. The true flag is stored as 1.
    QCOMPARE(Sqlite_Fixture::Rows(f.path, "SELECT * FROM Alarm_Rules"),
             (QList<QStringList>{{"7", "2", "180", "600", "3600", "1.5", "90", "300", "15", "60", "1"}}));
    const Alarm_Rule back = Alarm_Rules_Store::Load(f.query, 7, 2);
    QCOMPARE(back.on_delay_s, 180);
    QCOMPARE(back.deadband, 1.5);
    QVERIFY(back.own_limits);
    QVERIFY(Alarm_Rules_Store::Load(f.query, 7, 1).All_Zero()); // the other compartment has no row
    QCOMPARE(Alarm_Rules_Store::Load_All(f.query).size(), 1);
    // Removal goes by device alone, without naming a compartment.
    QVERIFY(Alarm_Rules_Store::Remove_Device(f.query, 7));
    QVERIFY(Alarm_Rules_Store::Load_All(f.query).isEmpty());
}

void TestAlarmStores::logRowLifeAndOpenList() {
    Site_File f;
    Alarm_Log_Entry e;
    e.device_id = 3;
    e.compartment = 1;
    e.kind = "HIGH TEMPERATURE";
    e.raised_at = at(21, 14, 30);
    e.raised_value = e.peak_value = 9.5;
    QVERIFY(Alarm_Log_Store::Insert(f.query, e));
    // Insert puts the new row's id into the entry, and the later Update and Read find the row by
    // it.
    QVERIFY(e.id > 0);
    // Times carry their offset; what is not there yet is NULL.
    QCOMPARE(Sqlite_Fixture::Rows(f.path, "SELECT RAISED_AT, CLEARED_AT, ACKED_BY, REPEATS FROM Alarm_Log"),
             (QList<QStringList>{{"2026-12-21T14:30:00+01:00", "<null>", "<null>", "0"}}));
    QCOMPARE(Alarm_Log_Store::Open(f.query).size(), 1);

    e.peak_value = 11.25;
    e.cleared_at = at(21, 15, 0);
    e.repeats = 2;
    QVERIFY(Alarm_Log_Store::Update(f.query, e));
    QCOMPARE(Alarm_Log_Store::Open(f.query).size(), 1); // cleared, not acknowledged: still open

    // Written at -05:00 on purpose: 15:10 there is 20:10 UTC, or 21:10 at +01:00, so only a
    // comparison of instants can match it reliably.
    e.acked_at = at(21, 15, 10, -5);
    e.acked_by = "mrossi";
    e.ack_comment = "door left open; closed it";
    e.escalated_at = at(21, 14, 45);
    QVERIFY(Alarm_Log_Store::Update(f.query, e));
    // Cleared and acknowledged together take the entry off the open list; clearing alone left it
    // there above.
    QVERIFY(Alarm_Log_Store::Open(f.query).isEmpty());

    Alarm_Log_Entry back;
    QVERIFY(Alarm_Log_Store::Read(f.query, e.id, back));
    QCOMPARE(back.kind, e.kind);
    QCOMPARE(back.peak_value, 11.25);
    QCOMPARE(back.repeats, 2);
    QCOMPARE(back.acked_by, QString("mrossi"));
    QCOMPARE(back.ack_comment, e.ack_comment);
    QCOMPARE(back.acked_at, e.acked_at); // the same instant, whatever the zone it was written in
    QCOMPARE(back.escalated_at, e.escalated_at);
    QVERIFY(!back.Open());

    Alarm_Log_Entry missing = e;
    missing.id = e.id + 100;
    // An SQL UPDATE that matches no row is not an error in SQLite, so a statement that ran is not
    // enough to report success.
    QVERIFY(!Alarm_Log_Store::Update(f.query, missing)); // no such row is no success
}

void TestAlarmStores::historyByRangeAndDevice() {
    Site_File f;
    struct Row {
        qint32 device;
        QDateTime raised;
    };
    // 10:30 at +01:00 is 09:30 UTC; 08:00 at -02:00 is 10:00 UTC.
    const QVector<Row> rows = {
        {1, at(20, 23, 59)}, {1, at(21, 10, 30)}, {2, at(21, 8, 0, -2)}, {1, at(22, 0, 0)}};
    for (const Row &r : rows) {
        Alarm_Log_Entry e;
        e.device_id = r.device;
        e.compartment = 1;
        e.kind = "OFFLINE";
        e.raised_at = r.raised;
        QVERIFY(Alarm_Log_Store::Insert(f.query, e));
    }
    const QDateTime from = at(21, 0, 0), to = at(22, 0, 0);
    // The end of the range is exclusive: the row raised exactly at the 22nd, 00:00 stays out, as
    // does the one raised a minute before the start. Sorted as text, 10:30 would come ahead of
    // 08:00 and the order checked below would be reversed.
    QVector<Alarm_Log_Entry> all = Alarm_Log_Store::History(f.query, from, to);
    QCOMPARE(all.size(), 2);       // the day's two, not the evening before nor the next midnight
    QCOMPARE(all[0].device_id, 2); // newest first, compared as instants
    QCOMPARE(all[1].device_id, 1);
    const QVector<Alarm_Log_Entry> one = Alarm_Log_Store::History(f.query, from, to, 1);
    QCOMPARE(one.size(), 1);
    QCOMPARE(one[0].raised_at, at(21, 10, 30));
}

QTEST_GUILESS_MAIN(TestAlarmStores)
#include "tst_alarm_stores.moc"
