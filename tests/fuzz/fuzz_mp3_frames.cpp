// Fuzzes the MP3 frame reader and the lossless level change: whatever the
// bytes, the layout stays inside the file, the change touches only gain
// fields and CRCs, and the opposite steps undo it byte for byte.
//
// Input: one byte for the steps (-16..+15), then the file's bytes.

#include "FuzzFolder.h"

#include "engine/mp3/Mp3Frames.h"
#include "engine/mp3/Mp3Gain.h"

#include <cstddef>
#include <cstdint>

namespace {

// Walks the file with a running position: front tags must follow each other without gaps from byte
// 0 to the audio, and end tags from the end of the audio to the last byte. Frames must keep their
// order and not overlap.
void CheckLayout(const QByteArray& bytes, const Mp3Layout& layout) {
    qsizetype pos = 0;
    for (const ByteRange& tag : layout.frontTags) {
        FUZZ_CHECK(tag.begin == pos && tag.end > tag.begin, "front tag at %lld", qlonglong(pos));
        pos = tag.end;
    }
    FUZZ_CHECK(layout.audioBegin == pos, "audio begins at %lld, tags end at %lld",
               qlonglong(layout.audioBegin), qlonglong(pos));
    pos = layout.audioEnd;
    for (const ByteRange& tag : layout.endTags) {
        FUZZ_CHECK(tag.begin == pos && tag.end > tag.begin, "end tag at %lld", qlonglong(pos));
        pos = tag.end;
    }
    FUZZ_CHECK(pos == bytes.size(), "end tags stop at %lld of %lld", qlonglong(pos),
               qlonglong(bytes.size()));
    FUZZ_CHECK(!layout.frames.isEmpty(), "a layout without frames");
    // Frames are compared with >= where tags need ==, so bytes that belong to no frame may lie
    // between two frames.
    qsizetype end = layout.audioBegin;
    for (const Mp3Frame& frame : layout.frames) {
        FUZZ_CHECK(frame.offset >= end && frame.length > 0 &&
                       frame.offset + frame.length <= layout.audioEnd,
                   "frame %lld+%lld after %lld", qlonglong(frame.offset), qlonglong(frame.length),
                   qlonglong(end));
        const std::optional<Mp3Header> h =
            ParseMp3Header(reinterpret_cast<const uint8_t*>(bytes.constData()) + frame.offset);
        FUZZ_CHECK(h && h->sampleRate == frame.header.sampleRate, "no header at a frame");
        if (frame.truncated) {
            FUZZ_CHECK(&frame == &layout.frames.back() &&
                           frame.offset + frame.length == layout.audioEnd,
                       "a truncated frame before the end");
        }
        end = frame.offset + frame.length;
    }
    // A gain is eight bits wide and may start inside a byte, so the byte after its first must
    // exist too: one at bit 13 covers bytes 1 and 2.
    for (qsizetype bit : GainBitPositions(layout))
        FUZZ_CHECK(bit >= 0 && bit / 8 + 1 < bytes.size(), "gain at bit %lld", qlonglong(bit));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 256 * 1024)
        return 0;
    // The low five bits give 0 to 31, so 0x00 means -16 steps and 0x1f means +15; the upper three
    // bits are ignored.
    const int steps = int(data[0] & 0x1f) - 16;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    const std::optional<Mp3Layout> layout = ReadMp3Layout(bytes);
    const Mp3Scan scan = ScanMp3(bytes);
    // The dereference of the layout further down rests on this agreement, as an accepted change is
    // checked only against the scan.
    FUZZ_CHECK(scan.isMp3 == bool(layout), "scan and layout disagree");
    if (layout)
        CheckLayout(bytes, *layout);

    QString why;
    const std::optional<QByteArray> gained = ApplyGainSteps(bytes, steps, &why);
    if (!gained) {
        FUZZ_CHECK(!why.isEmpty(), "refused without a reason");
        return 0;
    }
    FUZZ_CHECK(scan.isMp3 && scan.gainFields > 0, "changed what holds no gains");
    // The sign decides which limit matters: -3 steps need at least 3 steps of room downwards.
    FUZZ_CHECK(steps <= scan.stepsUp() && -steps <= scan.stepsDown(),
               "%d steps accepted with %d up and %d down", steps, scan.stepsUp(), scan.stepsDown());
    FUZZ_CHECK(gained->size() == bytes.size(), "the size changed");

    // Only gain fields and the CRC bytes of protected frames may differ.
    QByteArray mask(bytes.size(), '\0');
    // Writing all ones as a gain marks exactly the bits that a real gain write may touch.
    for (qsizetype bit : GainBitPositions(*layout))
        WriteGain(reinterpret_cast<uint8_t*>(mask.data()), bit, 0xff);
    for (const Mp3Frame& frame : layout->frames) {
        if (frame.header.crc && frame.sideInfoWhole()) {
            // The CRC is the two bytes right after the four-byte frame header.
            mask[frame.offset + 4] = char(0xff);
            mask[frame.offset + 5] = char(0xff);
        }
    }
    // The XOR leaves the changed bits, and the inverted mask drops the permitted ones: 0x12 turned
    // into 0x13 passes only if bit 0 is masked.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        FUZZ_CHECK(((bytes[i] ^ gained->at(i)) & ~mask[i]) == 0, "byte %lld changed", qlonglong(i));

    const Mp3Scan after = ScanMp3(*gained);
    // Both extremes must move by the full steps, since a clamped gain could not be undone.
    FUZZ_CHECK(after.minGain == scan.minGain + steps && after.maxGain == scan.maxGain + steps,
               "gains %d..%d became %d..%d with %d steps", scan.minGain, scan.maxGain,
               after.minGain, after.maxGain, steps);
    // Undoing -16 asks for +16, one more than the input byte can choose.
    const std::optional<QByteArray> back = ApplyGainSteps(*gained, -steps, &why);
    FUZZ_CHECK(back && *back == bytes, "%d steps not undone: %s", steps, qPrintable(why));
    return 0;
}
