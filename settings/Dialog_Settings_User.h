#pragma once

#include <QDialog>
#include <QString>

// User settings (site name, language, sound). Its widgets come with the settings dialogs; for now
// it carries the values that Dialog_Settings_User_Accepted stores.
class Dialog_Settings_User : public QDialog {
    Q_OBJECT
public:
    explicit Dialog_Settings_User(QWidget *parent = nullptr);

    QString nome_centrale;
    int language_index = 0;
    int sound_active = 1;

signals:
    void Go_to_Admin_Settings();
    void Closed_Restart_Timer();
};
