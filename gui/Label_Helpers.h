#pragma once

#include <QIcon>
#include <QString>

class QLabel;
class QWidget;

// Widget updates that skip the work when nothing changes: the screens are refreshed after every
// sweep and a style sheet change re-polishes the widget.
namespace Label_Helpers {
// Shows the dot of `state` scaled to size x size; another code keeps the previous picture.
void Mostra_Bollino(QLabel *label, int state, int size);
// The dot of `state` as a tree icon (an empty icon for another code).
QIcon Icona_Bollino(int state);
void Set_Text(QLabel *label, const QString &text);
void Set_Style(QWidget *widget, const QString &style);
} // namespace Label_Helpers
