// Alarm, offline, test and report mails: the hand-overs to the mail workers and the test-mail dialog.
#include "gui/MainWindow.h"

#include "gui/Dialog_Insert_Email_Test.h"
#include "gui/Dialog_Parent.h"
#include "gui/Dialog_Settings_Admin.h"
#include "gui/Eliding_Label.h"
#include "notify/Mail_Address.h"
#include "notify/Mail_Job.h"
#include "notify/Worker_EMAIL.h"

#include <QDebug>
#include <QLabel>
#include <QStatusBar>

// Passes mail work from the window to the supervision and its worker, and brings the outcomes back
// to the screen. Alarm and report texts are handed straight on. A test mail takes a longer way:
// the dialog's signal starts Send_EMAIL_Test_MAIN, which fills a Mail_Job from the admin dialog's
// values, and the result returns to the same dialog. Lasting messages appear in status bar labels
// that are created on first use and found again by name.
void MainWindow::Prepara_Worker_EMAIL(const QStringList &texts) {
    supervision->Hand_Over_Mail(texts);
}

// Creates the dialog on first use and keeps it. The connection is made in the same step, so there
// is one per dialog; a repeated connect would send the test mail more than once per signal.
Dialog_Insert_Email_Test *MainWindow::Dialog_Email_Test() {
    if (!dialog_Insert_Email_Test) {
        dialog_Insert_Email_Test = new Dialog_Insert_Email_Test(this);
        connect(dialog_Insert_Email_Test, &Dialog_Insert_Email_Test::Send_Email_Test_From_DIALOG, this,
                &MainWindow::Send_EMAIL_Test_MAIN);
    }
    return dialog_Insert_Email_Test;
}

void MainWindow::Lanch_Dialog_Test_Email_MAIN() {
    qDebug().noquote() << "-----  Lanch_Dialog_Test_Email_MAIN   -----";
    Dialog_Insert_Email_Test *dialog = Dialog_Email_Test();
    dialog->Prepara_Dialogo(dialog_Settings_Admin->values.language_index);
    Dialog_Parent::Adopt(dialog, this);
    // exec runs its own event loop, so the window's slots still work while the dialog is open and
    // a result can reach it.
    dialog->exec();
}

void MainWindow::Send_EMAIL_Test_MAIN() {
    qDebug().noquote() << "-----  Send_EMAIL_Test_MAIN   -----";
    Worker_EMAIL *worker = supervision->Mail_Worker();
    if (!worker)
        return;
    // The admin dialog's current values, saved or not: the test is how they get tried out.
    const Settings_Values &admin = dialog_Settings_Admin->values;
    Mail_Job job;
    job.kind = Mail_Job::Test;
    job.test_address = Dialog_Email_Test()->entered_address;
    job.site_name = admin.nome_centrale;
    job.language_index = admin.language_index;
    job.smtp_server = admin.smtp_server_name;
    job.smtp_port = admin.smtp_server_port;
    job.connection_type = admin.smtp_type_connection;
    job.smtp_user = admin.smtp_user_name;
    job.smtp_password = admin.smtp_password;
    // The log shows server, port, connection type, user and recipient. The password is left out,
    // and both addresses pass through Mail_Address_For_Log.
    qDebug().noquote() << "Server:" << job.smtp_server;
    qDebug().noquote() << QString::asprintf("Port:   %i", job.smtp_port);
    qDebug().noquote() << QString::asprintf("Type Con: %i", job.connection_type);
    qDebug().noquote() << "User:  " << Mail_Address_For_Log(job.smtp_user);
    qDebug().noquote() << "TO:   " << Mail_Address_For_Log(job.test_address);
    worker->Hand_Over(job);
}

// Uses the accessor rather than the member, so the pointer is not null even if no dialog has been
// made yet.
void MainWindow::Inviata_Mail_Test_MAIN(int result, QString recipient, QString error) {
    Dialog_Email_Test()->Mostra_Risultato(result, recipient, error);
}

// The flag passed on tells the two kinds of mail apart in the delivery record: false here, true
// for reports.
void MainWindow::Esito_Mail_EMAIL(int recipient_index, QString recipient, int result, QString reason) {
    Mostra_Esito_Mail(false, recipient_index, recipient, result, reason);
}

void MainWindow::Esito_Mail_REPORT(int recipient_index, QString recipient, int result, QString reason) {
    Mostra_Esito_Mail(true, recipient_index, recipient, result, reason);
}

void MainWindow::Mostra_Esito_Mail(bool report, int recipient_index, const QString &recipient, int result,
                                   const QString &reason) {
    supervision->Record_Delivery(report, recipient_index, recipient, result, reason);
}

void MainWindow::Mostra_Stato_Mail(const QString &latest) {
    QLabel *label = Etichetta_Stato(QStringLiteral("label_Esito_Mail"));
    label->setText(latest);
    // Once set, an accessible name takes precedence over the label's text for screen readers, so
    // it has to be renewed with each new text.
    label->setAccessibleName(label->text());
}

void MainWindow::Suono_Non_Riproducibile() {
    static const char *const TEXT[3] = {
        "The alarm tone cannot be played (no audio output?)",
        "Il suono d'allarme non può essere riprodotto (nessuna uscita audio?)",
        "Der Alarmton kann nicht abgespielt werden (keine Audioausgabe?)"};
    QLabel *label = Etichetta_Stato(QStringLiteral("label_Suono"));
    // An index outside 0 to 2 falls back to English: 2 picks the German text, 3 or -1 picks
    // TEXT[0].
    label->setText(QString::fromUtf8(TEXT[language_index >= 0 && language_index <= 2 ? language_index : 0]));
    label->setAccessibleName(label->text());
}

QLabel *MainWindow::Etichetta_Stato(const QString &name) {
    // The search covers nested children too, so the label is still found after the status bar has
    // become its parent. The object name is the key; each different name gets a label of its own.
    auto *label = findChild<QLabel *>(name);
    if (!label) {
        label = new Eliding_Label(this);
        label->setObjectName(name);
        label->setStyleSheet("QLabel { color: rgb(200, 0, 0); font-weight: bold; }");
        // Added as a normal widget with stretch 1, so several labels share the width equally. A
        // temporary showMessage text can cover them until it expires.
        statusBar()->addWidget(label, 1);
    }
    return label;
}

void MainWindow::Prepara_Worker_REPORT(bool pdf, const QStringList &attachment_lines) {
    supervision->Hand_Over_Report(pdf, attachment_lines);
}
