/*
 * Chooses the owner window for dialogs and moves existing ones under it.
 */
#include "gui/Dialog_Parent.h"

#include <QApplication>
#include <QDialog>

QWidget *Dialog_Parent::For(QWidget *requested) {
    QWidget *modal = QApplication::activeModalWidget();
    return modal && modal->isVisible() ? modal : requested;
}

void Dialog_Parent::Adopt(QDialog *dialog, QWidget *requested) {
    QWidget *owner = For(requested);
    if (!dialog || !owner || owner == dialog || dialog->parentWidget() == owner)
        return;
    // Passing the flags keeps it a window; setParent alone would embed it.
    dialog->setParent(owner, dialog->windowFlags());
}
