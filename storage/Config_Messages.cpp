/*
 * Builds the sentences shown around saving and loading a configuration, by picking a translation
 * from a fixed table and putting the caller's values into its numbered places. Each Triple holds
 * its texts in the order English, Italian, German, which is the order of the language numbers 0 to
 * 2. Nothing here keeps state or touches a file or the database, so the caller decides when a text
 * applies. Load_Consequences and Database_Failure also choose between two wordings from what they
 * are given; the others just fill in.
 */
#include "storage/Config_Messages.h"

#include "base/Language_Text.h"
#include "storage/Database_Schema.h"

#include <QSqlError>

namespace {
using Triple = Language_Text::Triple;
using Language_Text::Pick;

// The reason lands in brackets in the middle of the sentence, so it must be a fragment without
// capital or full stop, as the reasons made in Config_Sections are.
Triple DAMAGED = {"This File is damaged (%1): nothing has been loaded.",
                  "Questo File è danneggiato (%1): non è stato caricato nulla.",
                  "Diese Datei ist beschädigt (%1): es wurde nichts geladen."};
Triple REFUSED = {
    "This File holds a value the program cannot use (%1): nothing has been loaded.",
    "Questo File contiene un valore che il programma non può usare (%1): non è stato caricato "
    "nulla.",
    "Diese Datei enthält einen Wert, den das Programm nicht verwenden kann (%1): es wurde nichts "
    "geladen."};
// The place numbers carry the meaning: %1 is rooms, %2 devices and %3 rows in all three languages.
// A translation may move them but must not renumber them.
Triple CONSEQUENCES = {
    "It replaces %1 rooms and %2 devices and erases %3 stored rows of history. A copy of the database is "
    "kept beside it before anything changes.",
    "Sostituisce %1 stanze e %2 dispositivi e cancella %3 righe di storico salvate. Prima di ogni modifica "
    "una copia del database viene conservata accanto ad esso.",
    "Ersetzt werden %1 Räume und %2 Geräte, gelöscht werden %3 gespeicherte Verlaufszeilen. Vor jeder "
    "Änderung wird neben der Datenbank eine Kopie davon angelegt."};
// Has no %3, because it is used when there is no row count to show.
Triple CONSEQUENCES_UNCOUNTED = {
    "It replaces %1 rooms and %2 devices and erases all their stored history. A copy of the database is "
    "kept beside it before anything changes.",
    "Sostituisce %1 stanze e %2 dispositivi e cancella tutto il loro storico salvato. Prima di ogni modifica "
    "una copia del database viene conservata accanto ad esso.",
    "Ersetzt werden %1 Räume und %2 Geräte, gelöscht wird ihr ganzer gespeicherter Verlauf. Vor jeder "
    "Änderung wird neben der Datenbank eine Kopie davon angelegt."};
Triple SAVED_TITLE = {"Configuration Saved", "Configurazione Salvata", "Konfiguration gespeichert"};
Triple NOT_PRIVATE = {
    "The configuration has been saved in %1, but this file system does not allow making the file private "
    "to its owner. It holds the SMTP password and the admin password's hash: keep it in a safe place.",
    "La configurazione è stata salvata in %1, ma questo file system non permette di rendere il file "
    "privato al suo proprietario. Contiene la password SMTP e l'hash della password amministratore: "
    "conservarlo in un luogo sicuro.",
    "Die Konfiguration wurde in %1 gespeichert, aber dieses Dateisystem erlaubt nicht, die Datei nur für "
    "ihren Besitzer zugänglich zu machen. Sie enthält das SMTP-Passwort und den Hash des "
    "Administrator-Passworts: bewahren Sie sie sicher auf."};
// The file exists by the time this is shown, so the text asks for a correction and a second save
// instead of reporting a failed one.
Triple SAVED_REFUSED = {
    "The configuration has been saved, but a load will refuse this file: %1. Correct it in the settings "
    "and save again.",
    "La configurazione è stata salvata, ma un caricamento rifiuterà questo file: %1. Correggere il valore "
    "nelle impostazioni e salvare di nuovo.",
    "Die Konfiguration wurde gespeichert, aber ein Laden wird diese Datei ablehnen: %1. Korrigieren Sie den "
    "Wert in den Einstellungen und speichern Sie erneut."};
Triple OLDER_KEPT = {"The file already there has not been changed.",
                     "Il file già presente non è stato modificato.",
                     "Die bereits vorhandene Datei wurde nicht verändert."};
Triple BUSY = {
    "The database is busy: another program is using it. Nothing has been changed; try again later.",
    "Il database è occupato: un altro programma lo sta usando. Non è stato modificato nulla; "
    "riprovare più tardi.",
    "Die Datenbank ist belegt: ein anderes Programm verwendet sie. Es wurde nichts geändert; "
    "versuchen Sie es später erneut."};
} // namespace

QString Config_Messages::Damaged(const QString &why, int language) {
    return Pick(DAMAGED, language).arg(why);
}

QString Config_Messages::Refused(const QString &field, int language) {
    return Pick(REFUSED, language).arg(field);
}

QString Config_Messages::Load_Consequences(int rooms, int devices, qint64 historyRows, int language) {
    // Config_Tables::History_Rows gives -1 when a query fails. With 3 rooms, 5 devices and -1 the
    // text says that all their history goes; a count of 0 still takes the other wording and says 0
    // rows.
    if (historyRows < 0)
        return Pick(CONSEQUENCES_UNCOUNTED, language).arg(rooms).arg(devices);
    // Each arg() fills the lowest-numbered place left, so the calls must stay in the order rooms,
    // devices, rows.
    return Pick(CONSEQUENCES, language).arg(rooms).arg(devices).arg(historyRows);
}

QString Config_Messages::Saved_Title(int language) {
    return Pick(SAVED_TITLE, language);
}

QString Config_Messages::Saved_Not_Private(const QString &path, int language) {
    return Pick(NOT_PRIVATE, language).arg(path);
}

QString Config_Messages::Saved_But_Refused(const QString &field, int language) {
    return Pick(SAVED_REFUSED, language).arg(field);
}

QString Config_Messages::Older_File_Kept(int language) {
    return Pick(OLDER_KEPT, language);
}

QString Config_Messages::Database_Busy(int language) {
    return Pick(BUSY, language);
}

QString Config_Messages::Database_Failure(const QSqlError &error, int language) {
    const QString text = error.text().trimmed();
    // The driver's text is kept in both cases. The advice to try again later goes on a second line
    // for a lock error only, since waiting would not cure another kind of failure.
    return Database_Schema::Is_Lock_Error(error) ? text + QLatin1Char('\n') + Database_Busy(language) : text;
}
