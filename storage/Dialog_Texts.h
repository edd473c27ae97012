#pragma once

#include <QString>

// The room and device dialogs keep their texts as triples (English, Italian, German).
namespace Dialog_Texts {
struct Triple {
    const char *en;
    const char *it;
    const char *de;
};
// The text of the language; an unknown language gives English.
QString Pick(const Triple &t, int language);
} // namespace Dialog_Texts
