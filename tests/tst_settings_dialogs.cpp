// The settings path driven through its widgets: the user dialog, the admin password and the
// admin dialog, against a real database file checked with plain SQL.
#include "base/Clock.h"
#include "gui/Dialog_Attesa_Text.h"
#include "gui/Dialog_Insert_Email_Test.h"
#include "gui/Dialog_PSW_Admin.h"
#include "gui/Dialog_Settings_Admin.h"
#include "gui/Dialog_Settings_User.h"
#include "gui/MainWindow.h"
#include "gui/User_Prompt.h"
#include "storage/Admin_Password.h"
#include "supervision/Admin_Settings_Form.h"
#include "tests/support/Sqlite_Fixture.h"
#include "tests/support/TestSupport.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QtTest>
#include <functional>

using TestSupport::Wait_For;

namespace {

// Steps run one after another, each as soon as its dialog is the active modal window; that is
// how a person would answer the nested modal dialogs of the settings path.
class Script : public QObject {
public:
    using Step = std::function<void(QWidget *)>;
    explicit Script(QObject *parent = nullptr) : QObject(parent) {
        connect(&poll, &QTimer::timeout, this, [this] { Run(); });
        poll.start(10);
        clock.start();
    }
    void When(const char *dialogName, Step step) { steps.append({dialogName, std::move(step)}); }
    bool Done() const { return steps.isEmpty(); }
    QString Waiting_For() const { return steps.isEmpty() ? QString() : steps.first().first; }

private:
    void Run() {
        QWidget *modal = QApplication::activeModalWidget();
        // A step that never comes must not hang the test inside a modal loop: give up, close it.
        if (clock.elapsed() > 15000 && modal) {
            qWarning("gave up waiting for %s; %s is up", qPrintable(Waiting_For()),
                     qPrintable(modal->objectName()));
            steps.clear();
            modal->hide();
            QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
            return;
        }
        if (steps.isEmpty())
            return;
        if (!modal || modal->objectName() != steps.first().first || !modal->isVisible())
            return;
        // Out of the poll's own timer event: a step that opens a modal dialog keeps running until
        // that dialog ends, and a timer does not fire again while its handler runs.
        const Step step = steps.takeFirst().second;
        QTimer::singleShot(0, modal, [step, modal] { step(modal); });
    }
    QTimer poll;
    QElapsedTimer clock;
    QList<QPair<QString, Step>> steps;
};

template <typename T> T *child(QWidget *dialog, const char *name) {
    T *w = dialog->findChild<T *>(QLatin1String(name));
    if (!w)
        qWarning("no widget %s", name);
    return w;
}

void click(QWidget *dialog, const char *name) {
    QPushButton *b = child<QPushButton>(dialog, name);
    QVERIFY(b);
    QVERIFY2(b->isVisible() && b->isEnabled(), name);
    QTest::mouseClick(b, Qt::LeftButton);
}

void type(QWidget *dialog, const char *name, const QString &text) {
    QLineEdit *e = child<QLineEdit>(dialog, name);
    QVERIFY(e);
    e->selectAll();
    e->del();
    QTest::keyClicks(e, text);
}

QString text(QWidget *dialog, const char *name) {
    if (auto *b = dialog->findChild<QPushButton *>(QLatin1String(name)))
        return b->text();
    if (auto *l = dialog->findChild<QLabel *>(QLatin1String(name)))
        return l->text();
    if (auto *e = dialog->findChild<QLineEdit *>(QLatin1String(name)))
        return e->text();
    return QStringLiteral("<no %1>").arg(name);
}

} // namespace

class Tst_Settings_Dialogs : public QObject {
    Q_OBJECT
    QTemporaryDir *dir = nullptr;
    MainWindow *w = nullptr;
    Script *script = nullptr;
    QString storedPassword;
    QString db() const { return dir->filePath("Database_Corvalenti_v3.sqlite"); }
    QList<QStringList> settingsRows() const {
        return Sqlite_Fixture::Rows(db(),
                                    "SELECT NAME, VALUE_TEXT_1, VALUE_INTEGER_1 FROM Settings ORDER BY ID");
    }
    QStringList row(const char *key) const {
        return Sqlite_Fixture::Rows(db(), QStringLiteral("SELECT VALUE_TEXT_1, VALUE_INTEGER_1 FROM Settings "
                                                         "WHERE NAME='%1'")
                                              .arg(key))
            .value(0);
    }
    // The toolbar's Settings action, then the script's steps, until the cycle runs again.
    void runSettingsPath() {
        const int ticksBefore = w->Supervision().Cycle().Ticks();
        QTimer::singleShot(0, w->action_Settings, &QAction::trigger);
        QVERIFY2(Wait_For(
                     [&] {
                         return script->Done() && w->Supervision().Cycle().Timer()->isActive() &&
                                !QApplication::activeModalWidget();
                     },
                     20000),
                 qPrintable("still waiting for " + script->Waiting_For()));
        QVERIFY(w->Supervision().Cycle().Ticks() > ticksBefore);
    }

    // User dialog, `languagePresses` presses of its language button, the right admin password.
    void toAdminDialog(int languagePresses) {
        script->When("Dialog_Settings_User", [languagePresses](QWidget *d) {
            for (int i = 0; i < languagePresses; ++i)
                click(d, "pushButton_Language");
            click(d, "pushButton_Admin_Setting");
        });
        script->When("Dialog_PSW_Admin", [](QWidget *d) {
            type(d, "lineEdit_PSW", "Adm1n-Pw");
            click(d, "pushButton_OK_PSW");
        });
    }

private slots:
    // Stored hashed already: the start-up then has no clear password to convert.
    void initTestCase() { storedPassword = Admin_Password::Hash("Adm1n-Pw"); }
    void init() {
        dir = new QTemporaryDir();
        QVERIFY(QDir::setCurrent(dir->path()));
        QVERIFY(Sqlite_Fixture::Create_Current_Database(db(), 0, storedPassword));
        User_Prompt::Set_Automatic(true);
        User_Prompt::Clear_Shown();
        Clock::Set_Period_Scale(0.02);
        w = new MainWindow();
        w->Ciclo_Partenza(1); // window, database, settings
        w->Ciclo_Partenza(5); // tree header, Send Report visibility
        w->Supervision().Cycle().Set_State(Cycle_State(0));
        w->Supervision().Cycle().Timer()->start(Clock::Period(500));
        script = new Script();
    }
    void cleanup() {
        delete script;
        w->Supervision().Cycle().Timer()->stop();
        delete w;
        delete dir;
    }

    void portText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("port");
        QTest::newRow("number") << "587" << 587;
        QTest::newRow("lowest") << "1" << 1;
        QTest::newRow("highest") << "65535" << 65535;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("one past the highest") << "65536" << 0;
        QTest::newRow("would wrap to 4464") << "70000" << 0;
        QTest::newRow("negative") << "-25" << 0;
        QTest::newRow("not a number") << "abc" << 0;
        QTest::newRow("trailing letters") << "25x" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void portText() {
        QFETCH(QString, text);
        QFETCH(int, port);
        QCOMPARE(Admin_Settings_Form::Port_From_Text(text), port);
    }

    // Close, the close box and Escape: the same path; language and sound changes are dropped.
    void userDialogLanguageCyclesAndCloseDropsChanges_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("Close button") << 0;
        QTest::newRow("close box") << 1;
        QTest::newRow("Escape") << 2;
    }
    void userDialogLanguageCyclesAndCloseDropsChanges() {
        QFETCH(int, how);
        const QList<QStringList> before = settingsRows();
        bool waitBoxSeen = false;
        QStringList titles, languageTexts, saveTexts;
        script->When("Dialog_Attesa_Text", [&](QWidget *) { waitBoxSeen = true; });
        script->When("Dialog_Settings_User", [&](QWidget *d) {
            QVERIFY(!w->Supervision().Cycle().Timer()->isActive()); // the cycle is stopped while it is open
            for (int press = 0; press <= 3; ++press) {
                titles << d->windowTitle();
                languageTexts << text(d, "pushButton_Language");
                saveTexts << text(d, "pushButton_ok");
                if (press < 3)
                    click(d, "pushButton_Language");
            }
            click(d, "pushButton_Sound_Active");
            QCOMPARE(text(d, "pushButton_Sound_Active"), QString("Sound Not Active"));
            type(d, "lineEdit_Nome_Sito", "Not kept");
            if (how == 0)
                click(d, "pushButton_Cancel");
            else if (how == 1)
                d->close();
            else
                QTest::keyClick(d, Qt::Key_Escape);
        });
        runSettingsPath();
        QVERIFY(waitBoxSeen);
        QCOMPARE(titles, (QStringList{"User Settings", "Impostazioni Utente", "Benutzereinstellungen",
                                      "User Settings"}));
        QCOMPARE(languageTexts,
                 (QStringList{"Language: ENG", "Lingua: ITA", "Sprache: DEU", "Language: ENG"}));
        QCOMPARE(saveTexts, (QStringList{"Save", "Salvare", "Speichern", "Save"}));
        QCOMPARE(w->Supervision().Data().settings.language_index, 0);
        QCOMPARE(w->Supervision().Data().settings.values.sound_active, 1);
        QCOMPARE(w->windowTitle(), QString("Test Site"));
        QCOMPARE(settingsRows(), before);
        QVERIFY(!w->dialog_Settings_Admin->isVisible());
        QVERIFY(User_Prompt::Shown().isEmpty());
    }

    void userOkStoresOnlyTheFirstThreeKeys() {
        QList<QStringList> expected = settingsRows();
        QStringList addressStyles;
        script->When("Dialog_Settings_User", [&](QWidget *d) {
            QCOMPARE(text(d, "label_Smtp_Server"), QString("SMTP Server: smtp.example.com"));
            QCOMPARE(text(d, "label_Active_EMAIL_2"), QString("b@example.com"));
            addressStyles << child<QLabel>(d, "label_Active_EMAIL_1")->styleSheet();
            type(d, "lineEdit_Nome_Sito", "Cold Store 'North'");
            click(d, "pushButton_Language"); // Italian
            click(d, "pushButton_Sound_Active");
            click(d, "pushButton_ok");
        });
        runSettingsPath();
        expected[0][1] = "Cold Store 'North'";
        expected[1][2] = "1";
        expected[2][2] = "0";
        QCOMPARE(settingsRows(), expected);
        QCOMPARE(w->windowTitle(), QString("Cold Store 'North'"));
        QCOMPARE(w->Supervision().Data().settings.language_index, 1);
        QCOMPARE(w->TREE->headerItem()->text(0), QString("Nome"));
        QVERIFY(addressStyles.value(0).contains("#C40000")); // disabled address: red
        QVERIFY(User_Prompt::Shown().isEmpty());
    }

    // The admin dialog opens only for the right password, after the user dialog's run has
    // ended and before the cycle ticks again.
    void adminPassword_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("opens");
        QTest::newRow("right") << "Adm1n-Pw" << true;
        QTest::newRow("wrong case") << "adm1n-pw" << false;
        QTest::newRow("empty") << "" << false;
    }
    void adminPassword() {
        QFETCH(QString, typed);
        QFETCH(bool, opens);
        int ticksAtPassword = -1, ticksAtAdmin = -1;
        bool userStillOpen = false, adminTimerActive = true;
        QString pswTitle;
        script->When("Dialog_Settings_User", [&](QWidget *d) {
            click(d, "pushButton_Language"); // Italian, not saved
            click(d, "pushButton_Admin_Setting");
        });
        script->When("Dialog_PSW_Admin", [&](QWidget *d) {
            pswTitle = d->windowTitle();
            QCOMPARE(d->focusWidget(), child<QLineEdit>(d, "lineEdit_PSW"));
            QCOMPARE(child<QLineEdit>(d, "lineEdit_PSW")->echoMode(), QLineEdit::Password);
            type(d, "lineEdit_PSW", typed);
            ticksAtPassword = w->Supervision().Cycle().Ticks();
            click(d, "pushButton_OK_PSW");
        });
        if (opens) {
            script->When("Dialog_Settings_Admin", [&](QWidget *d) {
                ticksAtAdmin = w->Supervision().Cycle().Ticks();
                adminTimerActive = w->Supervision().Cycle().Timer()->isActive();
                userStillOpen = w->dialog_Settings_User->isVisible();
                QCOMPARE(d->windowTitle(), QString("Impostazioni Amministratore"));
                click(d, "pushButton_Cancel");
            });
        } else {
            script->When("Dialog_Settings_User", [&](QWidget *d) {
                QVERIFY(!w->Supervision().Cycle().Timer()->isActive());
                ticksAtAdmin = w->Supervision().Cycle().Ticks();
                click(d, "pushButton_Cancel");
            });
        }
        runSettingsPath();
        QCOMPARE(pswTitle, QString("Inserire Password Amministratore"));
        QCOMPARE(ticksAtAdmin, ticksAtPassword);
        if (opens) {
            QVERIFY(!adminTimerActive);
            QVERIFY(!userStillOpen);
        }
        QCOMPARE(w->Supervision().Data().settings.language_index, 0);
        QVERIFY(User_Prompt::Shown().isEmpty());
    }

    // OK of the admin dialog writes every key, from the fields, the toggles and the language
    // carried over from the user dialog; the password field never shows the stored hash.
    void adminOkStoresAllKeys() {
        const QString hashBefore = w->Supervision().Data().settings.values.password_admin;
        QVERIFY(Admin_Password::Is_Hashed(hashBefore));
        QString passwordShown, placeholder;
        toAdminDialog(1); // Italian, chosen in the user dialog
        script->When("Dialog_Settings_Admin", [&](QWidget *d) {
            passwordShown = text(d, "lineEdit_Admin_PSW");
            placeholder = child<QLineEdit>(d, "lineEdit_Admin_PSW")->placeholderText();
            QCOMPARE(text(d, "lineEdit_Server_Port"), QString("565"));
            type(d, "lineEdit_Nome_Sito", "Ward 7");
            type(d, "lineEdit_Admin_PSW", "N3w-Admin!");
            type(d, "lineEdit_Server_Name", "mail.cold.test");
            type(d, "lineEdit_Server_Port", "2525");
            type(d, "lineEdit_Smtp_User_name", "site@cold.test");
            type(d, "lineEdit_SMTP_PSW", "Smtp-Pw");
            type(d, "lineEdit_Email_2", "two@cold.test");
            child<QComboBox>(d, "comboBox_Type_Connection")->setCurrentIndex(1);
            click(d, "Email_2_Active");
            QCOMPARE(text(d, "Email_2_Active"), QString("2 Attiva"));
            click(d, "pushButton_Sound_Active");
            click(d, "pushButton_Send_Offline_Email");
            click(d, "pushButton_Report");
            click(d, "pushButton_Format");
            QCOMPARE(text(d, "pushButton_Format"), QString("PDF"));
            child<QTimeEdit>(d, "timeEdit")->setTime(QTime(6, 45));
            child<QCheckBox>(d, "checkBox")->setChecked(true);
            click(d, "pushButton_OK");
        });
        runSettingsPath();
        QCOMPARE(passwordShown, QString());
        QVERIFY(!placeholder.isEmpty());
        const QList<QStringList> expected{
            {"NOME_CENTRALE", "Ward 7", "0"},
            {"LANGUAGE", "---", "1"},
            {"SOUND_ACTIVE", "---", "0"},
            {"PASSWORD_ADMIN", w->Supervision().Data().settings.values.password_admin, "0"},
            {"EMAIL_1_ACTIVE", "---", "0"},
            {"EMAIL_1_ADRESS", "a@example.com", "0"},
            {"EMAIL_2_ACTIVE", "---", "1"},
            {"EMAIL_2_ADRESS", "two@cold.test", "0"},
            {"EMAIL_3_ACTIVE", "---", "0"},
            {"EMAIL_3_ADRESS", "c@example.com", "0"},
            {"SMTP_SERVER_NAME", "mail.cold.test", "0"},
            {"SMTP_SERVER_PORT", "---", "2525"},
            {"SMTP_TYPE_CONNECTION", "---", "1"},
            {"SMTP_USER_NAME", "site@cold.test", "0"},
            {"SMTP_PASSWORD", "Smtp-Pw", "0"},
            {"SEND_OFFLINE_EMAIL", "---", "1"},
            {"SEND_DAILY_REPORT", "1", "1"},
            {"SEND_DAILY_TIME1", "06:45", "1"},
            {"SEND_DAILY_TIME2", "20:00", "0"},
        };
        QCOMPARE(settingsRows(), expected);
        const QString stored = row("PASSWORD_ADMIN").value(0);
        QVERIFY(stored != hashBefore);
        QVERIFY(Admin_Password::Is_Hashed(stored));
        QVERIFY(Admin_Password::Matches(stored, "N3w-Admin!"));
        QCOMPARE(w->windowTitle(), QString("Ward 7"));
        QVERIFY(w->action_Report->isVisible());
        QCOMPARE(w->Supervision().Data().settings.language_index, 1);
    }

    // An empty password field keeps the stored hash; port "abc" and "70000" store 0.
    void adminEmptyPasswordKeepsTheHashAndBadPortsStoreZero_data() {
        QTest::addColumn<QString>("port");
        QTest::newRow("not a number") << "abc";
        QTest::newRow("out of range") << "70000";
    }
    void adminEmptyPasswordKeepsTheHashAndBadPortsStoreZero() {
        QFETCH(QString, port);
        const QString hashBefore = row("PASSWORD_ADMIN").value(0);
        toAdminDialog(0);
        script->When("Dialog_Settings_Admin", [&](QWidget *d) {
            type(d, "lineEdit_Server_Port", port);
            click(d, "pushButton_OK");
        });
        runSettingsPath();
        QCOMPARE(row("SMTP_SERVER_PORT").value(1), QString("0"));
        QCOMPARE(row("PASSWORD_ADMIN").value(0), hashBefore);
        QVERIFY(Admin_Password::Matches(hashBefore, "Adm1n-Pw"));
    }

    // An address that would become extra SMTP commands or header lines is refused at OK, with
    // a warning naming its field; nothing is stored and the dialog stays open.
    void unsafeAddressIsRefused_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("warning");
        QTest::newRow("line break in recipient 2")
            << "lineEdit_Email_2"
            << "two@cold.test>\r\nRCPT TO:<other@elsewhere.test"
            << "E-Mail Address Error|E-Mail 2: the address must not contain line breaks, other control "
               "characters, \"<\" or \">\".";
        QTest::newRow("tab in recipient 3") << "lineEdit_Email_3"
                                            << "three@cold\t.test"
                                            << "E-Mail Address Error|E-Mail 3: the address must not contain "
                                               "line breaks, other control characters, \"<\" or \">\".";
        QTest::newRow("angle bracket in the sender")
            << "lineEdit_Smtp_User_name"
            << "site@cold.test>"
            << "E-Mail Address Error|SMTP User Name: the address must not contain line breaks, other "
               "control characters, \"<\" or \">\".";
    }
    void unsafeAddressIsRefused() {
        QFETCH(QString, field);
        QFETCH(QString, pasted);
        QFETCH(QString, warning);
        const QList<QStringList> before = settingsRows();
        QList<QStringList> afterRefusal;
        bool stillOpen = false;
        toAdminDialog(0);
        script->When("Dialog_Settings_Admin", [&](QWidget *d) {
            type(d, "lineEdit_Nome_Sito", "Not yet");
            QLineEdit *e = child<QLineEdit>(d, qPrintable(field));
            e->selectAll();
            e->insert(pasted); // as a paste would
            QCOMPARE(e->text(), pasted);
            click(d, "pushButton_OK");
            stillOpen = d->isVisible();
            afterRefusal = settingsRows();
            type(d, qPrintable(field), "fixed@cold.test");
            click(d, "pushButton_OK");
        });
        runSettingsPath();
        QVERIFY(stillOpen);
        QCOMPARE(afterRefusal, before);
        QCOMPARE(User_Prompt::Shown(), QStringList{warning});
        QCOMPARE(row("NOME_CENTRALE").value(0), QString("Not yet"));
    }

    // The second-level recipient of escalated alarms: switched on without an address, or with one
    // that would add SMTP commands, it is refused at OK with the dialog left open; a good one is
    // stored in the EMAIL_SECOND_LEVEL row and taken by the supervision at once.
    void adminSecondLevelCheckedAndStored() {
        QVERIFY(row("EMAIL_SECOND_LEVEL").isEmpty());
        bool openWithout = false, openUnsafe = false;
        toAdminDialog(0);
        script->When("Dialog_Settings_Admin", [&](QWidget *d) {
            child<QCheckBox>(d, "checkBox_Second_Level")->setChecked(true);
            click(d, "pushButton_OK");
            openWithout = d->isVisible();
            QLineEdit *e = child<QLineEdit>(d, "lineEdit_Email_Second_Level");
            e->insert(QStringLiteral("chief@cold.test>\r\nRCPT TO:<x@evil.test")); // as a paste would
            click(d, "pushButton_OK");
            openUnsafe = d->isVisible();
            if (qEnvironmentVariableIsSet("KEEP_TEST_OUTPUT")) // to be looked at
                d->grab().save(QDir(qEnvironmentVariable("KEEP_TEST_OUTPUT")).filePath("admin_settings.png"));
            type(d, "lineEdit_Email_Second_Level", "chief@cold.test");
            click(d, "pushButton_OK");
        });
        runSettingsPath();
        QVERIFY(openWithout && openUnsafe);
        QCOMPARE(User_Prompt::Shown().size(), 2);
        QVERIFY2(User_Prompt::Shown().value(1).contains("Second level"),
                 qPrintable(User_Prompt::Shown().join('\n')));
        QCOMPARE(row("EMAIL_SECOND_LEVEL"), (QStringList{"chief@cold.test", "1"}));
        QCOMPARE(w->Supervision().Data().settings.second_level.address, QString("chief@cold.test"));
        QVERIFY(w->Supervision().Data().settings.second_level.active);
    }

    // Parallel polling: a number of connections that cannot be used is refused at OK with the
    // dialog left open; a good one is stored in the PARALLEL_POLLING row and the rebuilt workers
    // take it.
    void adminParallelPollingStoredAndTaken() {
        QVERIFY(row("PARALLEL_POLLING").isEmpty());
        QVERIFY(!w->Supervision().Pool().Parallel());
        bool stillOpen = false;
        QString shownNumber;
        toAdminDialog(0);
        script->When("Dialog_Settings_Admin", [&](QWidget *d) {
            shownNumber = text(d, "lineEdit_Parallel_Connections");
            child<QCheckBox>(d, "checkBox_Parallel_Polling")->setChecked(true);
            type(d, "lineEdit_Parallel_Connections", "0");
            click(d, "pushButton_OK");
            stillOpen = d->isVisible();
            type(d, "lineEdit_Parallel_Connections", "8");
            click(d, "pushButton_OK");
        });
        runSettingsPath();
        QCOMPARE(shownNumber, QString("32")); // no row: off, 32
        QVERIFY(stillOpen);
        QCOMPARE(User_Prompt::Shown(),
                 QStringList{"Parallel Polling|Connections at once: a whole number from 1 to 999."});
        QCOMPARE(row("PARALLEL_POLLING"), (QStringList{"8", "1"}));
        QVERIFY(Wait_For([&] { return w->Supervision().Pool().Parallel(); }, 10000));
        QCOMPARE(w->Supervision().Pool().Polling().connections, 8);
    }

    // A non-ASCII address reaches only servers that offer SMTPUTF8: Save asks first; No keeps the
    // dialog open with nothing stored, Yes stores it.
    void nonAsciiAddressAskedAtSave_data() {
        QTest::addColumn<bool>("keep");
        QTest::newRow("No: nothing stored") << false;
        QTest::newRow("Yes: stored") << true;
    }
    void nonAsciiAddressAskedAtSave() {
        QFETCH(bool, keep);
        const QString address = QString::fromUtf8("técnico.müller@cold.test");
        const QList<QStringList> before = settingsRows();
        bool stillOpen = false;
        User_Prompt::Queue_Answer(keep ? QMessageBox::Yes : QMessageBox::No);
        toAdminDialog(1);
        script->When("Dialog_Settings_Admin", [&](QWidget *d) {
            QLineEdit *e = child<QLineEdit>(d, "lineEdit_Email_2");
            e->selectAll();
            e->insert(address);
            click(d, "pushButton_OK");
            stillOpen = d->isVisible();
            if (stillOpen)
                QTest::keyClick(d, Qt::Key_Escape);
        });
        runSettingsPath();
        QCOMPARE(stillOpen, !keep);
        QCOMPARE(User_Prompt::Shown().size(), 1);
        QVERIFY2(User_Prompt::Shown().first().startsWith(QString::fromUtf8(
                     "Indirizzo E-Mail|E-Mail 2: \"técnico.müller@cold.test\" contiene caratteri "
                     "non ASCII. Solo un server di posta che offre SMTPUTF8")),
                 qPrintable(User_Prompt::Shown().first()));
        if (keep)
            QCOMPARE(row("EMAIL_2_ADRESS").value(0), address);
        else
            QCOMPARE(settingsRows(), before);
    }

    // Keys 16 to 19 live in the dialog: a toggle acts for the run even when the dialog is closed
    // without saving, and the file keeps the saved value.
    void reportToggleLiveButNotStoredOnClose() {
        toAdminDialog(0);
        script->When("Dialog_Settings_Admin", [&](QWidget *d) {
            click(d, "pushButton_Report");
            type(d, "lineEdit_Nome_Sito", "Dropped");
            QTest::keyClick(d, Qt::Key_Escape);
        });
        const QList<QStringList> before = settingsRows();
        runSettingsPath();
        QVERIFY(w->Supervision().Data().settings.live.daily_report);
        QCOMPARE(settingsRows(), before);
        QCOMPARE(w->Supervision().Data().settings.values.nome_centrale, QString("Test Site"));
    }

    // The room, device and configuration buttons hand their work on (here to nobody: the main
    // window's slots would open their own dialogs).
    void adminButtonsEmitTheirSignals() {
        Dialog_Settings_Admin a;
        a.Prepara_Dialogo(w->Supervision().Data().settings.values, 0);
        const QList<QPair<const char *, const char *>> table{
            {"pushButton_Add_Room", SIGNAL(Admin_Setting_Add_Room())},
            {"pushButton_Remove_Room", SIGNAL(Admin_Setting_Remove_Room())},
            {"pushButton_Modify_Room", SIGNAL(Admin_Setting_Modify_Room())},
            {"pushButton_Add_Refrigerator", SIGNAL(Admin_Setting_Add_Refrigerator())},
            {"pushButton_Remove_Refrigerator", SIGNAL(Admin_Setting_Remove_Refrigerator())},
            {"pushButton_Modify_Refrigerator", SIGNAL(Admin_Setting_Modify_Refrigerator())},
        };
        a.show();
        for (const auto &entry : table) {
            // What the main window does with them is the administration's (tests of its own).
            QObject::disconnect(&a, entry.second, &*w, nullptr);
            QSignalSpy spy(&a, entry.second);
            a.ready_flag = false;
            click(&a, entry.first);
            QCOMPARE(spy.size(), 0);
            a.ready_flag = true;
            click(&a, entry.first);
            QCOMPARE(spy.size(), 1);
        }
        QSignalSpy save(&a, &Dialog_Settings_Admin::Save_Configuration_Admin);
        QSignalSpy load(&a, &Dialog_Settings_Admin::Load_Configuration_Admin);
        QSignalSpy closed(&a, &Dialog_Settings_Admin::Closed_Restart_Timer);
        User_Prompt::Queue_Answer(QMessageBox::No);
        click(&a, "pushButton_Save_config");
        User_Prompt::Queue_Answer(QMessageBox::No);
        click(&a, "pushButton_Load_config");
        QCOMPARE(save.size() + load.size() + closed.size(), 0);
        QVERIFY(a.isVisible());
        User_Prompt::Queue_Answer(QMessageBox::Yes);
        click(&a, "pushButton_Save_config");
        QCOMPARE(save.size(), 1);
        QVERIFY(a.isVisible());
        User_Prompt::Queue_Answer(QMessageBox::Yes);
        click(&a, "pushButton_Load_config");
        QCOMPARE(load.size(), 1);
        // Nobody took the file in (no window behind the dialog): the settings stay open.
        QCOMPARE(closed.size(), 0);
        QVERIFY(a.isVisible());
        const QString saveQuestion = "Save Configuration File?|If you made changes to Settings, remember to "
                                     "save data before exporting it";
        const QString loadQuestion =
            "Load Configuration File?|Loading a configuration file will erase the "
            "current configuration and all data will be lost.\nDo you want to continue?";
        QCOMPARE(User_Prompt::Shown(), (QStringList{saveQuestion, loadQuestion, saveQuestion, loadQuestion}));
    }

    // Test E-Mail opens the test-mail dialog with the server fields as typed, saved or not.
    void testMailButtonOpensTheTestDialog() {
        QString testTitle;
        toAdminDialog(0);
        script->When("Dialog_Settings_Admin", [&](QWidget *d) {
            click(d, "pushButton_Language");
            click(d, "pushButton_Language"); // German
            type(d, "lineEdit_Server_Port", "2526");
            type(d, "lineEdit_Server_Name", "typed.cold.test");
            child<QComboBox>(d, "comboBox_Type_Connection")->setCurrentIndex(0);
            click(d, "pushButton_Send_Email_Test");
        });
        script->When("Dialog_Insert_Email_Test", [&](QWidget *d) {
            testTitle = d->windowTitle();
            click(d, "pushButton_Cancel");
        });
        script->When("Dialog_Settings_Admin", [&](QWidget *d) { click(d, "pushButton_Cancel"); });
        runSettingsPath();
        QCOMPARE(testTitle, QString("Test-E-Mail Senden"));
        const Settings_Values &v = w->dialog_Settings_Admin->values;
        QCOMPARE(v.smtp_server_port, 2526);
        QCOMPARE(v.smtp_server_name, QString("typed.cold.test"));
        QCOMPARE(v.smtp_type_connection, 0);
        QCOMPARE(w->Supervision().Data().settings.values.smtp_server_port, 565); // not saved
    }

    // Assistive technology: entry fields are named by their captions, buttons by their texts,
    // every window has a title.
    void everyControlIsNamed() {
        w->dialog_Settings_Admin->Prepara_Dialogo(w->Supervision().Data().settings.values, 0);
        w->Prepara_Dialog_Settings_User();
        QWidget *dialogs[3] = {w->dialog_Settings_User, w->dialog_Settings_User->psw_dialog,
                               w->dialog_Settings_Admin};
        for (QWidget *d : dialogs) {
            d->show();
            QVERIFY2(!d->windowTitle().isEmpty(), qPrintable(d->objectName()));
            for (QWidget *c : d->findChildren<QWidget *>()) {
                if (!qobject_cast<QLineEdit *>(c) && !qobject_cast<QPushButton *>(c) &&
                    !qobject_cast<QCheckBox *>(c) && !qobject_cast<QComboBox *>(c) &&
                    !qobject_cast<QTimeEdit *>(c))
                    continue;
                // The editors inside a combo box or time edit are named by their owner.
                if (qobject_cast<QComboBox *>(c->parentWidget()) ||
                    qobject_cast<QAbstractSpinBox *>(c->parentWidget()))
                    continue;
                QAccessibleInterface *ai = QAccessible::queryAccessibleInterface(c);
                QVERIFY(ai);
                const QString name = ai->text(QAccessible::Name);
                QVERIFY2(!name.trimmed().isEmpty(), qPrintable(c->objectName()));
                if (auto *b = qobject_cast<QPushButton *>(c))
                    QCOMPARE(name, b->text());
            }
            for (QLabel *l : d->findChildren<QLabel *>()) {
                if (l->objectName().startsWith("label_") && l->buddy())
                    QCOMPARE(QAccessible::queryAccessibleInterface(l->buddy())->text(QAccessible::Name),
                             l->text());
            }
            d->hide();
        }
    }

    // The operators through the admin settings, and the signature that SIGNED_ADMIN_ACCESS asks
    // for: whoever opened the admin settings signs every change made there, and no record holds a
    // password or hash.
    void operatorsAndSignedAdminAccess() {
        const auto audit = [this] {
            return Sqlite_Fixture::Rows(db(),
                                        "SELECT WHO, ACTION, OBJECT, IFNULL(OLD_VALUE, ''), NEW_VALUE FROM "
                                        "Audit_Trail WHERE ACTION IN ('operator added', 'operator changed', "
                                        "'setting changed') ORDER BY ID");
        };
        QString added, refused;
        toAdminDialog(0);
        script->When("Dialog_Settings_Admin", [&](QWidget *d) {
            QVERIFY(!child<QCheckBox>(d, "checkBox_Signed_Access")->isChecked()); // off by default
            child<QCheckBox>(d, "checkBox_Signed_Access")->setChecked(true);
            click(d, "pushButton_Operators");
        });
        script->When("Dialog_Operators", [&](QWidget *d) {
            type(d, "lineEdit_Login", "admin");
            type(d, "lineEdit_Full_Name", "Someone");
            type(d, "lineEdit_Password", "pass-word");
            type(d, "lineEdit_Password_Again", "pass-word");
            click(d, "pushButton_Add");
            refused = text(d, "label_Outcome");
            QVERIFY(text(d, "lineEdit_Password").isEmpty()); // never left in the field
            type(d, "lineEdit_Login", "anna");
            type(d, "lineEdit_Full_Name", "Anna Rossi");
            child<QComboBox>(d, "comboBox_Role")->setCurrentIndex(1); // admin
            type(d, "lineEdit_Password", "pass-word");
            type(d, "lineEdit_Password_Again", "pass-word");
            click(d, "pushButton_Add");
            added = text(d, "label_Outcome");
            QCOMPARE(child<QTableWidget>(d, "tableWidget_Operators")->rowCount(), 1);
            click(d, "pushButton_Close");
        });
        script->When("Dialog_Settings_Admin", [&](QWidget *d) { click(d, "pushButton_OK"); });
        runSettingsPath();
        QCOMPARE(refused, QString("The logins 'admin' and 'system' belong to the program."));
        QCOMPARE(added, QString("Operator anna added."));
        QCOMPARE(row("SIGNED_ADMIN_ACCESS"), (QStringList{"", "1"}));

        // Now the admin button asks for a signature: an operator who is no admin is refused, anna
        // signs, and what she changes is hers.
        QString notAdmin;
        script->When("Dialog_Settings_User", [](QWidget *d) { click(d, "pushButton_Admin_Setting"); });
        script->When("Dialog_Signature", [&](QWidget *d) {
            type(d, "lineEdit_Login", "anna");
            type(d, "lineEdit_Password", "wrong-pass");
            click(d, "pushButton_Sign");
            notAdmin = text(d, "label_Result");
            type(d, "lineEdit_Password", "pass-word");
            click(d, "pushButton_Sign");
            QVERIFY(text(d, "label_Result").startsWith("Signed by Anna Rossi (anna)"));
            click(d, "pushButton_Sign");
        });
        script->When("Dialog_Settings_Admin", [&](QWidget *d) {
            QVERIFY(child<QCheckBox>(d, "checkBox_Signed_Access")->isChecked());
            click(d, "pushButton_Operators");
        });
        script->When("Dialog_Operators", [&](QWidget *d) {
            auto *table = child<QTableWidget>(d, "tableWidget_Operators");
            table->selectRow(0);
            QCOMPARE(text(d, "lineEdit_Login"), QString("anna"));
            QVERIFY(child<QLineEdit>(d, "lineEdit_Login")->isReadOnly());
            type(d, "lineEdit_Full_Name", "Anna Bianchi");
            click(d, "pushButton_Modify");
            QCOMPARE(text(d, "label_Outcome"), QString("Operator anna changed."));
            QCOMPARE(table->item(0, 1)->text(), QString("Anna Bianchi"));
            click(d, "pushButton_Close");
        });
        script->When("Dialog_Settings_Admin", [&](QWidget *d) { click(d, "pushButton_Cancel"); });
        runSettingsPath();
        QCOMPARE(notAdmin, QString("Wrong login or password."));
        QCOMPARE(audit(),
                 (QList<QStringList>{
                     {"admin", "operator added", "anna", "", "FULL_NAME=Anna Rossi; ROLE=admin; ACTIVE=1"},
                     {"admin", "setting changed", "SIGNED_ADMIN_ACCESS", "0", "1"},
                     {"anna", "operator changed", "anna", "FULL_NAME=Anna Rossi", "FULL_NAME=Anna Bianchi"},
                 }));
        const QString hash = Sqlite_Fixture::Rows(db(), "SELECT PASSWORD_HASH FROM Operators")[0][0];
        for (const QStringList &r : Sqlite_Fixture::Rows(db(), "SELECT * FROM Audit_Trail"))
            QVERIFY(!r.join('|').contains("pass-word") && !r.join('|').contains(hash.section('$', 2, 2)));
    }
};

QTEST_MAIN(Tst_Settings_Dialogs)
#include "tst_settings_dialogs.moc"
