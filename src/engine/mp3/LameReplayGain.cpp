#include "engine/mp3/LameReplayGain.h"

#include "platform/Error.h"
#include "platform/FileOperations.h"

#include <QFile>

#include <cstring>

namespace {

// The Xing / Info tag's optional parts, by flag, and their sizes.
constexpr int kXingFrames = 0x1, kXingBytes = 0x2, kXingToc = 0x4, kXingQuality = 0x8;
// The LAME extension after them: the encoder's name (9 bytes), then from
// there: peak (float, 4 bytes) at 11, radio gain (2) at 15, audiophile gain
// (2) at 17; its CRC covers the frame from its start up to the CRC, at 34
// (190 bytes in a stereo MPEG-1 frame).
constexpr int kPeakAt = 11, kAudiophileAt = 17, kCrcAt = 34, kLameSize = 36;

// CRC-16 as the LAME extension has it: polynomial 0x8005 reflected, from 0.
quint16 LameCrc(const uint8_t* data, int size) {
    quint16 crc = 0;
    for (int i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return crc;
}

quint32 BigEndian32(const uint8_t* p) {
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3];
}

// Where the LAME extension of the information frame starts; -1 when it has none.
qsizetype LameExtensionAt(const QByteArray& bytes, const Mp3Frame& frame) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    const qsizetype end = frame.offset + frame.length;
    for (qsizetype at : {frame.offset + 4 + frame.header.sideInfoSize(),
                         frame.offset + frame.header.sideInfoEnd()}) {
        if (at + 8 > end || (std::memcmp(data + at, "Xing", 4) != 0 &&
                             std::memcmp(data + at, "Info", 4) != 0))
            continue;
        const quint32 flags = BigEndian32(data + at + 4);
        qsizetype lame = at + 8;
        lame += (flags & kXingFrames) ? 4 : 0;
        lame += (flags & kXingBytes) ? 4 : 0;
        lame += (flags & kXingToc) ? 100 : 0;
        lame += (flags & kXingQuality) ? 4 : 0;
        if (lame + kLameSize > end)
            return -1;
        // An encoder's name is printable; anything else is no extension.
        for (int i = 0; i < 4; ++i) {
            if (data[lame + i] < 0x20 || data[lame + i] > 0x7e)
                return -1;
        }
        return lame;
    }
    return -1;
}

} // namespace

bool ClearLameReplayGain(QByteArray& bytes, const Mp3Layout& layout) {
    for (const Mp3Frame& frame : layout.frames) {
        if (!frame.info)
            continue;
        const qsizetype lame = LameExtensionAt(bytes, frame);
        if (lame < 0)
            return false;
        auto* data = reinterpret_cast<uint8_t*>(bytes.data());
        bool held = false;
        for (int i = kPeakAt; i < kAudiophileAt + 2; ++i) {
            held = held || data[lame + i] != 0;
            data[lame + i] = 0;
        }
        if (!held)
            return false;
        const quint16 crc = LameCrc(data + frame.offset, int(lame + kCrcAt - frame.offset));
        data[lame + kCrcAt] = uint8_t(crc >> 8);
        data[lame + kCrcAt + 1] = uint8_t(crc & 0xff);
        return true;
    }
    return false;
}

bool ClearLameReplayGainInFile(const QString& path, QString* why) {
    QByteArray bytes;
    try {
        bytes = ReadFileBytes(path);
    } catch (const platform::Error& e) {
        if (why)
            *why = QString::fromUtf8(e.what());
        return false;
    }
    const std::optional<Mp3Layout> layout = ReadMp3Layout(bytes);
    if (!layout || !ClearLameReplayGain(bytes, *layout))
        return true;
    // Only the information frame changed: it is written back in place.
    for (const Mp3Frame& frame : layout->frames) {
        if (!frame.info)
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite) || !file.seek(frame.offset) ||
            file.write(bytes.constData() + frame.offset, frame.length) != frame.length ||
            !file.flush()) {
            if (why)
                *why = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
            return false;
        }
        break;
    }
    return true;
}
