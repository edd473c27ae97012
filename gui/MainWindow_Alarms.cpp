// The alarm list: the supervision's open alarms, the file's history, the export.
#include "gui/MainWindow.h"

#include "base/Clock.h"
#include "gui/Alarm_List_Rows.h"
#include "gui/Dialog_Alarm_List.h"
#include "gui/File_Naming.h"
#include "gui/File_Prompt.h"
#include "gui/User_Prompt.h"
#include "gui/Window_Texts.h"
#include "storage/Alarm_Log_Store.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextStream>

namespace {
Alarm_List_Rows::Device_Names deviceNames(const Site_State &site) {
    Alarm_List_Rows::Device_Names names;
    for (const Refrigerator_Record &r : site.registry.devices) {
        const int p = site.room_positions.value(r.room_id, -1);
        names.insert(r.id, {r.name, p >= 0 && p < site.rooms.size() ? site.rooms[p].name : QString()});
    }
    return names;
}

} // namespace

void MainWindow::Apri_Lista_Allarmi() {
    qDebug().noquote() << "*********      Apri_Lista_Allarmi";
    if (!dialog_Alarm_List) {
        dialog_Alarm_List = new Dialog_Alarm_List(this);
        connect(dialog_Alarm_List, &Dialog_Alarm_List::Filter_Changed, this,
                &MainWindow::Aggiorna_Lista_Allarmi);
        // Acknowledging from the list comes with the signature dialog.
        dialog_Alarm_List->pushButton_Acknowledge->hide();
        connect(dialog_Alarm_List, &Dialog_Alarm_List::Export_Wanted, this, &MainWindow::Esporta_Allarmi);
        // The rows blink with the toolbar.
        connect(Timer_Lampeggio, &QTimer::timeout, dialog_Alarm_List, &Dialog_Alarm_List::Blink);
    }
    QVector<QPair<qint32, QString>> devices;
    for (const Refrigerator_Record &r : device_registry.devices)
        devices.append({r.id, r.name});
    dialog_Alarm_List->Prepara(language_index, deviceNames(supervision->Data()), devices);
    // Opened again, it shows the last 30 days up to today.
    if (!dialog_Alarm_List->isVisible()) {
        const QDate today = Clock::now().date();
        dialog_Alarm_List->Set_Period(today.addDays(-30), today);
    }
    dialog_Alarm_List->show();
    Aggiorna_Lista_Allarmi();
    dialog_Alarm_List->raise();
    dialog_Alarm_List->activateWindow();
}

void MainWindow::Aggiorna_Lista_Allarmi() {
    if (!dialog_Alarm_List || !dialog_Alarm_List->isVisible())
        return;
    const QVector<Alarm_Log_Entry> open = Alarm_List_Rows::Open_First(supervision->Open_Alarms());
    QVector<Alarm_Log_Entry> history;
    // An operation under way (a writing pass showing its progress) keeps the connection and its
    // query: the list reads beside it and leaves the connection open.
    const bool inUse = db.isOpen();
    if (inUse || Apri_Database("Alarm list")) {
        QSqlQuery read(db);
        read.setForwardOnly(true);
        history = Alarm_Log_Store::History(read, dialog_Alarm_List->From(), dialog_Alarm_List->To(),
                                           dialog_Alarm_List->Device_Filter());
        if (!inUse)
            Chiudi_Database();
    }
    // The supervision's own rows are newer than the file's until the next writing pass.
    for (Alarm_Log_Entry &h : history)
        for (const Alarm_Log_Entry &o : open)
            if (o.id == h.id)
                h = o;
    dialog_Alarm_List->Show_Alarms(open, history, Clock::now());
}

void MainWindow::Allarme_Cambiato() {
    Aggiorna_Lista_Allarmi();
}

void MainWindow::Esporta_Allarmi() {
    if (!dialog_Alarm_List)
        return;
    const qint32 device = dialog_Alarm_List->Device_Filter();
    const int i = device_registry.index_of(device);
    const QString who = i >= 0 ? device_registry[i].name : settings.nome_centrale;
    const QDateTime from = dialog_Alarm_List->From(), to = dialog_Alarm_List->To();
    const QString proposed = File_Naming::Proposed(
        who, Window_Texts::Pick(Window_Texts::ALARMS_KIND, language_index), from, to, "csv");
    const QString name = File_Naming::With_Extension(
        File_Prompt::Save_File_Name(dialog_Alarm_List, QObject::tr("Save CorvalentiMS Data"), proposed,
                                    QObject::tr("Data File (*.csv);;All Files (*)")),
        "csv");
    if (name.isEmpty())
        return;
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        User_Prompt::Information(dialog_Alarm_List, QObject::tr("Unable to open file"), file.errorString(),
                                 QMessageBox::Ok);
        return;
    }
    // The open alarms first, then the history of the period without them.
    QVector<Alarm_Log_Entry> rows = dialog_Alarm_List->Open_Shown();
    if (device > 0)
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [device](const Alarm_Log_Entry &e) { return e.device_id != device; }),
                   rows.end());
    for (const Alarm_Log_Entry &h : dialog_Alarm_List->History_Shown()) {
        bool shown = false;
        for (const Alarm_Log_Entry &o : rows)
            shown = shown || o.id == h.id;
        if (!shown)
            rows.append(h);
    }
    const QString period = from.date().toString(Qt::ISODate) + QStringLiteral(" - ") +
                           to.date().addDays(-1).toString(Qt::ISODate) +
                           (i >= 0 ? QStringLiteral(" - ") + who : QString());
    QTextStream out(&file);
    out.setCodec("UTF-8");
    for (const QString &line :
         Alarm_List_Rows::Csv_Lines(settings.nome_centrale, period, rows, deviceNames(supervision->Data()),
                                    Clock::now(), language_index))
        out << line << '\n';
    out.flush();
    if (out.status() != QTextStream::Ok || !file.flush() || file.error() != QFileDevice::NoError) {
        User_Prompt::Information(dialog_Alarm_List, QObject::tr("Unable to write file"), file.errorString(),
                                 QMessageBox::Ok);
        return;
    }
    Mostra_Esito_Azione(Window_Texts::Pick(Window_Texts::EXPORTED_TO, language_index)
                            .arg(QDir::toNativeSeparators(QFileInfo(name).absoluteFilePath())));
}
