/*
 * Turns the day's lowest and highest temperatures into an HTML page and a CSV text, with titles
 * and messages in one of three languages. Html and Csv take the same path: groupNames fixes the
 * groups and their order, and a group's index then serves as the index of its device list in
 * `entries`. Each device yields two lines, first its A values, then its B values. Temperature and
 * Time_Stamp format the values for both outputs. Nothing is kept between calls, so they may come
 * in any order.
 */
#include "notify/Report_Document.h"

#include "base/Csv_Field.h"

const char *const Report_Document::kLogo = ":/Images/Corv_logo_bianco_50.png";

namespace {
// One cell for one missing value; a row without data needs four of them to fill the columns beside
// the device name.
const char *const kDash = "<td align=\"center\"> - </td>";

// Gives the head cells without row tags, which Html puts around them. The columns add up to 1 + 2
// + 2 = 5, the device name and four value cells of the rows below. A language other than 1 or 2
// gets English.
QString htmlHeads(int language) {
    switch (language) {
    case 1:
        return QStringLiteral("<th width=150  scope=\"col\">Dispositivo</th><th width=230  scope=\"col\" "
                              "colspan=\"2\">Temperatura Minima</th><th width=230  scope=\"col\" "
                              "colspan=\"2\">Temperatura Massima</th>");
    case 2:
        return QString::fromUtf8("<th width=150  scope=\"col\">Gerät</th><th width=230  scope=\"col\" "
                                 "colspan=\"2\">Mindesttemperatur</th><th width=230  scope=\"col\" "
                                 "colspan=\"2\">Höchsttemperatur</th>");
    default:
        return QStringLiteral("<th width=150  scope=\"col\">Device</th><th width=230  scope=\"col\" "
                              "colspan=\"2\">Minimum Temperature</th><th width=230  scope=\"col\" "
                              "colspan=\"2\">Maximum Temperature</th>");
    }
}

// The leading line break ends the title line, which Csv leaves open. The six names set the width:
// every data line needs five commas. They do not pass through Csv_Field, so a translation must not
// bring a comma of its own.
QString csvHeads(int language) {
    switch (language) {
    case 1:
        return QString::fromUtf8("\nStanza,Dispositivo,Temperatura Minima (°C),Data Minimo,Temperatura "
                                 "Massima (°C),Data Massimo\n");
    case 2:
        return QString::fromUtf8(
            "\nRaum,Gerät,Mindesttemperatur (°C),Datum Minimum,Höchsttemperatur (°C),Datum Maximum\n");
    default:
        return QString::fromUtf8("\nRoom,Device,Temperature Minimum (°C),Date Minimum,Temperature Maximum "
                                 "(°C),Date Maximum\n");
    }
}

// Four cells, so that value and time together fill one two-column head: minimum and its time, then
// maximum and its time.
QString htmlValues(double min, const QDateTime &timeMin, double max, const QDateTime &timeMax) {
    const QString cell = QStringLiteral("<td align=\"right\">");
    const QString end = QStringLiteral("</td>");
    return cell + Report_Document::Temperature(min) + QString::fromUtf8(" °C") + end + cell +
           Report_Document::Time_Stamp(timeMin) + end + cell + Report_Document::Temperature(max) +
           QString::fromUtf8(" °C") + end + cell + Report_Document::Time_Stamp(timeMax) + end;
}

// Holds three of a line's five commas and its line break; the caller writes the two commas before
// it. The values need no quoting, since neither formatter puts out a comma.
QString csvValues(double min, const QDateTime &timeMin, double max, const QDateTime &timeMax) {
    return Report_Document::Temperature(min) + QLatin1Char(',') + Report_Document::Time_Stamp(timeMin) +
           QLatin1Char(',') + Report_Document::Temperature(max) + QLatin1Char(',') +
           Report_Document::Time_Stamp(timeMax) + QLatin1Char('\n');
}

// The B row carries values when the device has a B that had data today, whatever A had.
bool showB(const Report_Entry &e) {
    return e.has_b && e.has_data_b;
}

// The rooms' names in list order, then the group of devices whose room does not exist (only when
// it holds a device).
QStringList groupNames(const QVector<Room_Entry> &rooms, const Report_Rooms &entries, int language) {
    QStringList names;
    for (const Room_Entry &r : rooms)
        names << r.name;
    // The size is tested first because at() must not get an index past the end. Appending this
    // name last gives it the index rooms.size(), the same as its list in `entries`.
    if (entries.size() > rooms.size() && !entries.at(rooms.size()).isEmpty())
        names << Report_Document::No_Room_Name(language);
    return names;
}
} // namespace

QString Report_Document::Title(const QDateTime &now) {
    const QDate d = now.date();
    const QTime t = now.time();
    return QString::asprintf("REPORT - %d-%02d-%02d %02d:%02d", d.year(), d.month(), d.day(), t.hour(),
                             t.minute());
}

// A site name of blanks alone counts as none. Otherwise line breaks and runs of blanks in it
// shrink to single blanks, so the title stays on one line.
QString Report_Document::Pdf_Title(const QString &site, const QDateTime &now) {
    const QString title = Title(now);
    if (site.trimmed().isEmpty())
        return title;
    // Cuts the 9 characters of "REPORT - " off the plain title and keeps its date: "REPORT -
    // 2024-05-03 07:05" with site "North" becomes "REPORT - North - 2024-05-03 07:05". The prefix
    // here must stay equal to the one in Title.
    return QStringLiteral("REPORT - ") + site.simplified() + QStringLiteral(" - ") +
           title.mid(int(qstrlen("REPORT - ")));
}

QString Report_Document::No_Room_Name(int language) {
    switch (language) {
    case 1:
        return QStringLiteral("(nessuna stanza)");
    case 2:
        return QStringLiteral("(kein Raum)");
    default:
        return QStringLiteral("(no room)");
    }
}

QString Report_Document::Not_Written_Message(int language, const QString &reason) {
    static const char *const texts[3] = {"Daily report not written (%1): no report mail",
                                         "Report giornaliero non scritto (%1): nessuna mail di report",
                                         "Tagesbericht nicht geschrieben (%1): keine Berichtsmail"};
    // The texts stand in the order of the language numbers; a number outside 0 to 2 falls back to
    // English instead of reading past the array.
    return QString::fromUtf8(texts[language >= 0 && language < 3 ? language : 0]).arg(reason);
}

QString Report_Document::Report_Name(int language) {
    switch (language) {
    case 1:
        return QStringLiteral("Report Giornaliero Temperatura");
    case 2:
        return QString::fromUtf8("Täglicher Temperaturbericht");
    default:
        return QStringLiteral("Daily Temperature Report");
    }
}

// Names, title and footer are escaped, so a room called "R&D <1>" prints as written and cannot
// break the markup.
QString Report_Document::Html(const QString &title, int language, const QVector<Room_Entry> &rooms,
                              const Report_Rooms &entries, const QString &footer) {
    QString html = QStringLiteral("<table style=\"vertical-align:middle\"><tbody><tr><th width=400><h1 "
                                  "align=left>") +
                   title.toHtmlEscaped() + QStringLiteral("</h1></th><th width=200><img src=\"") +
                   QLatin1String(kLogo) + QStringLiteral("\" align=right></th></tr></tbody></table>");
    const QString dashes = QString(QLatin1String(kDash)).repeated(4);
    const QStringList groups = groupNames(rooms, entries, language);
    for (int r = 0; r < groups.size(); ++r) {
        // The room's name is the table's first head row: a page that starts inside the room
        // repeats it with the column heads.
        html += QStringLiteral("<table cellpadding=\"7\" border =\"1\" style=\"margin-top: 10; "
                               "margin-bottom: 15; border-color: black; border-collapse: "
                               "collapse\"><thead><tr><th colspan=\"5\" align=center style=\"font-size: "
                               "x-large\">") +
                groups[r].toHtmlEscaped() + QStringLiteral("</th></tr><tr style=\"font-size: large\">");
        html += htmlHeads(language);
        html += QStringLiteral("</tr></thead><tbody>");
        // value() gives an empty list when `entries` is shorter than the rooms; such a room still
        // gets its table, with heads alone.
        for (const Report_Entry &e : entries.value(r)) {
            // The name cell spans two rows, so the second row, for B, starts directly with its
            // values and must not have a name cell.
            html +=
                QStringLiteral("<tr><th rowspan=\"2\">") + e.name.toHtmlEscaped() + QStringLiteral("</th>");
            html += e.has_data_a ? htmlValues(e.min_a, e.time_min_a, e.max_a, e.time_max_a) : dashes;
            html += QStringLiteral("</tr><tr>");
            html += showB(e) ? htmlValues(e.min_b, e.time_min_b, e.max_b, e.time_max_b) : dashes;
            html += QStringLiteral("</tr>");
        }
        html += QStringLiteral("</tbody></table>");
    }
    if (!footer.isEmpty())
        html += QStringLiteral("<p style=\"font-size: small\">") + footer.toHtmlEscaped() +
                QStringLiteral("</p>");
    return html;
}

QString Report_Document::Csv(const QString &title, int language, const QVector<Room_Entry> &rooms,
                             const Report_Rooms &entries, const QString &footer) {
    // The title line gets its end from the line break that opens the heads.
    QString csv = Csv_Field(title, QLatin1Char(',')) + csvHeads(language);
    const QStringList groups = groupNames(rooms, entries, language);
    for (int r = 0; r < groups.size(); ++r) {
        // The room name is written once per group, without a line end: the first device continues
        // this line, and the later ones start with an empty room column.
        csv += Csv_Field(groups[r], QLatin1Char(','));
        const QVector<Report_Entry> list = entries.value(r);
        // A room without devices keeps a line of its own instead of running into the next name.
        if (list.isEmpty())
            csv += QStringLiteral(",,,,,\n");
        for (const Report_Entry &e : list) {
            // With the name between them, these are the first two of the line's five commas; the
            // values or the three commas of an empty row supply the rest.
            csv += QLatin1Char(',') + Csv_Field(e.name, QLatin1Char(',')) + QLatin1Char(',');
            csv += e.has_data_a ? csvValues(e.min_a, e.time_min_a, e.max_a, e.time_max_a)
                                : QStringLiteral(",,,\n");
            // The B line leaves room and device empty, hence two commas before the values, or all
            // five when there are none.
            csv += showB(e) ? QStringLiteral(",,") + csvValues(e.min_b, e.time_min_b, e.max_b, e.time_max_b)
                            : QStringLiteral(",,,,,\n");
        }
    }
    if (!footer.isEmpty())
        csv += Csv_Field(footer, QLatin1Char(',')) + QLatin1Char('\n');
    return csv;
}

// Rounds to one decimal: -18.46 gives "-18.5". The point matters to Csv, where a decimal comma
// would split the value into two columns.
QString Report_Document::Temperature(double value) {
    return QString::asprintf("%.1f", value);
}

QString Report_Document::Time_Stamp(const QDateTime &time) {
    return time.isValid() ? time.toString(QStringLiteral("yyyy-MM-dd hh:mm")) : QString();
}
