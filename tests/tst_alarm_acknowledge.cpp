// The alarm list of the running program on a real database file: the alarms read back at
// start-up first, the history by period and device, the CSV export, and an acknowledgement made
// through the screens (list and device screen) stored with who, when and the comment.
#include "base/Clock.h"
#include "gui/Dialog_Alarm_List.h"
#include "gui/File_Prompt.h"
#include "gui/MainWindow.h"
#include "gui/User_Prompt.h"
#include "storage/Alarm_Log_Store.h"
#include "tests/support/Sqlite_Fixture.h"
#include "tests/support/gui/Alarm_Driver.h"
#include "tests/support/gui/Start_Up_Sequence.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

namespace {
const QDateTime NOW = QDateTime(QDate(2026, 12, 21), QTime(10, 0), Qt::OffsetFromUTC, 3600);

QString at(int minutesBefore) {
    return Alarm_Log_Store::Time_Text(NOW.addSecs(-60 * minutesBefore));
}

// With KEEP_TEST_OUTPUT set to a directory, the list is kept there as a picture.
void keepPicture(QWidget *widget, const QString &name) {
    const QString dir = qEnvironmentVariable("KEEP_TEST_OUTPUT");
    if (!dir.isEmpty())
        widget->grab().save(dir + "/" + name);
}

QString local(int minutesBefore) {
    return Alarm_Log_Store::Time_Text(NOW.addSecs(-60 * minutesBefore).toLocalTime());
}

struct Program {
    QTemporaryDir dir;
    QString oldCwd = QDir::currentPath();
    QString path;
    std::unique_ptr<MainWindow> w;

    // The site with its alarms, started; false when the fixture could not be made.
    bool Start() {
        QDir::setCurrent(dir.path());
        User_Prompt::Set_Automatic(true);
        File_Prompt::Set_Automatic(true);
        Clock::Set_Test_Time(NOW, 0); // still: durations read as written
        path = dir.filePath("Database_Corvalenti_v3.sqlite");
        Sqlite_Fixture::Create_Current_Database(path, 0, "x");
        // Two devices in two rooms, and their alarms: 1 closed two days ago, 2 and 3 of device 4
        // (active and unacknowledged, cleared and unacknowledged), 4 of device 7 active and
        // acknowledged, 5 of device 7 closed this morning.
        const QString sql =
            QString(Alarm_Log_Store::kCreate) +
            QString("INSERT INTO Rooms (ID, NAME) VALUES (1, 'Pharmacy'), (2, 'Lab');"
                    "INSERT INTO Refrigerator VALUES (4, 'Vaccines', 'd', '127.0.0.61', 1, 1, 1, 8, 2, 1);"
                    "INSERT INTO Refrigerator VALUES (7, 'Reagents', 'd', '127.0.0.62', 2, 0, 1, 8, 2, 1);"
                    "INSERT INTO Alarm_Log (ID, ID_DEVICE, COMPARTMENT, KIND, RAISED_AT, RAISED_VALUE, "
                    "PEAK_VALUE, "
                    "CLEARED_AT, ACKED_AT, ACKED_BY, ACK_COMMENT) VALUES "
                    "(1, 4, 1, 'HIGH TEMPERATURE', '%1', 8.5, 9.0, '%2', '%3', 'admin', 'defrost'),"
                    "(2, 4, 1, 'HIGH TEMPERATURE', '%4', 8.4, 9.6, NULL, NULL, NULL, NULL),"
                    "(3, 4, 2, 'LOW TEMPERATURE', '%5', 1.5, 0.9, '%6', NULL, NULL, NULL),"
                    "(4, 7, 1, 'HIGH TEMPERATURE', '%7', 8.1, 8.3, NULL, '%8', 'admin', 'door fixed'),"
                    "(5, 7, 1, 'HIGH TEMPERATURE', '%9', 8.2, 8.2, '%10', '%10', 'admin', 'checked');")
                .arg(at(2 * 1440), at(2 * 1440 - 20), at(2 * 1440 - 30), at(12), at(90), at(80), at(300),
                     at(290))
                .arg(at(120), at(110));
        QString error;
        if (!Sqlite_Fixture::Exec(path, sql, &error)) {
            qWarning() << error;
            return false;
        }
        w = std::make_unique<MainWindow>();
        Run_Start_Up(*w);
        // Nothing is polled here: the list shows what the file and the supervision hold.
        w->Supervision().Cycle().Timer()->stop();
        return w->isVisible();
    }
    ~Program() {
        w.reset();
        Clock::Reset();
        QDir::setCurrent(oldCwd);
    }
    QStringList file(const QString &sql) {
        QStringList out;
        for (const QStringList &row : Sqlite_Fixture::Rows(path, sql))
            out << row.join('|');
        return out;
    }
};

QList<qint64> ids(const QVector<Alarm_Log_Entry> &v) {
    QList<qint64> out;
    for (const Alarm_Log_Entry &e : v)
        out << e.id;
    return out;
}
} // namespace

class Alarm_Acknowledge_Test : public QObject {
    Q_OBJECT
private slots:
    void list_orders_filters_and_exports() {
        Program p;
        QVERIFY(p.Start());
        QAction *action = p.w->action_Alarms;
        QVERIFY(action);
        QCOMPARE(action->text(), QString("Alarms"));
        QCOMPARE(action->shortcut(), QKeySequence("F5"));
        action->trigger();
        Dialog_Alarm_List *list = p.w->dialog_Alarm_List;
        QVERIFY(list && list->isVisible());
        // Active unacknowledged, cleared unacknowledged, then active acknowledged.
        QCOMPARE(ids(list->Open_Shown()), (QList<qint64>{2, 3, 4}));
        // The last 30 days, every device: newest first.
        QCOMPARE(ids(list->History_Shown()), (QList<qint64>{2, 3, 5, 4, 1}));
        keepPicture(list, "alarmview_program_list.png");
        list->comboBox_Device->setCurrentIndex(list->comboBox_Device->findText("Reagents"));
        QCOMPARE(ids(list->History_Shown()), (QList<qint64>{5, 4}));
        list->dateEdit_From->setDate(NOW.date());
        list->comboBox_Device->setCurrentIndex(0);
        QCOMPARE(ids(list->History_Shown()), (QList<qint64>{2, 3, 5, 4}));
        list->dateEdit_From->setDate(NOW.date().addDays(-2));
        list->dateEdit_To->setDate(NOW.date().addDays(-2));
        QCOMPARE(ids(list->History_Shown()), QList<qint64>{1});

        // The export: the open alarms, then the period's others, as ";"-separated UTF-8.
        const QString csv = p.dir.filePath("alarms");
        File_Prompt::Queue_Name(csv);
        list->pushButton_Export->click();
        QFile f(csv + ".csv");
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2 + 4);
        QVERIFY(lines[0].contains(";Alarms;2026-12-19 - 2026-12-19"));
        QVERIFY(lines[1].startsWith("Device;Compartment;Room;Kind;Raised at"));
        // Times as the log keeps them, in the workstation's offset.
        QCOMPARE(lines[2], "Vaccines;1;Pharmacy;HIGH TEMPERATURE;" + local(12) +
                               ";8.4;9.6;;;;;0;;active, unacknowledged;12 min 00 s");
        QCOMPARE(lines[3], "Vaccines;2;Pharmacy;LOW TEMPERATURE;" + local(90) + ";1.5;0.9;" + local(80) +
                               ";;;;0;;cleared, unacknowledged;10 min 00 s");
        QVERIFY(lines[4].startsWith("Reagents;1;Lab;HIGH TEMPERATURE;" + local(300)));
        QVERIFY(lines[4].endsWith(";admin;door fixed;0;;active, acknowledged;5 h 00 min"));
        QVERIFY(lines[5].startsWith("Vaccines;1;Pharmacy;HIGH TEMPERATURE;" + local(2 * 1440)));
    }

    // From the list: comment, signature, and the row holds who, when and the comment; the list
    // shows it acknowledged at once. A cleared alarm stays until it is acknowledged.
    void acknowledge_from_the_list() {
        Program p;
        QVERIFY(p.Start());
        p.w->action_Alarms->trigger();
        Dialog_Alarm_List *list = p.w->dialog_Alarm_List;
        Clock::Set_Test_Time(NOW.addSecs(30), 0);
        const Alarm_Driver::Seen seen =
            Alarm_Driver::Acknowledge_In_List(list, 3, "  stock moved to fridge 2  ", "admin", "x");
        QVERIFY(seen.comment_asked);
        QVERIFY(seen.signature_asked);
        QVERIFY2(seen.meaning.contains("Acknowledge alarm Vaccines (B) " +
                                       NOW.addSecs(-90 * 60).toLocalTime().toString("yyyy-MM-dd HH:mm:ss")),
                 qPrintable(seen.meaning));
        const QStringList row = p.file("SELECT ACKED_BY, ACK_COMMENT, ACKED_AT FROM Alarm_Log WHERE ID = 3");
        QCOMPARE(row.size(), 1);
        QVERIFY2(row[0].startsWith("admin|stock moved to fridge 2|"), qPrintable(row[0]));
        const QDateTime ackedAt = Alarm_Log_Store::Parse_Time(row[0].section('|', 2));
        QVERIFY2(qAbs(ackedAt.secsTo(NOW.addSecs(30))) <= 5, qPrintable(row[0]));
        // Cleared and now acknowledged: out of the open list, in the history as closed.
        QCOMPARE(ids(list->Open_Shown()), (QList<qint64>{2, 4}));
        for (const Alarm_Log_Entry &e : list->History_Shown())
            if (e.id == 3)
                QCOMPARE(e.acked_by, QString("admin"));

        // A comment too short is refused before anything is signed.
        User_Prompt::Clear_Shown();
        const Alarm_Driver::Seen shortOne = Alarm_Driver::Acknowledge_In_List(list, 2, "ok", "admin", "x");
        QVERIFY(shortOne.comment_asked);
        QVERIFY(shortOne.comment_stayed);
        QVERIFY(!shortOne.signature_asked);
        QCOMPARE(p.file("SELECT ACKED_AT FROM Alarm_Log WHERE ID = 2"), QStringList{"<null>"});
        // A wrong password signs nothing.
        const Alarm_Driver::Seen wrong =
            Alarm_Driver::Acknowledge_In_List(list, 2, "checked it", "admin", "y");
        QVERIFY(wrong.signature_asked);
        QCOMPARE(p.file("SELECT ACKED_AT FROM Alarm_Log WHERE ID = 2"), QStringList{"<null>"});
    }

    // The device screen offers the acknowledgement while the device has an unacknowledged alarm.
    void acknowledge_from_the_device_screen() {
        Program p;
        QVERIFY(p.Start());
        QTreeWidget *tree = p.w->TREE;
        QTreeWidgetItem *vaccines = tree->topLevelItem(0)->child(0);
        p.w->TREE_itemClicked(vaccines, 0);
        QCOMPARE(p.w->stackedWidget->currentIndex(), 2);
        QPushButton *button = p.w->pushButton_Acknowledge_Alarm;
        QVERIFY(button->isVisible());
        QCOMPARE(button->text(), QString("Acknowledge alarm"));
        QCOMPARE(button->accessibleName(), button->text());
        // The most urgent first: the active one (2), then the cleared one (3).
        Alarm_Driver::Acknowledge([&] { button->click(); }, "probe replaced", "admin", "x");
        QCOMPARE(p.file("SELECT ID, ACKED_BY, ACK_COMMENT FROM Alarm_Log WHERE ACKED_AT IS NOT NULL AND ID "
                        "IN (2, 3)"),
                 QStringList{"2|admin|probe replaced"});
        QVERIFY(button->isVisible());
        Alarm_Driver::Acknowledge([&] { button->click(); }, "door was ajar", "admin", "x");
        QCOMPARE(p.file("SELECT ID FROM Alarm_Log WHERE ACKED_AT IS NOT NULL AND ID IN (2, 3)"),
                 (QStringList{"2", "3"}));
        QVERIFY(!button->isVisible());
        // Another device with only an acknowledged alarm: nothing to acknowledge.
        p.w->TREE_itemClicked(tree->topLevelItem(1)->child(0), 0);
        QVERIFY(!button->isVisible());
    }
};

QTEST_MAIN(Alarm_Acknowledge_Test)
#include "tst_alarm_acknowledge.moc"
