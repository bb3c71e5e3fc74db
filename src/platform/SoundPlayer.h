#pragma once

#include <QString>

namespace platform {

// Plays a WAV file and returns when it has ended. Bounded: playback that has
// not ended after the sound's length plus a margin is cut off. With no audio
// device (or no player) it returns at once, silently. False when nothing
// was played.
//
// The player is the first of paplay, pw-play and aplay found on PATH that
// plays the file; one that fails at once (no sound server, no device) hands
// over to the next.
bool PlaySoundSync(const QString& wavPath);

// The playing time of a PCM WAV file in milliseconds from its header; -1 when
// the file is missing or its header does not tell.
qint64 WavLengthMs(const QString& wavPath);

} // namespace platform
