#pragma once

#include "supervision/Publishing_Form.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The "Publishing" settings of the admin settings: where the site publishes its readings, alarms
// and audit records, and how long the outbox keeps what the broker has not taken. OK checks the
// fields (the first error is shown in the dialog) and accepts only a form that passes.
class Dialog_Publishing : public QDialog {
    Q_OBJECT
public:
    explicit Dialog_Publishing(QWidget *parent = nullptr);
    void Prepare(const Publishing_Form &form, const QString &siteName, int language);
    // The fields as typed.
    Publishing_Form Form() const;

    QGroupBox *groupBox_Publishing = nullptr;
    QCheckBox *checkBox_Publishing_Enabled = nullptr;
    QLabel *label_Broker_Host = nullptr;
    QLineEdit *lineEdit_Broker_Host = nullptr;
    QLabel *label_Broker_Port = nullptr;
    QLineEdit *lineEdit_Broker_Port = nullptr;
    QCheckBox *checkBox_Broker_TLS = nullptr;
    QLabel *label_CA_File = nullptr;
    QLineEdit *lineEdit_CA_File = nullptr;
    QLabel *label_Broker_User = nullptr;
    QLineEdit *lineEdit_Broker_User = nullptr;
    QLabel *label_Broker_Password = nullptr;
    QLineEdit *lineEdit_Broker_Password = nullptr;
    QLabel *label_Site_Id = nullptr;
    QLineEdit *lineEdit_Site_Id = nullptr;
    QLabel *label_Topic_Prefix = nullptr;
    QLineEdit *lineEdit_Topic_Prefix = nullptr;
    QLabel *label_Outbox_Days = nullptr;
    QLineEdit *lineEdit_Outbox_Days = nullptr;
    QLabel *label_Publishing_Error = nullptr;
    QPushButton *pushButton_Publishing_OK = nullptr;
    QPushButton *pushButton_Publishing_Cancel = nullptr;

private:
    void Ok_Clicked();
    QString site_name;
    int language = 0;
};
