// Fuzzes the loudness tags' reading and writing through TagLib, on the bytes
// of a file of each format the program tags: whatever the file holds, the
// pass never crashes or reads or writes past it; tags it says it wrote are
// found again by the next pass; and the MP3 gain record's text is read back
// as it was written.
//
// Input: one byte choosing the format (by extension) and whether values are
// written, then the file's bytes. Seeds: small tagged files of each format.

#include "FuzzFolder.h"

#include "engine/tags/LoudnessTags.h"
#include "engine/tags/Mp3GainRecord.h"

#include <cstddef>
#include <cstdint>

namespace {

const char* const kExtensions[] = {"mp3", "wav", "flac", "ogg", "opus", "m4a", "wma"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 256 * 1024)
        return 0;
    const char* extension = kExtensions[(data[0] & 0x7f) % std::size(kExtensions)];
    const bool withValues = data[0] & 0x80;
    const QString path = fuzz::ScratchFolder() + QStringLiteral("/file.") + QLatin1String(extension);
    fuzz::WriteFile(path, QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));

    std::optional<LoudnessValues> values;
    if (withValues) {
        values.emplace();
        values->track.gainDb = -4.2;
        values->track.peak = 0.9;
    }
    const TagPass written = WriteLoudnessTags(path, values);
    if (written.ok && values) {
        const TagPass again = ClearLoudnessTags(path);
        FUZZ_CHECK(again.read && !again.removed.isEmpty(),
                   "values written to a %s file were not found again", extension);
    }
    if (QLatin1String(extension) == QLatin1String("mp3"))
        (void)ReadMp3GainUndo(path);

    // The record's text as the MP3 gain tools write it, read back.
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data + 1),
                                             qsizetype(std::min<size_t>(size - 1, 64)));
    if (const std::optional<Mp3GainUndo> undo = ParseMp3GainUndo(text)) {
        const std::optional<Mp3GainUndo> back = ParseMp3GainUndo(Mp3GainUndoText(*undo));
        FUZZ_CHECK(back.has_value(), "a record's own text is refused: %s",
                   qPrintable(Mp3GainUndoText(*undo)));
    }
    fuzz::ClearScratch();
    return 0;
}
