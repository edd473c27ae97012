// What a user does is answered: the export and print dialogs propose a file name and add the
// extension a typed name lacks; export, save and load of the configuration and Send Report say
// when they are done or why not; a refused configuration load leaves the admin settings open.
#include "base/Clock.h"
#include "base/Name_Clash.h"
#include "gui/Dialog_Modify_Room.h"
#include "gui/Dialog_Settings_Admin.h"
#include "gui/Dialog_add_Room.h"
#include "gui/File_Naming.h"
#include "gui/File_Prompt.h"
#include "gui/MainWindow.h"
#include "gui/User_Prompt.h"
#include "storage/Admin_Password.h"
#include "supervision/Report_Tally.h"
#include "tests/support/Sqlite_Fixture.h"
#include "tests/support/gui/Screen_Fixture.h"

#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QtTest>

// Each test gets its own temporary directory as the current directory, with both prompt helpers
// switched to automatic: file names and answers are queued before the action, and what was asked
// or shown is read back after it. The table-driven tests check plain functions for file names, the
// report result and room name clashes. The others build a MainWindow, press its buttons or call
// its slots, and then look at the status bar, the files and the room list. A queued answer must be
// in place before the call that asks for it.
class TestActionFeedback : public QObject {
    Q_OBJECT
    QTemporaryDir *dir = nullptr;

private slots:
    // Qt Test runs this before each test function and each data row, so the queues and logs filled
    // by one row never reach the next.
    void init() {
        dir = new QTemporaryDir();
        // The window is given no path to its database, so the test directory has to be the current
        // one before a window starts.
        QVERIFY(QDir::setCurrent(dir->path()));
        User_Prompt::Set_Automatic(true);
        User_Prompt::Clear_Shown();
        File_Prompt::Set_Automatic(true);
        File_Prompt::Clear_Asked();
    }
    // Deleting the QTemporaryDir also removes the files the test wrote in it; init() sets the
    // pointer anew for the next test.
    void cleanup() { delete dir; }

    // Each row holds a device name, the kind of file and the expected proposal. An empty kind must
    // leave a single space between name and dates. In the path row the leading dot and each slash
    // become an underscore, so "../../etc/x" turns into "_._.._etc_x".
    void proposedNames_data() {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::newRow("data") << "Fridge 1"
                              << "Data"
                              << "Fridge 1 Data 2026-12-21 09.00 - 2026-12-21 21.00.csv";
        QTest::newRow("print, no kind")
            << "Fridge 1" << QString() << "Fridge 1 2026-12-21 09.00 - 2026-12-21 21.00.csv";
        // A typed device name never leads the file elsewhere.
        QTest::newRow("path in the name")
            << "../../etc/x" << QString() << "_._.._etc_x 2026-12-21 09.00 - 2026-12-21 21.00.csv";
        // The literal is split in two because a hex escape takes in every hex digit after it:
        // "\x01A" would be the one character 0x1A. The colon and the control character each become
        // an underscore, giving "Lab__A".
        QTest::newRow("colon, control") << QString("Lab:\x01"
                                                   "A")
                                        << "Dati"
                                        << "Lab__A Dati 2026-12-21 09.00 - 2026-12-21 21.00.csv";
        // An empty device name becomes "_", so the proposal never starts with the blank before the
        // date.
        QTest::newRow("empty") << QString() << QString() << "_ 2026-12-21 09.00 - 2026-12-21 21.00.csv";
    }
    void proposedNames() {
        QFETCH(QString, device);
        QFETCH(QString, kind);
        QFETCH(QString, name);
        // The period is fixed from 9:00 to 21:00, and the expected names write the time with a
        // dot, as in "09.00", because a colon is not allowed in file names on Windows.
        QCOMPARE(File_Naming::Proposed(device, kind, QDateTime(QDate(2026, 12, 21), QTime(9, 0)),
                                       QDateTime(QDate(2026, 12, 21), QTime(21, 0)), "csv"),
                 name);
    }

    void extensionAdded_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("file");
        QTest::newRow("none") << "/tmp/out"
                              << "/tmp/out.csv";
        QTest::newRow("own kept") << "/tmp/out.txt"
                                  << "/tmp/out.txt";
        // The dot belongs to the folder and not to the file name, so the name still counts as
        // having no extension.
        QTest::newRow("dot in a folder") << "/tmp/a.b/out"
                                         << "/tmp/a.b/out.csv";
        QTest::newRow("trailing dot") << "/tmp/out."
                                      << "/tmp/out.csv";
        // A leading dot marks a hidden file and does not start an extension: ".out" becomes
        // ".out.csv".
        QTest::newRow("hidden name") << "/tmp/.out"
                                     << "/tmp/.out.csv";
        // An empty name means the dialog was cancelled and has to stay empty; adding the extension
        // would turn it into a file called ".csv".
        QTest::newRow("cancelled") << QString() << QString();
    }
    void extensionAdded() {
        QFETCH(QString, typed);
        QFETCH(QString, file);
        QCOMPARE(File_Naming::With_Extension(typed, "csv"), file);
    }

    void reportTally_data() {
        QTest::addColumn<int>("recipients");
        // One result per recipient in the order of delivery: 0 is a delivery that worked, another
        // value one that failed.
        QTest::addColumn<QList<int>>("results");
        QTest::addColumn<QString>("text");
        QTest::newRow("two sent") << 2 << QList<int>{0, 0} << "Report sent to 2 recipients";
        QTest::newRow("one sent") << 1 << QList<int>{0} << "Report sent to 1 recipient";
        QTest::newRow("one of two") << 2 << QList<int>{0, 5}
                                    << "Report sent to 1 of 2 recipients; not to b@x: refused";
        // With no delivery made, the text names just the first failure, a@x, although both failed.
        QTest::newRow("none sent") << 2 << QList<int>{5, 5} << "Report not sent: a@x: refused";
        QTest::newRow("no recipient") << 0 << QList<int>{} << "Report not sent: no active recipient";
    }
    void reportTally() {
        QFETCH(int, recipients);
        QFETCH(QList<int>, results);
        QFETCH(QString, text);
        Report_Tally t;
        QString told;
        // Begin() returns true when there is nothing to wait for. In the row with no recipient it
        // has to write the text itself, as the loop below does not run.
        bool done = t.Begin(recipients, 0, &told);
        const QStringList to{"a@x", "b@x", "c@x"};
        for (int i = 0; i < results.size(); ++i) {
            // The tally must not finish early: with two recipients it is still open before the
            // second result and done after it.
            QVERIFY(!done);
            done = t.Delivery(results[i], to[i], "refused", &told);
        }
        QVERIFY(done);
        QCOMPARE(told, text);
        QVERIFY(
            !t.Delivery(0, "late@x", QString(), &told)); // a later delivery belongs to no report asked for
    }

    // The export proposes its name, adds ".csv" to a name typed without one and says where it went.
    void exportProposesAndSaysWhereItWent() {
        using namespace Screen_Fixture;
        MainWindow w;
        w.Costruisci_Interfaccia();
        // The room comes before the device, because Add_Device() hangs the tree row under a room
        // that is already in the list.
        Add_Room(w, 1, "Lab");
        w.Indice_Frigo_Selezionato = Add_Device(w, Device("Fridge/1", 1, 0, 1));
        w.Mostra_Schermata_Frigo();
        QVERIFY(w.Schermata_Frigo_Attiva());
        // The name is queued without an extension, so the export has to create "mine.csv".
        File_Prompt::Queue_Name(dir->filePath("mine"));
        w.Export_Eventi_Frigo();
        QVERIFY(QFile::exists(dir->filePath("mine.csv")));
        // The second field of the logged request is the proposed name. value(0) yields an empty
        // string if nothing was asked, so the check below fails instead of reading past the list.
        const QString asked = File_Prompt::Asked().value(0).section('|', 1, 1);
        // The dates in the middle depend on when the test runs, so just the start and the end are
        // compared. The slash of "Fridge/1" has become an underscore.
        QVERIFY2(asked.startsWith("Fridge_1 Events ") && asked.endsWith(".csv"), qPrintable(asked));
        QCOMPARE(w.statusBar()->currentMessage(),
                 "Exported to " + QDir::toNativeSeparators(dir->filePath("mine.csv")));
    }

    // Saved and loaded through the admin settings: each says where; a refused file keeps the
    // dialog open, a good one closes it.
    void configurationSaveLoadSayAndRefusedLoadStaysOpen() {
        const QString db = dir->filePath("Database_Corvalenti_v3.sqlite");
        QVERIFY(Sqlite_Fixture::Create_Current_Database(db, 0, Admin_Password::Hash("pw")));
        MainWindow w;
        w.Costruisci_Interfaccia();
        w.Verifica_Iniziale_DB();
        Dialog_Settings_Admin *admin = w.dialog_Settings_Admin;
        admin->show();

        // Typed without an extension; the dialog has to save "site.cfg", which is loaded again
        // further down.
        File_Prompt::Queue_Name(dir->filePath("site"));
        admin->pushButton_Save_config->click();
        const QString saved = QDir::toNativeSeparators(dir->filePath("site.cfg"));
        QCOMPARE(w.statusBar()->currentMessage(), "Saved to " + saved);

        QFile bad(dir->filePath("bad.cfg"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not a configuration");
        // Closing flushes the text to disk before the load reads the file.
        bad.close();
        File_Prompt::Queue_Name(bad.fileName());
        admin->pushButton_Load_config->click();
        QVERIFY(admin->isVisible()); // refused: the admin settings stay

        User_Prompt::Clear_Shown();
        File_Prompt::Queue_Name(dir->filePath("site.cfg"));
        admin->pushButton_Load_config->click();
        QVERIFY(!admin->isVisible());
        QCOMPARE(w.statusBar()->currentMessage(), "Loaded from " + saved);
    }

    // Adding or renaming to a name another room has asks first; No leaves everything as it was.
    void sameRoomNameAsksFirst() {
        const QString db = dir->filePath("Database_Corvalenti_v3.sqlite");
        QVERIFY(Sqlite_Fixture::Create_Current_Database(db, 2, Admin_Password::Hash("pw")));
        MainWindow w;
        w.Costruisci_Interfaccia();
        w.Verifica_Iniziale_DB();
        // The names are put straight into the dialog object and its accepted slot is called, so no
        // dialog opens.
        for (const char *name : {"Lab", "Store"}) {
            w.dialog_add_Room->Nome_Room = name;
            w.Dialog_Room_accepted();
        }
        QVERIFY(User_Prompt::Shown().isEmpty());
        QCOMPARE(w.Supervision().Data().rooms.size(), 2);
        User_Prompt::Queue_Answer(QMessageBox::No);
        // The leading blank and the small letter must not hide the clash with "Lab"; the question
        // shows the name trimmed.
        w.dialog_add_Room->Nome_Room = " lab";
        w.Dialog_Room_accepted();
        QCOMPARE(w.Supervision().Data().rooms.size(), 2);
        QCOMPARE(User_Prompt::Shown(),
                 QStringList{QString::fromUtf8(
                     "Gleicher Name|Ein anderer Raum heißt bereits \"lab\".\nTrotzdem fortfahren?")});
        // Nome_Room still holds " lab", so the same request is repeated and this time goes
        // through, which makes three rooms.
        User_Prompt::Queue_Answer(QMessageBox::Yes);
        w.Dialog_Room_accepted();
        QCOMPARE(w.Supervision().Data().rooms.size(), 3);
        // Renaming Store to Lab asks; renaming it to its own name does not.
        User_Prompt::Clear_Shown();
        User_Prompt::Queue_Answer(QMessageBox::No);
        w.dialog_Modify_Room->Indice_Room = 1;
        w.dialog_Modify_Room->Nuovo_Nome = "LAB";
        w.Dialog_Modify_Room_accepted();
        QCOMPARE(w.Supervision().Data().rooms[1].name, QString("Store"));
        QCOMPARE(User_Prompt::Shown().size(), 1);
        // The room being renamed is left out of the comparison, so its own name with a blank added
        // raises no second question.
        w.dialog_Modify_Room->Nuovo_Nome = "Store ";
        w.Dialog_Modify_Room_accepted();
        QCOMPARE(User_Prompt::Shown().size(), 1);
    }

    void nameClash_data() {
        QTest::addColumn<QString>("name");
        // The index of the room being renamed, or -1 when a room is added; the expected result is
        // the index of the clashing room, or -1 for none.
        QTest::addColumn<int>("except");
        QTest::addColumn<int>("clash");
        QTest::newRow("new name") << "Store" << -1 << -1;
        QTest::newRow("same name") << "Lab" << -1 << 0;
        // Case and outer blanks are ignored, so " cold ROOM " meets "Cold room" at index 1.
        QTest::newRow("case and spaces") << " cold ROOM " << -1 << 1;
        QTest::newRow("renamed to its own name") << "Lab" << 0 << -1;
        QTest::newRow("renamed to another's") << "Cold room" << 0 << 1;
    }
    void nameClash() {
        QFETCH(QString, name);
        QFETCH(int, except);
        QFETCH(int, clash);
        QCOMPARE(Name_Clash({"Lab", "Cold room"}, name, except), clash);
    }
};

QTEST_MAIN(TestActionFeedback)
#include "tst_action_feedback.moc"
