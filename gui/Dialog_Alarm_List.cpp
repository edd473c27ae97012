/*
 * Shows the open alarms and the history in two tables and turns user actions into signals; it
 * neither fetches nor acknowledges anything itself. Prepara() sets texts, names and the device
 * choice, then Show_Alarms() fills both tables from copies kept in open_ and history_. Row r of a
 * table is entry r of its list, and selection, colours and the Acknowledge button all rely on that
 * match. The filling_ flag keeps changes made by the code from being reported as the user's.
 */
#include "gui/Dialog_Alarm_List.h"

#include "base/Language_Text.h"
#include "gui/Framed_Selection_Delegate.h"
#include "gui/Key_Activation.h"
#include "gui/Style_Helpers.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
using Language_Text::Pick;
using Triple = Language_Text::Triple;

Triple TITLE = {"Alarms", "Allarmi", "Alarme"};
Triple OPEN = {"Active and unacknowledged alarms", "Allarmi attivi e non riconosciuti",
               "Aktive und nicht quittierte Alarme"};
Triple HISTORY = {"History", "Storico", "Verlauf"};
Triple FROM = {"From:", "Da:", "Von:"};
Triple TO = {"To:", "A:", "Bis:"};
Triple DEVICE = {"Device:", "Dispositivo:", "Gerät:"};
Triple ALL = {"All devices", "Tutti i dispositivi", "Alle Geräte"};
Triple ACKNOWLEDGE = {"Acknowledge", "Riconosci", "Quittieren"};
Triple EXPORT = {"Export CSV", "Esporta CSV", "CSV exportieren"};
Triple CLOSE = {"Close", "Chiudi", "Schließen"};

// Sorting stays off, as a QTableWidget has it by default: reordered rows would no longer match
// open_ and history_, and an acknowledgement could name the wrong alarm. Whole-row selection is
// what Selected_Open_Id() tests for.
QTableWidget *table(QWidget *parent, const char *name) {
    auto *t = new QTableWidget(parent);
    t->setObjectName(name);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    // Tab leaves the table for the next widget instead of walking through its cells.
    t->setTabKeyNavigation(false);
    // A view does not take ownership of its delegate, so the table is made its parent to have it
    // deleted.
    t->setItemDelegate(new Framed_Selection_Delegate(t));
    return t;
}

QLabel *caption(QWidget *parent, const char *name, QWidget *buddy) {
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    l->setBuddy(buddy);
    return l;
}

QPushButton *button(QWidget *parent, const char *name, Button_Colour colour) {
    auto *b = new QPushButton(parent);
    b->setObjectName(name);
    b->setStyleSheet(Button_Style(colour));
    b->setMinimumSize(140, 36);
    // Keeps Enter, pressed in a date field for instance, from clicking one of these buttons as the
    // dialog's default.
    b->setAutoDefault(false);
    return b;
}
} // namespace

Dialog_Alarm_List::Dialog_Alarm_List(QWidget *parent) : QDialog(parent) {
    setObjectName("Dialog_Alarm_List");
    auto *v = new QVBoxLayout(this);
    label_Open = new QLabel(this);
    label_Open->setObjectName("label_Open");
    label_Open->setStyleSheet(Label_Style(11, "#0018B7"));
    v->addWidget(label_Open);
    tableWidget_Open = table(this, "tableWidget_Open");
    label_Open->setBuddy(tableWidget_Open);
    v->addWidget(tableWidget_Open, 1);
    auto *ackRow = new QHBoxLayout();
    pushButton_Acknowledge = button(this, "pushButton_Acknowledge", Button_Colour::Green);
    ackRow->addWidget(pushButton_Acknowledge);
    ackRow->addStretch(1);
    v->addLayout(ackRow);

    label_History = new QLabel(this);
    label_History->setObjectName("label_History");
    label_History->setStyleSheet(Label_Style(11, "#0018B7"));
    v->addWidget(label_History);
    auto *filter = new QHBoxLayout();
    dateEdit_From = new QDateEdit(this);
    dateEdit_From->setObjectName("dateEdit_From");
    dateEdit_From->setCalendarPopup(true);
    dateEdit_To = new QDateEdit(this);
    dateEdit_To->setObjectName("dateEdit_To");
    dateEdit_To->setCalendarPopup(true);
    comboBox_Device = new QComboBox(this);
    comboBox_Device->setObjectName("comboBox_Device");
    comboBox_Device->setMinimumWidth(220);
    label_From = caption(this, "label_From", dateEdit_From);
    label_To = caption(this, "label_To", dateEdit_To);
    label_Device = caption(this, "label_Device", comboBox_Device);
    for (QWidget *w : {static_cast<QWidget *>(label_From), static_cast<QWidget *>(dateEdit_From),
                       static_cast<QWidget *>(label_To), static_cast<QWidget *>(dateEdit_To),
                       static_cast<QWidget *>(label_Device), static_cast<QWidget *>(comboBox_Device)})
        filter->addWidget(w);
    filter->addStretch(1);
    v->addLayout(filter);
    tableWidget_History = table(this, "tableWidget_History");
    label_History->setBuddy(tableWidget_History);
    v->addWidget(tableWidget_History, 1);
    auto *bottom = new QHBoxLayout();
    pushButton_Export = button(this, "pushButton_Export", Button_Colour::Blue);
    pushButton_Close = button(this, "pushButton_Close", Button_Colour::Red);
    bottom->addWidget(pushButton_Export);
    bottom->addStretch(1);
    bottom->addWidget(pushButton_Close);
    v->addLayout(bottom);

    const QDate today = QDate::currentDate();
    // Both days count, so the starting period is 31 days: on 31 March it runs from 1 March to 31
    // March.
    Set_Period(today.addDays(-30), today);
    // The two dates and the device choice report through the same signal, which carries no values;
    // the receiver reads From(), To() and Device_Filter().
    connect(dateEdit_From, &QDateEdit::dateChanged, this, [this] {
        if (!filling_)
            emit Filter_Changed();
    });
    connect(dateEdit_To, &QDateEdit::dateChanged, this, [this] {
        if (!filling_)
            emit Filter_Changed();
    });
    connect(comboBox_Device, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
        if (!filling_)
            emit Filter_Changed();
    });
    connect(tableWidget_Open, &QTableWidget::itemSelectionChanged, this,
            &Dialog_Alarm_List::Update_Acknowledge);
    // An ID of 0 means that no open alarm is selected, and then nothing is emitted.
    connect(pushButton_Acknowledge, &QPushButton::clicked, this, [this] {
        if (const qint64 id = Selected_Open_Id())
            emit Acknowledge_Wanted(id);
    });
    // Enter or a double click on an open alarm acknowledges it, as the button does.
    connect(tableWidget_Open, &QTableWidget::itemDoubleClicked, pushButton_Acknowledge, &QPushButton::click);
    // Goes through click(), which does nothing on a disabled button, so Enter and double click
    // obey the same rule as the button: an acknowledged alarm cannot be acknowledged again from
    // here.
    new Key_Activation(tableWidget_Open, [this] { pushButton_Acknowledge->click(); });
    connect(pushButton_Export, &QPushButton::clicked, this, &Dialog_Alarm_List::Export_Wanted);
    connect(pushButton_Close, &QPushButton::clicked, this, &QDialog::close);
    setTabOrder(tableWidget_Open, pushButton_Acknowledge);
    setTabOrder(pushButton_Acknowledge, dateEdit_From);
    setTabOrder(dateEdit_From, dateEdit_To);
    setTabOrder(dateEdit_To, comboBox_Device);
    setTabOrder(comboBox_Device, tableWidget_History);
    setTabOrder(tableWidget_History, pushButton_Export);
    setTabOrder(pushButton_Export, pushButton_Close);
    resize(1180, 660);
    // Comes last because it touches nearly every widget. With no devices given, the choice holds
    // only "All devices".
    Prepara(0, {}, {});
}

// Rows already shown keep their old texts, because language_ and names_ are used only when Fill()
// runs; call Show_Alarms() afterwards to bring them up to date.
void Dialog_Alarm_List::Prepara(int language, const Alarm_List_Rows::Device_Names &names,
                                const QVector<QPair<qint32, QString>> &devices) {
    language_ = language;
    names_ = names;
    setWindowTitle(Pick(TITLE, language));
    label_Open->setText(Pick(OPEN, language));
    label_History->setText(Pick(HISTORY, language));
    label_From->setText(Pick(FROM, language));
    label_To->setText(Pick(TO, language));
    label_Device->setText(Pick(DEVICE, language));
    pushButton_Acknowledge->setText(Pick(ACKNOWLEDGE, language));
    pushButton_Export->setText(Pick(EXPORT, language));
    pushButton_Close->setText(Pick(CLOSE, language));
    for (QPushButton *b : {pushButton_Acknowledge, pushButton_Export, pushButton_Close})
        b->setAccessibleName(b->text());
    const QStringList heads = Alarm_List_Rows::Column_Heads(language);
    for (QTableWidget *t : {tableWidget_Open, tableWidget_History}) {
        t->setColumnCount(heads.size());
        t->setHorizontalHeaderLabels(heads);
    }
    tableWidget_Open->setAccessibleName(label_Open->text());
    tableWidget_History->setAccessibleName(label_History->text());

    // Has to be read before the list is cleared, since it comes from the current item.
    const qint32 chosen = Device_Filter();
    // Clearing and refilling move the current index several times, and each move would otherwise
    // emit Filter_Changed.
    filling_ = true;
    comboBox_Device->clear();
    comboBox_Device->addItem(Pick(ALL, language), 0);
    for (const auto &d : devices)
        comboBox_Device->addItem(d.second, d.first);
    // If device 7 was chosen and is still listed, it is chosen again at its new position. If it is
    // gone, findData() gives -1 and the choice falls back to "All devices" without a signal, so
    // the caller must fetch the history again itself.
    const int again = comboBox_Device->findData(chosen);
    comboBox_Device->setCurrentIndex(again >= 0 ? again : 0);
    filling_ = false;
}

// Emits no Filter_Changed, so a caller that changes the period has to fetch the history itself.
void Dialog_Alarm_List::Set_Period(const QDate &from, const QDate &to) {
    filling_ = true;
    dateEdit_From->setDate(from);
    dateEdit_To->setDate(to);
    filling_ = false;
}

QDateTime Dialog_Alarm_List::From() const {
    return QDateTime(dateEdit_From->date(), QTime(0, 0));
}

QDateTime Dialog_Alarm_List::To() const {
    // The last day counts whole; days given the wrong way round still give that period.
    const QDate last = qMax(dateEdit_From->date(), dateEdit_To->date());
    // A last day of 31 March gives 1 April 00:00, so an alarm at 23:59 on the 31st still falls
    // inside the period.
    return QDateTime(last.addDays(1), QTime(0, 0));
}

// The list is still empty when the constructor calls Prepara(); that counts as all devices.
qint32 Dialog_Alarm_List::Device_Filter() const {
    return comboBox_Device->count() > 0 ? comboBox_Device->currentData().toInt() : 0;
}

// A table can have a current row that is not selected, so both are tested. The check against open_
// matters while Show_Alarms() runs: the list is already the new one while the table may still have
// its old, longer set of rows, and a selection change in between lands here.
qint64 Dialog_Alarm_List::Selected_Open_Id() const {
    const int row = tableWidget_Open->currentRow();
    if (row < 0 || row >= open_.size() ||
        !tableWidget_Open->selectionModel()->isRowSelected(row, QModelIndex()))
        return 0;
    return open_[row].id;
}

void Dialog_Alarm_List::Show_Alarms(const QVector<Alarm_Log_Entry> &open,
                                    const QVector<Alarm_Log_Entry> &history, const QDateTime &now) {
    // The selection follows its alarm, wherever the new order puts it.
    const qint64 selected = Selected_Open_Id();
    open_ = open;
    history_ = history;
    Fill(tableWidget_Open, open_, now);
    Fill(tableWidget_History, history_, now);
    for (int r = 0; r < open_.size(); ++r) {
        if (open_[r].id == selected)
            tableWidget_Open->selectRow(r);
    }
    // With nothing selected before, the top row is chosen, unless its alarm is active and already
    // acknowledged and so needs no action.
    if (!selected && !open_.isEmpty() &&
        Alarm_List_Rows::State_Of(open_[0]) != Alarm_List_Rows::ACTIVE_ACKNOWLEDGED)
        tableWidget_Open->selectRow(0);
    // Called directly because the selection may not have changed at all: the same row can stay
    // selected while its alarm has been acknowledged in the new data.
    Update_Acknowledge();
}

// Existing items are reused and only their text changes, so a refresh does not recreate the cells.
// setRowCount() removes surplus rows and adds rows without items, which the loop then fills.
void Dialog_Alarm_List::Fill(QTableWidget *table, const QVector<Alarm_Log_Entry> &rows,
                             const QDateTime &now) {
    table->setRowCount(rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList texts = Alarm_List_Rows::Row_Texts(rows[r], names_, now, language_);
        for (int c = 0; c < texts.size(); ++c) {
            QTableWidgetItem *item = table->item(r, c);
            if (!item) {
                item = new QTableWidgetItem();
                table->setItem(r, c, item);
            }
            item->setText(texts[c]);
        }
    }
    // Only after the loop, since Paint() colours existing items and skips empty cells. It uses the
    // current blink phase, so a refresh between two blinks does not upset the rhythm.
    Paint(table, rows);
    table->resizeColumnsToContents();
}

// Changes colours only, which lets Blink() run often without rebuilding texts or column widths.
// The loop stops at the shorter of list and table.
void Dialog_Alarm_List::Paint(QTableWidget *table, const QVector<Alarm_Log_Entry> &rows) {
    for (int r = 0; r < rows.size() && r < table->rowCount(); ++r) {
        const QColor back = Alarm_List_Rows::Background(rows[r], blink_phase_);
        const QColor fore = Alarm_List_Rows::Foreground(rows[r], blink_phase_);
        for (int c = 0; c < table->columnCount(); ++c) {
            if (QTableWidgetItem *item = table->item(r, c)) {
                item->setBackground(back);
                item->setForeground(fore);
            }
        }
    }
}

// One phase serves both tables, so an alarm shown in both changes colour in step.
void Dialog_Alarm_List::Blink() {
    blink_phase_ = !blink_phase_;
    Paint(tableWidget_Open, open_);
    Paint(tableWidget_History, history_);
}

// Enabled only when the selected alarm has no valid acknowledgement time. With no selection the ID
// is 0, which matches no entry as long as real IDs are not 0, and the button is disabled.
void Dialog_Alarm_List::Update_Acknowledge() {
    const qint64 id = Selected_Open_Id();
    bool unacked = false;
    for (const Alarm_Log_Entry &e : open_)
        if (e.id == id)
            unacked = !e.acked_at.isValid();
    pushButton_Acknowledge->setEnabled(unacked);
}
