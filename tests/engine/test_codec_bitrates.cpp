// Every bitrate the settings window offers, in every lossy format, for mono
// and stereo sources at the sample rates people bring and the window
// offers: the bitrate the encoder is given after the clamp is one its real
// encoder opens with. One FFmpeg process per format encodes a short tone
// into every combination at once; only a refusal is looked at one by one.

#include "QStringPrinter.h"
#include "TestEnvironment.h"
#include "engine/ffmpeg/CodecFacts.h"
#include "engine/ffmpeg/EncoderPaths.h"
#include "settings/OptionTable.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace {

// One output of the encoder: its source (channels and rate, as the file
// has them), the rate chosen in the window (0: the source's, no "-ar"), and
// the bitrate after the clamp (0: none given, the encoder's own choice).
struct Output {
    int channels;
    int sourceHz;
    int chosenHz;
    int kbps;
    bool operator<(const Output& o) const {
        return std::tie(channels, sourceHz, chosenHz, kbps) <
               std::tie(o.channels, o.sourceHz, o.chosenHz, o.kbps);
    }
};

QString SourceName(int channels, int rateHz) {
    return QStringLiteral("tone-%1-%2.wav").arg(channels).arg(rateHz);
}

// Whether the encoder opens and encodes every output, each from its own
// source as the program's command would; the log when not.
bool Encodes(const QString& folder, const FormatItem& format, const std::set<Output>& outputs,
             QString* log) {
    QStringList inputs, args{"-nostdin", "-v", "error"};
    for (const Output& out : outputs) {
        const QString source = folder + '/' + SourceName(out.channels, out.sourceHz);
        if (!inputs.contains(source)) {
            inputs << source;
            args << "-i" << source;
        }
    }
    for (const Output& out : outputs) {
        const int input = int(inputs.indexOf(folder + '/' + SourceName(out.channels, out.sourceHz)));
        args << "-map" << QString::number(input) + ":a";
        args << "-acodec" << QString::fromLatin1(format.codec);
        if (out.chosenHz > 0)
            args << "-ar" << QString::number(SampleRateFor(format, out.chosenHz));
        if (out.kbps > 0)
            args << "-ab" << QString::number(out.kbps) + "k";
        args << "-f" << "null" << "-";
    }
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(GetEncoderPath(), args);
    if (!ffmpeg.waitForFinished(120000))
        return false;
    *log = QString::fromLocal8Bit(ffmpeg.readAll());
    return ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

TEST(CodecBitrates, EveryOfferedBitrateOpensTheEncoderAfterTheClamp) {
    const QString folder = MakeTestFolder("codec-bitrates");
    // The rates of the sources people bring, and the window's own rates
    // applied to each of them.
    const int sourceRates[] = {8000, 11025, 16000, 22050, 24000, 44100, 48000};
    const int chosenRates[] = {0, 32000, 44100, 48000};
    for (int channels : {1, 2}) {
        for (int rate : sourceRates)
            ASSERT_TRUE(MakeTone(folder + '/' + SourceName(channels, rate), 0.1, channels, rate));
    }
    for (const FormatItem& format : FormatList()) {
        if (IsLosslessFormat(format))
            continue;
        SCOPED_TRACE(format.label);
        std::set<Output> outputs;
        for (int channels : {1, 2}) {
            for (int source : sourceRates) {
                for (int chosen : chosenRates) {
                    // As the level plan asks: the rate the output will have.
                    const int rate = chosen > 0 ? chosen : source;
                    for (const NumberItem& bitrate : BitrateList())
                        outputs.insert({channels, source, chosen,
                                        AcceptedBitrate(format, bitrate.value, rate, channels)});
                }
            }
        }
        QString log;
        if (Encodes(folder, format, outputs, &log))
            continue;
        // Which of them the encoder refused, by name.
        for (const Output& out : outputs) {
            if (!Encodes(folder, format, {out}, &log))
                ADD_FAILURE() << out.channels << " channels from " << out.sourceHz << " Hz to "
                              << out.chosenHz << " Hz, " << out.kbps
                              << " kbit/s: " << log.toStdString();
        }
    }
}

// The cases that failed before the clamp knew the output's rate and
// channels: a mono voice note to OGG at the window's rates.
TEST(CodecBitrates, VorbisClampFollowsTheOutputsRateAndChannels) {
    const FormatItem& ogg = FormatList()[3];
    ASSERT_STREQ(ogg.codec, "libvorbis");
    const struct {
        int kbps, rateHz, channels, accepted;
    } cases[] = {
        {320, 48000, 1, 240}, {256, 48000, 1, 240}, {320, 32000, 1, 160}, {320, 22050, 1, 80},
        {320, 16000, 1, 96},  {320, 48000, 2, 320}, {32, 48000, 2, 48},   {128, 44100, 1, 128},
        {320, 96000, 2, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AcceptedBitrate(ogg, c.kbps, c.rateHz, c.channels), c.accepted)
            << c.kbps << " kbit/s, " << c.rateHz << " Hz, " << c.channels << " channels";
}

} // namespace
