/*
 * Picks one of three UTF-8 texts by a range-checked index.
 */
#include "base/Language_Text.h"

QString Language_Text::Pick(Triple &texts, int language) {
    return QString::fromUtf8(texts[language >= 0 && language <= 2 ? language : 0]);
}
