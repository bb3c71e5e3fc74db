// Tags only: each output is its source's own file, every audio packet's bytes
// as they were, with the loudness FFmpeg's EBU R128 meter finds written as
// ReplayGain 2.0 (R128 in Opus) in the format's own place, the stale values
// gone and the title, the cover and an MP3's lossless record kept. The
// sources are made here with FFmpeg and TagLib and tagged as taggers leave
// them.

#include "BatchFixture.h"
#include "TagProbes.h"
#include "engine/tags/Mp3GainRecord.h"

#include <QRegularExpression>

#include <textidentificationframe.h>
#include <wavfile.h>

#include <cmath>

namespace {

// Pink noise louder than ReplayGain's -18 LUFS, as mastered music is: a gain below 0 dB.
const QString kSound = QStringLiteral("anoisesrc=color=pink:amplitude=0.9:seed=7:duration=4");

// FFmpeg's own reading of the source, the program's measurement aside:
// ebur128's integrated loudness and astats' sample peak.
struct Reading {
    double lufs = NAN;
    double peakDb = NAN;
};

Reading FfmpegReading(const QString& path) {
    QString log;
    Ffmpeg({"-v", "info", "-i", path, "-map", "0:a", "-af",
            "ebur128=framelog=verbose,astats=measure_perchannel=none", "-f", "null", "-"},
           &log);
    Reading reading;
    const QRegularExpressionMatch i =
        QRegularExpression("Summary:[\\s\\S]*?I:\\s*(-?[0-9.]+) LUFS").match(log);
    if (i.hasMatch())
        reading.lufs = i.captured(1).toDouble();
    const QRegularExpressionMatch peak =
        QRegularExpression("Overall[\\s\\S]*?Peak level dB:\\s*(-?[0-9.]+)").match(log);
    if (peak.hasMatch())
        reading.peakDb = peak.captured(1).toDouble();
    return reading;
}

// "-4.20 dB" -> -4.2
double GainIn(const QString& text) {
    const QRegularExpressionMatch m =
        QRegularExpression("^([+-][0-9]+\\.[0-9]{2}) dB$").match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : NAN;
}

// The ID3v2 TXXX frames of a WAV, by their descriptions.
QMap<QString, QString> WavUserTexts(const QString& path) {
    TagLib::RIFF::WAV::File file(QFile::encodeName(path).constData());
    QMap<QString, QString> texts;
    if (!file.isValid() || !file.hasID3v2Tag())
        return texts;
    for (TagLib::ID3v2::Frame* frame : file.ID3v2Tag()->frameListMap()["TXXX"])
        if (auto* text = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame*>(frame))
            texts.insert(FromTagLib(text->description()), FromTagLib(text->fieldList().back()));
    return texts;
}

// The track gain and peak as the output's format states them, read from
// outside the program: FFmpeg's tags, TagLib's freeform atoms for M4A.
struct Written {
    QString gain;
    QString peak;
    QString r128;
};

struct TagsOnlyCase {
    const char* name;
    const char* format; // the source's extension, which the output keeps
    bool cover;
};
void PrintTo(const TagsOnlyCase& c, std::ostream* os) {
    *os << c.name;
}

// WAV has no cover and WMA's muxer writes none from FFmpeg; both still
// hold their gains (ID3v2 in WAV, attributes in WMA).
const TagsOnlyCase kCases[] = {
    {"Mp3", "mp3", true},   {"Flac", "flac", true}, {"Ogg", "ogg", false},
    {"Opus", "opus", false}, {"M4a", "m4a", true},  {"Wav", "wav", false},
    {"Wma", "wma", false},
};

int TagsOnlyIndex() {
    return int(VolumeList().size()) - 1;
}

class TagsOnlyTest : public BatchTest<> {
protected:
    static void SetUpTestSuite() {
        s_src = MakeTestFolder("tags-only-sources");
        Ffmpeg({"-f", "lavfi", "-i", "color=c=blue:s=64x64:d=1", "-frames:v", "1",
                s_src + "/cover.png"});
    }

    void chooseTagsOnly() {
        options.changeVolume = true;
        options.volumeIndex = TagsOnlyIndex();
        // Whatever else is chosen, the output keeps its source's format and samples.
        options.formatIndex = 1; // WAV
        options.changeBitrate = true;
        options.changeSampleRate = true;
        options.evenVoices = true;
        options.losslessMp3Boost = true;
        ASSERT_TRUE(options.tagsOnly());
    }

    static QString s_src;
};
QString TagsOnlyTest::s_src;

class TagsOnlyFormats : public TagsOnlyTest, public ::testing::WithParamInterface<TagsOnlyCase> {};

TEST_P(TagsOnlyFormats, AudioStaysByteForByteAndTheGainIsFfmpegsMeasurement) {
    const TagsOnlyCase& c = GetParam();
    const QString format = c.format;
    const QString source = MakeTaggedSource(in + "/song." + format, kSound,
                                            c.cover ? s_src + "/cover.png" : QString());
    ASSERT_FALSE(source.isEmpty());
    const QString sourceMd5 = AudioPacketsMd5(source);
    ASSERT_FALSE(sourceMd5.isEmpty());
    const Reading reading = FfmpegReading(source);
    ASSERT_TRUE(std::isfinite(reading.lufs) && std::isfinite(reading.peakDb));
    const double expectedGain = -18.0 - reading.lufs;

    chooseTagsOnly();
    rows.add(source);
    run();
    const auto& row = rows.rows[0];
    ASSERT_EQ(row.status.completion(), RowStatus::Completion::TagsWritten) << row.log.toStdString();
    EXPECT_NEAR(row.status.gainDb(), expectedGain, 0.1);
    const QString output = row.outputPath;
    EXPECT_EQ(output, out + "/song." + format);
    EXPECT_EQ(AudioPacketsMd5(output), sourceMd5);

    const ProbedTags after = ProbeTags(output);
    EXPECT_EQ(after.tags.value("TITLE"), kTaggedTitle);
    EXPECT_EQ(after.cover, c.cover);
    Written written;
    if (format == "m4a") {
        const QMap<QString, QString> atoms = Mp4Freeform(output);
        written.gain = atoms.value("----:com.apple.iTunes:replaygain_track_gain");
        written.peak = atoms.value("----:com.apple.iTunes:replaygain_track_peak");
        EXPECT_FALSE(atoms.contains("----:com.apple.iTunes:iTunNORM"));
        EXPECT_FALSE(atoms.contains("----:com.apple.iTunes:replaygain_album_gain"));
        EXPECT_EQ(atoms.size(), 2) << QStringList(atoms.keys()).join(", ").toStdString();
    } else if (format == "wav") {
        // FFmpeg reads a WAV's INFO chunk and passes over its ID3v2 one.
        const QMap<QString, QString> frames = WavUserTexts(output);
        written.gain = frames.value("REPLAYGAIN_TRACK_GAIN");
        written.peak = frames.value("REPLAYGAIN_TRACK_PEAK");
        EXPECT_EQ(frames.size(), 2);
    } else {
        written.gain = after.tags.value("REPLAYGAIN_TRACK_GAIN");
        written.peak = after.tags.value("REPLAYGAIN_TRACK_PEAK");
        written.r128 = after.tags.value("R128_TRACK_GAIN");
        // The album's values spoke of another measurement: they go.
        EXPECT_FALSE(after.tags.contains("REPLAYGAIN_ALBUM_GAIN"));
        EXPECT_FALSE(after.tags.contains("REPLAYGAIN_ALBUM_PEAK"));
        EXPECT_FALSE(after.tags.contains("R128_ALBUM_GAIN"));
    }
    if (format == "opus") {
        // Opus players read R128 gains, relative to -23 LUFS in 1/256 dB.
        EXPECT_TRUE(written.gain.isEmpty());
        EXPECT_TRUE(written.peak.isEmpty());
        EXPECT_NEAR(written.r128.toInt() / 256.0, -23.0 - reading.lufs, 0.1);
    } else {
        EXPECT_NEAR(GainIn(written.gain), expectedGain, 0.1) << written.gain.toStdString();
        EXPECT_NEAR(20 * std::log10(written.peak.toDouble()), reading.peakDb, 0.1)
            << written.peak.toStdString();
        EXPECT_TRUE(QRegularExpression("^[0-9]\\.[0-9]{6}$").match(written.peak).hasMatch());
        EXPECT_TRUE(written.r128.isEmpty());
    }
    if (format == "mp3") {
        TagLib::MPEG::File file(QFile::encodeName(output).constData());
        ASSERT_TRUE(file.isValid() && file.ID3v2Tag());
        // ReplayGain in TXXX frames; no RVA2, no APEv2 gain.
        EXPECT_TRUE(file.ID3v2Tag()->frameListMap()["RVA2"].isEmpty());
        EXPECT_EQ(file.ID3v2Tag()->frameListMap()["TXXX"].size(), 2u);
        ASSERT_TRUE(file.APETag());
        EXPECT_FALSE(file.APETag()->itemListMap().contains("REPLAYGAIN_TRACK_GAIN"));
        // The frames still carry the recorded lossless change: its record stays true.
        const std::optional<Mp3GainUndo> undo = ReadMp3GainUndo(output);
        ASSERT_TRUE(undo);
        EXPECT_EQ(Mp3GainUndoText(*undo).toStdString(), "-002,-002,N");
    }
    // The source itself is left as it was (FFmpeg writes no gain into a WAV).
    if (format != "wav")
        EXPECT_EQ(ProbeTags(source).tags.value("REPLAYGAIN_TRACK_GAIN"), "+9.00 dB");
    std::printf("%s: ebur128 %.1f LUFS, gain written %s (expected %+.2f), peak %s (astats %.2f dB)%s\n",
                c.name, reading.lufs, qPrintable(written.gain), expectedGain,
                qPrintable(written.peak), reading.peakDb,
                qPrintable(written.r128.isEmpty() ? QString() : " R128 " + written.r128));
}

INSTANTIATE_TEST_SUITE_P(EveryTaggedFormat, TagsOnlyFormats, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TagsOnlyCase>& info) {
                             return info.param.name;
                         });

// "Use same folder" with "Replace it": the tags go into the source itself,
// through the same hidden partial and rename as every output, and nothing
// else is left in its folder.
TEST_F(TagsOnlyTest, SameFolderAndReplaceTagTheFileInPlace) {
    const QString source = MakeTaggedSource(in + "/in place.flac", kSound, s_src + "/cover.png");
    ASSERT_FALSE(source.isEmpty());
    const QString md5 = AudioPacketsMd5(source);
    chooseTagsOnly();
    options.sameFolderAsSource = true;
    options.ifOutputExistsIndex = int(ExistingOutput::Replace);
    rows.add(source);
    run();
    ASSERT_EQ(rows.rows[0].status.completion(), RowStatus::Completion::TagsWritten)
        << rows.rows[0].log.toStdString();
    EXPECT_EQ(rows.rows[0].outputPath, source);
    EXPECT_EQ(Entries(in), QStringList{"in place.flac"});
    EXPECT_EQ(AudioPacketsMd5(source), md5);
    const ProbedTags tags = ProbeTags(source);
    EXPECT_NE(tags.tags.value("REPLAYGAIN_TRACK_GAIN"), "+9.00 dB");
    EXPECT_NEAR(GainIn(tags.tags.value("REPLAYGAIN_TRACK_GAIN")), rows.rows[0].status.gainDb(), 0.005);
    EXPECT_EQ(tags.tags.value("TITLE"), kTaggedTitle);
    EXPECT_TRUE(tags.cover);

    // "Add a number" in the same folder leaves the source and writes beside it.
    options.ifOutputExistsIndex = int(ExistingOutput::AddNumber);
    rows.rows[0].status = RowStatus::ready();
    run();
    ASSERT_TRUE(rows.rows[0].status.isCompleted());
    EXPECT_EQ(rows.rows[0].outputPath, in + "/in place (2).flac");
}

// A format with no tag for loudness values is refused before anything is
// measured or written; digital silence gets no gain, only its stale ones taken out.
TEST_F(TagsOnlyTest, NoPlaceForTagsIsRefusedAndSilenceGetsNoGain) {
    const QString ac3 = in + "/film.ac3";
    ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", kSound, ac3}));
    const QString silent = in + "/silent.flac";
    ASSERT_TRUE(Ffmpeg(QStringList{"-f", "lavfi", "-i", "anullsrc=r=44100:cl=stereo", "-t", "2"} +
                       kLoudnessMetadata + QStringList{silent}));
    chooseTagsOnly();
    rows.add(ac3);
    rows.add(silent);
    run();
    EXPECT_EQ(rows.rows[0].status, RowStatus::failed(RowStatus::Failure::NoLoudnessTagPlace));
    EXPECT_EQ(rows.rows[0].status.text().toStdString(),
              "Error: this format has no place for loudness tags");
    EXPECT_EQ(rows.rows[1].status, RowStatus::completedSilent()) << rows.rows[1].log.toStdString();
    EXPECT_EQ(Entries(out), QStringList{"silent.flac"});
    const ProbedTags tags = ProbeTags(out + "/silent.flac");
    EXPECT_FALSE(tags.tags.contains("REPLAYGAIN_TRACK_GAIN"));
    EXPECT_FALSE(tags.tags.contains("REPLAYGAIN_ALBUM_GAIN"));
}

} // namespace
