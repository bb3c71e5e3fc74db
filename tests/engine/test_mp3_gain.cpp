// The lossless MP3 level change on files the real encoder (lame) made in
// every stream kind, with the real decoder (FFmpeg; lame's own for free
// format, which FFmpeg cannot read) as the referee of what the change sounds
// like, and byte comparisons for what it must leave alone.

#include "Mp3Fixtures.h"
#include "QStringPrinter.h"
#include "TestEnvironment.h"
#include "engine/mp3/Mp3Frames.h"
#include "engine/mp3/Mp3Gain.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// Gives the unsigned view the bit readers and the CRC need; a plain char may be signed, and
// shifting or comparing it would go wrong from 0x80 up. The pointer is borrowed: it holds only
// while the array lives and is not resized or reallocated.
const uint8_t* Bytes(const QByteArray& b) {
    return reinterpret_cast<const uint8_t*>(b.constData());
}

// Made on the first call and then shared by the tests below, so two tests that write the same file
// name here overwrite each other.
const QString& Folder() {
    static const QString folder = MakeTestFolder(QStringLiteral("mp3gain"));
    return folder;
}

// A file that cannot be opened gives the same empty array as an empty file, so callers that depend
// on the content have to check for emptiness themselves.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Two seconds of two tones with short bursts on top: the bursts make the
// encoder switch to short blocks, so both side-information layouts occur.
// Peaks stay near -10 dBFS, so a few steps up cannot clip a 16-bit decode.
const QString& SourceWav() {
    // The lambda runs once. A failed run is remembered as an empty path, which then makes the
    // encodes that depend on it fail too.
    static const QString path = [] {
        const QString wav = Folder() + QStringLiteral("/source.wav");
        // The bar separates the left and the right channel. Each burst lasts 10 ms and returns
        // every 0.4 s, the right one 0.2 s after the left, so the channels do not burst together.
        // The left peak is at most 0.15 + 0.15 = 0.3, about -10.5 dBFS; five steps up multiply it
        // by 2.38 to 0.71, still under full scale. The commas are escaped because a bare comma
        // would end the filter.
        const QString exprs = QStringLiteral(
            "aevalsrc=exprs=0.15*sin(2*PI*440*t)+0.15*lt(mod(t\\,0.4)\\,0.01)*sin(2*PI*5000*t)|"
            "0.12*sin(2*PI*660*t)+0.1*lt(mod(t+0.2\\,0.4)\\,0.01)*sin(2*PI*3000*t):s=44100:d=2");
        const int rc = RunTool(QStringLiteral("/usr/bin/ffmpeg"),
                               {"-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", exprs, wav});
        return rc == 0 ? wav : QString();
    }();
    return path;
}

// The source encoded by lame with these options; made once per option set.
QString Encoded(const QString& name, const QStringList& lameArgs) {
    // Keyed by the name alone, not by the options: a test that reuses a name must pass the same
    // options, or it gets the stream that whichever test ran first had made.
    static QMap<QString, QString> made;
    if (made.contains(name))
        return made[name];
    const QString path = Folder() + QStringLiteral("/%1.mp3").arg(name);
    QString output;
    const int rc =
        RunTool(QStringLiteral("lame"),
                QStringList{"--quiet"} + lameArgs + QStringList{SourceWav(), path}, &output);
    EXPECT_EQ(rc, 0) << output.toStdString();
    // A failure is stored as an empty path, so the encode is not tried again; the expectation
    // above fails only in the test that asked first, and later callers see the empty path.
    made[name] = rc == 0 ? path : QString();
    return made[name];
}

// Uses the same folder and naming pattern as Encoded, so the name must not be that of a cached
// encode: overwriting one would change the source of later tests.
QString WriteMp3(const QString& name, const QByteArray& bytes) {
    const QString path = Folder() + QStringLiteral("/%1.mp3").arg(name);
    EXPECT_TRUE(WriteTestFile(path, bytes));
    return path;
}

enum class Decoder { Ffmpeg, Lame };

// The decoded samples, interleaved, as 32-bit float. Lame decodes to a
// 16-bit WAV that FFmpeg then only converts.
std::vector<float> Decode(const QString& mp3, Decoder decoder) {
    QString input = mp3;
    if (decoder == Decoder::Lame) {
        input = mp3 + QStringLiteral(".wav");
        if (RunTool(QStringLiteral("lame"), {"--quiet", "--decode", mp3, input}) != 0)
            return {};
    }
    // The samples arrive as binary data on standard output, so the process is run directly and its
    // bytes are taken, apart from messages on standard error. Input comes from the null device so
    // that the tool cannot wait for a key.
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(QStringLiteral("/usr/bin/ffmpeg"),
            {"-v", "error", "-nostdin", "-i", input, "-f", "f32le", "-"});
    // A timeout after 60 seconds, or a failing exit code, gives an empty vector, which
    // ExpectScaled rejects.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    const QByteArray raw = p.readAllStandardOutput();
    // The division drops an incomplete sample at the end. Copying the bytes, rather than casting
    // the pointer, avoids any demand on the buffer's alignment.
    std::vector<float> samples(size_t(raw.size()) / sizeof(float));
    std::memcpy(samples.data(), raw.constData(), samples.size() * sizeof(float));
    return samples;
}

// The referee: the output decodes to the source's samples times 2^(steps/4).
void ExpectScaled(const std::vector<float>& source, const std::vector<float>& gained, int steps,
                  float tolerance) {
    // Two failed decodes would both be empty and agree in size, and the level below would be 0
    // divided by 0. This assertion ends only the helper, not the calling test.
    ASSERT_FALSE(source.empty());
    ASSERT_EQ(gained.size(), source.size());
    // Four steps double the amplitude, one step is a factor of about 1.189, and -6 steps give
    // 2^-1.5, about 0.354.
    const double factor = std::pow(2.0, steps / 4.0);
    double sourceEnergy = 0;
    double gainedEnergy = 0;
    double worst = 0;
    for (size_t i = 0; i < source.size(); ++i) {
        sourceEnergy += double(source[i]) * source[i];
        gainedEnergy += double(gained[i]) * gained[i];
        worst = std::max(worst, std::abs(gained[i] - source[i] * factor));
    }
    // A ratio of energies, hence 10 and not 20 before the logarithm: four steps double the
    // samples, so the energy grows fourfold and the level by 6.02 dB. The average alone could hide
    // one short wrong stretch; the largest single deviation, checked last, does not.
    const double levelDb = 10 * std::log10(gainedEnergy / sourceEnergy);
    EXPECT_NEAR(levelDb, steps * kMp3GainStepDb, 0.05);
    EXPECT_LE(worst, tolerance);
}

// The checksum runs over header bytes 2 and 3 and then over the side information, which begins at
// byte 6 behind the stored CRC. The inner call's result is the starting value of the outer one, so
// the two pieces count as one run and the CRC field between them is left out. The frame must be a
// protected one with its side information wholly inside the array, or this reads the wrong bytes
// or past the end.
bool CrcHolds(const QByteArray& bytes, const Mp3Frame& frame) {
    const uint8_t* p = Bytes(bytes) + frame.offset;
    const quint16 crc = Mp3Crc16(p + 6, frame.header.sideInfoSize(), Mp3Crc16(p + 2, 2));
    // The CRC is stored with its high byte first, in bytes 4 and 5 of the frame.
    return crc == quint16(p[4] << 8 | p[5]);
}

// Same frames; every gain field moved by `steps`; every bit outside the
// gain fields and the CRCs as it was; CRCs that held still hold.
void ExpectOnlyGainsChanged(const QByteArray& source, const QByteArray& gained, int steps) {
    // Both sides are parsed afresh, so a change that made the reader find other frames shows up
    // here and not only in the bytes. The sizes are asserted before the loops because those index
    // both results with the same number.
    const std::optional<Mp3Layout> before = ReadMp3Layout(source);
    const std::optional<Mp3Layout> after = ReadMp3Layout(gained);
    ASSERT_TRUE(before && after);
    ASSERT_EQ(gained.size(), source.size());
    ASSERT_EQ(after->frames.size(), before->frames.size());
    for (qsizetype i = 0; i < before->frames.size(); ++i) {
        EXPECT_EQ(after->frames[i].offset, before->frames[i].offset);
        EXPECT_EQ(after->frames[i].length, before->frames[i].length);
        EXPECT_EQ(after->frames[i].info, before->frames[i].info);
    }
    // A set bit marks a place where the two files may differ. It starts with nothing allowed; the
    // gain fields and the CRCs that may be rewritten are added below.
    QByteArray mask(source.size(), '\0');
    // Taken from the source, so that the expectation does not depend on the result being judged.
    const QVector<qsizetype> coded = CodedGainPositions(*before, source);
    for (qsizetype bit : GainBitPositions(*before)) {
        // Granules without coded audio keep their gain.
        const int change = coded.contains(bit) ? steps : 0;
        EXPECT_EQ(ReadGain(Bytes(gained), bit), ReadGain(Bytes(source), bit) + change);
        // The gain field is eight bits wide and its position counts bits, so it can straddle two
        // bytes. Writing 0xff through the same function marks exactly those bits. Fields without
        // coded audio are masked as well, but the line above has already required them to be
        // unchanged.
        WriteGain(reinterpret_cast<uint8_t*>(mask.data()), bit, 0xff);
    }
    for (const Mp3Frame& frame : before->frames) {
        // For the frames skipped here the mask stays closed, so their bytes 4 and 5 must come
        // through unchanged: they are audio data or side information, belong to an information
        // frame, or lie in a frame cut too short to have its CRC worked out.
        if (!frame.header.crc || frame.info || !frame.sideInfoWhole())
            continue;
        mask[frame.offset + 4] = char(0xff);
        mask[frame.offset + 5] = char(0xff);
        // Compared with the source instead of required to be true: a CRC that was already wrong
        // has to stay wrong, so that the change does not hide earlier damage.
        EXPECT_EQ(CrcHolds(gained, frame), CrcHolds(source, frame)) << "at " << frame.offset;
    }
    qsizetype strayBytes = 0;
    // Counts bytes with a difference outside the mask. With a mask of 0x0f, a difference of 0x05
    // passes, while 0x15 leaves 0x10 and counts as one.
    for (qsizetype i = 0; i < source.size(); ++i)
        strayBytes += ((source[i] ^ gained[i]) & ~mask[i]) ? 1 : 0;
    EXPECT_EQ(strayBytes, 0);
}

// An outside count of the frames, to hold against the scan's own. Output that is no number becomes
// 0, which does not match a stream with audio.
int FfprobePackets(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("ffprobe"),
            {"-v", "error", "-select_streams", "a", "-count_packets", "-show_entries",
             "stream=nb_read_packets", "-of", "csv=p=0", path});
    p.waitForFinished(60000);
    // The CSV writer may end the value with a comma, which would make the conversion fail, so
    // commas are removed first.
    return QString::fromLatin1(p.readAllStandardOutput()).remove(u',').trimmed().toInt();
}

// FFmpeg's decoder with CRC checking on reports each protected frame whose
// CRC does not hold.
int CrcMismatches(const QString& path) {
    // Counts the messages in the log, so only streams with protected frames can give anything but
    // 0.
    QString log;
    RunTool(QStringLiteral("/usr/bin/ffmpeg"),
            {"-hide_banner", "-nostdin", "-err_detect", "crccheck", "-i", path, "-f", "null", "-"},
            &log);
    return int(log.count(QStringLiteral("CRC mismatch")));
}

// One row pairs the options given to the encoder with what the reader must then find in the
// stream, and with the change to try on it.
struct StreamKind {
    // Serves as the encoded file's name, as the cache key in Encoded and as the test's name, so it
    // must be unique and hold only letters, digits and underscores.
    const char* name;
    QStringList lameArgs;
    MpegVersion version;
    // The two-bit mode of the frame header: 0 stereo, 1 joint stereo, 2 dual channel, 3 mono. Only
    // mode 3 has a single channel.
    int channelMode;
    bool crc;
    // Whether the first frame is an information frame, which counts among the frames but carries
    // no audio.
    bool infoFrame;
    bool freeFormat;
    // Positive is louder, negative quieter. It must fit the room the encoded gains leave on that
    // side, since the test expects the change to be accepted.
    int steps;
};

// Used by the test framework to print a parameter; without it a failing case would be shown as raw
// bytes. It has to be in the namespace of the type to be found.
std::ostream& operator<<(std::ostream& os, const StreamKind& kind) {
    return os << kind.name;
}

// Two rows expect no information frame although they do not pass -t: the 16 kHz mono and the 8 kHz
// stereo one. The free-format rows are judged through a 16-bit decode, so their steps must also
// keep the peaks under full scale: four steps turn 0.3 into 0.6.
const StreamKind kStreamKinds[] = {
    {"mono_cbr", {"-m", "m", "-b", "128"}, MpegVersion::Mpeg1, 3, false, true, false, 4},
    {"stereo_cbr", {"-m", "s", "-b", "128"}, MpegVersion::Mpeg1, 0, false, true, false, 5},
    {"joint_vbr", {"-m", "j", "-V", "2"}, MpegVersion::Mpeg1, 1, false, true, false, 4},
    {"dual_cbr", {"-m", "d", "-b", "160"}, MpegVersion::Mpeg1, 2, false, true, false, -6},
    {"joint_crc", {"-m", "j", "-b", "128", "-p"}, MpegVersion::Mpeg1, 1, true, true, false, 3},
    {"mpeg1_32k_no_info",
     {"--resample", "32", "-b", "96", "-t"},
     MpegVersion::Mpeg1,
     1,
     false,
     false,
     false,
     2},
    {"mpeg2_22k_joint",
     {"--resample", "22.05", "-m", "j", "-b", "64"},
     MpegVersion::Mpeg2,
     1,
     false,
     true,
     false,
     4},
    {"mpeg2_16k_mono_crc",
     {"--resample", "16", "-m", "m", "-b", "32", "-p"},
     MpegVersion::Mpeg2,
     3,
     true,
     false,
     false,
     -3},
    {"mpeg25_8k_stereo",
     {"--resample", "8", "-m", "s", "-b", "16"},
     MpegVersion::Mpeg25,
     0,
     false,
     false,
     false,
     4},
    {"mpeg25_11k_vbr_crc",
     {"--resample", "11.025", "-V", "4", "-p"},
     MpegVersion::Mpeg25,
     1,
     true,
     true,
     false,
     5},
    {"free_format", {"--freeformat", "-b", "200"}, MpegVersion::Mpeg1, 1, false, true, true, 4},
    {"free_format_mpeg2",
     {"--freeformat", "--resample", "24", "-b", "100"},
     MpegVersion::Mpeg2,
     1,
     false,
     true,
     true,
     -2},
};

// Holds no state: what the cases share is the cache in Encoded, through which the plain tests
// further down get some of the same streams.
class Mp3GainKinds : public ::testing::TestWithParam<StreamKind> {};

// Goes from reading to changing: the layout and the scan are first checked against the row, then
// the steps are applied, the result is compared bit by bit and by ear of a decoder, and finally
// the change is undone. Stopping early matters, since a misread layout would make the later
// comparisons meaningless.
TEST_P(Mp3GainKinds, ScalesTheDecodedSoundAndNothingElse) {
    const StreamKind& kind = GetParam();
    const QString sourcePath = Encoded(QString::fromLatin1(kind.name), kind.lameArgs);
    ASSERT_FALSE(sourcePath.isEmpty());
    const QByteArray source = ReadAll(sourcePath);

    // What the reader sees matches what the encoder was told to write.
    const std::optional<Mp3Layout> layout = ReadMp3Layout(source);
    ASSERT_TRUE(layout);
    ASSERT_FALSE(layout->frames.isEmpty());
    // The encoder writes no tags with these options, so the first frame starts at byte 0 and the
    // last one ends with the file.
    EXPECT_EQ(layout->frames.front().offset, 0);
    EXPECT_EQ(layout->frames.back().offset + layout->frames.back().length, source.size());
    EXPECT_EQ(layout->frames.front().info, kind.infoFrame);
    EXPECT_EQ(layout->freeFormat, kind.freeFormat);
    for (const Mp3Frame& frame : layout->frames) {
        EXPECT_EQ(frame.header.version, kind.version);
        EXPECT_EQ(frame.header.crc, kind.crc);
        EXPECT_FALSE(frame.truncated);
        // The information frame is held to the version and the protection bit, but its channel
        // mode is left out of the comparison.
        if (!frame.info) {
            EXPECT_EQ(frame.header.channelMode, kind.channelMode);
        }
        // Our CRC agrees with the encoder's on every protected frame.
        if (kind.crc && !frame.info) {
            EXPECT_TRUE(CrcHolds(source, frame)) << "frame at " << frame.offset;
        }
    }
    const Mp3Scan scan = ScanMp3(source);
    ASSERT_TRUE(scan.isMp3);
    EXPECT_EQ(scan.frames, layout->frames.size());
    // The information frame is a frame to the layout but not to the audio count, so the two differ
    // by one when it is present.
    EXPECT_EQ(scan.audioFrames, layout->frames.size() - (kind.infoFrame ? 1 : 0));
    if (!kind.freeFormat) {
        // FFmpeg does not hand the information frame out as a packet, so its count is set against
        // audioFrames and not against frames.
        EXPECT_EQ(scan.audioFrames, FfprobePackets(sourcePath));
    }
    // Each granule has one gain field per channel. An MPEG-1 frame has two granules and the
    // lower-rate versions have one, so a stereo MPEG-1 frame holds four fields and a mono MPEG-2
    // frame one.
    const int channels = kind.channelMode == 3 ? 1 : 2;
    const int granules = kind.version == MpegVersion::Mpeg1 ? 2 : 1;
    // Every granule that carries coded audio; lame's silent padding does not.
    EXPECT_EQ(scan.gainFields, CodedGainPositions(*layout, source).size());
    EXPECT_LE(scan.gainFields, scan.audioFrames * channels * granules);
    // At least nine tenths of the possible fields must be coded, so that a reader that misses many
    // of them fails. With 80 stereo MPEG-1 frames there are 320 fields, and more than 288 must be
    // counted.
    EXPECT_GT(scan.gainFields, scan.audioFrames * channels * granules * 9 / 10);
    EXPECT_GT(scan.minGain, 0);
    EXPECT_LE(scan.minGain, scan.maxGain);

    QString why;
    const std::optional<QByteArray> gained = ApplyGainSteps(source, kind.steps, &why);
    ASSERT_TRUE(gained) << why.toStdString();
    ExpectOnlyGainsChanged(source, *gained, kind.steps);
    const Mp3Scan after = ScanMp3(*gained);
    // Since the coded gains move by the same amount, both ends of the range move with them; a gain
    // stopped at a limit would break one of these two.
    EXPECT_EQ(after.minGain, scan.minGain + kind.steps);
    EXPECT_EQ(after.maxGain, scan.maxGain + kind.steps);

    const QString gainedPath = WriteMp3(QString::fromLatin1(kind.name) + "_gained", *gained);
    // Source and result go through the same decoder, so its own errors fall on both. For the
    // 16-bit path, rounding to nearest is off by half a unit: at four steps the source's half is
    // doubled to 1, the result adds 0.5, and 1.5 units fit within the 2.5 allowed.
    const Decoder decoder = kind.freeFormat ? Decoder::Lame : Decoder::Ffmpeg;
    // Float decoding scales exactly up to rounding; a 16-bit decode is off
    // by the rounding of both sides.
    ExpectScaled(Decode(sourcePath, decoder), Decode(gainedPath, decoder), kind.steps,
                 decoder == Decoder::Ffmpeg ? 1e-5f : 2.5f / 32768);
    if (kind.crc) {
        EXPECT_EQ(CrcMismatches(gainedPath), 0);
    }

    // Back down by as many steps: the source again, byte for byte.
    const std::optional<QByteArray> back = ApplyGainSteps(*gained, -kind.steps, &why);
    // Equality here includes the CRC bytes: once the gains are back, the recomputed checksums must
    // be the encoder's again.
    ASSERT_TRUE(back) << why.toStdString();
    EXPECT_TRUE(*back == source);
}

INSTANTIATE_TEST_SUITE_P(Lame, Mp3GainKinds, ::testing::ValuesIn(kStreamKinds),
                         [](const ::testing::TestParamInfo<StreamKind>& info) {
                             // The framework accepts only letters, digits and underscores here and
                             // refuses duplicates, which the names in the table respect.
                             return std::string(info.param.name);
                         });

// ------------------------------------------------------------------ tags

QByteArray BigEndian32(quint32 n) {
    // Byte order of the frame sizes in ID3v2 version 3: the shift goes 24, 16, 8, 0, so the
    // highest byte comes first.
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char(n >> (24 - 8 * i));
    return b;
}

// Byte order of the numbers in an APE tag, lowest byte first.
QByteArray LittleEndian32(quint32 n) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char(n >> (8 * i));
    return b;
}

// Seven bits to a byte with the top bit clear, so a size cannot look like a sync pattern: 300 is 2
// * 128 + 44 and becomes 0, 0, 2, 44. Only values below 2^28 fit; higher bits are dropped.
QByteArray SyncSafe(quint32 n) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((n >> (21 - 7 * i)) & 0x7f);
    return b;
}

// Five audio frames of a real stream: placed inside tags, they chain like
// the real thing, so a reader that does not skip the tag edits them.
QByteArray ChainedFrames() {
    const QByteArray mp3 = ReadAll(Encoded("joint_cbr", {"-m", "j", "-b", "128"}));
    const std::optional<Mp3Layout> layout = ReadMp3Layout(mp3);
    // Frame 7 is indexed below, so at least eight are needed. The empty result on failure is
    // caught by the caller's check that these bytes scan as MP3.
    if (!layout || layout->frames.size() < 8)
        return QByteArray();
    // Frames 2 to 6, up to where frame 7 begins. Starting at 2 leaves out the information frame at
    // the front.
    const qsizetype begin = layout->frames[2].offset;
    return mp3.mid(begin, layout->frames[7].offset - begin);
}

// An ID3v2 tag; version 4 counts frame sizes in 7-bit bytes. The footer flag
// (0x10) appends the footer; the unsynchronisation flag (0x80) is only set.
QByteArray Id3v2(int major, quint8 flags, const QList<QPair<QByteArray, QByteArray>>& frames) {
    QByteArray body;
    for (const auto& [id, content] : frames)
        body += id + (major == 4 ? SyncSafe(content.size()) : BigEndian32(content.size())) +
                QByteArray(2, '\0') + content;
    // The size field counts the body alone, neither the ten-byte header nor the footer. One text
    // frame with "Quiet tone" has 10 bytes of frame header and 11 of content, so the field says 21
    // and the tag without a footer takes 31 bytes.
    const QByteArray head = QByteArray(1, char(major)) + '\0' + char(flags) + SyncSafe(body.size());
    return "ID3" + head + body + ((flags & 0x10) ? "3DI" + head : QByteArray());
}

// The leading zero byte selects the text encoding. It has to be a char: as a string literal it
// would end at once and add nothing.
QByteArray TextFrame(const QByteArray& text) {
    return '\0' + text;
}

// The fields are encoding, picture type name, a zero, the picture's role (3 is the front cover), a
// description, a zero and then the data. The given bytes sit between the JPEG's start and end
// marks, where a reader that does not skip the tag would meet them.
QByteArray PictureFrame(const QByteArray& inside) {
    const QByteArray jpeg =
        QByteArray::fromHex("ffd8ffe000104a464946") + inside + QByteArray::fromHex("ffd9");
    return '\0' + QByteArray("image/jpeg") + '\0' + char(3) + QByteArray("cover") + '\0' + jpeg;
}

QByteArray Apev2(bool withHeader, const QByteArray& coverInside) {
    QByteArray items;
    // An item is its value's length, its flags, the key, a zero and the value; the length covers
    // the value only.
    const auto item = [&](const QByteArray& key, const QByteArray& value, quint32 flags) {
        items += LittleEndian32(value.size()) + LittleEndian32(flags) + key + '\0' + value;
    };
    item("Title", "Quiet tone", 0);
    // Flag value 2 marks a binary item. Such a cover value starts with a file name ended by a
    // zero, and the picture follows.
    item("Cover Art (Front)", "cover.jpg" + QByteArray(1, '\0') + coverInside, 1 << 1);
    // The size covers the items and the 32-byte footer but not the header, so with a header the
    // whole tag is 32 bytes longer than this number.
    const quint32 size = quint32(items.size() + 32);
    const auto frame = [&](quint32 flags) {
        // Eight bytes of name, four numbers of four bytes and eight zero bytes make 32. The item
        // count of 2 is fixed and must follow the calls to item above.
        return "APETAGEX" + LittleEndian32(2000) + LittleEndian32(size) + LittleEndian32(2) +
               LittleEndian32(flags) + QByteArray(8, '\0');
    };
    // Bit 31 says that the tag has a header and is set in both blocks; bit 29 tells the header
    // from the footer and is set only in the header.
    const quint32 hasHeader = withHeader ? 0x80000000u : 0;
    return (withHeader ? frame(hasHeader | 0x20000000u) : QByteArray()) + items + frame(hasHeader);
}

// Each field is a three-letter name, a five-digit length and its content, so lyrics of more than
// 99999 bytes would not fit the layout.
QByteArray Lyrics3v2(const QByteArray& lyrics) {
    const QByteArray fields =
        "IND0000210LYR" + QByteArray::number(lyrics.size()).rightJustified(5, '0') + lyrics;
    const QByteArray tag = "LYRICSBEGIN" + fields;
    // The six digits count from LYRICSBEGIN to the end of the fields, without themselves and the
    // closing mark. Lyrics of 2000 bytes give 11 + 10 + 8 + 2000, written 002029.
    return tag + QByteArray::number(tag.size()).rightJustified(6, '0') + "LYRICS200";
}

// The format has a fixed size of 128 bytes: 3 for the mark, 30 for the title, 94 zeros for the
// other text fields and 1 for the genre. A byte more or less would put the mark where a reader
// does not look.
QByteArray Id3v1() {
    QByteArray tag = "TAG" + QByteArray("Quiet tone").leftJustified(30, '\0') +
                     QByteArray(30 + 30 + 4 + 30, '\0') + char(12);
    return tag;
}

// The test joins front, junk, the bare stream and back in this order. The two lists give the sizes
// of the tags the reader must report.
struct TaggedFile {
    const char* name;
    QByteArray front; // tags
    QByteArray junk;  // between the tags and the first frame
    QByteArray back;
    // Listed in file order, one entry per tag; junk is not a tag and has no entry.
    QList<qsizetype> frontSizes;
    QList<qsizetype> backSizes;
};

TEST(Mp3Gain, CopiesTagsAndJunkByteForByte) {
    const QByteArray trap = ChainedFrames();
    ASSERT_TRUE(ScanMp3(trap).isMp3) << "the frames hidden in the tags must chain";
    const QByteArray bare = ReadAll(Encoded("joint_cbr", {"-m", "j", "-b", "128"}));
    ASSERT_FALSE(bare.isEmpty());

    const QByteArray picture =
        Id3v2(3, 0, {{"TIT2", TextFrame("Quiet tone")}, {"APIC", PictureFrame(trap)}});
    // 0x90 joins the footer flag 0x10 and the unsynchronisation flag 0x80.
    const QByteArray withFooter = Id3v2(4, 0x90, {{"TIT2", TextFrame("Footer and unsync")}});
    const QByteArray plain = Id3v2(3, 0, {{"TIT2", TextFrame("First of two")}});
    // A lone sync pattern with a valid header that no frame follows.
    const QByteArray falseSync =
        QByteArray(700, '\0') + QByteArray::fromHex("fffb9064") + QByteArray(300, 0x55);
    const QByteArray apeHeader = Apev2(true, trap);
    const QByteArray apeBare = Apev2(false, trap);
    const QByteArray lyrics = Lyrics3v2(trap);
    // The first version of this tag stores no length, so its start has to be found by searching
    // back from the end mark, here across the hidden frames.
    const QByteArray lyricsV1 = "LYRICSBEGIN" + trap + "LYRICSEND";
    const QByteArray v1 = Id3v1();
    // Has a footer because a tag behind the audio is found from its end, where the footer repeats
    // the size.
    const QByteArray v2AtEnd = Id3v2(4, 0x10, {{"TIT2", TextFrame("Appended")}});

    // The rows with several end tags need a reader that takes them off one by one from the end,
    // since each is the last thing in the file only once the one behind it is removed.
    const TaggedFile files[] = {
        {"id3v2 picture, id3v1", picture, {}, v1, {picture.size()}, {v1.size()}},
        {"id3v2.4 footer, junk, ape with header",
         withFooter,
         falseSync,
         apeHeader,
         {withFooter.size()},
         {apeHeader.size()}},
        {"ape without header, lyrics3, id3v1",
         {},
         {},
         apeBare + lyrics + v1,
         {},
         {apeBare.size(), lyrics.size(), v1.size()}},
        {"lyrics3 version 1, id3v1", {}, {}, lyricsV1 + v1, {}, {lyricsV1.size(), v1.size()}},
        {"two id3v2, id3v2 at the end",
         plain + picture,
         {},
         v2AtEnd,
         {plain.size(), picture.size()},
         {v2AtEnd.size()}},
    };
    const Mp3Scan bareScan = ScanMp3(bare);
    const int steps = 5;
    // The untagged stream changed by the same steps is the yardstick: with tags around it, the
    // audio part must come out as exactly these bytes.
    const QByteArray bareGained = ApplyGainSteps(bare, steps).value_or(QByteArray());
    ASSERT_FALSE(bareGained.isEmpty());
    for (const TaggedFile& file : files) {
        SCOPED_TRACE(file.name);
        const QByteArray tagged = file.front + file.junk + bare + file.back;
        const std::optional<Mp3Layout> layout = ReadMp3Layout(tagged);
        ASSERT_TRUE(layout);
        QList<qsizetype> frontSizes;
        QList<qsizetype> backSizes;
        for (const ByteRange& r : layout->frontTags)
            frontSizes << r.size();
        for (const ByteRange& r : layout->endTags)
            backSizes << r.size();
        EXPECT_EQ(frontSizes, file.frontSizes);
        EXPECT_EQ(backSizes, file.backSizes);
        // The first frame must lie behind the junk too; for the false sync pattern this means that
        // a valid header alone is not taken for a frame.
        EXPECT_EQ(layout->frames.front().offset, file.front.size() + file.junk.size());

        const Mp3Scan scan = ScanMp3(tagged);
        // Hidden frames that were wrongly read would raise these counts or widen the gain range.
        EXPECT_EQ(scan.frames, bareScan.frames);
        EXPECT_EQ(scan.gainFields, bareScan.gainFields);
        EXPECT_EQ(scan.minGain, bareScan.minGain);
        EXPECT_EQ(scan.maxGain, bareScan.maxGain);

        const std::optional<QByteArray> gained = ApplyGainSteps(tagged, steps);
        ASSERT_TRUE(gained);
        EXPECT_TRUE(*gained == file.front + file.junk + bareGained + file.back);
    }
}

// ------------------------------------------------------------ the limits

TEST(Mp3Gain, RefusesStepsThatWouldLeaveTheGainRange) {
    const QByteArray source = ReadAll(Encoded("joint_crc", {"-m", "j", "-b", "128", "-p"}));
    const Mp3Scan scan = ScanMp3(source);
    ASSERT_TRUE(scan.isMp3);
    ASSERT_GT(scan.stepsUp(), 0);
    ASSERT_GT(scan.stepsDown(), 0);
    // A gain is one byte, so the loudest field limits the way up and the quietest the way down.
    // With gains from 140 to 200 there are 55 steps up and 140 down.
    EXPECT_EQ(scan.stepsUp(), 255 - scan.maxGain);
    EXPECT_EQ(scan.stepsDown(), scan.minGain);

    QString why;
    // One step too many refuses the whole change; clamping the outermost fields instead would
    // alter the balance between granules and could not be undone.
    EXPECT_FALSE(ApplyGainSteps(source, scan.stepsUp() + 1, &why));
    EXPECT_TRUE(why.contains(QStringLiteral("0..255"))) << why.toStdString();
    why.clear();
    EXPECT_FALSE(ApplyGainSteps(source, -scan.stepsDown() - 1, &why));
    EXPECT_FALSE(why.isEmpty());

    // Pushed to the top, the file has no headroom left, the full way down,
    // and stays a file FFmpeg reads without CRC errors.
    const std::optional<QByteArray> top = ApplyGainSteps(source, scan.stepsUp(), &why);
    ASSERT_TRUE(top) << why.toStdString();
    const Mp3Scan topScan = ScanMp3(*top);
    EXPECT_EQ(topScan.maxGain, 255);
    EXPECT_EQ(topScan.stepsUp(), 0);
    // The way down grows by what was added: in the example the lowest gain is now 140 + 55 = 195.
    EXPECT_EQ(topScan.stepsDown(), scan.minGain + scan.stepsUp());
    EXPECT_FALSE(ApplyGainSteps(*top, 1, &why));
    EXPECT_EQ(CrcMismatches(WriteMp3("at_the_top", *top)), 0);
    const std::optional<QByteArray> bottom = ApplyGainSteps(*top, -topScan.stepsDown());
    ASSERT_TRUE(bottom);
    EXPECT_EQ(ScanMp3(*bottom).minGain, 0);
    // The lowest gain is 0 here, so raising by the original minimum restores every field: +55,
    // -195 and +140 add up to 0.
    EXPECT_TRUE(ApplyGainSteps(*bottom, scan.minGain) == source);
}

TEST(Mp3Gain, StepsForDecibels) {
    const struct {
        double db;
        int steps;
    } rows[] = {
        {0, 0},    {7.96, 5},   {-7.96, -5}, {1.505, 1},   {0.75, 0},
        {0.76, 1}, {-0.76, -1}, {16.3, 11},  {-16.3, -11}, {2.25, 1},
    };
    for (const auto& row : rows)
        EXPECT_EQ(GainStepsForDb(row.db), row.steps) << row.db;
}

// ------------------------------------------------------- what is not MP3

TEST(Mp3Gain, RefusesWhatIsNotAnMp3Stream) {
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 generator(20240611);
    QByteArray random(100 * 1024, '\0');
    for (char& b : random)
        b = char(generator());
    // Random bytes thick with sync patterns and valid-looking headers.
    QByteArray syncs = random;
    // Four bytes replace four, so the size stays; the bound keeps the last header inside the
    // array.
    for (qsizetype i = 0; i + 4 < syncs.size(); i += 37)
        syncs.replace(i, 4, QByteArray::fromHex("fffb9064"));
    QString mp2Output;
    // Named .mp3 on purpose of the test: layer II has the same kind of sync pattern, and neither
    // that nor the name may make it pass.
    const QString mp2 = Folder() + QStringLiteral("/layer2.mp3");
    ASSERT_EQ(RunTool(QStringLiteral("/usr/bin/ffmpeg"),
                      {"-v", "error", "-nostdin", "-y", "-i", SourceWav(), "-c:a", "mp2", "-f",
                       "mp2", mp2},
                      &mp2Output),
              0)
        << mp2Output.toStdString();

    const struct {
        const char* name;
        QByteArray bytes;
    } rows[] = {
        {"WAV", ReadAll(SourceWav())},
        {"random bytes", random},
        {"sync patterns in random bytes", syncs},
        {"nothing", QByteArray()},
        {"a lone header", QByteArray::fromHex("fffb9064")},
        {"an ID3v2 tag alone", Id3v2(3, 0, {{"APIC", PictureFrame(random.left(5000))}})},
        {"MPEG audio layer II", ReadAll(mp2)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Mp3Scan scan = ScanMp3(row.bytes);
        EXPECT_FALSE(scan.isMp3);
        EXPECT_EQ(scan.gainFields, 0);
        QString why;
        EXPECT_FALSE(ApplyGainSteps(row.bytes, 3, &why));
        EXPECT_FALSE(why.isEmpty());

        const QString source = WriteMp3(QStringLiteral("not_mp3"), row.bytes);
        const QString dest = Folder() + QStringLiteral("/not_mp3.out");
        why.clear();
        // The file version puts the source's path in front of the reason, and a refusal must leave
        // no destination behind. The rows share one destination, so a file left by one would also
        // fail the next.
        EXPECT_FALSE(WriteGainedMp3(source, dest, 3, &why));
        EXPECT_TRUE(why.startsWith(source)) << why.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dest));
    }
}

// A change that would make the frames read differently is refused wherever
// it is asked for: nothing is returned, the caller's bytes are as they were
// and no file is written. The same stream goes down a step without trouble,
// so it is the change that is refused, not the stream.
TEST(Mp3Gain, RefusesAChangeThatWouldMakeTheFramesReadDifferently) {
    const QByteArray source = FramesAGainStepWouldShift();
    const std::optional<Mp3GainMap> map = MapMp3Gains(source);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->layout.frames.size(), 20);
    EXPECT_EQ(map->scan.gainFields, 20);
    // One step up is still within the gain range, so the refusal below cannot come from the range
    // check: the highest gain goes from 254 to 255.
    ASSERT_EQ(map->scan.stepsUp(), 1);

    QString why;
    EXPECT_FALSE(ApplyGainSteps(source, 1, &why));
    EXPECT_TRUE(why.contains(QStringLiteral("read differently"))) << why.toStdString();

    QByteArray bytes = source;
    // A copied QByteArray shares its buffer until one side detaches. With a buffer of its own, a
    // write into these bytes cannot reach the source, and the comparison below means something.
    bytes.detach();
    why.clear();
    // This form takes the map made beforehand, so it must belong to these very bytes. On refusal
    // the buffer has to be as it was, even though the change is made in place.
    EXPECT_FALSE(ApplyGainStepsInPlace(bytes, *map, 1, &why));
    EXPECT_TRUE(why.contains(QStringLiteral("read differently"))) << why.toStdString();
    EXPECT_TRUE(bytes == source);

    const QString path = WriteMp3(QStringLiteral("shifty"), source);
    const QString dest = Folder() + QStringLiteral("/.staging-shifty.mp3");
    why.clear();
    EXPECT_FALSE(WriteGainedMp3(path, dest, 1, &why));
    EXPECT_TRUE(why.startsWith(path) && why.contains(QStringLiteral("read differently")))
        << why.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dest));
    EXPECT_TRUE(ReadAll(path) == source);

    const std::optional<QByteArray> down = ApplyGainSteps(source, -1, &why);
    ASSERT_TRUE(down) << why.toStdString();
    ExpectOnlyGainsChanged(source, *down, -1);
}

// Damage in the middle: the frames are found again after it, the damaged
// bytes stay as they are and every whole frame around them is changed.
TEST(Mp3Gain, CopiesDamagedPartsAndChangesTheFramesAroundThem) {
    const QByteArray source = ReadAll(Encoded("joint_crc", {"-m", "j", "-b", "128", "-p"}));
    const std::optional<Mp3Layout> layout = ReadMp3Layout(source);
    // Frames up to number 45 are indexed below, and more must follow so that the reader can pick
    // up the chain again.
    ASSERT_TRUE(layout && layout->frames.size() > 60);
    const qsizetype begin = layout->frames[40].offset;
    // Damage runs from the start of frame 40 to 100 bytes into frame 44, so the headers of five
    // frames are gone and frame 45 is the first intact one.
    const qsizetype end = layout->frames[44].offset + 100;
    std::mt19937 generator(7);
    QByteArray damaged = source;
    for (qsizetype i = begin; i < end; ++i)
        damaged[i] = char(generator() & 0x7f); // no sync pattern inside
    const QByteArray damage = damaged.mid(begin, end - begin);

    const std::optional<Mp3Layout> damagedLayout = ReadMp3Layout(damaged);
    ASSERT_TRUE(damagedLayout);
    EXPECT_EQ(damagedLayout->frames.size(), layout->frames.size() - 5);
    EXPECT_EQ(damagedLayout->frames[40].offset, layout->frames[45].offset);

    const int steps = 4;
    const std::optional<QByteArray> gained = ApplyGainSteps(damaged, steps);
    ASSERT_TRUE(gained);
    QByteArray expected = ApplyGainSteps(source, steps).value_or(QByteArray());
    // Putting the damage back into the changed source gives the expected result. That also suits
    // the rest of frame 44: its header and side information end before byte 100, so what follows
    // holds no gain and is the same in both.
    expected.replace(begin, end - begin, damage);
    EXPECT_TRUE(*gained == expected);
    // The damage may cause reports of its own, so the counts before and after are compared instead
    // of expecting 0.
    EXPECT_EQ(CrcMismatches(WriteMp3("damaged_gained", *gained)),
              CrcMismatches(WriteMp3("damaged", damaged)));
}

// Streams of different kinds one after another (files joined as they are):
// each is found where it begins, and each keeps its own information frame.
TEST(Mp3Gain, ChangesStreamsJoinedOneAfterAnother) {
    // Neighbours differ in version, sample rate, frame length and protection, so what was learned
    // from one stream cannot be carried into the next; the free-format one even has no length in
    // its headers.
    const QByteArray parts[] = {
        ReadAll(Encoded("joint_cbr", {"-m", "j", "-b", "128"})),
        ReadAll(Encoded("mpeg2_22k_joint", {"--resample", "22.05", "-m", "j", "-b", "64"})),
        ReadAll(Encoded("free_format", {"--freeformat", "-b", "200"})),
        ReadAll(Encoded("mpeg25_11k_vbr_crc", {"--resample", "11.025", "-V", "4", "-p"})),
    };
    QByteArray joined;
    QByteArray expected;
    int frames = 0;
    for (const QByteArray& part : parts) {
        joined += part;
        // Each part is changed alone, and the joined stream must equal these results in a row. A
        // refused part would add nothing and make the comparison fail.
        expected += ApplyGainSteps(part, -4).value_or(QByteArray());
        frames += ScanMp3(part).frames;
    }
    const std::optional<Mp3Layout> layout = ReadMp3Layout(joined);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->frames.size(), frames);
    EXPECT_EQ(std::count_if(layout->frames.begin(), layout->frames.end(),
                            [](const Mp3Frame& f) { return f.info; }),
              4);
    EXPECT_TRUE(ApplyGainSteps(joined, -4) == expected);
}

// A file cut inside its last frame: that frame's gains change only when its
// side information is whole; the bytes after the cut are simply absent.
TEST(Mp3Gain, ChangesACutLastFrameOnlyWhenItsSideInformationIsWhole) {
    const QByteArray source = ReadAll(Encoded("joint_crc", {"-m", "j", "-b", "128", "-p"}));
    const std::optional<Mp3Layout> layout = ReadMp3Layout(source);
    ASSERT_TRUE(layout);
    const Mp3Frame last = layout->frames.back();
    const int steps = 3;
    const QByteArray gained = ApplyGainSteps(source, steps).value_or(QByteArray());
    // Counted from the start of the frame: header, CRC and side information. For a protected
    // two-channel MPEG-1 frame that is 4 + 2 + 32 = 38.
    const int whole = last.header.sideInfoEnd();
    // The lengths cut inside the header, the CRC and the side information, then one byte before,
    // at and after its end, and finally in the audio data.
    for (int kept : {2, 5, 20, whole - 1, whole, whole + 1, 200}) {
        SCOPED_TRACE(kept);
        const QByteArray cut = source.left(last.offset + kept);
        const std::optional<QByteArray> result = ApplyGainSteps(cut, steps);
        ASSERT_TRUE(result);
        QByteArray expected = gained.left(cut.size());
        // With incomplete side information the remainder must be the source's own bytes, the
        // stored CRC included, since it could not be worked out again.
        if (kept < whole)
            expected.replace(last.offset, kept, source.mid(last.offset, kept));
        EXPECT_TRUE(*result == expected);
        const std::optional<Mp3Layout> cutLayout = ReadMp3Layout(cut);
        ASSERT_TRUE(cutLayout);
        // Fewer than four bytes hold no whole header, so no frame is reported there; the last one
        // is then the intact frame before it, which is not truncated.
        const qsizetype frames = layout->frames.size() - (kept < 4 ? 1 : 0);
        EXPECT_EQ(cutLayout->frames.size(), frames);
        EXPECT_EQ(cutLayout->frames.back().truncated, kept >= 4);
    }
}

// ------------------------------------------------------------ the file

TEST(Mp3Gain, WritesTheChangedFile) {
    const QString source = Encoded("joint_vbr", {"-m", "j", "-V", "2"});
    const QString dest = Folder() + QStringLiteral("/.staging-joint_vbr.mp3");
    QString why;
    ASSERT_TRUE(WriteGainedMp3(source, dest, 5, &why)) << why.toStdString();
    // The file must hold the same bytes as the change made in memory.
    EXPECT_TRUE(ReadAll(dest) == ApplyGainSteps(ReadAll(source), 5).value_or(QByteArray()));

    // An existing destination is replaced whole, also by a shorter result.
    ASSERT_TRUE(WriteTestFile(dest, QByteArray(4 * 1024 * 1024, 'x')));
    // The old content of 4 MiB is longer than the result, so a write that did not shorten the file
    // would leave a tail of it and fail the next comparison.
    ASSERT_TRUE(WriteGainedMp3(source, dest, -1, &why)) << why.toStdString();
    EXPECT_TRUE(ReadAll(dest) == ApplyGainSteps(ReadAll(source), -1).value_or(QByteArray()));

    const struct {
        const char* name;
        QString source;
        QString dest;
        // A part that the message must contain, not the whole text; in the last row it is the
        // destination's path, so that the message names the file that could not be written.
        const char* reason;
    } failures[] = {
        {"missing source", Folder() + "/missing.mp3", Folder() + "/out1.mp3",
         "No such file or directory"},
        {"source is a folder", Folder(), Folder() + "/out2.mp3", "cannot be read"},
        {"destination folder missing", source, Folder() + "/no/such/folder/out.mp3",
         "/no/such/folder/out.mp3"},
    };
    for (const auto& row : failures) {
        SCOPED_TRACE(row.name);
        why.clear();
        EXPECT_FALSE(WriteGainedMp3(row.source, row.dest, 2, &why));
        EXPECT_TRUE(why.contains(QString::fromLatin1(row.reason))) << why.toStdString();
        EXPECT_FALSE(QFileInfo::exists(row.dest));
    }
}

} // namespace
