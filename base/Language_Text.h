#pragma once

#include <QString>

// Texts kept as English, Italian, German, chosen by the language index.
namespace Language_Text {
using Triple = const char *const[3];
// The text of `language`; an index outside 0 to 2 shows English.
QString Pick(Triple &texts, int language);
} // namespace Language_Text
