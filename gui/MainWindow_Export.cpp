// Export of the device on the screen: the plotted data or the event texts as a ";"-separated file.
#include "gui/MainWindow.h"

#include "base/Clock.h"
#include "gui/Dialog_Choose_Export.h"
#include "gui/Export_Lines.h"
#include "gui/File_Naming.h"
#include "gui/File_Prompt.h"
#include "gui/User_Prompt.h"
#include "gui/Window_Texts.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStackedWidget>
#include <QTextStream>

namespace {
// Asks for the file and writes the header lines and then the body. A cancelled dialog writes
// nothing; a file that cannot be opened or written is reported with the system's reason.
// The dialog proposes "<device> <kind> <window>.csv"; a typed name without extension gets ".csv".
template <typename F> void exportFile(MainWindow &m, Language_Text::Triple &kind, F writeBody) {
    if (!m.Schermata_Frigo_Attiva()) {
        m.dialog_Choose_Export->hide();
        return;
    }
    const QString proposed = File_Naming::Proposed(
        m.Supervision().Data().registry[m.Indice_Frigo_Selezionato].name,
        Language_Text::Pick(kind, m.Supervision().Data().language()),
        QDateTime::fromSecsSinceEpoch(static_cast<qint64>(m.Finestra_Follow.window_start)),
        QDateTime::fromSecsSinceEpoch(static_cast<qint64>(m.Finestra_Follow.window_end)), "csv");
    const QString name = File_Naming::With_Extension(
        File_Prompt::Save_File_Name(&m, QObject::tr("Save CorvalentiMS Data"), proposed,
                                    QObject::tr("Data File (*.csv);;All Files (*)")),
        "csv");
    if (name.isEmpty() || !m.Schermata_Frigo_Attiva())
        return;
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        User_Prompt::Information(&m, QObject::tr("Unable to open file"), file.errorString(), QMessageBox::Ok);
        return;
    }
    const Refrigerator_Record &d = m.Supervision().Data().registry[m.Indice_Frigo_Selezionato];
    Export_Lines::Header h;
    h.site_name = m.Supervision().Data().settings.values.nome_centrale;
    h.now = Clock::now();
    h.model = d.model;
    h.room_name = m.Nome_Stanza(d.room_id);
    h.device_name = d.name;
    h.ip_address = d.ip_address;
    h.mb_address = d.mb_address;
    h.window_start = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(m.Finestra_Follow.window_start));
    h.window_end = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(m.Finestra_Follow.window_end));

    // The editors are set as the screen sets them, not as a choice of the user.
    const bool datesActive = m.Bool_Date_Attive;
    m.Imposta_Date_Editor();
    m.Bool_Date_Attive = datesActive;

    QTextStream out(&file);
    out.setCodec("UTF-8");
    for (const QString &line : Export_Lines::Header_Lines(h, m.Supervision().Data().language()))
        out << line << '\n';
    writeBody(out, d);
    out.flush();
    if (out.status() != QTextStream::Ok || !file.flush() || file.error() != QFileDevice::NoError) {
        User_Prompt::Information(&m, QObject::tr("Unable to write file"), file.errorString(),
                                 QMessageBox::Ok);
        return;
    }
    m.Mostra_Esito_Azione(Window_Texts::Pick(Window_Texts::EXPORTED_TO, m.Supervision().Data().language())
                              .arg(QDir::toNativeSeparators(QFileInfo(name).absoluteFilePath())));
}
} // namespace

bool MainWindow::Schermata_Frigo_Attiva() const {
    return stackedWidget && stackedWidget->currentIndex() == 2 && Indice_Frigo_Selezionato >= 0 &&
           Indice_Frigo_Selezionato < device_registry.size();
}

QString MainWindow::Nome_Stanza(qint32 roomId) const {
    const int r = Room_Position_Map.value(roomId, -1);
    return r >= 0 && r < Room_List.size() ? Room_List[r].name : QString();
}

Window_Points MainWindow::Punti_Mostrati() const {
    // Every point of the window drawn, not only those the chart's columns keep.
    if (Indice_Frigo_Selezionato < 0 || Indice_Frigo_Selezionato >= device_registry.size())
        return Plot_Points;
    return Points_In_Window(device_registry[Indice_Frigo_Selezionato],
                            {qint64(Finestra_Follow.window_start), qint64(Finestra_Follow.window_end)});
}

void MainWindow::Button_Nav_Export_MAIN() {
    qDebug().noquote() << "*********      Button_Nav_Export_MAIN";
    dialog_Choose_Export->Imposta_Testi(language_index);
    dialog_Choose_Export->show();
}

void MainWindow::Export_Dati_Frigo() {
    qDebug().noquote() << "*********      Export_Dati_Frigo";
    exportFile(*this, Window_Texts::DATA_KIND, [this](QTextStream &out, const Refrigerator_Record &d) {
        Export_Lines::Write_Data(out, d.model, Punti_Mostrati(), language_index);
    });
}

void MainWindow::Export_Eventi_Frigo() {
    qDebug().noquote() << "*********      Export_Eventi_Frigo";
    qDebug().noquote() << "*********      Export_Dati_Frigo";
    exportFile(*this, Window_Texts::EVENTS_KIND, [](QTextStream &out, const Refrigerator_Record &d) {
        for (const QString &line : Export_Lines::Event_Lines(d.event_log))
            out << line << '\n';
    });
}
