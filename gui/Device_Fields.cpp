/*
 * Creates the input rows of a device dialog and moves values in and out of them. Apply_Model sets
 * which fields a model may use, Show fills them from a stored device, and Check reads them back
 * through Form and lets Device_Form judge them. The widgets are children of the dialog and are
 * deleted with it; the class holds bare pointers, so it must not be used after the dialog is gone.
 */
#include "gui/Device_Fields.h"

#include "gui/Dialog_Texts.h"
#include "gui/Dialog_Widgets.h"

#include "gui/User_Prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QLabel>
#include <QLineEdit>

namespace {
QLabel *caption(QWidget *parent, const char *name, int x, int y, QWidget *buddy) {
    return Dialog_Widgets::Caption(parent, name, x, y, 171, buddy);
}

QLineEdit *edit(QWidget *parent, const char *name, int y, int width) {
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setGeometry(200, y, width, 25);
    return e;
}
} // namespace

Device_Fields::Device_Fields(QWidget *dialog, int top) {
    // In each row the field is created before its caption, because the caption is handed the field
    // as its buddy.
    lineEdit_Nome_Frigo = edit(dialog, "lineEdit_Nome_Frigo", top, 180);
    label_set_Name = caption(dialog, "label_set_Name", 19, top, lineEdit_Nome_Frigo);
    lineEdit_DescrizioneFrigo = edit(dialog, "lineEdit_DescrizioneFrigo", top + 40, 180);
    label_description = caption(dialog, "label_description", 19, top + 40, lineEdit_DescrizioneFrigo);
    lineEdit_IP_Adress = edit(dialog, "lineEdit_IP_Adress", top + 80, 180);
    lineEdit_IP_Adress->setInputMask("000.000.000.000");
    label_set_IP_Address = caption(dialog, "label_set_IP_Address", 19, top + 80, lineEdit_IP_Adress);
    lineEdit_MB_Adress = edit(dialog, "lineEdit_MB_Adress", top + 120, 181);
    label_Set_MB_Adress = caption(dialog, "label_Set_MB_Adress", 19, top + 120, lineEdit_MB_Adress);
    lineEdit_High_limit_Probe = edit(dialog, "lineEdit_High_limit_Probe", top + 160, 181);
    label_High_Limit_Probe =
        caption(dialog, "label_High_Limit_Probe", 20, top + 160, lineEdit_High_limit_Probe);
    lineEdit_Low_Limit_Probe = edit(dialog, "lineEdit_Low_Limit_Probe", top + 200, 181);
    label_Low_limit_Probe = caption(dialog, "label_Low_limit_Probe", 20, top + 200, lineEdit_Low_Limit_Probe);
    checkBox_Door_Alarm = new QCheckBox(dialog);
    checkBox_Door_Alarm->setObjectName("checkBox_Door_Alarm");
    checkBox_Door_Alarm->setGeometry(200, top + 230, 31, 40);
    label_Door_Alarm = caption(dialog, "label_Door_Alarm", 20, top + 238, checkBox_Door_Alarm);
}

// Unused fields are emptied as well as disabled, since Form reads disabled fields too and would
// pass on values left from another model.
void Device_Fields::Apply_Model(int model) {
    const bool rtu = model == MODEL_RTU;
    lineEdit_MB_Adress->setEnabled(rtu);
    if (!rtu)
        lineEdit_MB_Adress->clear();
    const bool probe = model == MODEL_PROBE;
    lineEdit_High_limit_Probe->setEnabled(probe);
    lineEdit_Low_Limit_Probe->setEnabled(probe);
    if (!probe) {
        lineEdit_High_limit_Probe->clear();
        lineEdit_Low_Limit_Probe->clear();
    }
    checkBox_Door_Alarm->setEnabled(!probe);
    // Overwrites the tick on every call, so a stored door setting has to be put in afterwards.
    checkBox_Door_Alarm->setChecked(!probe);
}

void Device_Fields::Show(const Device_Entry &d) {
    lineEdit_Nome_Frigo->setText(d.name);
    lineEdit_DescrizioneFrigo->setText(d.description);
    lineEdit_IP_Adress->setText(d.ip_address);
    // Must come before the model's own values are filled in: it empties the fields the model does
    // not use and resets the door tick.
    Apply_Model(d.model);
    if (d.model == MODEL_RTU)
        lineEdit_MB_Adress->setText(QString::asprintf("%i", d.mb_address));
    if (d.model == MODEL_PROBE) {
        // One decimal is shown, so a limit of 4.26 appears as 4.3, and that text is what Form
        // reads back.
        lineEdit_High_limit_Probe->setText(QString::asprintf("%.1f", static_cast<double>(d.high_limit)));
        lineEdit_Low_Limit_Probe->setText(QString::asprintf("%.1f", static_cast<double>(d.low_limit)));
    } else {
        // Replaces the tick that Apply_Model has just set by default.
        checkBox_Door_Alarm->setChecked(d.door_alarm);
    }
}

// Empties the texts only; the enabled states and the door tick stay as they are until Apply_Model
// or Show sets them.
void Device_Fields::Clear() {
    lineEdit_Nome_Frigo->clear();
    lineEdit_DescrizioneFrigo->clear();
    lineEdit_IP_Adress->clear();
    lineEdit_MB_Adress->clear();
    lineEdit_High_limit_Probe->clear();
    lineEdit_Low_Limit_Probe->clear();
}

// Copies the texts as typed, without trimming or converting; that is left to Device_Form. The
// model comes from the caller because none of these fields holds it.
Device_Form Device_Fields::Form(int model) const {
    Device_Form f;
    f.model = model;
    f.name = lineEdit_Nome_Frigo->text();
    f.description = lineEdit_DescrizioneFrigo->text();
    f.ip_address = lineEdit_IP_Adress->text();
    f.mb_address = lineEdit_MB_Adress->text();
    f.high_limit = lineEdit_High_limit_Probe->text();
    f.low_limit = lineEdit_Low_Limit_Probe->text();
    f.door_alarm = checkBox_Door_Alarm->isChecked();
    return f;
}

void Device_Fields::Set_Captions(const QString &name, const QString &description, const QString &ip,
                                 const QString &mb, const QString &high, const QString &low,
                                 const QString &door) {
    label_set_Name->setText(name);
    label_description->setText(description);
    label_set_IP_Address->setText(ip);
    label_Set_MB_Adress->setText(mb);
    label_High_Limit_Probe->setText(high);
    label_Low_limit_Probe->setText(low);
    label_Door_Alarm->setText(door);
    // Each caption is fitted anew once its new text is in place.
    for (QLabel *l : {label_set_Name, label_description, label_set_IP_Address, label_Set_MB_Adress,
                      label_High_Limit_Probe, label_Low_limit_Probe, label_Door_Alarm})
        Dialog_Texts::Fit_Caption(l);
}

bool Device_Fields::Check(QWidget *dialog, int model, Device_Form::Dialog kind, int language,
                          Device_Entry *checked) const {
    // Device_Form::Check writes to `checked` only on success, so after a false return the caller's
    // entry is unchanged.
    const Device_Form::Error error = Form(model).Check(checked);
    if (error == Device_Form::NONE)
        return true;
    if (error == Device_Form::NAME_EMPTY || error == Device_Form::DESCRIPTION_EMPTY ||
        error == Device_Form::IP_INVALID)
        qDebug().noquote() << "Description_Refrigerator.trimmed().isEmpty()    ";
    // Only the first error is reported, so several mistakes show up one after another over
    // repeated attempts.
    User_Prompt::Warning(dialog, Device_Form::Title(kind, language),
                         Device_Form::Message(error, kind, language), QMessageBox::Cancel);
    return false;
}

// Appends to whatever `combo` already holds. The returned pointer leads into `devices` and is
// valid only while that vector is neither changed nor destroyed.
const Device_Entry *Device_Fields::Fill_Room_Devices(QComboBox *combo, const QVector<Device_Entry> &devices,
                                                     int roomId) {
    const Device_Entry *first = nullptr;
    for (const Device_Entry &d : devices) {
        if (d.room_id != roomId)
            continue;
        // A combo position counts the room's devices, not the vector's: for devices in rooms 1, 2,
        // 1 and roomId 1, an empty combo gets entries 0 and 1 from positions 0 and 2.
        combo->addItem(d.name);
        if (!first)
            first = &d;
    }
    return first;
}
