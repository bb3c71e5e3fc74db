// Loudness values in the tags of what a run writes: a file whose level the
// run changed carries no gain or peak of its source's (ReplayGain, R128,
// RVA2, the LAME header's field, an old lossless record), while its title and
// cover stay. The sources are made here with FFmpeg and TagLib.

#include "BatchFixture.h"
#include "Referee.h"
#include "TagProbes.h"
#include "engine/tags/LoudnessTags.h"
#include "engine/tags/Mp3GainRecord.h"
#include "engine/tags/TagLibFiles.h"

#include <QRegularExpression>

#include <climits>

#include <apetag.h>
#include <id3v2tag.h>
#include <mp4file.h>
#include <mpegfile.h>
#include <relativevolumeframe.h>

namespace {

// The loudness keys among them, for the failure message.
std::string LoudnessKeys(const ProbedTags& probed) {
    QStringList keys;
    for (const QString& key : probed.tags.keys())
        if (IsLoudnessKey(key))
            keys << key;
    return keys.join(", ").toStdString();
}

// The iTunes freeform atoms of an M4A, which FFmpeg does not show.
std::string Mp4FreeformKeys(const QString& path) {
    return QStringList(Mp4Freeform(path).keys()).join(", ").toStdString();
}

// The output gain in an Ogg Opus file's identification header (dB * 256).
int OpusHeaderGain(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return INT_MIN;
    const QByteArray head = file.read(4096);
    const int at = head.indexOf("OpusHead");
    if (at < 0 || at + 18 > head.size())
        return INT_MIN;
    return qint16(quint8(head[at + 16]) | (quint8(head[at + 17]) << 8));
}

struct TagCase {
    const char* name;
    const char* format; // the source's and the output's
    int percent;        // 0: to -16 LUFS
    bool lossless;
    bool cover;         // the source has one
};
void PrintTo(const TagCase& c, std::ostream* os) {
    *os << c.name;
}

const TagCase kCases[] = {
    {"Mp3ReEncoded", "mp3", 250, false, true},
    {"Mp3Lossless", "mp3", 250, true, true},
    {"FlacBoosted", "flac", 250, false, true},
    {"OggToLoudness", "ogg", 0, false, false},
    {"OpusBoosted", "opus", 250, false, false},
    {"M4aBoosted", "m4a", 250, false, true},
    {"WmaBoosted", "wma", 250, false, false},
};

class LoudnessTagsTest : public BatchTest<>, public ::testing::WithParamInterface<TagCase> {
protected:
    static void SetUpTestSuite() {
        s_src = MakeTestFolder("tag-sources");
        Ffmpeg({"-f", "lavfi", "-i", "color=c=red:s=64x64:d=1", "-frames:v", "1", s_src + "/cover.png"});
    }

    // A tone in `format` with a title, loudness values and, when asked, a cover.
    QString makeSource(const TagCase& c) {
        return MakeTaggedSource(in + "/source." + c.format,
                                "sine=frequency=440:sample_rate=44100:duration=3,volume=0.1",
                                c.cover ? s_src + "/cover.png" : QString());
    }

    static QString s_src;
};
QString LoudnessTagsTest::s_src;

TEST_P(LoudnessTagsTest, OutputCarriesNoLoudnessValueOfItsSource) {
    const TagCase& c = GetParam();
    const QString source = makeSource(c);
    ASSERT_FALSE(source.isEmpty());
    const ProbedTags before = ProbeTags(source);
    ASSERT_NE(LoudnessKeys(before), "") << "the source must carry loudness values";

    options.formatIndex = FormatIndex(c.format);
    options.changeVolume = true;
    options.volumeIndex = c.percent ? VolumeIndex(c.percent) : 12; // 12: -16 LUFS
    options.clipModeIndex = int(ClipMode::LimitPeaks);
    options.changeBitrate = false;
    options.changeSampleRate = false;
    options.losslessMp3Boost = c.lossless;
    rows.add(source);
    run();
    ASSERT_TRUE(rows.rows[0].status.isCompleted()) << rows.rows[0].log.toStdString();
    const QString output = rows.rows[0].outputPath;
    if (c.lossless)
        EXPECT_EQ(rows.rows[0].status.completion(), RowStatus::Completion::Lossless);

    const ProbedTags after = ProbeTags(output);
    EXPECT_EQ(LoudnessKeys(after), "") << rows.rows[0].log.toStdString();
    EXPECT_EQ(after.tags.value("TITLE"), kTaggedTitle);
    EXPECT_FALSE(after.replayGainSideData) << "a gain left in the tags or the LAME header";
    if (c.cover)
        EXPECT_TRUE(after.cover);

    const QString format = c.format;
    if (format == "mp3") {
        TagLib::MPEG::File file(QFile::encodeName(output).constData());
        ASSERT_TRUE(file.isValid());
        EXPECT_TRUE(!file.ID3v2Tag() || file.ID3v2Tag()->frameListMap()["RVA2"].isEmpty());
        const TagLib::APE::Tag* ape = file.APETag();
        const std::optional<Mp3GainUndo> undo = ReadMp3GainUndo(output);
        if (c.lossless) {
            // The source's record (-2) and this change (+5 steps at 250 %) together.
            ASSERT_TRUE(undo);
            EXPECT_EQ(Mp3GainUndoText(*undo).toStdString(), "+003,+003,N");
            ASSERT_TRUE(ape);
            EXPECT_FALSE(ape->itemListMap().contains("REPLAYGAIN_TRACK_GAIN"));
            const QString minMax = FromTagLib(ape->itemListMap()["MP3GAIN_MINMAX"].toString());
            EXPECT_TRUE(QRegularExpression("^\\d{3},\\d{3}$").match(minMax).hasMatch()) << minMax.toStdString();
        } else {
            // Frames made anew owe nothing to the old record.
            EXPECT_FALSE(undo);
        }
    }
    if (format == "opus")
        EXPECT_EQ(OpusHeaderGain(output), 0);
    if (format == "m4a") {
        ASSERT_NE(Mp4FreeformKeys(source), "");
        EXPECT_EQ(Mp4FreeformKeys(output), "");
    }
}

INSTANTIATE_TEST_SUITE_P(EveryTaggedFormat, LoudnessTagsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TagCase>& info) { return info.param.name; });

// A conversion that keeps the level keeps its loudness values: they are still true.
using PlainRunTest = BatchTest<>;

TEST_F(PlainRunTest, UnchangedLevelKeepsLoudnessValues) {
    const QString source = in + "/plain.flac";
    ASSERT_TRUE(Ffmpeg(QStringList{"-f", "lavfi", "-i", "sine=frequency=440:duration=2"} +
                       kLoudnessMetadata + QStringList{source}));
    options.formatIndex = FormatIndex("flac");
    options.changeVolume = false;
    rows.add(source);
    run();
    ASSERT_TRUE(rows.rows[0].status.isCompleted());
    EXPECT_EQ(ProbeTags(rows.rows[0].outputPath).tags.value("REPLAYGAIN_TRACK_GAIN"), "+9.00 dB");
}

// Found by fuzzing: a WAV whose header lost the "W" of "WAVE" is saved by
// TagLib without the values landing where a reader finds them. The write is
// read back, and such a file is refused rather than said to be tagged.
TEST(WrittenLoudnessValues, AreThereWhenReadBack) {
    const QString folder = MakeTestFolder("tags-read-back");
    const QString good = folder + "/good.wav";
    Make({"-f", "lavfi", "-i", "sine=f=440:d=0.2", good});
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    const QString damaged = folder + "/damaged.wav";
    ASSERT_TRUE(WriteTestFile(damaged, bytes.left(8) + bytes.mid(9)));

    LoudnessValues values;
    values.track.gainDb = -4.2;
    values.track.peak = 0.9;
    const TagPass written = WriteLoudnessTags(good, values);
    EXPECT_TRUE(written.ok) << written.why.toStdString();
    EXPECT_FALSE(ClearLoudnessTags(good).removed.isEmpty()) << "what was written is found";
    const TagPass refused = WriteLoudnessTags(damaged, values);
    EXPECT_FALSE(refused.ok);
}

} // namespace
