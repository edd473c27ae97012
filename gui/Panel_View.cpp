/*
 * Fills the device information panel as plain data, which a screen can then draw. A refresh first
 * sets the header and the cells common to the models, then writes dashes if the device is not
 * connected, and last lets the model choose its visible cells and overwrite the texts it words
 * differently. The view is changed in place and carries over from one device to the next, so a
 * style or text that is not written again stays from the refresh before. That is why the branches
 * reset colours explicitly.
 */
#include "gui/Panel_View.h"

#include "base/Message_Table.h"
#include "base/Refrigerator_Record.h"
#include "gui/Style_Helpers.h"

#include <initializer_list>

namespace Panel_Style {
QString Caption() {
    return Label_Style(10, "#000000");
}
QString Value(const QString &colour) {
    return Label_Style(10, colour);
}
QString Reading(const QString &colour) {
    return Label_Style(16, colour);
}
QString Title(const QString &colour) {
    return Label_Style(15, colour);
}
} // namespace Panel_Style

namespace {
// The first four colour the small values and the READING ones the large temperatures. BLUE is the
// neutral value colour, used at the start and whenever a door cell goes back to dashes.
const char *const GREEN = "#00C306";
const char *const ORANGE = "#C37B00";
const char *const RED = "#C30000";
const char *const BLUE = "#0000C3";
const char *const READING_BLUE = "#0000C3";
const char *const READING_GREEN = "#004A0A";
const char *const READING_RED = "#BD0B0B";
const char *const READING_GREY = "#373737";
const QString DASHES = QStringLiteral("---");

using C = Panel_View::Cell;

// Relies on the order of the enum: from IP_CAPTION on, captions and values alternate.
// DOOR_A_CAPTION is 8, and 8 - 2 is even, so it is a caption; HIGH_A_VALUE is 11, and 9 is odd, so
// it is a value. New cells must be added as caption and value pairs, or the later ones get the
// wrong style.
bool isCaption(int c) {
    return c >= C::IP_CAPTION && c < C::CELL_COUNT && (c - C::IP_CAPTION) % 2 == 0;
}

QString degrees(double v) {
    return QString::asprintf("%.1f °C", v);
}

// Without a colour the cell keeps its present style, so a caller that must undo an earlier colour
// has to pass one.
void setValue(Panel_View &v, C c, const QString &text, const char *colour = nullptr) {
    v[c].text = text;
    if (colour)
        v[c].style = Panel_Style::Value(colour);
}

// Door value rule; another code leaves the cell as it was.
void setDoor(Panel_View &v, C c, qint32 door, int lang) {
    switch (door) {
    case 0:
        setValue(v, c, Message_Table::text(Message_Table::PANEL_DOOR_CLOSED, lang), GREEN);
        break;
    case 1:
        setValue(v, c, Message_Table::text(Message_Table::PANEL_DOOR_OPEN, lang), ORANGE);
        break;
    case 2:
        setValue(v, c, Message_Table::text(Message_Table::PANEL_OPEN_DOOR_ALARM, lang), RED);
        break;
    default:
        break;
    }
}

// Changes the text only; a door cell that may be orange or red needs its style reset separately.
void dashes(Panel_View &v, std::initializer_list<C> cells) {
    for (C c : cells)
        v[c].text = DASHES;
}

// Hides everything before showing the listed cells, so nothing of the previous model stays
// visible. Hidden cells keep their text and style.
void showOnly(Panel_View &v, std::initializer_list<C> shown) {
    for (auto &e : v.cells)
        e.visible = false;
    for (C c : shown)
        v[c].visible = true;
}

void setReading(Panel_View &v, C c, const QString &text, const char *colour = nullptr) {
    v[c].text = text;
    if (colour)
        v[c].style = Panel_Style::Reading(colour);
}
} // namespace

// The loop gives the two readings the small value style, because they lie before the first
// caption, so they are set to the large style after it.
Panel_View::Panel_View() {
    for (int c = 0; c < CELL_COUNT; ++c)
        cells[c].style = isCaption(c) ? Panel_Style::Caption() : Panel_Style::Value(BLUE);
    cells[PRIMARY].style = Panel_Style::Reading(READING_BLUE);
    cells[SECONDARY].style = Panel_Style::Reading(READING_GREEN);
}

void Aggiorna_Pannello(Panel_View &v, const Refrigerator_Record &d, int lang) {
    auto M = [lang](int base) { return Message_Table::text(base, lang); };
    const QString T = M(Message_Table::TEMPERATURE);

    v.from_text = M(Message_Table::FROM);
    v.to_text = M(Message_Table::TO);

    // The title and the dot follow status_a, whereas the connection cell further down follows the
    // status of the whole device.
    if (d.status_a == STATE_OFF) {
        v.title_style = Panel_Style::Title("#373737");
        v.title = QString("%1  ---  OFF").arg(d.name);
    } else {
        v.title_style = Panel_Style::Title("#0000C3");
        v.title = d.name;
    }
    // A code outside the known range leaves the dot that was shown before.
    if (d.status_a >= STATE_NOT_CONNECTED && d.status_a <= STATE_OFF)
        v.dot_state = d.status_a;

    v[C::IP_VALUE].text = d.ip_address;
    v[C::CONNECTION_CAPTION].text = M(Message_Table::CONNECTION);
    v[C::DOOR_A_CAPTION].text = QString("%1:").arg(M(Message_Table::DOOR_STATUS));
    v[C::DOOR_B_CAPTION].text = QString("%1:").arg(M(Message_Table::DOOR_STATUS));
    v[C::IP_CAPTION].text = M(Message_Table::IP_ADDRESS);
    v[C::MB_CAPTION].text = M(Message_Table::MB_ADDRESS);
    v[C::MB_VALUE].text = QString::number(d.mb_address);

    // A switched-off device still counts as connected: it answers, but has no readings to show.
    // The model branches therefore treat off apart from not connected.
    const bool connected = d.status >= STATE_NORMAL && d.status <= STATE_OFF;
    if (!connected) {
        setValue(v, C::CONNECTION_VALUE, M(Message_Table::NOT_CONNECTED), ORANGE);
        // A door shown as open or in alarm would otherwise leave its orange or red on the dashes.
        v[C::DOOR_A_VALUE].style = Panel_Style::Value(BLUE);
        v[C::DOOR_B_VALUE].style = Panel_Style::Value(BLUE);
        // These two-line texts suit the models with one reading; the combined and blood bank
        // branches replace them with three lines that also name the part measured.
        v[C::PRIMARY].text = QString("%1\n--- °C").arg(T);
        v[C::SECONDARY].text = QString("%1\n--- °C").arg(T);
        dashes(v, {C::DOOR_A_VALUE, C::DOOR_B_VALUE, C::SETPOINT_A_VALUE, C::SETPOINT_B_VALUE,
                   C::HIGH_A_VALUE, C::HIGH_B_VALUE, C::LOW_A_VALUE, C::LOW_B_VALUE});
    } else {
        setValue(v, C::CONNECTION_VALUE, M(Message_Table::CONNECTED), GREEN);
    }

    const QString H = M(Message_Table::HIGH_LIMIT), L = M(Message_Table::LOW_LIMIT);
    // Narrower than connected, since it leaves out off: only these two states show measured values
    // in the single-reading models.
    const bool live = d.status == STATE_NORMAL || d.status == STATE_ALARM;
    // Models with one reading never colour it themselves; a grey left by a switched-off compartment
    // of the device shown before must not carry over.
    if (d.model == MODEL_STANDARD || d.model == MODEL_RTU || d.model == MODEL_PROBE)
        v[C::PRIMARY].style = Panel_Style::Reading(READING_BLUE);
    switch (d.model) {
    case MODEL_STANDARD:
        showOnly(v, {C::PRIMARY, C::IP_CAPTION, C::IP_VALUE, C::CONNECTION_CAPTION, C::CONNECTION_VALUE,
                     C::SETPOINT_A_CAPTION, C::SETPOINT_A_VALUE, C::DOOR_A_CAPTION, C::DOOR_A_VALUE,
                     C::HIGH_A_CAPTION, C::HIGH_A_VALUE, C::LOW_A_CAPTION, C::LOW_A_VALUE});
        v[C::SETPOINT_A_CAPTION].text = "Setpoint:";
        v[C::HIGH_A_CAPTION].text = QString("%1:").arg(H);
        v[C::LOW_A_CAPTION].text = QString("%1:").arg(L);
        v[C::HIGH_B_CAPTION].text.clear();
        v[C::LOW_B_CAPTION].text.clear();
        // The not connected case needs no branch here, because the common part above has already
        // written its dashes.
        if (live) {
            v[C::PRIMARY].text = QString("%1\n%2").arg(T, degrees(d.last_temp_a));
            setDoor(v, C::DOOR_A_VALUE, d.last_door_a, lang);
            v[C::SETPOINT_A_VALUE].text = degrees(d.setpoint_a);
            v[C::HIGH_A_VALUE].text = degrees(d.alarm_high_a);
            v[C::LOW_A_VALUE].text = degrees(d.alarm_low_a);
        } else if (d.status == STATE_OFF) {
            v[C::PRIMARY].text = QString("%1\n--- °C").arg(T);
            // The colour is passed along with the dashes because the common part resets the door
            // style only for a device that is not connected.
            setValue(v, C::DOOR_A_VALUE, DASHES, BLUE);
            dashes(v, {C::SETPOINT_A_VALUE, C::SETPOINT_B_VALUE, C::HIGH_A_VALUE, C::HIGH_B_VALUE,
                       C::LOW_A_VALUE, C::LOW_B_VALUE});
        }
        break;
    case MODEL_COMBINED: {
        showOnly(v, {C::PRIMARY,
                     C::SECONDARY,
                     C::IP_CAPTION,
                     C::IP_VALUE,
                     C::CONNECTION_CAPTION,
                     C::CONNECTION_VALUE,
                     C::SETPOINT_A_CAPTION,
                     C::SETPOINT_A_VALUE,
                     C::SETPOINT_B_CAPTION,
                     C::SETPOINT_B_VALUE,
                     C::DOOR_A_CAPTION,
                     C::DOOR_A_VALUE,
                     C::DOOR_B_CAPTION,
                     C::DOOR_B_VALUE,
                     C::HIGH_A_CAPTION,
                     C::HIGH_A_VALUE,
                     C::HIGH_B_CAPTION,
                     C::HIGH_B_VALUE,
                     C::LOW_A_CAPTION,
                     C::LOW_A_VALUE,
                     C::LOW_B_CAPTION,
                     C::LOW_B_VALUE});
        v[C::SETPOINT_A_CAPTION].text = "Setpoint 1:";
        v[C::SETPOINT_B_CAPTION].text = "Setpoint 2:";
        v[C::HIGH_A_CAPTION].text = QString("%1 1:").arg(H);
        v[C::LOW_A_CAPTION].text = QString("%1 1:").arg(L);
        v[C::HIGH_B_CAPTION].text = QString("%1 2:").arg(H);
        v[C::LOW_B_CAPTION].text = QString("%1 2:").arg(L);
        const QString K = M(Message_Table::COMPARTMENT);
        // Only the wording of the readings is changed before leaving; the dashes of the other
        // cells are already in place.
        if (!connected) {
            v[C::PRIMARY].text = QString("%1\n%2 1\n--- °C").arg(T, K);
            v[C::SECONDARY].text = QString("%1\n%2 2\n--- °C").arg(T, K);
            break;
        }
        // Gathers the cells and values of one compartment so that a single loop serves both. The
        // rows below are filled by position, so a field added or moved here must be added or moved
        // in both of them.
        struct Compartment {
            qint32 state;
            C reading, door, setpoint, high, low;
            const char *colour;
            int number;
            float temp, sp, hi, lo;
            qint32 doorCode;
        };
        const Compartment parts[2] = {
            {d.status_a, C::PRIMARY, C::DOOR_A_VALUE, C::SETPOINT_A_VALUE, C::HIGH_A_VALUE, C::LOW_A_VALUE,
             READING_BLUE, 1, d.last_temp_a, d.setpoint_a, d.alarm_high_a, d.alarm_low_a, d.last_door_a},
            {d.status_b, C::SECONDARY, C::DOOR_B_VALUE, C::SETPOINT_B_VALUE, C::HIGH_B_VALUE, C::LOW_B_VALUE,
             READING_GREEN, 2, d.last_temp_b, d.setpoint_b, d.alarm_high_b, d.alarm_low_b, d.last_door_b}};
        for (const Compartment &p : parts) {
            // Each compartment is judged by its own state. With A off and B running, PRIMARY shows
            // grey dashes while SECONDARY shows its temperature in green.
            if (p.state == STATE_OFF) {
                // The first arg call fills %1 and %2 together and leaves %3 for the number, which
                // gives three lines: the temperature word, the compartment with its number, and
                // the dashes.
                setReading(v, p.reading, QString("%1\n%2 %3\n--- °C").arg(T, K).arg(p.number), READING_GREY);
                setValue(v, p.door, DASHES, BLUE);
                dashes(v, {p.setpoint, p.high, p.low});
            } else {
                // The colour is given on every refresh, so a compartment switched on again loses
                // the grey it had while off.
                setReading(v, p.reading,
                           QString("%1\n%2 %3\n%4").arg(T, K).arg(p.number).arg(degrees(p.temp)), p.colour);
                setDoor(v, p.door, p.doorCode, lang);
                v[p.setpoint].text = degrees(p.sp);
                v[p.high].text = degrees(p.hi);
                v[p.low].text = degrees(p.lo);
            }
        }
        break;
    }
    // One cabinet with two readings: the device's own temperature and the product's. It has a
    // single setpoint and a single door, so those B cells are not shown, while the B limit cells
    // carry the product's limits.
    case MODEL_BLOOD_BANK: {
        showOnly(v, {C::PRIMARY, C::SECONDARY, C::IP_CAPTION, C::IP_VALUE, C::CONNECTION_CAPTION,
                     C::CONNECTION_VALUE, C::SETPOINT_A_CAPTION, C::SETPOINT_A_VALUE, C::DOOR_A_CAPTION,
                     C::DOOR_A_VALUE, C::HIGH_A_CAPTION, C::HIGH_A_VALUE, C::HIGH_B_CAPTION, C::HIGH_B_VALUE,
                     C::LOW_A_CAPTION, C::LOW_A_VALUE, C::LOW_B_CAPTION, C::LOW_B_VALUE});
        v[C::SETPOINT_A_CAPTION].text = "Setpoint:";
        v[C::HIGH_A_CAPTION].text = QString("%1 %2:").arg(H, M(Message_Table::REF));
        v[C::LOW_A_CAPTION].text = QString("%1 %2:").arg(L, M(Message_Table::REF));
        v[C::HIGH_B_CAPTION].text = QString("%1 %2:").arg(H, M(Message_Table::PRODUCT));
        v[C::LOW_B_CAPTION].text = QString("%1 %2:").arg(L, M(Message_Table::PRODUCT));
        const QString D = M(Message_Table::DEVICE), P = M(Message_Table::PRODUCT);
        if (!connected) {
            v[C::PRIMARY].text = QString("%1\n%2\n--- °C").arg(T, D);
            v[C::SECONDARY].text = QString("%1\n%2\n--- °C").arg(T, P);
            break;
        }
        // status_a decides for both readings here, unlike the combined model, so they turn grey
        // together.
        if (d.status_a == STATE_OFF) {
            setReading(v, C::PRIMARY, QString("%1\n%2\n--- °C").arg(T, D), READING_GREY);
            setReading(v, C::SECONDARY, QString("%1\n%2\n--- °C").arg(T, P), READING_GREY);
            setValue(v, C::DOOR_A_VALUE, DASHES, BLUE);
            dashes(v,
                   {C::SETPOINT_A_VALUE, C::HIGH_A_VALUE, C::LOW_A_VALUE, C::HIGH_B_VALUE, C::LOW_B_VALUE});
        } else {
            setReading(v, C::PRIMARY, QString("%1\n%2\n%3").arg(T, D, degrees(d.last_temp_a)), READING_BLUE);
            setReading(v, C::SECONDARY, QString("%1\n%2\n%3").arg(T, P, degrees(d.last_temp_b)), READING_RED);
            setDoor(v, C::DOOR_A_VALUE, d.last_door_a, lang);
            v[C::SETPOINT_A_VALUE].text = degrees(d.setpoint_a);
            v[C::HIGH_A_VALUE].text = degrees(d.alarm_high_a);
            v[C::LOW_A_VALUE].text = degrees(d.alarm_low_a);
            // The product's limits come from the second set of alarm values, matching last_temp_b
            // in the SECONDARY reading.
            v[C::HIGH_B_VALUE].text = degrees(d.alarm_high_b);
            v[C::LOW_B_VALUE].text = degrees(d.alarm_low_b);
        }
        break;
    }
    case MODEL_RTU:
        // This model shows the MB address and no limits, so the limit cells stay hidden and are
        // not written here.
        showOnly(v, {C::PRIMARY, C::IP_CAPTION, C::IP_VALUE, C::CONNECTION_CAPTION, C::CONNECTION_VALUE,
                     C::SETPOINT_A_CAPTION, C::SETPOINT_A_VALUE, C::DOOR_A_CAPTION, C::DOOR_A_VALUE,
                     C::MB_CAPTION, C::MB_VALUE});
        v[C::SETPOINT_A_CAPTION].text = "Set point:";
        if (live) {
            v[C::PRIMARY].text = QString("%1\n%2").arg(T, degrees(d.last_temp_a));
            setDoor(v, C::DOOR_A_VALUE, d.last_door_a, lang);
            v[C::SETPOINT_A_VALUE].text = degrees(d.setpoint_a);
        }
        break;
    case MODEL_PROBE:
        showOnly(v, {C::PRIMARY, C::IP_CAPTION, C::IP_VALUE, C::CONNECTION_CAPTION, C::CONNECTION_VALUE,
                     C::HIGH_A_CAPTION, C::HIGH_A_VALUE, C::LOW_A_CAPTION, C::LOW_A_VALUE});
        v[C::HIGH_A_CAPTION].text = QString("%1:").arg(H);
        v[C::LOW_A_CAPTION].text = QString("%1:").arg(L);
        v[C::HIGH_B_CAPTION].text.clear();
        v[C::LOW_B_CAPTION].text.clear();
        // The limits are written whatever the connection state, replacing the dashes set above, so
        // a probe that is not connected still shows its limits beside a dashed temperature.
        v[C::HIGH_A_VALUE].text = degrees(d.high_limit);
        v[C::LOW_A_VALUE].text = degrees(d.low_limit);
        if (live)
            v[C::PRIMARY].text = QString("%1\n%2").arg(T, degrees(d.last_temp_a));
        break;
    // An unknown model still gets the header and the common cells written above, but the visible
    // cells stay those of the device shown before.
    default:
        break;
    }
}
