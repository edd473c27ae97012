#pragma once

#include <QString>

// What the add-room dialog collects, and its one rule.
struct Room_Form {
    enum Error { NONE, NAME_EMPTY };

    QString name; // kept exactly as typed, blanks included

    // The name may not be empty or blanks only.
    Error Check() const { return name.trimmed().isEmpty() ? NAME_EMPTY : NONE; }

    // Warning title and text of an error, in the language (0 English, 1 Italian, 2 German).
    static QString Title(int language);
    static QString Message(Error error, int language);
};
