// Keeping a boost from clipping and bringing files to the same loudness: the
// encoder arguments per mode, the readers of the analysis passes (on logs the
// real encoder prints for generated audio, and on a few cut-down ones), and
// each mode end to end with the real encoder, judged by decoding the output.
//
// The analysis and encodes run a private copy of the program's encoder, so
// that a batch run in another test program cannot end them.

#include "QStringPrinter.h"
#include "RecordingProgress.h"
#include "RunEncoder.h"
#include "TestEnvironment.h"
#include "engine/ffmpeg/CodecFacts.h"
#include "engine/ffmpeg/EncoderCommand.h"
#include "engine/ffmpeg/EncoderPaths.h"
#include "engine/ffmpeg/InputArguments.h"
#include "engine/levels/Loudness.h"
#include "settings/Options.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double Db(double factor) {
    return 20.0 * std::log10(factor);
}

// ---- Argument lists -------------------------------------------------------

struct ArgumentsCase {
    const char* name;
    QStringList actual;
    QStringList expected;
};

TEST(LoudnessArguments, PerMode) {
    const ArgumentsCase cases[] = {
        {"let clip 250 %", LetClipArguments(250), {"-vol", "640"}},
        {"let clip 650 %", LetClipArguments(650), {"-vol", "1664"}},
        {"limit 250 %",
         LimitArguments(2.5),
         {"-af", "volume=2.5,alimiter=limit=0.891:attack=17:release=100:level=false:latency=1"}},
        {"limit 650 %",
         LimitArguments(6.5),
         {"-af", "volume=6.5,alimiter=limit=0.891:attack=17:release=100:level=false:latency=1"}},
        {"limit without a boost", LimitArguments(1.0), {"-af", "volume=1"}},
        {"lowered", LoweredArguments(std::pow(10.0, -1.0 / 20)), {"-af", "volume=0.891251"}},
        {"peak analysis",
         PeakAnalysisArguments("/music/a b.wav"),
         QStringList{"-hide_banner", "-nostdin", "-nostats"} + InputArguments("/music/a b.wav") +
             QStringList{"-vn", "-map_metadata", "-1", "-c:a", "pcm_f32le", "-flush_packets", "0",
                         "-f", "wav", "pipe:1"}},
    };
    for (const ArgumentsCase& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;
}

// A checked boost also reads the source's mean level, on a branch of its own
// so the audio path is unchanged; the check's reader finds it.
TEST(LoudnessArguments, SourceLevelOnTheWay) {
    EXPECT_EQ(LimitArguments(2.5, -2.0, 0, true).at(1),
              "asplit[main][level];[level]volumedetect,anullsink;[main]volume=2.5,"
              "alimiter=limit=0.794:attack=17:release=100:level=false:latency=1");
    EXPECT_EQ(ParseMeanLevelDb("[Parsed_volumedetect_1 @ 0x1] mean_volume: -17.7 dB\n"
                               "[Parsed_volumedetect_1 @ 0x1] max_volume: -1.6 dB\n"),
              -17.7);
    EXPECT_FALSE(ParseMeanLevelDb("mean_volume: -inf dB\n").has_value());
    EXPECT_FALSE(ParseMeanLevelDb("Peak level dB: -1.0\n").has_value());
}

// A desktop in a comma-decimal language must not turn 2.5 into "2,5".
TEST(LoudnessArguments, NumbersIgnoreTheLocale) {
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(LimitArguments(2.5).at(1), "volume=2.5,alimiter=limit=0.891:attack=17:release=100:level=false:latency=1");
    EXPECT_EQ(LoweredArguments(0.5).at(1), "volume=0.5");
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(previous);
}

TEST(LoudnessArguments, FactorText) {
    const struct {
        double factor;
        const char* text;
    } cases[] = {{2.5, "2.5"}, {1.0, "1"}, {6.5, "6.5"}, {0.1, "0.1"}, {0.4466836, "0.446684"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatFactor(c.factor), c.text) << c.factor;
}

// ---- Lower the boost: the gain --------------------------------------------

TEST(LoweredGain, ChosenUnlessThePeakWouldPassTheCeiling) {
    const struct {
        const char* name;
        double chosen;
        double peakDb;
        double expected;
    } cases[] = {
        {"quiet keeps the boost", 2.5, -30.0, 2.5},
        {"exactly at the ceiling", 2.5, -1.0 - Db(2.5), 2.5},
        {"loud is lowered to the ceiling", 2.5, -6.0, std::pow(10.0, 5.0 / 20)},
        // Never quieter than the source: a file already past the ceiling keeps its level.
        {"already above the ceiling keeps its level", 2.5, -0.1, 1.0},
        {"float over full scale keeps its level", 6.5, 6.02, 1.0},
        {"no boost asked stays as asked", 1.0, -0.1, 1.0},
        {"silence", 2.5, -kInf, 2.5},
        {"unknown", 2.5, kNaN, 2.5},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(LoweredGain(c.chosen, c.peakDb), c.expected, 1e-9) << c.name;
}

// ---- The real encoder -----------------------------------------------------

struct DecodedLevels {
    bool ok = false;
    qint64 fullScale = 0; // samples at +32767 or -32768
    double peakDb = -kInf;
};

struct LoudnessReading {
    double integrated = kNaN;
    double truePeak = kNaN;
};

class LoudnessWithEncoder : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = MakeTestFolder("loudness");
        QDir().mkpath(s_dir + "/bin");
        QFile::remove(s_dir + "/bin/ffmpeg");
        if (QFile::copy(GetEncoderPath(), s_dir + "/bin/ffmpeg")) {
            QFile::setPermissions(s_dir + "/bin/ffmpeg",
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            s_encoder = s_dir + "/bin/ffmpeg";
        }
        // A quiet recording: a tone at -40 dBFS rising to -30.5 dBFS every
        // other second, so it also has a loudness range.
        s_ok = Generate("quiet.wav", "aevalsrc=0.01*sin(2*PI*440*t)*(1+2*gt(mod(t\\,2)\\,1))|"
                                     "0.01*sin(2*PI*440*t)*(1+2*gt(mod(t\\,2)\\,1)):s=44100:d=6");
        // A loud burst of pink noise near full scale between two silences.
        s_ok &= Generate("loud.wav",
                         "anoisesrc=color=pink:amplitude=1:duration=5:sample_rate=44100:seed=7",
                         {"-af", "aformat=channel_layouts=stereo,volume=1.8,"
                                 "volume=0:enable='lt(t\\,1)+gt(t\\,4)'"});
        s_ok &= Generate("silence.wav", "anullsrc=r=44100:cl=stereo", {"-t", "4"});
        // A float file whose peaks pass full scale by 6 dB.
        s_ok &=
            Generate("over.wav", "aevalsrc=2*sin(2*PI*440*t):s=48000:d=4", {"-c:a", "pcm_f32le"});
        s_ok &= RunTool("ffmpeg", {"-hide_banner", "-nostdin", "-y", "-i", In("quiet.wav"),
                                   In("quiet.mp3")}) == 0;
        s_ok &= WriteTestFile(s_dir + "/text.wav", QByteArray(4000, 'x'));
    }

    void SetUp() override {
        ASSERT_FALSE(s_encoder.isEmpty()) << "no encoder at " << GetEncoderPath().toStdString();
        ASSERT_TRUE(s_ok) << "test audio could not be made";
    }

    static QString In(const char* name) { return s_dir + "/" + name; }

    static bool Generate(const char* name, const QString& source, const QStringList& after = {}) {
        QStringList args{"-hide_banner", "-nostdin", "-y", "-f", "lavfi", "-i", source};
        args << after << In(name);
        return RunTool("ffmpeg", args) == 0 && QFileInfo(In(name)).size() > 0;
    }

    // Runs the program's encoder; its log on failure goes into the message.
    static QString RunEncoder(const QStringList& args, int* exitCode = nullptr) {
        QString log;
        const int code = RunTool(s_encoder, args, &log);
        if (exitCode)
            *exitCode = code;
        return log;
    }

    // The encode as the program starts it, with the mode's words in the
    // volume's place.
    static QString Encode(const QString& in, const QStringList& modeArgs, const QString& outName,
                          const QStringList& codec = {"-acodec", "libmp3lame"}) {
        const QString out = s_dir + "/" + outName;
        QFile::remove(out);
        QStringList args{"-y", "-strict", "experimental", "-i", in};
        args << modeArgs << codec << out;
        int code = -1;
        const QString log = RunEncoder(args, &code);
        EXPECT_EQ(code, 0) << log.toStdString();
        return out;
    }

    // A pass as the program runs it: the decoded audio on the encoder's
    // standard output, its sample peak read by the level meter.
    static std::optional<double> MeteredPeak(const QStringList& args) {
        EncoderRequest request;
        request.program = s_encoder;
        request.arguments = args;
        request.logPath = s_dir + "/metered.log";
        request.metering = Metering::SamplePeak;
        RecordingProgress progress;
        const EncoderOutcome outcome = ::RunEncoder(request, progress);
        if (!outcome.levels || !std::isfinite(outcome.levels->samplePeakDb))
            return std::nullopt;
        return outcome.levels->samplePeakDb;
    }

    static std::optional<double> MeasurePeak(const QString& in) {
        return MeteredPeak(PeakAnalysisArguments(in));
    }

    // Decoded to 16 bits as a player would: how many samples hit full scale.
    static DecodedLevels Decode(const QString& path) {
        DecodedLevels levels;
        const QString raw = path + ".s16";
        if (RunTool("ffmpeg", {"-hide_banner", "-nostdin", "-y", "-i", path, "-vn", "-f", "s16le",
                               "-acodec", "pcm_s16le", raw}) != 0)
            return levels;
        QFile file(raw);
        if (!file.open(QIODevice::ReadOnly))
            return levels;
        const QByteArray bytes = file.readAll();
        const auto* samples = reinterpret_cast<const qint16*>(bytes.constData());
        int largest = 0;
        for (qsizetype i = 0; i < bytes.size() / 2; ++i) {
            const int s = samples[i];
            if (s == 32767 || s == -32768)
                ++levels.fullScale;
            largest = std::max(largest, std::abs(s));
        }
        levels.ok = bytes.size() > 0;
        levels.peakDb = largest ? Db(largest / 32768.0) : -kInf;
        return levels;
    }

    // An independent judge: the EBU R128 meter's integrated loudness and
    // true peak.
    static LoudnessReading MeasureLoudness(const QString& path, QString* log = nullptr) {
        QString out;
        RunTool("ffmpeg",
                {"-hide_banner", "-nostdin", "-nostats", "-i", path, "-af", "ebur128=peak=true:dualmono=true",
                 "-f", "null", "-"},
                &out);
        if (log)
            *log = out;
        LoudnessReading r;
        const QString summary = out.mid(out.lastIndexOf("Summary:"));
        const auto i = QRegularExpression("I:\\s+(-?[0-9.]+) LUFS").match(summary);
        const auto tp = QRegularExpression("Peak:\\s+(-?[0-9.]+) dBFS").match(summary);
        if (i.hasMatch())
            r.integrated = i.captured(1).toDouble();
        if (tp.hasMatch())
            r.truePeak = tp.captured(1).toDouble();
        return r;
    }

    static QString s_dir, s_encoder;
    static bool s_ok;
};

QString LoudnessWithEncoder::s_dir, LoudnessWithEncoder::s_encoder;
bool LoudnessWithEncoder::s_ok = false;

TEST_F(LoudnessWithEncoder, PeakAnalysisOnRealLogs) {
    const auto quiet = MeasurePeak(In("quiet.wav"));
    ASSERT_TRUE(quiet.has_value());
    EXPECT_NEAR(*quiet, Db(0.03), 0.05);

    // 16-bit sources: the same peak as volumedetect reads.
    const auto loud = MeasurePeak(In("loud.wav"));
    ASSERT_TRUE(loud.has_value());
    QString detect;
    RunTool("ffmpeg",
            {"-hide_banner", "-nostdin", "-i", In("loud.wav"), "-af", "volumedetect", "-f", "null",
             "-"},
            &detect);
    const auto max = QRegularExpression("max_volume: (-?[0-9.]+) dB").match(detect);
    ASSERT_TRUE(max.hasMatch()) << detect.toStdString();
    EXPECT_NEAR(*loud, max.captured(1).toDouble(), 0.06);
    EXPECT_GT(*loud, -1.5);

    // A float source above full scale is read as it is, not cut at 0 dB.
    const auto over = MeasurePeak(In("over.wav"));
    ASSERT_TRUE(over.has_value());
    EXPECT_NEAR(*over, Db(2.0), 0.05);

    EXPECT_FALSE(MeasurePeak(In("silence.wav")).has_value());
    EXPECT_FALSE(MeasurePeak(In("text.wav")).has_value());
    EXPECT_FALSE(MeasurePeak(In("missing.wav")).has_value());
}

// The lossless edit's quick peak is never read below astats' exact one, and
// at most 0.1 dB above it; past full scale it reads full scale.
TEST_F(LoudnessWithEncoder, QuickPeakNeverReadsLow) {
    for (const char* name : {"quiet.mp3", "quiet.wav", "loud.wav"}) {
        const auto exact = MeasurePeak(In(name));
        const auto quick = ParseQuickPeakDb(RunEncoder(QuickPeakArguments(In(name))));
        ASSERT_TRUE(exact && quick) << name;
        EXPECT_GE(*quick, *exact - 0.001) << name;
        EXPECT_LE(*quick, *exact + 0.1) << name;
    }
    const auto over = ParseQuickPeakDb(RunEncoder(QuickPeakArguments(In("over.wav"))));
    ASSERT_TRUE(over.has_value());
    EXPECT_NEAR(*over, 0.05, 0.001);
    EXPECT_FALSE(ParseQuickPeakDb(RunEncoder(QuickPeakArguments(In("text.wav")))).has_value());
}

// "Let it clip" raises by exactly the chosen volume, for every volume of the
// list: the program's whole encoder command on a quiet recording (no sample
// reaches full scale even at 650 %), judged by the peaks FFmpeg measures.
TEST_F(LoudnessWithEncoder, LetClipRaisesByEveryVolumeOfTheList) {
    const auto wav =
        std::find_if(FormatList().begin(), FormatList().end(), [](const FormatItem& f) {
            return QLatin1String(f.extension) == QLatin1String("wav");
        });
    ASSERT_NE(wav, FormatList().end());
    const auto before = MeasurePeak(In("quiet.wav"));
    ASSERT_TRUE(before);
    for (int index = 0; index < int(VolumeList().size()); ++index) {
        Options o;
        o.formatIndex = int(wav - FormatList().begin());
        o.changeVolume = true;
        o.volumeIndex = index;
        o.clipModeIndex = int(ClipMode::LetClip);
        o.changeBitrate = o.changeSampleRate = false;
        const std::optional<int> percent = o.volumePercent();
        if (!percent)
            continue; // a loudness target, not a boost
        SCOPED_TRACE(*percent);
        const QString out = s_dir + QString("/let-clip-%1.wav").arg(*percent);
        int code = -1;
        const QString log =
            RunEncoder(BuildEncoderArguments(o, In("quiet.wav"), out, LevelPlan(o, {})), &code);
        ASSERT_EQ(code, 0) << log.toStdString();
        const auto after = MeasurePeak(out);
        ASSERT_TRUE(after);
        EXPECT_NEAR(*after - *before, Db(*percent / 100.0), 0.05);
    }
}

TEST_F(LoudnessWithEncoder, LimitKeepsQuietExactAndLoudUnderFullScale) {
    // Quiet material passes the limiter untouched: the exact gain, and the
    // very samples a plain boost gives.
    const QString limited =
        Encode(In("quiet.wav"), LimitArguments(2.5), "quiet-limit.wav", {"-acodec", "pcm_s16le"});
    const QString plain =
        Encode(In("quiet.wav"), LetClipArguments(250), "quiet-vol.wav", {"-acodec", "pcm_s16le"});
    const auto before = MeasurePeak(In("quiet.wav"));
    const auto after = MeasurePeak(limited);
    ASSERT_TRUE(before && after);
    EXPECT_NEAR(*after - *before, Db(2.5), 0.05);
    EXPECT_EQ(Sha1Of(limited), Sha1Of(plain));

    // At 128 kbit/s the MP3 encoder itself takes about 0.5 LU off this tone
    // at every level, so the gain is judged against an MP3 at 100 %.
    const QString quietMp3 = Encode(In("quiet.wav"), LimitArguments(2.5), "q-limit.mp3");
    EXPECT_EQ(Sha1Of(quietMp3),
              Sha1Of(Encode(In("quiet.wav"), LetClipArguments(250), "q-vol.mp3")));
    const QString unchangedMp3 = Encode(In("quiet.wav"), LimitArguments(1.0), "q-100.mp3");
    EXPECT_NEAR(MeasureLoudness(quietMp3).integrated - MeasureLoudness(unchangedMp3).integrated,
                Db(2.5), 0.3);

    // The same loud file clips with a plain boost and does not with the limiter.
    const DecodedLevels clipped =
        Decode(Encode(In("loud.wav"), LetClipArguments(250), "l-vol.mp3"));
    ASSERT_TRUE(clipped.ok);
    EXPECT_GT(clipped.fullScale, 1000);
    for (double factor : {2.5, 6.5}) {
        const DecodedLevels loud = Decode(Encode(In("loud.wav"), LimitArguments(factor), "l.mp3"));
        ASSERT_TRUE(loud.ok);
        EXPECT_EQ(loud.fullScale, 0) << factor;
        EXPECT_LT(loud.peakDb, 0.0) << factor;
        const DecodedLevels wav = Decode(
            Encode(In("loud.wav"), LimitArguments(factor), "l.wav", {"-acodec", "pcm_s16le"}));
        EXPECT_NEAR(wav.peakDb, kCeilingDb, 0.05) << factor;
    }
}

TEST_F(LoudnessWithEncoder, LowerPutsThePeakAtTheCeiling) {
    const struct {
        const char* name;
        const char* codec;
        double tolerance;
    } outputs[] = {{"lower.wav", "pcm_s16le", 0.05},
                   {"lower.flac", "flac", 0.05},
                   // The MP3 encoder's low-pass and quantisation move the
                   // peaks of broadband noise by up to about 0.6 dB.
                   {"lower.mp3", "libmp3lame", 0.8}};
    // A file already past the ceiling is never made quieter than it was.
    const auto over = MeasurePeak(In("over.wav"));
    ASSERT_TRUE(over.has_value());
    EXPECT_EQ(LoweredGain(2.5, *over), 1.0);
    // Loud material 6 dB under full scale: 250 % would clip it, its peak can go up.
    const QString mid = Encode(In("loud.wav"), {"-af", "volume=0.5"}, "mid.wav",
                               {"-acodec", "pcm_s16le"});
    for (const QString& source : {mid}) {
        const auto peak = MeasurePeak(source);
        ASSERT_TRUE(peak.has_value()) << source.toStdString();
        const double gain = LoweredGain(2.5, *peak);
        EXPECT_LT(gain, 2.5) << source.toStdString();
        for (const auto& o : outputs) {
            const DecodedLevels out =
                Decode(Encode(source, LoweredArguments(gain), o.name, {"-acodec", o.codec}));
            ASSERT_TRUE(out.ok) << source.toStdString() << " " << o.name;
            EXPECT_NEAR(out.peakDb, kCeilingDb, o.tolerance) << source.toStdString() << " " << o.name;
            EXPECT_EQ(out.fullScale, 0) << source.toStdString() << " " << o.name;
        }
    }

    // Quiet files get the whole boost.
    const auto quiet = MeasurePeak(In("quiet.wav"));
    ASSERT_TRUE(quiet.has_value());
    EXPECT_EQ(LoweredGain(2.5, *quiet), 2.5);
}


// The analysis pass and the encode as a run chains them from the options.
TEST_F(LoudnessWithEncoder, OptionsDriveTheAnalysisAndTheEncode) {
    // The pass as the run starts it: the meter reads the decoded audio on
    // the encoder's standard output.
    const auto analyse = [](const Options& o, const QString& in) {
        const AnalysisKind kind = AnalysisNeeded(o);
        EncoderRequest request;
        request.program = s_encoder;
        request.arguments = AnalysisArguments(o, in);
        request.logPath = s_dir + "/analysis.log";
        request.metering = AnalysisMetering(kind);
        RecordingProgress progress;
        const EncoderOutcome pass = ::RunEncoder(request, progress);
        return ReadAnalysis(kind, pass.log, pass.levels);
    };
    const auto encodeWith = [&analyse](const Options& o, const QString& in,
                                       const QString& outName) {
        const LevelPlan plan(o, analyse(o, in));
        const QString out = s_dir + "/" + outName;
        int code = -1;
        const QString log = RunEncoder(BuildEncoderArguments(o, in, out, plan), &code);
        EXPECT_EQ(code, 0) << log.toStdString();
        return std::make_pair(out, plan);
    };

    // Lower the boost: the loud file is boosted less and peaks at the ceiling.
    Options lower;
    lower.formatIndex = 1; // WAV
    lower.clipModeIndex = int(ClipMode::LowerBoost);
    ASSERT_EQ(AnalysisNeeded(lower), AnalysisKind::Peak);
    const QString mid = Encode(In("loud.wav"), {"-af", "volume=0.5"}, "opt-mid.wav",
                               {"-acodec", "pcm_s16le"});
    const auto [loweredPath, loweredPlan] = encodeWith(lower, mid, "opt-lower.wav");
    const DecodedLevels lowered = Decode(loweredPath);
    ASSERT_TRUE(loweredPlan.measurement().peakDb.has_value());
    const std::optional<int> applied = loweredPlan.appliedBoostPercent();
    ASSERT_TRUE(applied.has_value());
    EXPECT_LT(*applied, 250);
    EXPECT_NEAR(lowered.peakDb, loweredPlan.ceilingDb(), 0.05);
    EXPECT_EQ(
        encodeWith(lower, In("quiet.wav"), "opt-lower-quiet.wav").second.appliedBoostPercent(),
        250);

    // Same loudness: the target is reached; silence is copied as it is.
    Options same;
    same.formatIndex = 0;  // MP3
    same.volumeIndex = 12; // -16 LUFS
    ASSERT_EQ(AnalysisNeeded(same), AnalysisKind::Loudness);
    const auto [out, samePlan] = encodeWith(same, In("quiet.wav"), "opt-same.mp3");
    EXPECT_EQ(samePlan.verdict(), LoudnessVerdict::Normalize);
    EXPECT_NEAR(MeasureLoudness(out).integrated, -16.0, 1.0);
    EXPECT_EQ(encodeWith(same, In("silence.wav"), "opt-silence.mp3").second.verdict(),
              LoudnessVerdict::LeaveAsIs);
    EXPECT_EQ(LevelPlan(same, analyse(same, In("text.wav"))).verdict(),
              LoudnessVerdict::NotMeasured);
}

} // namespace
