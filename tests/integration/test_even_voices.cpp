// "Even out voices" through whole runs, judged on the decoded outputs: a
// recording whose middle is a far speaker comes out with its loud and quiet
// passages close together, its pauses not pumped up, at its loudness target
// without a full-scale sample; an already even voice keeps its evenness.

#include "BatchFixture.h"
#include "Referee.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace {

// ebur128's short-term loudness (3 s windows, every 100 ms) from the first
// whole window on, as the integrated loudness and the list of values.
struct ShortTerm {
    double integrated = NAN;
    std::vector<double> values;
};

ShortTerm ReadShortTerm(const QString& path) {
    QString log;
    RunTool(GetEncoderPath(), {"-hide_banner", "-nostdin", "-nostats", "-i", path, "-af",
                               "ebur128=framelog=info:dualmono=true", "-f", "null", "-"},
            &log);
    ShortTerm result;
    static const QRegularExpression frame(
        QStringLiteral("t:\\s*([\\d.]+)\\s+TARGET.*?S:\\s*(-?[\\d.]+)"));
    for (QRegularExpressionMatchIterator it = frame.globalMatch(log); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(1).toDouble() >= 3.0)
            result.values.push_back(m.captured(2).toDouble());
    }
    result.integrated = LastNumber(log.mid(log.lastIndexOf("Summary:")), "I:\\s*(\\S+) LUFS");
    return result;
}

// How far the loud and the quiet speech lie apart: the 10th to the 95th
// percentile of the short-term loudness, windows of pause (more than 25 LU
// under the integrated loudness, or under -60 LUFS) left out.
double Spread(const QString& path) {
    const ShortTerm s = ReadShortTerm(path);
    std::vector<double> kept;
    for (double v : s.values)
        if (v >= s.integrated - 25 && v >= -60)
            kept.push_back(v);
    if (kept.size() < 2)
        return NAN;
    std::sort(kept.begin(), kept.end());
    const auto at = [&kept](double p) { return kept[size_t(std::lround(p * (kept.size() - 1)))]; };
    return at(0.95) - at(0.10);
}

// The mean level of the quietest tenth of 400 ms blocks, in dBFS: the pauses.
double PauseLevelDb(const QString& path) {
    const QString raw = path + ".pause.s16";
    if (RunTool(GetEncoderPath(), {"-hide_banner", "-nostdin", "-y", "-i", path, "-ac", "1", "-ar",
                                   "16000", "-f", "s16le", raw}) != 0)
        return NAN;
    QFile file(raw);
    if (!file.open(QIODevice::ReadOnly))
        return NAN;
    const QByteArray bytes = file.readAll();
    file.remove();
    const auto* samples = reinterpret_cast<const qint16*>(bytes.constData());
    const qsizetype count = bytes.size() / 2;
    constexpr int kBlock = 6400;
    std::vector<double> powers;
    for (qsizetype start = 0; start + kBlock <= count; start += kBlock) {
        double sum = 0;
        for (int i = 0; i < kBlock; ++i)
            sum += double(samples[start + i]) * samples[start + i];
        powers.push_back(sum / kBlock / (32768.0 * 32768.0));
    }
    if (powers.empty())
        return NAN;
    std::sort(powers.begin(), powers.end());
    const size_t quiet = std::max<size_t>(1, powers.size() / 10);
    double sum = 0;
    for (size_t i = 0; i < quiet; ++i)
        sum += powers[i];
    return 10 * std::log10(std::max(sum / quiet, 1e-12));
}

class EvenVoices : public BatchTest<> {
protected:
    static void SetUpTestSuite() {
        s_src = MakeTestFolder("voices-sources");
        // Real speech, seven times over (38.5 s), with a room's steady noise
        // at about -60 dBFS under it; in the far version the voice drops by
        // 20 dB from 8 s to 30 s while the room stays as loud.
        const QString speech = QStringLiteral(LOUDMILL_SPEECH_FILE);
        const QString noise = "anoisesrc=color=pink:amplitude=0.002:seed=3:r=16000";
        for (const bool far : {false, true}) {
            const QString voice = far ? "volume=enable='between(t,8,30)':volume=0.1" : "anull";
            Make({"-stream_loop", "6", "-i", speech, "-f", "lavfi", "-i", noise, "-filter_complex",
                  "[0:a]" + voice + "[v];[v][1:a]amix=inputs=2:duration=first:normalize=0",
                  "-c:a", "pcm_s16le", s_src + (far ? "/far.wav" : "/even.wav")});
        }
    }

    // One file at the target with voices evened (or not), as MP3; the
    // output's path, empty when the row did not complete.
    QString convert(const QString& source, bool even, const QString& name) {
        const QString folder = out + "/" + name;
        QDir().mkpath(folder);
        options.outputFolder = folder + "/";
        rows = VectorRows();
        rows.add(source);
        options.formatIndex = FormatIndex("mp3");
        options.changeVolume = true;
        options.volumeIndex = LoudnessIndex(-16);
        options.changeBitrate = false;
        options.changeSampleRate = false;
        options.losslessMp3Boost = false;
        options.evenVoices = even;
        run();
        if (!rows.rows[0].status.isCompleted())
            return QString();
        return folder + "/" + QFileInfo(source).completeBaseName() + ".mp3";
    }

    static QString s_src;
};
QString EvenVoices::s_src;

// The far speaker comes up to the near one: the spread shrinks from about
// 20 LU to 6 or less, where one gain to the target leaves it as it was. The
// pauses rise no more than 6 dB beyond what that one gain gives every
// sample, no decoded sample reaches full scale, and the target is met at
// the first encode: the analysis measured the levelled audio.
TEST_F(EvenVoices, FarSpeakerComesUpWithoutPumpingThePauses) {
    const QString source = s_src + "/far.wav";
    const double sourceSpread = Spread(source);
    ASSERT_GE(sourceSpread, 15.0);

    const QString plain = convert(source, false, "plain");
    ASSERT_FALSE(plain.isEmpty()) << rows.rows[0].status.text().toStdString();
    EXPECT_NEAR(Spread(plain), sourceSpread, 1.5);

    const QString evened = convert(source, true, "even");
    ASSERT_FALSE(evened.isEmpty()) << rows.rows[0].status.text().toStdString();
    const RowStatus status = rows.rows[0].status;
    EXPECT_EQ(status.completion(), RowStatus::Completion::VoicesToLoudness);
    EXPECT_EQ(status.text(), QString::fromUtf8("Completed! (voices evened, \u221216 LUFS)"));
    const QString log = rows.rows[0].log;
    EXPECT_TRUE(log.contains("dynaudnorm")) << log.toStdString();
    EXPECT_EQ(log.count("encoding again"), 0) << log.toStdString();

    EXPECT_LE(Spread(evened), 6.0);
    EXPECT_LE(PauseLevelDb(evened) - PauseLevelDb(plain), 6.0);
    const Measured m = Measure(evened);
    EXPECT_NEAR(m.lufs, -16.0, 0.5);
    EXPECT_LE(m.truePeakDb, -1.0);
    EXPECT_EQ(m.fullScale, 0);
}

// An even voice is left about as even as it was, at the same target.
TEST_F(EvenVoices, AnEvenVoiceKeepsItsEvenness) {
    const QString source = s_src + "/even.wav";
    const QString evened = convert(source, true, "even");
    ASSERT_FALSE(evened.isEmpty()) << rows.rows[0].status.text().toStdString();
    EXPECT_NEAR(Spread(evened), Spread(source), 1.0);
    EXPECT_NEAR(Measure(evened).lufs, -16.0, 0.5);
}

} // namespace
