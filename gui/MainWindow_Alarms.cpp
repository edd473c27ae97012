// The alarm list and the acknowledgement of an alarm, from the list or from the device screen:
// the window asks the comment and the signature, the supervision stores it.
#include "gui/MainWindow.h"

#include "base/Clock.h"
#include "gui/Alarm_List_Rows.h"
#include "gui/Dialog_Acknowledge.h"
#include "gui/Dialog_Alarm_List.h"
#include "gui/Dialog_Signature.h"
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
// Shows the alarms, takes an acknowledgement and exports them as CSV. The list joins two sources:
// the open alarms held by the supervision and the history read from the database for the chosen
// period and device. An acknowledgement passes through a comment and a signature before the
// supervision stores it; then both the list and the button on the device screen are refreshed.
// Alarms are matched by id throughout, because the supervision's list can change while a dialog is
// open. The export takes the rows the list dialog holds, without reading the database again.
Alarm_List_Rows::Device_Names deviceNames(const Site_State &site) {
    Alarm_List_Rows::Device_Names names;
    for (const Refrigerator_Record &r : site.registry.devices) {
        // A room that can't be found gives an empty room name, so the device still gets its entry.
        const int p = site.room_positions.value(r.room_id, -1);
        names.insert(r.id, {r.name, p >= 0 && p < site.rooms.size() ? site.rooms[p].name : QString()});
    }
    return names;
}

// The unacknowledged alarm a person would see to first among `open`, of `deviceId`.
const Alarm_Log_Entry *mostUrgent(const QVector<Alarm_Log_Entry> &open, qint32 deviceId) {
    // Takes the first match in the order given, so the result is the most urgent one only if the
    // caller has sorted the list with Open_First. The pointer leads into `open` and is valid only
    // as long as that vector.
    for (const Alarm_Log_Entry &e : open)
        if (e.device_id == deviceId && !e.acked_at.isValid())
            return &e;
    return nullptr;
}
} // namespace

void MainWindow::Apri_Lista_Allarmi() {
    qDebug().noquote() << "*********      Apri_Lista_Allarmi";
    // Created at the first opening and kept. The connections belong inside this block: made at
    // each opening, they would call the slots several times per signal.
    if (!dialog_Alarm_List) {
        dialog_Alarm_List = new Dialog_Alarm_List(this);
        connect(dialog_Alarm_List, &Dialog_Alarm_List::Filter_Changed, this,
                &MainWindow::Aggiorna_Lista_Allarmi);
        connect(dialog_Alarm_List, &Dialog_Alarm_List::Acknowledge_Wanted, this,
                &MainWindow::Riconosci_Allarme);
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
        // On 31 March the period starts on 1 March. A list that is already open keeps the period
        // the user chose.
        const QDate today = Clock::now().date();
        dialog_Alarm_List->Set_Period(today.addDays(-30), today);
    }
    // Must come before the refresh, which returns at once while the dialog is hidden.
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
    // A connection in use is not opened again. If opening fails the history stays empty, and the
    // open alarms are still shown.
    if (inUse || Apri_Database("Alarm list")) {
        QSqlQuery read(db);
        // The rows are read once from first to last, so the query needs no cache for going back;
        // this has to be set before it is executed.
        read.setForwardOnly(true);
        history = Alarm_Log_Store::History(read, dialog_Alarm_List->From(), dialog_Alarm_List->To(),
                                           dialog_Alarm_List->Device_Filter());
        // Closes only a connection this call opened.
        if (!inUse)
            Chiudi_Database();
    }
    // The supervision's own rows are newer than the file's until the next writing pass.
    for (Alarm_Log_Entry &h : history)
        for (const Alarm_Log_Entry &o : open)
            if (o.id == h.id)
                h = o;
    // An alarm acknowledged since the last writing pass thus appears acknowledged in the history
    // too, as its row was replaced by the supervision's.
    dialog_Alarm_List->Show_Alarms(open, history, Clock::now());
}

void MainWindow::Allarme_Cambiato() {
    Aggiorna_Lista_Allarmi();
    Aggiorna_Bottone_Riconosci();
}

// Returns true only once the acknowledgement is stored. An unknown id, one already acknowledged, a
// cancelled dialog or a refusal by the supervision all give false.
bool MainWindow::Riconosci_Allarme(qint64 alarmId) {
    const QVector<Alarm_Log_Entry> open = supervision->Open_Alarms();
    const Alarm_Log_Entry *alarm = nullptr;
    for (const Alarm_Log_Entry &e : open)
        if (e.id == alarmId)
            alarm = &e;
    // The row clicked may be out of date: the alarm can have left the open list or been
    // acknowledged meanwhile.
    if (!alarm || alarm->acked_at.isValid())
        return false;
    const Alarm_Log_Entry e = *alarm;
    const QStringList row =
        Alarm_List_Rows::Row_Texts(e, deviceNames(supervision->Data()), Clock::now(), language_index);
    // Both values go into one arg() call, which fills the places in a single pass. A device named
    // "Box %2" therefore stays as it is, where two chained calls would put the time into its name.
    const QString meaning = Window_Texts::Pick(Window_Texts::ACKNOWLEDGE_MEANING, language_index)
                                .arg(row[0], e.raised_at.toLocalTime().toString("yyyy-MM-dd HH:mm:ss"));
    // The signature and any warning appear over the window the user is working in, the list if it
    // is visible.
    QWidget *parent = dialog_Alarm_List && dialog_Alarm_List->isVisible()
                          ? static_cast<QWidget *>(dialog_Alarm_List)
                          : static_cast<QWidget *>(this);
    if (!dialog_Acknowledge)
        dialog_Acknowledge = new Dialog_Acknowledge(this);
    dialog_Acknowledge->Prepara(language_index, meaning,
                                QStringList{row[1], row[2], row[4], row[6]}.join(QStringLiteral(" - ")));
    if (dialog_Acknowledge->exec() != QDialog::Accepted)
        return false;
    const QString comment = dialog_Acknowledge->Comment();
    // The signer is shown the same meaning text as in the comment dialog. Cancelling here also
    // drops the comment, as nothing has been stored yet.
    const std::optional<Signer> signer = Dialog_Signature::Ask(parent, *supervision, meaning);
    if (!signer)
        return false;
    // The dialogs let events run, so the alarm's state may have changed since the check above; the
    // result of this call decides.
    if (!supervision->Acknowledge_Alarm(alarmId, *signer, comment)) {
        User_Prompt::Warning(parent, Window_Texts::Pick(Window_Texts::ACKNOWLEDGE_BUTTON, language_index),
                             Window_Texts::Pick(Window_Texts::ACKNOWLEDGE_FAILED, language_index),
                             QMessageBox::Ok);
        return false;
    }
    Mostra_Esito_Azione(Window_Texts::Pick(Window_Texts::ACKNOWLEDGED_BY, language_index)
                            .arg(row[0], signer->full_name.isEmpty() ? signer->login : signer->full_name));
    Allarme_Cambiato();
    return true;
}

void MainWindow::Aggiorna_Bottone_Riconosci() {
    if (!pushButton_Acknowledge_Alarm)
        return;
    // The button is on the device screen: the device it shows is the chosen one.
    const bool chosen = Indice_Frigo_Selezionato >= 0 && Indice_Frigo_Selezionato < device_registry.size();
    // Only the existence of an unacknowledged alarm counts here, so the list needs no sorting. The
    // temporary list lives until the end of this expression, long enough for the pointer to be
    // tested.
    const bool wanted =
        chosen && mostUrgent(supervision->Open_Alarms(), device_registry[Indice_Frigo_Selezionato].id);
    // Set at each refresh, so the button follows a change of language.
    pushButton_Acknowledge_Alarm->setText(
        Window_Texts::Pick(Window_Texts::ACKNOWLEDGE_BUTTON, language_index));
    pushButton_Acknowledge_Alarm->setAccessibleName(pushButton_Acknowledge_Alarm->text());
    pushButton_Acknowledge_Alarm->setVisible(wanted);
}

void MainWindow::Riconosci_Allarme_Frigo() {
    if (Indice_Frigo_Selezionato < 0 || Indice_Frigo_Selezionato >= device_registry.size())
        return;
    // Sorted this time, because the first match is the alarm that will be acknowledged.
    const QVector<Alarm_Log_Entry> open = Alarm_List_Rows::Open_First(supervision->Open_Alarms());
    if (const Alarm_Log_Entry *e = mostUrgent(open, device_registry[Indice_Frigo_Selezionato].id))
        Riconosci_Allarme(e->id);
    // Runs after a cancelled or failed attempt as well, when Allarme_Cambiato was not called.
    Aggiorna_Bottone_Riconosci();
}

void MainWindow::Esporta_Allarmi() {
    if (!dialog_Alarm_List)
        return;
    const qint32 device = dialog_Alarm_List->Device_Filter();
    const int i = device_registry.index_of(device);
    // With no single device chosen, the file is named after the site.
    const QString who = i >= 0 ? device_registry[i].name : settings.nome_centrale;
    const QDateTime from = dialog_Alarm_List->From(), to = dialog_Alarm_List->To();
    const QString proposed = File_Naming::Proposed(
        who, Window_Texts::Pick(Window_Texts::ALARMS_KIND, language_index), from, to, "csv");
    // The extension is added before the test for a cancelled prompt, so With_Extension must leave
    // an empty name empty.
    const QString name = File_Naming::With_Extension(
        File_Prompt::Save_File_Name(dialog_Alarm_List, QObject::tr("Save CorvalentiMS Data"), proposed,
                                    QObject::tr("Data File (*.csv);;All Files (*)")),
        "csv");
    if (name.isEmpty())
        return;
    QFile file(name);
    // Truncate empties an existing file, so nothing of a longer earlier export remains at the end.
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
    // Each history row is compared with all rows taken so far. Open alarms 7 and 9 with a history
    // of 9 and 4 give 7, 9, 4. As the list grows, an id repeated within the history is dropped
    // too.
    for (const Alarm_Log_Entry &h : dialog_Alarm_List->History_Shown()) {
        bool shown = false;
        for (const Alarm_Log_Entry &o : rows)
            shown = shown || o.id == h.id;
        if (!shown)
            rows.append(h);
    }
    // To() is treated as the start of the day after the period, so one day is taken off: an end of
    // 1 April is written as 31 March.
    const QString period = from.date().toString(Qt::ISODate) + QStringLiteral(" - ") +
                           to.date().addDays(-1).toString(Qt::ISODate) +
                           (i >= 0 ? QStringLiteral(" - ") + who : QString());
    QTextStream out(&file);
    // The encoding must be set before the first line is written, or names with accented letters
    // could come out in the system's own encoding.
    out.setCodec("UTF-8");
    for (const QString &line :
         Alarm_List_Rows::Csv_Lines(settings.nome_centrale, period, rows, deviceNames(supervision->Data()),
                                    Clock::now(), language_index))
        out << line << '\n';
    // Text waits in the stream's buffer and then in the file's. Both are flushed before the
    // checks, because a full disk may show only then, and the success message must not come before
    // it.
    out.flush();
    if (out.status() != QTextStream::Ok || !file.flush() || file.error() != QFileDevice::NoError) {
        User_Prompt::Information(dialog_Alarm_List, QObject::tr("Unable to write file"), file.errorString(),
                                 QMessageBox::Ok);
        return;
    }
    Mostra_Esito_Azione(Window_Texts::Pick(Window_Texts::EXPORTED_TO, language_index)
                            .arg(QDir::toNativeSeparators(QFileInfo(name).absoluteFilePath())));
}
