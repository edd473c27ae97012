#pragma once

#include "base/Report_Entry.h"
#include "base/Room_Entry.h"

#include <QDateTime>
#include <QString>
#include <QVector>

// The daily report's texts: the title, the HTML that is printed to the PDF, the CSV text and the
// report's name in the mail. `rooms` and `entries` run side by side (one list per room); a list
// after the last room holds the devices whose room does not exist.
class Report_Document {
public:
    static const char *const kLogo; // ":/Images/Corv_logo_bianco_50.png"

    // "REPORT - yyyy-MM-dd hh:mm" of now.
    static QString Title(const QDateTime &now);
    // "REPORT - <site> - yyyy-MM-dd hh:mm", the PDF's heading and document title ("REPORT - yyyy-MM-dd
    // hh:mm" without a site name).
    static QString Pdf_Title(const QString &site, const QDateTime &now);
    // The heading of the devices whose room does not exist, listed after every room.
    static QString No_Room_Name(int language);
    // Event and status text of a report whose file could not be written (`reason` names it).
    static QString Not_Written_Message(int language, const QString &reason);
    // "Daily Temperature Report" in the language (0 English, 1 Italian, 2 German).
    static QString Report_Name(int language);

    // `footer`: a last line after the rooms (the audit trail's count and last hash); none when empty.
    static QString Html(const QString &title, int language, const QVector<Room_Entry> &rooms,
                        const Report_Rooms &entries, const QString &footer = QString());
    static QString Csv(const QString &title, int language, const QVector<Room_Entry> &rooms,
                       const Report_Rooms &entries, const QString &footer = QString());

    // One decimal, point as separator: "-18.5".
    static QString Temperature(double value);
    // "yyyy-MM-dd hh:mm"; empty for an invalid time.
    static QString Time_Stamp(const QDateTime &time);
};
