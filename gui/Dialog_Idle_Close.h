#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

class QAbstractButton;
class QDialog;
class QMessageBox;

// Monitoring waits while a settings dialog is open. One left without input closes itself as its
// Close button would, after a warning a minute before, so that polling resumes: any key, click,
// mouse movement or wheel in the dialog or in a window opened from it starts the time again.
class Dialog_Idle_Close : public QObject {
    Q_OBJECT
public:
    static constexpr int kIdleLimitMs = 10 * 60 * 1000;
    static constexpr int kWarningBeforeMs = 60 * 1000;
    // Tests shorten these.
    static int Idle_Limit_Ms;
    static int Warning_Before_Ms;

    // `language` gives the warning's language when it is shown.
    Dialog_Idle_Close(QDialog *dialog, QAbstractButton *closeButton, std::function<int()> language);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Restart();
    void Stop();
    void Warn();
    void Close_Now();

    QDialog *dialog;
    QPointer<QAbstractButton> close_button;
    std::function<int()> language;
    QTimer warning_timer;
    QTimer close_timer;
    QPointer<QMessageBox> warning;
    bool watching = false;
};
