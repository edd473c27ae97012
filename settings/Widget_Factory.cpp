/*
 * Creates the widgets of the settings dialogs with object name and geometry already set. The
 * parent passed in owns the result, so callers keep plain pointers and don't delete them.
 */
#include "Widget_Factory.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace Widget_Factory {

// The button comes back without a text, which the caller sets for the current language.
QPushButton *Button(QWidget *parent, const char *name, const QRect &geometry, Button_Colour colour) {
    auto *b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(geometry);
    b->setStyleSheet(Button_Style(colour));
    // Enter in an entry field must not press whichever button happens to be first.
    b->setAutoDefault(false);
    return b;
}

QLabel *Caption(QWidget *parent, const char *name, const QRect &geometry) {
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(geometry);
    l->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
    return l;
}

QLineEdit *Entry(QWidget *parent, const char *name, const QRect &geometry, QLabel *caption) {
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setGeometry(geometry);
    // A buddy ties the caption to its field for Qt's shortcuts and accessibility; pass null for a
    // field without a caption.
    if (caption)
        caption->setBuddy(e);
    return e;
}

QGroupBox *Group(QWidget *parent, const char *name, const QRect &geometry, const QString &title) {
    auto *g = new QGroupBox(title, parent);
    g->setObjectName(QLatin1String(name));
    g->setGeometry(geometry);
    return g;
}

} // namespace Widget_Factory
