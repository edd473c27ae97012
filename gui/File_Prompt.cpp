/*
 * Notes each file question and then gets its answer, either from Qt's own dialog or, in automatic
 * mode, from answer(). The mode, queue, answerer and log are shared by the whole process and last
 * until changed.
 */
#include "gui/File_Prompt.h"

#include "gui/Dialog_Parent.h"

#include <QFileDialog>
#include <QQueue>

namespace {
bool automatic = false;
QQueue<QString> names;
QStringList asked;
File_Prompt::Answerer answerer;

// While an answerer is set, the queue is left untouched.
QString answer(const QString &caption, const QString &filter) {
    if (answerer)
        return answerer(caption, filter);
    return names.isEmpty() ? QString() : names.dequeue();
}
} // namespace

QString File_Prompt::Save_File_Name(QWidget *parent, const QString &caption, const QString &dir,
                                    const QString &filter) {
    // Noted before the answer is sought, so a question is already in the log while its dialog or
    // answerer runs.
    asked.append(caption + "|" + dir + "|" + filter);
    if (automatic)
        return answer(caption, filter);
    return QFileDialog::getSaveFileName(Dialog_Parent::For(parent), caption, dir, filter);
}

QString File_Prompt::Open_File_Name(QWidget *parent, const QString &caption, const QString &dir,
                                    const QString &filter) {
    asked.append(caption + "|" + dir + "|" + filter);
    if (automatic)
        return answer(caption, filter);
    return QFileDialog::getOpenFileName(Dialog_Parent::For(parent), caption, dir, filter);
}

void File_Prompt::Set_Automatic(bool on) {
    automatic = on;
}
void File_Prompt::Queue_Name(const QString &name) {
    names.enqueue(name);
}
void File_Prompt::Set_Answerer(Answerer a) {
    // An empty Answerer brings the queue back into use.
    answerer = std::move(a);
}
QStringList File_Prompt::Asked() {
    return asked;
}
void File_Prompt::Clear_Asked() {
    asked.clear();
}
