/*
 * Fits a caption's text into its label by choosing the font size and the left edge while the right
 * edge stays put.
 */
#include "gui/Dialog_Texts.h"

#include <QFontMetrics>
#include <QLabel>
#include <QVariant>

void Dialog_Texts::Fit_Caption(QLabel *label) {
    constexpr int kMargin = 6;
    const int right = label->property("caption_right").isValid() ? label->property("caption_right").toInt()
                                                                 : label->geometry().right();
    label->setProperty("caption_right", right);
    // Starting from the parent's font, not the label's own, gives a shorter text its full size
    // back after an earlier shrink.
    QFont font = label->parentWidget() ? label->parentWidget()->font() : label->font();
    const int room = right - kMargin;
    int width = QFontMetrics(font).horizontalAdvance(label->text()) + 4;
    while (width > room && font.pointSizeF() > 6) {
        font.setPointSizeF(font.pointSizeF() - 0.5);
        width = QFontMetrics(font).horizontalAdvance(label->text()) + 4;
    }
    label->setFont(font);
    // For a label from x 19 to 189 the room is 183 px, so a text shrunk to 183 starts at 6.
    const int left = qMax(kMargin, qMin(label->geometry().left(), right - width));
    label->setGeometry(left, label->geometry().top(), right - left + 1, label->geometry().height());
}
