// Alarm, offline, test and report mails: the hand-overs to the mail workers and the test-mail dialog.
#include "gui/MainWindow.h"

#include "base/Clock.h"
#include "gui/Dialog_Insert_Email_Test.h"
#include "gui/Dialog_Settings_Admin.h"
#include "gui/Eliding_Label.h"
#include "notify/Mail_Address.h"
#include "notify/Mail_Job.h"
#include "notify/Report_Document.h"
#include "notify/Worker_EMAIL.h"
#include "notify/Worker_REPORT.h"
#include "supervision/Sample_Header.h"

#include <QDebug>
#include <QLabel>
#include <QStatusBar>

namespace {
// The saved settings (never the values being edited in an open dialog).
Mail_Job jobFromSettings(const Settings_Values &s) {
    Mail_Job job;
    job.site_name = s.nome_centrale;
    job.language_index = s.language_index;
    job.smtp_server = s.smtp_server_name;
    job.smtp_port = s.smtp_server_port;
    job.connection_type = s.smtp_type_connection;
    job.smtp_user = s.smtp_user_name;
    job.smtp_password = s.smtp_password;
    job.email_active_1 = s.email_1_active;
    job.email_active_2 = s.email_2_active;
    job.email_active_3 = s.email_3_active;
    job.email_address_1 = s.email_1_adress;
    job.email_address_2 = s.email_2_adress;
    job.email_address_3 = s.email_3_adress;
    return job;
}
} // namespace

void MainWindow::Prepara_Worker_EMAIL(const QStringList &texts) {
    qDebug().noquote() << "--- in Prepara_Worker_EMAIL";
    if (!worker_EMAIL)
        return;
    Mail_Job job = jobFromSettings(settings);
    job.kind = Mail_Job::Address_List;
    job.body_lines << job.site_name;
    for (const QString &text : texts) {
        if (text.isEmpty())
            continue;
        job.body_lines << text + QLatin1Char('\n');
        qDebug().noquote() << "--- added string to email:" << job.body_lines.last();
    }
    worker_EMAIL->Hand_Over(job);
}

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
    dialog->exec();
}

void MainWindow::Send_EMAIL_Test_MAIN() {
    qDebug().noquote() << "-----  Send_EMAIL_Test_MAIN   -----";
    if (!worker_EMAIL)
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
    qDebug().noquote() << "Server:" << job.smtp_server;
    qDebug().noquote() << QString::asprintf("Port:   %i", job.smtp_port);
    qDebug().noquote() << QString::asprintf("Type Con: %i", job.connection_type);
    qDebug().noquote() << "User:  " << Mail_Address_For_Log(job.smtp_user);
    qDebug().noquote() << "TO:   " << Mail_Address_For_Log(job.test_address);
    worker_EMAIL->Hand_Over(job);
}

void MainWindow::Inviata_Mail_Test_MAIN(int result, QString recipient, QString error) {
    Dialog_Email_Test()->Mostra_Risultato(result, recipient, error);
}

void MainWindow::Esito_Mail_EMAIL(int recipient_index, QString recipient, int result, QString reason) {
    Mostra_Esito_Mail(false, recipient_index, recipient, result, reason);
}

void MainWindow::Esito_Mail_REPORT(int recipient_index, QString recipient, int result, QString reason) {
    Mostra_Esito_Mail(true, recipient_index, recipient, result, reason);
}

void MainWindow::Mostra_Esito_Mail(bool report, int recipient_index, const QString &recipient, int result,
                                   const QString &reason) {
    const QString event = mail_outcomes.Record(report, recipient_index, recipient, result, reason,
                                               language_index, Sample_Header(Clock::now()));
    QLabel *label = Etichetta_Stato(QStringLiteral("label_Esito_Mail"));
    label->setText(mail_outcomes.Latest());
    label->setAccessibleName(label->text());
    if (event.isEmpty())
        return;
    qDebug().noquote() << "---" << event;
    // Which device's alarm the mail carried is not known here: like a failed writing pass, it is
    // written among every device's events.
    for (Refrigerator_Record &d : device_registry.devices) {
        d.event_log.append(event);
        d.pending_events.append(event);
    }
}

void MainWindow::Suono_Non_Riproducibile() {
    static const char *const TEXT[3] = {
        "The alarm tone cannot be played (no audio output?)",
        "Il suono d'allarme non può essere riprodotto (nessuna uscita audio?)",
        "Der Alarmton kann nicht abgespielt werden (keine Audioausgabe?)"};
    QLabel *label = Etichetta_Stato(QStringLiteral("label_Suono"));
    label->setText(QString::fromUtf8(TEXT[language_index >= 0 && language_index <= 2 ? language_index : 0]));
    label->setAccessibleName(label->text());
}

QLabel *MainWindow::Etichetta_Stato(const QString &name) {
    auto *label = findChild<QLabel *>(name);
    if (!label) {
        label = new Eliding_Label(this);
        label->setObjectName(name);
        label->setStyleSheet("QLabel { color: rgb(200, 0, 0); font-weight: bold; }");
        statusBar()->addWidget(label, 1);
    }
    return label;
}

void MainWindow::Prepara_Worker_REPORT(bool pdf, const QStringList &attachment_lines) {
    qDebug().noquote() << "--- in Prepara_Worker_REPORT";
    if (!worker_REPORT)
        return;
    Mail_Job job = jobFromSettings(settings);
    job.kind = Mail_Job::Address_List;
    job.report_is_pdf = pdf;
    job.body_lines << job.site_name << Report_Document::Report_Name(job.language_index);
    qDebug().noquote() << "--- added string to email:" << job.body_lines.last();
    job.attachment_lines = attachment_lines; // the job owns its attachment
    worker_REPORT->Hand_Over(job);
}
