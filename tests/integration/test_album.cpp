// Album mode through whole runs: the files of one folder take one gain, so
// the differences between an album's tracks are kept while the album as a
// whole reaches the target, the loudest track's peak decides a boost, and
// tags only writes the album's gain beside each track's. FFmpeg is the
// referee: every source and output is decoded and measured outside the
// program. The tracks are a real voice at two levels and pink noise as a
// loud, dense track.

#include "BatchFixture.h"
#include "Referee.h"
#include "TagProbes.h"

#include <QDir>

#include <algorithm>
#include <cmath>

namespace {

class AlbumTest : public BatchTest<> {
protected:
    static void SetUpTestSuite() {
        s_src = MakeTestFolder("album-sources");
        const QString speech = QStringLiteral(LOUDMILL_SPEECH_FILE);
        WithLoudness(speech, -24.0, s_src + "/02 talk.wav");
        WithLoudness(speech, -32.0, s_src + "/03 far talk.wav");
        // Music's energy fades above 10 kHz; noise that kept it up to 20 kHz
        // would lose more than a voice to a lossy encoder's lowpass.
        Make({"-f", "lavfi", "-i", "anoisesrc=color=pink:amplitude=0.4:seed=3:duration=6", "-af",
              "lowpass=f=8000:poles=2", "-c:a", "pcm_s16le", s_src + "/01 loud.wav"});
    }
    // The album's tracks in a folder of their own under the input folder.
    QStringList album(const QString& name) {
        const QString folder = in + "/" + name;
        QDir().mkpath(folder);
        QStringList paths;
        for (const QString& track : QDir(s_src).entryList({"*.wav"}, QDir::Files, QDir::Name)) {
            paths << copyIn(s_src + "/" + track, track, folder);
            rows.add(paths.back());
        }
        return paths;
    }
    // The loudness of files played one after another, as one programme. The
    // tracks here are mono, measured as heard on two speakers, as the
    // program and Measure() measure them.
    static double LoudnessTogether(const QStringList& paths) {
        QStringList arguments;
        QString inputs;
        for (int i = 0; i < paths.size(); ++i) {
            arguments << "-i" << paths[i];
            inputs += QString("[%1:a]aresample=48000,aformat=channel_layouts=mono[a%1];").arg(i);
        }
        QString joined;
        for (int i = 0; i < paths.size(); ++i)
            joined += QString("[a%1]").arg(i);
        const QString filter = inputs + joined +
                               QString("concat=n=%1:v=0:a=1,ebur128=dualmono=true").arg(paths.size());
        QString log;
        RunTool(GetEncoderPath(),
                QStringList{"-hide_banner", "-nostdin", "-nostats"} + arguments +
                    QStringList{"-filter_complex", filter, "-f", "null", "-"},
                &log);
        return LastNumber(log.mid(log.lastIndexOf("Summary:")), "I:\\s*(\\S+) LUFS");
    }
    static QString s_src;
};
QString AlbumTest::s_src;

struct AlbumCase {
    const char* name;
    const char* format;
    int volumeIndex;
    ClipMode clip;
    bool target;
};
void PrintTo(const AlbumCase& c, std::ostream* os) {
    *os << c.name;
}

const AlbumCase kCases[] = {
    {"TargetWav", "wav", LoudnessIndex(-16), ClipMode::LimitPeaks, true},
    {"TargetMp3", "mp3", LoudnessIndex(-16), ClipMode::LimitPeaks, true},
    {"TargetOgg", "ogg", LoudnessIndex(-23), ClipMode::LimitPeaks, true},
    {"LowerTheBoostOgg", "ogg", VolumeIndex(400), ClipMode::LowerBoost, false},
    {"LimitThePeaksMp3", "mp3", VolumeIndex(250), ClipMode::LimitPeaks, false},
};

class AlbumModes : public AlbumTest, public ::testing::WithParamInterface<AlbumCase> {};

// Every track moves by the same amount (the album keeps its shape), a target
// is reached by the album as a whole, no decoded sample reaches full scale,
// and every row says it was the album's change.
TEST_P(AlbumModes, TracksMoveTogether) {
    const AlbumCase& c = GetParam();
    ChooseLevels(options, out, c.format, c.volumeIndex, c.clip, false);
    options.albumMode = true;
    const QStringList sources = album("Album");
    run();
    QStringList outputs;
    std::vector<double> changes;
    for (size_t i = 0; i < rows.rows.size(); ++i) {
        const auto& row = rows.rows[i];
        ASSERT_TRUE(row.status.isCompleted()) << row.status.detailedText().toStdString() << "\n"
                                              << row.log.toStdString();
        EXPECT_TRUE(row.status.isAlbum()) << row.status.text().toStdString();
        EXPECT_TRUE(row.status.text().contains("album")) << row.status.text().toStdString();
        outputs << row.outputPath;
        const Measured before = Measure(sources[int(i)]);
        const Measured after = Measure(row.outputPath);
        EXPECT_EQ(after.fullScale, 0) << row.outputPath.toStdString();
        // Loudness for a target; the mean level for a boost, which the row states.
        const double change = c.target ? after.lufs - before.lufs : after.meanDb - before.meanDb;
        changes.push_back(change);
        // The row's figure is this track's change as a listener hears it.
        EXPECT_NEAR(row.status.gainDb() , change, 0.2) << row.status.text().toStdString();
        std::printf("%s %s: %.2f -> %.2f LUFS, change %+.2f dB, true peak %.2f dBTP; row \"%s\"\n",
                    c.name, qPrintable(rows.rows[i].caption), before.lufs, after.lufs, change,
                    after.truePeakDb, qPrintable(row.status.text()));
    }
    // Within 0.1 dB, as read by a referee that rounds each reading to 0.1.
    const auto [least, most] = std::minmax_element(changes.begin(), changes.end());
    EXPECT_LE(*most - *least, 0.1 + 0.1 + 1e-9) << "the tracks moved apart";
    if (c.target) {
        const double target = VolumeList()[size_t(c.volumeIndex)].lufs;
        const double together = LoudnessTogether(outputs);
        std::printf("%s: the album plays at %.2f LUFS (target %.0f)\n", c.name, together, target);
        EXPECT_NEAR(together, target, 0.5);
    } else {
        EXPECT_GT(*least, 0.5) << "a boost was asked and the album allows one";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryMode, AlbumModes, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<AlbumCase>& info) {
                             return info.param.name;
                         });

// Two folders are two albums: each gets its own gain. Without album mode the
// same tracks each go to the target on their own.
TEST_F(AlbumTest, EachFolderIsAnAlbumAndOffMeansPerFile) {
    ChooseLevels(options, out, "wav", LoudnessIndex(-16), ClipMode::LimitPeaks, false);
    options.nameTemplate = "%FILENAME%";
    const QStringList first = album("First");
    // The second album is the first without its loud track: a louder album gain.
    const QString quietFolder = in + "/Second";
    QDir().mkpath(quietFolder);
    rows.add(copyIn(s_src + "/03 far talk.wav", "03 far talk.wav", quietFolder));
    options.albumMode = true;
    options.sameFolderAsSource = true;
    run();
    ASSERT_TRUE(rows.rows[2].status.isCompleted()) << rows.rows[2].log.toStdString();
    ASSERT_TRUE(rows.rows[3].status.isCompleted()) << rows.rows[3].log.toStdString();
    // The same source in two albums: two gains.
    EXPECT_GT(rows.rows[3].status.gainDb() - rows.rows[2].status.gainDb(), 3.0);
    // Alone in its album, the track reaches the target itself.
    EXPECT_NEAR(Measure(rows.rows[3].outputPath).lufs, -16.0, 0.5);

    // Album mode off: every track lands on the target.
    for (auto& row : rows.rows)
        row.status = RowStatus::ready();
    options.albumMode = false;
    options.ifOutputExistsIndex = int(ExistingOutput::AddNumber);
    run();
    for (const auto& row : rows.rows) {
        ASSERT_TRUE(row.status.isCompleted()) << row.log.toStdString();
        EXPECT_FALSE(row.status.isAlbum());
        EXPECT_NEAR(Measure(row.outputPath).lufs, -16.0, 0.5) << row.outputPath.toStdString();
    }
}

// A boost asked of an album whose loud track is already at full scale: the
// album is held at its level, yet every track is re-encoded, and a re-encode
// overshoots. No decoded sample may reach full scale; the loud track says
// that only its peaks came down, the others that the album is as loud as it
// can be.
TEST_F(AlbumTest, AnAlbumHeldAtItsLevelStillNeverClips) {
    const QString folder = in + "/Mastered";
    QDir().mkpath(folder);
    const QString master = folder + "/01 master.wav";
    Make({"-f", "lavfi", "-i", "anoisesrc=color=pink:amplitude=1:seed=5:duration=6", "-af",
          "lowpass=f=8000,alimiter=limit=0.99:level=false,volume=1.4", "-c:a", "pcm_s16le",
          master});
    rows.add(master);
    rows.add(copyIn(s_src + "/02 talk.wav", "02 talk.wav", folder));
    ChooseLevels(options, out, "mp3", VolumeIndex(250), ClipMode::LimitPeaks, false);
    options.albumMode = true;
    run();
    for (const auto& row : rows.rows) {
        ASSERT_TRUE(row.status.isCompleted()) << row.log.toStdString();
        const Measured after = Measure(row.outputPath);
        EXPECT_EQ(after.fullScale, 0) << row.caption.toStdString();
        EXPECT_LE(after.truePeakDb, -0.5 + 0.1) << row.caption.toStdString();
        std::printf("%s: \"%s\", true peak %.2f dBTP\n", qPrintable(row.caption),
                    qPrintable(row.status.text()), after.truePeakDb);
    }
    EXPECT_EQ(rows.rows[0].status.completion(), RowStatus::Completion::PeaksLowered);
    EXPECT_EQ(rows.rows[1].status, RowStatus::completedAlreadyLoudest());
}

// Tags only in album mode: each file keeps its own track gain and gets the
// album's gain and peak, the same in every file of the album, as FFmpeg
// measures the tracks played one after another.
TEST_F(AlbumTest, TagsOnlyWritesTheAlbumGain) {
    const QStringList sources = album("Tagged");
    QStringList flacs;
    rows.rows.clear();
    for (const QString& source : sources) {
        QString flac = source;
        flac.replace(".wav", ".flac");
        Make({"-i", source, "-c:a", "flac", flac});
        flacs << flac;
        rows.add(flac);
    }
    options.changeVolume = true;
    options.volumeIndex = int(std::find_if(VolumeList().begin(), VolumeList().end(),
                                           [](const VolumeItem& v) { return v.tagsOnly; }) -
                              VolumeList().begin());
    options.albumMode = true;
    run();
    const double together = LoudnessTogether(flacs);
    double loudest = -INFINITY;
    for (const QString& flac : flacs)
        loudest = std::max(loudest, Measure(flac).samplePeakDb);
    QSet<QString> albumGains;
    QSet<QString> trackGains;
    for (const auto& row : rows.rows) {
        ASSERT_TRUE(row.status.isCompleted()) << row.log.toStdString();
        EXPECT_TRUE(row.status.albumGainDb().has_value());
        const ProbedTags tags = ProbeTags(row.outputPath);
        albumGains << tags.tags.value("REPLAYGAIN_ALBUM_GAIN");
        trackGains << tags.tags.value("REPLAYGAIN_TRACK_GAIN");
        EXPECT_NEAR(20 * std::log10(tags.tags.value("REPLAYGAIN_ALBUM_PEAK").toDouble()), loudest, 0.1);
        std::printf("%s: track %s, album %s (row \"%s\")\n", qPrintable(row.caption),
                    qPrintable(tags.tags.value("REPLAYGAIN_TRACK_GAIN")),
                    qPrintable(tags.tags.value("REPLAYGAIN_ALBUM_GAIN")), qPrintable(row.status.text()));
    }
    ASSERT_EQ(albumGains.size(), 1);
    EXPECT_EQ(trackGains.size(), 3);
    const QString albumGain = *albumGains.begin();
    EXPECT_NEAR(albumGain.left(albumGain.indexOf(' ')).toDouble(), -18.0 - together, 0.1)
        << albumGain.toStdString();
}

// The lossless MP3 edit in album mode: every track takes as many 1.5 dB steps
// as the loudest one can take, not each its own.
TEST_F(AlbumTest, LosslessStepsFollowTheLoudestTrack) {
    const QString folder = in + "/Mp3s";
    QDir().mkpath(folder);
    const QString speech = QStringLiteral(LOUDMILL_SPEECH_FILE);
    const QString loud = folder + "/loud.mp3";
    const QString quiet = folder + "/quiet.mp3";
    WithPeak(speech, -5.0, s_src + "/peak5.wav");
    WithPeak(speech, -16.0, s_src + "/peak16.wav");
    Make({"-i", s_src + "/peak5.wav", "-c:a", "libmp3lame", "-b:a", "128k", loud});
    Make({"-i", s_src + "/peak16.wav", "-c:a", "libmp3lame", "-b:a", "128k", quiet});
    rows.add(loud);
    rows.add(quiet);
    ChooseLevels(options, out, "mp3", VolumeIndex(400), ClipMode::LowerBoost, true);
    options.albumMode = true;
    run();
    for (const auto& row : rows.rows) {
        ASSERT_EQ(row.status.completion(), RowStatus::Completion::Lossless) << row.log.toStdString();
        EXPECT_TRUE(row.status.isAlbum());
    }
    // The loud track's peak (about -5 dBFS) allows two steps under -1 dBFS.
    EXPECT_EQ(rows.rows[0].status.losslessDb(), rows.rows[1].status.losslessDb());
    EXPECT_NEAR(rows.rows[0].status.losslessDb(), 3.0, 0.05);
    EXPECT_LT(Measure(rows.rows[0].outputPath).samplePeakDb, -1.0);
}

// Stop while the album is being measured: nothing is converted, nothing is
// left behind, and the rows say what they said before Start.
TEST_F(AlbumTest, StopWhileMeasuringLeavesTheRowsAsTheyWere) {
    album("Stopped");
    ChooseLevels(options, out, "mp3", LoudnessIndex(-16), ClipMode::LimitPeaks, false);
    options.albumMode = true;
    rows.onStatus = [this](int, const RowStatus& status) {
        if (status == RowStatus::analysing() && current)
            current->stop();
    };
    run();
    for (const auto& row : rows.rows)
        EXPECT_EQ(row.status, RowStatus::ready()) << row.status.text().toStdString();
    EXPECT_TRUE(Entries(out).isEmpty());
    EXPECT_FALSE(EncoderRunning());
}

} // namespace
