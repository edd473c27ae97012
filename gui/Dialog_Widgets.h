#pragma once

class QComboBox;
class QLabel;
class QWidget;

// The pieces the room and device dialogs place by hand: right-aligned captions and selection
// boxes, 25 px high.
namespace Dialog_Widgets {
// A caption at (x, y) of the given width, with `buddy` (may be null) as the field it names.
QLabel *Caption(QWidget *parent, const char *name, int x, int y, int width, QWidget *buddy);
// A selection box at (x, y), 180 px wide.
QComboBox *Combo(QWidget *parent, const char *name, int x, int y);
} // namespace Dialog_Widgets
