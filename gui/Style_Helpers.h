#pragma once

#include <QString>

// The label style most screens use: QLabel, font 'Sans', size in points, colour, bold.
QString Label_Style(int pointSize, const QString &color);

enum class Button_Colour { Blue, Green, Red };
// The three gradient button styles of the dialogs, each greyed out when disabled.
QString Button_Style(Button_Colour colour);
// A state indicator drawn as a button (always disabled): its colour also while disabled.
QString Indicator_Style(Button_Colour colour);
// The gradient style shared by all these buttons, from the normal and the hover gradient stops.
QString Gradient_Button_Style(const QString &top, const QString &bottom, const QString &hoverTop,
                              const QString &hoverBottom);

// The flat grey buttons under the trend chart.
QString Nav_Button_Style();
// The date editors of the device screen, with their drop-down arrow picture.
QString Date_Edit_Style();
