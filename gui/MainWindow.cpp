/*
 * Builds the program's main window around a Supervisor it owns, and handles its start-up, its
 * shutdown and the order in which dialogs appear. Supervisor signals come in through the
 * connections made in the constructor. Those that open or close dialogs pass through Dopo_Il_Tick,
 * which holds them back until the running tick is over. Start-up goes round a loop: the start-up
 * dialog's timer leads to Ciclo_Partenza, which runs one step and arms the timer for the next.
 * Closing turns on Bool_Chiusura_Approvata: closeEvent asks and starts the orderly close while it
 * is false, and lets the window go once it is true.
 */
#include "gui/MainWindow.h"

#include "base/Clock.h"
#include "base/Message_Table.h"
#include "base/Service_Thread.h"
#include "gui/Dialog_1_Partenza.h"
#include "gui/Dialog_Attesa_Text.h"
#include "gui/Dialog_Attesa_Update.h"
#include "gui/Dialog_Audit_Trail.h"
#include "gui/Dialog_Choose_Export.h"
#include "gui/Dialog_Lingua_Iniziale.h"
#include "gui/Dialog_Publishing.h"
#include "gui/Dialog_Settings_Admin.h"
#include "gui/Dialog_Settings_User.h"
#include "gui/Dialog_Signature.h"
#include "gui/MyButton.h"
#include "gui/User_Prompt.h"
#include "gui/Worker_SOUND.h"
#include "notify/Worker_EMAIL.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDebug>
#include <QThread>
#include <QTreeWidget>

// A free function because Q_INIT_RESOURCE declares an external function and so cannot be used
// inside a namespace. The explicit call keeps the resources registered even when they are linked
// in from a static library, where the linker may drop their automatic registration.
static void initResources() {
    Q_INIT_RESOURCE(resources);
}

// The Supervisor must exist before anything else: the reference members declared after it
// (settings, language_index, db and others) bind into it while the members are initialised. It
// therefore cannot be exchanged for another during the window's life. The dialogs created first
// here have no parent, so the destructor deletes them by hand.
MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), supervision(std::make_unique<Supervisor>()) {
    initResources();

    dialog_Lingua_Iniziale = new Dialog_Lingua_Iniziale();
    dialog_Attesa_Update = new Dialog_Attesa_Update();
    dialog_1_Partenza = new Dialog_1_Partenza();
    dialog_Attesa_Text = new Dialog_Attesa_Text();
    dialog_Attesa_Text->hide();
    dialog_Settings_User = new Dialog_Settings_User();
    dialog_Settings_Admin = new Dialog_Settings_Admin();
    dialog_Settings_Admin->Use_Live_Settings(&supervision->Data().settings.live);
    Crea_Dialoghi_Amministrazione();
    // The view's callbacks are only stored here. They look up widgets and settings when they run,
    // so they can be made before the interface is built and before the site is open.
    start_up = std::make_unique<Site_Start_Up>(*supervision, Vista_Partenza(), true);

    device_registry.clear();
    Reset_Gruppi();

    // What the supervision asks to be shown. No dialog runs its own loop inside a cycle tick: a
    // warning raised there opens without one, and the wait, settings and writing-pass dialogs wait
    // until the tick is over (with what follows them, so a dialog is never closed before it shows).
    Supervisor *sup = supervision.get();
    connect(sup, &Supervisor::Site_Status_Changed, this, &MainWindow::Mostra_Stato_Albero);
    connect(sup, &Supervisor::Sweep_Ended, this, &MainWindow::Aggiorna_Schermata_Mostrata);
    // The text is captured by value because the call may run after the signal has returned, when a
    // reference to its argument would no longer be valid.
    connect(sup, &Supervisor::Wait_Shown, this, [this](const QString &text, bool modal) {
        Dopo_Il_Tick([this, text, modal] { Mostra_Attesa(text, modal); });
    });
    connect(sup, &Supervisor::Wait_Closed, this,
            [this] { Dopo_Il_Tick([this] { dialog_Attesa_Text->close(); }); });
    connect(sup, &Supervisor::User_Settings_Wanted, this,
            [this] { Dopo_Il_Tick([this] { Mostra_Settings_User(); }); });
    // The test is made when the signal arrives, not later: a warning is shown at once in both
    // cases, and only the way it is opened differs.
    connect(sup, &Supervisor::Warning, this, [this](const QString &title, const QString &text) {
        if (supervision->Cycle().In_Tick())
            User_Prompt::Warning_Open(this, title, text, QMessageBox::Cancel);
        else
            User_Prompt::Warning(this, title, text, QMessageBox::Cancel);
    });
    connect(sup, &Supervisor::Audit_Chain_Broken, this, [this](const QString &title, const QString &text) {
        User_Prompt::Warning(this, title, text, QMessageBox::Ok);
    });
    connect(sup, &Supervisor::Warning_Without_Waiting, this,
            [this](const QString &title, const QString &text) {
                User_Prompt::Warning_Without_Waiting(this, title, text, QMessageBox::Cancel);
            });
    // exec() stays in the dialog's own event loop until the dialog closes, so the progress and end
    // calls that follow are delivered from inside that loop.
    connect(sup, &Supervisor::Writing_Pass_Started, this, [this](int language, int) {
        Dopo_Il_Tick([this, language] {
            dialog_Attesa_Update->Imposta_Lingua(language);
            dialog_Attesa_Update->exec();
        });
    });
    connect(sup, &Supervisor::Writing_Pass_Progress, this, [this](int percent) {
        Dopo_Il_Tick([this, percent] { dialog_Attesa_Update->Imposta_Progresso(percent); });
    });
    connect(sup, &Supervisor::Writing_Pass_Ended, this,
            [this] { Dopo_Il_Tick([this] { Aggiornamento_Terminato_MAIN(); }); });
    connect(sup, &Supervisor::Writing_Outcome, this, &MainWindow::Mostra_Esito_Scrittura);
    connect(sup, &Supervisor::Report_Outcome, this, &MainWindow::Mostra_Esito_Report);
    connect(sup, &Supervisor::Mail_Outcome, this, &MainWindow::Mostra_Stato_Mail);
    connect(sup, &Supervisor::Close_Approved, this, &MainWindow::Chiusura_Approvata);
    connect(sup, &Supervisor::History_Progress, this, &MainWindow::Dispositivi_Caricati);
    connect(sup, &Supervisor::Monitoring_Pause_Changed, this, &MainWindow::Segna_Pausa);
    connect(sup, &Supervisor::Report_Feedback, this, &MainWindow::Mostra_Esito_Azione);
    connect(sup, &Supervisor::Alarm_Changed, this, &MainWindow::Allarme_Cambiato);
    // The dialog object is reused, so the previous choice is cleared to 0 before it is shown. A
    // system close that began while the question was open overrides the choice with -1.
    sup->Set_Language_Question([this] {
        dialog_Lingua_Iniziale->Lingua_Scelta = 0;
        dialog_Lingua_Iniziale->exec();
        return supervision->System_Closing() ? -1 : dialog_Lingua_Iniziale->Lingua_Scelta;
    });

    connect(dialog_1_Partenza, &Dialog_1_Partenza::Dialogo_Start_Up_Finito, this,
            &MainWindow::Ciclo_Partenza);
    connect(dialog_Settings_User, &QDialog::accepted, this, &MainWindow::Dialog_Settings_User_Accepted);
    // Queued: the admin dialog runs once the user dialog's modal run (inside a cycle tick) is over.
    connect(dialog_Settings_User, &Dialog_Settings_User::Admin_Password_Tried, sup,
            [sup](bool granted) { sup->Record_Admin_Access(granted, QStringLiteral("admin")); });
    connect(dialog_Settings_User, &Dialog_Settings_User::Go_to_Admin_Settings, this,
            &MainWindow::Lanch_Dialogo_Settings_Admin, Qt::QueuedConnection);
    connect(dialog_Settings_User, &Dialog_Settings_User::Closed_Restart_Timer, this,
            &MainWindow::Dialog_Main_Restart_timer);
    connect(dialog_Settings_Admin, &Dialog_Settings_Admin::Closed_Restart_Timer, this,
            &MainWindow::Dialog_Main_Restart_timer);
    connect(dialog_Settings_Admin, &QDialog::accepted, this, &MainWindow::Dialog_Settings_Admin_Accepted);
    connect(dialog_Settings_Admin, &Dialog_Settings_Admin::Monthly_Report_Toggled, this, [this](bool on) {
        // A setting that cannot be stored is shown as it stays.
        if (!supervision->Monthly_Mail().Set_Enabled(on)) {
            // setChecked would emit the box's toggled signal again. Blocking it keeps the
            // correction from being taken for a new choice: when switching on fails, the box goes
            // back to off without a second request.
            const QSignalBlocker quiet(dialog_Settings_Admin->checkBox_Monthly_Report);
            dialog_Settings_Admin->checkBox_Monthly_Report->setChecked(!on);
        }
    });
    // The form is filled from the current values at each opening and read back only after
    // acceptance, so cancelling leaves the publishing settings as they were.
    connect(dialog_Settings_Admin, &Dialog_Settings_Admin::Publishing_Wanted, this, [this] {
        Dialog_Publishing publishing(dialog_Settings_Admin);
        publishing.Prepare(Publishing_Form::From(supervision->Publishing(), supervision->Outbox_Days()),
                           supervision->Data().settings.values.nome_centrale,
                           supervision->Data().settings.language_index);
        if (publishing.exec() != QDialog::Accepted)
            return;
        const Publishing_Form form = publishing.Form();
        supervision->Apply_Publishing_Settings(form.Values(), form.Outbox_Days());
    });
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
        return supervision->Administration().Load_Consequences(language);
    };
    // Made on first use and kept. The admin dialog is its parent and deletes it, which is why the
    // destructor does not. Prepare runs at each opening because the language may have changed
    // since the last one.
    connect(dialog_Settings_Admin, &Dialog_Settings_Admin::Show_Audit_Trail, this, [this] {
        if (!dialog_Audit_Trail)
            dialog_Audit_Trail = new Dialog_Audit_Trail(*supervision, dialog_Settings_Admin);
        dialog_Audit_Trail->Prepare(language_index);
        dialog_Audit_Trail->exec();
    });
    connect(dialog_Settings_Admin, &Dialog_Settings_Admin::Lanch_Dialog_Test_Email, this,
            &MainWindow::Lanch_Dialog_Test_Email_MAIN);
    connect(dialog_Settings_Admin, &Dialog_Settings_Admin::Admin_Setting_Operators, this,
            &MainWindow::Lanch_Dialogo_Operators);
    dialog_Settings_User->signature_required = [this] { return supervision->Signed_Admin_Access(); };
    dialog_Settings_User->ask_signature = [this](int language) {
        return Dialog_Signature::Ask(dialog_Settings_User, *supervision,
                                     Dialog_Signature::Admin_Access_Meaning(language), true);
    };

    // The mail and report threads are the supervision's; the sound thread is the window's.
    connect(sup->Mail_Worker(), &Worker_EMAIL::Inviata_Mail_Test, this, &MainWindow::Inviata_Mail_Test_MAIN);
    // Neither object gets a parent: moveToThread refuses an object that has one. The thread is
    // only prepared here and starts when the start-up sequence calls start_sound.
    thread_SOUND = new QThread();
    worker_SOUND = new Worker_SOUND();
    worker_SOUND->moveToThread(thread_SOUND);
    connect(worker_SOUND, &Worker_SOUND::Audio_Failure, this, &MainWindow::Suono_Non_Riproducibile);
    Wire_Service_Thread(thread_SOUND.data(), worker_SOUND.data());
    // The worker can delete itself, so the guarded pointer is tested at each call. A command given
    // after that is dropped, and the playing query below then answers false.
    sup->Data().status.sound.command = [this](int c) {
        if (worker_SOUND)
            worker_SOUND->sound_command = c;
    };
    sup->Data().status.sound.playing = [this] { return worker_SOUND && worker_SOUND->sound_playing; };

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
}

MainWindow::~MainWindow() {
    // The acquisition, mail and report threads end with the supervision; no thread outlives it.
    supervision->Hold();
    // Assigning an empty Sound_Control drops the two callbacks that capture this window, so the
    // Supervisor can no longer reach the sound worker while it is being taken down.
    supervision->Data().status.sound = Sound_Control();
    Stop_Sound_Thread();
    // From here on the window's reference members refer to destroyed objects. Code added below
    // must not use them, nor call methods such as Testo, which reads language_index.
    supervision.reset();
    delete dialog_Lingua_Iniziale;
    delete dialog_Attesa_Update;
    delete dialog_1_Partenza;
    delete dialog_Attesa_Text;
    delete dialog_Settings_User;
    delete dialog_Settings_Admin;
}

// No thread may outlive the window: the sound thread is asked to end and waited for. A worker
// that has not deleted itself by then is deleted here, once its thread no longer runs.
void MainWindow::Stop_Sound_Thread() {
    QPointer<QObject> worker = worker_SOUND.data();
    if (thread_SOUND) {
        // Without this, the end of the thread would also schedule the thread object's deletion. It
        // has to stay valid through wait() and is deleted once, at the end of this method.
        disconnect(thread_SOUND, &QThread::finished, thread_SOUND, &QObject::deleteLater);
        thread_SOUND->quit();
        thread_SOUND->wait();
    }
    // The pointer is null when the worker has already deleted itself, and deleting null does
    // nothing. If the window closes before start_sound ran, quit() and wait() return at once and
    // the worker is still there to be deleted.
    delete worker.data();
    delete thread_SOUND.data();
}

QString MainWindow::Testo(int base) const {
    return Message_Table::text(base, language_index);
}

// The start-up sequence is the supervision's (Site_Start_Up); the window builds itself, shows each
// step's text in the start-up dialog, starts its sound and at the end shows itself. The dialog's
// timer runs the next step after the sequence's pause.
void MainWindow::Ciclo_Partenza(int step) {
    if (supervision->System_Closing())
        return; // ended during the start-up: no further step
    // Step 50 stands apart from the sequence: it reports that the program is already running and
    // ends this instance without calling start_up.
    if (step == 50) {
        dialog_1_Partenza->Imposta_Testo(Testo(Message_Table::PROGRAM_ALREADY_RUNNING));
        qDebug().noquote() << Testo(Message_Table::PROGRAM_ALREADY_RUNNING);
        // Must be set before close(), otherwise closeEvent would ask the user and start the
        // orderly close.
        Bool_Chiusura_Approvata = true;
        dialog_1_Partenza->close();
        close();
        return;
    }
    const Site_Start_Up::Next next = start_up->Run(step);
    // On wait the timer stays stopped and the dialog keeps its step number. Dispositivi_Caricati
    // starts the timer again when the last device's history is in.
    if (next.wait || next.done)
        return;
    dialog_1_Partenza->Step_Start_Up = next.step;
    dialog_1_Partenza->Timer_Start_Up.start(Clock::Period(next.delay_ms));
}

void MainWindow::Dopo_Il_Tick(std::function<void()> show) {
    // Being outside a tick is not enough to run at once. If a tick left a wait box to show and its
    // closing is announced just after the tick, the count is still 1, so the closing is queued
    // behind the showing.
    if (!supervision->Cycle().In_Tick() && dialoghi_in_attesa == 0) {
        show();
        return;
    }
    ++dialoghi_in_attesa;
    QMetaObject::invokeMethod(
        this,
        [this, show] {
            // Lowered before show(), which may stay in a modal dialog for a long time. The count
            // thus covers only calls that have not begun, and calls arriving meanwhile outside a
            // tick run directly.
            --dialoghi_in_attesa;
            show();
        },
        Qt::QueuedConnection);
}

Site_Start_Up::View MainWindow::Vista_Partenza() {
    Site_Start_Up::View v;
    v.build = [this] { Costruisci_Interfaccia(); };
    // The tree and the title need the opened site: the rows come from its rooms and registry, the
    // title from its settings.
    v.site_opened = [this] {
        Riempi_Albero();
        Bool_Fase_Lampeggio = true;
        setWindowTitle(settings.nome_centrale);
    };
    v.text = [this](const QString &text) { dialog_1_Partenza->Imposta_Testo(text); };
    v.start_sound = [this] { thread_SOUND->start(QThread::InheritPriority); };
    v.workers_reset = [this] { Aggiorna_Intestazione_Albero(); };
    v.running = [this] {
        dialog_1_Partenza->hide();
        show();
        if (TREE)
            TREE->expandAll();
    };
    return v;
}

void MainWindow::Dispositivi_Caricati(int done, int total) {
    if (done > 0)
        dialog_1_Partenza->Imposta_Testo(Testo(Message_Table::LOADING_DEVICE) +
                                         QString::asprintf(" %i", done));
    // Equality also holds for 0 of 0, so a site without devices goes on too. The step test keeps a
    // history load at another time from starting the timer. An interval of 0 fires on the next
    // pass of the event loop.
    if (done == total && dialog_1_Partenza->Step_Start_Up == int(Site_Start_Up::Step::History))
        dialog_1_Partenza->Timer_Start_Up.start(0);
}

void MainWindow::closeEvent(QCloseEvent *event) {
    // Tested before the approval, so even an approved close is refused while a month change is
    // under way.
    if (supervision->Cycle().Month_Change_Under_Way()) {
        event->ignore();
        return;
    }
    // Has to come before the system-close test: with the two swapped, an approved close during a
    // system close would be ignored and the window would stay open.
    if (Bool_Chiusura_Approvata) {
        event->accept();
        return;
    }
    if (supervision->System_Closing()) { // the system's close is under way and needs no question
        event->ignore();
        return;
    }
    // The supervision is held while the question is open. Any answer but Yes, including dismissing
    // the box, releases the hold and leaves the program running.
    supervision->Hold();
    qDebug().noquote() << "-----------------------   closeEvent";
    QString title, text;
    Chiusura_Titolo_Testo(title, text);
    if (User_Prompt::Question(this, title, text) != QMessageBox::Yes) {
        event->ignore();
        supervision->Release_Hold();
        return;
    }
    // The approval can arrive while this call runs, so the flag is read again afterwards. If it is
    // still false this event is refused, and the window goes with a later close that finds it
    // true.
    supervision->Close(); // shows the wait box until the cycle has written everything
    // A month change met on the way closes the wait box early; the cycle closes the window itself.
    if (Bool_Chiusura_Approvata)
        event->accept();
    else
        event->ignore();
}
