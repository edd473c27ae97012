#include "gui/MainWindow.h"

#include "acquisition/Worker_PROBE.h"
#include "acquisition/Worker_RTU.h"
#include "acquisition/Worker_TCP.h"
#include "base/Clock.h"
#include "base/Message_Table.h"
#include "gui/Dialog_1_Partenza.h"
#include "gui/Dialog_Attesa_Text.h"
#include "gui/Dialog_Attesa_Update.h"
#include "gui/Dialog_Choose_Export.h"
#include "gui/Dialog_Lingua_Iniziale.h"
#include "gui/Dialog_Settings_Admin.h"
#include "gui/Dialog_Settings_User.h"
#include "gui/MyButton.h"
#include "gui/User_Prompt.h"
#include "gui/Worker_SOUND.h"
#include "notify/Worker_EMAIL.h"
#include "notify/Worker_REPORT.h"

#include <QCloseEvent>
#include <QDebug>
#include <QThread>
#include <QTreeWidget>

namespace {
// started() runs the worker; its finished() ends the thread and both objects go away.
template <typename W> void wireServiceThread(QThread *thread, W *worker) {
    QObject::connect(thread, &QThread::started, worker, &W::do_work);
    QObject::connect(worker, &W::finished, thread, &QThread::quit);
    QObject::connect(worker, &W::finished, worker, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
}
} // namespace

static void initResources() {
    Q_INIT_RESOURCE(resources);
}

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent) {
    initResources();

    dialog_Lingua_Iniziale = new Dialog_Lingua_Iniziale();
    dialog_Attesa_Update = new Dialog_Attesa_Update();
    dialog_1_Partenza = new Dialog_1_Partenza();
    dialog_Attesa_Text = new Dialog_Attesa_Text();
    dialog_Attesa_Text->hide();
    dialog_Settings_User = new Dialog_Settings_User();
    dialog_Settings_Admin = new Dialog_Settings_Admin();
    Crea_Dialoghi_Amministrazione();

    device_registry.clear();
    Reset_Gruppi();

    connect(dialog_Attesa_Update, &Dialog_Attesa_Update::Esegui_Aggiornamento_DB, this,
            &MainWindow::Esecuzione_Aggiornamento_DB_Main);
    connect(dialog_Attesa_Update, &Dialog_Attesa_Update::Aggiornamento_Terminato, this,
            &MainWindow::Aggiornamento_Terminato_MAIN);
    connect(dialog_1_Partenza, &Dialog_1_Partenza::Dialogo_Start_Up_Finito, this,
            &MainWindow::Ciclo_Partenza);
    connect(dialog_Settings_User, &QDialog::accepted, this, &MainWindow::Dialog_Settings_User_Accepted);
    // Queued: the admin dialog runs once the user dialog's modal run (inside a cycle tick) is over.
    connect(dialog_Settings_User, &Dialog_Settings_User::Go_to_Admin_Settings, this,
            &MainWindow::Lanch_Dialogo_Settings_Admin, Qt::QueuedConnection);
    connect(dialog_Settings_User, &Dialog_Settings_User::Closed_Restart_Timer, this,
            &MainWindow::Dialog_Main_Restart_timer);
    connect(dialog_Settings_Admin, &Dialog_Settings_Admin::Closed_Restart_Timer, this,
            &MainWindow::Dialog_Main_Restart_timer);
    connect(dialog_Settings_Admin, &QDialog::accepted, this, &MainWindow::Dialog_Settings_Admin_Accepted);
    connect(dialog_Settings_Admin, &Dialog_Settings_Admin::Admin_Setting_Add_Room, this,
            &MainWindow::Lanch_Dialogo_room);
    connect(dialog_Settings_Admin, &Dialog_Settings_Admin::Admin_Setting_Remove_Room, this,
            &MainWindow::Lanch_Dialogo_Remove_Room);
    connect(dialog_Settings_Admin, &Dialog_Settings_Admin::Admin_Setting_Modify_Room, this,
            &MainWindow::Lanch_Dialogo_Modify_Room);
    connect(dialog_Settings_Admin, &Dialog_Settings_Admin::Admin_Setting_Add_Refrigerator, this,
            &MainWindow::Lanch_Dialogo_Refrigerator);
    connect(dialog_Settings_Admin, &Dialog_Settings_Admin::Admin_Setting_Remove_Refrigerator, this,
            &MainWindow::Lanch_Dialogo_REMOVE_Refrigerator);
    connect(dialog_Settings_Admin, &Dialog_Settings_Admin::Admin_Setting_Modify_Refrigerator, this,
            &MainWindow::Lanch_Dialogo_MODIFY_Refrigerator);
    connect(dialog_Settings_Admin, &Dialog_Settings_Admin::Save_Configuration_Admin, this,
            &MainWindow::Save_configuration_MAIN);
    connect(dialog_Settings_Admin, &Dialog_Settings_Admin::Load_Configuration_Admin, this,
            &MainWindow::Load_Configuration_MAIN);
    dialog_Settings_Admin->load_consequences = [this](int language) {
        return Conseguenze_Caricamento(language);
    };
    connect(dialog_Settings_Admin, &Dialog_Settings_Admin::Lanch_Dialog_Test_Email, this,
            &MainWindow::Lanch_Dialog_Test_Email_MAIN);

    // Service threads, in the order e-mail, report, sound.
    thread_EMAIL = new QThread();
    worker_EMAIL = new Worker_EMAIL();
    worker_EMAIL->moveToThread(thread_EMAIL);
    connect(worker_EMAIL, &Worker_EMAIL::Inviata_Mail_Test, this, &MainWindow::Inviata_Mail_Test_MAIN);
    connect(worker_EMAIL, &Worker_EMAIL::Delivery_Ended, this, &MainWindow::Esito_Mail_EMAIL);
    wireServiceThread(thread_EMAIL.data(), worker_EMAIL.data());
    thread_REPORT = new QThread();
    worker_REPORT = new Worker_REPORT();
    worker_REPORT->moveToThread(thread_REPORT);
    connect(worker_REPORT, &Worker_REPORT::Delivery_Ended, this, &MainWindow::Esito_Mail_REPORT);
    wireServiceThread(thread_REPORT.data(), worker_REPORT.data());
    thread_SOUND = new QThread();
    worker_SOUND = new Worker_SOUND();
    worker_SOUND->moveToThread(thread_SOUND);
    connect(worker_SOUND, &Worker_SOUND::Audio_Failure, this, &MainWindow::Suono_Non_Riproducibile);
    wireServiceThread(thread_SOUND.data(), worker_SOUND.data());

    Timer_Main_Loop = new QTimer(this);
    connect(Timer_Main_Loop, &QTimer::timeout, this, &MainWindow::Main_Loop_Slot);
    Timer_Lampeggio = new QTimer(this);
    connect(Timer_Lampeggio, &QTimer::timeout, this, &MainWindow::Slot_Lampeggio_allarmi);
    Timer_Lampeggio->start(3000);
    Timer_Print = new QTimer(this);
    connect(Timer_Print, &QTimer::timeout, this, &MainWindow::Print_Main_Slot);
    dialog_Choose_Export = new Dialog_Choose_Export(this);
    connect(dialog_Choose_Export, &Dialog_Choose_Export::Export_Event_Chose, this,
            &MainWindow::Export_Eventi_Frigo);
    connect(dialog_Choose_Export, &Dialog_Choose_Export::Export_Data_Chose, this,
            &MainWindow::Export_Dati_Frigo);

    Stato_Main_Loop = 1;
}

namespace {
// Ends the acquisition threads still alive when the window goes away without the close path
// (the close path stops and deletes them through the cycle first).
template <typename W> void stopGroup(Connection_Group<W> &g) {
    // A worker whose thread still runs is deleted on that thread as it ends (its timers belong there).
    for (int i = 0; i < g.workers.size(); ++i) {
        if (g.closed_workers.contains(i))
            continue;
        if (i < g.threads.size() && g.threads[i]->isRunning())
            g.workers[i]->deleteLater();
        else
            delete g.workers[i];
    }
    for (QThread *t : g.threads) {
        t->quit();
        t->wait();
    }
    qDeleteAll(g.threads);
    g.reset();
}
} // namespace

MainWindow::~MainWindow() {
    Timer_Main_Loop->stop();
    stopGroup(group_TCP);
    stopGroup(group_RTU);
    stopGroup(group_PROBE);
    Termina_Worker_Acquisizione();
    Stop_Service_Threads();
    delete dialog_Lingua_Iniziale;
    delete dialog_Attesa_Update;
    delete dialog_1_Partenza;
    delete dialog_Attesa_Text;
    delete dialog_Settings_User;
    delete dialog_Settings_Admin;
}

// No thread may outlive the window: ask each service thread to end and wait for it. A worker
// that has not deleted itself by then is deleted here, once its thread no longer runs.
void MainWindow::Stop_Service_Threads() {
    QPointer<QThread> threads[3] = {thread_EMAIL, thread_REPORT, thread_SOUND};
    QPointer<QObject> workers[3] = {worker_EMAIL.data(), worker_REPORT.data(), worker_SOUND.data()};
    for (int i = 0; i < 3; ++i) {
        if (!threads[i])
            continue;
        disconnect(threads[i], &QThread::finished, threads[i], &QObject::deleteLater);
        threads[i]->quit();
        threads[i]->wait();
    }
    for (int i = 0; i < 3; ++i) {
        delete workers[i].data();
        delete threads[i].data();
    }
}

QString MainWindow::Testo(int base) const {
    return Message_Table::text(base, language_index);
}

void MainWindow::Ciclo_Partenza(int step) {
    if (Bool_Arresto_Sistema)
        return; // ended during the start-up: no further step
    int next = 0;
    switch (step) {
    case 0:
        language_index = 0;
        next = 600;
        break;
    case 1:
        Costruisci_Interfaccia();
        Verifica_Iniziale_DB();
        Bool_Allarme_Attivo = false;
        Bool_Fase_Lampeggio = true;
        Bool_Suono_Richiesto = false;
        Bool_Suono_Tacitato = false;
        Aggiorna_Stato_Albero();
        setWindowTitle(settings.nome_centrale);
        next = 800;
        break;
    case 2:
        thread_EMAIL->start(QThread::InheritPriority);
        thread_REPORT->start(QThread::InheritPriority);
        dialog_1_Partenza->Imposta_Testo(Testo(Message_Table::STARTING_THREAD_1));
        next = 800;
        break;
    case 3:
        thread_SOUND->start(QThread::InheritPriority);
        dialog_1_Partenza->Imposta_Testo(Testo(Message_Table::STARTING_THREAD_2));
        Contatore_Caricamento_Dispositivi = 0;
        Caricamento_Dispositivi_Finito = false;
        next = 800;
        break;
    case 4:
        if (Contatore_Caricamento_Dispositivi < device_registry.size()) {
            Caricamento_Dati_Frigoriferi(Contatore_Caricamento_Dispositivi);
            dialog_1_Partenza->Imposta_Testo(Testo(Message_Table::LOADING_DEVICE) +
                                             QString::asprintf(" %i", Contatore_Caricamento_Dispositivi + 1));
            ++Contatore_Caricamento_Dispositivi;
        }
        if (Contatore_Caricamento_Dispositivi < device_registry.size()) {
            dialog_1_Partenza->Timer_Start_Up.start(Clock::Period(500));
            return; // step 4 again
        }
        Caricamento_Dispositivi_Finito = true;
        Chiudi_Database();
        next = 500;
        break;
    case 5:
        Aggiorna_Intestazione_Albero();
        Reset_Gruppi();
        Contatore_Worker = 0;
        dialog_1_Partenza->Imposta_Testo(Testo(Message_Table::CREATING_VECTOR_CONNECTION));
        next = 800;
        break;
    case 6:
        if (Contatore_Worker < device_registry.size()) {
            Crea_Worker(Contatore_Worker);
            ++Contatore_Worker;
            dialog_1_Partenza->Imposta_Testo(Testo(Message_Table::CREATING_VECTOR_CONNECTION) +
                                             QString::asprintf(" %i", Contatore_Worker));
        }
        if (Contatore_Worker < device_registry.size()) {
            dialog_1_Partenza->Timer_Start_Up.start(Clock::Period(400));
            return; // step 6 again
        }
        next = 400;
        break;
    case 7:
        dialog_1_Partenza->hide();
        show();
        if (TREE)
            TREE->expandAll();
        Timer_Main_Loop->start(Clock::Period(2000));
        return; // the sequence ends
    case 50:
        dialog_1_Partenza->Imposta_Testo(Testo(Message_Table::PROGRAM_ALREADY_RUNNING));
        qDebug().noquote() << Testo(Message_Table::PROGRAM_ALREADY_RUNNING);
        Bool_Chiusura_Approvata = true;
        dialog_1_Partenza->close();
        close();
        return;
    default:
        return;
    }
    dialog_1_Partenza->Step_Start_Up = step + 1;
    dialog_1_Partenza->Timer_Start_Up.start(Clock::Period(next));
}

// The sound stops and ends, both mail workers close.
void MainWindow::Ask_Services_To_End() {
    if (worker_SOUND)
        worker_SOUND->sound_command = 3;
    if (worker_EMAIL)
        worker_EMAIL->job_command = 1;
    if (worker_REPORT)
        worker_REPORT->job_command = 1;
}

void MainWindow::closeEvent(QCloseEvent *event) {
    if (Bool_Cambio_Mese) {
        event->ignore();
        return;
    }
    if (Bool_Chiusura_Approvata) {
        event->accept();
        return;
    }
    if (Bool_Arresto_Sistema) { // the system's close is under way and needs no question
        event->ignore();
        return;
    }
    Timer_Main_Loop->stop();
    qDebug().noquote() << "-----------------------   closeEvent";
    QString title, text;
    Chiusura_Titolo_Testo(title, text);
    if (User_Prompt::Question(this, title, text) != QMessageBox::Yes) {
        event->ignore();
        Timer_Main_Loop->start(Clock::Period(2000));
        return;
    }
    Ask_Services_To_End();
    Modo_Stop = 1;
    Stato_Main_Loop = 5;
    Timer_Main_Loop->start(Clock::Period(1000));
    dialog_Attesa_Text->Imposta_Testo(Testo(Message_Table::PLEASE_WAIT));
    dialog_Attesa_Text->exec();
    // A month change met on the way closes the wait box early; the cycle closes the window itself.
    if (Bool_Chiusura_Approvata)
        event->accept();
    else
        event->ignore();
}
