/*
 * Builds the text of the exports from a Header, the plotted points and the event list.
 * Header_Lines and Event_Lines return lines without line feeds, each passed through Csv_Field,
 * while Write_Data streams its rows straight out with their line feeds. Rows are counted by the
 * temperature arrays, so a time array must be at least as long as its temperature array, because
 * it is read without a check. The door text travels from row to row in a string held by
 * Write_Data.
 */
#include "gui/Export_Lines.h"

#include "base/Csv_Field.h"
#include "base/Message_Table.h"
#include "base/Refrigerator_Record.h"

#include <QTextStream>
#include <algorithm>

namespace {

// Hours and minutes below ten get a leading zero; `tail` follows the number.
QString twoDigits(int n, const char *tail) {
    // The tail is joined after arg() has run: 7 with ":" gives "07:" and 12 gives "12:".
    return (n < 10 ? QString("0%1") : QString("%1")).arg(n) + tail;
}

QString date(const QDate &d) {
    return QString::asprintf("%i.%i.%i", d.day(), d.month(), d.year());
}

// The three-argument arg() fills the places in one pass, so a caption holding "%2" would stay as
// it is.
QString periodPart(const QString &caption, const QDateTime &t, int language) {
    return QString("%1  %2  %3:  ")
               .arg(caption, date(t.date()), Message_Table::text(Message_Table::HOUR, language)) +
           twoDigits(t.time().hour(), ":") + twoDigits(t.time().minute(), "");
}

// The cast drops the fraction, so 59.9 counts as second 59, and the result is in the machine's
// local time zone.
QDateTime localTime(double secs) {
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(secs));
}

// Day, month, year, hour and minute of a point, each followed by ";".
QString timeFields(double secs) {
    // Converting once keeps the five fields on the same instant. 5 March 2026, 09:07 gives
    // "5;3;2026;09;07;", with day and month unpadded.
    const QDateTime t = localTime(secs);
    return QString::asprintf("%i;%i;%i;", t.date().day(), t.date().month(), t.date().year()) +
           twoDigits(t.time().hour(), ";") + twoDigits(t.time().minute(), ";");
}

// QString::number writes a decimal point whatever the locale, so 4.27 becomes "4.3" and -18
// becomes "-18.0".
QString temperature(double v) {
    return QString::number(v, 'f', 1);
}

// Door text of a row; an unknown value (or none) keeps the text of the previous row.
const QString &doorText(const QVector<double> &doors, int i, QString &previous, int language) {
    // Door values 0, 5, 1 give closed, closed, open. A door array shorter than the temperatures
    // repeats its last text on the remaining rows.
    if (i < doors.size()) {
        const double v = doors[i];
        if (v == 0)
            previous = Message_Table::text(Message_Table::DOOR_CLOSED, language);
        else if (v == 1)
            previous = Message_Table::text(Message_Table::EXPORT_DOOR_OPEN, language);
        else if (v == 2)
            previous = Message_Table::text(Message_Table::EXPORT_DOOR_ALARM, language);
    }
    // This refers to the caller's string, which the next call may change, so it must be written
    // out first.
    return previous;
}

} // namespace

namespace Export_Lines {

QStringList Header_Lines(const Header &h, int language) {
    QStringList lines;
    const QTime now = h.now.time();
    lines << QString("%1  -  %2  ").arg(h.site_name, date(h.now.date())) + twoDigits(now.hour(), ":") +
                 twoDigits(now.minute(), "    sw ") + "2.6";

    const QString room = Message_Table::text(Message_Table::ROOM, language);
    const QString device = Message_Table::text(Message_Table::EXPORT_DEVICE, language);
    switch (h.model) {
    case MODEL_STANDARD:
    case MODEL_COMBINED:
    case MODEL_BLOOD_BANK:
    case MODEL_PROBE: {
        // Indexed by the model number, so the order must follow the MODEL_ constants; the empty
        // slot keeps "PROBE" at index 4. A new model sharing this branch needs its name at its own
        // index.
        static const char *const names[] = {"STANDARD", "COMBINED", "BLOOD BANK", "", "PROBE"};
        lines << QString("%1: %2   -   %3: %4     IP: %5   ---   ")
                         .arg(room, h.room_name, device, h.device_name, h.ip_address) +
                     names[h.model];
        break;
    }
    case MODEL_RTU:
        lines << QString("%1: %2   -   %3: %4     IP:%5  %6 %7   ---   RTU")
                     .arg(room, h.room_name, device, h.device_name, h.ip_address,
                          Message_Table::text(Message_Table::MB_ADDRESS, language),
                          QString::number(h.mb_address));
        break;
    default:
        break;
    }

    lines << periodPart(Message_Table::text(Message_Table::FROM, language), h.window_start, language) +
                 "   ---   " +
                 periodPart(Message_Table::text(Message_Table::TO, language), h.window_end, language);
    lines << QString();
    // Each header line is one field: a name with the separator or a line break cannot split it,
    // and a site name that begins like a formula is not run as one.
    for (QString &line : lines)
        line = Csv_Field(line, QLatin1Char(';'));
    return lines;
}

void Write_Data(QTextStream &out, int model, const Window_Points &p, int language) {
    auto t = [language](int base) { return Message_Table::text(base, language); };
    const QString day = t(Message_Table::DAY), month = t(Message_Table::MONTH), year = t(Message_Table::YEAR),
                  hour = t(Message_Table::HOUR), minute = t(Message_Table::MINUTE);
    const QString temp = t(Message_Table::TEMPERATURE), door = t(Message_Table::EXPORT_DOOR_STATUS);
    // Both start empty, so rows before the first known door value have an empty door field. Two
    // strings keep one door's text from carrying over into the other's column.
    QString doorA, doorB;
    switch (model) {
    case MODEL_STANDARD:
    case MODEL_RTU:
        out << QStringList{day, month, year, hour, minute, temp, door}.join(';') << '\n';
        for (int i = 0; i < p.temp_a.size(); ++i)
            out << timeFields(p.time_temp_a[i]) << temperature(p.temp_a[i]) << ';'
                << doorText(p.door_a, i, doorA, language) << '\n';
        break;
    case MODEL_COMBINED: {
        // Two blocks of seven columns stand side by side with a blank spacer column between them,
        // 15 in all.
        const QString left = QStringList{day, month, year, hour, minute, temp + " 1", door + " 1"}.join(';');
        const QString right = QStringList{day, month, year, hour, minute, temp + " 2", door + " 2"}.join(';');
        out << left << ";  ;" << right << '\n';
        // Points are paired by index, not by time, which is why each block has its own time
        // columns. With 3 points on the left and 5 on the right, rows 3 and 4 get a filler of
        // eight separators, seven columns and the spacer, so the right block stays in place.
        const int rows = std::max(p.temp_a.size(), p.temp_b.size());
        for (int i = 0; i < rows; ++i) {
            if (i < p.temp_a.size())
                out << timeFields(p.time_temp_a[i]) << temperature(p.temp_a[i]) << ';'
                    << doorText(p.door_a, i, doorA, language) << ";  ;";
            else
                out << " ; ; ; ; ; ; ; ;";
            if (i < p.temp_b.size())
                out << timeFields(p.time_temp_b[i]) << temperature(p.temp_b[i]) << ';'
                    << doorText(p.door_b, i, doorB, language);
            out << '\n';
        }
        break;
    }
    // Eight columns: the five time fields, two temperatures and the door. Time and row count come
    // from the cabinet points.
    case MODEL_BLOOD_BANK:
        out << QStringList{day,
                           month,
                           year,
                           hour,
                           minute,
                           temp + ' ' + t(Message_Table::EXPORT_DEVICE),
                           temp + ' ' + t(Message_Table::PRODUCT),
                           door}
                   .join(';')
            << '\n';
        // A product point missing beside a cabinet point leaves its field empty.
        for (int i = 0; i < p.temp_a.size(); ++i)
            out << timeFields(p.time_temp_a[i]) << temperature(p.temp_a[i]) << ';'
                << (i < p.temp_b.size() ? temperature(p.temp_b[i]) : QString()) << ';'
                << doorText(p.door_a, i, doorA, language) << '\n';
        break;
    case MODEL_PROBE:
        out << QStringList{day, month, year, hour, minute, temp}.join(';') << '\n';
        for (int i = 0; i < p.temp_a.size(); ++i) {
            // Hour and minute are written without a leading zero here, so 09:05 gives "9;5;" where
            // timeFields would give "09;05;".
            const QDateTime at = localTime(p.time_temp_a[i]);
            out << QString::asprintf("%i;%i;%i;%i;%i;", at.date().day(), at.date().month(), at.date().year(),
                                     at.time().hour(), at.time().minute())
                << temperature(p.temp_a[i]) << '\n';
        }
        break;
    default:
        break;
    }
}

QStringList Event_Lines(const QStringList &events) {
    // Newest_First returns the raw texts; they become fields only here.
    QStringList lines = Newest_First(events);
    for (QString &line : lines)
        line = Csv_Field(line, QLatin1Char(';'));
    return lines;
}

QStringList Newest_First(const QStringList &events) {
    QStringList lines;
    lines.reserve(events.size());
    // Reversing gives newest first provided the list arrives oldest first. An empty list starts at
    // -1 and skips the loop.
    for (int i = events.size() - 1; i >= 0; --i)
        lines.append(events[i]);
    return lines;
}

} // namespace Export_Lines
