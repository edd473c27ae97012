/*
 * Turns finished compartment figures into a CSV table or an A4 PDF, with texts in one of three
 * languages. The CSV is built as one string in which all record kinds share the same columns. The
 * PDF takes three passes: the content is collected as blocks of fixed height, the blocks are given
 * a page and a height on it, and only then are they drawn, when the number of pages is known. The
 * blocks share one painter, so a block that changes font or pen must put back plain 9 pt and black
 * for the next.
 */
#include "notify/Excursion_Document.h"

#include "base/Csv_Field.h"
#include "base/Language_Text.h"

#include <QFontMetrics>
#include <QMarginsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>
#include <functional>

namespace {
using Language_Text::Pick;
using Triple = Language_Text::Triple;

const QChar kSep = QLatin1Char(';');

// The report's texts in English, Italian and German. Machine-made figures (times, numbers) keep
// one format in every language.
Triple TITLE = {"Excursion and mean kinetic temperature report",
                "Rapporto escursioni e temperatura cinetica media",
                "Bericht über Temperaturabweichungen und mittlere kinetische Temperatur"};
// The hour is part of the text and is not read from the heading, so the line is true only for
// bounds at midnight.
Triple PERIOD = {"%1 00:00 to %2 00:00", "dal %1 00:00 al %2 00:00", "%1 00:00 bis %2 00:00"};
Triple SITE = {"Site: %1", "Sito: %1", "Standort: %1"};
Triple PERIOD_LINE = {"Period: %1", "Periodo: %1", "Zeitraum: %1"};
Triple PRINTED = {"Printed by %1 at %2", "Stampato da %1 il %2", "Gedruckt von %1 am %2"};
Triple LIMITS_NOTE = {
    "Limits: the high and low limits stored with each device. Temperatures in °C, times in minutes.",
    "Limiti: il limite max e min memorizzati per ogni dispositivo. Temperature in °C, tempi in minuti.",
    "Grenzwerte: die für jedes Gerät gespeicherte Ober- und Untergrenze. Temperaturen in °C, Zeiten in "
    "Minuten."};
Triple GAP_NOTE = {"A gap of more than 5 minutes between two samples is not counted as time.",
                   "Un'interruzione di più di 5 minuti tra due campioni non viene conteggiata come tempo.",
                   "Eine Lücke von mehr als 5 Minuten zwischen zwei Messwerten wird nicht als Zeit gezählt."};
Triple OVERVIEW = {"Overview", "Riepilogo", "Übersicht"};
Triple OVERVIEW_HEADS = {"Device|Part|Min|Max|Mean|MKT|Above|Below|Exc.|Complete",
                         "Dispositivo|Vano|Min|Max|Media|MKT|Sopra|Sotto|Esc.|Completo",
                         "Gerät|Fach|Min|Max|Mittel|MKT|Darüber|Darunter|Abw.|Vollst."};
// %3 is the room in brackets with its own leading space, or nothing when the device has no room.
Triple SECTION = {"%1 - compartment %2%3", "%1 - vano %2%3", "%1 - Fach %2%3"};
// The lone "%" after %3 is printed as it stands, since arg() replaces only a "%" followed by a
// number.
Triple SAMPLES_LINE = {"Samples %1 of %2 expected (%3 %), counted %4 min",
                       "Campioni %1 su %2 attesi (%3 %), conteggiati %4 min",
                       "Messwerte %1 von %2 erwarteten (%3 %), gezählt %4 min"};
Triple FIGURES_LINE = {"Minimum %1 °C, maximum %2 °C, mean %3 °C, MKT %4 °C",
                       "Minimo %1 °C, massimo %2 °C, media %3 °C, MKT %4 °C",
                       "Minimum %1 °C, Maximum %2 °C, Mittelwert %3 °C, MKT %4 °C"};
Triple NO_SAMPLES = {"No samples in the period", "Nessun campione nel periodo",
                     "Keine Messwerte im Zeitraum"};
Triple LIMITS_LINE = {"Limits %1 to %2 °C: above %3 min, below %4 min, %5 excursions, %6 gaps",
                      "Limiti da %1 a %2 °C: sopra %3 min, sotto %4 min, %5 escursioni, %6 interruzioni",
                      "Grenzwerte %1 bis %2 °C: darüber %3 min, darunter %4 min, %5 Abweichungen, %6 Lücken"};
Triple NO_LIMITS_LINE = {
    "No limits stored for the device: no excursions counted, %1 gaps",
    "Nessun limite memorizzato per il dispositivo: nessuna escursione conteggiata, %1 interruzioni",
    "Für das Gerät sind keine Grenzwerte gespeichert: keine Abweichungen gezählt, %1 Lücken"};
Triple EXCURSION_HEADS = {"Side|Start|End|Minutes|Peak|Alarm raised", "Tipo|Inizio|Fine|Minuti|Picco|Allarme",
                          "Art|Beginn|Ende|Minuten|Spitze|Alarm"};
Triple HIGH = {"high", "alta", "hoch"};
Triple LOW = {"low", "bassa", "tief"};
Triple YES = {"yes", "sì", "ja"};
Triple NO = {"no", "no", "nein"};
Triple NO_ALARM = {"no alarm", "nessun allarme", "kein Alarm"};
Triple ACKNOWLEDGED = {"acknowledged by %1 at %2: %3", "riconosciuto da %1 il %2: %3",
                       "quittiert von %1 am %2: %3"};
Triple GAP_LINE = {"Gap from %1 to %2 (%3 min)", "Interruzione dal %1 al %2 (%3 min)",
                   "Lücke von %1 bis %2 (%3 min)"};
Triple SET_BACK_LINE = {"Clock set back after %1 to %2 (%3 min): samples taken in time order",
                        "Orologio indietro da %1 a %2 (%3 min): campioni in ordine di tempo",
                        "Uhr von %1 auf %2 zurückgestellt (%3 min): Messwerte in Zeitfolge"};
Triple PAGE = {"Page %1 of %2", "Pagina %1 di %2", "Seite %1 von %2"};
// The CSV: the record kinds, then the heads.
Triple SUMMARY = {"summary", "riepilogo", "Übersicht"};
Triple EXCURSION = {"excursion", "escursione", "Abweichung"};
Triple GAP = {"gap", "interruzione", "Lücke"};
Triple SET_BACK = {"clock set back", "orologio riportato indietro", "Uhr zurückgestellt"};
// Each language needs the same 28 heads in the same order: Csv() fills cells by position and takes
// the row width from this list. The first 20 serve the summary row, the last 8 belong to
// excursions.
Triple CSV_HEADS = {
    "Record|Room|Device|Compartment|Start|End|Duration (min)|Samples|Expected samples|Completeness (%)|"
    "Minimum (°C)|Maximum (°C)|Mean (°C)|MKT (°C)|Low limit (°C)|High limit (°C)|Time above high (min)|"
    "Time below low (min)|Excursions|Gaps|Side|Peak (°C)|Began before|Ended after|Alarm raised at|"
    "Acknowledged by|Acknowledged at|Comment",
    "Voce|Stanza|Dispositivo|Vano|Inizio|Fine|Durata (min)|Campioni|Campioni attesi|Completezza (%)|"
    "Minimo (°C)|Massimo (°C)|Media (°C)|MKT (°C)|Limite min (°C)|Limite max (°C)|Tempo sopra il "
    "limite max (min)|Tempo sotto il limite min (min)|Escursioni|Interruzioni|Tipo|Picco (°C)|Iniziata "
    "prima del periodo|Terminata dopo il periodo|Allarme generato il|Riconosciuto da|Riconosciuto il|"
    "Commento",
    "Eintrag|Raum|Gerät|Fach|Beginn|Ende|Dauer (min)|Messwerte|Erwartete Messwerte|Vollständigkeit (%)|"
    "Minimum (°C)|Maximum (°C)|Mittelwert (°C)|MKT (°C)|Untergrenze (°C)|Obergrenze (°C)|Zeit über "
    "Obergrenze (min)|Zeit unter Untergrenze (min)|Abweichungen|Lücken|Art|Spitzenwert (°C)|Vor dem "
    "Zeitraum begonnen|Nach dem Zeitraum beendet|Alarm ausgelöst am|Quittiert von|Quittiert am|"
    "Kommentar"};

QStringList split(Triple &texts, int language) {
    return Pick(texts, language).split(QLatin1Char('|'));
}

QString field(const QString &text) {
    return Csv_Field(text, kSep);
}

QString yesNo(bool b, int language) {
    return Pick(b ? YES : NO, language);
}

QString side(const Excursion &e, int language) {
    return Pick(e.high ? HIGH : LOW, language);
}

// An invalid time gives an empty text, so an alarm nobody has acknowledged leaves its cell blank.
QString logTime(const QDateTime &t) {
    return t.isValid() ? t.toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QString();
}

// `completeness` is a fraction: 0.9987 is shown as "99.87".
QString percent(const Compartment_Figures &f) {
    return Excursion_Document::Number(f.completeness * 100, 2);
}

// A4 at 72 dpi: coordinates are points.
constexpr int kPageWidth = 595, kPageHeight = 842;
// The body runs from 40 to 792 and is 515 points wide; the footer lines, at 807 and 820, lie below
// kBottom.
constexpr int kLeft = 40, kRight = kPageWidth - 40, kTop = 40, kBottom = kPageHeight - 50;
constexpr int kLine = 13;

// One piece of the PDF that is never split between pages. `height` is what the page layout
// reserves and nothing checks it against what `draw` paints, so the two must be changed together.
// `keep_with_next` ties the block to the one after it, and `draw` runs only after all blocks are
// placed.
struct Block {
    int height = kLine;
    bool keep_with_next = false;
    std::function<void(QPainter &, int y)> draw;
};

// Text cells of a table row at the given column starts, each elided to its column.
void drawRow(QPainter &p, int y, const QVector<int> &x, const QStringList &cells, bool bold = false) {
    QFont font = p.font();
    font.setBold(bold);
    p.setFont(font);
    const QFontMetrics m(font);
    // Stops at the shorter list, so cells without a column start are not drawn.
    for (int i = 0; i < cells.size() && i < x.size(); ++i) {
        // A column ends 4 points before the next one starts, the last one 4 points before the
        // right margin. A single text at kLeft thus gets 555 - 40 - 4 = 511 points before it is
        // cut with an ellipsis.
        const int width = (i + 1 < x.size() ? x[i + 1] : kRight) - x[i] - 4;
        // `y` is the top of the row while drawText() wants the baseline, hence the ascent.
        p.drawText(x[i], y + m.ascent(), m.elidedText(cells[i], Qt::ElideRight, width));
    }
    // The font stays on the shared painter, so bold is switched off again for whoever draws next.
    font.setBold(false);
    p.setFont(font);
}

// Draws one compartment's temperature curve in a frame that leaves 30 points on the left for the
// scale and 14 below for the dates. The vertical scale is taken from the data and the limits
// together, so that limit lines stay inside the frame even when no value comes near them.
void drawChart(QPainter &p, int y, int height, const Compartment_Figures &f, int language) {
    const QRect box(kLeft + 30, y, kRight - kLeft - 30, height - 14);
    p.setPen(QPen(Qt::black, 0.5));
    p.drawRect(box);
    double lo = 0, hi = 0;
    bool any = false;
    for (const Chart_Column &c : f.chart) {
        lo = any ? std::min(lo, c.low) : c.low;
        hi = any ? std::max(hi, c.high) : c.high;
        any = true;
    }
    // Limits alone are enough for a scale: a compartment with limits but no chart columns gets its
    // limit lines and no curve. The "no samples" text needs both to be absent.
    if (f.has_limits) {
        lo = any ? std::min(lo, f.low_limit) : f.low_limit;
        hi = any ? std::max(hi, f.high_limit) : f.high_limit;
        any = true;
    }
    if (!any) {
        p.drawText(box, Qt::AlignCenter, Pick(NO_SAMPLES, language));
        return;
    }
    // Air above and below, at least 0.5 °C, which also keeps hi above lo when all values are equal
    // and so keeps yOf from dividing by zero. For 2 to 8 °C the margin is 0.6 and the axis runs
    // from 1.4 to 8.6.
    const double margin = std::max(0.5, (hi - lo) * 0.1);
    lo -= margin;
    hi += margin;
    // At least one second, so xOf never divides by zero; being a double, it also keeps that
    // division from being cut to whole numbers.
    const double span = std::max<qint64>(1, f.counted_end - f.period_start);
    auto xOf = [&](qint64 t) { return box.left() + (t - f.period_start) / span * box.width(); };
    // Page coordinates grow downwards, so the value is subtracted from the bottom edge: `lo` lands
    // on the bottom line, `hi` at the top.
    auto yOf = [&](double v) { return box.bottom() - (v - lo) / (hi - lo) * box.height(); };
    QFont small = p.font();
    small.setPointSizeF(7);
    p.setFont(small);
    p.drawText(QRect(kLeft - 5, box.top() - 5, 33, 10), Qt::AlignRight, Excursion_Document::Number(hi, 1));
    p.drawText(QRect(kLeft - 5, box.bottom() - 5, 33, 10), Qt::AlignRight, Excursion_Document::Number(lo, 1));
    const QString first =
        QDateTime::fromSecsSinceEpoch(f.period_start).toString(QStringLiteral("yyyy-MM-dd"));
    const QString last =
        QDateTime::fromSecsSinceEpoch(f.counted_end).toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    p.drawText(QRect(box.left(), box.bottom() + 2, box.width(), 10), Qt::AlignLeft, first);
    p.drawText(QRect(box.left(), box.bottom() + 2, box.width(), 10), Qt::AlignRight, last);
    if (f.has_limits) {
        p.setPen(QPen(QColor(200, 0, 0), 0.8, Qt::DashLine));
        // The label sits just above its dashed line, inside the right edge of the frame.
        for (double limit : {f.high_limit, f.low_limit}) {
            p.drawLine(QPointF(box.left(), yOf(limit)), QPointF(box.right(), yOf(limit)));
            p.drawText(QRectF(box.right() - 60, yOf(limit) - 10, 58, 10), Qt::AlignRight,
                       Excursion_Document::Number(limit, 1));
        }
    }
    // Each column from its lowest to its highest value, joined to its neighbour unless a gap lies
    // between them.
    p.setPen(QPen(QColor(0, 70, 160), 0.8));
    // Average seconds per chart column, with the count held at 1 or more for an empty chart. One
    // day in 288 columns gives 300 s, so neighbours up to 601 s apart are joined and a wider
    // distance stays open.
    const double columnSpan = span / std::max(1, int(f.chart.size()));
    for (int i = 0; i < f.chart.size(); ++i) {
        const Chart_Column &c = f.chart[i];
        const double x = xOf(c.t);
        p.drawLine(QPointF(x, yOf(c.low)), QPointF(x, yOf(c.high)));
        // The join runs between the middles of the two vertical strokes, not between their ends.
        if (i > 0 && c.t - f.chart[i - 1].t <= 2 * columnSpan + 1)
            p.drawLine(QPointF(xOf(f.chart[i - 1].t), yOf((f.chart[i - 1].low + f.chart[i - 1].high) / 2)),
                       QPointF(x, yOf((c.low + c.high) / 2)));
    }
    // Back to the black pen and 9 pt that the text rows after the chart rely on.
    p.setPen(Qt::black);
    small.setPointSizeF(9);
    p.setFont(small);
}
} // namespace

QString Excursion_Document::Title(int language) {
    return Pick(TITLE, language);
}

QString Excursion_Document::Period_Text(const Heading &h) {
    return Pick(PERIOD, h.language)
        .arg(h.from.toString(QStringLiteral("yyyy-MM-dd")), h.to.toString(QStringLiteral("yyyy-MM-dd")));
}

// Only compartment 2 is "B"; any other number reads as "A".
QString Excursion_Document::Compartment_Name(const Compartment_Figures &f) {
    return f.compartment == 2 ? QStringLiteral("B") : QStringLiteral("A");
}

// Seconds since the epoch, shown in the local time of the machine that makes the report.
QString Excursion_Document::Time_Text(qint64 t) {
    return QDateTime::fromSecsSinceEpoch(t).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString Excursion_Document::Short_Time(qint64 t) {
    return QDateTime::fromSecsSinceEpoch(t).toString(QStringLiteral("yyyy-MM-dd hh:mm"));
}

QString Excursion_Document::Number(double value, int decimals) {
    // "-0.0" reads as an error in a table of figures.
    QString text = QString::number(value, 'f', decimals);
    // Drops the sign only when nothing but zeros follows it: -0.04 at one decimal gives "-0.0",
    // whose rest is "." and which becomes "0.0", while "-0.5" leaves ".5" and keeps its sign. The
    // test expects a decimal point, so it needs at least one decimal; the calls here pass 1 to 3.
    if (text.startsWith(QLatin1Char('-')) && text.mid(1).remove(QLatin1Char('0')) == QLatin1String("."))
        text.remove(0, 1);
    return text;
}

// Dividing by 60.0 keeps the fraction: 90 seconds become "1.5".
QString Excursion_Document::Minutes(qint64 seconds) {
    return Number(seconds / 60.0, 1);
}

// Writes for each compartment a summary row, then its excursions, gaps and clock changes. The
// first four cells repeat the compartment on every row, so the rows can be filtered or sorted
// without losing whose they are.
QString Excursion_Document::Csv(const Heading &h, const QVector<Compartment_Figures> &figures) {
    const int l = h.language;
    const QStringList header = split(CSV_HEADS, l);
    QString out;
    for (const QString &head : header)
        out += (out.isEmpty() ? QString() : QString(kSep)) + field(head);
    out += QLatin1Char('\n');
    // Adds the four common cells, then pads with blanks to the header's width so that short
    // records still have 28 cells. `record` and `rest` are joined as they come: free text must
    // have gone through field() before it gets here.
    auto row = [&](const QString &record, const Compartment_Figures &f, const QStringList &rest) {
        QStringList cells{record, field(f.room_name), field(f.device_name), Compartment_Name(f)};
        cells += rest;
        while (cells.size() < header.size())
            cells.append(QString());
        out += cells.join(kSep) + QLatin1Char('\n');
    };
    for (const Compartment_Figures &f : figures) {
        const QString limit;
        // The 16 cells follow the heads from "Start" to "Gaps". A figure that does not exist is
        // left blank rather than written as 0, which would read as a real temperature: minimum and
        // maximum depend on `samples`, mean and MKT on `has_data`, the limits on `has_limits`.
        row(field(Pick(SUMMARY, l)), f,
            {Time_Text(f.period_start), Time_Text(f.counted_end), Minutes(f.time_counted),
             QString::number(f.samples), QString::number(f.expected), percent(f),
             f.samples ? Number(f.minimum, 1) : QString(), f.samples ? Number(f.maximum, 1) : QString(),
             f.has_data ? Number(f.mean, 3) : QString(), f.has_data ? Number(f.mkt, 3) : QString(),
             f.has_limits ? Number(f.low_limit, 1) : limit, f.has_limits ? Number(f.high_limit, 1) : limit,
             Minutes(f.time_above), Minutes(f.time_below), QString::number(f.excursions.size()),
             QString::number(f.gaps.size())});
        for (const Excursion &e : f.excursions) {
            QStringList cells{Time_Text(e.start), Time_Text(e.end), Minutes(e.duration)};
            // Skips the summary's own columns: 4 common cells, 3 times and 13 blanks make 20, so
            // the side lands in column 21. A column added to the summary part of the heads must be
            // added here as well.
            for (int i = 0; i < 13; ++i)
                cells.append(QString());
            // Eight cells, "Side" to "Comment". The time of raising is read only when an alarm was
            // raised; the name and the comment are typed by people and therefore go through
            // field().
            cells << side(e, l) << Number(e.peak, 1) << yesNo(e.began_before, l) << yesNo(e.ended_after, l)
                  << (e.alarm_raised ? logTime(e.alarm.raised_at) : QString()) << field(e.alarm.acked_by)
                  << logTime(e.alarm.acked_at) << field(e.alarm.comment);
            row(field(Pick(EXCURSION, l)), f, cells);
        }
        for (const Record_Gap &g : f.gaps)
            row(field(Pick(GAP, l)), f, {Time_Text(g.start), Time_Text(g.end), Minutes(g.end - g.start)});
        // The clock jumped from `before` back to the earlier `after`, so "Start" is later than
        // "End" in this row and the subtraction is turned round to give positive minutes: from
        // 03:00 back to 02:00 gives 60.0.
        for (const Clock_Set_Back &c : f.set_backs)
            row(field(Pick(SET_BACK, l)), f,
                {Time_Text(c.before), Time_Text(c.after), Minutes(c.before - c.after)});
    }
    return out;
}

// Collects the blocks, places them on pages, then draws them. Texts are composed while collecting
// and copied into the closures, because these run long after the loop variables are gone.
bool Excursion_Document::Write_Pdf(const Heading &h, const QVector<Compartment_Figures> &figures,
                                   const QString &path) {
    const int l = h.language;
    QVector<Block> blocks;
    auto text = [&](const QString &t, bool bold = false, int height = kLine) {
        blocks.append({height, false, [t, bold](QPainter &p, int y) { drawRow(p, y, {kLeft}, {t}, bold); }});
    };
    auto space = [&](int height) { blocks.append({height, false, [](QPainter &, int) {}}); };

    // The title brings its own block since it needs 22 points of height and a font that depends on
    // its length.
    blocks.append({22, false, [l](QPainter &p, int y) {
                       QFont f = p.font();
                       f.setPointSizeF(14);
                       f.setBold(true);
                       // A longer title (the German one) is set smaller rather than cut at the margin.
                       while (f.pointSizeF() > 9 &&
                              QFontMetrics(f).horizontalAdvance(Title(l)) > kRight - kLeft)
                           f.setPointSizeF(f.pointSizeF() - 0.5);
                       p.setFont(f);
                       p.drawText(kLeft, y + 16, Title(l));
                       // The size and weight chosen for the title would otherwise carry over to
                       // all the rows below.
                       f.setPointSizeF(9);
                       f.setBold(false);
                       p.setFont(f);
                   }});
    text(Pick(SITE, l).arg(h.site));
    text(Pick(PERIOD_LINE, l).arg(Period_Text(h)));
    text(Pick(PRINTED, l).arg(h.printed_by, logTime(h.printed_at)));
    text(Pick(LIMITS_NOTE, l));
    text(Pick(GAP_NOTE, l));
    space(8);

    // Ten starts for the ten overview heads and the ten cells built below; the three lists change
    // together.
    const QVector<int> overview{kLeft,       kLeft + 120, kLeft + 150, kLeft + 190, kLeft + 230,
                                kLeft + 275, kLeft + 320, kLeft + 370, kLeft + 420, kLeft + 455};
    text(Pick(OVERVIEW, l), true);
    const QStringList overviewHeads = split(OVERVIEW_HEADS, l);
    blocks.append({kLine, false, [overview, overviewHeads](QPainter &p, int y) {
                       drawRow(p, y, overview, overviewHeads, true);
                   }});
    for (const Compartment_Figures &f : figures) {
        // A missing figure shows as "-" here, where the CSV leaves the cell blank.
        const QStringList cells{f.device_name,
                                Compartment_Name(f),
                                f.samples ? Number(f.minimum, 1) : QStringLiteral("-"),
                                f.samples ? Number(f.maximum, 1) : QStringLiteral("-"),
                                f.has_data ? Number(f.mean, 3) : QStringLiteral("-"),
                                f.has_data ? Number(f.mkt, 3) : QStringLiteral("-"),
                                Minutes(f.time_above),
                                Minutes(f.time_below),
                                QString::number(f.excursions.size()),
                                percent(f)};
        blocks.append(
            {kLine, false, [overview, cells](QPainter &p, int y) { drawRow(p, y, overview, cells); }});
    }

    // The side column takes the longest side word ("bassa").
    const QVector<int> excursionColumns{kLeft,       kLeft + 34,  kLeft + 132, kLeft + 230,
                                        kLeft + 280, kLeft + 320, kLeft + 420, kLeft + 460};
    for (const Compartment_Figures &f : figures) {
        space(14);
        const QString title =
            Pick(SECTION, l)
                .arg(f.device_name, Compartment_Name(f),
                     f.room_name.isEmpty() ? QString() : QStringLiteral(" (") + f.room_name + ")");
        // The heading, the three lines after it and the chart form one chain through
        // `keep_with_next`, so a section never begins at the foot of a page with its chart on the
        // next. The chart block ends the chain, and the tables below it may break between rows.
        blocks.append({16, true, [title](QPainter &p, int y) {
                           QFont font = p.font();
                           font.setPointSizeF(11);
                           p.setFont(font);
                           drawRow(p, y, {kLeft}, {title}, true);
                           font.setPointSizeF(9);
                           p.setFont(font);
                       }});
        // Single arg() calls fill the lowest marker still open, %1 and then %2; the last call
        // fills %3 and %4 together.
        QString line1 =
            Pick(SAMPLES_LINE, l).arg(f.samples).arg(f.expected).arg(percent(f), Minutes(f.time_counted));
        QString line2 = f.has_data ? Pick(FIGURES_LINE, l)
                                         .arg(Number(f.minimum, 1), Number(f.maximum, 1), Number(f.mean, 3),
                                              Number(f.mkt, 3))
                                   : Pick(NO_SAMPLES, l);
        QString line3 = f.has_limits ? Pick(LIMITS_LINE, l)
                                           .arg(Number(f.low_limit, 1), Number(f.high_limit, 1),
                                                Minutes(f.time_above), Minutes(f.time_below))
                                           .arg(f.excursions.size())
                                           .arg(f.gaps.size())
                                     : Pick(NO_LIMITS_LINE, l).arg(f.gaps.size());
        // Inside this loop `l` is the line's text and hides the language of the same name; after
        // it `l` is the language again.
        for (const QString &l : {line1, line2, line3})
            blocks.append({kLine, true, [l](QPainter &p, int y) { drawRow(p, y, {kLeft}, {l}); }});
        // A pointer into the caller's `figures`, not a copy. It stays valid because all drawing is
        // done before this method returns, so these closures must not be kept any longer.
        const Compartment_Figures *fp = &f;
        // Of the 130 points the chart uses 124, starting 4 below the block's top.
        blocks.append({130, false, [fp, l](QPainter &p, int y) { drawChart(p, y + 4, 124, *fp, l); }});
        if (!f.excursions.isEmpty()) {
            const QStringList heads = split(EXCURSION_HEADS, l);
            blocks.append({kLine, false, [excursionColumns, heads](QPainter &p, int y) {
                               drawRow(p, y, excursionColumns, heads, true);
                           }});
            for (const Excursion &e : f.excursions) {
                // "<" marks an excursion already running when the period began, ">" one that goes
                // on after its end. `raised_at` is read only behind `alarm_raised`.
                const QStringList cells{
                    side(e, l),
                    (e.began_before ? QStringLiteral("< ") : QString()) + Short_Time(e.start),
                    (e.ended_after ? QStringLiteral("> ") : QString()) + Short_Time(e.end),
                    Minutes(e.duration),
                    Number(e.peak, 1),
                    e.alarm_raised ? Short_Time(e.alarm.raised_at.toSecsSinceEpoch()) : Pick(NO_ALARM, l)};
                blocks.append({kLine, false, [excursionColumns, cells](QPainter &p, int y) {
                                   drawRow(p, y, excursionColumns, cells);
                               }});
                // An alarm without a name in `acked_by` shows just the time it was raised, in the
                // row above.
                if (e.alarm_raised && !e.alarm.acked_by.isEmpty()) {
                    // All three values go in with one call, so a "%1" typed into the comment is
                    // printed as it is. The row is elided at the right margin; the CSV carries the
                    // comment in full.
                    const QString t = Pick(ACKNOWLEDGED, l)
                                          .arg(e.alarm.acked_by, logTime(e.alarm.acked_at), e.alarm.comment);
                    blocks.append(
                        {kLine, false, [t](QPainter &p, int y) { drawRow(p, y, {kLeft + 34}, {t}); }});
                }
            }
        }
        for (const Record_Gap &g : f.gaps) {
            const QString t =
                Pick(GAP_LINE, l).arg(Time_Text(g.start), Time_Text(g.end), Minutes(g.end - g.start));
            blocks.append({kLine, false, [t](QPainter &p, int y) { drawRow(p, y, {kLeft}, {t}); }});
        }
        for (const Clock_Set_Back &c : f.set_backs) {
            const QString t = Pick(SET_BACK_LINE, l)
                                  .arg(Time_Text(c.before), Time_Text(c.after), Minutes(c.before - c.after));
            blocks.append({kLine, false, [t](QPainter &p, int y) { drawRow(p, y, {kLeft}, {t}); }});
        }
    }

    // Pages first, so that every footer can say how many there are.
    QVector<int> pageOf(blocks.size()), yOf(blocks.size());
    // `page` counts from 0 and `y` is the next free height on it.
    int page = 0, y = kTop;
    for (int i = 0; i < blocks.size(); ++i) {
        int need = blocks[i].height;
        // Adds up the whole chain that hangs on this block. A section heading needs 16 + 3 x 13 +
        // 130 = 185 points, so it moves to the next page when it would start below 792 - 185 =
        // 607. The later members need less than was already found free, so they stay with it.
        for (int j = i; blocks[j].keep_with_next && j + 1 < blocks.size(); ++j)
            need += blocks[j + 1].height;
        // A chain taller than the 752 points of a page counts as one page. At the top of a page
        // nothing moves on, so no page is left empty.
        if (y + std::min(need, kBottom - kTop) > kBottom && y > kTop) {
            ++page;
            y = kTop;
        }
        pageOf[i] = page;
        yOf[i] = y;
        y += blocks[i].height;
    }
    const int pages = page + 1;

    // Written beside the file and put in its place only when whole.
    QSaveFile file(path);
    // Returning before commit(), here or further down, drops the temporary file and leaves an
    // existing report as it was.
    if (!file.open(QIODevice::WriteOnly))
        return false;
    {
        // This scope closes the painter and then the writer before commit(), which must find the
        // PDF complete.
        QPdfWriter writer(&file);
        // Resolution and zero margins belong to the page constants: with other values the same
        // coordinates would fall elsewhere on the sheet.
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        writer.setTitle(Title(l) + QStringLiteral(" - ") + h.site);
        writer.setCreator(QStringLiteral("Cold-Storage Supervisor"));
        QPainter p;
        if (!p.begin(&writer))
            return false;
        QFont font(QStringLiteral("Sans"));
        // This is the size that the title, the section headings and the charts set again when they
        // are done.
        font.setPointSizeF(9);
        p.setFont(font);
        // Drawn for a page just before it is left, as a finished page cannot be returned to. `n`
        // counts from 0 and is printed from 1.
        auto footer = [&](int n) {
            drawRow(p, kPageHeight - 35, {kLeft, kLeft + 300},
                    {h.site + QStringLiteral(" - ") + Period_Text(h),
                     Pick(PRINTED, l).arg(h.printed_by, logTime(h.printed_at))});
            const QString pageText = Pick(PAGE, l).arg(n + 1).arg(pages);
            p.drawText(QRect(kLeft, kPageHeight - 22, kRight - kLeft, 12), Qt::AlignRight, pageText);
        };
        int current = 0;
        for (int i = 0; i < blocks.size(); ++i) {
            // Blocks are stored in page order, so turning pages forward is enough; the footer must
            // come before newPage() to land on the page it counts.
            while (pageOf[i] > current) {
                footer(current);
                writer.newPage();
                ++current;
            }
            blocks[i].draw(p, yOf[i]);
        }
        // No page turn follows the last block, so the last page gets its footer here.
        footer(current);
        // end() completes the document; if it fails, the report is given up before it can replace
        // the old file.
        if (!p.end())
            return false;
    }
    // False as well when an earlier write to the file failed, for instance on a full disk.
    return file.commit();
}
