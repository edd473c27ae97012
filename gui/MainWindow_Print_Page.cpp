// The print page: a hidden copy of the device screen laid out for one PDF page. Built once with
// the screens; the printing fills it, renders it and empties it again.
#include "gui/MainWindow.h"

#include "base/Clock.h"
#include "base/Message_Table.h"
#include "base/Whole_File.h"
#include "gui/Chart_Builder.h"
#include "gui/File_Naming.h"
#include "gui/File_Prompt.h"
#include "gui/Label_Helpers.h"
#include "gui/Pannello_Frigo.h"
#include "gui/Print_Rules.h"
#include "gui/User_Prompt.h"
#include "gui/Window_Texts.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPicture>
#include <QPrinter>
#include <QTemporaryFile>
#include <QVBoxLayout>
#include <qcustomplot.h>

void MainWindow::Costruisci_Pagina_Stampa() {
    Pagina_Stampa = new QWidget(this); // never shown; rendered into the printer
    QPalette pal = Pagina_Stampa->palette();
    pal.setColor(QPalette::All, QPalette::Window, Qt::white);
    Pagina_Stampa->setPalette(pal);
    Pagina_Stampa->setAutoFillBackground(true);
    auto *v = new QVBoxLayout(Pagina_Stampa);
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
    label_Intestazione_Stampa->setTextFormat(Qt::PlainText);
    label_Intestazione_Stampa->setFont(QFont("Sans", 8, 75));
    label_Intestazione_Stampa->setContentsMargins(0, 10, 0, 10);
    v->addWidget(label_Intestazione_Stampa);

    pannello_Stampa = new Pannello_Frigo();
    v->addWidget(pannello_Stampa);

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
    Pagina_Stampa->hide();

    printer = new QPrinter(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setPageMargins(QMarginsF(12, 16, 12, 20), QPageLayout::Millimeter);
    printer->setFullPage(false);
    printer->setOutputFileName("TESTTTT___output.pdf");
    connect(Pagina_Stampa, &QObject::destroyed, [p = printer] { delete p; });
}

void MainWindow::Button_Nav_Print_MAIN() {
    qDebug().noquote() << "*********      Button_Nav_Print_MAIN";
    if (!Schermata_Frigo_Attiva())
        return;
    Larghezza_Double_Grafico_Print = Finestra_Follow.window_end - Finestra_Follow.window_start;
    qDebug().noquote() << QString::asprintf("*********      Larghezza_Double_Grafico_Print %f",
                                            Larghezza_Double_Grafico_Print);
    // The cycle goes on while the warning or the save dialog waits for the user.
    if (!Print_Rules::Window_Printable(Larghezza_Double_Grafico_Print)) {
        User_Prompt::Warning(this, Testo(Message_Table::PRINT), Testo(Message_Table::PRINT_RANGE_TOO_LARGE),
                             QMessageBox::Cancel);
        return;
    }
    // The dialog proposes "<device> <window>.pdf"; a typed name without extension gets ".pdf".
    const QString proposed = File_Naming::Proposed(
        device_registry[Indice_Frigo_Selezionato].name, QString(),
        QDateTime::fromSecsSinceEpoch(static_cast<qint64>(Finestra_Follow.window_start)),
        QDateTime::fromSecsSinceEpoch(static_cast<qint64>(Finestra_Follow.window_end)), "pdf");
    const QString name = File_Naming::With_Extension(
        File_Prompt::Save_File_Name(this, Testo(Message_Table::SAVE_PDF), proposed,
                                    Testo(Message_Table::SAVE_PDF_FILTER)),
        "pdf");
    if (name.isEmpty() || !Schermata_Frigo_Attiva())
        return;
    Nome_File_PDF = name;
    supervision->Hold(); // held until the page is rendered
    Aggiorna_dati_Schermata_Frigo_Attuale_Print();
    Timer_Print->start(Clock::Period(500));
}

void MainWindow::Aggiorna_dati_Schermata_Frigo_Attuale_Print() {
    qDebug().noquote() << "  ***********  Aggiorna_dati_Schermata_Frigo_Attuale_Print   *********  ";
    qDebug().noquote() << QString::asprintf("Date:%i     T1:%i  ", int(Plot_Points.time_temp_a.size()),
                                            int(Plot_Points.temp_a.size()));
    const Refrigerator_Record &d = device_registry[Indice_Frigo_Selezionato];
    label_Intestazione_Stampa->setText(Print_Rules::Header(Nome_Stanza(d.room_id), d.name, Inizio_Grafico,
                                                           Fine_Grafico, Tempo_Ciclo(), language_index));
    qDebug().noquote() << QString::asprintf("*********      Bool_hide_Door_Status       %i",
                                            int(Bool_hide_Door_Status));

    Aggiorna_Pannello(Vista_Pannello_Stampa, d, language_index);
    pannello_Stampa->Mostra(Vista_Pannello_Stampa);
    Label_Helpers::Set_Style(label_Titolo_Stampa, Vista_Pannello_Stampa.title_style);
    Label_Helpers::Set_Text(label_Titolo_Stampa, Vista_Pannello_Stampa.title);
    Label_Helpers::Mostra_Bollino(label_Bollino_Stampa, Vista_Pannello_Stampa.dot_state, 30);

    const Door_Ticks ticks = Door_Ticks_For(d.model, Bool_hide_Door_Status, language_index);
    Chart_Builder::Imposta_Tick_Porta(Grafico_Stampa_1, ticks);
    Chart_Builder::Imposta_Tick_Porta(Grafico_Stampa_2, ticks);
    Disegna_Grafici({Grafico_Stampa_1, Grafico_Stampa_2, label_Titolo_Stampa, label_Titolo_Stampa_2,
                     label_Bollino_Stampa_2, stretch_Titolo_Stampa_2, false});
}

namespace {
// The printer gives no reason when it cannot write, so it prints into a file of our own and the
// bytes are then written to the chosen file, whose failures have a reason. Empty when all went well.
// The page is 822 x 620; where the panel's readings and captions need more width in a language
// or model, the page grows just enough, keeping its shape, so nothing on paper is shortened.
QSize pageSize(QWidget *page, QWidget *panel) {
    const QMargins m = page->layout()->contentsMargins();
    const int width = qMax(822, panel->sizeHint().width() + m.left() + m.right());
    return QSize(width, 620 * width / 822);
}

QString renderAndSave(QPrinter *printer, QWidget *page, QWidget *panel, double &scale,
                      const QString &target) {
    QTemporaryFile pdf(QDir::tempPath() + "/print_XXXXXX.pdf");
    if (!pdf.open())
        return pdf.errorString();
    pdf.close();
    printer->setOutputFileName(pdf.fileName());
    QPainter painter;
    if (!painter.begin(printer))
        return QObject::tr("The PDF printer could not be started.");
    painter.setRenderHint(QPainter::Antialiasing);
    page->resize(pageSize(page, panel));
    scale = printer->pageLayout().paintRectPixels(printer->resolution()).width() / double(page->width());
    // Drawn straight onto the printer, a widget is first painted into a picture of the page's
    // size in printer dots (hundreds of megabytes). Recorded as drawing commands it stays small
    // and its text stays text.
    QPicture picture;
    QPainter recorder(&picture);
    page->render(&recorder, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    recorder.end();
    // A picture is drawn at the printer's resolution against its own: the scale makes up the rest.
    const double played = scale * picture.logicalDpiX() / printer->logicalDpiX();
    painter.scale(played, played);
    painter.drawPicture(0, 0, picture);
    painter.end();

    if (!pdf.open())
        return pdf.errorString();
    const QByteArray bytes = pdf.readAll();
    if (bytes.isEmpty())
        return QObject::tr("The PDF printer wrote nothing.");
    return Whole_File::Write(target, bytes);
}
} // namespace

void MainWindow::Print_Main_Slot() {
    Timer_Print->stop();
    const QString failure =
        renderAndSave(printer, Pagina_Stampa, pannello_Stampa, Scala_Stampa, Nome_File_PDF);
    for (QCustomPlot *p : {Grafico_Stampa_1, Grafico_Stampa_2}) {
        for (int g = 0; g < p->graphCount(); ++g)
            p->graph(g)->data()->clear();
        p->replot();
    }
    // The cycle runs again before any box waits for the user.
    if (failure.isEmpty()) {
        supervision->Cycle().Release(5000);
        Mostra_Esito_Azione(Window_Texts::Pick(Window_Texts::PRINTED_TO, language_index)
                                .arg(QDir::toNativeSeparators(QFileInfo(Nome_File_PDF).absoluteFilePath())));
        return;
    }
    Dialog_Print_MAIN_Restart_Timer();
    User_Prompt::Information(this, tr("Unable to write file"), failure, QMessageBox::Ok);
}

void MainWindow::Dialog_Print_MAIN_Restart_Timer() {
    qDebug().noquote() << "**************      Dialog_Print_MAIN_Restart_Timer";
    supervision->Cycle().Release(3000);
}
