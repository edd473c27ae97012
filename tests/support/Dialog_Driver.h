#pragma once

#include <QApplication>
#include <QLineEdit>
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

// Replaces the text of an edit by typing, as a person would (input masks apply).
inline void Type_Into(QLineEdit *e, const QString &text) {
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    e->clear();
    QTest::keyClicks(e, text);
}

} // namespace Dialog_Driver
