#pragma once

class QDialog;
class QWidget;

// Which window a dialog or box opened now belongs to. While a modal dialog is up (the admin
// settings, a room dialog, a question), whatever opens is its child, so the window manager keeps
// it above that dialog instead of letting the dialog drop behind the main window.
class Dialog_Parent {
public:
    // The modal dialog showing, or `requested` when none is.
    static QWidget *For(QWidget *requested);
    // Makes `dialog` a child of the modal dialog showing (keeping its window flags) before it is
    // run; nothing changes when none is showing or it already is its child.
    static void Adopt(QDialog *dialog, QWidget *requested);
};
