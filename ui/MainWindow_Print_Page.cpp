// The print page: a hidden copy of the device screen laid out for one PDF page. Built once with
// the screens; the printing fills it, renders it and empties it again.
#include "MainWindow.h"

#include "Chart_Builder.h"
#include "Pannello_Frigo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <qcustomplot.h>

// The order of adding is the order on the page: logo, line, heading, panel, then two titles each
// followed by its chart. Widgets made without a parent pass to Pagina_Stampa through its layouts,
// and the window owns that page, so nothing here is deleted by hand.
void MainWindow::Costruisci_Pagina_Stampa() {
    Pagina_Stampa = new QWidget(this); // never shown; rendered into the printer
    QPalette pal = Pagina_Stampa->palette();
    pal.setColor(QPalette::All, QPalette::Window, Qt::white);
    Pagina_Stampa->setPalette(pal);
    // A child widget does not fill its own background by default, so the white palette alone would
    // not show.
    Pagina_Stampa->setAutoFillBackground(true);
    auto *v = new QVBoxLayout(Pagina_Stampa);
    // Takes the spare width of a row and so pushes its neighbours to the left. Being a widget and
    // not a layout stretch, it can be kept by pointer.
    auto spring = [] {
        auto *w = new QWidget();
        w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        return w;
    };

    auto *logoRow = new QHBoxLayout();
    logoRow->setContentsMargins(0, 0, 0, 10);
    auto *logo = new QLabel();
    logo->setPixmap(QPixmap(":/Images/Corv_logo_bianco_50.png"));
    logoRow->addWidget(logo);
    logoRow->addWidget(spring());
    v->addLayout(logoRow);

    auto *line = new QWidget();
    line->setFixedHeight(2);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    line->setStyleSheet("background-color: #c0c0c0;");
    v->addWidget(line);

    label_Intestazione_Stampa = new QLabel();
    // By default a label guesses the format, and text that looks like markup would be laid out as
    // such.
    label_Intestazione_Stampa->setTextFormat(Qt::PlainText);
    label_Intestazione_Stampa->setFont(QFont("Sans", 8, 75));
    label_Intestazione_Stampa->setContentsMargins(0, 10, 0, 10);
    v->addWidget(label_Intestazione_Stampa);

    pannello_Stampa = new Pannello_Frigo();
    v->addWidget(pannello_Stampa);

    // The labels are references to pointers, so each call sets the members it is given. A null
    // stretch means that the caller keeps no pointer to the row's spring.
    auto titleRow = [&](QLabel *&dot, QLabel *&title, QWidget **stretch) {
        auto *row = new QHBoxLayout();
        row->setContentsMargins(0, 10, 0, 10);
        dot = new QLabel();
        dot->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
        dot->setContentsMargins(0, 0, 15, 0);
        title = new QLabel("Titolo");
        title->setTextFormat(Qt::PlainText); // the device name as typed
        title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        title->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
        title->setStyleSheet(Panel_Style::Title("#0000C3"));
        QWidget *s = spring();
        if (stretch)
            *stretch = s;
        row->addWidget(dot);
        row->addWidget(title);
        row->addWidget(s);
        v->addLayout(row);
    };
    titleRow(label_Bollino_Stampa, label_Titolo_Stampa, nullptr);
    Grafico_Stampa_1 = new QCustomPlot();
    Chart_Builder::Costruisci_Grafico(Grafico_Stampa_1, Chart_Builder::MAIN_CHART, true);
    v->addWidget(Grafico_Stampa_1);
    titleRow(label_Bollino_Stampa_2, label_Titolo_Stampa_2, &stretch_Titolo_Stampa_2);
    Grafico_Stampa_2 = new QCustomPlot();
    Chart_Builder::Costruisci_Grafico(Grafico_Stampa_2, Chart_Builder::SECOND_CHART, true);
    v->addWidget(Grafico_Stampa_2);
    v->addWidget(spring());
    // A child that was not hidden explicitly would appear together with the window when that is
    // shown.
    Pagina_Stampa->hide();
}
