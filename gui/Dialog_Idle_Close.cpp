/*
 * Runs two single-shot timers while the dialog is visible, one for the warning and one for the
 * closing. Showing the dialog starts them, input restarts them and hiding it stops them. The event
 * filter sits on the dialog permanently, but on the application just while watching.
 */
#include "gui/Dialog_Idle_Close.h"

#include "gui/User_Prompt.h"
#include "gui/Window_Texts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDebug>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>

int Dialog_Idle_Close::Idle_Limit_Ms = Dialog_Idle_Close::kIdleLimitMs;
int Dialog_Idle_Close::Warning_Before_Ms = Dialog_Idle_Close::kWarningBeforeMs;

// The dialog becomes the parent and so deletes this object with itself; the button is tracked by a
// QPointer that turns null if it goes first.
Dialog_Idle_Close::Dialog_Idle_Close(QDialog *d, QAbstractButton *closeButton, std::function<int()> lang)
    : QObject(d), dialog(d), close_button(closeButton), language(std::move(lang)) {
    warning_timer.setSingleShot(true);
    close_timer.setSingleShot(true);
    connect(&warning_timer, &QTimer::timeout, this, &Dialog_Idle_Close::Warn);
    connect(&close_timer, &QTimer::timeout, this, &Dialog_Idle_Close::Close_Now);
    dialog->installEventFilter(this);
}

bool Dialog_Idle_Close::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::Show:
        // Once the application is filtered, Show events of other windows arrive here too, hence
        // the check on `watched`.
        if (watched == dialog && !watching) {
            watching = true;
            qApp->installEventFilter(this); // input to the windows opened from the dialog counts too
            Restart();
        }
        break;
    case QEvent::Hide:
        if (watched == dialog && watching)
            Stop();
        break;
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
        if (watching && watched->isWidgetType())
            Restart();
        break;
    default:
        break;
    }
    // Events are just observed; returning true would swallow the input.
    return false;
}

void Dialog_Idle_Close::Restart() {
    const int limit = qMax(1, Idle_Limit_Ms);
    close_timer.start(limit);
    // With the defaults the warning comes after 540000 ms and the closing after 600000. A warning
    // time longer than the limit gives 0, so the warning comes at once.
    warning_timer.start(qMax(0, limit - Warning_Before_Ms));
}

void Dialog_Idle_Close::Stop() {
    watching = false;
    qApp->removeEventFilter(this);
    warning_timer.stop();
    close_timer.stop();
    if (warning)
        warning->close();
}

void Dialog_Idle_Close::Warn() {
    if (!dialog->isVisible())
        return;
    const int l = language ? language() : 0;
    if (warning)
        warning->close();
    warning =
        User_Prompt::Warning_Without_Waiting(dialog, Window_Texts::Pick(Window_Texts::IDLE_TITLE, l),
                                             Window_Texts::Pick(Window_Texts::IDLE_TEXT, l), QMessageBox::Ok);
}

void Dialog_Idle_Close::Close_Now() {
    if (!dialog->isVisible())
        return;
    qDebug().noquote() << "No input for" << Idle_Limit_Ms / 1000 << "s: closing" << dialog->objectName();
    // Windows opened from the dialog go first, the innermost first, each as Escape would.
    for (int guard = 0; guard < 10; ++guard) {
        QWidget *top = QApplication::activeModalWidget();
        if (!top || top == dialog || !top->isVisible())
            break;
        if (auto *d = qobject_cast<QDialog *>(top))
            d->reject();
        else
            top->close();
    }
    // Clicking runs whatever the dialog does on its Close button; reject() serves when that button
    // is gone, hidden or disabled.
    if (close_button && close_button->isVisible() && close_button->isEnabled())
        close_button->click();
    else
        dialog->reject();
}
