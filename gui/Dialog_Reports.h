#pragma once

#include "supervision/Excursion_Report.h"

#include <QDialog>
#include <QPair>
#include <QVector>

#include <atomic>

class QComboBox;
class QDateEdit;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QThread;

// "Reports": the excursion and MKT report of a day, a week, a month or chosen dates, for every
// device or those chosen, as PDF or CSV. The report is made on a thread of its own with its own
// database connection, so the window and the supervision go on; Cancel stops it.
class Dialog_Reports : public QDialog {
    Q_OBJECT
public:
    explicit Dialog_Reports(QWidget *parent = nullptr);
    ~Dialog_Reports() override;

    // Before each use: the devices (ID, name), the database, who prints and the language.
    void Prepare(const QVector<QPair<int, QString>> &devices, const QString &databasePath,
                 const QString &printedBy, int language);
    // The request as the controls make it (the file not yet asked).
    Excursion_Report::Request Request() const;
    bool Running() const { return thread != nullptr; }

    QComboBox *comboBox_Period = nullptr;
    QDateEdit *dateEdit_From = nullptr;
    QDateEdit *dateEdit_To = nullptr;
    QRadioButton *radioButton_All = nullptr;
    QRadioButton *radioButton_Chosen = nullptr;
    QListWidget *listWidget_Devices = nullptr;
    QComboBox *comboBox_Format = nullptr;
    QProgressBar *progressBar_Report = nullptr;
    QLabel *label_Status = nullptr;
    QPushButton *pushButton_Create = nullptr;
    QPushButton *pushButton_Cancel = nullptr;
    QPushButton *pushButton_Close = nullptr;

signals:
    // The report ended: written (with its file), cancelled or failed (with why).
    void Report_Ended(Excursion_Report::Outcome outcome, const QString &text);

protected:
    void reject() override;

private slots:
    void on_pushButton_Create_clicked();
    void on_pushButton_Cancel_clicked();

private:
    void Period_Changed();
    void Set_Texts();
    // Takes in the outcome of run `run` once its thread has ended.
    void Finished(int run);

    QString database_path, printed_by;
    int language = 0;
    QLabel *label_Period = nullptr, *label_From = nullptr, *label_To = nullptr, *label_Devices = nullptr,
           *label_Format = nullptr;
    QThread *thread = nullptr;
    std::atomic<bool> cancel{false};
    int runs = 0;
    // Written by the thread, read after it ended.
    Excursion_Report::Outcome outcome = Excursion_Report::Outcome::Failed;
    QString outcome_text;
};
