#pragma once

#include "Settings_Values.h"

#include <QDialog>

// Admin settings. Lives for the whole run and is the home of settings keys 16 to 19
// (send_offline_email, daily_report, report_is_pdf, time1/2_enabled, report_time_1/2), which the
// cycle, the alarm code and the report read. `values` carries what the dialog edits of keys 1-15.
class Dialog_Settings_Admin : public QDialog, public Admin_Live_Settings {
    Q_OBJECT
public:
    explicit Dialog_Settings_Admin(QWidget *parent = nullptr);

    Settings_Values values;

signals:
    void Closed_Restart_Timer();
    void Admin_Setting_Add_Room();
    void Admin_Setting_Remove_Room();
    void Admin_Setting_Modify_Room();
    void Admin_Setting_Add_Refrigerator();
    void Admin_Setting_Remove_Refrigerator();
    void Admin_Setting_Modify_Refrigerator();
    void Save_Configuration_Admin();
    void Load_Configuration_Admin();
    void Lanch_Dialog_Test_Email();
};
