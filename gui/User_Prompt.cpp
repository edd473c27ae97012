#include "gui/User_Prompt.h"

#include <QQueue>

namespace {
bool automatic = false;
QQueue<QMessageBox::StandardButton> answers;
QStringList shown;

void record(const QString &title, const QString &text) {
    shown.append(title + "|" + text);
}
} // namespace

void User_Prompt::Warning(QWidget *parent, const QString &title, const QString &text,
                          QMessageBox::StandardButtons buttons) {
    record(title, text);
    if (!automatic)
        QMessageBox::warning(parent, title, text, buttons);
}

QMessageBox *User_Prompt::Warning_Without_Waiting(QWidget *parent, const QString &title, const QString &text,
                                                  QMessageBox::StandardButtons buttons) {
    record(title, text);
    if (automatic)
        return nullptr;
    auto *box = new QMessageBox(QMessageBox::Warning, title, text, buttons, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
    return box;
}

void User_Prompt::Information(QWidget *parent, const QString &title, const QString &text,
                              QMessageBox::StandardButtons buttons) {
    record(title, text);
    if (!automatic)
        QMessageBox::information(parent, title, text, buttons);
}

void User_Prompt::Critical(QWidget *parent, const QString &title, const QString &text,
                           QMessageBox::StandardButtons buttons) {
    record(title, text);
    if (!automatic)
        QMessageBox::critical(parent, title, text, buttons);
}

QMessageBox::StandardButton User_Prompt::Question(QWidget *parent, const QString &title,
                                                  const QString &text) {
    record(title, text);
    if (automatic)
        return answers.isEmpty() ? QMessageBox::Yes : answers.dequeue();
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::NoButton);
}

void User_Prompt::Set_Automatic(bool on) {
    automatic = on;
}
void User_Prompt::Queue_Answer(QMessageBox::StandardButton answer) {
    answers.enqueue(answer);
}
QStringList User_Prompt::Shown() {
    return shown;
}
void User_Prompt::Clear_Shown() {
    shown.clear();
}
