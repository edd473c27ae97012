#pragma once

#include "base/Device_Entry.h"
#include "base/Language_Text.h"
#include "gui/Chart_Window.h"
#include "gui/Graph_Feed.h"
#include "gui/Panel_View.h"
#include "supervision/Site_Start_Up.h"
#include "supervision/Supervisor.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

class QThread;
class QTreeWidget;
class QTreeWidgetItem;
class QTextEdit;
class QStackedWidget;
class QToolBar;
class QAction;
class QLabel;
class QWidget;
class QCustomPlot;
class QDateEdit;
class QGridLayout;
class QPushButton;
class QPrinter;

class Dialog_1_Partenza;
class History_Loader;
class Dialog_Acknowledge;
class Dialog_Add_Refrigerator;
class Dialog_Alarm_List;
class Dialog_Modify_Room;
class Dialog_add_Room;
class Dialog_modify_Refrigerator;
class Dialog_remove_Refrigerator;
class Dialog_remove_Room;
class Dialog_Attesa_Text;
class Dialog_Attesa_Update;
class Dialog_Choose_Export;
class Dialog_Insert_Email_Test;
class Dialog_Lingua_Iniziale;
class Dialog_Audit_Trail;
class Dialog_Settings_Admin;
class Dialog_Settings_User;
class MyButton;
class Pannello_Frigo;
class Worker_SOUND;

// The one window of the program: a view of the Supervisor it owns. The supervision (cycle,
// readings, site status, writing pass, live settings, mail and report hand-over) lives there;
// the window's slots keep the names the program is known by and forward to it, and the window
// shows what the supervision's signals announce. Its methods are spread over one file per
// subsystem: app/MainWindow.cpp (construction, start-up, shutdown), app/MainWindow_Cycle.cpp,
// storage/MainWindow_Database.cpp, ui/MainWindow_Layout.cpp, ...
class MainWindow : public QMainWindow {
    Q_OBJECT
    // Declared first: the views below refer into it.
    std::unique_ptr<Supervisor> supervision;

    // The supervision's state as the window's own code reads it; from outside, through
    // Supervision().
    Connection_Group<Worker_TCP> &group_TCP = supervision->Pool().tcp;
    Connection_Group<Worker_RTU> &group_RTU = supervision->Pool().rtu;
    Connection_Group<Worker_PROBE> &group_PROBE = supervision->Pool().probe;
    QStringList &Lista_Email = supervision->Data().mail_list;
    QDateTime &Ora_Attuale = supervision->Data().cycle_time;
    QDate &Mese_Corrente = supervision->Data().month_in_use;
    Site_Status &Stato_Sito = supervision->Data().status;
    Admin_Live_Settings &Impostazioni_Live = supervision->Data().settings.live;
    QSqlDatabase &db = supervision->Database().db;
    QSqlQuery &query = supervision->Database().query;
    QString &Testo_Messaggio = supervision->Database().message_text; // e.g. the last database error
    bool &Bool_Allarme_Attivo = supervision->Data().status.alarm_active;
    bool &Bool_Suono_Richiesto = supervision->Data().status.sound_wanted;
    bool &Bool_Suono_Tacitato = supervision->Data().status.sound_silenced;
    // What the screens show: the supervision's site (registry, rooms) and settings (keys 1 to 15
    // as saved; 16 to 19 in the live settings), from outside through Supervision().Data().
    Device_Registry &device_registry = supervision->Data().registry;
    QVector<Room_Entry> &Room_List = supervision->Data().rooms;
    QHash<qint32, int> &Room_Position_Map = supervision->Data().room_positions;
    Settings_Values &settings = supervision->Data().settings.values;
    int &language_index = supervision->Data().settings.language_index;

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    Supervisor &Supervision() { return *supervision; }
    const Supervisor &Supervision() const { return *supervision; }

    // ---- Start-up and shared state --------------------------------------------------------
    Dialog_Lingua_Iniziale *dialog_Lingua_Iniziale = nullptr;
    Dialog_Attesa_Update *dialog_Attesa_Update = nullptr;
    Dialog_1_Partenza *dialog_1_Partenza = nullptr;
    Dialog_Attesa_Text *dialog_Attesa_Text = nullptr;
    Dialog_Settings_User *dialog_Settings_User = nullptr;
    Dialog_Settings_Admin *dialog_Settings_Admin = nullptr;
    Dialog_Audit_Trail *dialog_Audit_Trail = nullptr;

    // Guarded pointers: a worker deletes itself when it finishes, its thread follows.
    QPointer<QThread> thread_SOUND;
    QPointer<Worker_SOUND> worker_SOUND;

    QTimer *Timer_Lampeggio = nullptr; // blink timer, 3000 ms
    QTimer *Timer_Print = nullptr;

    const QStringList Nomi_Modello{"STANDARD", "COMBINED", "BLOOD BANK", "RTU", "PROBE"};
    bool Bool_Chiusura_Approvata = false; // close accepted without a question
    // A signal or the desktop session's end: the orderly close, whatever the cycle is doing, then
    // the process exits with 0.
    void System_Close(const QString &how = QStringLiteral("signal"));
    // The process quits without the orderly close: the pending samples and events are written at
    // once, without the progress dialog.
    void Write_Pending_Now();
    QString Testo(int base) const; // Message_Table entry in the current language

    // ---- Database (through the supervision's connection) -----------------------------------
    // Opens the connection and checks that the file is a database; on failure shows the database
    // warning titled after `operation`. A busy timeout (ms) other than 0 bounds every wait for a
    // lock held by another connection from here on.
    bool Apri_Database(const QString &operation, int busyTimeoutMs = 0);
    // The database warning: "Corvalenti SS - " + operation, the driver's error in the text.
    void Avviso_Database(const QString &operation, const QString &driverError);
    void Chiudi_Database();
    void Verifica_Iniziale_DB();
    void Lettura_dati_Settings();
    // Keys 1 to 15 from `values`, 16 to 19 from the admin dialog, in one checked transaction.
    bool Aggiorna_DB_Settings_Admin(const Settings_Values &values, QSqlError *error);
    void Dopo_Settings_Accettati();
    void Prepara_Dialog_Settings_User(); // cycle state 7: the current settings into the dialog
    // The cycle stopped for the settings (true) or running again: status line and title.
    void Segna_Pausa(bool paused, const QString &text);
    void Verifica_Tabelle_Mese();
    void Caricamento_Dati_Frigoriferi(int indice);
    void Cancella_Tabelle_Dispositivo(int id);
    void Reset_Gruppi();
    void Crea_Worker(int indice);

    // ---- The toolbar's blink phase (the alarm itself is the supervision's) -------------------
    bool Bool_Fase_Lampeggio = true;
    bool Bool_Toolbar_Bianca = false;

    // ---- Widgets (built by Costruisci_Interfaccia) ---------------------------------------
    QToolBar *toolBar = nullptr;
    QAction *action_Settings = nullptr;
    QAction *action_Ringtone = nullptr;
    QAction *action_Report = nullptr;
    QAction *action_Reports = nullptr;
    QAction *action_Exit = nullptr;
    QAction *action_Alarms = nullptr;
    QTreeWidget *TREE = nullptr;
    QTextEdit *textEdit_Eventi = nullptr;
    QStackedWidget *stackedWidget = nullptr;
    QWidget *Schermata_Logo = nullptr;
    QWidget *Schermata_Room = nullptr;
    QWidget *Schermata_Frigo = nullptr;
    int Indice_Frigo_Selezionato = -1;
    bool Bool_Date_Attive = false;
    void Costruisci_Interfaccia();
    void Aggiorna_Intestazione_Albero();
    void Nomi_Azioni(); // the toolbar actions' names, tips and shortcuts in the language
    // What a user's action achieved ("Saved to ..."), in the status line for a minute.
    void Mostra_Esito_Azione(const QString &text);
    // True unless another of `names` (not the one at `except`) is called `name` and the user
    // answers No to going on.
    bool Nome_Doppio_Confermato(const QStringList &names, const QString &name, int except,
                                Language_Text::Triple &text);
    // The site status computed again (room states, alarm, sound), then painted.
    void Aggiorna_Stato_Albero();
    // Paints the computed status: tree dots and colours, the toolbar's blink.
    void Mostra_Stato_Albero();
    void Chiusura_Titolo_Testo(QString &title, QString &text) const;
    QDateTime Tempo_Ciclo() const; // the cycle time, or now before the first tick

    // ---- Room screen (ui/MainWindow_Overview.cpp) ----------------------------------------
    QLabel *label_Bollino_Room = nullptr;
    QLabel *label_Titolo_Room = nullptr;
    QGridLayout *grid_Bottoni_Room = nullptr;
    QVector<MyButton *> Pool_Bottoni; // never shrinks; buttons are reused
    int Indice_Room_Attuale = -1;
    qint32 ID_Room_Attuale = -1;
    void Mostra_Schermata_Room(int roomId, const QString &roomName, int roomState);
    void Aggiorna_Bollino_Room();

    // ---- Device screen (ui/MainWindow_Device_Screen.cpp) ---------------------------------
    Pannello_Frigo *pannello_Frigo = nullptr;
    Panel_View Vista_Pannello;
    QLabel *label_Bollino_Frigo = nullptr;
    QLabel *label_Titolo_Frigo = nullptr;
    QLabel *label_Dal = nullptr;
    QLabel *label_Al = nullptr;
    QDateEdit *dateEdit_Inizio = nullptr;
    QDateEdit *dateEdit_Fine = nullptr;
    QCustomPlot *Grafico_1 = nullptr;
    QCustomPlot *Grafico_2 = nullptr;
    QLabel *label_Bollino_Frigo_2 = nullptr;
    QLabel *label_Titolo_Frigo_2 = nullptr;
    QWidget *stretch_Titolo_2 = nullptr;
    QPushButton *pushButton_Move_SX = nullptr;
    QPushButton *pushButton_Move_DX = nullptr;
    QPushButton *pushButton_Zoom_IN = nullptr;
    QPushButton *pushButton_Zoom_OUT = nullptr;
    QPushButton *pushButton_Today = nullptr;
    QPushButton *pushButton_Hide_Door = nullptr;
    QPushButton *pushButton_Legend = nullptr;
    QPushButton *pushButton_Print = nullptr;
    QPushButton *pushButton_Export = nullptr;
    QPushButton *pushButton_Acknowledge_Alarm = nullptr; // shown while the device has an unacknowledged alarm
    QDateTime Inizio_Grafico;
    QDateTime Fine_Grafico;
    Chart_Follow Finestra_Follow; // window as last drawn, follow width and offset
    bool Bool_Refresh_Ciclo = false;
    bool Bool_Follow_Pronto = false;
    bool Bool_hide_Door_Status = false;
    bool Bool_Show_Legend = false;
    bool Bool_Punti_Presenti = false;
    Value_Range Range_A, Range_B;
    Window_Reduction Plot_Reduction; // what the refresh keeps to reduce only what changed
    Window_Points Plot_Points; // the plotted points of the last refresh (reduced to the chart's columns),
                               // refilled in place
    Graph_Feed Plot_Feed;      // hands them to the screen's and the print page's graphs
    Door_Ticks Tick_Porta;
    QString Testo_Eventi_Mostrato; // the event list as last set
    void Costruisci_Schermata_Frigo();
    void Mostra_Schermata_Frigo();
    void Imposta_Nomi_Legenda();
    void Aggiorna_dati_Schermata_Frigo_Attuale();
    void Aggiorna_Pannello_Frigo();
    void Calcola_Range_Y();
    void Calcola_Range_Y_2();
    void Imposta_Date_Editor(); // editors to the window's dates, not as a user choice
    // The device screen is shown with a valid device.
    bool Schermata_Frigo_Attiva() const;
    // The widgets one drawing of the charts fills: the screen's or the print page's.
    struct Chart_Targets {
        QCustomPlot *main;
        QCustomPlot *second;
        QLabel *title;
        QLabel *title2;
        QLabel *dot2;
        QWidget *stretch2;
        bool legends;
    };
    void Disegna_Grafici(const Chart_Targets &t);
    Window_Points Punti_Mostrati() const; // every point of the window last drawn

    // ---- Export (ui/MainWindow_Export.cpp) ----------------------------------------------
    Dialog_Choose_Export *dialog_Choose_Export = nullptr;

    // ---- Alarm list and acknowledgement (ui/MainWindow_Alarms.cpp) -------------------------
    Dialog_Alarm_List *dialog_Alarm_List = nullptr;
    Dialog_Acknowledge *dialog_Acknowledge = nullptr;
    // The list's rows fetched again: open alarms from the supervision, the history from the file.
    void Aggiorna_Lista_Allarmi();
    // The device screen's acknowledge button shown while the device has an unacknowledged alarm.
    void Aggiorna_Bottone_Riconosci();
    QString Nome_Stanza(qint32 roomId) const; // empty when no room has the ID

    // ---- Print page (built with the screens, filled by the printing) ---------------------
    QWidget *Pagina_Stampa = nullptr;
    Pannello_Frigo *pannello_Stampa = nullptr;
    QLabel *label_Intestazione_Stampa = nullptr;
    QLabel *label_Bollino_Stampa = nullptr;
    QLabel *label_Titolo_Stampa = nullptr;
    QLabel *label_Bollino_Stampa_2 = nullptr;
    QLabel *label_Titolo_Stampa_2 = nullptr;
    QWidget *stretch_Titolo_Stampa_2 = nullptr;
    QCustomPlot *Grafico_Stampa_1 = nullptr;
    QCustomPlot *Grafico_Stampa_2 = nullptr;
    void Costruisci_Pagina_Stampa();
    Panel_View Vista_Pannello_Stampa;
    QPrinter *printer = nullptr;
    QString Nome_File_PDF;
    double Larghezza_Double_Grafico_Print = 0;
    double Scala_Stampa = 1;
    void Aggiorna_dati_Schermata_Frigo_Attuale_Print();

    // ---- Configuration file (gui/MainWindow_Config_File.cpp) ---------------------------------
    // After a load the supervision took in: tree and screens of the new site.
    void Mostra_Sito_Caricato();

    // ---- Room and device administration (app/MainWindow_Admin.cpp) ----------------------
    Dialog_add_Room *dialog_add_Room = nullptr;
    Dialog_remove_Room *dialog_remove_Room = nullptr;
    Dialog_Modify_Room *dialog_Modify_Room = nullptr;
    Dialog_Add_Refrigerator *dialog_Add_Refrigerator = nullptr;
    Dialog_remove_Refrigerator *dialog_remove_Refrigerator = nullptr;
    Dialog_modify_Refrigerator *dialog_modify_Refrigerator = nullptr;
    void Crea_Dialoghi_Amministrazione();
    // The tree from Room_List and the registry: a row per device under its room, registry order.
    void Riempi_Albero();
    QStringList Riga_Albero(const Refrigerator_Record &r) const; // name, description, model text
    // After a removal: the device and room screens keep showing what they showed, found again by
    // ID, or go back to the logo when it is gone.
    void Schermate_Dopo_Rimozione(qint32 shownDeviceId);
    qint32 Id_Mostrato() const; // ID of the device of the device screen, -1 for none

    // ---- Hooks between subsystems -------------------------------------------------------
    void Prepara_Worker_EMAIL(const QStringList &texts);          // mail hand-over at the end of a sweep
    Dialog_Insert_Email_Test *dialog_Insert_Email_Test = nullptr; // made on first use
    Dialog_Insert_Email_Test *Dialog_Email_Test();
    void Aggiorna_Schermate_Fine_Giro(); // end-of-sweep redraw of tree, room and device screens
    void Aggiorna_Schermata_Mostrata();  // the room or device screen shown, with the new values
    void Trigger_Suono();                // the sound trigger: play when requested, not silenced
    // Runs a writing pass and shows its progress (a month change's pass empties the coming month).
    void Avvia_Scrittura_Dati(const QDate &monthToEmpty = QDate());
    void Mostra_Esito_Scrittura(bool failed, const QString &text); // the pass's outcome in the status bar
    // A delivery of the address list: a failure goes to the status bar and to the event texts.
    void Mostra_Esito_Mail(bool report, int recipient_index, const QString &recipient, int result,
                           const QString &reason);
    void Mostra_Stato_Mail(const QString &latest); // the standing mail failure in the status bar
    QLabel *Etichetta_Stato(const QString &name);  // a status-bar label of its own, made once
    void Esecuzione_Pulizia_Nuove_Tabelle();       // month change: new month's tables, expired rows
    void Verifica_Invio_Report();                  // daily report time check, every tick

    // ---- Daily report (notify/MainWindow_Report.cpp) ------------------------------------
    void Send_Report(); // builds and hands over the report when it is due
    void Prepara_Worker_REPORT(bool pdf, const QStringList &attachment_lines);
    void Mostra_Esito_Report(bool failed, const QString &text); // a report file not written: status bar

    // ---- What the supervision asks the window to show -------------------------------------
    void Mostra_Attesa(const QString &text, bool modal);
    void Mostra_Settings_User(); // the workers are stopped: the user settings dialog
    void Chiusura_Approvata();   // every sample written: the window closes

public slots:
    void Setting_Gear_Premuto();
    void Ciclo_Partenza(int step);
    // `done` of `total` devices have their history in: the start-up dialog counts them.
    void Dispositivi_Caricati(int done, int total);
    void Main_Loop_Slot();
    void Tacitazione_Suoneria();
    void Action_Report_Clicked();
    // "Reports": the excursion and MKT report of a chosen period.
    void Action_Reports_Clicked();
    void Ricezione_Dati_Thread_TCP(Worker_TCP *worker);
    void Errore_Connessione_Worker_TCP(Worker_TCP *worker);
    void Chiusura_Worker_TCP(Worker_TCP *worker);
    void Delete_Thread_Worker_TCP();
    void Ricezione_Dati_Thread_RTU(Worker_RTU *worker);
    void Errore_Connessione_Worker_RTU(Worker_RTU *worker);
    void Chiusura_Worker_RTU(Worker_RTU *worker);
    void Delete_Thread_Worker_RTU();
    void Ricezione_Dati_Thread_PROBE(Worker_PROBE *worker);
    void Errore_Connessione_Worker_PROBE(Worker_PROBE *worker);
    void Chiusura_Worker_PROBE(Worker_PROBE *worker);
    void Delete_Thread_Worker_PROBE();
    void Dialog_Settings_User_Accepted();
    void Lanch_Dialogo_Settings_Admin();
    void Lanch_Dialogo_Operators();
    void Dialog_Main_Restart_timer();
    void Dialog_Settings_Admin_Accepted();
    void Esecuzione_Aggiornamento_DB_Main(int Indice);
    void Aggiornamento_Terminato_MAIN();
    void Lanch_Dialogo_room();
    void Dialog_Room_accepted();
    void Lanch_Dialogo_Remove_Room();
    void Dialog_Remove_Room_accepted();
    void Lanch_Dialogo_Modify_Room();
    void Dialog_Modify_Room_accepted();
    void Lanch_Dialogo_Refrigerator();
    void Dialog_Refrigerator_accepted();
    void Lanch_Dialogo_REMOVE_Refrigerator();
    void Dialog_Remove_Refrigerator_accepted();
    void Lanch_Dialogo_MODIFY_Refrigerator();
    void Dialog_Modify_Refrigerator_accepted();
    void Save_configuration_MAIN();
    void Load_Configuration_MAIN();
    void TREE_itemClicked(QTreeWidgetItem *item, int column);
    void Lanch_Dialog_Test_Email_MAIN();
    void Send_EMAIL_Test_MAIN();
    void Inviata_Mail_Test_MAIN(int result, QString title, QString text);
    void Esito_Mail_EMAIL(int recipient_index, QString recipient, int result, QString reason);
    void Esito_Mail_REPORT(int recipient_index, QString recipient, int result, QString reason);
    void Suono_Non_Riproducibile(); // the alarm tone cannot be played: said once in the status bar
    void Slot_Lampeggio_allarmi();
    void Data_Inizio_Graf_Cambiata(QDate date);
    void Data_Fine_Graf_Cambiata(QDate date);
    void Button_Nav_Zoom_IN_MAIN();
    void Button_Nav_Zoom_OUT_MAIN();
    void Button_Nav_Move_SX_MAIN();
    void Button_Nav_Move_DX_MAIN();
    void Button_Nav_Today_MAIN();
    void Button_Nav_Hide_Door_Status_MAIN();
    void Button_Nav_Print_MAIN();
    void Button_Nav_Export_MAIN();
    void Button_Nav_Show_legend_MAIN();
    void Bottone_Room_Cliccato_MAIN(MyButton *button);
    void Dialog_Print_MAIN_Restart_Timer();
    void Print_Main_Slot();
    void Export_Dati_Frigo();
    void Export_Eventi_Frigo();
    void Apri_Lista_Allarmi();
    // Comment, then signature, then the supervision stores it; false when nothing was acknowledged.
    bool Riconosci_Allarme(qint64 alarmId);
    void Riconosci_Allarme_Frigo(); // the device screen's: its most urgent unacknowledged alarm
    void Esporta_Allarmi();
    void Allarme_Cambiato();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void Stop_Sound_Thread();
    Site_Start_Up::View Vista_Partenza(); // what the window shows around the start-up steps
    // Runs `show` now, or once the cycle's tick is over when it runs one (after what an earlier
    // tick left to show, in order).
    void Dopo_Il_Tick(std::function<void()> show);
    int dialoghi_in_attesa = 0;

    std::unique_ptr<Site_Start_Up> start_up;
};
