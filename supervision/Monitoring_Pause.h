#pragma once

#include <QDateTime>
#include <QString>

// Monitoring stops while the settings are open. This keeps when it stopped and gives the texts
// that say so: the status line and title text, and the events of the pause and the resume.
class Monitoring_Pause {
public:
    // "Monitoring paused - settings open" in the language (0 English, 1 Italian, 2 German).
    static QString Paused_Text(int language);
    // The event of a pause or a resume at `when`, dated as the program's other events.
    static QString Pause_Event(const QDateTime &when, int language);
    static QString Resume_Event(const QDateTime &when, const QDateTime &since, int language);

    // True when this starts a pause (a second Begin while paused changes nothing).
    bool Begin(const QDateTime &when);
    // True when this ends a pause; `since` then holds when it began.
    bool End(QDateTime *since = nullptr);
    bool Paused() const { return paused; }

private:
    bool paused = false;
    QDateTime started;
};
