/*
 * Remembers whether monitoring is paused and since when, and words the pause and resume events in
 * three languages. Begin and End report whether they changed anything, so a caller can write one
 * event per change.
 */
#include "supervision/Monitoring_Pause.h"

#include "supervision/Sample_Header.h"

namespace {
using Triple = const char *const[3];
Triple PAUSED = {"Monitoring paused - settings open", "Monitoraggio in pausa - impostazioni aperte",
                 "Überwachung angehalten - Einstellungen geöffnet"};
Triple RESUMED = {"Monitoring resumed (paused since %1)", "Monitoraggio ripreso (in pausa dalle %1)",
                  "Überwachung fortgesetzt (angehalten seit %1)"};

QString pick(Triple &texts, int language) {
    // An index outside 0 to 2 gives English.
    return QString::fromUtf8(texts[language >= 0 && language <= 2 ? language : 0]);
}

} // namespace

QString Monitoring_Pause::Paused_Text(int language) {
    return pick(PAUSED, language);
}

QString Monitoring_Pause::Pause_Event(const QDateTime &when, int language) {
    return Sample_Header(when) + Paused_Text(language);
}

QString Monitoring_Pause::Resume_Event(const QDateTime &when, const QDateTime &since, int language) {
    return Sample_Header(when) + pick(RESUMED, language).arg(since.time().toString("hh:mm:ss"));
}

bool Monitoring_Pause::Begin(const QDateTime &when) {
    // The first start time is kept, so the resume event names the beginning of the whole pause.
    if (paused)
        return false;
    paused = true;
    started = when;
    return true;
}

bool Monitoring_Pause::End(QDateTime *since) {
    if (!paused)
        return false;
    paused = false;
    if (since)
        *since = started;
    return true;
}
