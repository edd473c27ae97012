// The daily report: the schedule check of every cycle tick and the Send Report action; the
// supervision builds and hands over the report.
#include "gui/MainWindow.h"

#include "gui/Dialog_Reports.h"
#include "storage/Database_Schema.h"

#include <QLabel>

void MainWindow::Verifica_Invio_Report() {
    Send_Report();
}

void MainWindow::Action_Report_Clicked() {
    supervision->Send_Report_Now();
}

void MainWindow::Action_Reports_Clicked() {
    // Made once and kept, as every dialog of the window; the supervision goes on while it is open.
    auto *dialog = findChild<Dialog_Reports *>("Dialog_Reports");
    if (!dialog) {
        dialog = new Dialog_Reports(this);
        connect(dialog, &Dialog_Reports::Report_Ended, this,
                [this](Excursion_Report::Outcome, const QString &text) { Mostra_Esito_Azione(text); });
    }
    QVector<QPair<int, QString>> devices;
    for (const Refrigerator_Record &d : device_registry.devices)
        devices.append({d.id, d.name});
    dialog->Prepare(devices, Database_Schema::Database_Path(), Excursion_Report::System_User(),
                    language_index);
    dialog->exec();
}

void MainWindow::Send_Report() {
    supervision->Check_Report();
}

// A report whose file could not be written is in the status bar until the next one is written;
// the supervision has put it among every device's events.
void MainWindow::Mostra_Esito_Report(bool failed, const QString &text) {
    auto *label = findChild<QLabel *>("label_Esito_Report");
    if (!failed) {
        if (label)
            label->clear();
        return;
    }
    label = Etichetta_Stato(QStringLiteral("label_Esito_Report"));
    label->setText(text);
    label->setAccessibleName(text);
}
