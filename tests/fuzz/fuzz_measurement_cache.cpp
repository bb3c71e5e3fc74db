// Fuzzes the reader of stored measurements: whatever the bytes of a cache
// entry, reading it never crashes or reads past them, and what it accepts
// is the entry of the path and stamp asked for and stores back to the same
// bytes (so nothing half-read passes for a measurement).

#include "FuzzFolder.h"

#include "engine/analysis/MeasurementCache.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1024 * 1024)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = QStringLiteral("/music/a.mp3");
    const FileStamp stamp{12345, 1700000000123456789};
    const std::optional<SourceMeasurement> read = MeasurementCache::decode(bytes, path, stamp);
    if (!read)
        return 0;
    FUZZ_CHECK(read->stamp == stamp, "another stamp accepted");
    FUZZ_CHECK(read->rateHz > 0 && read->channels > 0 && read->frames > 0,
               "a measurement of no audio accepted");
    FUZZ_CHECK(!read->analysis.loudnessLufs || std::isfinite(*read->analysis.loudnessLufs),
               "a loudness that is no number");
    FUZZ_CHECK(MeasurementCache::encode(path, *read) == bytes,
               "accepted bytes that do not store back the same");
    return 0;
}
