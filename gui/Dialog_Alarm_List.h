#pragma once

#include "base/Alarm_Log_Entry.h"
#include "gui/Alarm_List_Rows.h"

#include <QDateTime>
#include <QDialog>
#include <QPair>
#include <QVector>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;

// The alarm list: the open alarms (active or unacknowledged) on top, the history of a period and
// a device below. It shows what it is given and says what the user wants; the window fetches and
// acknowledges.
class Dialog_Alarm_List : public QDialog {
    Q_OBJECT
public:
    explicit Dialog_Alarm_List(QWidget *parent = nullptr);

    // Texts of the language; the device choice ("All devices" and each device, by ID) keeps the
    // device chosen before when it is still there.
    void Prepara(int language, const Alarm_List_Rows::Device_Names &names,
                 const QVector<QPair<qint32, QString>> &devices);
    // The rows, in the order given (Alarm_List_Rows::Open_First and History order them).
    void Show_Alarms(const QVector<Alarm_Log_Entry> &open, const QVector<Alarm_Log_Entry> &history,
                     const QDateTime &now);

    // The history's period: from the first day's midnight to the midnight after the last day.
    QDateTime From() const;
    QDateTime To() const;
    void Set_Period(const QDate &from, const QDate &to);
    // 0 for all devices.
    qint32 Device_Filter() const;
    // The open alarm selected; 0 when none.
    qint64 Selected_Open_Id() const;
    const QVector<Alarm_Log_Entry> &Open_Shown() const { return open_; }
    const QVector<Alarm_Log_Entry> &History_Shown() const { return history_; }
    bool Blink_Phase() const { return blink_phase_; }

    QLabel *label_Open;
    QTableWidget *tableWidget_Open;
    QPushButton *pushButton_Acknowledge;
    QLabel *label_History;
    QLabel *label_From;
    QDateEdit *dateEdit_From;
    QLabel *label_To;
    QDateEdit *dateEdit_To;
    QLabel *label_Device;
    QComboBox *comboBox_Device;
    QTableWidget *tableWidget_History;
    QPushButton *pushButton_Export;
    QPushButton *pushButton_Close;

public slots:
    // One step of the overview's blink: unacknowledged rows change colour.
    void Blink();

signals:
    void Filter_Changed();
    void Acknowledge_Wanted(qint64 alarmId);
    void Export_Wanted();

private:
    void Fill(QTableWidget *table, const QVector<Alarm_Log_Entry> &rows, const QDateTime &now);
    void Paint(QTableWidget *table, const QVector<Alarm_Log_Entry> &rows);
    void Update_Acknowledge();

    int language_ = 0;
    bool blink_phase_ = false;
    bool filling_ = false;
    Alarm_List_Rows::Device_Names names_;
    QVector<Alarm_Log_Entry> open_, history_;
};
