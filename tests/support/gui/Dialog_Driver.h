#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>

// Drives modal dialogs the way a person would, for tests that open them through the program's
// own slots and buttons.
namespace Dialog_Driver {

struct Result {
    bool shown = false;       // the dialog came up
    bool stayed_open = false; // it was still open after the action
};

// Runs `launch`, which opens a dialog of type D modally, and `act` on it once it is up (`act` may
// itself open further dialogs through another Run). A dialog still open afterwards is closed; a
// dialog of another type that comes up instead is closed after five seconds.
template <typename D> Result Run(const std::function<void()> &launch, const std::function<void(D *)> &act) {
    Result r;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *d = qobject_cast<D *>(QApplication::activeModalWidget());
        if (!d)
            return;
        poll.stop();
        r.shown = true;
        act(d);
        r.stayed_open = d->isVisible();
        if (r.stayed_open)
            d->reject();
    });
    poll.start();
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        QWidget *w = QApplication::activeModalWidget();
        if (!r.shown && w && !qobject_cast<D *>(w))
            w->close();
    });
    guard.start(5000);
    launch();
    poll.stop();
    return r;
}

// What the first question box showed and did when `key` was pressed on it, as a person's key goes:
// to the widget with the focus.
struct Question_Seen {
    bool shown = false;
    QString title, text;
    QString focused;      // text of the button that had the focus
    QStringList defaults; // texts of the default buttons
    bool closed_by_key = false;
    QMessageBox::StandardButton answer_by_key = QMessageBox::NoButton;
};

// Runs `launch`, which (perhaps through other dialogs) asks a question box, and presses `key` on
// the box once it is the active window. A box still open afterwards is closed with Escape.
inline Question_Seen Press_On_Question(Qt::Key key, const std::function<void()> &launch) {
    Question_Seen q;
    QTimer poll;
    poll.setInterval(5);
    int waited = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || q.shown || (!box->isActiveWindow() && ++waited < 200))
            return;
        q.shown = true;
        q.title = box->windowTitle();
        q.text = box->text();
        QWidget *focus = QApplication::focusWidget();
        if (auto *b = qobject_cast<QAbstractButton *>(focus))
            q.focused = b->text();
        for (QPushButton *b : box->findChildren<QPushButton *>())
            if (b->isDefault())
                q.defaults << b->text();
        QTest::keyClick(focus ? focus : box, key);
        q.closed_by_key = !box->isVisible();
        if (q.closed_by_key)
            q.answer_by_key = box->standardButton(box->clickedButton());
        else
            QTest::keyClick(box, Qt::Key_Escape);
    });
    poll.start();
    launch();
    poll.stop();
    return q;
}

// Replaces the text of an edit by typing, as a person would (input masks apply).
inline void Type_Into(QLineEdit *e, const QString &text) {
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    e->clear();
    QTest::keyClicks(e, text);
}

} // namespace Dialog_Driver
