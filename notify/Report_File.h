#pragma once

#include <QByteArray>
#include <QString>

// The report's transient file: written, read back for the mail, then removed.
class Report_File {
public:
    // "report.pdf" or "report.csv" (in the working directory).
    static QString File_Name(bool pdf);

    // Prints the HTML to a PDF titled `title`: A4 at 72 dpi, margins 5 points. An older file of that
    // name goes first. False when no file came out.
    static bool Print_Pdf(const QString &html, const QString &path, const QString &title = QString());
    // Writes the CSV as UTF-8 text. False when it could not be written whole.
    static bool Write_Csv(const QString &text, const QString &path);
    // The whole file; false when it cannot be read or is empty.
    static bool Read_Back(const QString &path, QByteArray &bytes);

    // Tests: every file read back is also copied into this directory (empty: no copies).
    static void Set_Copy_Directory(const QString &dir);
};
