// End to end: the program starts on a database with four devices, polls the device simulator for
// twenty sweeps (periods scaled), writes at the twentieth and again when it closes; afterwards
// the month's tables hold exactly the samples taken and the event tables the start-up events.
// ctest-timeout: 240
#include "acquisition/Modbus_Port.h"
#include "base/Clock.h"
#include "gui/Dialog_1_Partenza.h"
#include "gui/MainWindow.h"
#include "gui/User_Prompt.h"
#include "storage/Recording_Date.h"
#include "tests/support/Modbus_Peer.h"
#include "tests/support/Sqlite_Fixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/gui/Start_Up_Sequence.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace TestSupport;

namespace {
QByteArray simulatorConfig() {
    const QJsonObject standard{{"address", "127.0.0.61"},
                               {"kind", "direct"},
                               {"extended", true},
                               {"A", QJsonObject{{"on", true},
                                                 {"temperature", 4.2},
                                                 {"setpoint", 4.0},
                                                 {"high", 8.0},
                                                 {"low", 2.0},
                                                 {"door", 1}}}};
    const QJsonObject combined{{"address", "127.0.0.62"},
                               {"kind", "direct"},
                               {"extended", true},
                               {"A", QJsonObject{{"on", true},
                                                 {"temperature", 5.1},
                                                 {"setpoint", 4.0},
                                                 {"high", 8.0},
                                                 {"low", 2.0},
                                                 {"door", 0}}},
                               {"B", QJsonObject{{"on", true},
                                                 {"temperature", -19.4},
                                                 {"setpoint", -20.0},
                                                 {"high", -15.0},
                                                 {"low", -25.0},
                                                 {"door", 1}}}};
    const QJsonObject gateway{
        {"address", "127.0.0.63"},
        {"kind", "gateway"},
        {"units",
         QJsonArray{QJsonObject{{"unit", 2}, {"temperature", -18.0}, {"setpoint", -20.0}, {"door", 1}}}}};
    const QJsonObject probe{{"address", "127.0.0.64"}, {"kind", "probe"}, {"temperature", -10.0}};
    return QJsonDocument(QJsonObject{{"devices", QJsonArray{standard, combined, gateway, probe}}}).toJson();
}

const char *const kDevices =
    "INSERT INTO Rooms (NAME) VALUES ('Cold room');"
    "INSERT INTO Refrigerator VALUES (3, 'Fridge', '', '127.0.0.61', 1, 0, 0, 0, 0, 1);"
    "INSERT INTO Refrigerator VALUES (5, 'Combined', '', '127.0.0.62', 1, 1, 0, 0, 0, 1);"
    "INSERT INTO Refrigerator VALUES (8, 'Bus unit', '', '127.0.0.63', 1, 3, 2, 0, 0, 1);"
    "INSERT INTO Refrigerator VALUES (9, 'Probe', '', '127.0.0.64', 1, 4, 0, 30, 10, 1);";

QStringList column(const QString &db, const QString &sql, int c = 0) {
    QStringList out;
    for (const QStringList &row : Sqlite_Fixture::Rows(db, sql))
        out << row.value(c);
    return out;
}

QStringList dateTexts(const QVector<double> &times) {
    QStringList out;
    for (double t : times)
        out << Recording_Date::Format(QDateTime::fromSecsSinceEpoch(qint64(t)));
    return out;
}
} // namespace

class TestRecordingSweeps : public QObject {
    Q_OBJECT
private slots:
    void twentySweepsAndCloseLeaveEverySample();
};

void TestRecordingSweeps::twentySweepsAndCloseLeaveEverySample() {
    QTemporaryDir dir;
    QVERIFY(QDir::setCurrent(dir.path()));
    User_Prompt::Set_Automatic(true);
    Clock::Set_Period_Scale(0.03);
    const QString db = dir.filePath("Database_Corvalenti_v3.sqlite");
    QVERIFY(Sqlite_Fixture::Create_Current_Database(db, 0, "x"));
    QVERIFY(Sqlite_Fixture::Exec(db, kDevices));

    Modbus_Peer sim;
    QVERIFY2(sim.Start(Source_Dir() + "/tools/device_simulator.py",
                       {"--config", "{config}", "--log", "{log}", "--port", "0"}, simulatorConfig()),
             qPrintable(sim.Error_Text()));
    Modbus_Port::Set(sim.port());

    // The start-up steps in order, driven here rather than by the dialog's timer: its check for
    // another running copy would see any copy of the program on this machine.
    MainWindow w;
    Run_Start_Up(w);
    QVERIFY(w.isVisible());
    QCOMPARE(w.Supervision().Data().registry.size(), 4);

    // The twentieth sweep ends in the periodic write, after which the next sweep begins.
    QVERIFY(Wait_For(
        [&] {
            return w.Supervision().Cycle().Writing_Passes() >= 1 && int(w.Supervision().Cycle().State()) <= 1;
        },
        150000));
    const QDate month = w.Supervision().Data().cycle_time.date();
    auto table = [&](const char *kind, int id, int compartment) {
        return QString("%1_%2_%3_%4_%5")
            .arg(kind)
            .arg(id)
            .arg(compartment)
            .arg(month.month())
            .arg(month.year());
    };
    // Everything taken so far is in the file: the samples of twenty sweeps, or fewer for a
    // device whose reply failed in a sweep.
    for (int i = 0; i < 4; ++i) {
        const Refrigerator_Record &d = w.Supervision().Data().registry[i];
        const int taken = d.chart_temp_a.size() - d.pending_measurements.size();
        QVERIFY2(taken > 10 && taken <= 20, qPrintable(QString::number(taken)));
        QCOMPARE(column(db, "SELECT COUNT(*) FROM " + table("Temperatura", d.id, 1)),
                 QStringList{QString::number(taken)});
    }

    // Two more sweeps, whose samples only the close can write.
    QVERIFY(Wait_For([&] { return w.Supervision().Cycle().Sweeps() >= 2; }, 30000));
    for (const Refrigerator_Record &d : w.Supervision().Data().registry.devices)
        QVERIFY(!d.pending_measurements.isEmpty());

    // Close: the cycle stops the workers, writes what the last sweeps gathered and closes.
    QVERIFY(w.close());
    QVERIFY(Wait_For([&] { return !w.isVisible(); }, 30000));
    QCOMPARE(User_Prompt::Shown(), QStringList{"Closing...|Are you sure?\n"});
    w.Chiudi_Database();

    struct Expect {
        int index, id;
        QString tempA, doorA, tempB, doorB; // empty: the table does not exist
    };
    const QVector<Expect> expected{{0, 3, "4.2", "1", "", ""},
                                   {1, 5, "5.1", "0", "-19.4", "1"},
                                   {2, 8, "-18.0", "1", "", ""},
                                   {3, 9, "-10.0", "", "", ""}};
    const QStringList tables = Sqlite_Fixture::Tables(db);
    for (const Expect &e : expected) {
        const Refrigerator_Record &d = w.Supervision().Data().registry[e.index];
        QVERIFY(d.pending_measurements.isEmpty());
        QVERIFY(d.pending_events.isEmpty());
        // Every sample of the run, in order, with the time it was taken.
        const QStringList dates = dateTexts(d.chart_temp_a.times());
        QVERIFY2(dates.size() >= 20, qPrintable(QString::number(dates.size())));
        QCOMPARE(column(db, "SELECT DATE FROM " + table("Temperatura", e.id, 1) + " ORDER BY ID"), dates);
        QCOMPARE(column(db, "SELECT DISTINCT VALUE FROM " + table("Temperatura", e.id, 1)),
                 QStringList{e.tempA});
        if (e.doorA.isEmpty()) {
            QVERIFY(!tables.contains(table("Porta", e.id, 1)));
        } else {
            QCOMPARE(column(db, "SELECT DATE FROM " + table("Porta", e.id, 1) + " ORDER BY ID"), dates);
            QCOMPARE(column(db, "SELECT DISTINCT VALUE FROM " + table("Porta", e.id, 1)),
                     QStringList{e.doorA});
        }
        if (e.tempB.isEmpty()) {
            QVERIFY(!tables.contains(table("Temperatura", e.id, 2)));
        } else {
            QCOMPARE(column(db, "SELECT DATE FROM " + table("Temperatura", e.id, 2) + " ORDER BY ID"),
                     dateTexts(d.chart_temp_b.times()));
            QCOMPARE(column(db, "SELECT DISTINCT VALUE FROM " + table("Temperatura", e.id, 2)),
                     QStringList{e.tempB});
            QCOMPARE(column(db, "SELECT DISTINCT VALUE FROM " + table("Porta", e.id, 2)),
                     QStringList{e.doorB});
        }
        // The start-up event went in at the first write; the log holds what the device shows.
        const QStringList events =
            column(db, QString("SELECT DESCRIPTION FROM Log_Editor_%1 ORDER BY ID").arg(e.id));
        QCOMPARE(events, d.event_log);
        QVERIFY2(events.value(0).endsWith(" - Start UP Monitoring"), qPrintable(events.join('\n')));
    }
}

QTEST_MAIN(TestRecordingSweeps)
#include "tst_recording_sweeps.moc"
