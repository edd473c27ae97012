// The daily report: the schedule check of every cycle tick, the Send Report action, and the
// building of the report on the GUI thread.
#include "gui/MainWindow.h"

#include "gui/Dialog_Settings_Admin.h"
#include "gui/User_Prompt.h"
#include "notify/Mail_Content.h"
#include "notify/Report_Document.h"
#include "notify/Report_File.h"
#include "storage/Database_Schema.h"
#include "storage/Report_Queries.h"

#include <QDebug>
#include <QFile>
#include <QSqlError>

void MainWindow::Verifica_Invio_Report() {
    Send_Report();
}

void MainWindow::Action_Report_Clicked() {
    qDebug().noquote() << "------   Send Report Now";
    report_schedule.Request();
    Send_Report();
}

void MainWindow::Send_Report() {
    const QDateTime now = Tempo_Ciclo();
    if (!report_schedule.Due(now, *dialog_Settings_Admin))
        return;
    qDebug().noquote() << QString::asprintf("-- Sending Report at time: %02i:%02i", now.time().hour(),
                                            now.time().minute());
    const QString title = Report_Document::Title(now);

    // A writing pass may have the database open around this tick; it keeps it.
    const bool wasOpen = db.isOpen();
    if (!wasOpen && !db.open()) {
        Testo_Messaggio = Database_Schema::Open_Error_Text(db.lastError().text());
        User_Prompt::Warning_Without_Waiting(this, QStringLiteral("Corvalenti DB - Send_Report"),
                                             Testo_Messaggio, QMessageBox::Cancel);
        return;
    }
    const Report_Rooms rooms =
        Report_Queries::Collect(db, device_registry, Room_List.size(), Room_Position_Map, now);
    if (!wasOpen)
        Chiudi_Database();

    const bool pdf = dialog_Settings_Admin->report_is_pdf;
    const QString file = Report_File::File_Name(pdf);
    const int language = settings.language_index;
    const bool written =
        pdf ? Report_File::Print_Pdf(Report_Document::Html(title, language, Room_List, rooms), file)
            : Report_File::Write_Csv(Report_Document::Csv(title, language, Room_List, rooms), file);
    QByteArray bytes;
    if (written && Report_File::Read_Back(file, bytes))
        Prepara_Worker_REPORT(pdf, Mail_Content::Attachment_Lines(bytes));
    else
        qDebug().noquote()
            << QStringLiteral("--- %1 could not be written or read back: no report mail").arg(file);
    QFile::remove(file);
    qDebug().noquote() << QStringLiteral("--- %1\n--- report end").arg(title);
}
