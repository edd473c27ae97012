#pragma once

#include "base/Excursion_Figures.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVector>

// The excursion report as a CSV text or an A4 PDF: an overview of every compartment first, then
// one section each with its figures, a small chart with the limits, its excursions and gaps.
class Excursion_Document {
public:
    struct Heading {
        QString site;
        QDate from, to; // the period runs from `from` 00:00 to `to` 00:00
        QString printed_by;
        QDateTime printed_at;
        int language = 0; // the site's: 0 English, 1 Italian, 2 German
    };

    // ';'-separated, a header row with the units, one row per compartment ("summary") followed by
    // its "excursion", "gap" and "clock set back" rows; numbers with a dot. Heads and words in the
    // heading's language.
    static QString Csv(const Heading &heading, const QVector<Compartment_Figures> &figures);
    // Writes the PDF to `path`; false when no file came out.
    static bool Write_Pdf(const Heading &heading, const QVector<Compartment_Figures> &figures,
                          const QString &path);

    // "Excursion and mean kinetic temperature report" in the language.
    static QString Title(int language = 0);
    static QString Period_Text(const Heading &h);                  // "2026-11-01 00:00 to 2026-12-01 00:00"
    static QString Compartment_Name(const Compartment_Figures &f); // "A" or "B"
    static QString Time_Text(qint64 t);                            // "yyyy-MM-dd hh:mm:ss", local time
    static QString Short_Time(qint64 t);                           // "yyyy-MM-dd hh:mm", local time
    static QString Number(double value, int decimals);
    static QString Minutes(qint64 seconds); // one decimal
};
