// What a row says at the end of a real run, as a value and in English, for
// the outcomes that have words of their own: a skipped file, a partial
// lossless MP3 boost, a file already as loud as it can be, a loudness
// target's gain, a target too far away, an output folder that cannot be
// written.

#include "BatchFixture.h"
#include "Referee.h"

#include <cmath>

namespace {

// Equal in everything but the decibels, which the run measures: those within
// a twentieth of a decibel, under the one decimal the text shows.
bool SameStatus(const RowStatus& a, const RowStatus& b) {
    const auto close = [](double x, double y) { return std::abs(x - y) < 0.05; };
    return a.state() == b.state() && a.completion() == b.completion() &&
           a.failure() == b.failure() && a.boostPercent() == b.boostPercent() &&
           close(a.gainDb(), b.gainDb()) && close(a.askedDb(), b.askedDb()) &&
           a.errorPhrase() == b.errorPhrase();
}

// A 1 kHz sine in both channels, 4 s at 44.1 kHz: its sample peak and its
// loudness are both `levelDb` (BS.1770 is scaled so), whatever the codec.
QString Sine(const QString& path, double levelDb, const QStringList& codec) {
    const QString amplitude = QString::number(std::pow(10.0, levelDb / 20.0), 'f', 6);
    const QString channel = amplitude + "*sin(2*PI*1000*t)";
    Make(QStringList{"-f", "lavfi", "-i", "aevalsrc=" + channel + "|" + channel + ":s=44100:d=4"} +
         codec + QStringList{path});
    return path;
}

using RowTexts = BatchTest<>;

TEST_F(RowTexts, EachOutcomeReadsInItsOwnWords) {
    const QStringList wav{"-c:a", "pcm_s16le"};
    const QString tone = Sine(in + "/tone.wav", -20.0, wav);
    // Three 1.5 dB steps keep its decoded peak under -1 dBFS, a fourth would not.
    const QString quietMp3 = Sine(in + "/quiet.mp3", -6.25, {"-c:a", "libmp3lame", "-b:a", "192k"});
    const QString loud = Sine(in + "/loud.wav", -0.5, wav);
    const QString at26 = Sine(in + "/at-26.wav", -26.0, wav);
    const QString at50 = Sine(in + "/at-50.wav", -50.0, wav);

    enum class Twist { None, OutputThere, FolderLost };
    const struct {
        const char* what;
        QString source;
        const char* format;
        int volumeIndex;
        ClipMode clip;
        bool lossless;
        Twist twist;
        RowStatus expected;
        const char* english;
    } cases[] = {
        {"skipped", tone, "mp3", VolumeIndex(250), ClipMode::LimitPeaks, false, Twist::OutputThere,
         RowStatus::skipped(), "Skipped: the output exists"},
        {"partial lossless boost", quietMp3, "mp3", VolumeIndex(250), ClipMode::LimitPeaks, true,
         Twist::None, RowStatus::completedLosslessPart(4.5, 7.5),
         "Completed! (lossless boost +4.5 dB of +7.5)"},
        {"already as loud", loud, "wav", VolumeIndex(250), ClipMode::LowerBoost, false,
         Twist::None, RowStatus::completedAlreadyLoudest(),
         "Completed! (already as loud as it can be without clipping)"},
        {"loudness target's gain", at26, "wav", LoudnessIndex(-16), ClipMode::LimitPeaks, false,
         Twist::None, RowStatus::completedToLoudness(10.0, -16),
         "Completed! (+10.0 dB to \u221216 LUFS)"},
        {"too much gain", at50, "mp3", LoudnessIndex(-16), ClipMode::LimitPeaks, false,
         Twist::None, RowStatus::failed(RowStatus::Failure::NeedsTooMuchGain),
         "Not converted: it would need more than +30 dB to reach the loudness target"},
        {"output folder lost", tone, "mp3", VolumeIndex(250), ClipMode::LimitPeaks, false,
         Twist::FolderLost, RowStatus::failed(RowStatus::Failure::CannotWriteOutputFolder),
         "Error: cannot write to the output folder"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = MakeTestFolder(QString("row-text-out-%1").arg(++n));
        ChooseLevels(options, folder, c.format, c.volumeIndex, c.clip, c.lossless);
        options.ifOutputExistsIndex = int(c.twist == Twist::OutputThere ? ExistingOutput::Skip
                                                                        : ExistingOutput::AddNumber);
        rows = VectorRows();
        rows.add(c.source);
        if (c.twist == Twist::OutputThere)
            ASSERT_TRUE(WriteTestFile(folder + "/" + QFileInfo(c.source).completeBaseName() + "." +
                                          c.format,
                                      "kept\n"));
        if (c.twist == Twist::FolderLost)
            rows.onStatus = [&](int, const RowStatus& status) {
                if (status == kConverting) {
                    QDir(folder).removeRecursively();
                    WriteTestFile(folder, "not a folder any more\n");
                }
            };
        run();
        const RowStatus status = rows.rows[0].status;
        EXPECT_TRUE(SameStatus(status, c.expected)) << status.text().toStdString();
        EXPECT_EQ(status.text(), QString::fromUtf8(c.english));
    }
}

// The figure in a row is what the referee hears in the decoded output: the
// change of mean level for a boost, of loudness for a target; a target the
// limiter could reach only by squeezing the file says where it landed; a
// master whose peaks already pass the format's ceiling says that only its
// peaks came down. No decoded sample reaches full scale in any of them.
TEST_F(RowTexts, FiguresAreWhatTheDecodedOutputMeasures) {
    const QStringList wav{"-c:a", "pcm_s16le"};
    const QString tone = Sine(in + "/tone.wav", -20.0, wav);
    const QString at26 = Sine(in + "/at-26.wav", -26.0, wav);
    // Full scale already: a master with nowhere to go.
    const QString master = Sine(in + "/master.wav", -0.1, wav);
    // A quiet hum with a 10 ms burst at -1 dBFS every half second: -16 LUFS
    // would need the limiter to take far more than 6 dB off every block.
    const QString bursts = in + "/bursts.wav";
    const QString burstChannel = "0.01*sin(2*PI*440*t)+if(lt(mod(t\\,0.5)\\,0.01)\\,"
                                 "0.88*sin(2*PI*1000*t)\\,0)";
    Make(QStringList{"-f", "lavfi", "-i",
                     "aevalsrc=" + burstChannel + "|" + burstChannel + ":s=44100:d=6"} +
         wav + QStringList{bursts});

    using C = RowStatus::Completion;
    const struct {
        const char* what;
        QString source;
        const char* format;
        int volumeIndex;
        ClipMode clip;
        C completion;
        bool levelFigure; // the figure is the mean level's change, else loudness's
    } cases[] = {
        {"limited boost", tone, "mp3", VolumeIndex(250), ClipMode::LimitPeaks, C::Raised, true},
        {"master, lower the boost", master, "m4a", VolumeIndex(250), ClipMode::LowerBoost,
         C::PeaksLowered, true},
        {"master at 100 %, lower the boost", master, "mp3", VolumeIndex(100),
         ClipMode::LowerBoost, C::PeaksLowered, true},
        {"loudness target", at26, "mp3", LoudnessIndex(-16), ClipMode::LimitPeaks, C::ToLoudness,
         false},
        {"target out of the limiter's reach", bursts, "ogg", LoudnessIndex(-16),
         ClipMode::LimitPeaks, C::MissedTarget, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = MakeTestFolder(QString("row-figure-out-%1").arg(++n));
        ChooseLevels(options, folder, c.format, c.volumeIndex, c.clip, false);
        rows = VectorRows();
        rows.add(c.source);
        run();
        const RowStatus status = rows.rows[0].status;
        ASSERT_TRUE(status.isCompleted()) << status.text().toStdString();
        EXPECT_EQ(status.completion(), c.completion) << status.text().toStdString();
        const QString output =
            folder + "/" + QFileInfo(c.source).completeBaseName() + "." + c.format;
        const Measured before = Measure(c.source);
        const Measured after = Measure(output);
        EXPECT_EQ(after.fullScale, 0);
        const double heard = c.levelFigure ? after.meanDb - before.meanDb : after.lufs - before.lufs;
        EXPECT_NEAR(status.gainDb(), heard, 0.2) << status.text().toStdString();
        if (c.completion == C::MissedTarget) {
            EXPECT_NEAR(status.reachedLufs(), after.lufs, 0.2);
            EXPECT_LT(status.reachedLufs(), -16.5);
            EXPECT_TRUE(status.text().endsWith(QString::fromUtf8("instead of \u221216)")))
                << status.text().toStdString();
        }
        if (c.completion == C::ToLoudness)
            EXPECT_NEAR(after.lufs, -16.0, 0.3);
    }
}

} // namespace
