// Recording of the pending samples and events, upkeep of the per-device tables and the start-up
// loading of the stored history.
#include "MainWindow.h"

#include "Clock.h"
#include "Dialog_Attesa_Update.h"
#include "Recording_History.h"
#include "Recording_Tables.h"

#include <QDebug>

// The dialog has to be filled before exec(), which does not return until it closes.
// Numero_Dispositivi is a snapshot of the registry size, and the progress steps divide by it.
void MainWindow::Avvia_Scrittura_Dati() {
    dialog_Attesa_Update->Imposta_Progresso(0);
    dialog_Attesa_Update->Imposta_Lingua(language_index);
    dialog_Attesa_Update->Numero_Dispositivi = device_registry.size();
    dialog_Attesa_Update->Avvia();
    dialog_Attesa_Update->exec();
}

void MainWindow::Esecuzione_Aggiornamento_DB_Main(int Indice) {
    const int total = dialog_Attesa_Update->Numero_Dispositivi;
    // Integer percentage of the devices done before this one: with 8 devices, index 2 shows 25 and
    // index 7 shows 87. The test on total avoids a division by zero when the registry is empty.
    dialog_Attesa_Update->Imposta_Progresso(total > 0 ? Indice * 100 / total : 0);
    Update_Data_DB_SingoloElementoVettore(Indice);
    // The timer is started after the write, so the time a device takes is not part of the wait.
    dialog_Attesa_Update->Timer_Update->start(Clock::Period(150));
}

// One step of a recording pass. Index 0 opens the pass and the database, and the last index
// finishes it, so indexes have to come in rising order from 0.
void MainWindow::Update_Data_DB_SingoloElementoVettore(int index) {
    if (index == 0) {
        // A pass that never reached its last device still owes its commit.
        Passo_Scrittura.Finish(db, device_registry);
        Passo_Scrittura.available = Apri_Database("Update_Data_DB_SingoloElementoVettore");
    }
    qDebug().noquote() << QString::asprintf(
        "----------------     Update_Data_DB_SingoloElementoVettore   %i ", index);
    if (index >= 0 && index < device_registry.size())
        Passo_Scrittura.Write_Device(db, index, device_registry[index], Ora_Attuale.date().month(),
                                     Ora_Attuale.date().year());
    // With one device, index 0 both opens and finishes the pass. With an empty registry the bound
    // is -1, so index 0 finishes the pass without writing a device.
    if (index >= device_registry.size() - 1)
        Passo_Scrittura.Finish(db, device_registry);
}

void MainWindow::Verifica_Tabelle_Mese() {
    if (!db.isOpen())
        return;
    for (const Refrigerator_Record &d : device_registry.devices)
        Recording_Tables::Verify_Month(db, d, Ora_Attuale);
}

void MainWindow::Esecuzione_Pulizia_Nuove_Tabelle() {
    if (!Apri_Database("Main_Loop_Wait_New_Mese_10"))
        return;
    Verifica_Tabelle_Mese();
    qDebug().noquote() << "Esecuzione_Pulizia_Nuove_Tabelle";
    for (const Refrigerator_Record &d : device_registry.devices)
        Recording_Tables::Empty_Month(db, d, Ora_Attuale.date().month(), Ora_Attuale.date().year());
}

void MainWindow::Cancella_Tabelle_Dispositivo(int id) {
    if (db.isOpen())
        Recording_Tables::Drop_Device(db, id, Ora_Attuale.date().year());
}

// Index 0 opens the database and keeps the outcome in Bool_DB_Caricamento for the indexes after
// it, so loading has to begin at 0.
void MainWindow::Caricamento_Dati_Frigoriferi(int indice) {
    if (indice == 0)
        Bool_DB_Caricamento = Apri_Database("Caricamento_Dati_Frigoriferi");
    if (!Bool_DB_Caricamento || indice < 0 || indice >= device_registry.size())
        return;
    // The work is done on a copy that replaces the registry entry at the end. A failed Load_Events
    // is only logged, and the entry is still replaced.
    Refrigerator_Record d = device_registry[indice];
    d.event_log.clear();
    d.pending_events.clear();
    Recording_History::Load_Series(db, d, Ora_Attuale);
    if (!Recording_History::Load_Events(db, d.id, d.event_log))
        qDebug().noquote() << "Errore  Aggiorna_Valori_Frigo ---  Log_Editor ******";
    // Built once so that both lists get the same text, after the events loaded from the database.
    const QString startUp = Recording_History::Start_Up_Event(Ora_Attuale);
    d.event_log.append(startUp);
    d.pending_events.append(startUp);
    device_registry[indice] = std::move(d);
}
