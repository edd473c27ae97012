/*
 * Lets the user choose a period, devices and a format, then writes an excursion report in a worker
 * thread so that the window stays responsive. Create turns the widgets into a Request, has it
 * checked, asks for the file and starts the thread. The thread sends progress by queued calls and
 * leaves its result in `outcome` and `outcome_text`, which Finished reads after waiting for it.
 * Cancel raises a flag the worker is given; closing raises it too and waits. A non-null `thread`
 * marks a run not yet taken in, and `runs` tells late calls of older runs apart.
 */
#include "gui/Dialog_Reports.h"

#include "base/Language_Text.h"
#include "gui/File_Naming.h"
#include "gui/File_Prompt.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QVBoxLayout>

namespace {
using Language_Text::Pick;
using Language_Text::Triple;

Triple kTitle = {"Reports", "Report", "Berichte"};
// The ampersands mark shortcut keys. Within one language the letters differ across these captions,
// the two device choices and the format, so a new one has to avoid those in use.
Triple kPeriod = {"&Period:", "&Periodo:", "&Zeitraum:"};
// The position is the kind handed to Period_Of, and Period_Changed treats index 3 as custom;
// reordering the entries would change their meaning.
Triple kPeriods[4] = {{"Day", "Giorno", "Tag"},
                      {"Week", "Settimana", "Woche"},
                      {"Month", "Mese", "Monat"},
                      {"Custom dates", "Date a scelta", "Freie Daten"}};
Triple kFrom = {"&From:", "&Dal:", "&Von:"};
Triple kTo = {"&To (not included):", "&Al (escluso):", "&Bis (ausgeschlossen):"};
Triple kDevices = {"Devices:", "Dispositivi:", "Geräte:"};
Triple kAll = {"&All devices", "&Tutti i dispositivi", "&Alle Geräte"};
Triple kChosen = {"C&hosen devices", "Dispositivi &scelti", "A&usgewählte Geräte"};
Triple kFormat = {"F&ormat:", "F&ormato:", "F&ormat:"};
Triple kCreate = {"Create report", "Crea report", "Bericht erstellen"};
Triple kCancel = {"Cancel", "Annulla", "Abbrechen"};
Triple kClose = {"Close", "Chiudi", "Schließen"};
Triple kSave = {"Save the excursion report", "Salva il report delle escursioni",
                "Bericht über Temperaturabweichungen speichern"};
Triple kWorking = {"Reading the history...", "Lettura dello storico...", "Verlauf wird gelesen..."};
Triple kWritten = {"Report written to %1", "Report scritto in %1", "Bericht geschrieben nach %1"};
Triple kCancelled = {"Report cancelled", "Report annullato", "Bericht abgebrochen"};
Triple kFailed = {"No report: %1", "Nessun report: %1", "Kein Bericht: %1"};
} // namespace

Dialog_Reports::Dialog_Reports(QWidget *parent) : QDialog(parent) {
    setObjectName("Dialog_Reports");
    // A queued connection can carry only registered types, and Report_Ended has an Outcome as
    // argument.
    qRegisterMetaType<Excursion_Report::Outcome>();
    auto *form = new QFormLayout;
    comboBox_Period = new QComboBox(this);
    comboBox_Period->setObjectName("comboBox_Period");
    // The items must exist before Set_Texts, which only renames them.
    for (int i = 0; i < 4; ++i)
        comboBox_Period->addItem(QString());
    comboBox_Period->setCurrentIndex(2);
    dateEdit_From = new QDateEdit(this);
    dateEdit_From->setObjectName("dateEdit_From");
    dateEdit_To = new QDateEdit(this);
    dateEdit_To->setObjectName("dateEdit_To");
    for (QDateEdit *e : {dateEdit_From, dateEdit_To}) {
        e->setCalendarPopup(true);
        e->setDisplayFormat("yyyy-MM-dd");
    }
    // Together with the preselected month this proposes last month: opened on 15 May, it starts
    // from 15 April. A day missing in the shorter month becomes that month's last day.
    dateEdit_From->setDate(QDate::currentDate().addMonths(-1));
    label_Period = new QLabel(this);
    label_From = new QLabel(this);
    label_To = new QLabel(this);
    label_Period->setBuddy(comboBox_Period);
    label_From->setBuddy(dateEdit_From);
    label_To->setBuddy(dateEdit_To);
    form->addRow(label_Period, comboBox_Period);
    form->addRow(label_From, dateEdit_From);
    form->addRow(label_To, dateEdit_To);

    radioButton_All = new QRadioButton(this);
    radioButton_All->setObjectName("radioButton_All");
    radioButton_Chosen = new QRadioButton(this);
    radioButton_Chosen->setObjectName("radioButton_Chosen");
    radioButton_All->setChecked(true);
    listWidget_Devices = new QListWidget(this);
    listWidget_Devices->setObjectName("listWidget_Devices");
    // Matches the checked "all" button; from then on the toggled signal of the other button keeps
    // the list in step.
    listWidget_Devices->setEnabled(false);
    label_Devices = new QLabel(this);
    label_Devices->setBuddy(listWidget_Devices);
    auto *choice = new QVBoxLayout;
    choice->addWidget(radioButton_All);
    choice->addWidget(radioButton_Chosen);
    choice->addWidget(listWidget_Devices);
    form->addRow(label_Devices, choice);

    comboBox_Format = new QComboBox(this);
    comboBox_Format->setObjectName("comboBox_Format");
    comboBox_Format->addItems({"PDF", "CSV"});
    label_Format = new QLabel(this);
    label_Format->setBuddy(comboBox_Format);
    form->addRow(label_Format, comboBox_Format);

    progressBar_Report = new QProgressBar(this);
    progressBar_Report->setObjectName("progressBar_Report");
    progressBar_Report->setValue(0);
    label_Status = new QLabel(this);
    label_Status->setObjectName("label_Status");
    label_Status->setWordWrap(true);
    pushButton_Create = new QPushButton(this);
    pushButton_Create->setObjectName("pushButton_Create");
    pushButton_Create->setDefault(true);
    pushButton_Cancel = new QPushButton(this);
    pushButton_Cancel->setObjectName("pushButton_Cancel");
    pushButton_Cancel->setEnabled(false);
    pushButton_Close = new QPushButton(this);
    pushButton_Close->setObjectName("pushButton_Close");
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(pushButton_Create);
    buttons->addWidget(pushButton_Cancel);
    buttons->addWidget(pushButton_Close);
    auto *all = new QVBoxLayout(this);
    all->addLayout(form);
    all->addWidget(progressBar_Report);
    all->addWidget(label_Status);
    all->addLayout(buttons);

    // Connected after the starting values are set, so those do not trigger it; the constructor
    // calls it once at its end. The To date needs no connection, as it can be edited only for
    // custom dates, where nothing is calculated.
    connect(comboBox_Period, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &Dialog_Reports::Period_Changed);
    connect(dateEdit_From, &QDateEdit::dateChanged, this, &Dialog_Reports::Period_Changed);
    connect(radioButton_Chosen, &QRadioButton::toggled, listWidget_Devices, &QWidget::setEnabled);
    connect(pushButton_Close, &QPushButton::clicked, this, &Dialog_Reports::reject);
    QMetaObject::connectSlotsByName(this);
    Set_Texts();
    Period_Changed();
}

// The worker uses members of this dialog, so it has to end before they go. Finished is not called
// here, so no Report_Ended is emitted for such a run.
Dialog_Reports::~Dialog_Reports() {
    cancel = true;
    if (thread) {
        thread->wait();
        delete thread;
    }
}

// Starts with no device ticked, while the period, the format and the choice between all and chosen
// devices stay as they were last left.
void Dialog_Reports::Prepare(const QVector<QPair<int, QString>> &devices, const QString &databasePath,
                             const QString &printedBy, int languageIndex) {
    database_path = databasePath;
    printed_by = printedBy;
    language = languageIndex;
    listWidget_Devices->clear();
    for (const auto &d : devices) {
        auto *item = new QListWidgetItem(d.second, listWidget_Devices);
        // The id travels with the item, so Request does not depend on names, which may be equal.
        item->setData(Qt::UserRole, d.first);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    progressBar_Report->setValue(0);
    label_Status->clear();
    Set_Texts();
}

// Changes the period items in place, so the chosen index is kept. The status line is not
// translated again.
void Dialog_Reports::Set_Texts() {
    setWindowTitle(Pick(kTitle, language));
    label_Period->setText(Pick(kPeriod, language));
    for (int i = 0; i < 4; ++i)
        comboBox_Period->setItemText(i, Pick(kPeriods[i], language));
    label_From->setText(Pick(kFrom, language));
    label_To->setText(Pick(kTo, language));
    label_Devices->setText(Pick(kDevices, language));
    radioButton_All->setText(Pick(kAll, language));
    radioButton_Chosen->setText(Pick(kChosen, language));
    label_Format->setText(Pick(kFormat, language));
    pushButton_Create->setText(Pick(kCreate, language));
    pushButton_Cancel->setText(Pick(kCancel, language));
    pushButton_Close->setText(Pick(kClose, language));
}

// For custom dates both ends stay as they are and To becomes editable. For the other kinds both
// are calculated from the From date, which may itself be moved.
void Dialog_Reports::Period_Changed() {
    const int kind = comboBox_Period->currentIndex();
    const bool custom = kind == 3;
    dateEdit_To->setEnabled(custom);
    if (custom)
        return;
    const QPair<QDate, QDate> p = Excursion_Report::Period_Of(kind, dateEdit_From->date());
    // Without the block, setting From would emit dateChanged and call this method again from
    // within itself.
    const QSignalBlocker block(dateEdit_From);
    dateEdit_From->setDate(p.first);
    dateEdit_To->setDate(p.second);
}

// Takes a snapshot in the GUI thread, so the worker never has to read a widget. The output path is
// left for the caller to fill in.
Excursion_Report::Request Dialog_Reports::Request() const {
    Excursion_Report::Request r;
    r.database_path = database_path;
    r.from = dateEdit_From->date();
    r.to = dateEdit_To->date();
    // An empty device list has two meanings, all devices or none ticked, and this flag tells them
    // apart. Ticks left in the disabled list are ignored.
    r.devices_chosen = radioButton_Chosen->isChecked();
    if (r.devices_chosen)
        for (int i = 0; i < listWidget_Devices->count(); ++i)
            if (listWidget_Devices->item(i)->checkState() == Qt::Checked)
                r.devices.append(listWidget_Devices->item(i)->data(Qt::UserRole).toInt());
    r.pdf = comboBox_Format->currentIndex() == 0;
    r.printed_by = printed_by;
    r.now = QDateTime::currentDateTime();
    r.language = language;
    return r;
}

void Dialog_Reports::on_pushButton_Create_clicked() {
    // One run at a time; Finished sets the pointer back to null.
    if (thread)
        return;
    Excursion_Report::Request r = Request();
    r.out_path = QStringLiteral("-"); // asked below, once the rest is right
    QString problem = Excursion_Report::Request_Problem(r);
    if (!problem.isEmpty()) {
        label_Status->setText(problem);
        return;
    }
    const QString extension = r.pdf ? QStringLiteral("pdf") : QStringLiteral("csv");
    // The To date is not part of the period, so the name uses the day before: a period from 1
    // April to 1 May is named with 1 April and 30 April.
    const QString proposed =
        QStringLiteral("excursions %1 %2.%3")
            .arg(r.from.toString(Qt::ISODate), r.to.addDays(-1).toString(Qt::ISODate), extension);
    r.out_path = File_Naming::With_Extension(
        File_Prompt::Save_File_Name(this, Pick(kSave, language), proposed,
                                    r.pdf ? QStringLiteral("PDF (*.pdf)") : QStringLiteral("CSV (*.csv)")),
        extension);
    // Leaves before the flag, the progress bar or the buttons are touched, so Create can simply be
    // pressed again.
    if (r.out_path.isEmpty())
        return;
    // Has to be reset before the thread starts, or the flag of an earlier cancelled run would stop
    // this one too.
    cancel = false;
    progressBar_Report->setValue(0);
    label_Status->setText(Pick(kWorking, language));
    pushButton_Create->setEnabled(false);
    pushButton_Cancel->setEnabled(true);
    // The thread leaves its outcome in the dialog and says so by a queued call; the dialog waits
    // for the thread before it reads it, and before it goes.
    const int run = ++runs;
    // The request and run number are captured by copy, because this slot returns while the thread
    // is still working.
    thread = QThread::create([this, r, run] {
        QString error;
        outcome = Excursion_Report::Run(
            r, &error,
            [this](int done, int total) {
                // Whole percent, rounded down: 3 of 8 gives 300 / 8 = 37. A total of 0 counts as
                // complete, which also avoids a division by zero.
                const int value = total > 0 ? done * 100 / total : 100;
                // Widgets may be touched only in the GUI thread, so the value is posted there.
                QMetaObject::invokeMethod(progressBar_Report, "setValue", Qt::QueuedConnection,
                                          Q_ARG(int, value));
            },
            &cancel);
        // Holds the path after success and the error text otherwise; Finished puts it into the
        // message for Written and Failed.
        outcome_text = outcome == Excursion_Report::Outcome::Written ? r.out_path : error;
        QMetaObject::invokeMethod(
            this, [this, run] { Finished(run); }, Qt::QueuedConnection);
    });
    thread->start();
}

// Only asks for the end. The buttons change when Finished runs, and the outcome reported is the
// one the worker returned.
void Dialog_Reports::on_pushButton_Cancel_clicked() {
    cancel = true;
}

// Reached by the worker's queued call or directly from reject. If run 1 was taken in by reject and
// run 2 has started since, the late call of run 1 finds 1 != 2 and returns; otherwise it would
// block the window until run 2 ended.
void Dialog_Reports::Finished(int run) {
    if (!thread || run != runs)
        return; // already taken in when the dialog closed
    // Short after the queued call, which is the worker's last step; from reject it blocks until
    // the worker has stopped. Only after it may `outcome` and `outcome_text` be read.
    thread->wait();
    delete thread;
    thread = nullptr;
    pushButton_Create->setEnabled(true);
    pushButton_Cancel->setEnabled(false);
    QString said;
    switch (outcome) {
    case Excursion_Report::Outcome::Written:
        progressBar_Report->setValue(100);
        said = Pick(kWritten, language).arg(outcome_text);
        break;
    case Excursion_Report::Outcome::Cancelled:
        said = Pick(kCancelled, language);
        break;
    case Excursion_Report::Outcome::Failed:
        said = Pick(kFailed, language).arg(outcome_text);
        break;
    }
    label_Status->setText(said);
    // Comes last, so a receiver finds the thread gone and Create enabled again.
    emit Report_Ended(outcome, said);
}

// Close, Escape and the window's own close button all lead here, so one override covers them.
void Dialog_Reports::reject() {
    // A report under way is cancelled and waited for: it holds a connection and a file.
    if (thread) {
        cancel = true;
        // Passing the current number makes Finished accept the call. Report_Ended is thus emitted
        // before the dialog closes, and the queued call still to come finds nothing to do.
        Finished(runs);
    }
    QDialog::reject();
}
