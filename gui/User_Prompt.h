#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

class QWidget;

// Every message box of the program goes through here, so tests can answer questions and read
// what would have been shown without a person at the screen.
class User_Prompt {
public:
    static void Warning(QWidget *parent, const QString &title, const QString &text,
                        QMessageBox::StandardButtons buttons = QMessageBox::Cancel);
    // The same warning, shown without waiting for the click: for boxes raised inside the cycle
    // tick, which must go on polling at an unattended site.
    // The box is returned, to be closed by its caller if need be (none in tests).
    static QMessageBox *Warning_Without_Waiting(QWidget *parent, const QString &title, const QString &text,
                                                QMessageBox::StandardButtons buttons = QMessageBox::Cancel);
    // A warning that keeps the window blocked until it is answered, opened without a loop of its
    // own (QDialog::open): a box raised inside a cycle tick lets the tick end and the cycle go on.
    static QMessageBox *Warning_Open(QWidget *parent, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons = QMessageBox::Cancel);
    static void Information(QWidget *parent, const QString &title, const QString &text,
                            QMessageBox::StandardButtons buttons = QMessageBox::Ok);
    static void Critical(QWidget *parent, const QString &title, const QString &text,
                         QMessageBox::StandardButtons buttons = QMessageBox::Ok);
    // Yes/No question without a default button: the focus starts on No, Enter answers nothing,
    // Escape answers No.
    static QMessageBox::StandardButton Question(QWidget *parent, const QString &title, const QString &text);
    // The same question with a check box under the text, unticked; `checked` says how it was left.
    static QMessageBox::StandardButton Question_With_Check(QWidget *parent, const QString &title,
                                                           const QString &text, const QString &checkText,
                                                           bool *checked);

    // Tests: boxes are not shown but recorded; questions take the queued answers (Yes when none).
    static void Set_Automatic(bool on);
    static void Queue_Answer(QMessageBox::StandardButton answer);
    // Tests: how the next question's check box is left (unticked when none is queued).
    static void Queue_Check(bool ticked);
    static QStringList Shown(); // "title|text" of each box, in order
    static void Clear_Shown();
};
