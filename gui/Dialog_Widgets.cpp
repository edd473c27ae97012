/*
 * Builds captions and selection boxes that belong to the parent widget, which deletes them.
 */
#include "gui/Dialog_Widgets.h"

#include <QComboBox>
#include <QLabel>

QLabel *Dialog_Widgets::Caption(QWidget *parent, const char *name, int x, int y, int width, QWidget *buddy) {
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    l->setGeometry(x, y, width, 25);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setBuddy(buddy);
    return l;
}

QComboBox *Dialog_Widgets::Combo(QWidget *parent, const char *name, int x, int y) {
    auto *c = new QComboBox(parent);
    // A dialog's connectSlotsByName finds the box for its slots by this name.
    c->setObjectName(name);
    c->setGeometry(x, y, 180, 25);
    return c;
}
