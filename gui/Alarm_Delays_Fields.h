#pragma once

#include "base/Alarm_Rule.h"
#include "gui/Alarm_Delays_Form.h"

#include <QVector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QWidget;

// The "Alarm delays" section of the device dialogs: one page of fields per compartment, the
// second page only for the models with two.
class Alarm_Delays_Fields {
public:
    Alarm_Delays_Fields(QWidget *dialog, int x, int y, int width, int height);

    void Set_Texts(int language);
    // Shows compartment B's page for the models with two; own limits for every model that decides
    // its alarms itself (a PROBE's alarms come from its limits already).
    void Apply_Model(int model);
    // The rules of a device (a compartment without a rule shows zeros).
    void Show(const QVector<Alarm_Rule> &rules);
    void Clear();
    Alarm_Delays_Form Form(int compartment) const;
    // The fields of the model's compartments checked; false, after the first error's warning on
    // `dialog`, when something is wrong; otherwise one rule per compartment in `rules`.
    // `distances` holds each compartment's distance between its limits (0 when unknown).
    bool Check(QWidget *dialog, int model, qint32 deviceId, const double distances[2], int language,
               QVector<Alarm_Rule> *rules) const;

    static int Compartments(int model);

    struct Page {
        QWidget *page = nullptr;
        QLabel *label_On_Delay, *label_Cumulative, *label_Window, *label_Deadband, *label_Door_Grace,
            *label_Startup_Grace, *label_Repeat, *label_Escalate, *label_Own_Limits;
        QLineEdit *lineEdit_On_Delay, *lineEdit_Cumulative, *lineEdit_Window, *lineEdit_Deadband,
            *lineEdit_Door_Grace, *lineEdit_Startup_Grace, *lineEdit_Repeat, *lineEdit_Escalate;
        QCheckBox *checkBox_Own_Limits;
    };
    QGroupBox *groupBox_Alarm_Delays;
    QTabWidget *tabWidget_Compartments;
    Page pages[2];
};
