#pragma once

// The lossless level change as the tests ask for it: on a copy of the bytes,
// with the scan that caps it. The program maps a file once and changes its
// own bytes in place (MapMp3Gains, ApplyGainStepsInPlace); these go the
// same way.

#include "engine/mp3/Mp3Gain.h"

#include <QByteArray>
#include <QString>

#include <optional>

// What a level change can do with these bytes; an empty scan when they hold
// no layer III stream.
inline Mp3Scan ScanOf(const QByteArray& bytes) {
    const std::optional<Mp3GainMap> map = MapMp3Gains(bytes);
    return map ? map->scan : Mp3Scan();
}

// The bytes with every gain moved by `steps`; nothing, with the reason in
// `why`, when the change is refused.
inline std::optional<QByteArray> GainedCopy(const QByteArray& bytes, int steps,
                                            QString* why = nullptr) {
    const std::optional<Mp3GainMap> map = MapMp3Gains(bytes, why);
    if (!map)
        return std::nullopt;
    QByteArray out = bytes;
    if (!ApplyGainStepsInPlace(out, *map, steps, why))
        return std::nullopt;
    return out;
}
