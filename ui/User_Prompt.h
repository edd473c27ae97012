#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// Every message box and save dialog of the program goes through here, so tests can answer
// questions, choose file names and read what would have been shown without a person at the screen.
class User_Prompt {
public:
    static void Warning(QWidget *parent, const QString &title, const QString &text,
                        QMessageBox::StandardButtons buttons = QMessageBox::Cancel);
    // The same warning, shown without waiting for the click: for boxes raised inside the cycle
    // tick, which must go on polling at an unattended site.
    static void Warning_Without_Waiting(QWidget *parent, const QString &title, const QString &text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Cancel);
    static void Information(QWidget *parent, const QString &title, const QString &text,
                            QMessageBox::StandardButtons buttons = QMessageBox::Ok);
    static void Critical(QWidget *parent, const QString &title, const QString &text,
                         QMessageBox::StandardButtons buttons = QMessageBox::Ok);
    // Yes/No question without a default button.
    static QMessageBox::StandardButton Question(QWidget *parent, const QString &title, const QString &text);

    // Save-file dialog without a start directory; an empty text when cancelled.
    static QString Save_File_Name(QWidget *parent, const QString &caption, const QString &filter);

    // Tests: boxes are not shown but recorded; questions take the queued answers (Yes when none);
    // save dialogs take the queued names (cancelled when none), or ask the file answerer when one
    // is set, which may run the event loop as a person at the dialog would let it run.
    static void Set_Automatic(bool on);
    static void Queue_Answer(QMessageBox::StandardButton answer);
    static void Queue_File_Name(const QString &name);
    using File_Answerer = std::function<QString(const QString &caption, const QString &filter)>;
    static void Set_File_Answerer(File_Answerer answerer);
    static QStringList File_Dialogs(); // "caption|filter" of each save dialog, in order
    static QStringList Shown();        // "title|text" of each box, in order
    static void Clear_Shown();         // the boxes and the save dialogs
};
