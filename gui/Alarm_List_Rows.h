#pragma once

#include "base/Alarm_Log_Entry.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

// What the alarm list shows of each alarm, as data: its state, its order, its texts and colours,
// and the CSV lines of an export.
namespace Alarm_List_Rows {

enum State {
    ACTIVE_UNACKNOWLEDGED,
    CLEARED_UNACKNOWLEDGED,
    ACTIVE_ACKNOWLEDGED,
    CLOSED, // cleared and acknowledged: history only
};
State State_Of(const Alarm_Log_Entry &e);
// "active, unacknowledged", ... in the language (0 English, 1 Italian, 2 German).
QString State_Text(State state, int language);
// The alarm still wants someone: active or never acknowledged.
inline bool Is_Open(const Alarm_Log_Entry &e) {
    return State_Of(e) != CLOSED;
}

// Open alarms in the order the list shows them: active unacknowledged, then cleared
// unacknowledged, then active acknowledged; within each the newest first (by ID when raised at
// the same time). Closed ones are left out.
QVector<Alarm_Log_Entry> Open_First(QVector<Alarm_Log_Entry> alarms);
// History rows raised within [from, to) and, when deviceId > 0, of that device; newest first.
QVector<Alarm_Log_Entry> History(QVector<Alarm_Log_Entry> alarms, const QDateTime &from, const QDateTime &to,
                                 qint32 deviceId);

// "2 d 04 h", "1 h 05 min", "3 min 20 s", "45 s": from raising to clearing, or to `now` while
// active. Empty when the times make no sense (raised in the future, no raising time).
QString Duration_Text(const Alarm_Log_Entry &e, const QDateTime &now);
// A temperature with one decimal and "°C"; offline and door alarms carry none ("").
QString Value_Text(const Alarm_Log_Entry &e, double value);
// The log's KIND as the list shows it, in the language; a kind not among the alarms' texts
// ("OFFLINE") as it is stored. The export keeps KIND as stored.
QString Kind_Text(const QString &kind, int language);
// Whether the kind is one that has a temperature.
bool Has_Value(const QString &kind);

// Per device ID: its name and its room's name.
using Device_Names = QHash<qint32, QPair<QString, QString>>;

// The columns of both tables, in order.
QStringList Column_Heads(int language);
// One row's texts, in the column order. A compartment B alarm names the compartment after the
// device ("Fridge 2 (B)"); a device no longer configured shows its ID.
QStringList Row_Texts(const Alarm_Log_Entry &e, const Device_Names &devices, const QDateTime &now,
                      int language);

// The row's background and text colour: the overview's alarm red for an active alarm, its
// not-connected orange for an active offline alarm, white for a cleared one. An unacknowledged
// alarm blinks: in the blink's second phase an active row goes white, a cleared one takes its
// kind's colour.
QColor Background(const Alarm_Log_Entry &e, bool blinkPhase);
QColor Foreground(const Alarm_Log_Entry &e, bool blinkPhase);

// The export: a title line (site, period, device), the column heads, then one line per alarm,
// ";"-separated, texts through Csv_Field, times in ISO 8601 with the UTC offset.
QStringList Csv_Lines(const QString &siteName, const QString &filter, const QVector<Alarm_Log_Entry> &alarms,
                      const Device_Names &devices, const QDateTime &now, int language);
// A time as the log and the export keep it: ISO 8601 with its UTC offset; empty when not set.
QString Iso_Time(const QDateTime &t);

} // namespace Alarm_List_Rows
