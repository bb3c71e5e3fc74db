/*
 * Turns a measurement into a compact binary entry and back, and keeps each entry as a file of its
 * own. store() runs encode() and replaces the entry in one step; find() reads the file whole and
 * leaves all judgement to decode(), which gives back either a complete measurement or nothing.
 * Both go through entryPath(), so they meet at the same file only for the same path, size and
 * modification time. encode() and decode() must list the fields in the same order.
 */
#include "engine/analysis/MeasurementCache.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QIODevice>
#include <QSaveFile>

#include <cmath>
#include <limits>

namespace {

constexpr quint32 kMagic = 0x4c4d4d31; // "LMM1"; a new layout gets a new one
// The largest entry read back: an hour of audio is 36,000 blocks of 4 bytes.
constexpr qint64 kMostEntryBytes = 64 * 1024 * 1024;
// Blocks are kept in hundredths of a dB; this value stands for -inf.
constexpr qint16 kNoLevel = std::numeric_limits<qint16>::min();

// Hundredths of a dB in 16 bits: -14.237 becomes -1424. The negated comparison also sends NaN to
// kNoLevel, and the cap at 327 gives at most 32700, inside the type's 32767.
qint16 Centi(float db) {
    if (!(db > -327.0f))
        return kNoLevel;
    return qint16(std::lround(std::min(db, 327.0f) * 100.0f));
}

float FromCenti(qint16 value) {
    return value == kNoLevel ? -std::numeric_limits<float>::infinity() : float(value) / 100.0f;
}

// The number is written even when absent, as 0.0, so the fields after it stay at the same offset.
void Put(QDataStream& out, const std::optional<double>& value) {
    out << bool(value) << value.value_or(0.0);
}

// Only what encode() writes is read back: a flag is 0 or 1, an absent value
// is 0, a present one a number. Anything else is damage, and the whole entry
// reads as not stored rather than as figures nobody measured.
bool TakeFlag(QDataStream& in, bool& flag) {
    // Read as a byte, not as a bool, so that a damaged value such as 7 can be told from 1.
    qint8 byte = 0;
    in >> byte;
    flag = byte == 1;
    return byte == 0 || byte == 1;
}

bool Take(QDataStream& in, std::optional<double>& value) {
    bool present = false;
    double number = 0;
    // The number is read whatever the flag said, to keep the stream in step with Put(). An absent
    // value must be exactly +0.0; -0.0 counts as damage.
    const bool flagged = TakeFlag(in, present);
    in >> number;
    value = present ? std::optional<double>(number) : std::nullopt;
    return flagged && (present ? std::isfinite(number) : number == 0.0 && !std::signbit(number));
}

// Accepts -32768 (kNoLevel) and -32699 to 32700.
bool CanonicalLevel(qint16 value) {
    // -327 dB and under are written as no level at all.
    return value == kNoLevel || (value > -32700 && value <= 32700);
}

} // namespace

MeasurementCache::MeasurementCache(QString folder) : m_folder(std::move(folder)) {}

QString MeasurementCache::entryPath(const QString& path, const FileStamp& stamp) const {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(QFile::encodeName(path));
    // The slash keeps size 12 with time 3 apart from size 1 with time 23. A changed file gets a
    // new name, so its old entry is no longer found.
    hash.addData(QByteArray::number(stamp.size) + '/' + QByteArray::number(stamp.modifiedNs));
    return m_folder + QLatin1Char('/') + QString::fromLatin1(hash.result().toHex()) +
           QStringLiteral(".measure");
}

std::optional<SourceMeasurement> MeasurementCache::find(const QString& path,
                                                        const FileStamp& stamp) const {
    // Without a folder the entry's path would start at the file system's root.
    if (m_folder.isEmpty())
        return std::nullopt;
    QFile file(entryPath(path, stamp));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMostEntryBytes)
        return std::nullopt;
    return decode(file.readAll(), path, stamp);
}

bool MeasurementCache::store(const QString& path, const SourceMeasurement& measurement) const {
    if (m_folder.isEmpty())
        return false;
    QSaveFile file(entryPath(path, measurement.stamp));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The write's result needs no check here: QSaveFile remembers a failed write, and commit()
    // then returns false and leaves an earlier entry as it was.
    file.write(encode(path, measurement));
    return file.commit();
}

QByteArray MeasurementCache::encode(const QString& path, const SourceMeasurement& m) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Pinned, so that a newer Qt still writes and reads the same bytes; decode() sets the same
    // version.
    out.setVersion(QDataStream::Qt_6_4);
    out << kMagic << QFile::encodeName(path) << m.stamp.size << m.stamp.modifiedNs;
    const FileAnalysis& a = m.analysis;
    Put(out, a.loudnessLufs);
    Put(out, a.truePeakDb);
    out << a.shortSound << a.loudnessRangeLu;
    out << qint32(a.source.rateHz) << qint32(a.source.channels) << qint32(a.source.bitrateKbps)
        << qint32(a.source.bitsPerSample) << a.source.lossless;
    out << m.samplePeakDb << m.meanLevelDb << qint32(m.rateHz) << qint32(m.channels) << m.frames;
    out << quint32(a.loudnessBlocks.size());
    for (const LoudnessBlock& block : a.loudnessBlocks)
        out << Centi(block.momentaryLufs) << Centi(block.truePeakDb);
    return bytes;
}

std::optional<SourceMeasurement> MeasurementCache::decode(const QByteArray& bytes,
                                                          const QString& path,
                                                          const FileStamp& stamp) {
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    QByteArray storedPath;
    SourceMeasurement m;
    in >> magic;
    if (magic != kMagic)
        return std::nullopt;
    in >> storedPath >> m.stamp.size >> m.stamp.modifiedNs;
    // A hash names the entry: the path and stamp inside must be the ones asked.
    if (in.status() != QDataStream::Ok || storedPath != QFile::encodeName(path) ||
        m.stamp != stamp)
        return std::nullopt;
    FileAnalysis& a = m.analysis;
    bool canonical = Take(in, a.loudnessLufs);
    // The read stands left of &&: the other way round, one bad field would skip the next read and
    // shift all that follow.
    canonical = Take(in, a.truePeakDb) && canonical;
    qint32 rate = 0, channels = 0, bitrate = 0, bits = 0, measuredRate = 0, measuredChannels = 0;
    canonical = TakeFlag(in, a.shortSound) && canonical;
    in >> a.loudnessRangeLu;
    in >> rate >> channels >> bitrate >> bits;
    canonical = TakeFlag(in, a.source.lossless) && canonical;
    in >> m.samplePeakDb >> m.meanLevelDb >> measuredRate >> measuredChannels >> m.frames;
    // The count is checked against the entry's size before anything is reserved, so a damaged
    // count cannot ask for gigabytes. It is widened first: 1,073,741,824 times 4 would wrap to 0
    // in 32 bits.
    quint32 count = 0;
    in >> count;
    // The source's own facts may be 0, but the measured rate, channels and frames may not. The two
    // levels are tested for NaN only, since silence has a peak of -inf.
    if (in.status() != QDataStream::Ok || !canonical || rate < 0 || channels < 0 || bitrate < 0 ||
        bits < 0 || measuredRate <= 0 || measuredChannels <= 0 ||
        m.frames <= 0 || std::isnan(m.samplePeakDb) || std::isnan(m.meanLevelDb) ||
        !std::isfinite(a.loudnessRangeLu) || qint64(count) * 4 > bytes.size())
        return std::nullopt;
    a.source.rateHz = rate;
    a.source.channels = channels;
    a.source.bitrateKbps = bitrate;
    a.source.bitsPerSample = bits;
    m.rateHz = measuredRate;
    m.channels = measuredChannels;
    a.loudnessBlocks.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        qint16 momentary = 0, peak = 0;
        in >> momentary >> peak;
        if (!CanonicalLevel(momentary) || !CanonicalLevel(peak))
            return std::nullopt;
        a.loudnessBlocks.push_back(LoudnessBlock{FromCenti(momentary), FromCenti(peak)});
    }
    // A read past the end yields zeros, which pass as levels, so a cut entry is caught only here;
    // bytes left over are refused too.
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return std::nullopt;
    return m;
}
