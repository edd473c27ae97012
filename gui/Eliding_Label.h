#pragma once

#include <QLabel>
#include <QStringList>
#include <climits>

class QFont;

// A label for texts that come from users, devices or servers. It always shows plain text (a name
// or a server reply is never read as markup), and a text wider than the room the layout can give
// is drawn shortened with "…", never cut. text() stays the whole text; the whole text is also the
// tooltip while it is shortened.
class Eliding_Label : public QLabel {
    Q_OBJECT
public:
    explicit Eliding_Label(QWidget *parent = nullptr);
    explicit Eliding_Label(const QString &text, QWidget *parent = nullptr);

    // The label is never narrower than this, whatever its text.
    void setFloorWidth(int width);
    // Texts up to this width are always shown whole: the layout must give them their room. Only a
    // wider text lets the label shrink to this width and be shortened.
    void setShrinkLimit(int width);

    // The lines as drawn at the label's present size.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    QRect textRect() const;
    int floor_width = 0;
    int shrink_limit = INT_MAX;
};

// The lines of `text` that fit into `width` pixels and `maxLines` lines: with `wrap`, long lines
// are broken at word boundaries (anywhere inside a word too long for a line); a line still too
// wide ends in "…", and so does the last line kept when lines are left out.
QStringList Fit_Lines(const QString &text, const QFont &font, int width, int maxLines, bool wrap);
