#pragma once

// What happens once a run has ended, as the user asked: the power-off
// request first, then the completion sound, played by a player process this
// object owns, so that the program stays responsive while it plays and the
// player ends with it. finished() follows once the sound has ended.
//
// The desktop notification is the front end's part (the core has no
// desktop): it follows finished(), with the run's counts.

#include "platform/SoundPlayer.h"

#include <QObject>
#include <QString>

class RunEnd : public QObject {
    Q_OBJECT
public:
    explicit RunEnd(QObject* parent = nullptr);
    ~RunEnd() override;

    // Starts the end of a run and returns at once; `soundPath` empty means no
    // sound. finished() follows in every case: from inside this call when
    // there is no sound to wait for.
    void begin(bool powerOff, const QString& soundPath);
    bool isPlaying() const { return m_playing; }

signals:
    void finished();

protected:
    // The steps. The main window counts the power-off down first; tests
    // replace both to record the order.
    virtual void powerOff(); // requestPowerOff()
    // Starts the sound; soundEnded() must follow, at once or later.
    virtual void playSound(const QString& wavPath);
    void soundEnded();

private:
    platform::SoundPlayer m_player;
    bool m_playing = false;
};
