// The encoder's command line: the shown argument string, the argument list
// actually started, the output extension, and the encoder's place.

#include "QStringPrinter.h"
#include "TestEnvironment.h"
#include "engine/ffmpeg/CodecFacts.h"
#include "engine/ffmpeg/EncoderCommand.h"
#include "engine/ffmpeg/InputArguments.h"
#include "engine/ffmpeg/EncoderPaths.h"
#include "engine/outputs/WorkFolder.h"
#include "settings/Options.h"
#include "platform/Folders.h"

#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <limits>

namespace {

const QString kIn = QStringLiteral("/music/in.wav");
const QString kOut = QStringLiteral("/out/in.mp3");
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The strings below are what the program always gave: "Let it clip".
Options AllOff(int format) {
    Options o;
    o.clipModeIndex = int(ClipMode::LetClip);
    o.formatIndex = format;
    o.changeVolume = false;
    o.changeBitrate = false;
    o.changeSampleRate = false;
    return o;
}

struct ParamsCase {
    const char* name;
    Options options;
    const char* expected;
};

// The design's argument string with the input pinned to a local file in an
// audio container (InputArguments) before its "-i".
QString Pinned(const QString& design) {
    QString text = design;
    const qsizetype at = text.indexOf(QStringLiteral("-i "));
    return text.insert(at, InputOptions().join(QLatin1Char(' ')) + QLatin1Char(' '));
}

Options Mp3At250() {
    Options o = AllOff(0);
    o.changeVolume = true;
    o.volumeIndex = 3;
    return o;
}

Options WavAllOn() {
    Options o = AllOff(1);
    o.changeVolume = true;
    o.volumeIndex = 0;
    o.changeBitrate = true;
    o.bitrateIndex = 5;
    o.changeSampleRate = true;
    o.sampleRateIndex = 1;
    return o;
}

Options AacTopEnd() {
    Options o = WavAllOn();
    o.formatIndex = 6;
    o.volumeIndex = 11;
    o.bitrateIndex = 10;
    o.sampleRateIndex = 2;
    return o;
}

Options Indices(int format, int volume, int bitrate, int rate) {
    Options o;
    o.clipModeIndex = int(ClipMode::LetClip);
    o.formatIndex = format;
    o.changeVolume = o.changeBitrate = o.changeSampleRate = true;
    o.volumeIndex = volume;
    o.bitrateIndex = bitrate;
    o.sampleRateIndex = rate;
    return o;
}

Options SwitchesOffWithIndices() {
    Options o = Indices(4, 11, 10, 2);
    o.changeVolume = o.changeBitrate = o.changeSampleRate = false;
    return o;
}

} // namespace

TEST(EncoderParams, ExactStrings) {
    const ParamsCase cases[] = {
        {"mp3 at 250%, the rest off: three blanks before the destination", Mp3At250(),
         R"(-y -strict experimental -i "/music/in.wav" -vol 640 -acodec libmp3lame -map 0:a:0 -map 0:v? -map -0:V -c:v copy   "/out/in.mp3")"},
        {"volume off: two blanks after the source", AllOff(0),
         R"(-y -strict experimental -i "/music/in.wav"  -acodec libmp3lame -map 0:a:0 -map 0:v? -map -0:V -c:v copy   "/out/in.mp3")"},
        {"wav with everything on", WavAllOn(),
         R"(-y -strict experimental -i "/music/in.wav" -vol 256 -acodec pcm_s16le -vn -ab 128k -ar 44100 "/out/in.mp3")"},
        {"aac at the top of every list", AacTopEnd(),
         R"(-y -strict experimental -i "/music/in.wav" -vol 1664 -acodec aac -vn -ab 320k -ar 48000 "/out/in.mp3")"},
        {"switches off keep their indices unused", SwitchesOffWithIndices(),
         R"(-y -strict experimental -i "/music/in.wav"  -acodec flac -map 0:a:0 -map 0:v? -map -0:V -c:v copy   "/out/in.mp3")"},
        // A damaged index is its option's default: MP3, 250 %, 128 kbit/s, 48 kHz.
        {"no format selected", AllOff(-1),
         R"(-y -strict experimental -i "/music/in.wav"  -acodec libmp3lame -map 0:a:0 -map 0:v? -map -0:V -c:v copy   "/out/in.mp3")"},
        {"every index past its list", Indices(9, 15, 11, 3),
         R"(-y -strict experimental -i "/music/in.wav" -vol 640 -acodec libmp3lame -map 0:a:0 -map 0:v? -map -0:V -c:v copy -ab 128k -ar 48000 "/out/in.mp3")"},
        {"every index -1 with its switch on", Indices(-1, -1, -1, -1),
         R"(-y -strict experimental -i "/music/in.wav" -vol 640 -acodec libmp3lame -map 0:a:0 -map 0:v? -map -0:V -c:v copy -ab 128k -ar 48000 "/out/in.mp3")"},
        {"one index out of range leaves the others alone", Indices(3, 2, 99, 0),
         R"(-y -strict experimental -i "/music/in.wav" -vol 512 -acodec libvorbis -vn -ab 128k -ar 32000 "/out/in.mp3")"},
        {"m4a takes every bitrate and rate as they are", Indices(7, 3, 10, 1),
         R"(-y -strict experimental -i "/music/in.wav" -vol 640 -acodec aac -map 0:a:0 -map 0:v? -map -0:V -c:v copy -ab 320k -ar 44100 "/out/in.mp3")"},
        {"opus: 44.1 kHz becomes 48000, 320 kbit/s its top 256", Indices(8, 3, 10, 1),
         R"(-y -strict experimental -i "/music/in.wav" -vol 640 -acodec libopus -vn -ab 256k -ar 48000 "/out/in.mp3")"},
        {"opus: 32 kHz goes up to 48000, low bitrates pass", Indices(8, 0, 0, 0),
         R"(-y -strict experimental -i "/music/in.wav" -vol 256 -acodec libopus -vn -ab 32k -ar 48000 "/out/in.mp3")"},
        {"opus with no rate option leaves the rate to the encoder", AllOff(8),
         R"(-y -strict experimental -i "/music/in.wav"  -acodec libopus -vn   "/out/in.mp3")"},
    };
    for (const ParamsCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BuildEncoderParams(c.options, kIn, kOut, LevelPlan(c.options, {})).toStdString(),
                  Pinned(c.expected).toStdString());
    }
}

TEST(EncoderParams, FormatTable) {
    struct Row {
        int index;
        const char* codecPiece;
        const char* extension;
    };
    const Row rows[] = {
        {0, "-acodec libmp3lame -map 0:a:0 -map 0:v? -map -0:V -c:v copy", "mp3"},
        {1, "-acodec pcm_s16le -vn", "wav"},
        {2, "-acodec wmav2 -vn", "wma"},
        {3, "-acodec libvorbis -vn", "ogg"},
        {4, "-acodec flac -map 0:a:0 -map 0:v? -map -0:V -c:v copy", "flac"},
        {5, "-acodec ac3 -vn", "ac3"},
        {6, "-acodec aac -vn", "aac"},
        {7, "-acodec aac -map 0:a:0 -map 0:v? -map -0:V -c:v copy", "m4a"},
        {8, "-acodec libopus -vn", "opus"},
        // A damaged index is the default format, MP3.
        {9, "-acodec libmp3lame -map 0:a:0 -map 0:v? -map -0:V -c:v copy", "mp3"},
        {-1, "-acodec libmp3lame -map 0:a:0 -map 0:v? -map -0:V -c:v copy", "mp3"},
        {1000, "-acodec libmp3lame -map 0:a:0 -map 0:v? -map -0:V -c:v copy", "mp3"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        const Options o = AllOff(row.index);
        EXPECT_EQ(GetOutputExtension(o).toStdString(), std::string(row.extension));
        const QString expected =
            Pinned(QStringLiteral("-y -strict experimental -i \"%1\"  %2   \"%3\"")
                       .arg(kIn, QString::fromLatin1(row.codecPiece), kOut));
        EXPECT_EQ(BuildEncoderParams(o, kIn, kOut, LevelPlan(o, {})), expected);
    }
}

TEST(EncoderParams, VolumeNumbersAreWholeAndLocaleFree) {
    // A comma decimal separator and "." digit grouping must not reach the
    // encoder: it reads "1.024" as a different number, or not at all.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const int expected[] = {256, 384, 512, 640, 768, 896, 1024, 1152, 1280, 1408, 1536, 1664};
    for (int index = 0; index < 12; ++index) {
        Options o = AllOff(0);
        o.changeVolume = true;
        o.volumeIndex = index;
        const QStringList args = BuildEncoderArguments(o, kIn, kOut, LevelPlan(o, {}));
        const qsizetype at = args.indexOf(QStringLiteral("-vol"));
        ASSERT_GE(at, 0) << index;
        EXPECT_EQ(args.at(at + 1), QString::number(expected[index])) << index;
        EXPECT_TRUE(BuildEncoderParams(o, kIn, kOut, LevelPlan(o, {}))
                        .contains(QStringLiteral("-vol %1 ").arg(expected[index])));
    }
    QLocale::setDefault(previous);
}

// Rates and bitrates an encoder does not take are moved to ones it does;
// formats without limits pass every value through.
TEST(EncoderParams, RateAndBitrateTheEncoderTakes) {
    const FormatItem& opus = FormatList().at(8);
    const FormatItem& m4a = FormatList().at(7);
    const struct {
        const FormatItem& format;
        int asked;
        int rate;
    } rates[] = {
        {opus, 48000, 48000}, {opus, 44100, 48000}, {opus, 32000, 48000}, {opus, 24000, 24000},
        {opus, 22050, 24000}, {opus, 16000, 16000}, {opus, 11025, 12000}, {opus, 8000, 8000},
        {opus, 4000, 8000},   {opus, 96000, 48000}, {m4a, 44100, 44100},  {m4a, 32000, 32000},
    };
    for (const auto& c : rates)
        EXPECT_EQ(SampleRateFor(c.format, c.asked), c.rate) << c.format.label << " " << c.asked;

    for (const NumberItem& item : BitrateList()) {
        EXPECT_EQ(CappedBitrateKbps(m4a, item.value), item.value);
        EXPECT_EQ(CappedBitrateKbps(opus, item.value), std::min(item.value, 256)) << item.value;
    }
}

// Ogg inputs keep their tags on the stream: every format gets them copied to
// the file, other inputs get nothing extra.
TEST(EncoderArguments, OggInputsHaveTheirStreamTagsMadeFileTags) {
    const QStringList copy{"-map_metadata", "0:s:a:0"};
    for (const char* input : {"/m/a.ogg", "/m/b.OPUS", "/m/c.Oga", "/m/voice note.opus"}) {
        for (int format = 0; format < int(FormatList().size()); ++format) {
            const QStringList args =
                BuildEncoderArguments(AllOff(format), input, kOut, LevelPlan(AllOff(format), {}));
            const qsizetype at = args.indexOf("-map_metadata");
            ASSERT_GE(at, 0) << input << " " << format;
            EXPECT_EQ(args.mid(at, 2), copy);
            EXPECT_EQ(args.last(), kOut);
        }
    }
    for (const char* input : {"/m/a.mp3", "/m/a.ogg.wav", "/m/ogg", "/m/ogg.d/x.flac", "/m/x.mka"})
        EXPECT_FALSE(BuildEncoderArguments(AllOff(0), input, kOut, LevelPlan(AllOff(0), {}))
                         .contains("-map_metadata"))
            << input;
}

// The list that is started and the string that is shown are the same pieces:
// for every combination of options, the string split at its blanks (the paths
// hold none here) is the argument list.
TEST(EncoderArguments, SameAsTheShownString) {
    for (int format = -1; format <= 9; ++format)
        for (int mask = 0; mask < 8; ++mask)
            for (int index : {-1, 0, 2, 11, 12}) {
                Options o;
                o.clipModeIndex = (mask + index + 3) % 3;
                o.formatIndex = format;
                o.changeVolume = mask & 1;
                o.changeBitrate = mask & 2;
                o.changeSampleRate = mask & 4;
                o.volumeIndex = o.bitrateIndex = o.sampleRateIndex = index;
                FileAnalysis analysis;
                analysis.peakDb = -3.0;
                analysis.loudnessLufs = -30.0;
                analysis.truePeakDb = -10.0;
                for (const FileAnalysis& a : {FileAnalysis{}, analysis}) {
                    QStringList fromString = BuildEncoderParams(o, kIn, kOut, LevelPlan(o, a))
                                                 .split(QLatin1Char(' '), Qt::SkipEmptyParts);
                    fromString.replaceInStrings(QStringLiteral("\""), QString());
                    EXPECT_EQ(BuildEncoderArguments(o, kIn, kOut, LevelPlan(o, a)), fromString)
                        << format << " " << mask << " " << index;
                }
            }
}

// The volume piece of every clip handling and volume entry, with what a run
// asks for around it: the analysis pass, the boost it reports, a file left
// at its level, and a measurement that is missing.
TEST(EncoderArguments, VolumePiecePerMode) {
    FileAnalysis loudPeak;
    loudPeak.peakDb = -6.0; // lowered to MP3's -2.5 dBFS: +3.5 dB
    FileAnalysis quietPeak;
    quietPeak.peakDb = -30.0;
    FileAnalysis measured;
    measured.loudnessLufs = -30.5;
    measured.truePeakDb = -12.25;
    FileAnalysis silent;
    silent.loudnessLufs = -kInfinity;

    const auto with = [](int format, int volume, ClipMode clip, bool changeRate = false) {
        Options o = AllOff(format);
        o.changeVolume = true;
        o.volumeIndex = volume;
        o.clipModeIndex = int(clip);
        o.changeSampleRate = changeRate;
        o.sampleRateIndex = 0; // 32 kHz
        return o;
    };
    // -16 LUFS: +14.5 dB (and LAME's own 0.45 dB loss made up) puts the true
    // peak at +2.7 dBTP, past MP3's -2.5 dBFS ceiling (no bitrate: the
    // encoder's own, the 64 kbit/s band): limited.
    const QString loudness16 =
        "volume=14.95dB,alimiter=limit=0.750:attack=17:release=100:level=false:latency=1";
    // -23 LUFS: +7.5 dB leaves the true peak at -4.75 dBTP: no limiter.
    const QString loudness23 = "volume=7.50dB";

    const struct {
        const char* name;
        Options options;
        FileAnalysis analysis;
        QStringList volume; // the words between the input and the codec
        QStringList rest;   // codec and rate words
        AnalysisKind kind;
        std::optional<int> applied;
        bool leftAsIs;
        bool notMeasured;
    } cases[] = {
        {"let it clip: today's option",
         with(0, 3, ClipMode::LetClip),
         {},
         {"-vol", "640"},
         {"-acodec", "libmp3lame", "-map", "0:a:0", "-map", "0:v?", "-map", "-0:V", "-c:v", "copy"},
         AnalysisKind::Probe,
         {},
         false,
         false},
        // A lossy output of a boost reads its source's level on the way,
        // for the check to compare with.
        {"limit, MP3 at the encoder's default bitrate: -2.5 dB",
         with(0, 3, ClipMode::LimitPeaks),
         {},
         {"-af", "asplit[main][level];[level]volumedetect,anullsink;[main]volume=2.5,alimiter=limit=0.750:attack=17:release=100:level=false:latency=1"},
         {"-acodec", "libmp3lame", "-map", "0:a:0", "-map", "0:v?", "-map", "-0:V", "-c:v", "copy"},
         AnalysisKind::Probe,
         {},
         false,
         false},
        {"limit, WAV: -1.2 dB (no rate known: not oversampled)",
         with(1, 11, ClipMode::LimitPeaks),
         {},
         {"-af", "volume=6.5,alimiter=limit=0.871:attack=17:release=100:level=false:latency=1"},
         {"-acodec", "pcm_s16le", "-vn"},
         AnalysisKind::Probe,
         {},
         false,
         false},
        {"limit, AAC at the encoder's default bitrate: -4.5 dB",
         with(6, 1, ClipMode::LimitPeaks),
         {},
         {"-af", "asplit[main][level];[level]volumedetect,anullsink;[main]volume=1.5,alimiter=limit=0.596:attack=17:release=100:level=false:latency=1"},
         {"-acodec", "aac", "-vn"},
         AnalysisKind::Probe,
         {},
         false,
         false},
        {"limit at 100 %: nothing to limit",
         with(3, 0, ClipMode::LimitPeaks),
         {},
         {"-af", "volume=1"},
         {"-acodec", "libvorbis", "-vn"},
         AnalysisKind::Probe,
         {},
         false,
         false},
        {"lower, loud file",
         with(0, 3, ClipMode::LowerBoost),
         loudPeak,
         {"-af", "asplit[main][level];[level]volumedetect,anullsink;[main]volume=1.496236"},
         {"-acodec", "libmp3lame", "-map", "0:a:0", "-map", "0:v?", "-map", "-0:V", "-c:v", "copy"},
         AnalysisKind::Peak,
         150,
         false,
         false},
        {"lower, quiet file keeps the boost",
         with(0, 3, ClipMode::LowerBoost),
         quietPeak,
         {"-af", "asplit[main][level];[level]volumedetect,anullsink;[main]volume=2.5"},
         {"-acodec", "libmp3lame", "-map", "0:a:0", "-map", "0:v?", "-map", "-0:V", "-c:v", "copy"},
         AnalysisKind::Peak,
         250,
         false,
         false},
        {"lower, unknown or silent peak: the limiter",
         with(0, 3, ClipMode::LowerBoost),
         {},
         {"-af", "asplit[main][level];[level]volumedetect,anullsink;[main]volume=2.5,alimiter=limit=0.750:attack=17:release=100:level=false:latency=1"},
         {"-acodec", "libmp3lame", "-map", "0:a:0", "-map", "0:v?", "-map", "-0:V", "-c:v", "copy"},
         AnalysisKind::Peak,
         {},
         false,
         false},
        {"-16 LUFS: the gain and the limiter",
         with(0, 12, ClipMode::LimitPeaks),
         measured,
         {"-af", loudness16},
         {"-acodec", "libmp3lame", "-map", "0:a:0", "-map", "0:v?", "-map", "-0:V", "-c:v", "copy"},
         AnalysisKind::Loudness,
         {},
         false,
         false},
        {"-23 LUFS: the gain alone",
         with(1, 13, ClipMode::LetClip, true),
         measured,
         {"-af", loudness23},
         {"-acodec", "pcm_s16le", "-vn", "-ar", "32000"},
         AnalysisKind::Loudness,
         {},
         false,
         false},
        {"loudness, silent file copied at its level",
         with(0, 12, ClipMode::LowerBoost),
         silent,
         {},
         {"-acodec", "libmp3lame", "-map", "0:a:0", "-map", "0:v?", "-map", "-0:V", "-c:v", "copy"},
         AnalysisKind::Loudness,
         {},
         true,
         false},
        {"loudness, no measurement",
         with(0, 13, ClipMode::LimitPeaks),
         loudPeak,
         {},
         {"-acodec", "libmp3lame", "-map", "0:a:0", "-map", "0:v?", "-map", "-0:V", "-c:v", "copy"},
         AnalysisKind::Loudness,
         {},
         false,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList expected = QStringList{"-y", "-strict", "experimental"} +
                                     InputArguments(kIn) +
                                     c.volume + c.rest + QStringList{kOut};
        const LevelPlan plan(c.options, c.analysis);
        EXPECT_EQ(BuildEncoderArguments(c.options, kIn, kOut, plan), expected);
        EXPECT_EQ(AnalysisNeeded(c.options), c.kind);
        EXPECT_EQ(plan.appliedBoostPercent(), c.applied);
        EXPECT_EQ(plan.verdict() == LoudnessVerdict::LeaveAsIs, c.leftAsIs);
        EXPECT_EQ(plan.targetLufs() && plan.verdict() == LoudnessVerdict::NotMeasured,
                  c.notMeasured);

        // The box unticked: no volume piece, nothing to analyse, whatever the mode.
        Options off = c.options;
        off.changeVolume = false;
        EXPECT_EQ(BuildEncoderArguments(off, kIn, kOut, LevelPlan(off, c.analysis)),
                  QStringList({"-y", "-strict", "experimental"}) + InputArguments(kIn) + c.rest +
                      QStringList{kOut});
        EXPECT_EQ(AnalysisNeeded(off), AnalysisKind::Probe); // the source's facts
        EXPECT_EQ(AnalysisArguments(off, kIn), ProbeArguments(kIn));
    }
}

// The pass that runs before the encode, and reading what it printed.
TEST(EncoderArguments, AnalysisPassFromTheOptions) {
    Options o;
    o.clipModeIndex = int(ClipMode::LowerBoost);
    EXPECT_EQ(AnalysisArguments(o, kIn), PeakAnalysisArguments(kIn));
    o.volumeIndex = 13;
    EXPECT_EQ(AnalysisArguments(o, kIn), LoudnessAnalysisArguments(kIn));
    o.volumeIndex = 12;
    EXPECT_EQ(AnalysisArguments(o, kIn), LoudnessAnalysisArguments(kIn));
    o.volumeIndex = 3;
    o.clipModeIndex = int(ClipMode::LimitPeaks);
    EXPECT_EQ(AnalysisArguments(o, kIn), ProbeArguments(kIn));

    // The peaks and the loudness are the meter's; the source's facts come
    // from the input part of any pass, and no printed figure is read.
    const QString loudLog =
        "Input #0, wav, from 'in.wav':\n  Stream #0:0: Audio: pcm_s16le, 32000 Hz, stereo, "
        "s16, 1024 kb/s\nStream mapping:\n  Stream #0:0 -> #0:0 (pcm_s16le (native) -> "
        "pcm_f32le (native))\n[Parsed_ebur128_0 @ 0x2] Summary:\n\n  Integrated loudness:\n"
        "    I:         -27.6 LUFS\n    Threshold: -38.0 LUFS\n";
    LevelReading levels;
    levels.samplePeakDb = -4.5;
    levels.truePeakDb = -4.25;
    levels.loudness.emplace();
    levels.loudness->integratedLufs = -27.6;
    EXPECT_EQ(ReadAnalysis(AnalysisKind::Peak, loudLog, levels).peakDb, -4.5);
    EXPECT_FALSE(ReadAnalysis(AnalysisKind::Peak, loudLog).peakDb.has_value());
    EXPECT_FALSE(ReadAnalysis(AnalysisKind::Peak, loudLog).loudnessLufs.has_value());
    EXPECT_FALSE(ReadAnalysis(AnalysisKind::None, loudLog, levels).peakDb.has_value());
    LevelReading silence;
    silence.samplePeakDb = silence.truePeakDb = -kInfinity;
    EXPECT_FALSE(ReadAnalysis(AnalysisKind::Peak, loudLog, silence).peakDb.has_value());

    const FileAnalysis read = ReadAnalysis(AnalysisKind::Loudness, loudLog, levels);
    EXPECT_EQ(read.loudnessLufs, -27.6);
    EXPECT_EQ(read.truePeakDb, -4.25);
    EXPECT_EQ(read.source.rateHz, 32000);
    EXPECT_EQ(read.source.channels, 2);
    EXPECT_FALSE(read.peakDb.has_value());
}

// With voices evened the leveller heads every mode's chain, before any gain
// and limiter (a target's with the pause gate under the levelled loudness),
// and the level pass measures after it: whatever else a mode's words hold
// stays as it is without the leveller.
TEST(EncoderArguments, VoiceLevellerGoesFirst) {
    FileAnalysis measured;
    measured.loudnessLufs = -30.5;
    // Near the ceiling after any gain: no mode is a plain gain, which the
    // leveller never is, so the chains differ by the leveller alone.
    measured.truePeakDb = -3.0;
    measured.peakDb = -6.0;
    const QString leveller = VoiceLevellerFilter();
    const struct {
        const char* name;
        int volume;
        ClipMode clip;
        bool lossy;
    } cases[] = {
        {"let it clip", 3, ClipMode::LetClip, true},
        {"lower", 3, ClipMode::LowerBoost, true},
        {"limit, the source's level read", 3, ClipMode::LimitPeaks, true},
        {"limit, lossless", 3, ClipMode::LimitPeaks, false},
        {"target -16", 12, ClipMode::LimitPeaks, true},
        {"no volume", -1, ClipMode::LimitPeaks, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Options o = AllOff(c.lossy ? 0 : 1);
        o.changeVolume = c.volume >= 0;
        o.volumeIndex = std::max(0, c.volume);
        o.clipModeIndex = int(c.clip);
        const QStringList plain = BuildEncoderArguments(o, kIn, kOut, LevelPlan(o, measured));
        o.evenVoices = true;
        const LevelPlan plan(o, measured);
        const QStringList even = BuildEncoderArguments(o, kIn, kOut, plan);
        // Only a target knows the levelled loudness the pause gate sits under.
        const bool target = o.loudnessTargetLufs().has_value();
        EXPECT_EQ(plan.pauseGateDb(), target ? std::optional<double>(-33.5) : std::nullopt);
        const QString chain =
            target ? leveller + "," + PauseGateFilter(-33.5) : leveller;
        const qsizetype filter = even.indexOf("-af");
        ASSERT_GE(filter, 0) << even.join(' ').toStdString();
        const qsizetype before = plain.indexOf("-af");
        QStringList expected = plain;
        const qsizetype vol = plain.indexOf("-vol");
        if (vol >= 0) // the boost after the leveller, not where "-vol" puts it
            expected.replace(vol, "-af"), expected.replace(vol + 1, chain + ",volume=2.5");
        else if (before >= 0)
            expected[before + 1] = chain + "," + plain[before + 1];
        else // a chain of its own right after the input
            expected.insert(plain.indexOf(kIn) + 1, "-af"),
                expected.insert(plain.indexOf(kIn) + 2, chain);
        EXPECT_EQ(even, expected);
        if (o.changeVolume && AnalysisNeeded(o) != AnalysisKind::Probe) {
            const QStringList pass = AnalysisArguments(o, kIn);
            const qsizetype f = pass.indexOf("-af");
            ASSERT_GE(f, 0);
            EXPECT_TRUE(pass[f + 1] == leveller || pass[f + 1].startsWith(leveller + ","))
                << pass[f + 1].toStdString();
        }
    }
}

// Paths are data, whatever they hold: each is one argument, unchanged, and
// the shown string names them unchanged too. A source named after the
// destination's placeholder must not be rewritten into the destination.
TEST(EncoderArguments, PathsStayVerbatim) {
    const QString in =
        QStringLiteral("/home/u/Music/it's \"loud\" $(rm -rf ~); `id` & |x|\n%DEST% %source%.mp3");
    const QString out = QStringLiteral("/home/u/out/-i %SOURCE% ; \"%Dest%\".mp3");
    const Options o = Mp3At250();

    const QStringList args = BuildEncoderArguments(o, in, out, LevelPlan(o, {}));
    const QStringList expected =
        QStringList{"-y", "-strict", "experimental"} + InputArguments(in) +
        QStringList{"-vol", "640", "-acodec", "libmp3lame", "-map", "0:a:0", "-map", "0:v?", "-map",
                    "-0:V", "-c:v", "copy", out};
    EXPECT_EQ(args, expected);

    EXPECT_EQ(BuildEncoderParams(o, in, out, LevelPlan(o, {})), Pinned("-y -strict experimental -i \"" + in +
                                                     "\" -vol 640 -acodec libmp3lame -map 0:a:0 "
                                                     "-map 0:v? -map -0:V -c:v copy   \"" +
                                                     out + "\""));
}

TEST(EncoderPaths, EncoderBesideTheProgram) {
    EXPECT_EQ(GetEncoderFolder(), GetAppFolder() + "ffmpeg/");
    EXPECT_EQ(GetEncoderPath(), GetAppFolder() + "ffmpeg/ffmpeg");
    const QFileInfo encoder(GetEncoderPath());
    EXPECT_TRUE(encoder.isFile() && encoder.isExecutable()) << GetEncoderPath().toStdString();
    // A copy, not a link: ending "every process started from this file" must
    // not reach the system's own ffmpeg.
    EXPECT_FALSE(encoder.isSymLink());
    // One log per job, in this program's own working folder.
    EXPECT_EQ(LogFileNameFor(0), WorkFolder() + "conversion_output1.txt");
    EXPECT_EQ(LogFileNameFor(1), WorkFolder() + "conversion_output2.txt");
}

// The real encoder accepts every format's arguments, and a source's cover
// picture either stays a picture (MP3, FLAC, M4A) or is left out: it never becomes
// a video stream in an audio file.
TEST(EncoderArguments, RealEncoderMakesEveryFormat) {
    const QString dir = MakeTestFolder("formats");
    const QString tone = dir + "/tone.wav";
    const QString cover = dir + "/cover.png";
    const QString source = dir + "/source with cover.mp3";
    ASSERT_TRUE(MakeTone(tone, 1.0));
    ASSERT_EQ(RunTool("ffmpeg", {"-nostdin", "-y", "-f", "lavfi", "-i", "color=c=red:s=64x64",
                                 "-frames:v", "1", cover}),
              0);
    ASSERT_EQ(RunTool("ffmpeg",
                      {"-nostdin", "-y", "-i", tone, "-i", cover, "-map", "0", "-map", "1", "-c:a",
                       "libmp3lame", "-c:v", "png", "-disposition:v", "attached_pic", source}),
              0);

    for (int format = 0; format < int(FormatList().size()); ++format) {
        Options o = AllOff(format);
        const QString out = dir + "/out." + GetOutputExtension(o);
        SCOPED_TRACE(out.toStdString());
        QString log;
        ASSERT_EQ(RunTool(GetEncoderPath(), BuildEncoderArguments(o, source, out, LevelPlan(o, {})),
                          &log),
                  0)
            << log.toStdString();
        QString streams;
        ASSERT_EQ(
            RunTool("ffprobe",
                    {"-v", "error", "-show_entries",
                     "stream=codec_type:stream_disposition=attached_pic", "-of", "csv=p=0", out},
                    &streams),
            0);
        const QStringList lines = streams.split('\n', Qt::SkipEmptyParts);
        EXPECT_TRUE(lines.contains("audio,0")) << streams.toStdString();
        if (!FormatList()[size_t(format)].audioOnly) {
            EXPECT_TRUE(lines.contains("video,1")) << "the cover was lost";
        }
        for (const QString& line : lines) {
            if (line.startsWith("video")) {
                EXPECT_EQ(line, "video,1") << "a cover became a video stream";
            }
        }
    }
}
