/*
 * Turns alarm log entries into what the alarm lists show: filtered and sorted vectors, row texts,
 * colours and CSV lines. State_Of derives an entry's state from its cleared and acknowledged
 * times, and the sort order, the state text and the colours all build on it. The functions keep no
 * state of their own; the current time, the language and the blink phase come in as arguments, so
 * a caller refreshes durations and blinking by calling again.
 */
#include "gui/Alarm_List_Rows.h"

#include "base/Csv_Field.h"
#include "base/Language_Text.h"
#include "base/Message_Table.h"
#include "base/Refrigerator_Record.h"
#include "gui/Overview_Rules.h"
#include "storage/Alarm_Log_Store.h"

#include <algorithm>
#include <cmath>

namespace Alarm_List_Rows {

namespace {
using Language_Text::Pick;
using Triple = Language_Text::Triple;

Triple ACTIVE_UNACKED = {"active, unacknowledged", "attivo, non riconosciuto", "aktiv, nicht quittiert"};
Triple CLEARED_UNACKED = {"cleared, unacknowledged", "rientrato, non riconosciuto",
                          "beendet, nicht quittiert"};
Triple ACTIVE_ACKED = {"active, acknowledged", "attivo, riconosciuto", "aktiv, quittiert"};
Triple CLOSED_TEXT = {"cleared, acknowledged", "rientrato, riconosciuto", "beendet, quittiert"};

// The order is shared: Row_Texts returns its cells in it, and Csv_Lines picks heads by index.
// Moving or inserting an entry means changing both.
Triple HEADS[] = {{"Device", "Dispositivo", "Gerät"},
                  {"Room", "Stanza", "Raum"},
                  {"Kind", "Tipo", "Art"},
                  {"Raised at", "Inizio", "Beginn"},
                  {"Value", "Valore", "Wert"},
                  {"Peak", "Picco", "Spitze"},
                  {"State", "Stato", "Zustand"},
                  {"Duration", "Durata", "Dauer"},
                  {"Acknowledged by", "Riconosciuto da", "Quittiert von"},
                  {"Comment", "Commento", "Kommentar"}};
// Csv_Lines picks these by index as well.
Triple CSV_EXTRA[] = {{"Compartment", "Comparto", "Fach"},
                      {"Cleared at", "Rientrato", "Beendet"},
                      {"Acknowledged at", "Riconosciuto il", "Quittiert am"},
                      {"Repeats", "Ripetizioni", "Wiederholungen"},
                      {"Escalated at", "Inoltrato", "Eskaliert"}};
Triple TITLE = {"Alarms", "Allarmi", "Alarme"};

// The numeric order of the State values is the display order of the open alarms, so renumbering
// them re-sorts the list.
int rank(State s) {
    return int(s);
}

// The higher id goes first when two alarms have the same time, which keeps rows from changing
// places between refreshes.
bool newerFirst(const Alarm_Log_Entry &a, const Alarm_Log_Entry &b) {
    if (a.raised_at != b.raised_at)
        return a.raised_at > b.raised_at;
    return a.id > b.id;
}

QString shown(const QDateTime &t) {
    return t.isValid() ? t.toLocalTime().toString("yyyy-MM-dd HH:mm:ss") : QString();
}

// A device missing from `devices` still gets a readable name, such as "ID 7". Only compartment 2
// is marked.
QString deviceText(const Alarm_Log_Entry &e, const Device_Names &devices) {
    const auto it = devices.constFind(e.device_id);
    const QString name = it != devices.constEnd() ? it->first : QStringLiteral("ID %1").arg(e.device_id);
    return e.compartment == 2 ? name + QStringLiteral(" (B)") : name;
}
} // namespace

// A time that is not valid means the event has not happened. The two times are independent, since
// an alarm can clear before or after it is acknowledged, and that gives the four states.
State State_Of(const Alarm_Log_Entry &e) {
    const bool cleared = e.cleared_at.isValid();
    const bool acked = e.acked_at.isValid();
    if (!cleared)
        return acked ? ACTIVE_ACKNOWLEDGED : ACTIVE_UNACKNOWLEDGED;
    return acked ? CLOSED : CLEARED_UNACKNOWLEDGED;
}

QString State_Text(State state, int language) {
    switch (state) {
    case ACTIVE_UNACKNOWLEDGED:
        return Pick(ACTIVE_UNACKED, language);
    case CLEARED_UNACKNOWLEDGED:
        return Pick(CLEARED_UNACKED, language);
    case ACTIVE_ACKNOWLEDGED:
        return Pick(ACTIVE_ACKED, language);
    case CLOSED:
        return Pick(CLOSED_TEXT, language);
    }
    return QString();
}

// Works on its own copy of the vector, so the caller's list keeps its order and its closed alarms.
QVector<Alarm_Log_Entry> Open_First(QVector<Alarm_Log_Entry> alarms) {
    alarms.erase(
        std::remove_if(alarms.begin(), alarms.end(), [](const Alarm_Log_Entry &e) { return !Is_Open(e); }),
        alarms.end());
    std::stable_sort(alarms.begin(), alarms.end(), [](const Alarm_Log_Entry &a, const Alarm_Log_Entry &b) {
        const int ra = rank(State_Of(a)), rb = rank(State_Of(b));
        if (ra != rb)
            return ra < rb;
        return newerFirst(a, b);
    });
    return alarms;
}

// `from` is included and `to` is not, so an alarm raised exactly on the border of two adjoining
// periods appears in just one of them. A device id of 0 or less selects all devices. Entries
// without a valid raised time are left out.
QVector<Alarm_Log_Entry> History(QVector<Alarm_Log_Entry> alarms, const QDateTime &from, const QDateTime &to,
                                 qint32 deviceId) {
    alarms.erase(std::remove_if(alarms.begin(), alarms.end(),
                                [&](const Alarm_Log_Entry &e) {
                                    return !e.raised_at.isValid() || e.raised_at < from ||
                                           e.raised_at >= to || (deviceId > 0 && e.device_id != deviceId);
                                }),
                 alarms.end());
    std::stable_sort(alarms.begin(), alarms.end(), newerFirst);
    return alarms;
}

// An alarm that has not cleared is measured up to `now`. The result is empty without a valid
// start, or when the end lies before the start, as after a clock change.
QString Duration_Text(const Alarm_Log_Entry &e, const QDateTime &now) {
    if (!e.raised_at.isValid())
        return QString();
    const QDateTime end = e.cleared_at.isValid() ? e.cleared_at : now;
    const qint64 s = e.raised_at.secsTo(end);
    if (s < 0)
        return QString();
    // Only the two largest units are shown and the rest is cut off, not rounded. 93784 s is 1 day,
    // 2 hours, 3 minutes and 4 seconds and reads "1 d 02 h"; 184 s reads "3 min 04 s".
    const qint64 days = s / 86400, hours = s % 86400 / 3600, minutes = s % 3600 / 60, seconds = s % 60;
    if (days > 0)
        return QStringLiteral("%1 d %2 h").arg(days).arg(hours, 2, 10, QLatin1Char('0'));
    if (hours > 0)
        return QStringLiteral("%1 h %2 min").arg(hours).arg(minutes, 2, 10, QLatin1Char('0'));
    if (minutes > 0)
        return QStringLiteral("%1 min %2 s").arg(minutes).arg(seconds, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1 s").arg(seconds);
}

// Searches the table for the entry whose English text equals `kind` exactly. A text that matches
// none is returned as it is, so an alarm with unknown wording still shows up in the list.
QString Kind_Text(const QString &kind, int language) {
    // The log keeps the alarm's English text: its entry in the texts gives the other languages.
    auto same = [&](int base) { return Message_Table::text(base, 0) == kind; };
    // The alarm entries are visited in steps of three, both ends included. An entry off that
    // spacing or outside the range would not be found and would stay in English.
    for (int base = Message_Table::ALARM_PROBE_HIGH; base <= Message_Table::ALARM_FREEZING; base += 3)
        if (same(base))
            return Message_Table::text(base, language >= 0 && language <= 2 ? language : 0);
    if (same(Message_Table::DEVICE_OFF))
        return Message_Table::text(Message_Table::DEVICE_OFF, language >= 0 && language <= 2 ? language : 0);
    return kind;
}

// Looks for English words, so it needs the stored kind and not the translated result of Kind_Text.
bool Has_Value(const QString &kind) {
    return !kind.contains(QLatin1String("offline"), Qt::CaseInsensitive) &&
           !kind.contains(QLatin1String("door"), Qt::CaseInsensitive);
}

// A value that is NaN or infinite gives an empty cell, just like a kind that has no value.
QString Value_Text(const Alarm_Log_Entry &e, double value) {
    if (!Has_Value(e.kind) || !std::isfinite(value))
        return QString();
    return QString::asprintf("%.1f °C", value);
}

QStringList Column_Heads(int language) {
    QStringList heads;
    for (Triple &t : HEADS)
        heads << Pick(t, language);
    return heads;
}

// `now` only matters for alarms that are still active, whose duration grows with every call.
QStringList Row_Texts(const Alarm_Log_Entry &e, const Device_Names &devices, const QDateTime &now,
                      int language) {
    const auto it = devices.constFind(e.device_id);
    return {deviceText(e, devices),
            it != devices.constEnd() ? it->second : QString(),
            Kind_Text(e.kind, language),
            shown(e.raised_at),
            Value_Text(e, e.raised_value),
            Value_Text(e, e.peak_value),
            State_Text(State_Of(e), language),
            Duration_Text(e, now),
            e.acked_by,
            e.ack_comment};
}

// Door alarms have no value but take the alarm colour all the same, so in effect only the
// "offline" kinds get the not-connected colour.
QColor Background(const Alarm_Log_Entry &e, bool blinkPhase) {
    const State s = State_Of(e);
    const QColor kindColour = Overview_Rules::Colore_Riga(
        Has_Value(e.kind) || e.kind.contains("door", Qt::CaseInsensitive) ? STATE_ALARM
                                                                          : STATE_NOT_CONNECTED);
    const QColor white = Overview_Rules::Colore_Riga(STATE_NORMAL);
    switch (s) {
    // Both unacknowledged states blink, but in opposite phase: with blinkPhase false an active
    // alarm is coloured while a cleared one is white. Acknowledged alarms keep a steady colour,
    // and closed ones are white.
    case ACTIVE_UNACKNOWLEDGED:
        return blinkPhase ? white : kindColour;
    case ACTIVE_ACKNOWLEDGED:
        return kindColour;
    case CLEARED_UNACKNOWLEDGED:
        return blinkPhase ? kindColour : white;
    case CLOSED:
        break;
    }
    return white;
}

// White text is used only on exactly Qt::red; any other shade that Colore_Riga returned would get
// black text.
QColor Foreground(const Alarm_Log_Entry &e, bool blinkPhase) {
    return Background(e, blinkPhase) == QColor(Qt::red) ? QColor(Qt::white) : QColor(Qt::black);
}

QString Iso_Time(const QDateTime &t) {
    return Alarm_Log_Store::Time_Text(t);
}

// The first line holds the site name, the title and the filter, the second the column heads, and
// then one line follows per alarm in the order given. The lines carry no line ends.
QStringList Csv_Lines(const QString &siteName, const QString &filter, const QVector<Alarm_Log_Entry> &alarms,
                      const Device_Names &devices, const QDateTime &now, int language) {
    const QChar sep(';');
    QStringList lines;
    lines << Csv_Field(siteName, sep) + sep + Csv_Field(Pick(TITLE, language), sep) + sep +
                 Csv_Field(filter, sep);
    const QStringList heads = Column_Heads(language);
    // Fifteen columns in the same order as the fields of each row below; a change to one needs the
    // same change in the other. State and duration, heads 6 and 7, come last here, unlike in the
    // on-screen list.
    QStringList head{heads[0],
                     Pick(CSV_EXTRA[0], language),
                     heads[1],
                     heads[2],
                     heads[3],
                     heads[4],
                     heads[5],
                     Pick(CSV_EXTRA[1], language),
                     Pick(CSV_EXTRA[2], language),
                     heads[8],
                     heads[9],
                     Pick(CSV_EXTRA[3], language),
                     Pick(CSV_EXTRA[4], language),
                     heads[6],
                     heads[7]};
    for (QString &h : head)
        h = Csv_Field(h, sep);
    lines << head.join(sep);
    for (const Alarm_Log_Entry &e : alarms) {
        const auto it = devices.constFind(e.device_id);
        // No " (B)" is added here, because the compartment has a column of its own.
        const QString name = it != devices.constEnd() ? it->first : QStringLiteral("ID %1").arg(e.device_id);
        const bool value = Has_Value(e.kind);
        QStringList f;
        // The kind is written as stored, in English whatever the language, while the state and the
        // heads are translated. QString::number writes a decimal point in every locale. Missing
        // values and rooms become empty fields, so the columns stay aligned.
        f << Csv_Field(name, sep) << QString::number(e.compartment)
          << Csv_Field(it != devices.constEnd() ? it->second : QString(), sep) << Csv_Field(e.kind, sep)
          << Iso_Time(e.raised_at)
          << (value && std::isfinite(e.raised_value) ? QString::number(e.raised_value, 'f', 1) : QString())
          << (value && std::isfinite(e.peak_value) ? QString::number(e.peak_value, 'f', 1) : QString())
          << Iso_Time(e.cleared_at) << Iso_Time(e.acked_at) << Csv_Field(e.acked_by, sep)
          << Csv_Field(e.ack_comment, sep) << QString::number(e.repeats) << Iso_Time(e.escalated_at)
          << Csv_Field(State_Text(State_Of(e), language), sep) << Csv_Field(Duration_Text(e, now), sep);
        lines << f.join(sep);
    }
    return lines;
}

} // namespace Alarm_List_Rows
