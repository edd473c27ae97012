/*
 * Shortens text to the room a label has and marks what is left out with an ellipsis. Fit_Lines
 * takes the text paragraph by paragraph, wraps each one if asked, elides lines that are too wide
 * and marks the last line when more text follows. Eliding_Label works this out from its current
 * size when it paints instead of storing it, so nothing has to be refreshed after a resize.
 */
#include "gui/Eliding_Label.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QToolTip>

namespace {
const QChar ELLIPSIS(0x2026);

QString elideLine(const QString &line, const QFontMetrics &fm, int width) {
    return fm.elidedText(line, Qt::ElideRight, width);
}

// Ends the line with "…", shortening it further when the mark does not fit after it.
QString markCut(const QString &line, const QFontMetrics &fm, int width) {
    // In a width too small for the mark itself, the line ends up as the ellipsis alone.
    QString l = line;
    while (!l.isEmpty() && fm.horizontalAdvance(l + ELLIPSIS) > width)
        l.chop(1);
    return l + ELLIPSIS;
}

// Breaks a paragraph into at most `budget` lines of `width` pixels; sets `more` when text is left.
QStringList wrapParagraph(const QString &paragraph, const QFont &font, int width, int budget, bool &more) {
    // A blank line in the text keeps its place as an empty line.
    if (paragraph.isEmpty())
        return {QString()};
    // No glyph is narrower than a pixel or two: what lies beyond this can never be shown, and a
    // hostile reply of megabytes is not laid out whole.
    const int maxChars = budget * qMax(1, width) / 2 + 2;
    // Three lines of 200 px allow 3 * 200 / 2 + 2 = 302 characters.
    const QString text = paragraph.left(maxChars);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    int used = 0;
    layout.beginLayout();
    while (lines.size() < budget) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
        used = line.textStart() + line.textLength();
    }
    layout.endLayout();
    // Compared with the whole paragraph, not the cut text, so characters dropped by the limit
    // count as left out too.
    more = used < paragraph.size();
    return lines;
}
} // namespace

QStringList Fit_Lines(const QString &text, const QFont &font, int width, int maxLines, bool wrap) {
    const QFontMetrics fm(font);
    QStringList lines;
    bool left_out = false;
    for (const QString &paragraph : text.split('\n')) {
        // With maxLines 2 and the paragraphs a, b and c, the loop stops here at c, and b gets the
        // mark.
        if (lines.size() == maxLines) {
            left_out = true;
            break;
        }
        bool more = false;
        const QStringList parts = wrap ? wrapParagraph(paragraph, font, width, maxLines - lines.size(), more)
                                       : QStringList{paragraph};
        for (const QString &p : parts)
            lines << elideLine(p, fm, width);
        if (more) {
            left_out = true;
            break;
        }
    }
    // A line elided for its width already ends with the mark and doesn't get a second.
    if (left_out && !lines.isEmpty() && !lines.last().endsWith(ELLIPSIS))
        lines.last() = markCut(lines.last(), fm, width);
    return lines;
}

Eliding_Label::Eliding_Label(QWidget *parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

Eliding_Label::Eliding_Label(const QString &text, QWidget *parent) : Eliding_Label(parent) {
    setText(text);
}

void Eliding_Label::setFloorWidth(int width) {
    floor_width = width;
    // Makes the layout ask for the size hints again, since they depend on this width.
    updateGeometry();
}

void Eliding_Label::setShrinkLimit(int width) {
    shrink_limit = width;
    updateGeometry();
}

QSize Eliding_Label::sizeHint() const {
    QSize s = QLabel::sizeHint();
    s.setWidth(qMax(s.width(), floor_width));
    return s;
}

QSize Eliding_Label::minimumSizeHint() const {
    QSize s = QLabel::minimumSizeHint();
    if (wordWrap())
        return s;
    const int whole = QLabel::sizeHint().width();
    // With a limit of 50, a text 120 px wide may shrink to 50 and one of 30 stays at 30; a larger
    // floor width overrides both.
    s.setWidth(qMax(floor_width, qMin(whole, shrink_limit)));
    return s;
}

QRect Eliding_Label::textRect() const {
    const int m = margin();
    return contentsRect().adjusted(m, m, -m, -m);
}

QString Eliding_Label::shownText() const {
    const QRect r = textRect();
    // A height of 40 px at 16 px per line gives 2 lines; a label lower than one line still gets
    // one.
    const int maxLines = wordWrap() ? qMax(1, r.height() / qMax(1, fontMetrics().lineSpacing())) : INT_MAX;
    return Fit_Lines(text(), font(), r.width(), maxLines, wordWrap()).join('\n');
}

void Eliding_Label::paintEvent(QPaintEvent *event) {
    const QString shown = shownText();
    // Wrapped text is painted below even when it fits, so its line breaks are those Fit_Lines
    // chose.
    if (!wordWrap() && shown == text()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    style()->drawItemText(&painter, textRect(), int(align), palette(), isEnabled(), shown, foregroundRole());
}

bool Eliding_Label::event(QEvent *event) {
    // A tooltip set on the label goes first: QLabel then handles the event.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        if (shownText() != text())
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}
