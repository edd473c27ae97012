#pragma once

#include <QLocale>
#include <QString>

// Qt's own texts (standard buttons, file dialogs, calendars) and the month names of dates follow
// the site's language: 0 English, 1 Italian, 2 German.
class Site_Language {
public:
    // Installs Qt's translation of the language and its locale, for the widgets that exist and
    // for those made from here on. False when Qt's translation file could not be loaded; the
    // locale is set all the same.
    static bool Apply(int language);
    static QLocale Locale_For(int language);
    // Base name of Qt's translation file ("qtbase_it"); empty for English, which needs none.
    static QString Translation_Name(int language);
    static int Applied(); // the language last applied, -1 before the first
    // The date editors' format: day, short month name of the language, year ("21 Dec 2026").
    static QString Date_Format();
};
