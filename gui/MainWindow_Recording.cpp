// The window's side of the recording: the slots of the writing pass, which the supervision's
// Writing_Pass_Driver runs, and the status bar that shows its outcome.
#include "gui/MainWindow.h"

#include "storage/Recording_Tables.h"

#include <QLabel>
#include <QStatusBar>

void MainWindow::Avvia_Scrittura_Dati(const QDate &monthToEmpty) {
    supervision->Writer().Start(monthToEmpty);
}

void MainWindow::Esecuzione_Aggiornamento_DB_Main(int Indice) {
    supervision->Writer().Write_Device(Indice);
}

// A pass that could not store everything says so in the status bar; the next pass that stores
// everything clears it.
void MainWindow::Mostra_Esito_Scrittura(bool failed, const QString &text) {
    auto *label = findChild<QLabel *>("label_Esito_Scrittura");
    if (!failed) {
        if (label)
            label->clear();
        return;
    }
    if (!label) {
        label = new QLabel(this);
        label->setObjectName("label_Esito_Scrittura");
        label->setStyleSheet("QLabel { color: rgb(200, 0, 0); font-weight: bold; }");
        statusBar()->addWidget(label, 1);
    }
    label->setText(text);
    label->setAccessibleName(text);
}

void MainWindow::Write_Pending_Now() {
    if (Bool_Chiusura_Approvata)
        return; // the orderly close wrote everything
    supervision->Write_Pending_Now();
}

void MainWindow::Verifica_Tabelle_Mese() {
    supervision->Verify_Month_Tables();
}

void MainWindow::Esecuzione_Pulizia_Nuove_Tabelle() {
    supervision->Make_Month_Tables();
}

void MainWindow::Cancella_Tabelle_Dispositivo(int id) {
    if (db.isOpen())
        Recording_Tables::Drop_Device(db, id, Ora_Attuale.date().year());
}

void MainWindow::Caricamento_Dati_Frigoriferi(int indice) {
    supervision->Load_History(indice);
}
