/*
 * Shows message boxes, or in automatic mode only records them and takes the answers from queues.
 * Each call records its title and text first, whatever the mode, and then checks the flag before a
 * box is made. The flag, the queues and the record are shared by the whole program, so what one
 * test leaves behind reaches the next. The two warnings that return a box come back while it is
 * still open; the other calls wait for the user.
 */
#include "gui/User_Prompt.h"

#include "gui/Dialog_Parent.h"

#include <QCheckBox>
#include <QPushButton>
#include <QQueue>

namespace {
bool automatic = false;
// Answers and check states are queued apart, first in, first out. Neither Set_Automatic nor
// Clear_Shown empties them.
QQueue<QMessageBox::StandardButton> answers;
QQueue<bool> checks;
QStringList shown;

void record(const QString &title, const QString &text) {
    shown.append(title + "|" + text);
}

// A warning box that deletes itself once closed, not yet shown; none when the tests answer.
QMessageBox *warningBox(QWidget *parent, const QString &title, const QString &text,
                        QMessageBox::StandardButtons buttons) {
    record(title, text);
    if (automatic)
        return nullptr;
    auto *box = new QMessageBox(QMessageBox::Warning, title, text, buttons, Dialog_Parent::For(parent));
    // The calls using this box return at once, so it has to free itself. A caller that keeps the
    // pointer must expect it to dangle after closing, unless it holds it in a QPointer.
    box->setAttribute(Qt::WA_DeleteOnClose);
    return box;
}
} // namespace

void User_Prompt::Warning(QWidget *parent, const QString &title, const QString &text,
                          QMessageBox::StandardButtons buttons) {
    record(title, text);
    if (!automatic)
        QMessageBox::warning(Dialog_Parent::For(parent), title, text, buttons);
}

QMessageBox *User_Prompt::Warning_Without_Waiting(QWidget *parent, const QString &title, const QString &text,
                                                  QMessageBox::StandardButtons buttons) {
    QMessageBox *box = warningBox(parent, title, text, buttons);
    if (box)
        box->show();
    return box;
}

QMessageBox *User_Prompt::Warning_Open(QWidget *parent, const QString &title, const QString &text,
                                       QMessageBox::StandardButtons buttons) {
    QMessageBox *box = warningBox(parent, title, text, buttons);
    if (box)
        box->open();
    return box;
}

void User_Prompt::Information(QWidget *parent, const QString &title, const QString &text,
                              QMessageBox::StandardButtons buttons) {
    record(title, text);
    if (!automatic)
        QMessageBox::information(Dialog_Parent::For(parent), title, text, buttons);
}

void User_Prompt::Critical(QWidget *parent, const QString &title, const QString &text,
                           QMessageBox::StandardButtons buttons) {
    record(title, text);
    if (!automatic)
        QMessageBox::critical(Dialog_Parent::For(parent), title, text, buttons);
}

QMessageBox::StandardButton User_Prompt::Question(QWidget *parent, const QString &title,
                                                  const QString &text) {
    // The null pointer is what leaves the check box out.
    return Question_With_Check(parent, title, text, QString(), nullptr);
}

QMessageBox::StandardButton User_Prompt::Question_With_Check(QWidget *parent, const QString &title,
                                                             const QString &text, const QString &checkText,
                                                             bool *checked) {
    record(title, text);
    if (automatic) {
        // Each question takes one state, with or without a check box. With true and false queued,
        // the first question is ticked, the second not, and a third finds the queue empty and is
        // unticked.
        const bool ticked = !checks.isEmpty() && checks.dequeue();
        if (checked)
            *checked = ticked;
        return answers.isEmpty() ? QMessageBox::Yes : answers.dequeue();
    }
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                    Dialog_Parent::For(parent));
    auto *check = checked ? new QCheckBox(checkText) : nullptr;
    if (check) {
        check->setObjectName("checkBox_Question");
        // The message box takes ownership, so the check box must be read before this function
        // returns.
        box.setCheckBox(check);
    }
    // Left to itself Qt makes Yes the default, so Enter would delete or replace. No button is
    // default, the focus starts on No and Escape answers No.
    for (QAbstractButton *b : box.buttons()) {
        if (auto *push = qobject_cast<QPushButton *>(b)) {
            // Clearing the default alone is not enough: an auto-default button becomes the default
            // when it gets the focus, as No does below.
            push->setAutoDefault(false);
            push->setDefault(false);
        }
    }
    box.setEscapeButton(QMessageBox::No);
    box.button(QMessageBox::No)->setFocus();
    box.exec();
    // The check box exists exactly when this pointer is given.
    if (checked)
        *checked = check->isChecked();
    // Only a click on Yes counts as Yes; any other way of closing the box is a No.
    return box.clickedButton() == box.button(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::No;
}

void User_Prompt::Set_Automatic(bool on) {
    automatic = on;
}
void User_Prompt::Queue_Answer(QMessageBox::StandardButton answer) {
    answers.enqueue(answer);
}
void User_Prompt::Queue_Check(bool ticked) {
    checks.enqueue(ticked);
}
// Returned by value, so a list taken earlier survives Clear_Shown.
QStringList User_Prompt::Shown() {
    return shown;
}
void User_Prompt::Clear_Shown() {
    shown.clear();
}
