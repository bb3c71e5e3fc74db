// The boost people choose, measured on what comes out: FFmpeg decodes every
// output and is the referee. Sources: a real speech recording (16 kHz mono,
// peak -2.6 dBFS) and dense music-like material the test makes.

#include "BatchFixture.h"
#include "Mp3Fixtures.h"
#include "Referee.h"
#include "engine/run/BatchRun.h"
#include "engine/ffmpeg/CodecFacts.h"
#include "engine/mp3/Mp3Frames.h"
#include "engine/mp3/Mp3Gain.h"
#include "platform/FileOperations.h"
#include "settings/OptionTable.h"

#include <cmath>
#include <cstdio>

namespace {

int StreamBitrateKbps(const QString& path) {
    QString out;
    RunTool("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries",
                        "stream=bit_rate:format=bit_rate", "-of", "default=nw=1", path},
            &out);
    // The stream's own when the container says it, else the file's.
    const double stream = LastNumber(out, "(?:^|\\n)bit_rate=(\\d+)");
    return std::isnan(stream) ? 0 : int(std::lround(stream / 1000));
}

class Louder : public BatchTest<> {
protected:
    static void SetUpTestSuite() {
        s_src = MakeTestFolder("louder-sources");
        s_speech = WithPeak(LOUDMILL_SPEECH_FILE, -2.0, s_src + "/speech.wav");
        // Dense music-like material: chords over pink noise, stereo, 4 s.
        Make({"-f", "lavfi", "-i",
              "aevalsrc=0.3*sin(2*PI*110*t)+0.2*sin(2*PI*220.5*t)+0.2*sin(2*PI*331*t)+0.15*sin(2*PI*"
              "1760*t)*sin(2*PI*2*t):s=44100:d=4:c=stereo",
              "-f", "lavfi", "-i", "anoisesrc=color=pink:amplitude=0.4:d=4:r=44100", "-filter_complex",
              "[1]aformat=channel_layouts=stereo[n];[0][n]amix=inputs=2:normalize=0,alimiter=limit="
              "0.9:level=false",
              "-c:a", "pcm_s16le", s_src + "/music-raw.wav"});
        s_music = WithPeak(s_src + "/music-raw.wav", -0.5, s_src + "/music.wav");
    }

    void boost(const char* extension, int percent) {
        options.formatIndex = FormatIndex(extension);
        options.changeVolume = true;
        options.volumeIndex = VolumeIndex(percent);
        options.clipModeIndex = int(ClipMode::LimitPeaks);
        options.changeBitrate = false;
        options.changeSampleRate = false;
        options.losslessMp3Boost = false;
    }

    QString only(const QString& extension) const {
        const QStringList files = QDir(out).entryList({"*." + extension}, QDir::Files);
        return files.size() == 1 ? out + "/" + files.first() : QString();
    }

    static QString s_src, s_speech, s_music;
};
QString Louder::s_src, Louder::s_speech, Louder::s_music;

// Every format x (speech at -2 dBFS, dense music at -0.5 dBFS) x 250/400 %:
// no decoded sample at full scale, and the mean level close to what a
// -1 dBFS limiter gives. The lossy formats start lower (their measured
// ceilings, -2.5 dBFS for MP3 down to -5 for AAC at the bitrates these
// sources get), so the bound is that reference minus the ceiling's distance
// from -1 dBFS, minus 1 dB.
TEST_F(Louder, EveryFormatComesOutLoudWithoutFullScaleSamples) {
    for (const char* source : {"speech", "music"}) {
        const QString path = QString(source) == "speech" ? s_speech : s_music;
        for (int percent : {250, 400}) {
            const QString reference = s_src + QString("/ref-%1-%2.wav").arg(source).arg(percent);
            Make({"-i", path, "-af",
                  QString("volume=%1,alimiter=limit=0.891:attack=17:release=100:level=false:"
                          "latency=1")
                      .arg(percent / 100.0),
                  "-c:a", "pcm_s16le", reference});
            const double referenceMean = Measure(reference).meanDb;
            const double sourceMean = Measure(path).meanDb;
            for (const FormatItem& format : FormatList()) {
                SCOPED_TRACE(QString("%1 %2 % %3").arg(source).arg(percent).arg(format.extension)
                                 .toStdString());
                QDir(out).removeRecursively();
                QDir().mkpath(out);
                rows = VectorRows();
                rows.add(copyIn(path, QString(source) + ".wav"));
                boost(format.extension, percent);
                run();
                ASSERT_TRUE(rows.rows[0].status.isCompleted()) << rows.rows[0].status.text().toStdString();
                const QString output = only(format.extension);
                ASSERT_FALSE(output.isEmpty());
                const Measured m = Measure(output);
                // The table for the record: gain over the source and the decoded peak.
                std::printf("%-6s %3d %% %-4s gain %+5.2f dB (-1 dBFS limiter: %+5.2f), "
                            "decoded peak %6.2f dBFS\n",
                            source, percent, format.extension, m.meanDb - sourceMean,
                            referenceMean - sourceMean, m.samplePeakDb);
                EXPECT_EQ(m.fullScale, 0);
                EXPECT_LT(m.samplePeakDb, 0.0);
                const double ceiling = LimiterCeilingDb(format, 128);
                EXPECT_GT(m.meanDb, referenceMean - (-1.0 - ceiling) - 1.0)
                    << "mean " << m.meanDb << " reference " << referenceMean;
                // The status tells whether the boost is in the file: a dense
                // master limited for a low ceiling comes out hardly louder.
                const double gain = m.meanDb - sourceMean;
                const RowStatus& status = rows.rows[0].status;
                // Its figure is the mean level's change, as the referee hears it.
                if (IsLosslessFormat(format)) {
                    EXPECT_EQ(status, RowStatus::completed());
                } else {
                    EXPECT_TRUE(status.completion() == RowStatus::Completion::Raised ||
                                status.completion() == RowStatus::Completion::PeaksLowered)
                        << status.text().toStdString();
                    EXPECT_NEAR(status.gainDb(), gain, 0.2) << status.text().toStdString();
                    if (gain < 0.35)
                        EXPECT_EQ(status.completion(), RowStatus::Completion::PeaksLowered);
                }
            }
        }
    }
}

// Loudness targets: quiet speech, loud music and speech with a high crest
// (sharp clicks over quiet talk) all land within 0.5 LU of the target with
// the true peak at or under -1 dBTP after decoding.
TEST_F(Louder, LoudnessTargetsAreReached) {
    const QString quiet = WithLoudness(s_speech, -38.0, s_src + "/quiet-speech.wav");
    const QString loud = WithLoudness(s_music, -9.0, s_src + "/loud-music.wav");
    // Clicks at -0.5 dBFS every second over speech at -30 LUFS in its one
    // channel (-27 as heard on two speakers).
    const QString talk = WithLoudness(s_speech, -27.0, s_src + "/talk.wav");
    Make({"-i", talk, "-f", "lavfi", "-i",
          "aevalsrc=if(lt(mod(t\\,1)\\,0.002)\\,0.94*sin(2*PI*3000*t)\\,0):s=16000:d=5",
          "-filter_complex", "[0][1]amix=inputs=2:normalize=0:duration=first", "-c:a",
          "pcm_f32le", s_src + "/crest.wav"});
    const QString crest = s_src + "/crest.wav";

    for (const char* extension : {"mp3", "m4a", "wav"}) {
        for (int volumeIndex : {12, 13}) { // -16 and -23 LUFS
            const double target = VolumeList()[size_t(volumeIndex)].lufs;
            for (const QString& source : {quiet, loud, crest}) {
                SCOPED_TRACE(QString("%1 -> %2 at %3").arg(source, extension).arg(target)
                                 .toStdString());
                QDir(out).removeRecursively();
                QDir().mkpath(out);
                rows = VectorRows();
                rows.add(source);
                boost(extension, 250);
                options.volumeIndex = volumeIndex;
                run();
                const RowStatus status = rows.rows[0].status;
                ASSERT_EQ(status.completion(), RowStatus::Completion::ToLoudness)
                    << status.text().toStdString();
                EXPECT_EQ(status.targetLufs(), int(target));
                const Measured m = Measure(only(extension));
                std::printf("%-18s %-4s %5.1f LUFS -> %6.2f LUFS, TP %5.1f dBTP, %s\n",
                            qPrintable(QFileInfo(source).fileName()), extension, target, m.lufs,
                            m.truePeakDb, qPrintable(status.text()));
                EXPECT_NEAR(m.lufs, target, 0.5);
                EXPECT_LE(m.truePeakDb, -1.0);
                EXPECT_EQ(m.fullScale, 0);
            }
        }
    }
}

// A file that needs the limiter to reach its target gets the gain predicted
// through the limiter, so it lands within half a decibel at once: real speech
// to AAC, whose low ceiling takes about a decibel off the plain gain's result.
// A second encode, if any, only brings it within the 0.3 LU the check holds.
TEST_F(Louder, LimitedLoudnessLandsInOneEncode) {
    for (const char* extension : {"m4a", "opus"}) {
        SCOPED_TRACE(extension);
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        rows = VectorRows();
        rows.add(copyIn(s_speech, "speech.wav"));
        boost(extension, 250);
        options.volumeIndex = 12; // -16 LUFS
        run();
        const VectorRows::Row& row = rows.rows[0];
        ASSERT_EQ(row.status.completion(), RowStatus::Completion::ToLoudness)
            << row.status.text().toStdString();
        EXPECT_TRUE(row.log.contains("alimiter")) << "the source needs the limiter at -16 LUFS";
        EXPECT_FALSE(row.log.contains("encoding again (2 of")) << row.log.toStdString();
        static const QRegularExpression first(
            "decoded loudness (\\S+) LUFS, target -16; encoding again");
        const QRegularExpressionMatch miss = first.match(row.log);
        if (miss.hasMatch())
            EXPECT_NEAR(miss.captured(1).toDouble(), -16.0, 0.5) << row.log.toStdString();
        EXPECT_FALSE(row.log.contains("TARGET:")) << "ebur128's frame lines stay out of the log";
        const Measured m = Measure(only(extension));
        EXPECT_NEAR(m.lufs, -16.0, 0.5);
        EXPECT_LE(m.truePeakDb, -1.0);
    }
}

// A fade-out tail far under the target is not raised by more than 30 dB:
// its row says why, and nothing is written.
TEST_F(Louder, MoreThanThirtyDecibelsIsRefused) {
    rows.add(WithLoudness(s_speech, -50.0, in + "/tail.wav"));
    boost("mp3", 250);
    options.volumeIndex = 12; // -16 LUFS
    run();
    EXPECT_EQ(rows.rows[0].status, RowStatus::failed(RowStatus::Failure::NeedsTooMuchGain));
    EXPECT_TRUE(only("mp3").isEmpty());
}

// "Lower the boost" never turns a file down, and stops at the format's ceiling.
TEST_F(Louder, LowerNeverGoesBelowTheSourceLevel) {
    rows.add(copyIn(s_music, "music.wav"));
    rows.add(WithPeak(s_speech, -8.0, in + "/speech.wav"));
    boost("mp3", 250);
    options.clipModeIndex = int(ClipMode::LowerBoost);
    run();
    // Music peaks at -0.5 dBFS, above MP3's ceiling: kept at its level, only
    // its peaks lowered as far as the decode needs (LAME's own loss is
    // 0.45 dB); the speech at -8 dBFS gets about +6 dB, up to the ceiling.
    EXPECT_EQ(rows.rows[0].status.completion(), RowStatus::Completion::PeaksLowered)
        << rows.rows[0].status.text().toStdString();
    EXPECT_GT(rows.rows[0].status.gainDb(), -1.0);
    EXPECT_EQ(rows.rows[1].status.completion(), RowStatus::Completion::Boosted);
    EXPECT_GT(rows.rows[1].status.boostPercent(), 100);
    for (const QString& name : {QString("music.mp3"), QString("speech.mp3")}) {
        const Measured m = Measure(out + "/" + name);
        EXPECT_EQ(m.fullScale, 0) << name.toStdString();
    }
}

// ---- Lossless MP3 ----

QString LameV2(const QString& wav, const QString& mp3) {
    QString log;
    EXPECT_EQ(RunTool("lame", {"--quiet", "-V", "2", wav, mp3}, &log), 0) << log.toStdString();
    return mp3;
}

// Whether the file ends with a granule that carries no audio at gain 255.
bool HasSilentGranuleAt255(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    const std::optional<Mp3Layout> layout = ReadMp3Layout(bytes);
    if (!layout)
        return false;
    const QVector<qsizetype> all = GainBitPositions(*layout);
    const QVector<qsizetype> coded = CodedGainPositions(*layout, bytes);
    for (qsizetype bit : all)
        if (!coded.contains(bit) &&
            ReadGain(reinterpret_cast<const uint8_t*>(bytes.constData()), bit) == 255)
            return true;
    return false;
}

void EndWithSilentGranule(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    const std::optional<Mp3Layout> layout = ReadMp3Layout(bytes);
    ASSERT_TRUE(layout.has_value());
    const qsizetype gain = GainBitPositions(*layout).last();
    auto* data = reinterpret_cast<uint8_t*>(bytes.data());
    for (qsizetype bit = gain - 21; bit < gain; ++bit)
        data[bit >> 3] &= uint8_t(~(0x80 >> (bit & 7)));
    WriteGain(data, gain, 255);
    f.seek(0);
    f.write(bytes);
}

TEST_F(Louder, LosslessTakesItsFullStepsPastASilentLastGranule) {
    const QString quietWav = s_src + "/lossless-quiet.wav";
    Make({"-i", s_speech, "-af", "volume=-14dB", "-ar", "44100", "-c:a", "pcm_s16le", quietWav});
    const QString quiet = LameV2(quietWav, in + "/quiet.mp3");
    const QString loud = LameV2(s_speech, in + "/loud.mp3");
    // Long lame -V 2 files end with a granule that holds no coded audio at
    // gain 255; a short one may not, so the test's file is given one the
    // same way: no coded bits (part2_3_length and big_values 0), gain 255.
    if (!HasSilentGranuleAt255(quiet))
        EndWithSilentGranule(quiet);
    ASSERT_TRUE(HasSilentGranuleAt255(quiet));

    for (ClipMode mode : {ClipMode::LetClip, ClipMode::LimitPeaks, ClipMode::LowerBoost}) {
        SCOPED_TRACE(int(mode));
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        rows = VectorRows();
        rows.add(quiet);
        rows.add(loud);
        boost("mp3", 250);
        options.clipModeIndex = int(mode);
        options.losslessMp3Boost = true;
        run();
        // 250 % is 5 steps (+7.5 dB); the quiet file takes them all.
        EXPECT_EQ(rows.rows[0].status, RowStatus::completedLossless(5 * kMp3GainStepDb));
        const RowStatus loudStatus = rows.rows[1].status;
        if (mode == ClipMode::LetClip) {
            EXPECT_EQ(loudStatus, RowStatus::completedLossless(5 * kMp3GainStepDb));
        } else {
            // Peaks at about -2 dBFS: no whole step keeps it under -1 dBFS.
            EXPECT_TRUE(loudStatus == RowStatus::completedAlreadyLoudest() ||
                        loudStatus.completion() == RowStatus::Completion::LosslessPart)
                << loudStatus.text().toStdString();
            EXPECT_LE(Measure(out + "/loud.mp3").samplePeakDb, -1.0);
        }
        // Never re-encoded: the same frames, as many bytes of them; only the
        // tags gain the change's undo record.
        const auto audioBytes = [](const QString& path) -> qsizetype {
            const std::optional<Mp3Layout> layout = ReadMp3Layout(ReadFileBytes(path));
            return layout ? layout->audioEnd - layout->audioBegin : -1;
        };
        for (const char* name : {"quiet.mp3", "loud.mp3"}) {
            EXPECT_EQ(audioBytes(out + "/" + name), audioBytes(in + "/" + name)) << name;
            EXPECT_GT(audioBytes(out + "/" + name), 0) << name;
        }
        const double gained = Measure(out + "/quiet.mp3").meanDb - Measure(quiet).meanDb;
        EXPECT_NEAR(gained, 5 * kMp3GainStepDb, 0.3);
    }
}

// The edit's one check of the changed bytes stands between them and the
// output: a copy whose frames would read differently is never placed, the
// hidden partial goes, the source is untouched, and the next file is changed.
TEST_F(Louder, LosslessNeverPlacesACopyWhoseFramesWouldReadDifferently) {
    const QByteArray shifty = FramesAGainStepWouldShift();
    const QString source = in + "/shifty.mp3";
    ASSERT_TRUE(WriteTestFile(source, shifty));
    const QString quietWav = s_src + "/lossless-next.wav";
    Make({"-i", s_speech, "-af", "volume=-14dB", "-ar", "44100", "-c:a", "pcm_s16le", quietWav});
    const QString next = LameV2(quietWav, in + "/next.mp3");
    rows.add(source);
    rows.add(next);
    boost("mp3", 150); // two steps; the shifty file has room for one
    options.clipModeIndex = int(ClipMode::LetClip);
    options.losslessMp3Boost = true;
    run();
    EXPECT_EQ(rows.rows[0].status, RowStatus::failed(RowStatus::Failure::CannotConvert));
    EXPECT_TRUE(rows.rows[0].outputPath.isEmpty());
    EXPECT_EQ(rows.rows[1].status, RowStatus::completedLossless(2 * kMp3GainStepDb));
    EXPECT_EQ(Entries(out).join(", ").toStdString(), "next.mp3");
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == shifty);
}

// ---- The bitrate follows the source ----

TEST_F(Louder, BitrateFollowsTheSourceUnlessChosen) {
    const QString stereo = s_src + "/stereo.wav";
    Make({"-i", s_music, "-t", "3", "-c:a", "pcm_s16le", stereo});
    const QString mp3At320 = s_src + "/320.mp3";
    Make({"-i", stereo, "-c:a", "libmp3lame", "-b:a", "320k", mp3At320});
    const QString aacAt96 = s_src + "/96.m4a";
    Make({"-i", stereo, "-c:a", "aac", "-b:a", "96k", aacAt96});
    const QString voiceAt64 = s_src + "/voice-64.mp3";
    Make({"-i", s_speech, "-ar", "22050", "-ac", "1", "-c:a", "libmp3lame", "-b:a", "64k",
          voiceAt64});

    const struct {
        QString source;
        const char* format;
        int atLeast;
        int atMost;
    } cases[] = {
        // ffprobe's figure for an MP3 counts the frame headers too: +1 %.
        {mp3At320, "mp3", 320, 324},
        {aacAt96, "m4a", 96, 130},
        {voiceAt64, "mp3", 64, 82},
        {stereo, "mp3", 128, 130},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        rows = VectorRows();
        rows.add(c.source);
        boost(c.format, 100);
        options.changeVolume = false;
        run();
        ASSERT_TRUE(rows.rows[0].status.isCompleted());
        const int kbps = StreamBitrateKbps(only(c.format));
        EXPECT_GE(kbps, c.atLeast);
        EXPECT_LE(kbps, c.atMost);
    }

    // A ticked box forces its value.
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    rows = VectorRows();
    rows.add(mp3At320);
    boost("mp3", 100);
    options.changeVolume = false;
    options.changeBitrate = true;
    options.bitrateIndex = 3; // 96 kbit/s
    run();
    EXPECT_NEAR(StreamBitrateKbps(only("mp3")), 96, 2);
}

} // namespace
