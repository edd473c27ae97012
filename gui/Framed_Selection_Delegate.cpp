/*
 * Has the base class paint the cell as unselected and unfocused, then adds two blue lines if it
 * was selected.
 */
#include "gui/Framed_Selection_Delegate.h"

#include <QPainter>

void Framed_Selection_Delegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const {
    QStyleOptionViewItem plain(option);
    const bool selected = plain.state & QStyle::State_Selected;
    plain.state &= ~QStyle::State_Selected;
    plain.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, plain, index);
    if (!selected)
        return;
    painter->save();
    QPen pen(QColor(0x00, 0x18, 0xB7));
    pen.setWidth(3);
    painter->setPen(pen);
    // A 3-pixel line reaches one pixel either side, so these insets keep both lines within the
    // cell's height.
    const QRect r = option.rect.adjusted(0, 1, 0, -2);
    painter->drawLine(r.topLeft(), r.topRight());
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->restore();
}
