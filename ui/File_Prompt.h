#pragma once

#include <QString>
#include <QStringList>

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
    static QStringList Asked(); // "caption|dir|filter" of each question, in order
    static void Clear_Asked();
};
