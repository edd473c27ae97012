// Main-window slots whose subsystems are still to come. Each moves to its subsystem's file
// when that subsystem lands.
#include "MainWindow.h"

#include "MyButton.h"
#include "Worker_PROBE.h"
#include "Worker_RTU.h"
#include "Worker_TCP.h"

void MainWindow::Lanch_Dialogo_room() {}
void MainWindow::Dialog_Room_accepted() {}
void MainWindow::Lanch_Dialogo_Remove_Room() {}
void MainWindow::Dialog_Remove_Room_accepted() {}
void MainWindow::Lanch_Dialogo_Modify_Room() {}
void MainWindow::Dialog_Modify_Room_accepted() {}
void MainWindow::Lanch_Dialogo_Refrigerator() {}
void MainWindow::Dialog_Refrigerator_accepted() {}
void MainWindow::Lanch_Dialogo_REMOVE_Refrigerator() {}
void MainWindow::Dialog_Remove_Refrigerator_accepted() {}
void MainWindow::Lanch_Dialogo_MODIFY_Refrigerator() {}
void MainWindow::Dialog_Modify_Refrigerator_accepted() {}
