// The frame of the main window: toolbar, device tree, event list and the screen stack.
#include "gui/MainWindow.h"

#include "base/Clock.h"
#include "gui/Dialog_Settings_Admin.h"
#include "gui/Eliding_Label.h"
#include "gui/Key_Activation.h"
#include "gui/Site_Language.h"
#include "gui/Tree_Column_Fit.h"
#include "gui/Window_Texts.h"

#include <QAction>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

// Builds the window's frame once, then keeps its texts and toolbar colour in step with language
// and alarm state. Costruisci_Interfaccia creates the toolbar, tree, event list and stack pages
// and joins their signals to the window's slots. Later, Aggiorna_Intestazione_Albero applies
// language_index to the tree header and, through Nomi_Azioni, to the toolbar.
// Slot_Lampeggio_allarmi moves the toolbar between white and two reds from three shared flags. The
// refresh methods test TREE or toolBar first, so a call before the build does nothing.
void MainWindow::Costruisci_Interfaccia() {
    // TREE doubles as the "already built" mark, so it has to be null before the first call. A
    // second build would add another toolbar and a second set of connections.
    if (TREE)
        return; // built once
    // Both bars stay empty; the status bar is where the actions' status tips appear.
    menuBar();
    statusBar();
    toolBar = new QToolBar(this);
    toolBar->setObjectName("mainToolBar");
    toolBar->setIconSize(QSize(32, 32));
    toolBar->setMovable(false);
    toolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    toolBar->setStyleSheet("QToolBar {background: rgb(255, 255, 255)}");
    addToolBar(toolBar);
    // The text given here lasts only until Nomi_Azioni, further down, replaces it with the name in
    // the chosen language.
    auto addAction = [this](const char *icon, const char *text) {
        QAction *a = toolBar->addAction(QIcon(icon), tr(text));
        a->setStatusTip(text);
        // The shortcut works from anywhere in the window, and the button is in the tab order.
        a->setShortcutContext(Qt::WindowShortcut);
        // Qt creates toolbar buttons without keyboard focus; unless that is changed here, the tab
        // order set at the end would pass over them.
        if (QWidget *button = toolBar->widgetForAction(a))
            button->setFocusPolicy(Qt::StrongFocus);
        return a;
    };
    action_Settings = addAction(":/Images/Setting-icon_BN.png", "Settings");
    connect(action_Settings, &QAction::triggered, this, &MainWindow::Setting_Gear_Premuto);
    action_Ringtone = addAction(":/Images/Alarm_Ringtone_Disabled.png", "Ringtone");
    connect(action_Ringtone, &QAction::triggered, this, &MainWindow::Tacitazione_Suoneria);
    action_Report = addAction(":/Images/Report_BN.png", "Send Report");
    connect(action_Report, &QAction::triggered, this, &MainWindow::Action_Report_Clicked);
    action_Reports = addAction(":/Images/Report_BN.png", "Reports");
    action_Reports->setObjectName("action_Reports");
    connect(action_Reports, &QAction::triggered, this, &MainWindow::Action_Reports_Clicked);
    action_Alarms = addAction(":/Images/bollino_Rosso.png", "Alarms");
    action_Alarms->setObjectName("action_Alarms");
    connect(action_Alarms, &QAction::triggered, this, &MainWindow::Apri_Lista_Allarmi);
    // An empty widget that takes all the spare width, which pushes Exit to the far end of the
    // toolbar.
    auto *stretch = new QWidget(toolBar);
    stretch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolBar->addWidget(stretch);
    action_Exit = addAction(":/Images/Esci.png", "Exit");
    connect(action_Exit, &QAction::triggered, this, &QWidget::close);
    // Has to follow the last addAction: Nomi_Azioni uses all six action pointers without testing
    // them.
    Nomi_Azioni();

    TREE = new QTreeWidget();
    TREE->setMaximumWidth(350);
    TREE->setColumnCount(3);
    // A double click opens a screen here; with Qt's default it would also fold or unfold the
    // room's branch.
    TREE->setExpandsOnDoubleClick(false);
    // Short of room, the description gives way first, then the model; the name last.
    new Tree_Column_Fit(TREE, {1, 2, 0});
    connect(TREE, &QTreeWidget::itemDoubleClicked, this, &MainWindow::TREE_itemClicked);
    // The keyboard way into the slot that the double click uses. The column passed is a filler, as
    // TREE_itemClicked ignores it.
    new Key_Activation(TREE, [this] {
        if (QTreeWidgetItem *item = TREE->currentItem())
            TREE_itemClicked(item, 0);
    });
    textEdit_Eventi = new QTextEdit();
    textEdit_Eventi->setReadOnly(true);
    textEdit_Eventi->setMaximumHeight(180);
    textEdit_Eventi->setMaximumWidth(350);
    textEdit_Eventi->hide();

    stackedWidget = new QStackedWidget();
    Schermata_Logo = new QWidget();
    auto *logoLayout = new QVBoxLayout(Schermata_Logo);
    auto *logo = new QLabel();
    logo->setPixmap(QPixmap(":/Images/Corv_logo_bianco.png"));
    logo->setAlignment(Qt::AlignCenter);
    logoLayout->addWidget(logo);
    auto *logoStretch = new QWidget();
    logoStretch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    logoLayout->addWidget(logoStretch);
    Costruisci_Schermata_Frigo();

    // Room screen: title row with the room's dot, then the grid of device buttons.
    Schermata_Room = new QWidget();
    auto *roomLayout = new QVBoxLayout(Schermata_Room);
    auto *titleRow = new QHBoxLayout();
    titleRow->setContentsMargins(0, 0, 0, 10);
    // One spring on each side of the dot and title shares out the spare width, which keeps the
    // pair in the middle of the row.
    auto springH = [] {
        auto *w = new QWidget();
        w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        return w;
    };
    titleRow->addWidget(springH());
    label_Bollino_Room = new QLabel();
    titleRow->addWidget(label_Bollino_Room);
    // The room's name as typed: a long one is shortened rather than widening the screen.
    auto *roomTitle = new Eliding_Label();
    roomTitle->setShrinkLimit(500);
    roomTitle->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    label_Titolo_Room = roomTitle;
    label_Titolo_Room->setAlignment(Qt::AlignCenter);
    label_Titolo_Room->setContentsMargins(20, 0, 0, 0);
    label_Titolo_Room->setText("Schermata Room");
    label_Titolo_Room->setStyleSheet(
        "QLabel { font-family: 'Times'; font-size: 15pt; color: #0018B7; font-weight:bold; }");
    titleRow->addWidget(label_Titolo_Room);
    titleRow->addWidget(springH());
    roomLayout->addLayout(titleRow);
    // Starts empty. Mostra_Schermata_Room adds the buttons, two to a row, as rooms need them.
    grid_Bottoni_Room = new QGridLayout();
    grid_Bottoni_Room->setHorizontalSpacing(20);
    grid_Bottoni_Room->setVerticalSpacing(12);
    roomLayout->addLayout(grid_Bottoni_Room);
    // Takes the height left over, so the title and buttons stay together at the top instead of
    // spreading down the page.
    auto *roomStretch = new QWidget();
    roomStretch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    roomLayout->addWidget(roomStretch);
    // The order of these three calls fixes the page numbers: 0 logo, 1 room, 2 device. Other
    // methods switch to and test these pages by number, so a new page belongs after them.
    stackedWidget->addWidget(Schermata_Logo);
    stackedWidget->addWidget(Schermata_Room);
    stackedWidget->addWidget(Schermata_Frigo);
    Costruisci_Pagina_Stampa();

    auto *central = new QWidget();
    auto *h = new QHBoxLayout(central);
    auto *left = new QVBoxLayout();
    left->addWidget(TREE);
    left->addWidget(textEdit_Eventi);
    h->addLayout(left);
    h->addWidget(stackedWidget);

    QPalette pal = palette();
    pal.setColor(QPalette::All, QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    resize(1300, 680);
    stackedWidget->setCurrentIndex(0);
    // Puts the tree inside this window, which must happen before the tab order below: setTabOrder
    // accepts two widgets only if they share a window. It also makes the window the owner of the
    // widgets created above without a parent.
    setCentralWidget(central);
    setWindowTitle("Title");
    // Keyboard order: the toolbar left to right, the tree, then the screen shown.
    QWidget *previous = nullptr;
    for (QAction *a :
         {action_Settings, action_Ringtone, action_Report, action_Reports, action_Alarms, action_Exit}) {
        QWidget *button = toolBar->widgetForAction(a);
        if (previous && button)
            setTabOrder(previous, button);
        // An action without a button is stepped over, and the next button is chained to the last
        // one found.
        previous = button ? button : previous;
    }
    if (previous)
        setTabOrder(previous, TREE);
}

// The text goes to the log as well and stays in the status bar for 60000 ms, one minute, unless
// another message or a status tip replaces it sooner.
void MainWindow::Mostra_Esito_Azione(const QString &text) {
    qDebug().noquote() << text;
    statusBar()->showMessage(text, 60000);
}

void MainWindow::Nomi_Azioni() {
    if (!toolBar)
        return;
    // The order must match ACTION_NAMES and ACTION_SHORTCUTS in Window_Texts, which are read with
    // the same index. Exit is therefore index 3 here, although it stands last of six on the
    // toolbar.
    QAction *const actions[4] = {action_Settings, action_Ringtone, action_Report, action_Exit};
    for (int i = 0; i < 4; ++i) {
        const QString name = Window_Texts::Pick(Window_Texts::ACTION_NAMES[i], language_index);
        const QKeySequence key(QString::fromLatin1(Window_Texts::ACTION_SHORTCUTS[i]));
        actions[i]->setText(name);
        actions[i]->setStatusTip(name);
        actions[i]->setShortcut(key);
        // Both values go in with one arg call, so a "%2" inside a name would not be taken for the
        // key's place. The name "Reports" with the key F6 gives "Reports (F6)".
        actions[i]->setToolTip(QString("%1 (%2)").arg(name, key.toString(QKeySequence::NativeText)));
    }
    static const char *const reports[3] = {"Reports", "Report periodici", "Berichte"};
    const QString name = Window_Texts::Pick(reports, language_index);
    const QKeySequence key(QStringLiteral("F6"));
    action_Reports->setText(name);
    action_Reports->setStatusTip(name);
    action_Reports->setShortcut(key);
    action_Reports->setToolTip(QString("%1 (%2)").arg(name, key.toString(QKeySequence::NativeText)));
    const QString alarms = Window_Texts::Pick(Window_Texts::ALARMS_ACTION, language_index);
    const QKeySequence alarmsKey(QString::fromLatin1(Window_Texts::ALARMS_SHORTCUT));
    action_Alarms->setText(alarms);
    action_Alarms->setStatusTip(alarms);
    action_Alarms->setShortcut(alarmsKey);
    action_Alarms->setToolTip(QString("%1 (%2)").arg(alarms, alarmsKey.toString(QKeySequence::NativeText)));
}

// To be called after a change of language_index or of the live settings; the header, action names
// and report button change only when it runs.
void MainWindow::Aggiorna_Intestazione_Albero() {
    if (!TREE)
        return;
    // Qt's own texts, the dates and the toolbar follow the language chosen.
    Site_Language::Apply(language_index);
    Nomi_Azioni();
    static const char *const labels[3][3] = {{"Name", "Description", "Model"},
                                             {"Nome", "Descrizione", "Modello"},
                                             {"Name", "Beschreibung", "Kühlschrank Modell"}};
    QStringList header;
    if (language_index >= 0 && language_index <= 2) {
        for (const char *l : labels[language_index])
            header << QString::fromUtf8(l);
    } else {
        // Three empty texts rather than an empty list: setHeaderLabels touches only the columns it
        // gets a text for, so an empty list would leave the old headings standing.
        header << QString() << QString() << QString();
    }
    TREE->setHeaderLabels(header);
    // The build leaves this button visible; it is the daily_report setting, read here, that hides
    // or shows it.
    if (action_Report)
        action_Report->setVisible(Impostazioni_Live.daily_report);
}

void MainWindow::Chiusura_Titolo_Testo(QString &title, QString &text) const {
    switch (language_index) {
    case 0:
        title = "Closing...";
        text = "Are you sure?\n";
        break;
    case 1:
        title = "Chiusura...";
        text = "Sei sicuro di voler chiudere?\n";
        break;
    case 2:
        title = QString::fromUtf8("Schließen...");
        text = "Bist du sicher?\n";
        break;
    // Both strings are emptied for an unknown language, so the caller does not go on with whatever
    // they held before.
    default:
        title.clear();
        text.clear();
    }
}

// Each call during an alarm is one blink step. Starting from phase true, the first call sets false
// and paints 212,0,0, the second sets true and paints 138,10,10, and so on. When the alarm ends,
// the next call paints white once, and further calls change nothing.
void MainWindow::Slot_Lampeggio_allarmi() {
    if (!toolBar)
        return;
    if (Bool_Allarme_Attivo) {
        // Marks the toolbar as no longer white; without it the branch below would not restore
        // white after the alarm.
        Bool_Toolbar_Bianca = false;
        if (!Bool_Fase_Lampeggio) {
            Bool_Fase_Lampeggio = true;
            toolBar->setStyleSheet("QToolBar {background: rgb(138, 10, 10)}");
        } else {
            Bool_Fase_Lampeggio = false;
            toolBar->setStyleSheet("QToolBar {background: rgb(212, 0, 0)}");
        }
    } else if (!Bool_Toolbar_Bianca) {
        Bool_Toolbar_Bianca = true;
        // Leaves the phase at true, so that the next alarm begins with the brighter red.
        Bool_Fase_Lampeggio = true;
        toolBar->setStyleSheet("QToolBar {background: rgb(255, 255, 255)}");
    }
}

// An Ora_Attuale that has not been set is an invalid QDateTime; the clock's time then stands in
// for it.
QDateTime MainWindow::Tempo_Ciclo() const {
    return Ora_Attuale.isValid() ? Ora_Attuale : Clock::now();
}
