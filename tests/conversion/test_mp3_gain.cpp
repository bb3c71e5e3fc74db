// The lossless MP3 level change on files the real encoder (lame) made in
// every stream kind, with the real decoder (FFmpeg; lame's own for free
// format, which FFmpeg cannot read) as the referee of what the change sounds
// like, and byte comparisons for what it must leave alone.

#include "QStringPrinter.h"
#include "TestEnvironment.h"
#include "conversion/Mp3Frames.h"
#include "conversion/Mp3Gain.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

const uint8_t* Bytes(const QByteArray& b) {
    return reinterpret_cast<const uint8_t*>(b.constData());
}

const QString& Folder() {
    static const QString folder = MakeTestFolder(QStringLiteral("mp3gain"));
    return folder;
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Two seconds of two tones with short bursts on top: the bursts make the
// encoder switch to short blocks, so both side-information layouts occur.
// Peaks stay near -10 dBFS, so a few steps up cannot clip a 16-bit decode.
const QString& SourceWav() {
    static const QString path = [] {
        const QString wav = Folder() + QStringLiteral("/source.wav");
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
    static QMap<QString, QString> made;
    if (made.contains(name))
        return made[name];
    const QString path = Folder() + QStringLiteral("/%1.mp3").arg(name);
    QString output;
    const int rc =
        RunTool(QStringLiteral("lame"),
                QStringList{"--quiet"} + lameArgs + QStringList{SourceWav(), path}, &output);
    EXPECT_EQ(rc, 0) << output.toStdString();
    made[name] = rc == 0 ? path : QString();
    return made[name];
}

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
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(QStringLiteral("/usr/bin/ffmpeg"),
            {"-v", "error", "-nostdin", "-i", input, "-f", "f32le", "-"});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    const QByteArray raw = p.readAllStandardOutput();
    std::vector<float> samples(size_t(raw.size()) / sizeof(float));
    std::memcpy(samples.data(), raw.constData(), samples.size() * sizeof(float));
    return samples;
}

// The referee: the output decodes to the source's samples times 2^(steps/4).
void ExpectScaled(const std::vector<float>& source, const std::vector<float>& gained, int steps,
                  float tolerance) {
    ASSERT_FALSE(source.empty());
    ASSERT_EQ(gained.size(), source.size());
    const double factor = std::pow(2.0, steps / 4.0);
    double sourceEnergy = 0;
    double gainedEnergy = 0;
    double worst = 0;
    for (size_t i = 0; i < source.size(); ++i) {
        sourceEnergy += double(source[i]) * source[i];
        gainedEnergy += double(gained[i]) * gained[i];
        worst = std::max(worst, std::abs(gained[i] - source[i] * factor));
    }
    const double levelDb = 10 * std::log10(gainedEnergy / sourceEnergy);
    EXPECT_NEAR(levelDb, steps * kMp3GainStepDb, 0.05);
    EXPECT_LE(worst, tolerance);
}

bool CrcHolds(const QByteArray& bytes, const Mp3Frame& frame) {
    const uint8_t* p = Bytes(bytes) + frame.offset;
    const quint16 crc = Mp3Crc16(p + 6, frame.header.sideInfoSize(), Mp3Crc16(p + 2, 2));
    return crc == quint16(p[4] << 8 | p[5]);
}

// Same frames; every gain field moved by `steps`; every bit outside the
// gain fields and the CRCs as it was; CRCs that held still hold.
void ExpectOnlyGainsChanged(const QByteArray& source, const QByteArray& gained, int steps) {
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
    QByteArray mask(source.size(), '\0');
    for (qsizetype bit : GainBitPositions(*before)) {
        EXPECT_EQ(ReadGain(Bytes(gained), bit), ReadGain(Bytes(source), bit) + steps);
        WriteGain(reinterpret_cast<uint8_t*>(mask.data()), bit, 0xff);
    }
    for (const Mp3Frame& frame : before->frames) {
        if (!frame.header.crc || frame.info || !frame.sideInfoWhole())
            continue;
        mask[frame.offset + 4] = char(0xff);
        mask[frame.offset + 5] = char(0xff);
        EXPECT_EQ(CrcHolds(gained, frame), CrcHolds(source, frame)) << "at " << frame.offset;
    }
    qsizetype strayBytes = 0;
    for (qsizetype i = 0; i < source.size(); ++i)
        strayBytes += ((source[i] ^ gained[i]) & ~mask[i]) ? 1 : 0;
    EXPECT_EQ(strayBytes, 0);
}

int FfprobePackets(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("ffprobe"),
            {"-v", "error", "-select_streams", "a", "-count_packets", "-show_entries",
             "stream=nb_read_packets", "-of", "csv=p=0", path});
    p.waitForFinished(60000);
    return QString::fromLatin1(p.readAllStandardOutput()).remove(u',').trimmed().toInt();
}

// FFmpeg's decoder with CRC checking on reports each protected frame whose
// CRC does not hold.
int CrcMismatches(const QString& path) {
    QString log;
    RunTool(QStringLiteral("/usr/bin/ffmpeg"),
            {"-hide_banner", "-nostdin", "-err_detect", "crccheck", "-i", path, "-f", "null", "-"},
            &log);
    return int(log.count(QStringLiteral("CRC mismatch")));
}

struct StreamKind {
    const char* name;
    QStringList lameArgs;
    MpegVersion version;
    int channelMode;
    bool crc;
    bool infoFrame;
    bool freeFormat;
    int steps;
};

std::ostream& operator<<(std::ostream& os, const StreamKind& kind) {
    return os << kind.name;
}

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

class Mp3GainKinds : public ::testing::TestWithParam<StreamKind> {};

TEST_P(Mp3GainKinds, ScalesTheDecodedSoundAndNothingElse) {
    const StreamKind& kind = GetParam();
    const QString sourcePath = Encoded(QString::fromLatin1(kind.name), kind.lameArgs);
    ASSERT_FALSE(sourcePath.isEmpty());
    const QByteArray source = ReadAll(sourcePath);

    // What the reader sees matches what the encoder was told to write.
    const std::optional<Mp3Layout> layout = ReadMp3Layout(source);
    ASSERT_TRUE(layout);
    ASSERT_FALSE(layout->frames.isEmpty());
    EXPECT_EQ(layout->frames.front().offset, 0);
    EXPECT_EQ(layout->frames.back().offset + layout->frames.back().length, source.size());
    EXPECT_EQ(layout->frames.front().info, kind.infoFrame);
    EXPECT_EQ(layout->freeFormat, kind.freeFormat);
    for (const Mp3Frame& frame : layout->frames) {
        EXPECT_EQ(frame.header.version, kind.version);
        EXPECT_EQ(frame.header.crc, kind.crc);
        EXPECT_FALSE(frame.truncated);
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
    EXPECT_EQ(scan.audioFrames, layout->frames.size() - (kind.infoFrame ? 1 : 0));
    if (!kind.freeFormat) {
        EXPECT_EQ(scan.audioFrames, FfprobePackets(sourcePath));
    }
    const int channels = kind.channelMode == 3 ? 1 : 2;
    const int granules = kind.version == MpegVersion::Mpeg1 ? 2 : 1;
    EXPECT_EQ(scan.gainFields, scan.audioFrames * channels * granules);
    EXPECT_GT(scan.minGain, 0);
    EXPECT_LE(scan.minGain, scan.maxGain);

    QString why;
    const std::optional<QByteArray> gained = ApplyGainSteps(source, kind.steps, &why);
    ASSERT_TRUE(gained) << why.toStdString();
    ExpectOnlyGainsChanged(source, *gained, kind.steps);
    const Mp3Scan after = ScanMp3(*gained);
    EXPECT_EQ(after.minGain, scan.minGain + kind.steps);
    EXPECT_EQ(after.maxGain, scan.maxGain + kind.steps);

    const QString gainedPath = WriteMp3(QString::fromLatin1(kind.name) + "_gained", *gained);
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
    ASSERT_TRUE(back) << why.toStdString();
    EXPECT_TRUE(*back == source);
}

INSTANTIATE_TEST_SUITE_P(Lame, Mp3GainKinds, ::testing::ValuesIn(kStreamKinds),
                         [](const ::testing::TestParamInfo<StreamKind>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
