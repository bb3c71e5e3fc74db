// Listed files measured in the background with the real encoder, and the
// cache that keeps their measurements between starts: what each kind of file
// reads, a file measured once and then known at once, a changed file measured
// again, and stored measurements that are damaged, of another file or of
// another version read as not stored.

#include "QStringPrinter.h"
#include "TestEnvironment.h"
#include "WaitUntil.h"
#include "engine/analysis/BackgroundMeasuring.h"
#include "engine/analysis/MeasurementCache.h"
#include "engine/ffmpeg/EncoderPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cmath>
#include <utime.h>

namespace {

class Measuring : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = MakeTestFolder("measure");
        const auto make = [](const QString& name, const QString& graph) {
            const QString path = s_dir + "/" + name;
            EXPECT_EQ(RunTool(GetEncoderPath(), {"-hide_banner", "-nostdin", "-y", "-f", "lavfi",
                                                 "-i", graph, path}),
                      0);
            return path;
        };
        s_stereo = make("stereo.wav", "aevalsrc=0.1*sin(2*PI*1000*t)|0.1*sin(2*PI*1000*t):s=44100:d=3");
        s_mono = make("mono.flac", "aevalsrc=0.1*sin(2*PI*1000*t):s=22050:d=3");
        s_blip = make("blip.wav", "aevalsrc=0.1*sin(2*PI*1000*t):s=44100:d=0.07");
        s_silent = make("silent.wav", "anullsrc=r=44100:cl=stereo:d=2");
        s_empty = s_dir + "/empty.mp3";
        QFile(s_empty).open(QIODevice::WriteOnly);
        s_text = s_dir + "/text.mp3";
        QFile text(s_text);
        text.open(QIODevice::WriteOnly);
        text.write("not audio at all\n");
    }

    // Measures `paths` and waits until each has been reported.
    static void MeasureAll(BackgroundMeasuring& measuring, const QStringList& paths) {
        int reported = 0;
        QObject::connect(&measuring, &BackgroundMeasuring::measured, [&] { ++reported; });
        measuring.measure(paths);
        ASSERT_TRUE(WaitUntil([&] { return reported >= paths.size(); }, 60000));
    }

    QString cacheFolder() const { return MakeTestFolder("cache"); }

    static QString s_dir, s_stereo, s_mono, s_blip, s_silent, s_empty, s_text;
};
QString Measuring::s_dir, Measuring::s_stereo, Measuring::s_mono, Measuring::s_blip,
    Measuring::s_silent, Measuring::s_empty, Measuring::s_text;

// A 1 kHz sine at 0.1 reads -23 LUFS in each of two channels (-20 as a pair),
// and as mono the same -20: heard on two speakers.
TEST_F(Measuring, EachKindOfFileReadsWhatItIs) {
    BackgroundMeasuring measuring{MeasurementCache(cacheFolder())};
    const QString missing = s_dir + "/gone.wav";
    MeasureAll(measuring, {s_stereo, s_mono, s_blip, s_silent, s_empty, s_text, missing});
    const struct {
        QString path;
        bool known;
        double lufs; // NAN: none
        bool shortSound;
        int channels;
        double seconds;
    } cases[] = {
        {s_stereo, true, -20.0, false, 2, 3.0}, {s_mono, true, -20.0, false, 1, 3.0},
        {s_blip, true, -20.0, true, 1, 0.07},   {s_silent, true, NAN, false, 2, 2.0},
        {s_empty, false, NAN, false, 0, 0},     {s_text, false, NAN, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const std::optional<SourceMeasurement> m = measuring.known(c.path);
        ASSERT_EQ(m.has_value(), c.known);
        EXPECT_EQ(measuring.unreadable(c.path), !c.known) << "a file the encoder cannot decode";
        if (!c.known)
            continue;
        EXPECT_EQ(m->channels, c.channels);
        EXPECT_NEAR(m->seconds(), c.seconds, 0.01);
        EXPECT_EQ(m->analysis.shortSound, c.shortSound);
        if (std::isnan(c.lufs)) {
            EXPECT_TRUE(m->silent());
            continue;
        }
        ASSERT_TRUE(m->analysis.loudnessLufs.has_value());
        EXPECT_NEAR(*m->analysis.loudnessLufs, c.lufs, 0.3);
        EXPECT_NEAR(m->samplePeakDb, -20.0, 0.1);
        // The list keeps only the figures; the blocks come back whole from the cache.
        EXPECT_TRUE(m->analysis.loudnessBlocks.empty());
        const std::optional<SourceMeasurement> whole = measuring.whole(c.path);
        ASSERT_TRUE(whole.has_value());
        EXPECT_EQ(whole->analysis.loudnessBlocks.empty(), c.shortSound);
    }
    EXPECT_FALSE(measuring.known(missing).has_value());
    EXPECT_FALSE(measuring.unreadable(missing)) << "gone is not damaged";
}

// A second start finds the measurement in the cache within one turn of the
// event loop, where the encoder could not even have started; once the file
// changes, the stored one no longer counts and the file is measured again.
TEST_F(Measuring, KnownAtOnceUntilTheFileChanges) {
    const QString folder = cacheFolder();
    const QString path = s_dir + "/changing.wav";
    QFile::remove(path);
    ASSERT_TRUE(QFile::copy(s_stereo, path));
    {
        BackgroundMeasuring first{MeasurementCache(folder)};
        MeasureAll(first, {path});
        ASSERT_TRUE(first.known(path).has_value());
    }
    BackgroundMeasuring second{MeasurementCache(folder)};
    second.measure({path});
    QCoreApplication::processEvents();
    ASSERT_TRUE(second.known(path).has_value()) << "taken from the cache";
    EXPECT_NEAR(*second.known(path)->analysis.loudnessLufs, -20.0, 0.3);

    // Louder content of another length: a new stamp.
    QFile::remove(path);
    ASSERT_EQ(RunTool(GetEncoderPath(),
                      {"-hide_banner", "-nostdin", "-y", "-f", "lavfi", "-i",
                       "aevalsrc=0.5*sin(2*PI*1000*t)|0.5*sin(2*PI*1000*t):s=44100:d=2", path}),
              0);
    EXPECT_FALSE(second.known(path).has_value()) << "the old figures are not the file's";
    MeasureAll(second, {path});
    ASSERT_TRUE(second.known(path).has_value());
    EXPECT_NEAR(*second.known(path)->analysis.loudnessLufs, -6.0, 0.3);
}

// What is stored reads back as it was; anything else reads as not stored,
// never as someone else's figures or as garbage.
TEST(MeasurementCacheEntries, OnlyTheRightWholeEntryReadsBack) {
    SourceMeasurement m;
    m.stamp = {12345, 1700000000123456789};
    m.analysis.loudnessLufs = -17.25;
    m.analysis.truePeakDb = -1.5;
    m.analysis.loudnessRangeLu = 6.5;
    m.analysis.source.rateHz = 44100;
    m.analysis.source.channels = 2;
    m.analysis.source.bitrateKbps = 192;
    m.analysis.loudnessBlocks = {{-20.0f, -3.0f}, {-19.5f, -2.5f},
                                 {-std::numeric_limits<float>::infinity(), -60.0f}};
    m.samplePeakDb = -1.75;
    m.meanLevelDb = -21.0;
    m.rateHz = 44100;
    m.channels = 2;
    m.frames = 441000;
    const QString path = "/music/a \"b\"\n.mp3";
    const QByteArray bytes = MeasurementCache::encode(path, m);

    const std::optional<SourceMeasurement> back = MeasurementCache::decode(bytes, path, m.stamp);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->analysis.loudnessLufs, m.analysis.loudnessLufs);
    EXPECT_EQ(back->analysis.truePeakDb, m.analysis.truePeakDb);
    EXPECT_EQ(back->analysis.loudnessRangeLu, 6.5);
    EXPECT_EQ(back->analysis.source.bitrateKbps, 192);
    EXPECT_EQ(back->frames, m.frames);
    ASSERT_EQ(back->analysis.loudnessBlocks.size(), 3u);
    EXPECT_FLOAT_EQ(back->analysis.loudnessBlocks[1].momentaryLufs, -19.5f);
    EXPECT_FLOAT_EQ(back->analysis.loudnessBlocks[1].truePeakDb, -2.5f);
    EXPECT_TRUE(std::isinf(back->analysis.loudnessBlocks[2].momentaryLufs));

    EXPECT_FALSE(MeasurementCache::decode(bytes, "/music/other.mp3", m.stamp)) << "another file";
    EXPECT_FALSE(MeasurementCache::decode(bytes, path, {12346, m.stamp.modifiedNs}))
        << "another version";
    for (qsizetype cut = 0; cut < bytes.size(); ++cut)
        EXPECT_FALSE(MeasurementCache::decode(bytes.left(cut), path, m.stamp)) << "cut at " << cut;
    EXPECT_FALSE(MeasurementCache::decode(bytes + "x", path, m.stamp)) << "trailing bytes";
    // Found by fuzzing: an absent true peak that still carries a number read
    // as a measurement that would not store back the same; damage reads as
    // not stored. So does a flag that is neither 0 nor 1.
    {
        SourceMeasurement noPeak = m;
        noPeak.analysis.truePeakDb.reset();
        QByteArray stray = MeasurementCache::encode(path, noPeak);
        // The magic, the path with its length, the stamp, the loudness: then
        // the true peak's flag and number.
        const qsizetype at = 4 + 4 + QFile::encodeName(path).size() + 16 + 9;
        ASSERT_EQ(stray.mid(at, 9), QByteArray(9, '\0'));
        ASSERT_TRUE(MeasurementCache::decode(stray, path, m.stamp).has_value());
        stray[at + 1] = char(0x40); // 2.0 where nothing was measured
        EXPECT_FALSE(MeasurementCache::decode(stray, path, m.stamp)) << "an absent value with a number";
        stray[at + 1] = char(0x80); // -0.0: no number written looks so
        EXPECT_FALSE(MeasurementCache::decode(stray, path, m.stamp)) << "an absent value of -0";
        stray[at + 1] = 0;
        stray[at] = 2;
        EXPECT_FALSE(MeasurementCache::decode(stray, path, m.stamp)) << "a flag of 2";
    }
    {
        // The last block's momentary level at -327.00 dB, which the writer
        // would have written as no level.
        QByteArray low = bytes;
        low[low.size() - 4] = char(0x80);
        low[low.size() - 3] = char(0x44);
        EXPECT_FALSE(MeasurementCache::decode(low, path, m.stamp)) << "a level under the range";
    }
    QByteArray huge = bytes;
    // The block count, just before the blocks: far more than the bytes hold.
    const qsizetype countAt = bytes.size() - 3 * 4 - 4;
    huge[countAt] = char(0x7f);
    EXPECT_FALSE(MeasurementCache::decode(huge, path, m.stamp)) << "a count past the end";

    // On disk: a folder that cannot be written keeps nothing, and says so.
    const QString folder = MakeTestFolder("cache-entries");
    EXPECT_TRUE(MeasurementCache(folder).store(path, m));
    EXPECT_TRUE(MeasurementCache(folder).find(path, m.stamp).has_value());
    EXPECT_FALSE(MeasurementCache(folder + "/missing").store(path, m));
    EXPECT_FALSE(MeasurementCache(QString()).find(path, m.stamp).has_value());
}

} // namespace
