#pragma once

// The frame layout of an MPEG audio layer III stream (MPEG-1, MPEG-2 and
// MPEG-2.5), read from the bytes alone: where the tags are, where each frame
// starts and ends, and where each granule's global gain sits. Nothing is
// decoded; this is what a lossless level change needs and no more.

#include <QByteArray>
#include <QString>
#include <QVector>

#include <cstdint>
#include <optional>

enum class MpegVersion { Mpeg1, Mpeg2, Mpeg25 };

// One frame header (the four bytes at the start of each frame).
struct Mp3Header {
    MpegVersion version = MpegVersion::Mpeg1;
    bool crc = false;     // a 16-bit CRC follows the header
    int bitrateIndex = 0; // 0: free format
    int bitrateKbps = 0;  // 0: free format
    int sampleRate = 0;
    bool padding = false;
    int channelMode = 0; // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono

    int channels() const { return channelMode == 3 ? 1 : 2; }
    int granules() const { return version == MpegVersion::Mpeg1 ? 2 : 1; }
    int sideInfoSize() const;
    // Header, CRC and side information: the part that must be whole before a
    // gain can be edited.
    int sideInfoEnd() const { return 4 + (crc ? 2 : 0) + sideInfoSize(); }
    // The frame's length in bytes, padding included; 0 for free format, whose
    // length only the distance to the next frame tells.
    int frameLength() const;
};

// Layer III headers only; anything else (layers I and II, reserved or
// forbidden values) is not a header here. `p` must hold four bytes.
std::optional<Mp3Header> ParseMp3Header(const uint8_t* p);

// The CRC the standard puts after a protected header: polynomial 0x8005,
// most significant bit first, starting from `crc`.
quint16 Mp3Crc16(const uint8_t* data, qsizetype size, quint16 crc = 0xffff);

struct Mp3Frame {
    qsizetype offset = 0;
    qsizetype length = 0; // bytes present: shorter than the header says when truncated
    Mp3Header header;
    bool truncated = false; // the stream ends inside this frame
    bool info = false;      // the Xing / Info / VBRI frame that describes the stream
    // The header, CRC and side information are all present, so the gains can
    // be read and written.
    bool sideInfoWhole() const { return length >= header.sideInfoEnd(); }
};

// A byte range [begin, end) in the file.
struct ByteRange {
    qsizetype begin = 0;
    qsizetype end = 0;
    qsizetype size() const { return end - begin; }
};

struct Mp3Layout {
    QVector<ByteRange> frontTags; // ID3v2 tags, in file order
    QVector<ByteRange> endTags;   // APEv2, Lyrics3, ID3v1, in file order
    qsizetype audioBegin = 0;     // between the tags: frames, and anything else there
    qsizetype audioEnd = 0;
    QVector<Mp3Frame> frames; // in file order; the bytes between them are copied as is
    bool freeFormat = false;
};

// Finds the tags and the frames. The stream is locked onto only where
// several consecutive frames chain (or the chain reaches the end of the audio
// part exactly), so a stray sync pattern in junk, a picture or a damaged area
// is not taken for a frame; after damage, frames are found again the same
// way, and the damaged bytes stay outside every frame. Returns nothing, with
// the reason in `why`, when no layer III stream is found.
std::optional<Mp3Layout> ReadMp3Layout(const QByteArray& bytes, QString* why = nullptr);

// The bit position (from the start of `bytes`) of every global gain the
// level change edits: every granule of every channel of every frame whose
// side information is whole, except the information frame.
QVector<qsizetype> GainBitPositions(const Mp3Layout& layout);

// Reads and writes the 8-bit field starting at bit `bitPos` (most significant
// bit first, as the stream stores it).
int ReadGain(const uint8_t* data, qsizetype bitPos);
void WriteGain(uint8_t* data, qsizetype bitPos, int value);
