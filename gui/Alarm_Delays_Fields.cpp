/*
 * Builds one tab of alarm delay fields per compartment and moves values between those fields and
 * Alarm_Rule objects. Show fills the tabs from stored rules through Alarm_Delays_Form, and Check
 * goes the other way: it reads each page into a form, has the form validate it and hands out the
 * rules. Both pages exist for every model; Apply_Model only hides the second one. The captions and
 * tab titles stay empty until Set_Texts is called, which can be repeated to change the language.
 */
#include "gui/Alarm_Delays_Fields.h"

#include "base/Language_Text.h"
#include "base/Refrigerator_Record.h"
#include "gui/User_Prompt.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
using Language_Text::Pick;
using Triple = Language_Text::Triple;

Triple TITLE = {"Alarm delays", "Ritardi allarme", "Alarmverzögerungen"};
Triple PAGE_A = {"Compartment A", "Comparto A", "Fach A"};
Triple PAGE_B = {"Compartment B", "Comparto B", "Fach B"};
Triple OWN_LIMITS = {"Own limits", "Limiti propri", "Eigene Grenzen"};

// Adds one row to the form and returns its field; the label goes out through `label` so that
// Set_Texts can caption it later. Both widgets belong to the page, which deletes them.
QLineEdit *edit(QWidget *page, QFormLayout *form, const QString &name, QLabel **label) {
    auto *e = new QLineEdit(page);
    e->setObjectName("lineEdit_" + name);
    // Twelve characters hold any 32-bit number, whose longest form with its sign has eleven. The
    // limit also cuts text set by setText.
    e->setMaxLength(12);
    auto *l = new QLabel(page);
    l->setObjectName("label_" + name);
    l->setBuddy(e);
    form->addRow(l, e);
    *label = l;
    return e;
}
} // namespace

// The group box is a child of the dialog and so are, through it, all widgets made here. This
// object keeps plain pointers and deletes nothing, so they are valid only as long as the dialog
// lives.
Alarm_Delays_Fields::Alarm_Delays_Fields(QWidget *dialog, int x, int y, int width, int height) {
    groupBox_Alarm_Delays = new QGroupBox(dialog);
    groupBox_Alarm_Delays->setObjectName("groupBox_Alarm_Delays");
    groupBox_Alarm_Delays->setGeometry(x, y, width, height);
    auto *box = new QVBoxLayout(groupBox_Alarm_Delays);
    tabWidget_Compartments = new QTabWidget(groupBox_Alarm_Delays);
    tabWidget_Compartments->setObjectName("tabWidget_Compartments");
    box->addWidget(tabWidget_Compartments);
    for (int c = 0; c < 2; ++c) {
        Page &p = pages[c];
        const QString s = c == 0 ? "_A" : "_B";
        // Created without a parent; addTab below hands the page to the tab widget.
        p.page = new QWidget();
        p.page->setObjectName("page_Compartment" + s);
        auto *form = new QFormLayout(p.page);
        p.lineEdit_On_Delay = edit(p.page, form, "On_Delay" + s, &p.label_On_Delay);
        p.lineEdit_Cumulative = edit(p.page, form, "Cumulative" + s, &p.label_Cumulative);
        p.lineEdit_Window = edit(p.page, form, "Cumulative_Window" + s, &p.label_Window);
        p.lineEdit_Deadband = edit(p.page, form, "Deadband" + s, &p.label_Deadband);
        p.lineEdit_Door_Grace = edit(p.page, form, "Door_Grace" + s, &p.label_Door_Grace);
        p.lineEdit_Startup_Grace = edit(p.page, form, "Startup_Grace" + s, &p.label_Startup_Grace);
        p.lineEdit_Repeat = edit(p.page, form, "Repeat" + s, &p.label_Repeat);
        p.lineEdit_Escalate = edit(p.page, form, "Escalate" + s, &p.label_Escalate);
        p.checkBox_Own_Limits = new QCheckBox(p.page);
        p.checkBox_Own_Limits->setObjectName("checkBox_Own_Limits" + s);
        p.label_Own_Limits = new QLabel(p.page);
        p.label_Own_Limits->setObjectName("label_Own_Limits" + s);
        p.label_Own_Limits->setBuddy(p.checkBox_Own_Limits);
        form->addRow(p.label_Own_Limits, p.checkBox_Own_Limits);
        tabWidget_Compartments->addTab(p.page, QString());
    }
    // Gives the new fields the same zeros that a device without rules shows.
    Clear();
}

// Decides both how many tabs are visible and how many pages Check reads; a model not named here
// has one compartment.
int Alarm_Delays_Fields::Compartments(int model) {
    return model == MODEL_COMBINED || model == MODEL_BLOOD_BANK ? 2 : 1;
}

void Alarm_Delays_Fields::Set_Texts(int language) {
    using C = Alarm_Rule_Check;
    groupBox_Alarm_Delays->setTitle(Pick(TITLE, language));
    groupBox_Alarm_Delays->setAccessibleName(Pick(TITLE, language));
    tabWidget_Compartments->setTabText(0, Pick(PAGE_A, language));
    tabWidget_Compartments->setTabText(1, Pick(PAGE_B, language));
    for (Page &p : pages) {
        const auto caption = [](QLabel *l, const QString &text) { l->setText(text + ':'); };
        caption(p.label_On_Delay, C::Field_Name(C::ON_DELAY, language));
        caption(p.label_Cumulative, C::Field_Name(C::CUMULATIVE, language));
        caption(p.label_Window, C::Field_Name(C::CUMULATIVE_WINDOW, language));
        caption(p.label_Deadband, C::Field_Name(C::DEADBAND, language));
        caption(p.label_Door_Grace, C::Field_Name(C::DOOR_GRACE, language));
        caption(p.label_Startup_Grace, C::Field_Name(C::STARTUP_GRACE, language));
        caption(p.label_Repeat, C::Field_Name(C::REPEAT, language));
        caption(p.label_Escalate, C::Field_Name(C::ESCALATE, language));
        caption(p.label_Own_Limits, Pick(OWN_LIMITS, language));
    }
}

// Call this after Show when the model is a PROBE: Show ticks the own limits box from the rule
// without knowing the model, and only this method unticks it.
void Alarm_Delays_Fields::Apply_Model(int model) {
    const bool two = Compartments(model) == 2;
    // Hiding the tab keeps the values typed on it, so they are back when a model with two
    // compartments is chosen again. Check skips them meanwhile.
    tabWidget_Compartments->setTabVisible(1, two);
    if (!two)
        tabWidget_Compartments->setCurrentIndex(0);
    for (Page &p : pages) {
        p.checkBox_Own_Limits->setEnabled(model != MODEL_PROBE);
        if (model == MODEL_PROBE)
            p.checkBox_Own_Limits->setChecked(false);
    }
}

void Alarm_Delays_Fields::Show(const QVector<Alarm_Rule> &rules) {
    // Without this, a compartment that has no rule would keep the values of the device shown
    // before.
    Clear();
    for (const Alarm_Rule &r : rules) {
        // The number becomes an index into `pages`, so other values must not get past this point.
        // If two rules name the same compartment, the later one stays in the fields.
        if (r.compartment != 1 && r.compartment != 2)
            continue;
        Page &p = pages[r.compartment - 1];
        const Alarm_Delays_Form f = Alarm_Delays_Form::From_Rule(r);
        p.lineEdit_On_Delay->setText(f.on_delay_s);
        p.lineEdit_Cumulative->setText(f.cumulative_s);
        p.lineEdit_Window->setText(f.cumulative_window_s);
        p.lineEdit_Deadband->setText(f.deadband);
        p.lineEdit_Door_Grace->setText(f.door_grace_s);
        p.lineEdit_Startup_Grace->setText(f.startup_grace_s);
        p.lineEdit_Repeat->setText(f.repeat_min);
        p.lineEdit_Escalate->setText(f.escalate_min);
        p.checkBox_Own_Limits->setChecked(f.own_limits);
    }
}

// Writes the same texts that Alarm_Delays_Form::From_Rule gives for zeros, hence "0.0" for the
// deadband and "0" for the others.
void Alarm_Delays_Fields::Clear() {
    for (Page &p : pages) {
        for (QLineEdit *e :
             {p.lineEdit_On_Delay, p.lineEdit_Cumulative, p.lineEdit_Window, p.lineEdit_Door_Grace,
              p.lineEdit_Startup_Grace, p.lineEdit_Repeat, p.lineEdit_Escalate})
            e->setText("0");
        p.lineEdit_Deadband->setText("0.0");
        p.checkBox_Own_Limits->setChecked(false);
    }
}

// Takes the texts as typed, without checking them. Any number other than 2 reads the first page,
// and the form's compartment is set to match the page that was read.
Alarm_Delays_Form Alarm_Delays_Fields::Form(int compartment) const {
    const Page &p = pages[compartment == 2 ? 1 : 0];
    Alarm_Delays_Form f;
    f.compartment = compartment == 2 ? 2 : 1;
    f.on_delay_s = p.lineEdit_On_Delay->text();
    f.cumulative_s = p.lineEdit_Cumulative->text();
    f.cumulative_window_s = p.lineEdit_Window->text();
    f.deadband = p.lineEdit_Deadband->text();
    f.door_grace_s = p.lineEdit_Door_Grace->text();
    f.startup_grace_s = p.lineEdit_Startup_Grace->text();
    f.repeat_min = p.lineEdit_Repeat->text();
    f.escalate_min = p.lineEdit_Escalate->text();
    f.own_limits = p.checkBox_Own_Limits->isChecked();
    return f;
}

// Stops at the first wrong field, so compartment B is not looked at until A is right. For a model
// with one compartment only distances[0] is read.
bool Alarm_Delays_Fields::Check(QWidget *dialog, int model, qint32 deviceId, const double distances[2],
                                int language, QVector<Alarm_Rule> *rules) const {
    QVector<Alarm_Rule> checked;
    for (int c = 1; c <= Compartments(model); ++c) {
        const Alarm_Delays_Form f = Form(c);
        Alarm_Rule r;
        const Alarm_Rule_Check::Field bad = f.Check(deviceId, distances[c - 1], &r);
        if (bad != Alarm_Rule_Check::NONE) {
            // Brings the page with the wrong field to the front before the warning appears, as the
            // error may be on the tab that is not showing.
            tabWidget_Compartments->setCurrentIndex(c - 1);
            User_Prompt::Warning(dialog, Pick(TITLE, language), f.Message(bad, distances[c - 1], language),
                                 QMessageBox::Cancel);
            return false;
        }
        checked.append(r);
    }
    // Written only once every compartment has passed, so after a failure the caller's list is
    // unchanged. It replaces the list rather than adding to it.
    if (rules)
        *rules = checked;
    return true;
}
