#pragma once

#include "base/Audit_Entry.h"

#include <QDialog>
#include <QVector>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;
class Supervisor;

// The audit trail for reading: filtered by period, operator and action, exported as CSV and
// printed as a PDF. It only reads.
class Dialog_Audit_Trail : public QDialog {
    Q_OBJECT
public:
    Dialog_Audit_Trail(Supervisor &supervisor, QWidget *parent = nullptr);

    // Fills the operator and action lists and shows the rows of the period (the last 30 days).
    void Prepare(int language);
    const QVector<Audit_Row> &Shown_Rows() const { return rows; }

    QDateEdit *dateEdit_From = nullptr;
    QDateEdit *dateEdit_To = nullptr; // the last day shown, included
    QComboBox *comboBox_Who = nullptr;
    QComboBox *comboBox_Action = nullptr;
    QTableWidget *tableWidget_Audit = nullptr;
    QPushButton *pushButton_Export_CSV = nullptr;
    QPushButton *pushButton_Print_PDF = nullptr;
    QPushButton *pushButton_Close = nullptr;

public slots:
    void Refresh();
    void Export_Csv();
    void Print_Pdf();

private:
    QString Period_Text() const;

    Supervisor &sup;
    int language = 0;
    QVector<Audit_Row> rows;
    QLabel *label_From = nullptr;
    QLabel *label_To = nullptr;
    QLabel *label_Who = nullptr;
    QLabel *label_Action = nullptr;
    QLabel *label_Count = nullptr;
};
