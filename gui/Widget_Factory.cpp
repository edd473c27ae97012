/*
 * Creates named dialog widgets at fixed positions and shrinks a caption's font until its text
 * fits. A new widget belongs to the parent passed in. Fit_Caption measures what is there, so the
 * caption's text and its neighbours' places and visibility must be set before it is called.
 */
#include "gui/Widget_Factory.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace Widget_Factory {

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
    // The buddy link lets a shortcut letter in the caption move the focus to the field.
    if (caption)
        caption->setBuddy(e);
    return e;
}

// The text may spread left up to the nearest visible neighbour on the same rows. A caption from 10
// to 109 with a neighbour ending at 39 starts at 40 and has 109 - 40 - 4 = 65 pixels.
void Fit_Caption(QLabel *caption) {
    QWidget *parent = caption->parentWidget();
    const QRect own = caption->geometry();
    int left = std::max(own.left(), 0);
    for (QWidget *w : parent->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        const QRect r = w->geometry();
        if (w != caption && !w->isHidden() && r.right() < own.right() && r.right() >= left &&
            r.top() <= own.bottom() && r.bottom() >= own.top())
            left = r.right() + 1;
    }
    const int room = own.right() - left - 4;
    // Starting from the parent's font, not the caption's own, lets a caption grow back when a
    // later text is shorter. Shrinking ends at 6 points even if the text is still too wide.
    QFont font = parent->font();
    while (font.pointSizeF() > 6 && QFontMetrics(font).horizontalAdvance(caption->text()) > room)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    caption->setFont(font);
}

QGroupBox *Group(QWidget *parent, const char *name, const QRect &geometry, const QString &title) {
    auto *g = new QGroupBox(title, parent);
    g->setObjectName(QLatin1String(name));
    g->setGeometry(geometry);
    return g;
}

} // namespace Widget_Factory
