#pragma once

#include <QString>

namespace platform {

// The user's private temporary folder: $XDG_CACHE_HOME (or ~/.cache) +
// "/Loudmill/tmp", created with mode 0700 when missing. Refused (empty result)
// when it is not a real folder owned by this user, or is open to others,
// so that no other local user can plant links there or read what is staged.
// The result has no trailing delimiter.
QString PrivateTempFolder();

} // namespace platform
