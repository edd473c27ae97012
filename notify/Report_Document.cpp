#include "notify/Report_Document.h"

const char *const Report_Document::kLogo = ":/Images/Corv_logo_bianco_50.png";

namespace {
const char *const kDash = "<td align=\"center\"> - </td>";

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

QString csvHeads(int language) {
    switch (language) {
    case 1:
        return QStringLiteral(
            "\nStanza,Dispositivo,Temperatura Minima,Data Minimo,Temperatura Massima,Data Massimo\n");
    case 2:
        return QString::fromUtf8(
            "\nRaum,Gerät,Temperature Minimum,Date Minimum,Temperature Maximum,Date Maximum\n");
    default:
        return QStringLiteral(
            "\nRoom,Device,Temperature Minimum,Date Minimum,Temperature Maximum,Date Maximum\n");
    }
}

QString htmlValues(double min, const QDateTime &timeMin, double max, const QDateTime &timeMax) {
    const QString cell = QStringLiteral("<td align=\"right\">");
    const QString end = QStringLiteral("</td>");
    return cell + Report_Document::Temperature(min) + QString::fromUtf8(" °C") + end + cell +
           Report_Document::Time_Stamp(timeMin) + end + cell + Report_Document::Temperature(max) +
           QString::fromUtf8(" °C") + end + cell + Report_Document::Time_Stamp(timeMax) + end;
}

QString csvValues(double min, const QDateTime &timeMin, double max, const QDateTime &timeMax) {
    return Report_Document::Temperature(min) + QLatin1Char(',') + Report_Document::Time_Stamp(timeMin) +
           QLatin1Char(',') + Report_Document::Temperature(max) + QLatin1Char(',') +
           Report_Document::Time_Stamp(timeMax) + QLatin1Char('\n');
}

// The B row carries values only when the device has a B, A had data and B had data itself.
bool showB(const Report_Entry &e) {
    return e.has_b && e.has_data_a && e.has_data_b;
}
} // namespace

QString Report_Document::Title(const QDateTime &now) {
    const QDate d = now.date();
    const QTime t = now.time();
    return QString::asprintf("REPORT - %d-%02d-%02d %02d:%02d", d.year(), d.month(), d.day(), t.hour(),
                             t.minute());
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

QString Report_Document::Html(const QString &title, int language, const QVector<Room_Entry> &rooms,
                              const Report_Rooms &entries) {
    QString html = QStringLiteral("<table style=\"vertical-align:middle\"><tbody><tr><th width=400><h1 "
                                  "align=left>") +
                   title.toHtmlEscaped() + QStringLiteral("</h1></th><th width=200><img src=\"") +
                   QLatin1String(kLogo) + QStringLiteral("\" align=right></th></tr></tbody></table>");
    const QString dashes = QString(QLatin1String(kDash)).repeated(4);
    for (int r = 0; r < rooms.size(); ++r) {
        html += QStringLiteral("<h2 align=center>") + rooms[r].name.toHtmlEscaped() +
                QStringLiteral("</h2><table cellpadding=\"7\" border =\"1\" style=\"margin-top: 10; "
                               "margin-bottom: 15; border-color: black; border-collapse: "
                               "collapse\"><thead><tr style=\"font-size: large\">");
        html += htmlHeads(language);
        html += QStringLiteral("</tr></thead><tbody>");
        for (const Report_Entry &e : entries.value(r)) {
            html +=
                QStringLiteral("<tr><th rowspan=\"2\">") + e.name.toHtmlEscaped() + QStringLiteral("</th>");
            html += e.has_data_a ? htmlValues(e.min_a, e.time_min_a, e.max_a, e.time_max_a) : dashes;
            html += QStringLiteral("</tr><tr>");
            html += showB(e) ? htmlValues(e.min_b, e.time_min_b, e.max_b, e.time_max_b) : dashes;
            html += QStringLiteral("</tr>");
        }
        html += QStringLiteral("</tbody></table>");
    }
    return html;
}

QString Report_Document::Csv(const QString &title, int language, const QVector<Room_Entry> &rooms,
                             const Report_Rooms &entries) {
    QString csv = title + csvHeads(language);
    for (int r = 0; r < rooms.size(); ++r) {
        csv += Csv_Field(rooms[r].name);
        const QVector<Report_Entry> list = entries.value(r);
        // A room without devices keeps a line of its own instead of running into the next name.
        if (list.isEmpty())
            csv += QStringLiteral(",,,,,\n");
        for (const Report_Entry &e : list) {
            csv += QLatin1Char(',') + Csv_Field(e.name) + QLatin1Char(',');
            csv += e.has_data_a ? csvValues(e.min_a, e.time_min_a, e.max_a, e.time_max_a)
                                : QStringLiteral(",,,\n");
            csv += showB(e) ? QStringLiteral(",,") + csvValues(e.min_b, e.time_min_b, e.max_b, e.time_max_b)
                            : QStringLiteral(",,,,,\n");
        }
    }
    return csv;
}

QString Report_Document::Temperature(double value) {
    return QString::asprintf("%.1f", value);
}

QString Report_Document::Time_Stamp(const QDateTime &time) {
    return time.isValid() ? time.toString(QStringLiteral("yyyy-MM-dd hh:mm")) : QString();
}

QString Report_Document::Csv_Field(const QString &text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}
