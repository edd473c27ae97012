// The main window's mail hand-overs: the alarm batch of a sweep and the test mail through its
// dialog, delivered to a real SMTP server on 127.0.0.1.
// ctest-timeout: 180
#include "base/Clock.h"
#include "gui/Dialog_Insert_Email_Test.h"
#include "gui/Dialog_Settings_Admin.h"
#include "gui/MainWindow.h"
#include "gui/User_Prompt.h"
#include "notify/Mail_Outcomes.h"
#include "notify/Worker_EMAIL.h"
#include "tests/support/Smtp_Test_Peer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/gui/Dialog_Driver.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSslConfiguration>
#include <QThread>
#include <QtTest>

using namespace TestSupport;

namespace {
// The login name of both test servers and of the saved settings. It is also the sender expected in
// the From header of the alarm mails.
const QString USER = QStringLiteral("site@cold.test");
// Distinctive on purpose of the search in cleanupTestCase: a log line holding this text can only
// have got it from the credentials.
const QString PASSWORD = QStringLiteral("Saved-Pw-91");
} // namespace

// Qt Test runs the slots in the order they are declared, and all of them work on one window and
// the same two servers. Settings, delivery counts and the admin dialog's values therefore carry
// over from one test to the next, so a test that is moved or added must set the port, addresses
// and language it relies on.
class TestMailMain : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void alarmBatch_data();
    void alarmBatch();
    void testMailThroughTheDialog_data();
    void testMailThroughTheDialog();
    void outcomesKeepTheLastFailurePerRecipient();
    void failedAlarmMailIsShownAndRecorded();
    void failedSecondLevelMailIsShownInTheSettings();
    void soundFailureShownOnce();

private:
    QTemporaryDir dir;
    // Writes its files into `dir`, which is declared before it and is therefore destroyed after
    // it.
    Test_Certificates certs;
    Smtp_Test_Peer plain;
    Smtp_Test_Peer starttls;
    // Created near the end of initTestCase, once the servers run, and deleted in cleanupTestCase.
    // It stays null if a check in initTestCase fails earlier, and deleting null is harmless.
    MainWindow *mw = nullptr;
    int seen = 0; // deliveries of `plain` already checked
};

void TestMailMain::initTestCase() {
    // Installed before the window and the mail thread exist, so that what they log can be searched
    // for passwords in cleanupTestCase.
    Log_Capture::Install();
    User_Prompt::Set_Automatic(true);
    QString error;
    QVERIFY2(certs.Make(dir.path(), &error), qPrintable(error));
    QVERIFY(certs.Trust_Ca());
    Clock::Set_Period_Scale(0.2);
    // The fixed time is what makes exact texts comparable: "12.12.2025 - 23:05" in the test mail,
    // the status bar and the devices' events comes from here.
    Clock::Set_Test_Time(QDateTime(QDate(2025, 12, 12), QTime(23, 5, 0)));
    // Both servers must be running before plain.Port() is read for the saved settings below. The
    // second one needs the certificate and key paths, so certs.Make has to come first.
    QVERIFY(plain.Start({"plain", "", USER, PASSWORD, {}, {}}));
    QVERIFY(starttls.Start({"starttls", "LOGIN,PLAIN", USER, PASSWORD, certs.cert, certs.key}));

    mw = new MainWindow();
    // Saved settings: what alarm mails use.
    Settings_Values &s = mw->Supervision().Data().settings.values;
    s.nome_centrale = QStringLiteral("Blood Bank East");
    s.smtp_server_name = QStringLiteral("127.0.0.1");
    s.smtp_server_port = plain.Port();
    s.smtp_type_connection = 0;
    s.smtp_user_name = USER;
    s.smtp_password = PASSWORD;
    // Slots 1 and 3 are active and slot 2 is not, although it has an address. A batch must
    // therefore produce two deliveries, not three.
    s.email_1_active = 1;
    s.email_1_adress = QStringLiteral("one@cold.test");
    s.email_2_active = 0;
    s.email_2_adress = QStringLiteral("two@cold.test");
    s.email_3_active = 1;
    s.email_3_adress = QStringLiteral("three@cold.test");
    // The tests wait for real deliveries, so the mail thread has to run before the first batch is
    // handed over.
    mw->Supervision().Mail_Thread()->start();
}

// The window goes first, so that lines logged while it is torn down are searched as well. Both the
// saved password and the wrong one typed in the test dialog must be absent; a failure prints the
// offending line.
void TestMailMain::cleanupTestCase() {
    delete mw;
    const QStringList log = Log_Capture::Lines();
    for (const QString &line : log)
        QVERIFY2(!line.contains(PASSWORD) && !line.contains(QStringLiteral("wrong-Pw-17")), qPrintable(line));
}

void TestMailMain::alarmBatch_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QStringList>("body");
    // The body is the centre's name, then each non-empty text followed by a blank line, then one
    // closing empty line. Here the two empty texts add nothing: name, event, "", "".
    QTest::newRow("italian") << 1 << QStringList{"", "12/12/2025 23:05 Frigo 3 ALLARME ALTA TEMPERATURA", ""}
                             << "Subject:ALLARME"
                             << QStringList{"Blood Bank East",
                                            "12/12/2025 23:05 Frigo 3 ALLARME ALTA TEMPERATURA", "", ""};
    // With nothing to report the mail is still sent, and its body shrinks to the name and the
    // closing empty line.
    QTest::newRow("only empty texts")
        << 0 << QStringList{"", ""} << "Subject:ALARM" << QStringList{"Blood Bank East", ""};
    // The second text begins with a dot. SMTP ends a message with a line holding a single dot, so
    // a sender doubles a leading dot and the receiver removes it again; the body must arrive with
    // exactly one. The umlauts check the encoding on the same way, and German shares the subject
    // ALARM with English.
    QTest::newRow("german, two events")
        << 2 << QStringList{"Gerät 1 offline", ".Gerät 2 Alarm"} << "Subject:ALARM"
        << QStringList{"Blood Bank East", "Gerät 1 offline", "", ".Gerät 2 Alarm", "", ""};
}

// Hands one batch to the window and reads what the server received from index `seen` on, so that
// mails of earlier rows are not counted again.
void TestMailMain::alarmBatch() {
    QFETCH(int, language);
    QFETCH(QStringList, texts);
    QFETCH(QString, subject);
    QFETCH(QStringList, body);
    mw->Supervision().Data().settings.values.language_index = language;
    // Values being edited in the admin dialog do not reach alarm mails.
    mw->dialog_Settings_Admin->values = mw->Supervision().Data().settings.values;
    // A port other than the server's: a batch that took its settings from the dialog would not
    // reach `plain`, and the wait for two deliveries would fail.
    mw->dialog_Settings_Admin->values.smtp_server_port = Free_Port();

    mw->Prepara_Worker_EMAIL(texts);
    // This waits for the expected two; the pause and the size check after it are what catch a
    // third.
    QVERIFY(plain.Wait_Deliveries(seen + 2, 20000));
    QTest::qWait(Clock::Period(1500)); // nothing for the disabled address arrives later
    const QList<Smtp_Delivery> got = plain.Deliveries().mid(seen);
    // Advanced before the comparisons, because a failing QCOMPARE leaves the function at once and
    // the next row would then start at the wrong delivery.
    seen += got.size();
    QCOMPARE(got.size(), 2);
    // One separate mail per active recipient, in slot order.
    QCOMPARE(got[0].to, QStringList{"one@cold.test"});
    QCOMPARE(got[1].to, QStringList{"three@cold.test"});
    for (const Smtp_Delivery &d : got) {
        // Only the first three headers are compared, and their order counts. There is no space
        // after the colon.
        QCOMPARE(d.Headers().mid(0, 3),
                 (QStringList{"From:<" + USER + ">", "To:<" + d.to.value(0) + ">", subject}));
        QCOMPARE(d.Body(), body);
    }
}

// The rows cover the three languages, a plain and a STARTTLS connection, and a refused login. In
// the last one the dialog shows its own translated text followed by the server's reply in
// brackets.
void TestMailMain::testMailThroughTheDialog_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("useStartTls");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("shown");
    QTest::newRow("german, plain") << 2 << false << PASSWORD
                                   << QString::fromUtf8("E-Mail erfolgreich gesendet an: tester@cold.test");
    QTest::newRow("english, starttls")
        << 0 << true << PASSWORD << QStringLiteral("E-mail sent successfully to: tester@cold.test");
    QTest::newRow("italian, wrong password")
        << 1 << true << QStringLiteral("wrong-Pw-17")
        << QStringLiteral("Accesso rifiutato - controllare nome utente e password (535 5.7.8 Authentication "
                          "credentials invalid)");
}

// Runs the real modal dialog. Because the launching call blocks until the dialog closes, a timer
// set up beforehand plays the user from inside the dialog's event loop, and the results it
// collects are checked after the call returns.
void TestMailMain::testMailThroughTheDialog() {
    QFETCH(int, language);
    QFETCH(bool, useStartTls);
    QFETCH(QString, password);
    QFETCH(QString, shown);
    Smtp_Test_Peer &server = useStartTls ? starttls : plain;
    const int before = server.Deliveries().size();

    // Not saved: the admin dialog's values as typed; the saved settings point elsewhere.
    Settings_Values &admin = mw->dialog_Settings_Admin->values;
    // Starts from the saved values and then changes what the user would have typed, so every other
    // field is the same in both sets.
    admin = mw->Supervision().Data().settings.values;
    admin.language_index = language;
    admin.nome_centrale = QStringLiteral("Lab West");
    admin.smtp_server_port = server.Port();
    admin.smtp_type_connection = useStartTls ? 2 : 0;
    admin.smtp_password = password;
    // This port stays in the saved settings after the test. A later test that sends alarm mails
    // has to set it back, as failedAlarmMailIsShownAndRecorded does.
    mw->Supervision().Data().settings.values.smtp_server_port = Free_Port();

    // Indexed by language_index: 0 English, 1 Italian, 2 German.
    const char *const titles[3] = {"Send Test E-Mail", "Invio E-Mail di Test", "Test-E-Mail Senden"};
    const char *const waits[3] = {"Please wait...", "Attendere prego...", "Warten Sie mal..."};
    QString title, waitText, result;
    bool closableWhileWaiting = true, buttonsDisabled = false;
    // 0: the dialog has not been handled yet; 1: the mail was sent off and its result is awaited;
    // 2: the driver has closed the dialog.
    int state = 0;
    QElapsedTimer t;
    t.start();
    QTimer driver;
    connect(&driver, &QTimer::timeout, this, [&] {
        Dialog_Insert_Email_Test *d = mw->dialog_Insert_Email_Test;
        // The first ticks can come before the dialog exists or is shown; they do nothing and the
        // next one tries again.
        if (!d || !d->isVisible())
            return;
        if (state == 0) {
            title = d->windowTitle();
            d->lineEdit_email_test->setText(QStringLiteral("tester@cold.test"));
            d->pushButton_Send->click();
            // Read directly after the click, while the sending is still under way; a later tick
            // could already find the result in the same label.
            waitText = d->label_Wait->text();
            buttonsDisabled = !d->pushButton_Send->isEnabled() && !d->pushButton_Cancel->isEnabled();
            // Two different ways out of a dialog: close() goes through the close event, Escape
            // through reject(). Neither may close it while the mail is being sent.
            d->close();
            QTest::keyClick(d, Qt::Key_Escape);
            closableWhileWaiting = !d->isVisible();
            state = 1;
        } else if (state == 1 && (d->can_close || t.elapsed() > 30000)) {
            result = d->label_Wait->text();
            // Needed when the 30 seconds ran out: without it Cancel could not close the dialog and
            // the modal call would not return. The result then is not the expected text and the
            // comparison below fails.
            d->can_close = true;
            d->pushButton_Cancel->click();
            state = 2;
        }
    });
    driver.start(20);
    mw->Lanch_Dialog_Test_Email_MAIN(); // modal until the driver closes it
    driver.stop();

    // Anything but 2 means the dialog was never handled or was closed by something other than the
    // driver.
    QCOMPARE(state, 2);
    QCOMPARE(title, QString::fromUtf8(titles[language]));
    QCOMPARE(waitText, QString::fromUtf8(waits[language]));
    QVERIFY(buttonsDisabled);
    QVERIFY(!closableWhileWaiting);
    QCOMPARE(result, shown);
    // After a refused login nothing may have been delivered, so there is no mail to look at.
    if (password != PASSWORD) {
        QCOMPARE(server.Deliveries().size(), before);
        return;
    }
    // `before` was the number of deliveries at the start, so it is also the index of the new one.
    QVERIFY(server.Wait_Deliveries(before + 1, 5000));
    const Smtp_Delivery d = server.Deliveries().at(before);
    QCOMPARE(d.to, QStringList{"tester@cold.test"});
    QCOMPARE(d.Headers().value(2),
             language == 1 ? QStringLiteral("Subject:ALLARME") : QStringLiteral("Subject:ALARM"));
    const char *const sentence[3] = {"Test Message - Lab West", "Messaggio Test - Lab West",
                                     "Test Nachricht - Lab West"};
    // "Lab West" is the unsaved name from the admin dialog; "Blood Bank East" here would mean that
    // the saved settings were used. The three spaces after the time are part of the line.
    QCOMPARE(d.Body().mid(0, 2),
             (QStringList{"12.12.2025 - 23:05   ", QString::fromUtf8(sentence[language])}));
    // `seen` counts deliveries of `plain` only, so a mail to the other server must not move it.
    if (&server == &plain)
        seen = server.Deliveries().size();
}

// A failure stands until a delivery to the same address goes through; the field holding another
// address by now shows none; the latest standing failure is the one to show.
void TestMailMain::outcomesKeepTheLastFailurePerRecipient() {
    Mail_Outcomes o;
    // As the cases below show, the arguments are: report or ordinary mail, recipient slot,
    // address, 0 for delivered, the reason, the language and a prefix for the text. The return
    // value is the text to show, empty if there is none.
    QCOMPARE(o.Record(false, 2, "b@x.test", 1, "no such user", 0, "T1 - "),
             QStringLiteral("T1 - E-mail to b@x.test failed: no such user"));
    // Without an address the text names the slot number instead.
    QCOMPARE(o.Record(true, 3, "", 1, "Nessun indirizzo e-mail indicato", 1, "T2 - "),
             QStringLiteral("T2 - Report a destinatario 3 non riuscito: Nessun indirizzo e-mail indicato"));
    QCOMPARE(o.Latest(),
             QStringLiteral("T2 - Report a destinatario 3 non riuscito: Nessun indirizzo e-mail indicato"));
    QCOMPARE(o.Last_Failure(2, "b@x.test"), QStringLiteral("T1 - E-mail to b@x.test failed: no such user"));
    // The reason alone, with its prefix but without the sentence around it, for places where the
    // recipient is already clear.
    QCOMPARE(o.Last_Reason(2, "b@x.test"), QStringLiteral("T1 - no such user"));
    // Slot and address must both match: slot 2 with a new address shows nothing, and neither does
    // slot 1 with the address that failed in slot 2.
    QCOMPARE(o.Last_Failure(2, "new@x.test"), QString());
    QCOMPARE(o.Last_Reason(2, "new@x.test"), QString());
    QCOMPARE(o.Last_Failure(1, "b@x.test"), QString());
    // A delivery to another address of slot 3 leaves its failure; one to the same address ends it.
    QCOMPARE(o.Record(false, 3, "c@x.test", 0, QString(), 0), QString());
    QCOMPARE(o.Last_Failure(3, ""),
             QStringLiteral("T2 - Report a destinatario 3 non riuscito: Nessun indirizzo e-mail indicato"));
    // The failure was recorded for a report and this delivery is an ordinary mail, yet it ends it:
    // only slot and address decide. Latest() then falls back to the older failure of slot 2.
    o.Record(false, 3, "", 0, QString(), 0);
    QCOMPARE(o.Latest(), QStringLiteral("T1 - E-mail to b@x.test failed: no such user"));
    o.Record(false, 2, "b@x.test", 0, QString(), 0);
    QCOMPARE(o.Latest(), QString());
    // Test mails (0) are the test dialog's; the server's "%1" stays as it is; a forging address is not
    // repeated.
    QCOMPARE(o.Record(false, 0, "t@x.test", 1, "refused", 0), QString());
    // Chained QString::arg calls would replace a "%1" inside a text already inserted, so the
    // reason must come through untouched.
    QCOMPARE(o.Record(false, 1, "a@x.test", 1, "said %1 and %2", 2),
             QStringLiteral("E-Mail an a@x.test fehlgeschlagen: said %1 and %2"));
    QCOMPARE(o.Record(false, 1, "a@x.test>\r\nRCPT TO:<b@y", 1, "bad", 0),
             QStringLiteral("E-mail to (refused address) failed: bad"));
}

// A recipient the server refuses: the status bar says so with the reason, every device's events
// get it with the time, and the admin settings show it beside that recipient only.
void TestMailMain::failedAlarmMailIsShownAndRecorded() {
    Settings_Values &s = mw->Supervision().Data().settings.values;
    s.language_index = 0;
    // The dialog test left the saved port pointing elsewhere.
    s.smtp_server_port = plain.Port();
    // The server answers this recipient with 550. Slot 3 is still active, so the batch gives one
    // delivery and one failure.
    s.email_1_adress = QStringLiteral("refused.one@cold.test");
    Refrigerator_Record fridge;
    fridge.id = 7;
    fridge.name = QStringLiteral("Fridge 7");
    // Gives the failure a device to be recorded on; it is read back below as the last entry of the
    // registry.
    mw->Supervision().Data().registry.append(fridge, 0);
    const int before = plain.Deliveries().size();
    mw->Prepara_Worker_EMAIL({"alarm text"});
    QVERIFY(plain.Wait_Deliveries(before + 1, 20000));
    auto *status = mw->findChild<QLabel *>("label_Esito_Mail");
    // The outcome comes back some time after the delivery, so the label is polled. The pointer is
    // tested too, as findChild returns null if there is no such label.
    QVERIFY(Wait_For([&] { return status && !status->text().isEmpty(); }, 20000));
    const QString expected =
        QStringLiteral("12.12.2025 - 23:05 - E-mail to refused.one@cold.test failed: Recipient "
                       "refused.one@cold.test refused by the server (550 5.1.1 No such user)");
    QCOMPARE(status->text(), expected);
    // isVisibleTo asks whether the label would show if the window did, so the window itself need
    // not be on screen.
    QVERIFY(status->isVisibleTo(mw));
    const Refrigerator_Record &d =
        mw->Supervision().Data().registry[mw->Supervision().Data().registry.size() - 1];
    QVERIFY(d.event_log.contains(expected));
    QVERIFY(d.pending_events.contains(expected));
    seen = plain.Deliveries().size();

    // The admin settings: "!" and the reason beside recipient 1, nothing beside 3.
    QString text;
    // Both start with the wrong answer, so a callback that never ran cannot pass the checks.
    bool markOne = false, markThree = true;
    // The first function opens the dialog, the second inspects it while it is open.
    const Dialog_Driver::Result r = Dialog_Driver::Run<Dialog_Settings_Admin>(
        [&] { mw->Lanch_Dialogo_Settings_Admin(); },
        [&](Dialog_Settings_Admin *a) {
            markOne = a->label_Email_Failure[0]->isVisibleTo(a);
            markThree = a->label_Email_Failure[2]->isVisibleTo(a);
            text = a->label_Email_Failure_Text->text();
            // Inside a lambda a failing QCOMPARE leaves only the lambda; the failure is still
            // counted.
            QCOMPARE(a->label_Email_Failure[0]->accessibleName(), expected);
        });
    // Keeps the cycle timer from firing during the checks and tests that follow.
    mw->Supervision().Cycle().Timer()->stop();
    QVERIFY(r.shown);
    QVERIFY(markOne);
    QVERIFY(!markThree);
    QCOMPARE(text, QStringLiteral(
                       "1: 12.12.2025 - 23:05 - Recipient refused.one@cold.test refused by the server (550 "
                       "5.1.1 No such user)"));

    // Delivered to that address again: the failure no longer stands.
    s.email_1_adress = QStringLiteral("one@cold.test");
    // Hands the window a success directly, without sending a mail. It names the address that
    // failed, not the one now in slot 1, because a failure ends only with a delivery to its own
    // address.
    mw->Mostra_Esito_Mail(false, 1, QStringLiteral("refused.one@cold.test"), 0, QString());
    QCOMPARE(status->text(), QString());
}

// The second level's failure: the status bar names it; the admin settings frame its field and
// say it there, not beside the three recipients; a later delivery to it ends it.
void TestMailMain::failedSecondLevelMailIsShownInTheSettings() {
    mw->Supervision().Data().settings.language_index = 0;
    mw->Supervision().Data().settings.second_level = {true, QStringLiteral("chief@cold.test")};
    // No server is involved: the outcome is given to the window as if a delivery had just failed,
    // and the label can be read at once.
    mw->Mostra_Esito_Mail(
        false, Mail_Outcomes::kSecondLevel, QStringLiteral("chief@cold.test"), 1,
        QStringLiteral("Recipient chief@cold.test refused by the server (550 5.1.1 No such user)"));
    auto *status = mw->findChild<QLabel *>("label_Esito_Mail");
    QVERIFY(status);
    const QString expected =
        QStringLiteral("12.12.2025 - 23:05 - E-mail to the second level chief@cold.test failed: "
                       "Recipient chief@cold.test refused by the server (550 5.1.1 No such user)");
    QCOMPARE(status->text(), expected);

    QString description, tip, style, text;
    // Starts as true and is cleared only in the callback, so the check fails if the dialog was
    // never inspected.
    bool anyMark = true;
    const Dialog_Driver::Result r = Dialog_Driver::Run<Dialog_Settings_Admin>(
        [&] { mw->Lanch_Dialogo_Settings_Admin(); },
        [&](Dialog_Settings_Admin *a) {
            auto *field = a->findChild<QLineEdit *>("lineEdit_Email_Second_Level");
            description = field->accessibleDescription();
            tip = field->toolTip();
            style = field->styleSheet();
            anyMark = false;
            for (QLabel *mark : a->label_Email_Failure)
                anyMark = anyMark || mark->isVisibleTo(a);
            text = a->label_Email_Failure_Text->text();
        });
    mw->Supervision().Cycle().Timer()->stop();
    QVERIFY(r.shown);
    // The field carries the whole sentence twice, as accessible description and as tool tip, so it
    // does not depend on the frame alone.
    QCOMPARE(description, expected);
    QCOMPARE(tip, expected);
    QVERIFY(style.contains("border"));
    QVERIFY(!anyMark);
    QCOMPARE(text, QString());

    mw->Mostra_Esito_Mail(false, Mail_Outcomes::kSecondLevel, QStringLiteral("chief@cold.test"), 0,
                          QString());
    QCOMPARE(status->text(), QString());
    // Takes the second level out of the settings again for the tests that follow.
    mw->Supervision().Data().settings.second_level = {};
}

// The repeated call must reuse the label: findChildren returns all labels of that name, so a
// second one would make the size 2.
void TestMailMain::soundFailureShownOnce() {
    mw->Supervision().Data().settings.language_index = 1;
    mw->Suono_Non_Riproducibile();
    mw->Suono_Non_Riproducibile();
    const QList<QLabel *> labels = mw->findChildren<QLabel *>("label_Suono");
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first()->text(),
             QString::fromUtf8("Il suono d'allarme non può essere riprodotto (nessuna uscita audio?)"));
    mw->Supervision().Data().settings.language_index = 0;
}

// The widgets and timers need an application object, which QTEST_MAIN creates.
QTEST_MAIN(TestMailMain)
#include "tst_mail_main.moc"
