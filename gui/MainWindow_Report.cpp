// The daily report: the schedule check of every cycle tick and the Send Report action; the
// supervision builds and hands over the report.
#include "gui/MainWindow.h"

#include <QLabel>

void MainWindow::Verifica_Invio_Report() {
    Send_Report();
}

void MainWindow::Action_Report_Clicked() {
    supervision->Send_Report_Now();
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
