/*
 * Runs the end of a run in order: power-off request, sound, then finished().
 */
#include "engine/run/RunEnd.h"

#include "platform/PowerOff.h"

RunEnd::RunEnd(QObject* parent) : QObject(parent) {
    connect(&m_player, &platform::SoundPlayer::ended, this, &RunEnd::soundEnded);
}

RunEnd::~RunEnd() = default;

void RunEnd::begin(bool powerOff, const QString& soundPath) {
    if (powerOff)
        this->powerOff();
    if (soundPath.isEmpty()) {
        emit finished();
        return;
    }
    // Set before the sound starts: playSound() may reach soundEnded() at once, which does nothing
    // while this is false.
    m_playing = true;
    playSound(soundPath);
}

void RunEnd::powerOff() {
    platform::CurrentPowerOff().requestPowerOff();
}

void RunEnd::playSound(const QString& wavPath) {
    m_player.play(wavPath);
}

void RunEnd::soundEnded() {
    if (!m_playing)
        return;
    m_playing = false;
    emit finished();
}
