/*
 * Changes a widget only when the new value differs from the present one, and keeps the state
 * pictures in caches that last as long as the program.
 */
#include "gui/Label_Helpers.h"

#include "gui/Overview_Rules.h"

#include <QHash>
#include <QLabel>
#include <QPixmap>

namespace Label_Helpers {

void Mostra_Bollino(QLabel *label, int state, int size) {
    const QString path = Overview_Rules::Bollino(state);
    if (!label || path.isEmpty())
        return;
    // Keyed by state and size, so each picture is loaded and scaled once per size.
    static QHash<QPair<int, int>, QPixmap> cache;
    const QPair<int, int> key(state, size);
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, QPixmap(path).scaled(size, size, Qt::KeepAspectRatio, Qt::FastTransformation));
    // Equal cache keys mean the label already shows this very pixmap.
    if (label->pixmap(Qt::ReturnByValue).cacheKey() != it->cacheKey())
        label->setPixmap(*it);
}

// A state without a picture is cached too, as an empty icon.
QIcon Icona_Bollino(int state) {
    static QHash<int, QIcon> cache;
    auto it = cache.find(state);
    if (it == cache.end())
        it = cache.insert(state, QIcon(QPixmap(Overview_Rules::Bollino(state))));
    return *it;
}

void Set_Text(QLabel *label, const QString &text) {
    if (label->text() != text)
        label->setText(text);
}

void Set_Style(QWidget *widget, const QString &style) {
    if (widget->styleSheet() != style)
        widget->setStyleSheet(style);
}

} // namespace Label_Helpers
