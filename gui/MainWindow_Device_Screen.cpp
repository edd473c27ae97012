// The device screen: information panel, header with dates, the two trend charts, the navigation
// buttons, and the refresh that fills them from the device's chart series.
#include "gui/MainWindow.h"

#include "base/Clock.h"
#include "base/Message_Table.h"
#include "gui/Chart_Builder.h"
#include "gui/Eliding_Label.h"
#include "gui/Export_Lines.h"
#include "gui/Label_Helpers.h"
#include "gui/Overview_Rules.h"
#include "gui/Pannello_Frigo.h"
#include "gui/Site_Language.h"
#include "gui/Style_Helpers.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>
#include <qcustomplot.h>

namespace {
const int TITLE_SHRINK_LIMIT = 300;

// As a widget and not a layout stretch, it can be hidden: stretch_Titolo_2 disappears together
// with the rest of the second header in Disegna_Grafici.
QWidget *springH() {
    auto *w = new QWidget();
    w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return w;
}

QLabel *dotLabel() {
    auto *l = new QLabel();
    l->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    l->setContentsMargins(0, 0, 15, 0);
    return l;
}

// The device name: a long one is shortened rather than widening the screen past the window.
QLabel *titleLabel() {
    auto *l = new Eliding_Label("Titolo");
    l->setShrinkLimit(TITLE_SHRINK_LIMIT);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    l->setStyleSheet(Panel_Style::Title("#0000C3"));
    return l;
}

// A text wider than the button's design width ("Türöffnung ausblenden") widens the button just
// enough. Every text the button takes counts, so it does not change size when it toggles.
void growToTexts(QPushButton *b, int designWidth, const QStringList &texts) {
    // The style sheet's font reaches the button only when it is polished, so measuring before that
    // would use the wrong font.
    b->ensurePolished();
    const QFontMetrics fm(b->font());
    // The design width is the lower bound. With 120, a text 100 pixels wide needs 112 and the
    // button stays at 120; one 131 pixels wide raises it to 143.
    int width = designWidth;
    for (const QString &t : texts)
        width = qMax(width, fm.horizontalAdvance(t) + 12); // the border and a little air
    b->setMinimumWidth(width);
}

// A horizontal line across the window at value v.
void limitLine(QCPGraph *g, double start, double end, double v) {
    // Two points at the same height are enough for the line. The last argument promises
    // QCustomPlot that the keys are already sorted, so start must not lie after end.
    g->setData(QVector<double>{start, end}, QVector<double>{v, v}, true);
}

// The pixel columns of a chart, for the reduction of its points: the whole widget, a little more
// than the plotting area, so that no column is wider than a pixel.
int plotColumns(const QCustomPlot *plot) {
    // Device pixels, rounded up: a width of 801 at a ratio of 1.5 gives 1201.5 and so 1202. The
    // result is at least 1, even for a plot with no width.
    return qMax(1, qCeil(plot->width() * plot->devicePixelRatioF()));
}

// In the other states, STATE_OFF among them, Disegna_Grafici empties the limit lines instead of
// drawing them.
bool limitsActive(qint32 state) {
    return state == STATE_NORMAL || state == STATE_ALARM;
}
} // namespace

// Creates the page's widgets and connects them, but fills in no device: that is left to
// Mostra_Schermata_Frigo. The layouts make Schermata_Frigo the parent of what is added to them, so
// the page owns its widgets; the page itself gets no parent here.
void MainWindow::Costruisci_Schermata_Frigo() {
    Schermata_Frigo = new QWidget();
    auto *v = new QVBoxLayout(Schermata_Frigo);

    pannello_Frigo = new Pannello_Frigo();
    v->addWidget(pannello_Frigo);

    auto *header = new QHBoxLayout();
    header->setContentsMargins(0, 10, 0, 10);
    label_Bollino_Frigo = dotLabel();
    label_Titolo_Frigo = titleLabel();
    header->addWidget(label_Bollino_Frigo);
    header->addWidget(label_Titolo_Frigo);
    header->addWidget(springH());
    auto dateLabel = [] {
        auto *l = new QLabel();
        l->setContentsMargins(10, 0, 3, 0);
        l->setStyleSheet(Label_Style(10, "#646464"));
        return l;
    };
    auto dateEdit = [] {
        auto *e = new QDateEdit();
        e->setMinimumSize(160, 32);
        e->setCalendarPopup(true);
        // Month names follow the language's locale (Site_Language), the order stays.
        e->setDisplayFormat(Site_Language::Date_Format());
        e->setStyleSheet(Date_Edit_Style());
        return e;
    };
    label_Dal = dateLabel();
    label_Dal->setText(Testo(Message_Table::FROM));
    dateEdit_Inizio = dateEdit();
    label_Al = dateLabel();
    label_Al->setText(Testo(Message_Table::TO));
    dateEdit_Fine = dateEdit();
    dateEdit_Fine->setContentsMargins(5, 0, 15, 0);
    header->addWidget(label_Dal);
    header->addWidget(dateEdit_Inizio);
    header->addWidget(label_Al);
    header->addWidget(dateEdit_Fine);
    v->addLayout(header);

    Grafico_1 = new QCustomPlot();
    Chart_Builder::Costruisci_Grafico(Grafico_1, Chart_Builder::MAIN_CHART, false);
    v->addWidget(Grafico_1);

    auto *header2 = new QHBoxLayout();
    label_Bollino_Frigo_2 = dotLabel();
    label_Titolo_Frigo_2 = titleLabel();
    stretch_Titolo_2 = springH();
    header2->addWidget(label_Bollino_Frigo_2);
    header2->addWidget(label_Titolo_Frigo_2);
    header2->addWidget(stretch_Titolo_2);
    v->addLayout(header2);

    Grafico_2 = new QCustomPlot();
    Chart_Builder::Costruisci_Grafico(Grafico_2, Chart_Builder::SECOND_CHART, false);
    v->addWidget(Grafico_2);

    auto *buttons = new QHBoxLayout();
    auto navButton = [](const char *text, int minWidth) {
        auto *b = new QPushButton(text);
        b->setMinimumHeight(25);
        b->setMinimumWidth(minWidth);
        b->setStyleSheet(Nav_Button_Style());
        return b;
    };
    pushButton_Move_SX = navButton("<<<", 55);
    pushButton_Move_SX->setContentsMargins(15, 0, 0, 0);
    pushButton_Move_DX = navButton(">>>", 55);
    pushButton_Zoom_IN = navButton("+", 55);
    pushButton_Zoom_OUT = navButton("-", 55);
    // The texts of this button and of the door, legend, print and export buttons are set again by
    // Mostra_Schermata_Frigo each time it opens a device, together with their widths.
    pushButton_Today = navButton("Today", 120);
    pushButton_Hide_Door = navButton("Hide", 120);
    pushButton_Legend = navButton("Hide Legend", 120);
    pushButton_Print = navButton("Print", 120);
    pushButton_Export = navButton("Export", 120);
    pushButton_Export->setContentsMargins(0, 0, 15, 0);
    for (QPushButton *b : {pushButton_Move_SX, pushButton_Move_DX, pushButton_Zoom_IN, pushButton_Zoom_OUT,
                           pushButton_Today, pushButton_Hide_Door, pushButton_Legend})
        buttons->addWidget(b);
    buttons->addWidget(springH());
    pushButton_Acknowledge_Alarm = new QPushButton();
    pushButton_Acknowledge_Alarm->setObjectName("pushButton_Acknowledge_Alarm");
    pushButton_Acknowledge_Alarm->setStyleSheet(Button_Style(Button_Colour::Red));
    pushButton_Acknowledge_Alarm->setMinimumSize(160, 25);
    pushButton_Acknowledge_Alarm->hide();
    buttons->addWidget(pushButton_Acknowledge_Alarm);
    buttons->addWidget(pushButton_Print);
    buttons->addWidget(pushButton_Export);
    v->addLayout(buttons);

    connect(pushButton_Move_SX, &QPushButton::clicked, this, &MainWindow::Button_Nav_Move_SX_MAIN);
    connect(pushButton_Move_DX, &QPushButton::clicked, this, &MainWindow::Button_Nav_Move_DX_MAIN);
    connect(pushButton_Zoom_IN, &QPushButton::clicked, this, &MainWindow::Button_Nav_Zoom_IN_MAIN);
    connect(pushButton_Zoom_OUT, &QPushButton::clicked, this, &MainWindow::Button_Nav_Zoom_OUT_MAIN);
    connect(pushButton_Today, &QPushButton::clicked, this, &MainWindow::Button_Nav_Today_MAIN);
    connect(pushButton_Hide_Door, &QPushButton::clicked, this, &MainWindow::Button_Nav_Hide_Door_Status_MAIN);
    connect(pushButton_Legend, &QPushButton::clicked, this, &MainWindow::Button_Nav_Show_legend_MAIN);
    connect(pushButton_Print, &QPushButton::clicked, this, &MainWindow::Button_Nav_Print_MAIN);
    connect(pushButton_Export, &QPushButton::clicked, this, &MainWindow::Button_Nav_Export_MAIN);
    connect(pushButton_Acknowledge_Alarm, &QPushButton::clicked, this, &MainWindow::Riconosci_Allarme_Frigo);
    // dateChanged fires for a setDate made by the program as well as for the user's choice.
    // Bool_Date_Attive tells the two apart in the slots.
    connect(dateEdit_Inizio, &QDateEdit::dateChanged, this, &MainWindow::Data_Inizio_Graf_Cambiata);
    connect(dateEdit_Fine, &QDateEdit::dateChanged, this, &MainWindow::Data_Fine_Graf_Cambiata);
}

// Copies the window's dates into the editors without this counting as a choice of the user. With
// the flag still set, the first setDate would run the slot, move the window start to midnight and
// refresh before the second editor was filled. The flag stays false on return, so a caller must
// follow with Aggiorna_dati_Schermata_Frigo_Attuale, which sets it, or put back the old value as
// the export does.
void MainWindow::Imposta_Date_Editor() {
    Bool_Date_Attive = false;
    dateEdit_Inizio->setDate(Inizio_Grafico.date());
    dateEdit_Fine->setDate(Fine_Grafico.date());
}

// Opens the screen for the device at Indice_Frigo_Selezionato with today's window, the door shown
// and the legend hidden, whatever the last device was left with. An index outside the registry
// leaves the present page as it is. The page is switched only at the end, when texts, charts and
// log already belong to the new device.
void MainWindow::Mostra_Schermata_Frigo() {
    if (Indice_Frigo_Selezionato < 0 || Indice_Frigo_Selezionato >= device_registry.size())
        return;
    const Chart_Window w = Chart_Window_Math::Today(Clock::nowSecs());
    Inizio_Grafico = QDateTime::fromSecsSinceEpoch(w.start);
    Fine_Grafico = QDateTime::fromSecsSinceEpoch(w.end);
    Imposta_Date_Editor();

    Bool_Follow_Pronto = false;
    Bool_hide_Door_Status = false;
    Bool_Show_Legend = false;
    Grafico_1->yAxis2->setVisible(true);
    Grafico_2->yAxis2->setVisible(true);
    Grafico_1->legend->setVisible(false);
    Grafico_2->legend->setVisible(false);
    textEdit_Eventi->show();

    pushButton_Today->setText(Testo(Message_Table::TODAY));
    pushButton_Hide_Door->setText(Testo(Message_Table::HIDE_DOOR));
    pushButton_Print->setText(Testo(Message_Table::PRINT));
    pushButton_Export->setText(Testo(Message_Table::EXPORT));
    // The button names what the next click does, not the present state: the legend has just been
    // hidden, so it offers to show it.
    pushButton_Legend->setText(Testo(Message_Table::SHOW_LEGEND));
    // Each call starts again from 120, so a button widened for a long text can become narrower
    // when the language changes.
    growToTexts(pushButton_Today, 120, {Testo(Message_Table::TODAY)});
    growToTexts(pushButton_Hide_Door, 120,
                {Testo(Message_Table::HIDE_DOOR), Testo(Message_Table::SHOW_DOOR)});
    growToTexts(pushButton_Legend, 120,
                {Testo(Message_Table::SHOW_LEGEND), Testo(Message_Table::HIDE_LEGEND)});
    growToTexts(pushButton_Print, 120, {Testo(Message_Table::PRINT)});
    growToTexts(pushButton_Export, 120, {Testo(Message_Table::EXPORT)});
    Aggiorna_Bottone_Riconosci();

    // The ticks depend on the model, the language and whether the door is hidden, so they are
    // worked out again for each device opened. The false matches Bool_hide_Door_Status as reset
    // above.
    Tick_Porta = Door_Ticks_For(device_registry[Indice_Frigo_Selezionato].model, false, language_index);
    Chart_Builder::Imposta_Tick_Porta(Grafico_1, Tick_Porta);
    Chart_Builder::Imposta_Tick_Porta(Grafico_2, Tick_Porta);

    // The legend entries come before the refresh because the refresh is what replots the charts.
    Imposta_Nomi_Legenda();
    Aggiorna_dati_Schermata_Frigo_Attuale();
    stackedWidget->setCurrentIndex(2);
}

// Rebuilds both legends from nothing for the selected model. It does not replot, so its callers
// refresh the screen afterwards. It has to run again when the device changes or the door is hidden
// or shown.
void MainWindow::Imposta_Nomi_Legenda() {
    if (Indice_Frigo_Selezionato < 0 || Indice_Frigo_Selezionato >= device_registry.size())
        return;
    Grafico_1->legend->clearItems();
    Grafico_2->legend->clearItems();
    // The position in each array is the graph number in its chart, the same numbers
    // Disegna_Grafici uses. In the main chart 2 is the door and 3 and 4 are the limits; in the
    // second chart the door is 1 and the limits are 2 and 3. A change of order must be made in
    // both places.
    const QString names1[7] = {
        Testo(Message_Table::TEMPERATURE),
        Testo(Message_Table::PRODUCT),
        Testo(Message_Table::DOOR_STATUS),
        Testo(Message_Table::HIGH_LIMIT),
        Testo(Message_Table::LOW_LIMIT),
        QString("%1 %2").arg(Testo(Message_Table::HIGH_LIMIT), Testo(Message_Table::PRODUCT)),
        QString("%1 %2").arg(Testo(Message_Table::LOW_LIMIT), Testo(Message_Table::PRODUCT))};
    const QString names2[4] = {Testo(Message_Table::TEMPERATURE), Testo(Message_Table::DOOR_STATUS),
                               Testo(Message_Table::HIGH_LIMIT), Testo(Message_Table::LOW_LIMIT)};
    QVector<int> main, second;
    // Each list names the graphs its model draws. MODEL_RTU has no limits because Disegna_Grafici
    // draws none for it, and MODEL_PROBE has no door. An unknown model gets empty legends.
    switch (device_registry[Indice_Frigo_Selezionato].model) {
    case MODEL_STANDARD:
        main = {0, 2, 3, 4};
        break;
    case MODEL_COMBINED:
        main = {0, 2, 3, 4};
        second = {0, 1, 2, 3};
        break;
    case MODEL_BLOOD_BANK:
        main = {0, 1, 2, 3, 4, 5, 6};
        break;
    case MODEL_RTU:
        main = {0, 2};
        break;
    case MODEL_PROBE:
        main = {0, 3, 4};
        break;
    default:
        break;
    }
    // A hidden door series has no entry: the legend lists what is drawn.
    const int doorMain = 2, doorSecond = 1;
    // With the door hidden, a MODEL_BLOOD_BANK device lists 0, 1, 3, 4, 5 and 6: six entries
    // instead of seven.
    for (int g : main) {
        Grafico_1->graph(g)->setName(names1[g]);
        if (g != doorMain || !Bool_hide_Door_Status)
            Grafico_1->graph(g)->addToLegend(Grafico_1->legend);
    }
    for (int g : second) {
        Grafico_2->graph(g)->setName(names2[g]);
        if (g != doorSecond || !Bool_hide_Door_Status)
            Grafico_2->graph(g)->addToLegend(Grafico_2->legend);
    }
}

// Works in two steps: the free function Aggiorna_Pannello fills Vista_Pannello from the record,
// then the widgets take their texts and styles from it. In a refresh this must come before
// Disegna_Grafici, which for MODEL_COMBINED replaces the title with one that names the
// compartment.
void MainWindow::Aggiorna_Pannello_Frigo() {
    if (Indice_Frigo_Selezionato < 0 || Indice_Frigo_Selezionato >= device_registry.size())
        return;
    Aggiorna_Pannello(Vista_Pannello, device_registry[Indice_Frigo_Selezionato], language_index);
    pannello_Frigo->Mostra(Vista_Pannello);
    Label_Helpers::Set_Text(label_Dal, Vista_Pannello.from_text);
    Label_Helpers::Set_Text(label_Al, Vista_Pannello.to_text);
    Label_Helpers::Set_Style(label_Titolo_Frigo, Vista_Pannello.title_style);
    Label_Helpers::Set_Text(label_Titolo_Frigo, Vista_Pannello.title);
    Label_Helpers::Mostra_Bollino(label_Bollino_Frigo, Vista_Pannello.dot_state, 30);
}

// The leading :: selects the free function; without it the name would find this member, which
// takes no arguments. The index is not checked here, and Plot_Points and Bool_Punti_Presenti must
// already belong to the present refresh.
void MainWindow::Calcola_Range_Y() {
    Range_A = ::Calcola_Range_Y(device_registry[Indice_Frigo_Selezionato], Bool_Punti_Presenti,
                                Plot_Points.temp_a, Plot_Points.temp_b);
}

// Range_B is read only when the second chart is drawn, so the refresh calls this for
// MODEL_COMBINED alone.
void MainWindow::Calcola_Range_Y_2() {
    Range_B = ::Calcola_Range_Y_2(device_registry[Indice_Frigo_Selezionato], Bool_Punti_Presenti,
                                  Plot_Points.temp_b);
}

// The one refresh behind opening the screen, navigation, the date editors and the door and legend
// buttons. Each step feeds the next: the window decides the points, the points decide the value
// ranges, and Disegna_Grafici reads all three.
void MainWindow::Aggiorna_dati_Schermata_Frigo_Attuale() {
    if (Indice_Frigo_Selezionato < 0 || Indice_Frigo_Selezionato >= device_registry.size())
        return;
    Aggiorna_Pannello_Frigo();
    // From here on a changed date counts as the user's choice again; this ends the pause begun by
    // Imposta_Date_Editor.
    Bool_Date_Attive = true;

    // Following: a window that holds the present moves with the cycle time.
    Chart_Window w{Inizio_Grafico.toSecsSinceEpoch(), Fine_Grafico.toSecsSinceEpoch()};
    const Chart_Window before = w;
    // The step works with the cycle time, not the clock. Finestra_Follow passes through it before
    // Disegna_Grafici and the export read their window bounds from it, so it must run even when
    // the window stays where it is.
    Chart_Follow_Step(Finestra_Follow, Bool_Follow_Pronto, Bool_Refresh_Ciclo,
                      Tempo_Ciclo().toSecsSinceEpoch(), w);
    if (w.start != before.start || w.end != before.end) {
        Inizio_Grafico = QDateTime::fromSecsSinceEpoch(w.start);
        Fine_Grafico = QDateTime::fromSecsSinceEpoch(w.end);
    }

    const Refrigerator_Record &d = device_registry[Indice_Frigo_Selezionato];
    // Refilled in place, about two points per pixel column: at the widest window a series holds a
    // million points, of which a chart can show a few thousand.
    Points_In_Window(d, w, Plot_Points, plotColumns(Grafico_1), &Plot_Reduction);
    Bool_Punti_Presenti = Plot_Points.any;

    Calcola_Range_Y();
    if (d.model == MODEL_COMBINED)
        Calcola_Range_Y_2();
    Disegna_Grafici({Grafico_1, Grafico_2, label_Titolo_Frigo, label_Titolo_Frigo_2, label_Bollino_Frigo_2,
                     stretch_Titolo_2, Bool_Show_Legend});

    // Newest on top. Laying out the text is the dearest part of a refresh, so an unchanged log
    // is left as it is.
    const QString events = Export_Lines::Newest_First(d.event_log).join('\n');
    // The second test catches an editor emptied or filled elsewhere while Testo_Eventi_Mostrato
    // kept its value. If the remembered text equals the log but the document is empty, true
    // differs from false and the text is set again.
    if (events != Testo_Eventi_Mostrato || textEdit_Eventi->document()->isEmpty() != events.isEmpty()) {
        textEdit_Eventi->setPlainText(events);
        Testo_Eventi_Mostrato = events;
    }
    // This runs for an unchanged log too, so every refresh scrolls the view back to the newest
    // entry.
    textEdit_Eventi->moveCursor(QTextCursor::Start);
}

// Steps shared by the screen and the print page: the charts from the plotted vectors, window and
// value ranges of the last refresh.
void MainWindow::Disegna_Grafici(const Chart_Targets &t) {
    // There is no index check here: the caller must have a valid selection and a finished refresh
    // behind it.
    const Refrigerator_Record &d = device_registry[Indice_Frigo_Selezionato];
    const int model = d.model;
    // The bounds come from Finestra_Follow, not from Inizio_Grafico and Fine_Grafico. The export
    // uses the same bounds, so the file covers the window that was drawn.
    const double start = Finestra_Follow.window_start;
    const double end = Finestra_Follow.window_end;

    QCustomPlot *p1 = t.main;
    Plot_Feed.Set(p1->graph(0), Plot_Points.time_temp_a, Plot_Points.temp_a);
    p1->graph(0)->setVisible(Bool_Punti_Presenti);

    // A hidden door series is not refilled; its points are brought up to date when it is shown
    // again. xAxis2 must carry the same window as xAxis, or door and temperature would not share
    // one time scale.
    if (Bool_hide_Door_Status || model == MODEL_PROBE) {
        p1->graph(2)->setVisible(false);
    } else {
        p1->graph(2)->setVisible(true);
        Plot_Feed.Set(p1->graph(2), Plot_Points.time_door_a, Plot_Points.door_a);
        p1->xAxis2->setRange(start, end);
        p1->yAxis2->setRange(-3, 4);
    }

    // A probe keeps its limits in fields of its own. The lines show the limits the record holds
    // now, drawn across the whole window, past days included.
    const double hiA = model == MODEL_PROBE ? d.high_limit : d.alarm_high_a;
    const double loA = model == MODEL_PROBE ? d.low_limit : d.alarm_low_a;
    if (limitsActive(d.status_a) && model != MODEL_RTU) {
        limitLine(p1->graph(3), start, end, hiA);
        limitLine(p1->graph(4), start, end, loA);
    } else {
        // The same graphs serve one device after another, so lines that do not apply must be
        // emptied or those of the previous device would remain.
        p1->graph(3)->data()->clear();
        p1->graph(4)->data()->clear();
    }

    p1->xAxis->setRange(start, end);
    p1->yAxis->setRange(Range_A.lower(), Range_A.upper());

    const bool secondShown = model == MODEL_COMBINED;
    // The list needs one common type, hence the casts to QWidget. The stretch is hidden as well,
    // so the second header takes up no room for a single-chart model.
    for (QWidget *wdg : {static_cast<QWidget *>(t.second), static_cast<QWidget *>(t.dot2),
                         static_cast<QWidget *>(t.title2), t.stretch2})
        wdg->setVisible(secondShown);

    if (model == MODEL_COMBINED) {
        const QString K = Testo(Message_Table::COMPARTMENT);
        // Name and compartment go in through a single arg call, so a "%2" inside a device name is
        // not taken for a place to fill. A device "Lab" with the word "Compartment" becomes "Lab -
        // Compartment 1", followed by "  --  OFF" when status_a is STATE_OFF.
        Label_Helpers::Set_Text(t.title, d.status_a == STATE_OFF
                                             ? QString("%1 - %2 1  --  OFF").arg(d.name, K)
                                             : QString("%1 - %2 1").arg(d.name, K));
        // The second compartment has its own state, so one half can be off while the other runs.
        // Only this title is styled here; on the screen the first one got its style from
        // Aggiorna_Pannello_Frigo.
        if (d.status_b == STATE_OFF) {
            Label_Helpers::Set_Text(t.title2, QString("%1 - %2 2  --  OFF").arg(d.name, K));
            Label_Helpers::Set_Style(t.title2, Panel_Style::Title("#373737"));
        } else {
            Label_Helpers::Set_Text(t.title2, QString("%1 - %2 2").arg(d.name, K));
            Label_Helpers::Set_Style(t.title2, Panel_Style::Title("#0000C3"));
        }
        Label_Helpers::Mostra_Bollino(t.dot2, d.status_b, 30);
        // Graphs 1, 5 and 6 of the main chart are filled only for MODEL_BLOOD_BANK. Here the
        // second temperature goes to graph 0 of the second chart, so leftovers of an earlier
        // device are removed.
        for (int g : {1, 5, 6})
            p1->graph(g)->data()->clear();
        p1->legend->setVisible(t.legends);

        QCustomPlot *p2 = t.second;
        p2->legend->setVisible(t.legends);
        if (Bool_hide_Door_Status) {
            p2->graph(1)->setVisible(false);
        } else {
            p2->graph(1)->setVisible(true);
            Plot_Feed.Set(p2->graph(1), Plot_Points.time_door_b, Plot_Points.door_b);
            p2->xAxis2->setRange(start, end);
            p2->yAxis2->setRange(-3, 4);
        }
        if (limitsActive(d.status_b)) {
            limitLine(p2->graph(2), start, end, d.alarm_high_b);
            limitLine(p2->graph(3), start, end, d.alarm_low_b);
        } else {
            p2->graph(2)->data()->clear();
            p2->graph(3)->data()->clear();
        }
        Plot_Feed.Set(p2->graph(0), Plot_Points.time_temp_b, Plot_Points.temp_b);
        p2->graph(0)->setVisible(Bool_Punti_Presenti);
        p2->xAxis->setRange(start, end);
        p2->yAxis->setRange(Range_B.lower(), Range_B.upper());
        // The second chart is replotted only in this branch; for the other models it is hidden.
        p2->replot();
    } else if (model == MODEL_BLOOD_BANK) {
        // Both temperatures share the main chart, but each pair of limits follows its own state:
        // with status_a normal and status_b off, graphs 3 and 4 are drawn while 5 and 6 are
        // emptied.
        Plot_Feed.Set(p1->graph(1), Plot_Points.time_temp_b, Plot_Points.temp_b);
        if (limitsActive(d.status_b)) {
            limitLine(p1->graph(5), start, end, d.alarm_high_b);
            limitLine(p1->graph(6), start, end, d.alarm_low_b);
        } else {
            p1->graph(5)->data()->clear();
            p1->graph(6)->data()->clear();
        }
        t.second->legend->setVisible(false);
        p1->legend->setVisible(t.legends);
    } else { // STANDARD, RTU, PROBE
        t.second->legend->setVisible(false);
        p1->legend->setVisible(t.legends);
        for (int g : {1, 5, 6})
            p1->graph(g)->data()->clear();
    }
    // QCustomPlot paints new data, ranges and legends only on a replot, so this comes after all of
    // them.
    p1->replot();
}

// ---- Navigation -----------------------------------------------------------------------------

namespace {
// Applies a window step; a refused step changes nothing at all.
template <typename F> void navigate(MainWindow &m, F step) {
    // The step works on a copy, which is why a refusal leaves the window untouched. The order
    // after it matters: the editors are filled from the new window and switch the date slots off,
    // and the refresh switches them on again.
    Chart_Window w{m.Inizio_Grafico.toSecsSinceEpoch(), m.Fine_Grafico.toSecsSinceEpoch()};
    if (!step(w))
        return;
    m.Inizio_Grafico = QDateTime::fromSecsSinceEpoch(w.start);
    m.Fine_Grafico = QDateTime::fromSecsSinceEpoch(w.end);
    m.Imposta_Date_Editor();
    m.Aggiorna_dati_Schermata_Frigo_Attuale();
}
} // namespace

void MainWindow::Button_Nav_Zoom_IN_MAIN() {
    navigate(*this, Chart_Window_Math::Zoom_In);
}
void MainWindow::Button_Nav_Zoom_OUT_MAIN() {
    navigate(*this, Chart_Window_Math::Zoom_Out);
}
void MainWindow::Button_Nav_Move_SX_MAIN() {
    // navigate expects a yes or no from its step. A move cannot be refused, so the lambda always
    // answers true, while the zoom functions give their own answer.
    navigate(*this, [](Chart_Window &w) {
        Chart_Window_Math::Move_Left(w);
        return true;
    });
}
void MainWindow::Button_Nav_Move_DX_MAIN() {
    navigate(*this, [](Chart_Window &w) {
        Chart_Window_Math::Move_Right(w);
        return true;
    });
}
void MainWindow::Button_Nav_Today_MAIN() {
    navigate(*this, [](Chart_Window &w) {
        // Replaces the window whatever its width or place was, so the zoom is lost too; door and
        // legend keep their state.
        w = Chart_Window_Math::Today(Clock::nowSecs());
        return true;
    });
}

// Accepts a start day no later than the end day and begins the window at its midnight; anything
// else puts the old date back. That setDate may run the slot once more, but with the window's own
// start day, which passes the test, so it does not loop. While Imposta_Date_Editor is filling the
// editors, the date already matches and setDate sends no further signal.
void MainWindow::Data_Inizio_Graf_Cambiata(QDate date) {
    if (Bool_Date_Attive && date <= Fine_Grafico.date()) {
        Inizio_Grafico = QDateTime(date, QTime(0, 0, 0));
        Aggiorna_dati_Schermata_Frigo_Attuale();
    } else {
        dateEdit_Inizio->setDate(Inizio_Grafico.date());
    }
}

void MainWindow::Data_Fine_Graf_Cambiata(QDate date) {
    if (Bool_Date_Attive && date >= Inizio_Grafico.date()) {
        // The end is the last minute of the chosen day, so the same day in both editors is still a
        // usable window: 5 May to 5 May runs from 00:00 to 23:59.
        Fine_Grafico = QDateTime(date, QTime(23, 59, 0));
        Aggiorna_dati_Schermata_Frigo_Attuale();
    } else {
        dateEdit_Fine->setDate(Fine_Grafico.date());
    }
}

// Hides or shows the door in both charts. The flag must change first, since the ticks, the legend
// entries and the refresh all read it. A probe has no door series, so the click does nothing
// there.
void MainWindow::Button_Nav_Hide_Door_Status_MAIN() {
    if (Indice_Frigo_Selezionato < 0 || Indice_Frigo_Selezionato >= device_registry.size())
        return;
    const int model = device_registry[Indice_Frigo_Selezionato].model;
    if (model == MODEL_PROBE)
        return;
    if (Bool_hide_Door_Status) {
        Bool_hide_Door_Status = false;
        pushButton_Hide_Door->setText(Testo(Message_Table::HIDE_DOOR));
    } else {
        Bool_hide_Door_Status = true;
        pushButton_Hide_Door->setText(Testo(Message_Table::SHOW_DOOR));
    }
    Tick_Porta = Door_Ticks_For(model, Bool_hide_Door_Status, language_index);
    Chart_Builder::Imposta_Tick_Porta(Grafico_1, Tick_Porta);
    Chart_Builder::Imposta_Tick_Porta(Grafico_2, Tick_Porta);
    Imposta_Nomi_Legenda();
    Aggiorna_dati_Schermata_Frigo_Attuale();
}

// Changes only the flag and the button; the refresh hands the flag to Disegna_Grafici, which shows
// or hides the legends. Their entries stay as Imposta_Nomi_Legenda left them.
void MainWindow::Button_Nav_Show_legend_MAIN() {
    if (Bool_Show_Legend) {
        Bool_Show_Legend = false;
        pushButton_Legend->setText(Testo(Message_Table::SHOW_LEGEND));
    } else {
        Bool_Show_Legend = true;
        pushButton_Legend->setText(Testo(Message_Table::HIDE_LEGEND));
    }
    Aggiorna_dati_Schermata_Frigo_Attuale();
}
