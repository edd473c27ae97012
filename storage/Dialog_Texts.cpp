/*
 * Chooses a text by number and decodes it as UTF-8.
 */
#include "Dialog_Texts.h"

QString Dialog_Texts::Pick(const Triple &t, int language) {
    const char *text = language == 1 ? t.it : language == 2 ? t.de : t.en;
    return QString::fromUtf8(text);
}
