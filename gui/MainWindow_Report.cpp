// The daily report: the schedule check of every cycle tick and the Send Report action; the
// supervision builds and hands over the report.
#include "gui/MainWindow.h"

void MainWindow::Verifica_Invio_Report() {
    Send_Report();
}

void MainWindow::Action_Report_Clicked() {
    supervision->Send_Report_Now();
}

void MainWindow::Send_Report() {
    supervision->Check_Report();
}
