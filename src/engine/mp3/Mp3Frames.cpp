#include "Mp3Frames.h"

#include <cstring>

namespace {

const int kBitratesMpeg1[16] = {0,   32,  40,  48,  56,  64,  80,  96,
                                112, 128, 160, 192, 224, 256, 320, -1};
const int kBitratesMpeg2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1};
const int kSampleRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};

// A stream is taken as found only where this many headers follow each other
// at the distances their frame lengths give (fewer when the chain ends
// exactly at the end of the audio part). Four headers in a row by chance in
// random bytes are rare enough; a real stream always has them.
constexpr int kChainHeaders = 4;

// The largest free-format frame looked for: 640 kbit/s at 8 kHz (MPEG-2.5),
// above what any encoder writes.
constexpr qsizetype kMaxFreeFrame = 72000 * 640 / 8000 + 1;

// Bytes looked at in all, per file, for the length of free-format frames:
// a real stream needs one frame's worth per lock; junk is cut off here.
constexpr qsizetype kFreeSearchBudget = qsizetype(16) << 20;

inline const uint8_t* At(const QByteArray& bytes, qsizetype pos) {
    return reinterpret_cast<const uint8_t*>(bytes.constData()) + pos;
}

bool HasText(const QByteArray& bytes, qsizetype pos, const char* text) {
    const qsizetype size = qsizetype(std::strlen(text));
    return pos >= 0 && pos + size <= bytes.size() && std::memcmp(At(bytes, pos), text, size) == 0;
}

quint32 LittleEndian32(const uint8_t* p) {
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

// The 28-bit size of an ID3v2 header or footer at `pos`, or -1 when the ten
// bytes there are not one (`magic` is "ID3" or "3DI").
qsizetype Id3v2Size(const QByteArray& bytes, qsizetype pos, const char* magic) {
    if (!HasText(bytes, pos, magic) || pos + 10 > bytes.size())
        return -1;
    const uint8_t* p = At(bytes, pos);
    if (p[3] == 0xff || p[4] == 0xff)
        return -1;
    qsizetype size = 0;
    for (int i = 6; i < 10; ++i) {
        if (p[i] & 0x80)
            return -1;
        size = size << 7 | p[i];
    }
    // The footer flag adds a copy of the header at the end; unsynchronisation
    // changes only what is inside the tag, not how its size is counted.
    return 10 + size + ((p[5] & 0x10) ? 10 : 0);
}

// One tag at the end of [begin, end), or an empty range.
ByteRange EndTag(const QByteArray& bytes, qsizetype begin, qsizetype end) {
    const qsizetype room = end - begin;
    // APEv2: a 32-byte footer; its size counts the items and the footer,
    // and a flag tells whether a 32-byte header comes before them.
    if (room >= 32 && HasText(bytes, end - 32, "APETAGEX")) {
        const uint8_t* footer = At(bytes, end - 32);
        const qsizetype size = qsizetype(LittleEndian32(footer + 12));
        const bool withHeader = LittleEndian32(footer + 20) & 0x80000000u;
        const qsizetype total = size + (withHeader ? 32 : 0);
        if (size >= 32 && total <= room && (!withHeader || HasText(bytes, end - total, "APETAGEX")))
            return {end - total, end};
    }
    // Lyrics3 version 2: six digits of size, then "LYRICS200".
    if (room >= 15 + 11 && HasText(bytes, end - 9, "LYRICS200")) {
        qsizetype size = 0;
        bool digits = true;
        for (qsizetype i = end - 15; i < end - 9; ++i) {
            const char c = bytes[i];
            digits = digits && c >= '0' && c <= '9';
            size = size * 10 + (c - '0');
        }
        const qsizetype total = size + 15;
        if (digits && total <= room && HasText(bytes, end - total, "LYRICSBEGIN"))
            return {end - total, end};
    }
    // Lyrics3 version 1: at most 5100 bytes of lyrics between the markers.
    if (room >= 20 && HasText(bytes, end - 9, "LYRICSEND")) {
        const qsizetype from = qMax(begin, end - 9 - 5100 - 11);
        const qsizetype at =
            QByteArrayView(bytes).sliced(from, end - 9 - from).lastIndexOf("LYRICSBEGIN");
        if (at >= 0)
            return {from + at, end};
    }
    // ID3v2 written at the end, found by its footer.
    if (room >= 20) {
        const qsizetype total = Id3v2Size(bytes, end - 10, "3DI");
        if (total >= 20 && total <= room && Id3v2Size(bytes, end - total, "ID3") == total)
            return {end - total, end};
    }
    return {end, end};
}

// The fields every frame of one stream shares.
bool SameStream(const Mp3Header& a, const Mp3Header& b) {
    return a.version == b.version && a.sampleRate == b.sampleRate &&
           (a.bitrateIndex == 0) == (b.bitrateIndex == 0);
}

struct Stream {
    Mp3Header first;
    qsizetype freeLength = 0; // free format: the frame length without padding
};

class FrameFinder {
public:
    FrameFinder(const QByteArray& bytes, qsizetype end) : m_bytes(bytes), m_end(end) {}

    std::optional<Mp3Header> HeaderAt(qsizetype pos) const {
        if (pos < 0 || pos + 4 > m_end)
            return std::nullopt;
        return ParseMp3Header(At(m_bytes, pos));
    }

    qsizetype LengthOf(const Mp3Header& h, const Stream& s) const {
        return h.bitrateIndex == 0 ? s.freeLength + (h.padding ? 1 : 0) : h.frameLength();
    }

    // Whether frames chain from `pos` as the stream says they must.
    bool Chains(qsizetype pos, const Stream& s) const {
        int complete = 0;
        for (int headers = 0; headers < kChainHeaders; ++headers) {
            const std::optional<Mp3Header> h = HeaderAt(pos);
            if (!h || !SameStream(*h, s.first))
                return false;
            const qsizetype length = LengthOf(*h, s);
            if (length < h->sideInfoEnd())
                return false;
            if (pos + length == m_end)
                return true;
            // A truncated last frame after whole ones: the stream's end.
            if (pos + length > m_end)
                return complete >= 2;
            ++complete;
            pos += length;
        }
        return true;
    }

    // The first position from `from` on where a layer III stream chains;
    // `found` gets its description.
    qsizetype Find(qsizetype from, Stream* found) const {
        for (qsizetype pos = from; pos + 4 <= m_end; ++pos) {
            const char* hit = static_cast<const char*>(
                std::memchr(m_bytes.constData() + pos, 0xff, size_t(m_end - pos)));
            if (!hit)
                break;
            pos = hit - m_bytes.constData();
            const std::optional<Mp3Header> h = HeaderAt(pos);
            if (!h)
                continue;
            Stream s{*h, 0};
            if (h->bitrateIndex != 0) {
                if (Chains(pos, s)) {
                    *found = s;
                    return pos;
                }
                continue;
            }
            // Free format: try the distances to the next headers of the
            // same kind, nearest first. Bytes dense with such headers that
            // never chain would make this slow, so the work has a budget.
            const qsizetype limit = qMin(m_end - 4, pos + kMaxFreeFrame);
            if (m_freeBudget <= 0)
                continue;
            m_freeBudget -= limit - pos;
            for (qsizetype next = pos + h->sideInfoEnd(); next <= limit; ++next) {
                const uint8_t* p = At(m_bytes, next);
                if (p[0] != 0xff || p[1] != At(m_bytes, pos)[1] ||
                    (p[2] & 0xfc) != (At(m_bytes, pos)[2] & 0xfc))
                    continue;
                s.freeLength = next - pos - (h->padding ? 1 : 0);
                if (s.freeLength >= h->sideInfoEnd() && Chains(pos, s)) {
                    *found = s;
                    return pos;
                }
            }
        }
        return -1;
    }

private:
    const QByteArray& m_bytes;
    qsizetype m_end;
    mutable qsizetype m_freeBudget = kFreeSearchBudget;
};

bool IsInfoFrame(const QByteArray& bytes, const Mp3Frame& frame) {
    const qsizetype end = frame.offset + frame.length;
    const auto tagAt = [&](qsizetype pos, const char* tag) {
        return pos + 4 <= end && HasText(bytes, pos, tag);
    };
    // Encoders put the Xing / Info tag right after the side information
    // counted without the CRC; some count the CRC too.
    for (qsizetype at : {frame.offset + 4 + frame.header.sideInfoSize(),
                         frame.offset + frame.header.sideInfoEnd()}) {
        if (tagAt(at, "Xing") || tagAt(at, "Info"))
            return true;
    }
    return tagAt(frame.offset + 36, "VBRI");
}

// Bit offsets of the global gains from the start of the side information,
// granule by granule, channel by channel. The fields before each gain have
// fixed widths, so the offsets depend on the version and channels only.
int GainOffsets(const Mp3Header& h, int* offsets) {
    const int channels = h.channels();
    const bool mono = channels == 1;
    int start = 0;
    int block = 0;
    if (h.version == MpegVersion::Mpeg1) {
        start = 9 + (mono ? 5 : 3) + 4 * channels; // main_data_begin, private bits, scfsi
        block = 59;
    } else {
        start = 8 + (mono ? 1 : 2); // main_data_begin, private bits
        block = 63;                 // scalefac_compress is 9 bits; no preflag
    }
    const int count = h.granules() * channels;
    for (int i = 0; i < count; ++i)
        offsets[i] = start + i * block + 12 + 9; // after part2_3_length and big_values
    return count;
}

} // namespace

int Mp3Header::sideInfoSize() const {
    if (version == MpegVersion::Mpeg1)
        return channels() == 1 ? 17 : 32;
    return channels() == 1 ? 9 : 17;
}

int Mp3Header::frameLength() const {
    if (bitrateKbps == 0)
        return 0;
    const int perKbps = version == MpegVersion::Mpeg1 ? 144000 : 72000;
    return perKbps * bitrateKbps / sampleRate + (padding ? 1 : 0);
}

std::optional<Mp3Header> ParseMp3Header(const uint8_t* p) {
    if (p[0] != 0xff || (p[1] & 0xe0) != 0xe0)
        return std::nullopt;
    const int versionBits = (p[1] >> 3) & 3;
    const int layerBits = (p[1] >> 1) & 3;
    const int bitrateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    const int emphasis = p[3] & 3;
    if (versionBits == 1 || layerBits != 1 || bitrateIndex == 15 || rateIndex == 3 || emphasis == 2)
        return std::nullopt;
    Mp3Header h;
    h.version = versionBits == 3   ? MpegVersion::Mpeg1
                : versionBits == 2 ? MpegVersion::Mpeg2
                                   : MpegVersion::Mpeg25;
    h.crc = (p[1] & 1) == 0;
    h.bitrateIndex = bitrateIndex;
    h.bitrateKbps =
        (h.version == MpegVersion::Mpeg1 ? kBitratesMpeg1 : kBitratesMpeg2)[bitrateIndex];
    h.sampleRate = kSampleRates[int(h.version)][rateIndex];
    h.padding = (p[2] >> 1) & 1;
    h.channelMode = p[3] >> 6;
    return h;
}

quint16 Mp3Crc16(const uint8_t* data, qsizetype size, quint16 crc) {
    for (qsizetype i = 0; i < size; ++i) {
        crc ^= quint16(data[i]) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16(crc << 1 ^ 0x8005) : quint16(crc << 1);
    }
    return crc;
}

std::optional<Mp3Layout> ReadMp3Layout(const QByteArray& bytes, QString* why) {
    const auto refuse = [why](const char* reason) -> std::optional<Mp3Layout> {
        if (why)
            *why = QString::fromLatin1(reason);
        return std::nullopt;
    };
    Mp3Layout layout;
    qsizetype begin = 0;
    for (qsizetype size;
         (size = Id3v2Size(bytes, begin, "ID3")) > 0 && size <= bytes.size() - begin; begin += size)
        layout.frontTags.append({begin, begin + size});

    qsizetype end = bytes.size();
    if (end - begin >= 128 && HasText(bytes, end - 128, "TAG")) {
        layout.endTags.prepend({end - 128, end});
        end -= 128;
    }
    for (ByteRange tag; (tag = EndTag(bytes, begin, end)).size() > 0; end = tag.begin)
        layout.endTags.prepend(tag);
    layout.audioBegin = begin;
    layout.audioEnd = end;

    const FrameFinder finder(bytes, end);
    Stream stream;
    qsizetype pos = finder.Find(begin, &stream);
    if (pos < 0)
        return refuse("no MPEG audio layer III frames found");
    bool locked = true;
    while (pos >= 0 && pos < end) {
        const std::optional<Mp3Header> h = finder.HeaderAt(pos);
        if (!h || !SameStream(*h, stream.first)) {
            // Damage, or another stream joined on: the bytes up to where
            // frames chain again stay as they are.
            pos = finder.Find(pos, &stream);
            locked = true;
            continue;
        }
        Mp3Frame frame;
        frame.offset = pos;
        frame.header = *h;
        frame.length = finder.LengthOf(*h, stream);
        if (pos + frame.length > end) {
            frame.length = end - pos;
            frame.truncated = true;
        }
        // Only a stream's first frame can describe it.
        frame.info = locked && IsInfoFrame(bytes, frame);
        locked = false;
        layout.freeFormat = layout.freeFormat || h->bitrateIndex == 0;
        layout.frames.append(frame);
        pos += frame.length;
    }
    return layout;
}

QVector<qsizetype> GainBitPositions(const Mp3Layout& layout) {
    QVector<qsizetype> positions;
    positions.reserve(layout.frames.size() * 4);
    int offsets[4];
    for (const Mp3Frame& frame : layout.frames) {
        if (frame.info || !frame.sideInfoWhole())
            continue;
        const qsizetype side = (frame.offset + 4 + (frame.header.crc ? 2 : 0)) * 8;
        const int count = GainOffsets(frame.header, offsets);
        for (int i = 0; i < count; ++i)
            positions.append(side + offsets[i]);
    }
    return positions;
}

int ReadGain(const uint8_t* data, qsizetype bitPos) {
    const uint8_t* p = data + (bitPos >> 3);
    const int shift = int(bitPos & 7);
    if (shift == 0)
        return p[0];
    return ((p[0] << 8 | p[1]) >> (8 - shift)) & 0xff;
}

void WriteGain(uint8_t* data, qsizetype bitPos, int value) {
    uint8_t* p = data + (bitPos >> 3);
    const int shift = int(bitPos & 7);
    if (shift == 0) {
        p[0] = uint8_t(value);
        return;
    }
    const int keep = ~(0xff << (8 - shift)) & 0xffff;
    const int both = ((p[0] << 8 | p[1]) & keep) | (value & 0xff) << (8 - shift);
    p[0] = uint8_t(both >> 8);
    p[1] = uint8_t(both);
}
