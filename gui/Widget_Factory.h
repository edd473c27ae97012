#pragma once

#include "gui/Style_Helpers.h"

#include <QRect>
#include <QString>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The settings dialogs place every widget at a fixed position; these make one named widget each.
namespace Widget_Factory {
QPushButton *Button(QWidget *parent, const char *name, const QRect &geometry, Button_Colour colour);
// A caption, right-aligned and vertically centred.
QLabel *Caption(QWidget *parent, const char *name, const QRect &geometry);
// An entry field named for assistive technology by its caption (may be null).
QLineEdit *Entry(QWidget *parent, const char *name, const QRect &geometry, QLabel *caption);
// After a text change: a caption too long for its room (the part of it inside its parent and
// right of any neighbour on its line) gets a smaller font instead of being cut.
void Fit_Caption(QLabel *caption);
QGroupBox *Group(QWidget *parent, const char *name, const QRect &geometry, const QString &title);
} // namespace Widget_Factory
