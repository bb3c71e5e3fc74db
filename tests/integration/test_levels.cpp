// Level decisions through whole runs, judged on the decoded outputs: every
// format's limiter ceiling with the decode check against the hardest burst,
// and loudness targets from the sources the speech and music tests leave out.

#include "BatchFixture.h"
#include "Referee.h"

#include "engine/ffmpeg/CodecFacts.h"

#include <QFile>
#include <optional>

namespace {

// Decoded to 16 bits as a player would: how many samples sit at full scale.
qint64 FullScaleSamples(const QString& path) {
    const QString raw = path + ".s16";
    if (RunTool(GetEncoderPath(), {"-hide_banner", "-nostdin", "-y", "-i", path, "-vn", "-f",
                                   "s16le", "-acodec", "pcm_s16le", raw}) != 0)
        return -1;
    QFile file(raw);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    file.remove();
    const auto* samples = reinterpret_cast<const qint16*>(bytes.constData());
    qint64 count = 0;
    for (qsizetype i = 0; i < bytes.size() / 2; ++i)
        count += samples[i] == 32767 || samples[i] == -32768;
    return bytes.isEmpty() ? -1 : count;
}

int SampleRate(const QString& path) {
    QString out;
    RunTool("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries",
                        "stream=sample_rate", "-of", "csv=p=0", path},
            &out);
    return out.trimmed().toInt();
}

class Levels : public BatchTest<> {
protected:
    static void SetUpTestSuite() {
        s_src = MakeTestFolder("levels-sources");
        // The harshest case for a limiter before a lossy encoder: white noise
        // near full scale starting abruptly, a long stretch and a short burst.
        Make({"-f", "lavfi", "-i",
              "aevalsrc=if(between(t\\,0.5\\,2)+between(t\\,2.5\\,2.6)\\,0.95*(2*random(0)-1)\\,0)|"
              "if(between(t\\,0.5\\,2)+between(t\\,2.5\\,2.6)\\,0.95*(2*random(1)-1)\\,0):"
              "s=44100:d=3",
              s_src + "/burst.wav"});
        // A quiet recording: a tone at -40 dBFS rising to -30.5 dBFS every
        // other second, so it also has a loudness range.
        Make({"-f", "lavfi", "-i",
              "aevalsrc=0.01*sin(2*PI*440*t)*(1+2*gt(mod(t\\,2)\\,1))|"
              "0.01*sin(2*PI*440*t)*(1+2*gt(mod(t\\,2)\\,1)):s=44100:d=6",
              s_src + "/quiet.wav"});
        Make({"-i", s_src + "/quiet.wav", "-c:a", "libmp3lame", s_src + "/quiet.mp3"});
        // A float file whose peaks pass full scale by 6 dB.
        Make({"-f", "lavfi", "-i", "aevalsrc=2*sin(2*PI*440*t):s=48000:d=4", "-c:a", "pcm_f32le",
              s_src + "/over.wav"});
        Make({"-f", "lavfi", "-i", "aevalsrc=0.05*sin(2*PI*440*t):s=96000:d=4",
              s_src + "/high.flac"});
        Make({"-f", "lavfi", "-i", "anullsrc=r=44100:cl=stereo", "-t", "4",
              s_src + "/silence.wav"});
    }

    // One file through a run of its own into a fresh output folder; the
    // output's path, empty when the row did not complete.
    QString convert(const QString& source, const char* extension) {
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        rows = VectorRows();
        rows.add(source);
        options.formatIndex = FormatIndex(extension);
        options.changeVolume = true;
        options.clipModeIndex = int(ClipMode::LimitPeaks);
        options.changeBitrate = false;
        options.losslessMp3Boost = false;
        run();
        if (!rows.rows[0].status.isCompleted())
            return QString();
        return out + "/" + QFileInfo(source).completeBaseName() + "." + extension;
    }

    static QString s_src;
};
QString Levels::s_src;

// Every format's limiter ceiling with the decode check as the run chains
// them: the hardest burst at the top of the volume list (noise, far harder
// than the real recordings the ceilings were measured on) decodes without a
// single full-scale sample after at most two re-encodes of each plan; the lossless formats
// sit at their -1.2 dBFS ceiling at once.
TEST_F(Levels, EveryFormatsCeilingHoldsABurstAt650) {
    // The burst needs more than a -1 dBFS limiter: one before MP3 clips it.
    const QString plain = s_src + "/burst-1db.mp3";
    Make({"-i", s_src + "/burst.wav", "-af",
          "volume=6.5,alimiter=limit=0.891251:attack=17:release=100:level=false:latency=1",
          "-c:a", "libmp3lame", plain});
    EXPECT_GT(FullScaleSamples(plain), 100) << "-1 dBFS is not enough for a lossy format";

    options.volumeIndex = VolumeIndex(650);
    options.changeSampleRate = false;
    for (const FormatItem& format : FormatList()) {
        SCOPED_TRACE(format.extension);
        const QString output = convert(s_src + "/burst.wav", format.extension);
        ASSERT_FALSE(output.isEmpty()) << rows.rows[0].status.text().toStdString();
        // A burst this dense comes out under its own level through a lossy
        // ceiling: it is encoded again with its level kept, and that plan
        // has its own two re-encodes at most.
        EXPECT_LE(rows.rows[0].log.count("encoding again ("), 2) << rows.rows[0].log.toStdString();
        EXPECT_LE(rows.rows[0].log.count("encoding again at gain"), 1);
        EXPECT_EQ(FullScaleSamples(output), 0);
        if (IsLosslessFormat(format)) {
            EXPECT_EQ(rows.rows[0].log.count("encoding again"), 0);
            // Oversampled: the samples stay under the true-peak ceiling.
            const double peak = Measure(output).samplePeakDb;
            EXPECT_LE(peak, -1.15);
            EXPECT_GE(peak, -2.5);
        }
    }
}

// A loudness target from sources the speech and music tests leave out: a
// 96 kHz FLAC, a float WAV whose peaks pass full scale, an MP3, silence.
// The output keeps the rate a plain boost gives it (MP3 holds no 96 kHz: the
// encoder picks 48 kHz itself), a chosen rate wins, and each lands within
// 0.5 LU of the target with its true peak at or under -1 dBTP; silence is
// left at its level.
TEST_F(Levels, LoudnessTargetsFromEveryKindOfSource) {
    const struct {
        const char* source;
        const char* format;
        int targetLufs;
        std::optional<int> chosenRateIndex; // into the rate list
        int rateHz;
    } cases[] = {
        {"high.flac", "mp3", -16, std::nullopt, 48000},
        {"high.flac", "wav", -23, std::nullopt, 96000},
        {"over.wav", "mp3", -16, std::nullopt, 48000},
        {"quiet.mp3", "wav", -23, std::nullopt, 44100},
        {"quiet.wav", "mp3", -16, 0, 32000},
        {"silence.wav", "mp3", -16, std::nullopt, 44100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1 -> %2 at %3 LUFS").arg(c.source, c.format).arg(c.targetLufs)
                         .toStdString());
        options.volumeIndex = LoudnessIndex(c.targetLufs);
        options.changeSampleRate = c.chosenRateIndex.has_value();
        options.sampleRateIndex = c.chosenRateIndex.value_or(0);
        const QString output = convert(s_src + "/" + c.source, c.format);
        ASSERT_FALSE(output.isEmpty()) << rows.rows[0].status.text().toStdString();
        EXPECT_EQ(SampleRate(output), c.rateHz);
        const RowStatus status = rows.rows[0].status;
        if (QLatin1String(c.source) == QLatin1String("silence.wav")) {
            EXPECT_EQ(status, RowStatus::completedSilent());
            continue;
        }
        ASSERT_EQ(status.completion(), RowStatus::Completion::ToLoudness)
            << status.text().toStdString();
        EXPECT_EQ(status.targetLufs(), c.targetLufs);
        const Measured m = Measure(output);
        EXPECT_NEAR(m.lufs, c.targetLufs, 0.5);
        EXPECT_LE(m.truePeakDb, -1.0);
    }
}

} // namespace
