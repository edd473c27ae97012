// Recording of the pending samples and events, upkeep of the per-device tables and the start-up
// loading of the stored history.
#include "gui/MainWindow.h"

#include "base/Clock.h"
#include "gui/Dialog_Attesa_Update.h"
#include "storage/History_Loader.h"
#include "storage/Recording_History.h"
#include "storage/Recording_Tables.h"
#include "supervision/Sample_Header.h"

#include <QDebug>
#include <QLabel>
#include <QSqlQuery>
#include <QStatusBar>

void MainWindow::Avvia_Scrittura_Dati(const QDate &monthToEmpty) {
    Passo_Scrittura.month_to_empty = monthToEmpty;
    dialog_Attesa_Update->Imposta_Progresso(0);
    dialog_Attesa_Update->Imposta_Lingua(language_index);
    dialog_Attesa_Update->Numero_Dispositivi = device_registry.size();
    dialog_Attesa_Update->Avvia();
    dialog_Attesa_Update->exec();
}

void MainWindow::Esecuzione_Aggiornamento_DB_Main(int Indice) {
    const int total = dialog_Attesa_Update->Numero_Dispositivi;
    dialog_Attesa_Update->Imposta_Progresso(total > 0 ? Indice * 100 / total : 0);
    Update_Data_DB_SingoloElementoVettore(Indice);
    dialog_Attesa_Update->Timer_Update->start(Clock::Period(150));
}

void MainWindow::Update_Data_DB_SingoloElementoVettore(int index) {
    if (index == 0) {
        // A pass that never reached its last device still owes its commit.
        Passo_Scrittura.Finish(db, device_registry);
        Passo_Scrittura.Begin();
        Passo_Scrittura.available =
            Apri_Database("Update_Data_DB_SingoloElementoVettore", Recording_Pass::kBusyTimeoutMs);
    }
    qDebug().noquote() << QString::asprintf(
        "----------------     Update_Data_DB_SingoloElementoVettore   %i ", index);
    if (index >= 0 && index < device_registry.size())
        Passo_Scrittura.Write_Device(db, index, device_registry[index]);
    if (index >= device_registry.size() - 1) {
        Passo_Scrittura.Finish(db, device_registry);
        Mostra_Esito_Scrittura();
    }
}

// A pass that could not store everything says so once, in the status bar and in every device's
// events; the next pass that stores everything clears the status bar. The cycle goes on.
void MainWindow::Mostra_Esito_Scrittura() {
    auto *label = findChild<QLabel *>("label_Esito_Scrittura");
    if (!Passo_Scrittura.Failed()) {
        if (label)
            label->clear();
        return;
    }
    const QString text = Recording_Pass::Failure_Message(language_index, Passo_Scrittura.Failure_Text());
    qDebug().noquote() << text;
    if (!label) {
        label = new QLabel(this);
        label->setObjectName("label_Esito_Scrittura");
        label->setStyleSheet("QLabel { color: rgb(200, 0, 0); font-weight: bold; }");
        statusBar()->addWidget(label, 1);
    }
    label->setText(text);
    label->setAccessibleName(text);
    const QString event = Sample_Header(Clock::now()) + text;
    for (Refrigerator_Record &d : device_registry.devices) {
        d.event_log.append(event);
        d.pending_events.append(event);
    }
}

void MainWindow::Write_Pending_Now() {
    if (Bool_Chiusura_Approvata)
        return; // the orderly close wrote everything
    bool pending = false;
    for (const Refrigerator_Record &d : device_registry.devices)
        pending = pending || !d.pending_measurements.isEmpty() || !d.pending_events.isEmpty();
    if (!pending)
        return;
    qDebug().noquote() << "Write_Pending_Now";
    Passo_Scrittura.Finish(db, device_registry);
    Passo_Scrittura.Begin();
    Passo_Scrittura.month_to_empty = QDate();
    // No box: nobody is left to answer it.
    Passo_Scrittura.available = db.isOpen() || db.open();
    if (Passo_Scrittura.available)
        QSqlQuery(db).exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(Recording_Pass::kBusyTimeoutMs));
    for (int i = 0; i < device_registry.size(); ++i)
        Passo_Scrittura.Write_Device(db, i, device_registry[i]);
    Passo_Scrittura.Finish(db, device_registry);
    if (Passo_Scrittura.Failed())
        qDebug().noquote() << Recording_Pass::Failure_Message(0, Passo_Scrittura.Failure_Text());
    Chiudi_Database();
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
    // The new month's tables were emptied by the month change's own writing pass, before it wrote
    // into them; here they are made where still missing.
    qDebug().noquote() << "Esecuzione_Pulizia_Nuove_Tabelle";
    Verifica_Tabelle_Mese();
}

void MainWindow::Cancella_Tabelle_Dispositivo(int id) {
    if (db.isOpen())
        Recording_Tables::Drop_Device(db, id, Ora_Attuale.date().year());
}

void MainWindow::Caricamento_Dati_Frigoriferi(int indice) {
    if (indice == 0) {
        history_loader.reset();
        Bool_DB_Caricamento = Apri_Database("Caricamento_Dati_Frigoriferi");
        // Every device's series are read at once on worker threads while the steps go on.
        if (Bool_DB_Caricamento && Recording_History::Handle_Reading() && db.driverName() == "QSQLITE") {
            QVector<History_Loader::Device> list;
            for (const Refrigerator_Record &r : device_registry.devices)
                list.append({r.id, r.model});
            history_loader = std::make_shared<History_Loader>(db.databaseName(), list, Ora_Attuale);
        }
    }
    if (!Bool_DB_Caricamento || indice < 0 || indice >= device_registry.size())
        return;
    Refrigerator_Record d = std::move(device_registry[indice]);
    d.event_log.clear();
    d.pending_events.clear();
    Device_History read;
    if (history_loader && history_loader->Take(indice, read)) {
        d.chart_temp_a = std::move(read.temp_a);
        d.chart_door_a = std::move(read.door_a);
        d.chart_temp_b = std::move(read.temp_b);
        d.chart_door_b = std::move(read.door_b);
    } else {
        Recording_History::Load_Series(db, d, Ora_Attuale);
    }
    if (indice == device_registry.size() - 1)
        history_loader.reset();
    if (!Recording_History::Load_Events(db, d.id, d.event_log))
        qDebug().noquote() << "Errore  Aggiorna_Valori_Frigo ---  Log_Editor ******";
    const QString startUp = Recording_History::Start_Up_Event(Ora_Attuale);
    d.event_log.append(startUp);
    d.pending_events.append(startUp);
    device_registry[indice] = std::move(d);
}
