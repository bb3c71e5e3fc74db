#include "Mp3Gain.h"

#include "Mp3Frames.h"
#include "platform/RegularFile.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

uint8_t* Data(QByteArray& bytes) {
    return reinterpret_cast<uint8_t*>(bytes.data());
}

const uint8_t* Data(const QByteArray& bytes) {
    return reinterpret_cast<const uint8_t*>(bytes.constData());
}

// The CRC over what it protects: the header's last two bytes and the side
// information.
quint16 ProtectedCrc(const uint8_t* frame, const Mp3Header& h) {
    return Mp3Crc16(frame + 6, h.sideInfoSize(), Mp3Crc16(frame + 2, 2));
}

bool SameFrames(const Mp3Layout& a, const Mp3Layout& b) {
    if (a.frames.size() != b.frames.size() || a.audioBegin != b.audioBegin ||
        a.audioEnd != b.audioEnd)
        return false;
    for (qsizetype i = 0; i < a.frames.size(); ++i) {
        const Mp3Frame& x = a.frames[i];
        const Mp3Frame& y = b.frames[i];
        if (x.offset != y.offset || x.length != y.length || x.info != y.info)
            return false;
    }
    return true;
}

// The 12-bit part2_3_length that stands 21 bits before a granule's gain.
int CodedBits(const uint8_t* data, qsizetype gainBit) {
    const qsizetype at = gainBit - 21;
    const uint8_t* p = data + (at >> 3);
    const int shift = int(at & 7);
    const quint32 word = quint32(p[0]) << 16 | quint32(p[1]) << 8 | p[2];
    return int((word >> (24 - shift - 12)) & 0xfff);
}

} // namespace

QVector<qsizetype> CodedGainPositions(const Mp3Layout& layout, const QByteArray& bytes) {
    QVector<qsizetype> positions = GainBitPositions(layout);
    const uint8_t* data = Data(bytes);
    positions.erase(std::remove_if(positions.begin(), positions.end(),
                                   [data](qsizetype bit) { return CodedBits(data, bit) == 0; }),
                    positions.end());
    return positions;
}

namespace {

bool Refuse(QString* why, const QString& reason) {
    if (why)
        *why = reason;
    return false;
}

} // namespace

std::optional<Mp3GainMap> MapMp3Gains(const QByteArray& bytes, QString* why) {
    std::optional<Mp3Layout> layout = ReadMp3Layout(bytes, why);
    if (!layout)
        return std::nullopt;
    Mp3GainMap map;
    map.layout = std::move(*layout);
    map.gains = CodedGainPositions(map.layout, bytes);
    Mp3Scan& scan = map.scan;
    scan.isMp3 = true;
    scan.freeFormat = map.layout.freeFormat;
    scan.frames = int(map.layout.frames.size());
    for (const Mp3Frame& frame : map.layout.frames)
        scan.audioFrames += (!frame.info && frame.sideInfoWhole()) ? 1 : 0;
    scan.gainFields = int(map.gains.size());
    int lowest = 255;
    int highest = 0;
    for (qsizetype bit : map.gains) {
        const int gain = ReadGain(Data(bytes), bit);
        lowest = qMin(lowest, gain);
        highest = qMax(highest, gain);
    }
    if (!map.gains.isEmpty()) {
        scan.minGain = lowest;
        scan.maxGain = highest;
    }
    return map;
}

Mp3Scan ScanMp3(const QByteArray& bytes) {
    const std::optional<Mp3GainMap> map = MapMp3Gains(bytes);
    return map ? map->scan : Mp3Scan();
}

int GainStepsForDb(double db) {
    return int(std::lround(db / kMp3GainStepDb));
}

namespace {

bool Protected(const Mp3Frame& frame) {
    return frame.header.crc && !frame.info && frame.sideInfoWhole();
}

// Moves every mapped gain by `steps` (already checked to stay in 0..255)
// and brings the CRC of each protected frame along. The new CRC differs from
// the old one by the CRC of what changed, so a frame whose CRC was wrong
// stays wrong by the same amount, and the opposite steps undo this exactly.
void ShiftGains(QByteArray& bytes, const Mp3GainMap& map, int steps) {
    uint8_t* data = Data(bytes);
    QVector<quint16> before;
    for (const Mp3Frame& frame : map.layout.frames)
        if (Protected(frame))
            before.append(ProtectedCrc(data + frame.offset, frame.header));
    for (qsizetype bit : map.gains)
        WriteGain(data, bit, ReadGain(data, bit) + steps);
    qsizetype next = 0;
    for (const Mp3Frame& frame : map.layout.frames) {
        if (!Protected(frame))
            continue;
        uint8_t* p = data + frame.offset;
        const quint16 after = ProtectedCrc(p, frame.header);
        const quint16 stored = quint16(p[4] << 8 | p[5]) ^ before[next++] ^ after;
        p[4] = uint8_t(stored >> 8);
        p[5] = uint8_t(stored);
    }
}

} // namespace

bool ApplyGainStepsInPlace(QByteArray& bytes, const Mp3GainMap& map, int steps, QString* why) {
    if (map.gains.isEmpty())
        return Refuse(why, QStringLiteral("no audio frames whose gain could be changed"));
    for (qsizetype bit : map.gains) {
        const int gain = ReadGain(Data(std::as_const(bytes)), bit) + steps;
        if (gain < 0 || gain > 255) {
            return Refuse(why, QStringLiteral("a gain of %1 steps would take a granule's gain out "
                                              "of 0..255 (at byte %2)")
                                   .arg(steps)
                                   .arg(bit / 8));
        }
    }
    if (steps == 0)
        return true;
    ShiftGains(bytes, map, steps);
    // The edited bytes could, in a contrived stream, make the frames read
    // differently (a sync pattern formed where a false start of the stream
    // chains through); the opposite steps would then not undo the change.
    // This is the one check of what gets written: the frames found in the
    // changed bytes must be the ones the change was made on.
    const std::optional<Mp3Layout> check = ReadMp3Layout(bytes);
    if (!check || !SameFrames(*check, map.layout)) {
        ShiftGains(bytes, map, -steps);
        return Refuse(why, QStringLiteral("the changed gains would make the frames read differently"));
    }
    return true;
}

std::optional<QByteArray> ApplyGainSteps(const QByteArray& bytes, int steps, QString* why) {
    const std::optional<Mp3GainMap> map = MapMp3Gains(bytes, why);
    if (!map)
        return std::nullopt;
    QByteArray out = bytes;
    if (!ApplyGainStepsInPlace(out, *map, steps, why))
        return std::nullopt;
    return out;
}

bool WriteGainedMp3(const QString& sourcePath, const QString& destPath, int steps, QString* why) {
    QByteArray source;
    switch (platform::ReadRegularFile(sourcePath, &source)) {
    case platform::FileRead::Read:
        break;
    case platform::FileRead::Missing:
        return Refuse(why, QStringLiteral("%1: No such file or directory").arg(sourcePath));
    case platform::FileRead::Unusable:
        return Refuse(why, QStringLiteral("%1: cannot be read as a file").arg(sourcePath));
    }
    QString reason;
    const std::optional<Mp3GainMap> map = MapMp3Gains(source, &reason);
    if (!map)
        return Refuse(why, QStringLiteral("%1: %2").arg(sourcePath, reason));
    return WriteGainedMp3(source, *map, sourcePath, destPath, steps, why);
}

bool WriteGainedMp3(QByteArray& bytes, const Mp3GainMap& map, const QString& sourcePath,
                    const QString& destPath, int steps, QString* why) {
    QString reason;
    if (!ApplyGainStepsInPlace(bytes, map, steps, &reason))
        return Refuse(why, QStringLiteral("%1: %2").arg(sourcePath, reason));
    QFile dest(destPath);
    if (!dest.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return Refuse(why, QStringLiteral("%1: %2").arg(destPath, dest.errorString()));
    if (dest.write(bytes) != bytes.size() || !dest.flush()) {
        const QString error = dest.errorString();
        dest.close();
        dest.remove();
        return Refuse(why, QStringLiteral("%1: %2").arg(destPath, error));
    }
    dest.close();
    if (dest.error() != QFileDevice::NoError) {
        const QString error = dest.errorString();
        dest.remove();
        return Refuse(why, QStringLiteral("%1: %2").arg(destPath, error));
    }
    return true;
}
