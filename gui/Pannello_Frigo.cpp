#include "gui/Pannello_Frigo.h"

#include <QGridLayout>
#include <QLabel>

namespace {
// Wider than every value of the design in all three languages ("Allarme Porta Aperta", an IPv4
// address, "-100.0 °C").
const int VALUE_SHRINK_LIMIT = 200;
} // namespace

Pannello_Frigo::Pannello_Frigo(QWidget *parent) : QWidget(parent) {
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    const Panel_View initial;
    for (int c = 0; c < Panel_View::CELL_COUNT; ++c) {
        auto *l = new Eliding_Label(this);
        l->setStyleSheet(initial.cells[c].style);
        l->setVisible(false);
        labels[c] = l;
    }
    using C = Panel_View::Cell;
    for (C c : {C::PRIMARY, C::SECONDARY}) {
        labels[c]->setAlignment(Qt::AlignCenter);
        labels[c]->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
        grid->addWidget(labels[c], 0, c == C::PRIMARY ? 0 : 1, 5, 1);
    }
    labels[C::PRIMARY]->setContentsMargins(10, 0, 15, 0);
    struct Place {
        C caption;
        int row, column;
    };
    const Place places[] = {
        {C::IP_CAPTION, 0, 2},         {C::CONNECTION_CAPTION, 0, 4}, {C::SETPOINT_A_CAPTION, 1, 2},
        {C::DOOR_A_CAPTION, 1, 4},     {C::HIGH_A_CAPTION, 2, 2},     {C::LOW_A_CAPTION, 2, 4},
        {C::SETPOINT_B_CAPTION, 3, 2}, {C::DOOR_B_CAPTION, 3, 4},     {C::HIGH_B_CAPTION, 4, 2},
        {C::LOW_B_CAPTION, 4, 4},      {C::MB_CAPTION, 4, 2}, // shares its cells with high B
    };
    for (const Place &p : places) {
        Eliding_Label *caption = labels[p.caption];
        Eliding_Label *value = labels[p.caption + 1];
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        caption->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
        // A fixed minimum width would let the grid squeeze a value below its text; a floor keeps
        // the 110 pixels and the text's own width. Only a value wider than any the device gives
        // (a mistyped address, say) may shrink, and is then shortened with "…".
        value->setFloorWidth(110);
        value->setShrinkLimit(VALUE_SHRINK_LIMIT);
        value->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        grid->addWidget(caption, p.row, p.column);
        grid->addWidget(value, p.row, p.column + 1);
    }
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(2);
}

void Pannello_Frigo::Mostra(const Panel_View &view) {
    for (int c = 0; c < Panel_View::CELL_COUNT; ++c) {
        Eliding_Label *l = labels[c];
        const Panel_View::Entry &e = view.cells[c];
        if (l->text() != e.text)
            l->setText(e.text);
        if (l->styleSheet() != e.style)
            l->setStyleSheet(e.style);
        // isHidden, not isVisible: the panel may sit on a page that is not shown.
        if (l->isHidden() == e.visible)
            l->setVisible(e.visible);
    }
}
