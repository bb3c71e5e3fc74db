#pragma once

#include <QString>

namespace platform {

// Plays a WAV file and returns when it has ended. Bounded: playback that has
// not ended after the sound's length plus a margin is cut off. With no audio
// device (or no player) it returns at once, silently. False when nothing
// was played.
bool PlaySoundSync(const QString& wavPath);

} // namespace platform
