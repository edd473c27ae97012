// Room and device administration against a real SQLite file: the six dialogs driven through
// their widgets from the main window's launch slots, then the file, the registry, the room list
// and the tree; failures of the file that must change nothing; the rules of the forms.
#include "base/Clock.h"
#include "base/Ipv4_Text.h"
#include "gui/Device_Form.h"
#include "gui/Dialog_Add_Refrigerator.h"
#include "gui/Dialog_Modify_Room.h"
#include "gui/Dialog_Settings_Admin.h"
#include "gui/Dialog_add_Room.h"
#include "gui/Dialog_modify_Refrigerator.h"
#include "gui/Dialog_remove_Refrigerator.h"
#include "gui/Dialog_remove_Room.h"
#include "gui/File_Prompt.h"
#include "gui/MainWindow.h"
#include "gui/Room_Form.h"
#include "gui/User_Prompt.h"
#include "tests/support/Sqlite_Fixture.h"
#include "tests/support/gui/Dialog_Driver.h"
#include "tests/support/gui/Screen_Fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <functional>
#include <memory>
#include <sqlite3.h>

namespace {

// Two rooms, four devices: 1 and 3 in room 2, 2 and 4 in room 5; device 4 is the highest ID.
const char *const kSite =
    "INSERT INTO Rooms (ID, NAME) VALUES (2, 'North');"
    "INSERT INTO Rooms (ID, NAME) VALUES (5, 'South');"
    "INSERT INTO Refrigerator VALUES (1, 'N1', 'n one', '127.0.0.1', 2, 0, 0, 0, 0, 1);"
    "INSERT INTO Refrigerator VALUES (2, 'S1', 's one', '127.0.0.2', 5, 1, 0, 0, 0, 1);"
    "INSERT INTO Refrigerator VALUES (3, 'N2', 'n two', '127.0.0.3', 2, 4, 0, 8, 2, 0);"
    "INSERT INTO Refrigerator VALUES (4, 'S2', 's two', '127.0.0.4', 5, 3, 7, 0, 0, 1);";

// The start of the warning text expected when the database file cannot be used;
// failedFileChangesNothing() also wants error text after it.
const QString kTypeError = "Errore Apertura DB ----  ";

using Drive_Result = Dialog_Driver::Result;

// Writes each room as "id:name@position", for example "2:Cold B@1". The position comes from the
// room_positions map and not from the loop, so a map that was not rebuilt after a change shows up
// as a wrong number, or as -1 for a missing ID.
QStringList roomList(const MainWindow &w) {
    QStringList out;
    for (const Room_Entry &r : w.Supervision().Data().rooms)
        out << QString("%1:%2@%3")
                   .arg(r.id)
                   .arg(r.name)
                   .arg(w.Supervision().Data().room_positions.value(r.id, -1));
    return out;
}

// Writes each device as twelve fields joined by "|". The last two come from device_seen and
// device_last_contact, which the registry keeps beside its records under the same index. If a
// removal shifted the records but not these lists, the rows would no longer match.
QStringList registryRows(const MainWindow &w) {
    QStringList out;
    for (int i = 0; i < w.Supervision().Data().registry.size(); ++i) {
        const Refrigerator_Record &d = w.Supervision().Data().registry[i];
        out << QString("%1|%2|%3|%4|%5|%6|%7|%8|%9|%10|%11|%12")
                   .arg(d.id)
                   .arg(d.name, d.description, d.ip_address)
                   .arg(d.room_id)
                   .arg(d.model)
                   .arg(d.mb_address)
                   .arg(double(d.high_limit))
                   .arg(double(d.low_limit))
                   .arg(d.door_alarm_enabled)
                   .arg(w.Supervision().Data().registry.device_seen[i])
                   .arg(w.Supervision().Data().registry.device_last_contact[i]);
    }
    return out;
}

// Runs a query on the file and joins the columns of each row with "|", so that whole rows can be
// compared as text, for example "2|Bank|2".
QStringList fileRows(const QString &db, const QString &sql) {
    QStringList out;
    for (const QStringList &row : Sqlite_Fixture::Rows(db, sql))
        out << row.join('|');
    return out;
}

// Everything the file holds: every table's name and rows.
QStringList fileDump(const QString &db) {
    // Tests take this dump before and after an action to show that the file was left as it was.
    QStringList out;
    for (const QString &t : Sqlite_Fixture::Tables(db)) {
        // SQLite keeps its AUTOINCREMENT counters in this table; it holds no rooms or devices.
        if (t == "sqlite_sequence")
            continue;
        // Sorting by the first column gives two dumps of the same content the same order.
        out << "[" + t + "]" << fileRows(db, "SELECT * FROM " + t + " ORDER BY 1");
    }
    return out;
}

} // namespace

// Tests here create a SQLite file in a temporary directory, start a MainWindow on it and work the
// administration dialogs through their own widgets. Dialog_Driver opens a dialog with one function
// and operates it with another, then reports whether it was shown and whether it stayed open.
// Results are read from four places that must agree: the file, the device registry, the room list
// and the tree. startWith() has to come before anything that uses the window, the path or the
// month, and start() alone restarts the program on the same file.
class TestAdmin : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Declared after the directory and so destroyed before it: the window is gone when its
    // database file is deleted.
    std::unique_ptr<MainWindow> mw;
    // Full path of the database file, used to read it from outside the window's own connection.
    QString db;
    // The cycle time of the window just started. month() builds table names from it, so they
    // follow the window's clock and not a second reading that could fall in another month.
    QDateTime now;

    // A window started on the file as the program starts: rooms, devices, tree, month tables.
    void start() {
        // The old window goes first. Assigning the new one directly would build it while the old
        // one still existed, with two windows on one file.
        mw.reset();
        mw = std::make_unique<MainWindow>();
        mw->Costruisci_Interfaccia();
        mw->Verifica_Iniziale_DB();
        now = mw->Supervision().Data().cycle_time;
    }

    // Makes a new directory and database, adds the rows in site and starts a window on them. Null
    // leaves the database without rooms and devices. The rows go in before start(), so the window
    // loads them as it would at a program start. A second call in the same test begins again with
    // a new file.
    void startWith(const char *site) {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir::setCurrent(dir->path()));
        db = dir->filePath("Database_Corvalenti_v3.sqlite");
        QVERIFY(Sqlite_Fixture::Create_Current_Database(db, 0, "x"));
        if (site)
            QVERIFY(Sqlite_Fixture::Exec(db, site));
        start();
    }

    // Builds the name of a monthly table as kind, device ID, compartment, month and year. The
    // numbers have no leading zeros, so June 2015 for device 2, compartment 1, ends in
    // "_2_1_6_2015".
    QString month(const char *kind, int id, int compartment) const {
        return QString("%1_%2_%3_%4_%5")
            .arg(kind)
            .arg(id)
            .arg(compartment)
            .arg(now.date().month())
            .arg(now.date().year());
    }

    // Adds a device through the add dialog; the warning shown, or empty when it was accepted.
    QString addDevice(int room, int model, const QString &name, const QString &desc, const QString &ip,
                      const QString &mb = QString(), const QString &high = QString(),
                      const QString &low = QString(), int door = -1) {
        // Cleared first, so that the texts read at the end belong to this dialog and not to an
        // earlier one.
        User_Prompt::Clear_Shown();
        // The first function opens the dialog, the second fills it in and presses OK while it is
        // open.
        const Drive_Result r = Dialog_Driver::Run<Dialog_Add_Refrigerator>(
            [this] { mw->Lanch_Dialogo_Refrigerator(); },
            [&](Dialog_Add_Refrigerator *d) {
                // Room and model are positions in the combo boxes, not IDs: room 1 on the kSite
                // data is South, whose ID is 5.
                d->comboBox_Room->setCurrentIndex(room);
                d->comboBox_Refrigerator_model->setCurrentIndex(model);
                Dialog_Driver::Type_Into(d->fields.lineEdit_Nome_Frigo, name);
                Dialog_Driver::Type_Into(d->fields.lineEdit_DescrizioneFrigo, desc);
                // Null and empty differ here: a null text leaves the field as the dialog set it,
                // such as the default address, while an empty text clears it.
                if (!ip.isNull())
                    Dialog_Driver::Type_Into(d->fields.lineEdit_IP_Adress, ip);
                if (!mb.isNull())
                    Dialog_Driver::Type_Into(d->fields.lineEdit_MB_Adress, mb);
                if (!high.isNull())
                    Dialog_Driver::Type_Into(d->fields.lineEdit_High_limit_Probe, high);
                if (!low.isNull())
                    Dialog_Driver::Type_Into(d->fields.lineEdit_Low_Limit_Probe, low);
                // The values 0 and 1 set the box; -1 leaves it as the dialog has it for the chosen
                // model.
                if (door >= 0)
                    d->fields.checkBox_Door_Alarm->setChecked(door == 1);
                QTest::mouseClick(d->pushButton_OK, Qt::LeftButton);
            });
        // The marked texts in angle brackets cannot equal a real warning, so an unexpected course
        // of the dialog fails the caller's comparison and says what happened.
        if (!r.shown)
            return "<not shown>";
        const QStringList shown = User_Prompt::Shown();
        if (r.stayed_open)
            return shown.isEmpty() ? "<open without a warning>" : shown.last();
        // An accepted device gives an empty string; a warning shown on the way is passed on, so
        // that it does not go unnoticed.
        return shown.isEmpty() ? QString() : "<accepted after> " + shown.join(';');
    }

private slots:
    // Both settings hold for the whole run. With automatic prompts a question is answered without
    // a box on the screen, and the small scale shortens the program's waiting periods. A test that
    // switches the prompts off has to switch them on again.
    void initTestCase() {
        User_Prompt::Set_Automatic(true);
        Clock::Set_Period_Scale(0.02);
    }
    // The order matters: the window lets go of the database, then the process leaves the
    // directory, and then the directory is removed. Some systems refuse to delete a directory that
    // is in use as the current one.
    void cleanup() {
        mw.reset();
        QDir::setCurrent(QDir::tempPath());
        dir.reset();
    }

    void ipv4Rule_data();
    void ipv4Rule();
    void deviceFormRules_data();
    void deviceFormRules();
    void roomsAddRenameRemoveSurviveRestart();
    void nothingToWorkOnWarns();
    void newDeviceIdsAndTablesWithReusedId();
    void removingRoomTakesItsDevicesOnly();
    void newDeviceIdNeverOverflows();
    void addDialogValidation_data();
    void addDialogValidation();
    void modifyDeviceKeepsModelAndRoom();
    void removeDeviceDialogFollowsRoom();
    void enterNeverConfirms_data();
    void enterNeverConfirms();
    void deviceScreenAfterRemoval();
    void dialogsStayAboveAdminSettings_data();
    void dialogsStayAboveAdminSettings();
    void failedFileChangesNothing_data();
    void failedFileChangesNothing();
};

// ---- Plain rules ----------------------------------------------------------------------------

void TestAdmin::ipv4Rule_data() {
    QTest::addColumn<QString>("text");
    // The address as it is stored; empty means that the text is refused.
    QTest::addColumn<QString>("normalised");
    QTest::newRow("plain") << "192.168.1.10"
                           << "192.168.1.10";
    // A group is read as decimal despite its leading zeros: "010" is 10, where an octal reading
    // would give 8.
    QTest::newRow("leading zeros are decimal") << "192.168.001.010"
                                               << "192.168.1.10";
    // "008" is not a valid octal number at all, so a parser that switches to octal would refuse
    // this address.
    QTest::newRow("octal-looking 08") << "010.000.000.008"
                                      << "10.0.0.8";
    QTest::newRow("edges") << "0.0.0.0"
                           << "0.0.0.0";
    QTest::newRow("255") << "255.255.255.255"
                         << "255.255.255.255";
    // One above the highest value a group can have.
    QTest::newRow("256") << "192.168.1.256"
                         << "";
    QTest::newRow("three groups") << "192.168.1"
                                  << "";
    QTest::newRow("trailing dot") << "192.168.1."
                                  << "";
    QTest::newRow("five groups") << "1.2.3.4.5"
                                 << "";
    QTest::newRow("empty group") << "1..3.4"
                                 << "";
    // The value would be 4, but a group may have three digits at most.
    QTest::newRow("four digits") << "1.2.3.0004"
                                 << "";
    // Number parsers often accept a sign, so digits have to be checked for and not just a
    // successful conversion.
    QTest::newRow("sign") << "1.2.3.+4"
                          << "";
    QTest::newRow("blank inside") << "1.2. 3.4"
                                  << "";
    QTest::newRow("hex") << "0x1.2.3.4"
                         << "";
    QTest::newRow("empty") << ""
                           << "";
    // Three dots split into four groups, so counting groups is not enough: each must also hold a
    // digit.
    QTest::newRow("dots only") << "..."
                               << "";
}

// Accepted and refused texts go through the same comparison, since a refusal is an empty result.
void TestAdmin::ipv4Rule() {
    QFETCH(QString, text);
    QFETCH(QString, normalised);
    QCOMPARE(Ipv4_Text::Normalised(text), normalised);
}

// The rows fix the order of the checks as well as their limits. Where a row has several bad
// fields, the expected error is the one that must be reported first: name, then description, then
// address, then the values that belong to the model.
void TestAdmin::deviceFormRules_data() {
    QTest::addColumn<int>("model");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("mb");
    QTest::addColumn<QString>("high");
    QTest::addColumn<QString>("low");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("stored"); // ip|mb|high|low when accepted

    const QString ip = "192.168.1.199";
    // Name, description and address are all bad here; the name is the one reported.
    QTest::newRow("name first") << 0 << " "
                                << ""
                                << "x"
                                << ""
                                << ""
                                << "" << int(Device_Form::NAME_EMPTY) << "";
    // A tab and a blank count as empty, and the bad address behind it is not reported yet.
    QTest::newRow("description") << 0 << "A"
                                 << " \t"
                                 << "x"
                                 << ""
                                 << ""
                                 << "" << int(Device_Form::DESCRIPTION_EMPTY) << "";
    // The equal limits are wrong too, but the incomplete address is reported before them.
    QTest::newRow("ip before limits") << 4 << "A"
                                      << "d"
                                      << "192.168.1"
                                      << ""
                                      << "4"
                                      << "4" << int(Device_Form::IP_INVALID) << "";
    // Model 0 needs neither a bus address nor limits; the empty fields are accepted and come out
    // as 0.
    QTest::newRow("standard") << 0 << "A"
                              << "d" << ip << ""
                              << ""
                              << "" << int(Device_Form::NONE) << "192.168.1.199|0|0|0";
    // The high limit must be truly above the low one; equal values are refused.
    QTest::newRow("probe equal") << 4 << "A"
                                 << "d" << ip << ""
                                 << "4.0"
                                 << "4.0" << int(Device_Form::LIMITS_INVALID) << "";
    QTest::newRow("probe reversed") << 4 << "A"
                                    << "d" << ip << ""
                                    << "2"
                                    << "8" << int(Device_Form::LIMITS_INVALID) << "";
    QTest::newRow("probe ok") << 4 << "A"
                              << "d" << ip << ""
                              << "8.0"
                              << "2.0" << int(Device_Form::NONE) << "192.168.1.199|0|8|2";
    // A comma is accepted as the decimal separator: "2,5" is stored as 2.5.
    QTest::newRow("probe comma") << 4 << "A"
                                 << "d" << ip << ""
                                 << "8"
                                 << "2,5" << int(Device_Form::NONE) << "192.168.1.199|0|8|2.5";
    // The comparison is by value and not by size without sign: -15.5 is above -30, so the pair is
    // accepted.
    QTest::newRow("probe negative") << 4 << "A"
                                    << "d" << ip << ""
                                    << "-15,5"
                                    << "-30" << int(Device_Form::NONE) << "192.168.1.199|0|-15.5|-30";
    QTest::newRow("probe empty high") << 4 << "A"
                                      << "d" << ip << ""
                                      << ""
                                      << "-3" << int(Device_Form::LIMITS_INVALID) << "";
    // Text-to-number conversion can accept "nan", which compares false with any number, so a test
    // written as "high not above low" and one written as "high at or below low" would give
    // different answers.
    QTest::newRow("probe nan") << 4 << "A"
                               << "d" << ip << ""
                               << "nan"
                               << "1" << int(Device_Form::LIMITS_INVALID) << "";
    // Infinity is above 1, so the comparison alone would let it through; the value must be refused
    // for not being finite.
    QTest::newRow("probe inf") << 4 << "A"
                               << "d" << ip << ""
                               << "inf"
                               << "1" << int(Device_Form::LIMITS_INVALID) << "";
    // 1e300 fits a double but not a float, whose largest value is about 3.4e38, so it has to be
    // refused before it is narrowed.
    QTest::newRow("probe too big for a float") << 4 << "A"
                                               << "d" << ip << ""
                                               << "1e300"
                                               << "1" << int(Device_Form::LIMITS_INVALID) << "";
    // The bus address must lie from 1 to 247; this row and the next take the values just outside,
    // and two further rows take 1 and 247 themselves.
    QTest::newRow("rtu 0") << 3 << "A"
                           << "d" << ip << "0"
                           << ""
                           << "" << int(Device_Form::MB_INVALID) << "";
    QTest::newRow("rtu 248") << 3 << "A"
                             << "d" << ip << "248"
                             << ""
                             << "" << int(Device_Form::MB_INVALID) << "";
    QTest::newRow("rtu empty") << 3 << "A"
                               << "d" << ip << ""
                               << ""
                               << "" << int(Device_Form::MB_INVALID) << "";
    // The whole text must be a number; the 7 in front of the letter is not taken on its own.
    QTest::newRow("rtu text") << 3 << "A"
                              << "d" << ip << "7a"
                              << ""
                              << "" << int(Device_Form::MB_INVALID) << "";
    QTest::newRow("rtu 1") << 3 << "A"
                           << "d" << ip << "1"
                           << ""
                           << "" << int(Device_Form::NONE) << "192.168.1.199|1|0|0";
    QTest::newRow("rtu 247, address normalised") << 3 << "A"
                                                 << "d"
                                                 << "010.001.000.099"
                                                 << "247"
                                                 << ""
                                                 << "" << int(Device_Form::NONE) << "10.1.0.99|247|0|0";
    // Model 3 does not compare the limits: high 1 and low 9 pass and are handed over as they are.
    QTest::newRow("rtu limits not checked") << 3 << "A"
                                            << "d" << ip << "5"
                                            << "1"
                                            << "9" << int(Device_Form::NONE) << "192.168.1.199|5|1|9";
}

void TestAdmin::deviceFormRules() {
    QFETCH(int, model);
    QFETCH(QString, name);
    QFETCH(QString, description);
    QFETCH(QString, ip);
    QFETCH(QString, mb);
    QFETCH(QString, high);
    QFETCH(QString, low);
    QFETCH(int, error);
    QFETCH(QString, stored);
    Device_Form f;
    f.model = model;
    f.name = name;
    f.description = description;
    f.ip_address = ip;
    f.mb_address = mb;
    f.high_limit = high;
    f.low_limit = low;
    Device_Entry v;
    // Compared as int, because the expected error comes from the table as an int.
    QCOMPARE(int(f.Check(&v)), error);
    // The entry is looked at just for accepted rows; for a refused form the test expects nothing
    // of its content.
    if (error == Device_Form::NONE) {
        QCOMPARE(QString("%1|%2|%3|%4")
                     .arg(v.ip_address)
                     .arg(v.mb_address)
                     .arg(double(v.high_limit))
                     .arg(double(v.low_limit)),
                 stored);
        // The name is handed over as typed, with no trimming.
        QCOMPARE(v.name, name);
    }
    // Room names: blanks only refused, padding kept.
    QCOMPARE(Room_Form{"   "}.Check(), Room_Form::NAME_EMPTY);
    QCOMPARE(Room_Form{" a "}.Check(), Room_Form::NONE);
}

// ---- Rooms ----------------------------------------------------------------------------------

void TestAdmin::roomsAddRenameRemoveSurviveRestart() {
    // An empty database, so the IDs below start at 1.
    startWith(nullptr);
    QVERIFY(mw->Supervision().Data().rooms.isEmpty());

    // Blanks only: warning in the language, the dialog stays open with the blanks, nothing stored.
    mw->Supervision().Data().settings.language_index = 1;
    User_Prompt::Clear_Shown();
    // Takes the text out of the dialog while it is still open, to be compared after the driver has
    // closed it.
    QString left;
    Drive_Result r =
        Dialog_Driver::Run<Dialog_add_Room>([&] { mw->Lanch_Dialogo_room(); },
                                            [&](Dialog_add_Room *d) {
                                                QCOMPARE(d->windowTitle(), QString("Inserimento Stanza"));
                                                Dialog_Driver::Type_Into(d->lineEdit_Name_room, "   ");
                                                d->pushButton_OK->click();
                                                left = d->lineEdit_Name_room->text();
                                            });
    // Shown and still open after OK means that the input was refused.
    QVERIFY(r.shown && r.stayed_open);
    QCOMPARE(left, QString("   "));
    // A shown prompt is logged as its title, a bar and its text. Language 1 gives the Italian
    // wording.
    QCOMPARE(User_Prompt::Shown(),
             QStringList{"Inserimento Stanza|Il Nome della Stanza non può essere vuoto o solamente "
                         "spazi.\nPer favore controllare e riprovare"});
    QCOMPARE(fileRows(db, "SELECT * FROM Rooms"), QStringList{});

    // Padded names are kept as typed; the rooms are ordered as the table returns them.
    mw->Supervision().Data().settings.language_index = 0;
    // One padded name, one plain and one with markup, which must be stored and listed as typed and
    // not lose its tags.
    for (const char *name : {"  Cold A  ", "Cold B", "Cold <b>C</b>"}) {
        r = Dialog_Driver::Run<Dialog_add_Room>([&] { mw->Lanch_Dialogo_room(); },
                                                [&](Dialog_add_Room *d) {
                                                    Dialog_Driver::Type_Into(d->lineEdit_Name_room, name);
                                                    QTest::mouseClick(d->pushButton_OK, Qt::LeftButton);
                                                });
        QVERIFY(r.shown && !r.stayed_open);
    }
    QCOMPARE(fileRows(db, "SELECT * FROM Rooms ORDER BY ID"),
             (QStringList{"1|  Cold A  ", "2|Cold B", "3|Cold <b>C</b>"}));
    // The three sources are compared one after another: the file above, here the list in memory
    // with its positions, and the tree below.
    QCOMPARE(roomList(*mw), (QStringList{"1:  Cold A  @0", "2:Cold B@1", "3:Cold <b>C</b>@2"}));
    QCOMPARE(Screen_Fixture::Tree_Rows(mw->TREE), (QStringList{"  Cold A  ", "Cold B", "Cold <b>C</b>"}));

    // Rename: choosing another room overwrites what was typed; an empty name is accepted and the
    // room keeps its position.
    r = Dialog_Driver::Run<Dialog_Modify_Room>([&] { mw->Lanch_Dialogo_Modify_Room(); },
                                               [&](Dialog_Modify_Room *d) {
                                                   QCOMPARE(d->comboBox_Room->count(), 3);
                                                   Dialog_Driver::Type_Into(d->lineEdit_mod_Room, "typed");
                                                   // Moving to Cold B replaces "typed" with that room's
                                                   // name, so text meant for one room cannot be given
                                                   // to another by accident.
                                                   d->comboBox_Room->setCurrentIndex(1);
                                                   QCOMPARE(d->lineEdit_mod_Room->text(), QString("Cold B"));
                                                   Dialog_Driver::Type_Into(d->lineEdit_mod_Room, "");
                                                   // Renaming takes the empty text, while the add
                                                   // dialog above refuses blanks.
                                                   d->pushButton_Modify_Accept->click();
                                               });
    QVERIFY(r.shown && !r.stayed_open);
    QCOMPARE(fileRows(db, "SELECT * FROM Rooms ORDER BY ID"),
             (QStringList{"1|  Cold A  ", "2|", "3|Cold <b>C</b>"}));
    // Room 2 has no name now but is still at position 1; rooms are told apart by ID, not by name.
    QCOMPARE(roomList(*mw), (QStringList{"1:  Cold A  @0", "2:@1", "3:Cold <b>C</b>@2"}));
    QCOMPARE(Screen_Fixture::Tree_Rows(mw->TREE), (QStringList{"  Cold A  ", "", "Cold <b>C</b>"}));

    // Remove: No keeps the dialog open and everything in place; Yes removes the room chosen.
    User_Prompt::Queue_Answer(QMessageBox::No);
    // The No queued above is used up by the question this dialog asks, so the next attempt needs
    // its own answer.
    r = Dialog_Driver::Run<Dialog_remove_Room>([&] { mw->Lanch_Dialogo_Remove_Room(); },
                                               [&](Dialog_remove_Room *d) {
                                                   d->comboBox_Rooms->setCurrentIndex(0);
                                                   d->pushButton_RemoveRoom->click();
                                               });
    // After No the user is back in the open dialog and can choose another room.
    QVERIFY(r.shown && r.stayed_open);
    QCOMPARE(mw->Supervision().Data().rooms.size(), 3);
    User_Prompt::Queue_Answer(QMessageBox::Yes);
    r = Dialog_Driver::Run<Dialog_remove_Room>([&] { mw->Lanch_Dialogo_Remove_Room(); },
                                               [&](Dialog_remove_Room *d) {
                                                   d->comboBox_Rooms->setCurrentIndex(0);
                                                   d->pushButton_RemoveRoom->click();
                                               });
    QVERIFY(r.shown && !r.stayed_open);
    QCOMPARE(fileRows(db, "SELECT * FROM Rooms ORDER BY ID"), (QStringList{"2|", "3|Cold <b>C</b>"}));
    // Room 2 has moved from position 1 to 0 and room 3 from 2 to 1, so the position map must have
    // been rebuilt after the removal.
    QCOMPARE(roomList(*mw), (QStringList{"2:@0", "3:Cold <b>C</b>@1"}));
    QCOMPARE(Screen_Fixture::Tree_Rows(mw->TREE), (QStringList{"", "Cold <b>C</b>"}));

    // A new room after a removal gets a fresh ID (the table counts on) and goes last.
    Dialog_Driver::Run<Dialog_add_Room>([&] { mw->Lanch_Dialogo_room(); },
                                        [&](Dialog_add_Room *d) {
                                            Dialog_Driver::Type_Into(d->lineEdit_Name_room, "D");
                                            d->pushButton_OK->click();
                                        });
    QCOMPARE(roomList(*mw), (QStringList{"2:@0", "3:Cold <b>C</b>@1", "4:D@2"}));

    const QStringList before = Screen_Fixture::Tree_Rows(mw->TREE);
    // Restarts on the same file. startWith() would make a new, empty database and prove nothing
    // about what was stored.
    start();
    QCOMPARE(roomList(*mw), (QStringList{"2:@0", "3:Cold <b>C</b>@1", "4:D@2"}));
    // The tree loaded from the file must equal the one built up step by step while the program
    // ran.
    QCOMPARE(Screen_Fixture::Tree_Rows(mw->TREE), before);
}

void TestAdmin::nothingToWorkOnWarns() {
    startWith(nullptr);
    // Language 2 gives the German texts compared below.
    mw->Supervision().Data().settings.language_index = 2;
    User_Prompt::Clear_Shown();
    // None of these may open a dialog: an open one would block here.
    mw->Lanch_Dialogo_Remove_Room();
    mw->Lanch_Dialogo_Modify_Room();
    mw->Lanch_Dialogo_Refrigerator();
    mw->Lanch_Dialogo_REMOVE_Refrigerator();
    mw->Lanch_Dialogo_MODIFY_Refrigerator();
    // The texts appear in the order of the calls. The third comes from the slot that adds a
    // device: without a room there is nowhere to put one, so it is the room that is reported
    // missing.
    QCOMPARE(User_Prompt::Shown(),
             (QStringList{"Raum entfernen|Kein Raum gefunden", "Raum ändern|Kein Raum gefunden",
                          "Raum hinzufügen|Kein Raum gefunden", "Gerät ausbauen|Kein Gerät gefunden",
                          "Gerät Modifizieren|Kein Gerät gefunden"}));

    // Devices whose room is unknown cannot be chosen in any room: nothing to work on either.
    startWith("INSERT INTO Rooms (ID, NAME) VALUES (1, 'Empty');"
              "INSERT INTO Refrigerator VALUES (1, 'Lost', 'x', '127.0.0.1', 9, 0, 0, 0, 0, 1);");
    // The second startWith() created a new database with language 0, hence the English texts
    // below.
    User_Prompt::Clear_Shown();
    // The registry is not empty here: the device is in room 9, which does not exist, so counting
    // devices would not be enough to decide whether to open the dialog.
    mw->Lanch_Dialogo_REMOVE_Refrigerator();
    mw->Lanch_Dialogo_MODIFY_Refrigerator();
    QCOMPARE(User_Prompt::Shown(),
             (QStringList{"Remove Device|No Device Found", "Modify Device|No Device Found"}));
}

// ---- Devices --------------------------------------------------------------------------------

void TestAdmin::newDeviceIdsAndTablesWithReusedId() {
    // The room is inserted without an ID and gets 1, which the device rows below show as their
    // room.
    startWith("INSERT INTO Rooms (NAME) VALUES ('Room');");
    QCOMPARE(addDevice(0, 1, "First", "combined", "127.0.0.21"), QString());
    // Model 4 is the probe. The empty bus address is typed, as it is not null, and the low limit
    // uses a comma.
    QCOMPARE(addDevice(0, 4, "Probe", "probe", "127.0.0.22", "", "8", "2,5"), QString());
    // The last column is the door alarm: on for the combined device as the dialog starts, off for
    // the probe. The limit typed as "2,5" is stored as 2.5.
    QCOMPARE(fileRows(db, "SELECT * FROM Refrigerator ORDER BY ID"),
             (QStringList{"1|First|combined|127.0.0.21|1|1|0|0.0|0.0|1",
                          "2|Probe|probe|127.0.0.22|1|4|0|8.0|2.5|0"}));
    // Its month's tables at once, as its model has them.
    const QStringList tables = Sqlite_Fixture::Tables(db);
    // The combined device has temperature and door tables for two compartments; the probe has one
    // temperature table. Each has its event table as well.
    for (const QString &t :
         {month("Temperatura", 1, 1), month("Temperatura", 1, 2), month("Porta", 1, 1), month("Porta", 1, 2),
          QString("Log_Editor_1"), month("Temperatura", 2, 1), QString("Log_Editor_2")})
        QVERIFY2(tables.contains(t), qPrintable(t));
    // A probe has no door, so no door table may be made for it.
    QVERIFY(!tables.contains(month("Porta", 2, 1)));
    QCOMPARE(mw->Supervision().Data().registry.size(), 2);
    QCOMPARE(mw->Supervision().Data().registry[1].event_log.size(), 1);
    QVERIFY(mw->Supervision().Data().registry[1].event_log[0].endsWith(" - Start UP Monitoring"));
    // The first event is still waiting to be written: it is both in the log and among the pending
    // events. That is why the event table in the file can be empty further down while the log in
    // memory has one entry.
    QCOMPARE(mw->Supervision().Data().registry[1].pending_events,
             mw->Supervision().Data().registry[1].event_log);
    QCOMPARE(Screen_Fixture::Tree_Rows(mw->TREE),
             (QStringList{"Room", "  First|combined|COMBINED", "  Probe|probe|PROBE"}));

    // Old data of device 2, in this month and in 2015, and events.
    QVERIFY(Sqlite_Fixture::Exec(db, "INSERT INTO " + month("Temperatura", 2, 1) +
                                         " (DATE, VALUE) VALUES ('2020-01-01 00:00:00', 3.0);"
                                         "CREATE TABLE Temperatura_2_1_6_2015 ( ID INTEGER PRIMARY KEY "
                                         "AUTOINCREMENT, DATE TEXT NOT NULL, VALUE "
                                         "REAL NOT NULL);"
                                         "CREATE TABLE Porta_2_2_12_2015 ( ID INTEGER PRIMARY KEY "
                                         "AUTOINCREMENT, DATE TEXT NOT NULL, VALUE "
                                         "INTEGER NOT NULL);"
                                         "CREATE TABLE Temperatura_2_1_12_2014 ( ID INTEGER PRIMARY KEY "
                                         "AUTOINCREMENT, DATE TEXT NOT NULL, VALUE "
                                         "REAL NOT NULL);"
                                         "INSERT INTO Log_Editor_2 (DESCRIPTION) VALUES ('old event');"));

    // Remove the highest: the same ID comes back with no old rows or events.
    const Drive_Result r = Dialog_Driver::Run<Dialog_remove_Refrigerator>(
        [&] { mw->Lanch_Dialogo_REMOVE_Refrigerator(); },
        [&](Dialog_remove_Refrigerator *d) {
            // Position 1 in the room's device list is the probe with ID 2; the description is
            // checked first, to be sure that the right device is removed.
            d->comboBox_Refrigerator->setCurrentIndex(1);
            QCOMPARE(d->label_Description->text(), QString("probe"));
            QTest::mouseClick(d->pushButton_Remove_refrigerator, Qt::LeftButton);
        });
    QVERIFY(r.shown && !r.stayed_open);
    QCOMPARE(fileRows(db, "SELECT ID FROM Refrigerator"), QStringList{"1"});
    // None of the tables left may belong to device 2 with a year from 2015 to 2029, or be its
    // event table. The pattern has "_2_" right after the kind, so device 1 and an ID such as 21 do
    // not match.
    for (const QString &t : Sqlite_Fixture::Tables(db))
        QVERIFY2(!QRegularExpression("^(Temperatura|Porta)_2_.*_20(1[5-9]|2[0-9])$|^Log_Editor_2$")
                      .match(t)
                      .hasMatch(),
                 qPrintable(t));
    QVERIFY(Sqlite_Fixture::Tables(db).contains("Temperatura_2_1_12_2014")); // before 2015: not ours to drop
    QCOMPARE(Screen_Fixture::Tree_Rows(mw->TREE), (QStringList{"Room", "  First|combined|COMBINED"}));

    // With device 2 gone the highest ID is 1, so the new device gets 2 again. Anything left in the
    // old tables would now look like its own data.
    QCOMPARE(addDevice(0, 2, "Bank", "blood", "127.0.0.23"), QString());
    QCOMPARE(fileRows(db, "SELECT ID, NAME, FRI_MODEL FROM Refrigerator ORDER BY ID"),
             (QStringList{"1|First|1", "2|Bank|2"}));
    // The table exists again because the new device needs it, but the row dated 2020 that was put
    // into it must be gone.
    QCOMPARE(fileRows(db, "SELECT COUNT(*) FROM " + month("Temperatura", 2, 1)), QStringList{"0"});
    QCOMPARE(fileRows(db, "SELECT COUNT(*) FROM Log_Editor_2"), QStringList{"0"});
    QVERIFY(!Sqlite_Fixture::Tables(db).contains("Temperatura_2_1_6_2015"));
    // One entry, the start event of the new device; the log of the removed one has not been
    // carried over.
    QCOMPARE(mw->Supervision().Data().registry[1].event_log.size(), 1);

    // After a restart the devices are loaded as they were added.
    const QStringList tree = Screen_Fixture::Tree_Rows(mw->TREE);
    start();
    QCOMPARE(Screen_Fixture::Tree_Rows(mw->TREE), tree);
    QCOMPARE(mw->Supervision().Data().registry.size(), 2);
    QCOMPARE(mw->Supervision().Data().registry[1].id, 2);
}

// After a device with the last ID that can name tables (from a file) the next ID is the lowest
// free one, not a signed overflow.
void TestAdmin::newDeviceIdNeverOverflows() {
    // 2147483646 is one below the largest signed 32-bit number. Counting on from it as usual would
    // reach the end of the range, and the step after that would overflow.
    startWith("INSERT INTO Rooms (ID, NAME) VALUES (1, 'Room');"
              "INSERT INTO Refrigerator VALUES (1, 'A', 'a', '127.0.0.1', 1, 0, 0, 0, 0, 1);"
              "INSERT INTO Refrigerator VALUES (2147483646, 'Last', 'l', '127.0.0.2', 1, 0, 0, 0, 0, 1);");
    QCOMPARE(addDevice(0, 0, "New", "n", "127.0.0.3"), QString());
    // The second addition shows that the search for a free ID goes on: 1 and 2 are taken by now,
    // so it gets 3.
    QCOMPARE(addDevice(0, 0, "Newer", "n", "127.0.0.4"), QString());
    QCOMPARE(fileRows(db, "SELECT ID, NAME FROM Refrigerator ORDER BY ID"),
             (QStringList{"1|A", "2|New", "3|Newer", "2147483646|Last"}));
    // The device with the ID found this way has its tables too, not just its row.
    QVERIFY(Sqlite_Fixture::Tables(db).contains(month("Temperatura", 3, 1)));
}

void TestAdmin::removingRoomTakesItsDevicesOnly() {
    // Room North has ID 2 and holds devices 1 and 3; devices 2 and 4 are in South and must
    // survive.
    startWith(kSite);
    // Each of the four devices gets a table from January 2015, so the removal can be seen to take
    // old months as well, and just those of the right devices.
    for (int id = 1; id <= 4; ++id)
        QVERIFY(
            Sqlite_Fixture::Exec(db, QString("CREATE TABLE Porta_%1_1_1_2015 ( ID INTEGER PRIMARY KEY "
                                             "AUTOINCREMENT, DATE TEXT NOT NULL, VALUE INTEGER NOT NULL);")
                                         .arg(id)));
    // The remaining devices keep their flags and times.
    mw->Supervision().Data().registry.device_seen[1] = false;
    // Values that differ from each other and from the start values, so that a shift by one place
    // would be noticed.
    mw->Supervision().Data().registry.device_last_contact[1] = 111;
    mw->Supervision().Data().registry.device_last_contact[3] = 444;
    // Taken before the removal, at indexes 1 and 3; afterwards the same rows must be at 0 and 1.
    const QStringList keep{registryRows(*mw)[1], registryRows(*mw)[3]};

    const Drive_Result r = Dialog_Driver::Run<Dialog_remove_Room>(
        [&] { mw->Lanch_Dialogo_Remove_Room(); },
        [&](Dialog_remove_Room *d) {
            // The dialog starts on the first room, so no choice is needed. No answer is queued
            // either: the automatic prompt lets the removal go ahead.
            QCOMPARE(d->comboBox_Rooms->currentText(), QString("North"));
            d->pushButton_RemoveRoom->click();
        });
    QVERIFY(r.shown && !r.stayed_open);
    QCOMPARE(fileRows(db, "SELECT * FROM Rooms"), QStringList{"5|South"});
    QCOMPARE(fileRows(db, "SELECT ID FROM Refrigerator ORDER BY ID"), (QStringList{"2", "4"}));
    const QStringList tables = Sqlite_Fixture::Tables(db);
    // No table of device 1 or 3 may be left, whether temperature, door or event table.
    for (const QString &t : tables)
        QVERIFY2(!QRegularExpression("^(Temperatura|Porta)_[13]_|^Log_Editor_[13]$").match(t).hasMatch(),
                 qPrintable(t));
    QVERIFY(tables.contains("Porta_2_1_1_2015"));
    QVERIFY(tables.contains("Porta_4_1_1_2015"));
    QVERIFY(tables.contains(month("Temperatura", 2, 2)));
    // Compares whole rows with the contact times 111 and 444 and the cleared flag, so records and
    // their side lists must have moved together.
    QCOMPARE(registryRows(*mw), keep);
    // South is now the first room and its position has gone from 1 to 0.
    QCOMPARE(roomList(*mw), QStringList{"5:South@0"});
    QCOMPARE(Screen_Fixture::Tree_Rows(mw->TREE),
             (QStringList{"South", "  S1|s one|COMBINED", "  S2|s two|RTU"}));
    // The supervision cycle has to be told that the set of devices has changed; a rebuild must be
    // waiting.
    QVERIFY(mw->Supervision().Cycle().Rebuild_Pending());
}

void TestAdmin::addDialogValidation_data() {
    QTest::addColumn<int>("model");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("ip"); // null: left at the dialog's default
    QTest::addColumn<QString>("mb");
    QTest::addColumn<QString>("high");
    QTest::addColumn<QString>("low");
    QTest::addColumn<int>("door");        // -1: as the dialog starts
    // A stored row is recognised in the test by its description, so new accepted rows need "d" as
    // the description or a change to that check.
    QTest::addColumn<QString>("outcome"); // the warning, or the stored row

    // A logged prompt starts with the dialog's title and a bar, so the expected warnings are built
    // from it.
    const QString title = "Add Refrigerator|";
    const QString limits = title + "High limit must be bigger than Low limit";
    const QString mbText = title + "MB Adress Not Valid";
    // Name and description are both empty; the user is told about the name first.
    QTest::newRow("name before description")
        << 0 << ""
        << "" << QString() << ""
        << ""
        << "" << -1
        << title + "The name of the Refrigerator can't be empty or just spaces.\nPlease check and try again";
    // The null address leaves the field untouched, so the stored row shows the dialog's default
    // address. The door alarm is on without having been set.
    QTest::newRow("default address, door ticked") << 0 << "Std"
                                                  << "d" << QString() << ""
                                                  << ""
                                                  << "" << -1 << "Std|d|192.168.1.199|0|0|0.0|0.0|1";
    // The box is cleared by the 0 before the outcome, and the last column of the stored row is 0
    // too.
    QTest::newRow("door cleared") << 1 << "Comb"
                                  << "d"
                                  << "127.0.0.9"
                                  << ""
                                  << ""
                                  << "" << 0 << "Comb|d|127.0.0.9|1|0|0.0|0.0|0";
    QTest::newRow("three groups") << 0 << "A"
                                  << "d"
                                  << "192.168.1"
                                  << ""
                                  << ""
                                  << "" << -1 << title + "IP Adress not valid\nPlease check and try again";
    // The row in the file holds the normalised address, not the text with its zeros.
    QTest::newRow("leading zeros") << 2 << "Bank"
                                   << "d"
                                   << "192.168.001.010"
                                   << ""
                                   << ""
                                   << "" << -1 << "Bank|d|192.168.1.10|2|0|0.0|0.0|1";
    QTest::newRow("probe 4/4") << 4 << "P"
                               << "d"
                               << "127.0.0.5"
                               << ""
                               << "4.0"
                               << "4.0" << -1 << limits;
    // Both limits are typed as empty, which replaces whatever the dialog put there.
    QTest::newRow("probe empty") << 4 << "P"
                                 << "d"
                                 << "127.0.0.5"
                                 << ""
                                 << ""
                                 << "" << -1 << limits;
    QTest::newRow("probe nan") << 4 << "P"
                               << "d"
                               << "127.0.0.5"
                               << ""
                               << "nan"
                               << "2" << -1 << limits;
    // The name of the row gives low before high, while the columns have high first. The stored
    // door alarm is 0 although the box was left alone: a probe has none.
    QTest::newRow("probe 2/8") << 4 << "P"
                               << "d"
                               << "127.0.0.5"
                               << ""
                               << "8.0"
                               << "2.0" << -1 << "P|d|127.0.0.5|4|0|8.0|2.0|0";
    QTest::newRow("probe 2,5/8") << 4 << "P"
                                 << "d"
                                 << "127.0.0.5"
                                 << ""
                                 << "8"
                                 << "2,5" << -1 << "P|d|127.0.0.5|4|0|8.0|2.5|0";
    QTest::newRow("rtu 0") << 3 << "R"
                           << "d"
                           << "127.0.0.6"
                           << "0"
                           << ""
                           << "" << -1 << mbText;
    QTest::newRow("rtu 248") << 3 << "R"
                             << "d"
                             << "127.0.0.6"
                             << "248"
                             << ""
                             << "" << -1 << mbText;
    QTest::newRow("rtu empty") << 3 << "R"
                               << "d"
                               << "127.0.0.6"
                               << ""
                               << ""
                               << "" << -1 << mbText;
    QTest::newRow("rtu 1") << 3 << "R"
                           << "d"
                           << "127.0.0.6"
                           << "1"
                           << ""
                           << "" << -1 << "R|d|127.0.0.6|3|1|0.0|0.0|1";
    QTest::newRow("rtu 247") << 3 << "R"
                             << "d"
                             << "127.0.0.6"
                             << "247"
                             << ""
                             << "" << -1 << "R|d|127.0.0.6|3|247|0.0|0.0|1";
    // The name has both kinds of quotes and the description looks like SQL. Both must arrive in
    // the table unchanged, which works when values are bound and not pasted into the statement.
    QTest::newRow("quotes bound") << 0 << "O'Hara \"x\""
                                  << "'); DROP TABLE Rooms; --"
                                  << "127.0.0.7"
                                  << ""
                                  << ""
                                  << "" << -1
                                  << "O'Hara \"x\"|'); DROP TABLE Rooms; --|127.0.0.7|0|0|0.0|0.0|1";
}

void TestAdmin::addDialogValidation() {
    QFETCH(int, model);
    QFETCH(QString, name);
    QFETCH(QString, description);
    QFETCH(QString, ip);
    QFETCH(QString, mb);
    QFETCH(QString, high);
    QFETCH(QString, low);
    QFETCH(int, door);
    QFETCH(QString, outcome);
    startWith("INSERT INTO Rooms (NAME) VALUES ('Room');");
    // A field that does not belong to the model is passed as null and so left alone: the bus
    // address is typed for model 3 and the limits for model 4.
    const QString shown = addDevice(0, model, name, description, ip, model == 3 ? mb : QString(),
                                    model == 4 ? high : QString(), model == 4 ? low : QString(), door);
    // The limits are formatted with one decimal in the query, so the text to compare does not
    // depend on how a float is printed.
    const QStringList rows = fileRows(db, "SELECT NAME, DESCRIPTION, IPADRESS, FRI_MODEL, MB_ADRESS, "
                                          "printf('%.1f', PROBE_HIGH), printf('%.1f', PROBE_LOW), DOOR_ALARM "
                                          "FROM Refrigerator");
    // Decides from the expected text whether the row should be accepted. The quotes row has
    // another description and is recognised by the start of its name.
    if (outcome.contains("|d|") || outcome.startsWith("O'Hara")) {
        QCOMPARE(shown, QString());
        QCOMPARE(rows, QStringList{outcome});
        QCOMPARE(mw->Supervision().Data().registry.size(), 1);
        // The third field of the stored row is the address; the registry must hold the same
        // normalised text as the file.
        QCOMPARE(mw->Supervision().Data().registry[0].ip_address, outcome.section('|', 2, 2));
    } else {
        QCOMPARE(shown, outcome);
        // After a refusal neither the file nor the registry may hold a device.
        QCOMPARE(rows, QStringList{});
        QVERIFY(mw->Supervision().Data().registry.isEmpty());
    }
    // The room table must still be there with its one room, also after the row whose description
    // contains a DROP TABLE.
    QCOMPARE(fileRows(db, "SELECT COUNT(*) FROM Rooms"), QStringList{"1"});
}

void TestAdmin::modifyDeviceKeepsModelAndRoom() {
    startWith(kSite);
    // A measured value and a contact time for S2 at index 3. The modification further down must
    // change its settings and leave these live values alone.
    mw->Supervision().Data().registry[3].last_temp_a = -18.5f;
    mw->Supervision().Data().registry.device_last_contact[3] = 777;

    // An empty name: the modify dialog's own message and title, nothing changed.
    User_Prompt::Clear_Shown();
    Drive_Result r = Dialog_Driver::Run<Dialog_modify_Refrigerator>(
        [&] { mw->Lanch_Dialogo_MODIFY_Refrigerator(); },
        [&](Dialog_modify_Refrigerator *d) {
            Dialog_Driver::Type_Into(d->fields.lineEdit_Nome_Frigo, " ");
            d->pushButton_OK->click();
        });
    // Refused, so the dialog is still open; the text speaks of a device and carries this dialog's
    // own title.
    QVERIFY(r.shown && r.stayed_open);
    QCOMPARE(
        User_Prompt::Shown(),
        QStringList{"Modify Device|The name of the Device can't be empty or just spaces.\nPlease check and "
                    "try again"});

    r = Dialog_Driver::Run<Dialog_modify_Refrigerator>(
        [&] { mw->Lanch_Dialogo_MODIFY_Refrigerator(); },
        [&](Dialog_modify_Refrigerator *d) {
            // First room shown with its first device.
            QCOMPARE(d->comboBox_Room->count(), 2);
            // N1 is the first device of North; the dialog must fill its fields on opening, without
            // a choice by the user.
            QCOMPARE(d->fields.lineEdit_Nome_Frigo->text(), QString("N1"));
            QCOMPARE(d->label_modello_Frigorifero->text(), QString("STANDARD"));
            // The probe: its limits with one decimal, no door alarm.
            d->comboBox_Refrigerator->setCurrentIndex(1);
            // The file has 8 and 2; the fields show one decimal, so an unchanged device keeps its
            // limits when OK is pressed.
            QCOMPARE(d->fields.lineEdit_High_limit_Probe->text(), QString("8.0"));
            QCOMPARE(d->fields.lineEdit_Low_Limit_Probe->text(), QString("2.0"));
            QVERIFY(!d->fields.checkBox_Door_Alarm->isEnabled());
            // Another room shows its first device.
            d->comboBox_Room->setCurrentIndex(1);
            // The device list must follow the room: the two devices of South replace those of
            // North.
            QCOMPARE(d->comboBox_Refrigerator->count(), 2);
            QCOMPARE(d->fields.lineEdit_Nome_Frigo->text(), QString("S1"));
            d->comboBox_Refrigerator->setCurrentIndex(1);
            QCOMPARE(d->label_modello_Frigorifero->text(), QString("RTU"));
            QCOMPARE(d->fields.lineEdit_MB_Adress->text(), QString("7"));
            // S2 is model 3, which has a bus address but no limits, so the limit field is closed
            // to input.
            QVERIFY(!d->fields.lineEdit_High_limit_Probe->isEnabled());
            // Every editable setting of S2 is changed, so that a field missing from the update
            // would show up below.
            Dialog_Driver::Type_Into(d->fields.lineEdit_Nome_Frigo, "Bus 9");
            Dialog_Driver::Type_Into(d->fields.lineEdit_DescrizioneFrigo, "<i>behind</i> gateway");
            Dialog_Driver::Type_Into(d->fields.lineEdit_IP_Adress, "010.000.000.001");
            Dialog_Driver::Type_Into(d->fields.lineEdit_MB_Adress, "9");
            d->fields.checkBox_Door_Alarm->setChecked(false);
            QTest::mouseClick(d->pushButton_OK, Qt::LeftButton);
        });
    QVERIFY(r.shown && !r.stayed_open);
    // Room 5 and model 3 are as before, for the dialog offers no way to change them; the address
    // was normalised to 10.0.0.1.
    QCOMPARE(fileRows(db, "SELECT * FROM Refrigerator WHERE ID = 4"),
             QStringList{"4|Bus 9|<i>behind</i> gateway|10.0.0.1|5|3|9|0.0|0.0|0"});
    // The end of the row reads door alarm 0, seen 1, last contact 777: the first was changed in
    // the dialog, the other two must have stayed.
    QCOMPARE(registryRows(*mw)[3], QString("4|Bus 9|<i>behind</i> gateway|10.0.0.1|5|3|9|0|0|0|1|777"));
    QCOMPARE(mw->Supervision().Data().registry[3].last_temp_a, -18.5f);
    // The row is changed in its place and the order of the devices stays. The markup in the
    // description is plain text here too.
    QCOMPARE(Screen_Fixture::Tree_Rows(mw->TREE),
             (QStringList{"North", "  N1|n one|STANDARD", "  N2|n two|PROBE", "South", "  S1|s one|COMBINED",
                          "  Bus 9|<i>behind</i> gateway|RTU"}));

    // The probe's limits typed with a comma.
    r = Dialog_Driver::Run<Dialog_modify_Refrigerator>(
        [&] { mw->Lanch_Dialogo_MODIFY_Refrigerator(); },
        [&](Dialog_modify_Refrigerator *d) {
            // Position 1 in North is the probe N2, which has ID 3 and registry index 2.
            d->comboBox_Refrigerator->setCurrentIndex(1);
            Dialog_Driver::Type_Into(d->fields.lineEdit_High_limit_Probe, "9,5");
            Dialog_Driver::Type_Into(d->fields.lineEdit_Low_Limit_Probe, "-1,25");
            d->pushButton_OK->click();
        });
    QVERIFY(r.shown && !r.stayed_open);
    // The low limit typed as "-1,25" is written to the file with one decimal, as -1.3. Model 4 and
    // room 2 are unchanged.
    QCOMPARE(fileRows(db, "SELECT PROBE_HIGH, PROBE_LOW, FRI_MODEL, IDROOM FROM Refrigerator WHERE ID = 3"),
             QStringList{"9.5|-1.3|4|2"});
    QCOMPARE(mw->Supervision().Data().registry[2].high_limit, 9.5f);
    // The registry holds the value as typed, -1.25, while the file has the rounded one.
    QCOMPARE(mw->Supervision().Data().registry[2].low_limit, -1.25f);
}

void TestAdmin::removeDeviceDialogFollowsRoom() {
    startWith(kSite);
    const Drive_Result r = Dialog_Driver::Run<Dialog_remove_Refrigerator>(
        [&] { mw->Lanch_Dialogo_REMOVE_Refrigerator(); },
        [&](Dialog_remove_Refrigerator *d) {
            // On opening, the list holds just the two devices of the first room, N1 and N2.
            QCOMPARE(d->comboBox_Refrigerator->count(), 2);
            QCOMPARE(d->label_Description->text(), QString("n one"));
            // Descriptions are typed by users; as plain text, a tag in one is shown and not
            // interpreted.
            QCOMPARE(d->label_Description->textFormat(), Qt::PlainText);
            d->comboBox_Room->setCurrentIndex(1);
            QCOMPARE(d->comboBox_Refrigerator->itemText(0), QString("S1"));
            QCOMPARE(d->comboBox_Refrigerator->itemText(1), QString("S2"));
            // Changing the room must refresh the description as well, or the user would read one
            // device's text and remove another.
            QCOMPARE(d->label_Description->text(), QString("s one"));
            d->comboBox_Refrigerator->setCurrentIndex(1);
            QCOMPARE(d->label_Description->text(), QString("s two"));
            // Back to the first entry, so the removal must take S1, the device selected last, and
            // not the S2 looked at before.
            d->comboBox_Refrigerator->setCurrentIndex(0);
            d->pushButton_Remove_refrigerator->click();
        });
    QVERIFY(r.shown && !r.stayed_open);
    QCOMPARE(fileRows(db, "SELECT ID FROM Refrigerator ORDER BY ID"), (QStringList{"1", "3", "4"}));
    QCOMPARE(Screen_Fixture::Tree_Rows(mw->TREE),
             (QStringList{"North", "  N1|n one|STANDARD", "  N2|n two|PROBE", "South", "  S2|s two|RTU"}));
    // The records and the two lists beside them must all have lost one entry.
    QCOMPARE(mw->Supervision().Data().registry.size(), 3);
    QCOMPARE(mw->Supervision().Data().registry.device_seen.size(), 3);
    QCOMPARE(mw->Supervision().Data().registry.device_last_contact.size(), 3);
    // S2 has moved up from index 3 to 2.
    QCOMPARE(mw->Supervision().Data().registry[2].id, 4);
}

// ---- Questions and dialogs on the screen ---------------------------------------------------

void TestAdmin::enterNeverConfirms_data() {
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("text"); // the box's text starts with it
    // The number after each device is its count of stored rows: three temperatures for N1 and two
    // events for N2, which add up to the 5 below.
    QTest::newRow("remove room")
        << "remove room"
        << "Room: North\nDevices: N1 (3), N2 (2)\nStored rows: 5\n\nIf you remove this Room";
    // The first device of the first room, with its three temperatures; the events of N2 do not
    // count here.
    QTest::newRow("remove device") << "remove device"
                                   << "Room: North\nDevice: N1\nStored rows: 3\n\nIf you remove this Device";
    // An empty text matches whatever the box says; for this question and the two after it the
    // focus, the buttons and the lack of any effect are what is checked.
    QTest::newRow("load cfg file") << "load cfg file"
                                   << "";
    QTest::newRow("save cfg file") << "save cfg file"
                                   << "";
    QTest::newRow("close the window") << "close the window"
                                      << "";
}

// A question that deletes or replaces has no default button and its focus on No: Enter answers
// nothing (a real box, the key sent to the widget with the focus), Escape answers No, and
// nothing changes.
void TestAdmin::enterNeverConfirms() {
    QFETCH(QString, question);
    QFETCH(QString, text);
    startWith(kSite);
    // Puts in the rows that the two questions about removal have to count: three temperatures for
    // device 1 and two events for device 3.
    QVERIFY(Sqlite_Fixture::Exec(
        db, "INSERT INTO " + month("Temperatura", 1, 1) +
                " (DATE, VALUE) VALUES ('2026-01-01 00:00:00', 1), ('2026-01-01 00:01:00', "
                "2), ('2026-01-01 00:02:00', 3);"
                "INSERT INTO Log_Editor_3 (DESCRIPTION) VALUES ('a'), ('b');"));
    // Taken after the rows were added, so these belong to the state that must not change.
    const QStringList file = fileDump(db);
    const QStringList devices = registryRows(*mw);
    // The two signals by which the dialog passes on a load or save; neither may be sent while the
    // question has not been answered with Yes.
    QSignalSpy load(mw->dialog_Settings_Admin, &Dialog_Settings_Admin::Load_Configuration_Admin);
    QSignalSpy save(mw->dialog_Settings_Admin, &Dialog_Settings_Admin::Save_Configuration_Admin);
    // A real message box is needed here, since focus and key handling cannot be seen in an
    // automatic answer.
    User_Prompt::Set_Automatic(false);
    // Starts as shown and still open, because the load, save and close cases run no dialog through
    // the driver and would otherwise fail the check at the end.
    Drive_Result driven{true, true};
    // The helper must be ready before the question appears, as the box blocks the call that opens
    // it until it has been answered.
    const Dialog_Driver::Question_Seen q = Dialog_Driver::Press_On_Question(Qt::Key_Return, [&] {
        if (question == "remove room")
            driven = Dialog_Driver::Run<Dialog_remove_Room>(
                [&] { mw->Lanch_Dialogo_Remove_Room(); },
                [](Dialog_remove_Room *d) { d->pushButton_RemoveRoom->click(); });
        else if (question == "remove device")
            driven = Dialog_Driver::Run<Dialog_remove_Refrigerator>(
                [&] { mw->Lanch_Dialogo_REMOVE_Refrigerator(); },
                [](Dialog_remove_Refrigerator *d) { d->pushButton_Remove_refrigerator->click(); });
        else if (question == "load cfg file")
            mw->dialog_Settings_Admin->pushButton_Load_config->click();
        else if (question == "save cfg file")
            mw->dialog_Settings_Admin->pushButton_Save_config->click();
        else
            mw->close();
    });
    // Set back before the first check: a failed check leaves the function at once, and later tests
    // would then wait at real boxes.
    User_Prompt::Set_Automatic(true);
    QVERIFY(q.shown);
    QVERIFY2(q.text.startsWith(text), qPrintable(q.text));
    QCOMPARE(q.focused, QString("&No"));
    // No button may be the default. With the focus on No alone, Enter could still trigger a
    // default Yes.
    QCOMPARE(q.defaults, QStringList());
    // Return must leave the box open; it was not the key that closed it.
    QVERIFY(!q.closed_by_key);
    // The dialog the question came from stays open; nothing went.
    QVERIFY(driven.shown && driven.stayed_open);
    QCOMPARE(load.count() + save.count(), 0);
    // The window has not been cleared for closing, so the close request came to nothing.
    QVERIFY(!mw->Bool_Chiusura_Approvata);
    QCOMPARE(fileDump(db), file);
    QCOMPARE(registryRows(*mw), devices);
}

// After a removal the device screen keeps its device, found again by ID, or shows the logo when
// its device is gone.
void TestAdmin::deviceScreenAfterRemoval() {
    startWith(kSite);
    // Chooses a device by ID, looks up its present index and opens its screen, which is page 2 of
    // the stack.
    auto show = [&](qint32 id) {
        mw->Indice_Frigo_Selezionato = mw->Supervision().Data().registry.index_of(id);
        mw->Mostra_Schermata_Frigo();
        QCOMPARE(mw->stackedWidget->currentIndex(), 2);
    };
    // Removes a device by its positions in the two combo boxes; these count within the room and
    // are not registry indexes.
    auto removeDevice = [&](int room, int device) {
        const Drive_Result r = Dialog_Driver::Run<Dialog_remove_Refrigerator>(
            [&] { mw->Lanch_Dialogo_REMOVE_Refrigerator(); },
            [&](Dialog_remove_Refrigerator *d) {
                d->comboBox_Room->setCurrentIndex(room);
                d->comboBox_Refrigerator->setCurrentIndex(device);
                d->pushButton_Remove_refrigerator->click();
            });
        QVERIFY(r.shown && !r.stayed_open);
    };
    // Another device goes: N2 (ID 3) moves from position 2 to 1 and stays on the screen.
    show(3);
    removeDevice(0, 0); // N1
    QCOMPARE(mw->stackedWidget->currentIndex(), 2);
    // The selected index has to be worked out anew: had it stayed 2, it would now point to S2, the
    // device after N2.
    QCOMPARE(mw->Supervision().Data().registry[mw->Indice_Frigo_Selezionato].id, 3);
    QCOMPARE(mw->label_Titolo_Frigo->text(), QString("N2"));
    // Its own device goes: the logo.
    removeDevice(0, 0); // N2
    // Page 0 shows the logo.
    QCOMPARE(mw->stackedWidget->currentIndex(), 0);
    // -1 stands for no device selected, so that no later access uses the index of a removed one.
    QCOMPARE(mw->Indice_Frigo_Selezionato, -1);
    // A room before it goes with its devices: S2 (ID 4) is found again.
    startWith(kSite);
    show(4);
    const Drive_Result r = Dialog_Driver::Run<Dialog_remove_Room>(
        [&] { mw->Lanch_Dialogo_Remove_Room(); },
        [](Dialog_remove_Room *d) { d->pushButton_RemoveRoom->click(); });
    QVERIFY(r.shown && !r.stayed_open);
    QCOMPARE(mw->stackedWidget->currentIndex(), 2);
    // Both devices of North stood before or between those of South, so S2 went from index 3 to 1
    // in a single removal.
    QCOMPARE(mw->Supervision().Data().registry[mw->Indice_Frigo_Selezionato].id, 4);
}

void TestAdmin::dialogsStayAboveAdminSettings_data() {
    QTest::addColumn<QString>("opened");
    for (const char *opened : {"add room", "remove room", "add device", "test e-mail", "save file dialog",
                               "load file dialog", "warning"})
        QTest::newRow(opened) << QString(opened);
}

// Whatever opens while the admin settings are up is their child, so it stays above them.
void TestAdmin::dialogsStayAboveAdminSettings() {
    QFETCH(QString, opened);
    // The warning appears when no room can be removed, so that row needs an empty database; the
    // others use the full one.
    startWith(opened == "warning" ? nullptr : kSite);
    Dialog_Settings_Admin *admin = mw->dialog_Settings_Admin;
    admin->setWindowModality(Qt::ApplicationModal);
    admin->show();
    // Waits until the settings are the active modal window, so the timer below cannot mistake an
    // earlier state for a new dialog.
    QTRY_COMPARE(QApplication::activeModalWidget(), static_cast<QWidget *>(admin));
    // Real file dialogs are wanted, as their parent is what is being checked.
    File_Prompt::Set_Automatic(false);
    // In the warning row the box itself is under test and must be real. In the others questions
    // are answered automatically, which lets the file dialogs open.
    User_Prompt::Set_Automatic(opened != "warning");
    QWidget *parent = nullptr;
    QString kind;
    // A modal dialog does not return to the test until it is closed. Its own event loop still
    // serves timers, so this one can look at the dialog and close it.
    QTimer poll;
    poll.setInterval(5);
    connect(&poll, &QTimer::timeout, this, [&] {
        QWidget *w = QApplication::activeModalWidget();
        // Waits for a modal window other than the settings; once a parent has been noted, later
        // windows are left alone.
        if (!w || w == admin || parent)
            return;
        // Parent and class are read before the window is closed, since it may be deleted after
        // that.
        parent = w->parentWidget();
        kind = w->metaObject()->className();
        // A dialog is rejected, so that nothing is added, removed, saved or loaded by this test.
        if (auto *d = qobject_cast<QDialog *>(w))
            d->reject();
        else
            w->close();
    });
    poll.start();
    if (opened == "add room")
        mw->Lanch_Dialogo_room();
    else if (opened == "remove room")
        mw->Lanch_Dialogo_Remove_Room();
    else if (opened == "add device")
        mw->Lanch_Dialogo_Refrigerator();
    else if (opened == "test e-mail")
        admin->pushButton_Send_Email_Test->click();
    else if (opened == "save file dialog")
        admin->pushButton_Save_config->click(); // the question answered Yes
    else if (opened == "load file dialog")
        admin->pushButton_Load_config->click();
    else
        mw->Lanch_Dialogo_Remove_Room(); // no room: "No Room Found"
    // Goes on handling events until the timer has noted a parent, in case the window is opened
    // without blocking the call above.
    QTRY_VERIFY(parent);
    poll.stop();
    // The shared settings are put back before the last check, which may leave the function.
    File_Prompt::Set_Automatic(true);
    User_Prompt::Set_Automatic(true);
    admin->hide();
    // The message names the class of the window and of its parent, so a failure tells which dialog
    // was given the wrong one.
    QVERIFY2(parent == admin,
             qPrintable(kind + " has the parent " +
                        (parent ? QString(parent->metaObject()->className()) : QString("none"))));
}

// ---- Failures -------------------------------------------------------------------------------

void TestAdmin::failedFileChangesNothing_data() {
    QTest::addColumn<QString>("slot");
    QTest::addColumn<bool>("locked"); // else read-only
    // These names are also expected in the title of the warning, so each must match the text the
    // program shows.
    for (const char *slot : {"Dialog_Room_accepted", "Dialog_Remove_Room_accepted",
                             "Dialog_Modify_Room_accepted", "Dialog_Refrigerator_accepted",
                             "Dialog_Remove_Refrigerator_accepted", "Dialog_Modify_Refrigerator_accepted"}) {
        // Each slot is tried twice: with a file that can be read but not written, and with one
        // that another connection has locked.
        QTest::newRow(qPrintable(QString(slot) + " read-only")) << QString(slot) << false;
        QTest::newRow(qPrintable(QString(slot) + " locked")) << QString(slot) << true;
    }
}

void TestAdmin::failedFileChangesNothing() {
    QFETCH(QString, slot);
    QFETCH(bool, locked);
    startWith(kSite);
    mw->TREE->expandAll();
    // File, rooms, devices and tree are recorded before the attempt; after the failure all four
    // must be the same again.
    const QStringList file = fileDump(db);
    const QStringList rooms = roomList(*mw);
    const QStringList devices = registryRows(*mw);
    const QStringList tree = Screen_Fixture::Tree_Rows(mw->TREE);

    sqlite3 *other = nullptr;
    if (locked) {
        // Another connection holds a write transaction.
        QCOMPARE(sqlite3_open(db.toUtf8().constData(), &other), SQLITE_OK);
        // BEGIN IMMEDIATE takes SQLite's write lock at once, without changing anything. Others can
        // still read, but their attempts to write fail as busy.
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK);
        // The connection would otherwise wait for seconds for the lock; 50 milliseconds are enough
        // here. Connection options take effect when the connection is opened, and the window opens
        // it anew for its work.
        mw->Supervision().Database().db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=50");
    } else {
        // The file opens and can be read, so the failure comes from the write itself and not from
        // opening.
        mw->Supervision().Database().db.setConnectOptions("QSQLITE_OPEN_READONLY");
    }

    User_Prompt::Clear_Shown();
    // Each branch fills in valid input and accepts it, so that the only reason to fail is the file
    // and not a rule of the form.
    if (slot == "Dialog_Room_accepted") {
        Dialog_Driver::Run<Dialog_add_Room>([&] { mw->Lanch_Dialogo_room(); },
                                            [&](Dialog_add_Room *d) {
                                                Dialog_Driver::Type_Into(d->lineEdit_Name_room, "New");
                                                d->pushButton_OK->click();
                                            });
    } else if (slot == "Dialog_Remove_Room_accepted") {
        Dialog_Driver::Run<Dialog_remove_Room>(
            [&] { mw->Lanch_Dialogo_Remove_Room(); },
            [&](Dialog_remove_Room *d) { d->pushButton_RemoveRoom->click(); });
    } else if (slot == "Dialog_Modify_Room_accepted") {
        Dialog_Driver::Run<Dialog_Modify_Room>([&] { mw->Lanch_Dialogo_Modify_Room(); },
                                               [&](Dialog_Modify_Room *d) {
                                                   Dialog_Driver::Type_Into(d->lineEdit_mod_Room, "Renamed");
                                                   d->pushButton_Modify_Accept->click();
                                               });
    } else if (slot == "Dialog_Refrigerator_accepted") {
        // Room position 1 is South; the warning is read from the prompt log below, so the returned
        // text is not used.
        addDevice(1, 0, "New", "d", "127.0.0.9");
    } else if (slot == "Dialog_Remove_Refrigerator_accepted") {
        Dialog_Driver::Run<Dialog_remove_Refrigerator>([&] { mw->Lanch_Dialogo_REMOVE_Refrigerator(); },
                                                       [&](Dialog_remove_Refrigerator *d) {
                                                           d->comboBox_Room->setCurrentIndex(1);
                                                           d->pushButton_Remove_refrigerator->click();
                                                       });
    } else {
        // The remaining slot, which modifies a device: the first one, N1, gets a new name.
        Dialog_Driver::Run<Dialog_modify_Refrigerator>([&] { mw->Lanch_Dialogo_MODIFY_Refrigerator(); },
                                                       [&](Dialog_modify_Refrigerator *d) {
                                                           Dialog_Driver::Type_Into(
                                                               d->fields.lineEdit_Nome_Frigo, "Renamed");
                                                           d->pushButton_OK->click();
                                                       });
    }
    const QStringList shown = User_Prompt::Shown();
    QVERIFY2(!shown.isEmpty(), "no warning");
    // The part before the bar is the title and must name the slot that failed.
    QCOMPARE(shown.last().section('|', 0, 0), "Corvalenti SS - " + slot);
    // The text must begin with the fixed prefix and go on for more than four characters, so that
    // an error without its cause does not pass.
    QVERIFY2(shown.last().section('|', 1).startsWith(kTypeError) &&
                 shown.last().section('|', 1).size() > kTypeError.size() + 4,
             qPrintable(shown.last()));
    // Ends the transaction and closes the second connection before the file is read again, so the
    // lock cannot affect the comparison.
    if (other) {
        sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    }
    // The connection must be closed after a failure too; left open, it could hold on to the file
    // and the next operation would not start afresh.
    QVERIFY(!mw->Supervision().Database().db.isOpen());
    // The lists in memory may change only once the file has accepted the change; otherwise the
    // screen would show something that is gone after a restart.
    QCOMPARE(roomList(*mw), rooms);
    QCOMPARE(registryRows(*mw), devices);
    QCOMPARE(Screen_Fixture::Tree_Rows(mw->TREE), tree);
    // Covers the month and event tables too, so a removal or addition that stopped halfway would
    // be noticed.
    QCOMPARE(fileDump(db), file);
    // Clears the options, so that a later opening of this connection is neither read-only nor on
    // the short timeout.
    mw->Supervision().Database().db.setConnectOptions();
}

// Supplies main() with a QApplication, which the widgets need, and runs the private slots as
// tests.
QTEST_MAIN(TestAdmin)
#include "tst_admin.moc"
