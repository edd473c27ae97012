#include "gui/Worker_SOUND.h"

#include "base/Clock.h"

#include <QDebug>
#include <QSoundEffect>
#include <QThread>
#include <QTimer>
#include <QUrl>

Worker_SOUND::Worker_SOUND() {
    sound_timer = new QTimer(this);
    sound_timer->setSingleShot(true);
    connect(sound_timer, &QTimer::timeout, this, &Worker_SOUND::Update_data_Worker_SOUND);
}

void Worker_SOUND::do_work() {
    if (!alarm_sound) {
        alarm_sound = new QSoundEffect(this);
        connect(alarm_sound, &QSoundEffect::statusChanged, this, &Worker_SOUND::Sound_Status_Changed);
        alarm_sound->setSource(QUrl(QStringLiteral("qrc:/Sounds/FireAlarm.wav")));
        alarm_sound->setLoopCount(QSoundEffect::Infinite);
        // A thread ended from outside (without command 3) still stops the timer on its thread.
        connect(
            QThread::currentThread(), &QThread::finished, this,
            [this] {
                sound_timer->stop();
                alarm_sound->stop();
            },
            Qt::DirectConnection);
    }
    sound_timer->start(Clock::Period(2500));
}

// A machine without audio output still runs: the flag follows the commands, the log says why
// nothing is heard.
void Worker_SOUND::Sound_Status_Changed() {
    if (alarm_sound->status() == QSoundEffect::Error)
        Log_Audio_Failure();
}

void Worker_SOUND::Log_Audio_Failure() {
    if (audio_failure_logged)
        return;
    audio_failure_logged = true;
    qDebug().noquote() << "Worker_SOUND: the alarm tone cannot be played (no audio output?)";
    emit Audio_Failure();
}

void Worker_SOUND::Update_data_Worker_SOUND() {
    sound_timer->stop();
    int command = sound_command.load();
    switch (command) {
    case 0:
        sound_timer->start(Clock::Period(200));
        break;
    case 1:
        alarm_sound->play();
        if (!alarm_sound->isLoaded())
            Log_Audio_Failure();
        sound_playing = true;
        sound_command.compare_exchange_strong(command, 0); // a newer command stays for the next tick
        qDebug().noquote() << "Worker_SOUND: tone started";
        sound_timer->start(Clock::Period(200));
        break;
    case 2:
        alarm_sound->stop();
        sound_playing = false;
        sound_command.compare_exchange_strong(command, 0);
        qDebug().noquote() << "Worker_SOUND: tone stopped";
        sound_timer->start(Clock::Period(200));
        break;
    case 3:
        qDebug().noquote() << "-----------------------   Eseguo Chiusura   Worker_SOUND";
        alarm_sound->stop();
        sound_playing = false;
        emit finished();
        break;
    default:
        break; // unknown command: the timer stays stopped
    }
}
