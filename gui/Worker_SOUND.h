#pragma once

#include <QObject>
#include <atomic>

class QSoundEffect;
class QTimer;

// Plays the alarm tone in an endless loop on its own thread. The GUI thread only writes the
// command word and reads the playing flag; the worker polls the word every 200 ms.
class Worker_SOUND : public QObject {
    Q_OBJECT
public:
    Worker_SOUND();

    // 0 nothing to do, 1 play, 2 stop, 3 stop and finish. The worker clears 1 and 2 when done.
    std::atomic<int> sound_command{0};
    // The tone has been started and not stopped since.
    std::atomic<bool> sound_playing{false};

signals:
    void finished();
    // The tone cannot be played (no audio output, or the sound cannot be loaded); once per run.
    void Audio_Failure();

public slots:
    void Update_data_Worker_SOUND();
    void do_work();

private:
    void Sound_Status_Changed();
    void Log_Audio_Failure(); // once per run

    QTimer *sound_timer = nullptr;
    QSoundEffect *alarm_sound = nullptr; // made on the worker's thread, where it plays
    bool audio_failure_logged = false;
};
