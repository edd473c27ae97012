#pragma once

#include <QColor>
#include <QString>
#include <QVector>

struct Refrigerator_Record;

// How the overview shows the states 0 not connected, 1 normal, 2 alarm, 3 off.
namespace Overview_Rules {
// The room's state after one more device: alarm beats not connected beats normal beats off.
int Stato_Room_Dopo(int roomState, int deviceStatus);
// State of a room from its devices' states; a room without devices is off (grey).
int Stato_Room(const QVector<int> &deviceStates);
// Resource path of the dot of a state; empty for another code.
QString Bollino(int state);
// Background of a device row in the tree.
QColor Colore_Riga(int state);
// Style of a room screen button; empty for another code (the button keeps its style).
QString Stile_Bottone(int state);
// Text of a room screen button.
QString Testo_Bottone(const Refrigerator_Record &d);
// The room screen button's live line: the current temperature(s) and the connection state in
// words, so the state reads without its colour ("4.2 °C - Connected", "--- °C - Not Connected").
QString Riga_Stato(const Refrigerator_Record &d, int language);
// Title of the room screen; `language` chooses the "Active Devices" words.
QString Titolo_Room(const QString &roomName, int deviceCount, int language);
} // namespace Overview_Rules
