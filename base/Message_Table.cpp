/*
 * Builds the program's message list once and hands out single texts by number. Each message has a
 * base, the first of three consecutive slots for English, Italian and German, so a text is found
 * by adding the language index to the base. text() checks that sum and reads from entries(), whose
 * first call runs buildEntries().
 */
#include "base/Message_Table.h"

namespace {

// Fills the list in two stages, empty strings first and then the known texts, so a slot without a
// set call reads as empty. Slots 204 to 233 and 237 to 239 are such gaps. The bases act as fixed
// addresses: renumbering a message changes what a caller's number returns.
QStringList buildEntries() {
    QStringList t;
    t.reserve(Message_Table::kSize);
    // operator[] does not grow a QStringList, so the slots must exist before set assigns to them;
    // reserve allocates room but leaves the size at 0.
    for (int i = 0; i < Message_Table::kSize; ++i)
        t.append(QString());
    // Writes three slots from base on, so bases step by three: 33 fills 33, 34 and 35. A base of
    // 34 would overwrite two texts of 33 and the English of 36. The last call, at 267, reaches
    // slot 269, so kSize must be at least 270.
    auto set = [&t](int base, const char *en, const char *it, const char *de) {
        // The literals are read as UTF-8, so they must be stored that way or letters as in "Tür"
        // and "già" come out wrong.
        t[base] = QString::fromUtf8(en);
        t[base + 1] = QString::fromUtf8(it);
        t[base + 2] = QString::fromUtf8(de);
    };
    set(0, "Please wait", "Per favore Attendere", "Bitte Warten");
    set(3, "Remove Room", "Rimuovere Stanza", "Raum entfernen");
    set(6, "No Room Found", "Nessuna stanza trovata", "Kein Raum gefunden");
    set(9, "Modify Room", "Modifica Stanza", "Raum ändern");
    set(12, "Starting...", "Partenza...", "Beginnend...");
    set(15, "Loading Device", "Caricamento Dispositivo", "Gerät wird geladen");
    set(18, "Creating Vector Connection", "Creazione Vettore Connessioni",
        "Erstellung von Verbindungsvektoren");
    set(21, "Add Room", "Aggiungi Stanza", "Raum hinzufügen");
    set(24, "Remove Device", "Rimuovi Dispositivo", "Gerät ausbauen");
    set(27, "No Device Found", "Nessun Dispositivo Trovato", "Kein Gerät gefunden");
    set(30, "Modify Device", "Modifica Dispositivo", "Gerät Modifizieren");
    set(33, "Temperature", "Temperatura", "Temperatur");
    set(36, "Door Status", "Stato Porta", "Türstatus");
    set(39, "IP Address:", "Indirizzo IP:", "IP-Adresse:");
    set(42, "Open", "Aperta", "Offen");
    set(45, "Close", "Chiusa", "Geschlossen");
    set(48, "Open Door Alarm", "Allarme Porta Aperta", "Geöffnete Tür Alarm");
    set(51, "Connection:", "Connessione:", "Verbindung:");
    set(54, "Connected", "Connesso", "Verbunden");
    set(57, "Not Connected", "Non Connesso", "Nicht Verbunden");
    set(60, "High Limit", "Limite Max", "Obergrenze");
    set(63, "Low Limit", "Limite Min", "Untergrenze");
    set(66, "MB Address:", "Indirizzo MB:", "MB-Adresse:");
    set(69, "From:", "Dal:", "Von:");
    set(72, "To:", "Al:", "Zu:");
    set(75, "Compartment", "Vano", "Abteil");
    set(78, "Ref.", "Frigo", "Kühl.");
    set(81, "Device", "Dispositivo", "Gerät");
    set(84, "Product", "Prodotto", "Produkt");
    set(87, "Today", "Oggi", "Heute");
    set(90, "Hide Legend", "Nascondi Legenda", "Legende ausblenden");
    set(93, "Hide Door", "Nascondi Porta", "Türöffnung ausblenden");
    set(96, "Show Legend", "Mostra Legenda", "Legende anzeigen");
    set(99, "Show Door", "Mostra Porta", "Türöffnung anzeigen");
    set(102, "Print", "Stampa", "Grafik exportieren");
    set(105, "Export", "Esporta", "Daten exportieren");
    set(108, "Open", "Aperta", "Offen");
    set(111, "Closed", "Chiusa", "Geschlossen");
    set(114, "Open\nAlarm", "Aperta\nAllarme", "Offen\nAlarm");
    set(117, "Active Devices", "Frigoriferi Attivi", "Aktive Kühlschränke");
    set(120, "No Active Devices", "Nessun Frigorifero Attivo", "Kein Aktiver Kühlschrank");
    set(123, "HIGH TEMPERATURE", "ALTA TEMPERATURA", "HOHE TEMPERATUR");
    set(126, "LOW TEMPERATURE", "BASSA TEMPERATURA", "NIEDRIGE TEMPERATUR");
    set(129, "HIGH TEMPERATURE", "ALTA TEMPERATURA", "HOHE TEMPERATUR");
    set(132, "LOW TEMPERATURE", "BASSA TEMPERATURA", "NIEDRIGE TEMPERATUR");
    set(135, "MAINS FAILURE", "GUASTO RETE", "NETZAUSFALL");
    set(138, "OPEN DOOR ALARM", "ALLARME PORTA APERTA", "ALARM OFFENE TÜR");
    set(141, "COMPRESSOR USE", "IMPIEGO COMPRESSORE", "INTENSIVER GEBRAUCH D. GRUPPE");
    set(144, "DEFROST TIMEOUT ALARM", "TEMPO SBRINAMENTO", "STROMVERSORGUNG");
    set(147, "HIGH CONDENSER ALARM", "ALTA CONDENSAZIONE", "HOHE KONDENSATION");
    set(150, "LOW EVAPORATION ALARM", "BASSA EVAPORAZIONE", "NIEDRIGE VERDAMPFUNG");
    set(153, "FAILURE PROBE S1", "GUASTO SONDA S1", "AUSFALL SENSOR S1");
    set(156, "FAILURE PROBE S2", "GUASTO SONDA S2", "AUSFALL SENSOR S2");
    set(159, "FAILURE PROBE S3", "GUASTO SONDA S3", "AUSFALL SENSOR S3");
    set(162, "ALTA TEMP. BLACK-OUT", "ALTA TEMP. BLACKOUT", "HOHE TEMP. STROMAUSFALL");
    set(165, "HIGH TEMP. DUE TO OPEN DOOR", "ALTA TEMP. APERTURA PORTA", "HOHE TEMP. OFFENE TÜR");
    set(168, "PROTECTION AGAINST OVERHEATING", "PROTEZIONE ANTI-SURRISCALDAMENTO",
        "AUSLÖSUNG BRANDSCHUTZ-EINRICHTUNG");
    set(171, "PROTECTION AGAINST FREEZING", "PROTEZIONE ANTI-CONGELAMENTO",
        "AUSLÖSUNG FROSTSCHUTZ-EINRICHTUNG");
    set(174, "Product", "Prodotto", "Produkt");
    set(177, "Day", "Giorno", "Tag");
    set(180, "Month", "Mese", "Monat");
    set(183, "Year", "Anno", "Jahr");
    set(186, "Hour", "Ora", "Zeit");
    set(189, "Minute", "Minuto", "Minute");
    set(192, "Open Alarm", "Aperta Allarme", "Offen Alarm");
    set(195, "Room", "Stanza", "Raum");
    set(198, "Starting Thread 2", "Avvio Processo 2", "Prozess starten 2");
    set(201, "Starting Thread 1", "Avvio Processo 1", "Prozess starten 1");
    set(234, "Printed", "Stampato", "Gedruckt");
    set(240, "Save .pdf", "Salvare .pdf", "Speichern .pdf");
    set(243, "Save (*.pdf);;All Files (*)", "Salvare (*.pdf);;All Files (*)",
        "Speichern (*.pdf);;All Files (*)");
    set(246, "Device", "Dispositivo", "Geraet");
    set(249, "Door Status", "Stato Porta", "Turstatus");
    set(252, "Open", "Aperta", "Offen");
    set(255, "Program Already Running", "Programma già in esecuzione", "Programm läuft bereits");
    set(258, "DEVICE OFF", "DISPOSITIVO OFF", "GERÄT AUS");
    set(261, "Time range too large for printing, please reduce chart.",
        "Intervallo temporale troppo grande per la stampa, per favore ridurre grafico.",
        "Zeitbereich zu groß zum Drucken, bitte Diagramm verkleinern.");
    set(264, "Connection lost", "Connessione persa", "Verbindung verloren");
    set(267, "Connection restored", "Connessione ripristinata", "Verbindung wiederhergestellt");
    return t;
}

} // namespace

const QStringList &Message_Table::entries() {
    // A function-local static is built on the first call, and just once even when several threads
    // arrive together. Callers get a reference to this one list, not a copy.
    static const QStringList table = buildEntries();
    return table;
}

QString Message_Table::text(int base, int language_index) {
    // Base 33 with language 2 gives slot 35, "Temperatur". The language is not checked by itself,
    // so callers must pass 0 to 2: 33 with 3 would give slot 36, "Door Status".
    const int i = base + language_index;
    // at() needs a valid index, so sums outside the table stop here. The empty result looks the
    // same as that of an unfilled slot.
    if (i < 0 || i >= kSize)
        return QString();
    return entries().at(i);
}
