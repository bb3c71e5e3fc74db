#pragma once

#include <QString>

namespace platform {

// The user's private temporary folder: $XDG_CACHE_HOME (or ~/.cache) +
// "/Loudmill/tmp", created with mode 0700 when missing. Refused (empty result)
// when it is not a real folder owned by this user, or is open to others,
// so that no other local user can plant links there or read what is staged.
// The result has no trailing delimiter.
QString PrivateTempFolder();

// Where measurements of listed files are kept between starts: "/Loudmill/
// measurements" beside it, private in the same way, since what it holds
// names the user's files. Empty when it cannot be had.
QString PrivateMeasurementFolder();

// A folder only this user can enter, for a socket other users must neither
// reach nor take the place of: $XDG_RUNTIME_DIR when it is set, absolute and
// a real folder (not a link) of the user's own, closed to everyone else;
// otherwise $XDG_CACHE_HOME (or ~/.cache) + "/Loudmill/run", made with mode
// 0700 when missing and checked the same way. Empty when neither will do.
// No trailing delimiter.
QString PrivateRuntimeFolder();

} // namespace platform
