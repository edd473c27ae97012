/*
 * Switches Qt's translator and the default locale to a language number. The translator in use and
 * the last number are kept for the whole program, so a repeated call loads nothing but still sets
 * the locale again on the top-level widgets.
 */
#include "gui/Site_Language.h"

#include <QApplication>
#include <QDebug>
#include <QLibraryInfo>
#include <QTranslator>
#include <QWidget>

namespace {
// Owned here; null for English and after a failed load.
QTranslator *installed = nullptr;
int applied = -1;
} // namespace

QLocale Site_Language::Locale_For(int language) {
    switch (language) {
    case 1:
        return QLocale(QLocale::Italian, QLocale::Italy);
    case 2:
        return QLocale(QLocale::German, QLocale::Germany);
    default:
        return QLocale(QLocale::English, QLocale::UnitedKingdom);
    }
}

QString Site_Language::Translation_Name(int language) {
    switch (language) {
    case 1:
        return QStringLiteral("qtbase_it");
    case 2:
        return QStringLiteral("qtbase_de");
    default:
        return QString();
    }
}

QString Site_Language::Date_Format() {
    return QStringLiteral("d MMM yyyy");
}

int Site_Language::Applied() {
    return applied;
}

bool Site_Language::Apply(int language) {
    bool loaded = true;
    if (language != applied) {
        // The old translator goes before the new one is tried, so a failed load leaves Qt's
        // built-in English, not the previous language.
        if (installed) {
            QCoreApplication::removeTranslator(installed);
            delete installed;
            installed = nullptr;
        }
        const QString name = Translation_Name(language);
        if (!name.isEmpty()) {
            auto *t = new QTranslator();
            if (t->load(name, QLibraryInfo::location(QLibraryInfo::TranslationsPath))) {
                QCoreApplication::installTranslator(t);
                installed = t;
            } else {
                qDebug().noquote() << "Qt translation not found:" << name;
                delete t;
                loaded = false;
            }
        }
        // Set after a failed load too: the same language is not tried again until another has been
        // applied.
        applied = language;
    }
    const QLocale locale = Locale_For(language);
    QLocale::setDefault(locale);
    // Widgets take the default locale when they are made; those already made are told here, and
    // their children follow.
    for (QWidget *w : QApplication::topLevelWidgets())
        w->setLocale(locale);
    // A repeated call has loaded nothing, so for 1 and 2 the installed translator tells whether
    // the earlier load worked.
    return loaded && (language < 1 || language > 2 || installed);
}
