// The supervision's parts that no window drives: the site status and its sound commands, and a
// writing pass that runs to its end with nobody showing it.
#include "base/Clock.h"
#include "supervision/Site_Status.h"
#include "supervision/Supervisor.h"
#include "tests/support/Site_Fixture.h"
#include "tests/support/Sqlite_Fixture.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QtTest>

namespace {
// Devices of the given rooms with the given states (a load leaves every state at 0).
Device_Registry devices(const QVector<QPair<qint32, int>> &roomAndState) {
    Device_Registry reg;
    for (const auto &rs : roomAndState) {
        Refrigerator_Record r;
        r.room_id = rs.first;
        reg.append(r, 0);
        reg[reg.size() - 1].status = rs.second;
    }
    return reg;
}
} // namespace

class Tst_Supervisor : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { Clock::Reset(); }

    void statusOfRoomsAndAlarm();
    void soundCommands_data();
    void soundCommands();
    void writingPassRunsWithoutAView();
    void writingPassThatCannotStoreSaysSo();
};

// Room states from their devices, computed without any tree; a device of no known room alerts too.
void Tst_Supervisor::statusOfRoomsAndAlarm() {
    Device_Registry reg =
        devices({{1, STATE_NORMAL}, {1, STATE_NOT_CONNECTED}, {2, STATE_OFF}, {2, STATE_NORMAL}, {3, 9}});
    QVector<Room_Entry> rooms{{1, "A", 1}, {2, "B", 1}, {3, "C", 1}, {4, "Empty", 1}};
    Site_Status s;
    s.sound_silenced = true;
    s.Compute(reg, rooms);
    QCOMPARE(rooms[0].state, int(STATE_NOT_CONNECTED));
    QCOMPARE(rooms[1].state, int(STATE_NORMAL));
    QCOMPARE(rooms[2].state, int(STATE_OFF)); // an unknown code leaves the room as it was
    QCOMPARE(rooms[3].state, int(STATE_OFF)); // no devices
    QVERIFY(!s.alarm_active && !s.sound_wanted);
    QVERIFY(!s.sound_silenced); // the alarm is over: the next one sounds again

    reg = devices({{1, STATE_NORMAL}, {1, STATE_NOT_CONNECTED}, {77, STATE_ALARM}}); // 77: no such room
    s.sound_silenced = true;
    s.Compute(reg, rooms);
    QVERIFY(s.alarm_active && s.sound_wanted);
    QVERIFY(s.sound_silenced); // an alarm that goes on stays silenced
    QCOMPARE(rooms[0].state, int(STATE_NOT_CONNECTED));
}

void Tst_Supervisor::soundCommands_data() {
    QTest::addColumn<bool>("wanted");
    QTest::addColumn<bool>("silenced");
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("playing");
    QTest::addColumn<int>("afterRefresh"); // the last command after a computed status, 0: none
    QTest::addColumn<int>("afterSilence");
    QTest::newRow("alarm, quiet: play") << true << false << true << false << 1 << 2;
    QTest::newRow("alarm, already playing") << true << false << true << true << 0 << 2;
    QTest::newRow("alarm, silenced") << true << true << true << false << 0 << 2;
    QTest::newRow("alarm, sound off in the settings") << true << false << false << false << 0 << 2;
    QTest::newRow("no alarm, tone playing: stop") << false << false << true << true << 2 << 0;
    QTest::newRow("no alarm, quiet") << false << false << true << false << 0 << 0;
}

void Tst_Supervisor::soundCommands() {
    QFETCH(bool, wanted);
    QFETCH(bool, silenced);
    QFETCH(bool, active);
    QFETCH(bool, playing);
    QFETCH(int, afterRefresh);
    QFETCH(int, afterSilence);
    Site_Status s;
    int last = 0;
    s.sound.command = [&](int c) { last = c; };
    s.sound.playing = [&] { return playing; };
    s.sound_wanted = wanted;
    s.sound_silenced = silenced;
    s.Apply_Sound(active);
    QCOMPARE(last, afterRefresh);
    last = 0;
    s.Silence();
    QCOMPARE(last, afterSilence);
    QCOMPARE(s.sound_silenced, wanted || silenced);

    // Without a sound at all nothing is asked and nothing fails.
    Site_Status mute;
    mute.sound_wanted = true;
    mute.Apply_Sound(true);
    mute.Silence();
    QVERIFY(mute.sound_silenced);
}

namespace {
// What a writing pass reports, counted from before the site opens.
struct Pass_Signals {
    QVector<int> progress;
    int started = 0, ended = 0;
    QStringList outcomes;
};

// A site of three devices in a fresh database, each with one sample and one event pending.
struct Pass_Site : Pass_Signals, Site_Fixture {
    Pass_Site()
        : Site_Fixture("INSERT INTO Rooms (ID, NAME) VALUES (1, 'Cella');"
                       "INSERT INTO Refrigerator VALUES (1, 'F1', 'd', '127.0.0.61', 1, 0, 1, 8, 2, 1);"
                       "INSERT INTO Refrigerator VALUES (2, 'F2', 'd', '127.0.0.61', 1, 4, 1, 8, 2, 1);"
                       "INSERT INTO Refrigerator VALUES (3, 'F3', 'd', '127.0.0.61', 1, 3, 5, 8, 2, 1);",
                       [this](Supervisor &s) {
                           QObject::connect(&s, &Supervisor::Writing_Pass_Started, [this] { ++started; });
                           QObject::connect(&s, &Supervisor::Writing_Pass_Progress,
                                            [this](int p) { progress << p; });
                           QObject::connect(&s, &Supervisor::Writing_Pass_Ended, [this] { ++ended; });
                           QObject::connect(&s, &Supervisor::Writing_Outcome,
                                            [this](bool failed, const QString &text) {
                                                outcomes << (failed ? text : "ok");
                                            });
                       }) {
        for (Refrigerator_Record &d : sup.Data().registry.devices) {
            Measurement_Record m;
            m.temp_a = 4.5f;
            m.time = Clock::now();
            m.valid_a = true;
            d.pending_measurements.append(m);
            d.pending_events.append("7.3.2024 - 08:05 - OFFLINE");
        }
    }
    int rows(const QString &table) {
        return Sqlite_Fixture::Rows(path, "SELECT COUNT(*) FROM " + table).value(0).value(0).toInt();
    }
};
} // namespace

// The pass runs on its own timer to its end: no dialog drives it, the signals only report it.
void Tst_Supervisor::writingPassRunsWithoutAView() {
    Clock::Set_Period_Scale(0.1);
    Pass_Site f;
    QCOMPARE(f.sup.Data().registry.size(), 3);
    f.sup.Writer().Start();
    QCOMPARE(f.started, 1);
    QCOMPARE(f.ended, 0); // one device per tick, not at once
    QVERIFY(TestSupport::Wait_For([&] { return f.ended == 1; }, 10000));
    QCOMPARE(f.progress, (QVector<int>{0, 0, 33, 66}));
    QCOMPARE(f.outcomes, QStringList{"ok"});
    const QDate today = Clock::now().date();
    for (int id : {1, 2, 3})
        QCOMPARE(f.rows(QString("Temperatura_%1_1_%2_%3").arg(id).arg(today.month()).arg(today.year())), 1);
    QCOMPARE(f.rows("Log_Editor_2"), 1);
    for (const Refrigerator_Record &d : f.sup.Data().registry.devices)
        QVERIFY(d.pending_measurements.isEmpty() && d.pending_events.isEmpty());
}

// A database that cannot be opened for the pass: the warning, the outcome and an event on every
// device, and every sample still pending for the next pass.
void Tst_Supervisor::writingPassThatCannotStoreSaysSo() {
    Clock::Set_Period_Scale(0.1);
    Pass_Site f;
    QStringList warnings;
    QObject::connect(&f.sup, &Supervisor::Warning,
                     [&](const QString &title, const QString &) { warnings << title; });
    QFile::remove(f.path);
    QVERIFY(QDir().mkdir(f.path)); // a folder where the file was: nothing opens it
    f.sup.Writer().Start();
    QVERIFY(TestSupport::Wait_For([&] { return f.ended == 1; }, 10000));
    QCOMPARE(warnings, QStringList{"Corvalenti SS - Update_Data_DB_SingoloElementoVettore"});
    QCOMPARE(f.outcomes.size(), 1);
    QVERIFY(f.outcomes[0] != "ok");
    for (const Refrigerator_Record &d : f.sup.Data().registry.devices) {
        QCOMPARE(d.pending_measurements.size(), 1);
        QVERIFY(d.pending_events.last().endsWith(f.outcomes[0]));
    }
}

QTEST_GUILESS_MAIN(Tst_Supervisor)
#include "tst_supervisor.moc"
