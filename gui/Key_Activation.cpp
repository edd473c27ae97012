/*
 * Catches three keys on one widget and runs a callback in their place.
 */
#include "gui/Key_Activation.h"

#include <QKeyEvent>

// The watched object is also the parent, so the filter is deleted with it.
Key_Activation::Key_Activation(QObject *watched, std::function<void()> a)
    : QObject(watched), act(std::move(a)) {
    watched->installEventFilter(this);
}

bool Key_Activation::eventFilter(QObject *, QEvent *event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // The keypad's Enter carries KeypadModifier, so that one is let through; Ctrl+Enter stays with
    // the widget.
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        act();
        return true;
    default:
        return false;
    }
}
