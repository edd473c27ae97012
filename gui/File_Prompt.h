#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// Every file-name question of the program goes through here, so tests can give the answer
// without a person at the screen. The questions are Qt's own file dialogs.
class File_Prompt {
public:
    static QString Save_File_Name(QWidget *parent, const QString &caption, const QString &dir,
                                  const QString &filter);
    static QString Open_File_Name(QWidget *parent, const QString &caption, const QString &dir,
                                  const QString &filter);

    // Tests: no dialog is shown; each question takes the next queued name (empty, as Cancel, when
    // none is left).
    static void Set_Automatic(bool on);
    static void Queue_Name(const QString &name);
    // Tests: with an answerer set, it answers instead of the queue; it may run the event loop, as
    // the program's timers run while a person looks at the dialog.
    using Answerer = std::function<QString(const QString &caption, const QString &filter)>;
    static void Set_Answerer(Answerer answerer);
    static QStringList Asked(); // "caption|dir|filter" of each question, in order
    static void Clear_Asked();
};
