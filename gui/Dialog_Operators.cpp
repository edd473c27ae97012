/*
 * Shows the operators in a table and lets one be added, changed or deactivated through the
 * Supervisor, which answers with success or an error text. Reload fills `operators` and then one
 * table row per record in the same order, so a row number is also an index into that vector, and
 * Chosen relies on it. Selecting a row copies its record into the fields; Form collects the fields
 * again for Add and Modify. After a successful change the list is read again before the outcome is
 * shown, and `who` goes along with each change as its signer.
 */
#include "gui/Dialog_Operators.h"

#include "gui/Settings_Texts.h"
#include "gui/Widget_Factory.h"
#include "storage/Operator_Store.h"
#include "supervision/Supervisor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {
using Settings_Texts::Pick;
using Triple = Settings_Texts::Triple;

Triple TITLE = {"Operators", "Operatori", "Bediener"};
Triple LOGIN = {"Login:", "Login:", "Benutzername:"};
Triple NAME = {"Full Name:", "Nome Completo:", "Vollständiger Name:"};
Triple ROLE = {"Role:", "Ruolo:", "Rolle:"};
Triple ACTIVE = {"Active", "Attivo", "Aktiv"};
Triple PASSWORD = {"Password:", "Password:", "Passwort:"};
Triple AGAIN = {"Password again:", "Ripetere Password:", "Passwort wiederholen:"};
Triple NEW = {"New", "Nuovo", "Neu"};
Triple ADD = {"Add", "Aggiungi", "Hinzufügen"};
Triple MODIFY = {"Modify", "Modifica", "Ändern"};
Triple DEACTIVATE = {"Deactivate", "Disattiva", "Deaktivieren"};
Triple CLOSE = {"Close", "Chiudi", "Schließen"};
Triple ADDED = {"Operator %1 added.", "Operatore %1 aggiunto.", "Bediener %1 hinzugefügt."};
Triple CHANGED = {"Operator %1 changed.", "Operatore %1 modificato.", "Bediener %1 geändert."};
Triple CHOOSE = {"Choose an operator in the list first.", "Scegliere prima un operatore nella lista.",
                 "Wählen Sie zuerst einen Bediener in der Liste."};
Triple ROLE_OPERATOR = {"Operator", "Operatore", "Bediener"};
Triple ROLE_ADMIN = {"Administrator", "Amministratore", "Administrator"};
Triple YES = {"yes", "sì", "ja"};
Triple NO = {"no", "no", "nein"};
// The columns in the order in which Reload fills its cells; the table is created with five columns
// to match, so a new column has to be added in all three places.
Triple HEADERS[5] = {{"Login", "Login", "Benutzername"},
                     {"Full Name", "Nome Completo", "Vollständiger Name"},
                     {"Role", "Ruolo", "Rolle"},
                     {"Active", "Attivo", "Aktiv"},
                     {"Created", "Creato", "Angelegt"}};

QPushButton *button(QWidget *parent, const char *name, const QRect &geometry, const QString &text) {
    QPushButton *b = Widget_Factory::Button(parent, name, geometry, Button_Colour::Blue);
    b->setText(text);
    b->setAccessibleName(text);
    return b;
}
} // namespace

// The language is read once, here, so the texts stay in it for as long as the dialog lives. The
// supervisor is held by reference and has to outlive the dialog.
Dialog_Operators::Dialog_Operators(QWidget *parent, Supervisor &s, const QString &signer)
    : QDialog(parent), supervisor(s), who(signer), language(s.Data().language()) {
    setObjectName("Dialog_Operators");
    setFixedSize(760, 520);
    setWindowTitle(Pick(TITLE, language));

    tableWidget_Operators = new QTableWidget(0, 5, this);
    tableWidget_Operators->setObjectName("tableWidget_Operators");
    tableWidget_Operators->setGeometry(20, 20, 720, 220);
    tableWidget_Operators->setAccessibleName(Pick(TITLE, language));
    QStringList headers;
    for (Triple &h : HEADERS)
        headers << Pick(h, language);
    tableWidget_Operators->setHorizontalHeaderLabels(headers);
    tableWidget_Operators->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableWidget_Operators->setSelectionMode(QAbstractItemView::SingleSelection);
    tableWidget_Operators->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableWidget_Operators->horizontalHeader()->setStretchLastSection(true);
    tableWidget_Operators->verticalHeader()->hide();
    // This signal also comes when the selection is cleared, so Row_Chosen must cope with no row
    // being chosen.
    connect(tableWidget_Operators, &QTableWidget::itemSelectionChanged, this, &Dialog_Operators::Row_Chosen);

    // Captions start at x 20 and are 170 wide, so they end at 190, ten pixels before the entries
    // at 200; only the height on the page differs.
    auto caption = [this](const char *name, int y, Triple &text) {
        QLabel *l = Widget_Factory::Caption(this, name, {20, y, 170, 28});
        l->setText(Pick(text, language));
        return l;
    };
    label_Login = caption("label_Login", 255, LOGIN);
    lineEdit_Login = Widget_Factory::Entry(this, "lineEdit_Login", {200, 255, 260, 28}, label_Login);
    label_Full_Name = caption("label_Full_Name", 290, NAME);
    lineEdit_Full_Name =
        Widget_Factory::Entry(this, "lineEdit_Full_Name", {200, 290, 260, 28}, label_Full_Name);
    label_Role = caption("label_Role", 325, ROLE);
    comboBox_Role = new QComboBox(this);
    comboBox_Role->setObjectName("comboBox_Role");
    comboBox_Role->setGeometry(200, 325, 170, 28);
    // The visible text is translated, while the item data holds the role constant that Form and
    // Row_Chosen work with. Operator stays at index 0 because New and the fallback for an unknown
    // role select that index.
    comboBox_Role->addItem(Pick(ROLE_OPERATOR, language), QString::fromLatin1(Operator_Store::kRoleOperator));
    comboBox_Role->addItem(Pick(ROLE_ADMIN, language), QString::fromLatin1(Operator_Store::kRoleAdmin));
    label_Role->setBuddy(comboBox_Role);
    comboBox_Role->setAccessibleName(label_Role->text());
    checkBox_Active = new QCheckBox(Pick(ACTIVE, language), this);
    checkBox_Active->setObjectName("checkBox_Active");
    checkBox_Active->setGeometry(385, 325, 100, 28);
    checkBox_Active->setChecked(true);
    label_Password = caption("label_Password", 360, PASSWORD);
    lineEdit_Password = Widget_Factory::Entry(this, "lineEdit_Password", {200, 360, 260, 28}, label_Password);
    lineEdit_Password->setEchoMode(QLineEdit::Password);
    label_Password_Again = caption("label_Password_Again", 395, AGAIN);
    lineEdit_Password_Again =
        Widget_Factory::Entry(this, "lineEdit_Password_Again", {200, 395, 260, 28}, label_Password_Again);
    lineEdit_Password_Again->setEchoMode(QLineEdit::Password);

    pushButton_New = button(this, "pushButton_New", {500, 255, 240, 34}, Pick(NEW, language));
    pushButton_Add = button(this, "pushButton_Add", {500, 295, 240, 34}, Pick(ADD, language));
    pushButton_Modify = button(this, "pushButton_Modify", {500, 335, 240, 34}, Pick(MODIFY, language));
    pushButton_Deactivate =
        button(this, "pushButton_Deactivate", {500, 375, 240, 34}, Pick(DEACTIVATE, language));
    label_Outcome = new QLabel(this);
    label_Outcome->setObjectName("label_Outcome");
    label_Outcome->setGeometry(20, 430, 720, 30);
    label_Outcome->setWordWrap(true);
    // Logins and error texts are shown literally; with automatic format detection, a text that
    // looks like markup would be rendered as rich text.
    label_Outcome->setTextFormat(Qt::PlainText);
    pushButton_Close = button(this, "pushButton_Close", {590, 470, 150, 40}, Pick(CLOSE, language));
    // Connects the on_..._clicked slots by object name, so it has to follow the creation of the
    // buttons. Renaming a button or its slot alone would leave that button without effect.
    QMetaObject::connectSlotsByName(this);
    Reload();
    on_pushButton_New_clicked();
}

// Refills `operators`, so a pointer got from Chosen before this call must not be used after it.
void Dialog_Operators::Reload() {
    // The list never holds a hash: the supervision leaves it out.
    supervisor.Operators(operators);
    tableWidget_Operators->setRowCount(operators.size());
    for (int i = 0; i < operators.size(); ++i) {
        const Operator_Record &r = operators[i];
        // Only the admin constant is shown as administrator; whatever else a record holds appears
        // as operator.
        const QString role =
            Pick(r.role == QLatin1String(Operator_Store::kRoleAdmin) ? ROLE_ADMIN : ROLE_OPERATOR, language);
        const QStringList cells{r.login, r.full_name, role, Pick(r.active ? YES : NO, language),
                                r.created_at};
        // The table owns its items and setItem deletes the one it replaces, so filling the same
        // rows again leaks nothing.
        for (int c = 0; c < cells.size(); ++c)
            tableWidget_Operators->setItem(i, c, new QTableWidgetItem(cells[c]));
    }
    tableWidget_Operators->resizeColumnsToContents();
}

// Returns a pointer into `operators`, or null when no row is chosen. Both tests are needed:
// clearing the selection leaves the current row in place, so after New the current row may still
// be 2 while nothing is selected.
const Operator_Record *Dialog_Operators::Chosen() const {
    const int row = tableWidget_Operators->currentRow();
    const QList<QTableWidgetItem *> selected = tableWidget_Operators->selectedItems();
    return row >= 0 && row < operators.size() && !selected.isEmpty() ? &operators[row] : nullptr;
}

// Only the login is trimmed. The full name and both passwords go on exactly as typed, since spaces
// in a password count.
Operator_Form Dialog_Operators::Form() const {
    Operator_Form f;
    f.login = lineEdit_Login->text().trimmed();
    f.full_name = lineEdit_Full_Name->text();
    f.role = comboBox_Role->currentData().toString();
    f.active = checkBox_Active->isChecked();
    f.password = lineEdit_Password->text();
    f.password_repeated = lineEdit_Password_Again->text();
    return f;
}

void Dialog_Operators::Say(bool failed, const QString &text) {
    label_Outcome->setStyleSheet(failed ? QStringLiteral("QLabel { color: #C40000; font-weight:bold; }")
                                        : QStringLiteral("QLabel { color: #006B24; font-weight:bold; }"));
    label_Outcome->setText(text);
}

// With no row chosen the fields are left alone, which lets New clear the selection without its own
// work being disturbed.
void Dialog_Operators::Row_Chosen() {
    const Operator_Record *r = Chosen();
    if (!r)
        return;
    lineEdit_Login->setText(r->login);
    lineEdit_Login->setReadOnly(true); // a login is never changed
    lineEdit_Full_Name->setText(r->full_name);
    // findData gives -1 for a role the box does not hold; qMax turns that into 0, the operator
    // entry.
    comboBox_Role->setCurrentIndex(qMax(0, comboBox_Role->findData(r->role)));
    checkBox_Active->setChecked(r->active);
    // A password typed for one operator must not be carried over to the next one chosen.
    lineEdit_Password->clear();
    lineEdit_Password_Again->clear();
}

// Returns the form to its state for a new operator. The outcome label is not touched, so a message
// survives this call.
void Dialog_Operators::on_pushButton_New_clicked() {
    tableWidget_Operators->clearSelection();
    lineEdit_Login->setReadOnly(false);
    lineEdit_Login->clear();
    lineEdit_Full_Name->clear();
    comboBox_Role->setCurrentIndex(0);
    checkBox_Active->setChecked(true);
    lineEdit_Password->clear();
    lineEdit_Password_Again->clear();
    lineEdit_Login->setFocus();
}

void Dialog_Operators::on_pushButton_Add_clicked() {
    // The form is copied before the password entries are emptied, so the passwords leave the
    // screen on failure too, while the other fields stay for correction.
    const Operator_Form f = Form();
    lineEdit_Password->clear();
    lineEdit_Password_Again->clear();
    QString error;
    if (!supervisor.Add_Operator(f, who, &error)) {
        Say(true, error);
        return;
    }
    Reload();
    // Drops any selection and makes the login editable again, ready for another operator; the
    // message can still use the login from the copied form.
    on_pushButton_New_clicked();
    Say(false, Pick(ADDED, language).arg(f.login));
}

void Dialog_Operators::on_pushButton_Modify_clicked() {
    const Operator_Record *r = Chosen();
    if (!r) {
        Say(true, Pick(CHOOSE, language));
        return;
    }
    // Copied out of the record because Reload refills the vector that r points into, and the
    // message needs the login after that.
    const QString login = r->login;
    const qint64 id = r->id;
    const Operator_Form f = Form();
    lineEdit_Password->clear();
    lineEdit_Password_Again->clear();
    QString error;
    if (!supervisor.Change_Operator(id, f, who, &error)) {
        Say(true, error);
        return;
    }
    Reload();
    Say(false, Pick(CHANGED, language).arg(login));
}

void Dialog_Operators::on_pushButton_Deactivate_clicked() {
    const Operator_Record *r = Chosen();
    if (!r) {
        Say(true, Pick(CHOOSE, language));
        return;
    }
    // Built from the stored record and not from the fields, so edits that were typed but not sent
    // with Modify are left out. Only `active` differs from the record, and both passwords are
    // empty.
    Operator_Form f{r->login, r->full_name, r->role, false, QString(), QString()};
    const QString login = r->login;
    QString error;
    if (!supervisor.Change_Operator(r->id, f, who, &error)) {
        Say(true, error);
        return;
    }
    Reload();
    Say(false, Pick(CHANGED, language).arg(login));
}

// The result is a rejection even after successful changes. Closing undoes nothing, as each change
// went to the supervisor when its button was pressed.
void Dialog_Operators::on_pushButton_Close_clicked() {
    reject();
}
