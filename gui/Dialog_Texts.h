#pragma once

#include "base/Language_Text.h"

#include <QString>

class QLabel;

// The room and device dialogs keep their texts as triples (English, Italian, German).
namespace Dialog_Texts {
using Triple = Language_Text::Triple;
using Language_Text::Pick;
// A right-aligned caption whose text is wider than its place: it grows to the left up to the
// dialog's margin, then its font shrinks until the text fits, so no caption is cut.
void Fit_Caption(QLabel *label);
} // namespace Dialog_Texts
