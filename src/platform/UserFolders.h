#pragma once

#include <QString>

namespace platform {

// The user's music folder (XDG_MUSIC_DIR, by default ~/Music); empty when
// none can be told. No trailing delimiter.
QString MusicFolder();

} // namespace platform
