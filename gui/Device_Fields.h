#pragma once

#include "base/Device_Entry.h"
#include "gui/Device_Form.h"

#include <QVector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

// The rows that the add and the modify device dialogs share: name, description, IP address,
// MB address, the two probe limits and the door alarm, each with its caption.
class Device_Fields {
public:
    // Rows from the name row at y = top down, 40 pixels apart.
    Device_Fields(QWidget *dialog, int top);

    // Enables the fields the model uses and empties the others: the MB address for an RTU, the
    // limits for a PROBE (which has no door alarm; any other model starts with it ticked).
    void Apply_Model(int model);
    // The device's values in the fields its model uses.
    void Show(const Device_Entry &device);
    void Clear();
    Device_Form Form(int model) const;
    // The fields checked for `model`: false, after the first error's warning on `dialog`, when
    // something is wrong; otherwise the values to store in `checked`.
    bool Check(QWidget *dialog, int model, Device_Form::Dialog kind, int language,
               Device_Entry *checked) const;
    // Lists the devices of one room in `combo`; the first of them, or null when the room has none.
    static const Device_Entry *Fill_Room_Devices(QComboBox *combo, const QVector<Device_Entry> &devices,
                                                 int roomId);
    void Set_Captions(const QString &name, const QString &description, const QString &ip, const QString &mb,
                      const QString &high, const QString &low, const QString &door);

    QLabel *label_set_Name;
    QLineEdit *lineEdit_Nome_Frigo;
    QLabel *label_description;
    QLineEdit *lineEdit_DescrizioneFrigo;
    QLabel *label_set_IP_Address;
    QLineEdit *lineEdit_IP_Adress;
    QLabel *label_Set_MB_Adress;
    QLineEdit *lineEdit_MB_Adress;
    QLabel *label_High_Limit_Probe;
    QLineEdit *lineEdit_High_limit_Probe;
    QLabel *label_Low_limit_Probe;
    QLineEdit *lineEdit_Low_Limit_Probe;
    QLabel *label_Door_Alarm;
    QCheckBox *checkBox_Door_Alarm;
};

// A device dialog's result members from checked values.
template <typename Dialog> void Take_Checked_Device(Dialog &d, const Device_Entry &checked) {
    d.Nome_Refrigerator = checked.name;
    d.Description_Refrigerator = checked.description;
    d.IP_Address = checked.ip_address;
    d.MB_Address = checked.mb_address;
    d.High_Limit = checked.high_limit;
    d.Low_Limit = checked.low_limit;
    d.Door_Alarm = checked.door_alarm;
}
