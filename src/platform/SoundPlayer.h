#pragma once

// Playing a WAV file through the desktop's player program, without waiting
// for it: the player is a child process the SoundPlayer owns, started from
// an argument list, and ended when it plays too long or the SoundPlayer goes.

#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>

namespace platform {

class SoundPlayer : public QObject {
    Q_OBJECT
public:
    explicit SoundPlayer(QObject* parent = nullptr);
    ~SoundPlayer() override; // ends a player still running

    // Starts playing and returns at once; ended() follows in every case,
    // never from inside this call. The player is the first of paplay,
    // pw-play and aplay found on PATH that plays the file; one that fails at
    // once (no sound server, no device) hands over to the next. Playback
    // that has not ended after the sound's length plus a margin is cut off.
    // A sound still playing is cut off first (without its ended()).
    void play(const QString& wavPath);
    // Cuts off the sound playing, without its ended().
    void stop();
    bool isPlaying() const { return m_playing; }

signals:
    // `played`: a player played the file to its end.
    void ended(bool played);

private:
    void startNextPlayer();
    void onPlayerFinished(int exitCode, QProcess::ExitStatus status);
    void finish(bool played);
    void endPlayer();

    QProcess m_process;
    QTimer m_limit;
    QString m_wavPath;
    int m_nextPlayer = 0;
    int m_sound = 0; // counts play() calls: an earlier sound's queued steps are dropped
    bool m_playing = false;
    bool m_ending = false; // inside endPlayer(): the player's end is not a failure
};

// The playing time of a PCM WAV file in milliseconds from its header; -1 when
// the file is missing or its header does not tell.
qint64 WavLengthMs(const QString& wavPath);

} // namespace platform
