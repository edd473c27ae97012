/*
 * Turns device states and records into what the overview and room screens show: dots, row colours,
 * button styles and texts. The functions keep no state, so the same input gives the same result
 * and they can be called in any order. A room's state is built by folding its devices' states one
 * at a time through the rule in Site_Status, and the result can then be given to the functions
 * that choose a dot or a colour by state code.
 */
#include "gui/Overview_Rules.h"

#include "base/Message_Table.h"
#include "base/Refrigerator_Record.h"
#include "gui/Style_Helpers.h"
#include "supervision/Site_Status.h"

namespace Overview_Rules {

int Stato_Room_Dopo(int room, int device) {
    return Site_Status::Room_State_After(room, device);
}

// The fold starts from STATE_OFF, which is therefore the answer for an empty list.
int Stato_Room(const QVector<int> &deviceStates) {
    int room = STATE_OFF;
    for (int s : deviceStates)
        room = Stato_Room_Dopo(room, s);
    return room;
}

QString Bollino(int state) {
    switch (state) {
    case STATE_NOT_CONNECTED:
        return ":/Images/bollino_Arancione.png";
    case STATE_NORMAL:
        return ":/Images/bollino_Verde.png";
    case STATE_ALARM:
        return ":/Images/bollino_Rosso.png";
    case STATE_OFF:
        return ":/Images/bollino_Grigio.png";
    default:
        return QString();
    }
}

// Normal, off and unknown codes share white, so only a lost connection and an alarm stand out.
QColor Colore_Riga(int state) {
    switch (state) {
    case STATE_NOT_CONNECTED:
        return QColor(255, 163, 1);
    case STATE_ALARM:
        return QColor(Qt::red);
    default:
        return QColor(Qt::white);
    }
}

QString Stile_Bottone(int state) {
    switch (state) {
    case STATE_NOT_CONNECTED:
        return Gradient_Button_Style("#DF9500", "#C99329", "#AC7300", "#815D16");
    case STATE_NORMAL:
        return Gradient_Button_Style("#00BC19", "#009214", "#3E8147", "#006B0E");
    case STATE_ALARM:
        return Gradient_Button_Style("#AF2424", "#A40000", "#771111", "#6C0000");
    case STATE_OFF:
        return Gradient_Button_Style("#4A4A4A", "#585858", "#6C6B6B", "#898888");
    default:
        return QString();
    }
}

// The strings go into one arg call, which fills all places in a single pass, so a device name
// containing "%2" is not replaced again.
QString Testo_Bottone(const Refrigerator_Record &d) {
    switch (d.model) {
    case MODEL_STANDARD:
        return QString("%1\nBASE - %2").arg(d.name, d.ip_address);
    case MODEL_COMBINED:
        return QString("%1\nCOMBINED - %2").arg(d.name, d.ip_address);
    case MODEL_BLOOD_BANK:
        return QString("%1\nBLOOD BANK - %2").arg(d.name, d.ip_address);
    case MODEL_RTU:
        return QString("%1\nRTU - %2  MB:%3").arg(d.name, d.ip_address, QString::number(d.mb_address));
    case MODEL_PROBE:
        return QString("%1\nPROBE - %2").arg(d.name, d.ip_address);
    default:
        return d.name;
    }
}

QString Riga_Stato(const Refrigerator_Record &d, int language) {
    using M = Message_Table;
    static const char *const ALARM[3] = {"ALARM", "ALLARME", "ALARM"};
    // Any language outside 0 to 2 falls back to 0, which also keeps the index within ALARM.
    const int l = language >= 0 && language <= 2 ? language : 0;
    auto degrees = [](bool shown, float v) {
        return shown ? QString::asprintf("%.1f °C", v) : QString("--- °C");
    };
    // Off counts as connected here, but it returns just below, so further down connected means
    // normal or alarm.
    const bool connected = d.status >= STATE_NORMAL && d.status <= STATE_OFF;
    if (d.status == STATE_OFF)
        return QString("--- °C - %1").arg(M::text(M::DEVICE_OFF, l));
    QString temps;
    // Each compartment can be off by itself. With A at 4.2, B off and the device in alarm,
    // language 0 gives "4.2 °C / --- °C", then the connected words, then " - ALARM".
    if (d.model == MODEL_COMBINED)
        temps = degrees(connected && d.status_a != STATE_OFF, d.last_temp_a) + " / " +
                degrees(connected && d.status_b != STATE_OFF, d.last_temp_b);
    else if (d.model == MODEL_BLOOD_BANK)
        temps = degrees(connected, d.last_temp_a) + " / " + degrees(connected, d.last_temp_b);
    else
        temps = degrees(connected, d.last_temp_a);
    QString line = temps + " - " + M::text(connected ? M::CONNECTED : M::NOT_CONNECTED, l);
    if (d.status == STATE_ALARM)
        line += QString(" - ") + ALARM[l];
    return line;
}

QString Titolo_Room(const QString &roomName, int n, int language) {
    // Zero and negative counts both give the words for no active devices, without a number.
    if (n > 0)
        return QString("%1  -  %2 %3")
            .arg(roomName, QString::number(n), Message_Table::text(Message_Table::ACTIVE_DEVICES, language));
    return QString("%1  -  %2")
        .arg(roomName, Message_Table::text(Message_Table::NO_ACTIVE_DEVICES, language));
}

} // namespace Overview_Rules
