/*
 * Builds style sheet texts for labels, buttons, indicators and date editors; the caller sets them
 * on its widgets. Button_Style and Indicator_Style both start from the normal and hover rules of
 * Gradient_Button_Style and append a disabled rule of their own.
 */
#include "gui/Style_Helpers.h"

// Each arg call fills the lowest place still open, so the size must come before the colour: 12 and
// "red" give "font-size: 12pt; color: red".
QString Label_Style(int pointSize, const QString &color) {
    return QStringLiteral("QLabel { font-family: 'Sans'; font-size: %1pt; color: %2; font-weight:bold; }")
        .arg(pointSize)
        .arg(color);
}

QString Gradient_Button_Style(const QString &top, const QString &bottom, const QString &hoverTop,
                              const QString &hoverBottom) {
    // One template serves both rules with the selector as %1, so a change of font or border here
    // reaches the normal and the hover look alike.
    const QString rule = QStringLiteral(
        "%1 { font-family: 'Bitstream Charter'; font-size: 8pt; font-weight:bold; border-radius: 3px; "
        "border-style: solid; border-color: grey; border-width: 1px; color: white; "
        "background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %2, stop:1 %3); }");
    return rule.arg("QPushButton", top, bottom) + "\n" + rule.arg("QPushButton:hover", hoverTop, hoverBottom);
}

namespace {
// A disabled button greys out, so a dialog waiting for its work shows that nothing can be pressed.
const char *const DISABLED_BUTTON =
    "\nQPushButton:disabled { color: #E6E6E6; border-color: #B4B4B4; "
    "background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #A8A8A8, stop:1 #8C8C8C); }";
} // namespace

QString Button_Style(Button_Colour colour) {
    switch (colour) {
    case Button_Colour::Blue:
        // The disabled rule has to come last: it is as specific as the hover rule, and of two such
        // rules that both match, the later one wins.
        return Gradient_Button_Style("#0049A9", "#00295F", "#06408B", "#142336") + DISABLED_BUTTON;
    case Button_Colour::Green:
        return Gradient_Button_Style("#109F00", "#0C7A00", "#1C8910", "#11470B") + DISABLED_BUTTON;
    case Button_Colour::Red:
        return Gradient_Button_Style("#C10000", "#920000", "#A51313", "#640D0D") + DISABLED_BUTTON;
    }
    // Reached only by a value outside the enumeration. Without a default branch the compiler can
    // warn when a new colour has no case.
    return QString();
}

// Red is the starting choice and so also the fallback. The hover rule gets the same two stops as
// the normal one, so the pointer changes nothing.
QString Indicator_Style(Button_Colour colour) {
    const char *top = "#C10000", *bottom = "#920000";
    if (colour == Button_Colour::Green) {
        top = "#109F00";
        bottom = "#0C7A00";
    } else if (colour == Button_Colour::Blue) {
        top = "#0049A9";
        bottom = "#00295F";
    }
    // Never pressed, so always disabled: the disabled look keeps the colour, which is the message.
    return Gradient_Button_Style(top, bottom, top, bottom) +
           QStringLiteral(
               "\nQPushButton:disabled { color: white; background-color: qlineargradient(x1:0, y1:0, "
               "x2:0, y2:1, stop:0 %1, stop:1 %2); }")
               .arg(top, bottom);
}

// Hover swaps the two colours: white text on grey instead of grey on white.
QString Nav_Button_Style() {
    return QStringLiteral(
        "QPushButton { font-family: 'Times'; font-size: 7pt; font-weight:bold; border-radius: 3px; "
        "border-style: solid; border-width: 1px; border-color: rgb(100,100,100); color: rgb(100,100,100); "
        "background-color: white; }\n"
        "QPushButton:hover { color: white; background-color: rgb(100,100,100); }");
}

// The arrow comes from the program's compiled-in resources, so this path and the resource entry
// must be renamed together.
QString Date_Edit_Style() {
    return QStringLiteral(
        "QDateEdit { font-family: 'Times'; font-size: 10pt; color: #646464; background-color: white; "
        "padding-left: 8px; border-radius: 3px; border-style: solid; border-width: 2px; "
        "border-color: rgb(100,100,100); }\n"
        "QDateEdit::drop-down { image: url(:/Images/Balck_Arrow.png); width: 40px; height: 26px; "
        "background-color: white; }");
}
