#pragma once

#include <QStyledItemDelegate>

// Draws a selected cell in its own colours with a frame above and below, so a row's colour keeps
// saying what it says (an alarm's state) while it is the chosen one.
class Framed_Selection_Delegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};
