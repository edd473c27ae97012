/*
 * Shows audit records in a table and writes the same records to CSV or PDF. Prepare must run
 * before the dialog is shown: it sets the texts, fills the filters and calls Refresh once. After
 * that, each filter change calls Refresh, which queries the supervisor and stores the result in
 * `rows`. Both exports write `rows` without a new query, so the file holds what the table shows.
 */
#include "gui/Dialog_Audit_Trail.h"

#include "base/Clock.h"
#include "base/Language_Text.h"
#include "gui/File_Prompt.h"
#include "gui/User_Prompt.h"
#include "notify/Audit_Document.h"
#include "storage/Audit_Trail.h"
#include "supervision/Supervisor.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
using Language_Text::Pick;
using Triple = Language_Text::Triple;

// Each Triple holds the English, Italian and German text in that order, and Pick takes one by
// language index. In the captions the letter after & becomes the Alt shortcut that moves the focus
// to the caption's field.
Triple FROM = {"&From", "&Dal", "&Von"};
Triple TO = {"&To (included)", "&Al (incluso)", "&Bis (einschließlich)"};
Triple WHO = {"&Operator", "&Operatore", "&Bediener"};
Triple ACTION = {"A&ction", "A&zione", "A&ktion"};
// First entry of both lists. It is stored with an empty string as its data, so the translated
// words never reach the filter.
Triple ANY = {"(all)", "(tutti)", "(alle)"};
Triple EXPORT = {"Export CSV", "Esporta CSV", "CSV exportieren"};
Triple PRINT = {"Print PDF", "Stampa PDF", "PDF drucken"};
Triple CLOSE = {"Close", "Chiudi", "Schließen"};
Triple COUNT = {"%1 records", "%1 record", "%1 Datensätze"};
Triple NOT_WRITTEN = {"The file %1 was not written: %2", "Il file %1 non è stato scritto: %2",
                      "Die Datei %1 wurde nicht geschrieben: %2"};

// Adds the suffix when the name has none: "march" becomes "march.csv", while "march.txt" stays as
// typed.
QString withSuffix(const QString &name, const QString &suffix) {
    return QFileInfo(name).suffix().isEmpty() ? name + QLatin1Char('.') + suffix : name;
}

// The buddy link makes the caption's Alt shortcut focus the field, and Prepare follows it to name
// the field. The parent owns the label.
QLabel *caption(QWidget *parent, const char *name, QWidget *buddy) {
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setBuddy(buddy);
    return label;
}
} // namespace

// Builds and connects the widgets but loads no records and sets no captions; Prepare does both.
// The supervisor is held by reference and must outlive the dialog.
Dialog_Audit_Trail::Dialog_Audit_Trail(Supervisor &supervisor, QWidget *parent)
    : QDialog(parent), sup(supervisor) {
    setObjectName("Dialog_Audit_Trail");
    resize(1100, 600);
    dateEdit_From = new QDateEdit(this);
    dateEdit_From->setObjectName("dateEdit_From");
    dateEdit_To = new QDateEdit(this);
    dateEdit_To->setObjectName("dateEdit_To");
    for (QDateEdit *d : {dateEdit_From, dateEdit_To}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat("yyyy-MM-dd");
    }
    comboBox_Who = new QComboBox(this);
    comboBox_Who->setObjectName("comboBox_Who");
    comboBox_Action = new QComboBox(this);
    comboBox_Action->setObjectName("comboBox_Action");
    // The fields are created first because each caption needs its buddy to exist.
    label_From = caption(this, "label_From", dateEdit_From);
    label_To = caption(this, "label_To", dateEdit_To);
    label_Who = caption(this, "label_Who", comboBox_Who);
    label_Action = caption(this, "label_Action", comboBox_Action);
    label_Count = new QLabel(this);
    label_Count->setObjectName("label_Count");

    tableWidget_Audit = new QTableWidget(this);
    tableWidget_Audit->setObjectName("tableWidget_Audit");
    // Eight columns, matching the cells built in Refresh and the headings from Audit_Document; a
    // new column has to be added in all three places.
    tableWidget_Audit->setColumnCount(8);
    tableWidget_Audit->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableWidget_Audit->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableWidget_Audit->verticalHeader()->setVisible(false);
    tableWidget_Audit->horizontalHeader()->setStretchLastSection(true);

    pushButton_Export_CSV = new QPushButton(this);
    pushButton_Export_CSV->setObjectName("pushButton_Export_CSV");
    pushButton_Print_PDF = new QPushButton(this);
    pushButton_Print_PDF->setObjectName("pushButton_Print_PDF");
    pushButton_Close = new QPushButton(this);
    pushButton_Close->setObjectName("pushButton_Close");

    auto *filters = new QHBoxLayout;
    for (QWidget *w :
         std::initializer_list<QWidget *>{label_From, dateEdit_From, label_To, dateEdit_To, label_Who,
                                          comboBox_Who, label_Action, comboBox_Action})
        filters->addWidget(w);
    filters->addStretch();
    filters->addWidget(label_Count);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(pushButton_Export_CSV);
    buttons->addWidget(pushButton_Print_PDF);
    buttons->addStretch();
    buttons->addWidget(pushButton_Close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(tableWidget_Audit);
    layout->addLayout(buttons);

    // All four filters lead to the same slot, which reads every field again, so it doesn't matter
    // which one changed.
    connect(dateEdit_From, &QDateEdit::dateChanged, this, &Dialog_Audit_Trail::Refresh);
    connect(dateEdit_To, &QDateEdit::dateChanged, this, &Dialog_Audit_Trail::Refresh);
    connect(comboBox_Who, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &Dialog_Audit_Trail::Refresh);
    connect(comboBox_Action, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &Dialog_Audit_Trail::Refresh);
    connect(pushButton_Export_CSV, &QPushButton::clicked, this, &Dialog_Audit_Trail::Export_Csv);
    connect(pushButton_Print_PDF, &QPushButton::clicked, this, &Dialog_Audit_Trail::Print_Pdf);
    connect(pushButton_Close, &QPushButton::clicked, this, &QDialog::accept);
}

// Can be called again for a new language or a new opening: the lists are cleared and refilled, and
// the filters go back to their defaults.
void Dialog_Audit_Trail::Prepare(int l) {
    language = l;
    setWindowTitle(Audit_Document::Title(l));
    label_From->setText(Pick(FROM, l));
    label_To->setText(Pick(TO, l));
    label_Who->setText(Pick(WHO, l));
    label_Action->setText(Pick(ACTION, l));
    pushButton_Export_CSV->setText(Pick(EXPORT, l));
    pushButton_Print_PDF->setText(Pick(PRINT, l));
    pushButton_Close->setText(Pick(CLOSE, l));
    for (QPushButton *b : {pushButton_Export_CSV, pushButton_Print_PDF, pushButton_Close})
        b->setAccessibleName(b->text());
    // Screen readers get the caption without its shortcut mark: "A&ction" is read as "Action".
    for (QLabel *c : {label_From, label_To, label_Who, label_Action})
        c->buddy()->setAccessibleName(QString(c->text()).remove(QLatin1Char('&')));
    tableWidget_Audit->setAccessibleName(Audit_Document::Title(l));
    tableWidget_Audit->setHorizontalHeaderLabels(Audit_Document::Column_Heads(l));

    // Refreshed once, after every filter has its value.
    const QSignalBlocker b1(dateEdit_From), b2(dateEdit_To), b3(comboBox_Who), b4(comboBox_Action);
    const QDate today = Clock::now().date();
    dateEdit_To->setDate(today);
    // On 31 March the period starts on 1 March.
    dateEdit_From->setDate(today.addDays(-30));
    comboBox_Who->clear();
    comboBox_Who->addItem(Pick(ANY, l), QString());
    // The values come from the supervisor at each call, so operators recorded since the last
    // opening appear too.
    for (const QString &who : sup.Audit_Values("WHO"))
        comboBox_Who->addItem(who, who);
    comboBox_Action->clear();
    comboBox_Action->addItem(Pick(ANY, l), QString());
    for (const QString &action : sup.Audit_Values("ACTION"))
        comboBox_Action->addItem(action, action);
    // Called directly because the blockers above still hold back the signals that would normally
    // start it.
    Refresh();
}

void Dialog_Audit_Trail::Refresh() {
    Audit_Trail::Filter filter;
    filter.from = QDateTime(dateEdit_From->date(), QTime(0, 0));
    // The upper bound is midnight after the last day, so that the whole of that day lies before
    // it: 2024-03-31 gives 2024-04-01 00:00.
    filter.to = QDateTime(dateEdit_To->date().addDays(1), QTime(0, 0));
    // The item's data is read, not its text, so "(all)" gives an empty string in every language.
    filter.who = comboBox_Who->currentData().toString();
    filter.action = comboBox_Action->currentData().toString();
    rows = sup.Audit_Rows(filter);
    // Shrinking the table deletes the surplus rows with their items, so nothing of a longer
    // earlier result remains.
    tableWidget_Audit->setRowCount(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        const Audit_Row &r = rows[i];
        const QStringList cells{QString::number(r.id), r.at,        r.who,   r.action, r.object,
                                r.old_value,           r.new_value, r.reason};
        // The table takes ownership of each new item and deletes the one it replaces. Sorting is
        // not enabled, so table row i stays record i of `rows`.
        for (int c = 0; c < cells.size(); ++c)
            tableWidget_Audit->setItem(i, c, new QTableWidgetItem(cells[c]));
    }
    tableWidget_Audit->resizeColumnsToContents();
    label_Count->setText(Pick(COUNT, language).arg(rows.size()));
}

// Used in the proposed file names and in the PDF heading. ISO dates contain no slashes, which a
// file name could not hold: "2024-03-01 - 2024-03-31".
QString Dialog_Audit_Trail::Period_Text() const {
    return dateEdit_From->date().toString(Qt::ISODate) + QStringLiteral(" - ") +
           dateEdit_To->date().toString(Qt::ISODate);
}

void Dialog_Audit_Trail::Export_Csv() {
    const QString proposed =
        QDir::current().filePath(QStringLiteral("audit trail %1.csv").arg(Period_Text()));
    QString name = File_Prompt::Save_File_Name(this, Pick(EXPORT, language), proposed, "CSV (*.csv)");
    // An empty name means that the user cancelled, and nothing is written.
    if (name.isEmpty())
        return;
    name = withSuffix(name, QStringLiteral("csv"));
    QString error;
    // Success gives no message. On failure both placeholders are filled in one arg call, so a "%2"
    // inside the file name is not taken for the place of the error text.
    if (!Audit_Document::Write_Csv(rows, name, &error))
        User_Prompt::Warning(this, Audit_Document::Title(language),
                             Pick(NOT_WRITTEN, language).arg(name, error));
}

// Follows the same steps as Export_Csv, but the document also gets a heading.
void Dialog_Audit_Trail::Print_Pdf() {
    const QString proposed =
        QDir::current().filePath(QStringLiteral("audit trail %1.pdf").arg(Period_Text()));
    QString name = File_Prompt::Save_File_Name(this, Pick(PRINT, language), proposed, "PDF (*.pdf)");
    if (name.isEmpty())
        return;
    name = withSuffix(name, QStringLiteral("pdf"));
    // The heading is filled by position, so these values must keep the order of its fields. The
    // time is taken after the file name is chosen, close to the writing.
    const Audit_Document::Heading heading{sup.Data().settings.values.nome_centrale, Period_Text(),
                                          sup.Admin_Who(), Audit_Trail::At_Text(Clock::now()), language};
    QString error;
    if (!Audit_Document::Write_Pdf(heading, rows, name, &error))
        User_Prompt::Warning(this, Audit_Document::Title(language),
                             Pick(NOT_WRITTEN, language).arg(name, error));
}
