/*
 * Answers save and open questions from one shared queue in automatic mode, otherwise with Qt's
 * dialogs, logging each question first. Names and log are process-wide and outlast a mode switch.
 */
#include "File_Prompt.h"

#include <QFileDialog>
#include <QQueue>

namespace {
bool automatic = false;
QQueue<QString> names;
QStringList asked;

// The null string matches what Qt's dialogs return on Cancel; dequeue must not run on an empty
// queue.
QString queued() {
    return names.isEmpty() ? QString() : names.dequeue();
}
} // namespace

QString File_Prompt::Save_File_Name(QWidget *parent, const QString &caption, const QString &dir,
                                    const QString &filter) {
    asked.append(caption + "|" + dir + "|" + filter);
    if (automatic)
        return queued();
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString File_Prompt::Open_File_Name(QWidget *parent, const QString &caption, const QString &dir,
                                    const QString &filter) {
    asked.append(caption + "|" + dir + "|" + filter);
    if (automatic)
        return queued();
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

void File_Prompt::Set_Automatic(bool on) {
    automatic = on;
}
void File_Prompt::Queue_Name(const QString &name) {
    names.enqueue(name);
}
QStringList File_Prompt::Asked() {
    return asked;
}
// Queued names stay, so a leftover one answers the next automatic question.
void File_Prompt::Clear_Asked() {
    asked.clear();
}
