#pragma once

#include "base/Audit_Entry.h"

#include <QString>
#include <QStringList>
#include <QVector>

// The audit trail as the site hands it to an inspector: a CSV file (";"-separated, UTF-8, every
// column) and an A4 PDF with the site, the period, who printed it and when, and "Page x of y" on
// every page.
class Audit_Document {
public:
    struct Heading {
        QString site;
        QString period;     // "2026-03-01 to 2026-04-01", or "all records"
        QString printed_by; // a login, or "admin"
        QString printed_at; // ISO 8601 with the offset
        int language = 0;   // 0 English, 1 Italian, 2 German
    };

    // The CSV is for machines too: its column names are the table's in every language.
    static QString Csv(const QVector<Audit_Row> &rows);
    // The PDF's text: the heading and one table row per record (the table heads repeat on every page).
    static QString Html(const Heading &heading, const QVector<Audit_Row> &rows);
    // Written beside `path` and put in its place only when whole; false, with the reason, otherwise.
    static bool Write_Pdf(const Heading &heading, const QVector<Audit_Row> &rows, const QString &path,
                          QString *error = nullptr);
    static bool Write_Csv(const QVector<Audit_Row> &rows, const QString &path, QString *error = nullptr);
    // "Audit Trail" in the language.
    static QString Title(int language = 0);
    // The heads of the columns shown (every column but the hashes): "ID", "At", "Who", ...
    static QStringList Column_Heads(int language);
};
