// The level rules held against real recordings, through the run: a loud
// electronic master, orchestral music and two voices (5 s of each, cut from
// Debian packages by real-excerpts.sh and kept in the build folder), in each
// output format, boosted 250 % with "Limit the peaks", kept at 100 % with
// "Lower the boost", and brought to -16 LUFS. FFmpeg decodes every output and
// is the referee:
//   - no decoded sample at full scale;
//   - a lossy boost's true peak at or under -0.5 dBTP;
//   - a boost never quieter than its source unless its row says that only the
//     peaks were lowered;
//   - the row's figure within 0.2 dB of what the referee measures.
// One ctest entry per format and group (music, speech), so they share the
// cores.

#include "BatchFixture.h"
#include "Referee.h"

#include <QDir>
#include <QProcess>

#include <cstdio>

namespace {

const char* const kFormats[] = {"mp3", "ogg", "opus", "m4a", "wav"};
// Two groups, each its own ctest entry per format.
const char* const kGroups[] = {"music", "speech"};
const char* const kExcerpts[2][2] = {{"mu_electro", "mu_castle"}, {"sp_it_menardi", "sp_fr_armelle"}};

enum class Mode { Limit250, Lower100, Lufs16 };

const char* ModeName(Mode mode) {
    switch (mode) {
    case Mode::Limit250:
        return "250 % limited";
    case Mode::Lower100:
        return "lower the boost, 100 %";
    case Mode::Lufs16:
        return "-16 LUFS";
    }
    return "";
}

class RealRecordings : public BatchTest<>, public ::testing::WithParamInterface<int> {
protected:
    // The excerpts, cut once into the build folder. A fetch that fails is a
    // failure: only a machine whose apt knows none of the packages skips.
    static void SetUpTestSuite() {
        QProcess cut;
        cut.setProcessChannelMode(QProcess::MergedChannels);
        cut.start(LOUDMILL_REAL_EXCERPTS_SCRIPT, {LOUDMILL_REAL_EXCERPTS_DIR});
        cut.waitForFinished(-1);
        s_log = QString::fromLocal8Bit(cut.readAll());
        s_exit = cut.exitStatus() == QProcess::NormalExit ? cut.exitCode() : -1;
    }

    void SetUp() override {
        BatchTest<>::SetUp();
        if (s_exit == 77)
            GTEST_SKIP() << "no real recordings here: " << s_log.toStdString();
        ASSERT_EQ(s_exit, 0) << "the real excerpts could not be made:\n" << s_log.toStdString();
    }

    void choose(const char* format, Mode mode) {
        options.outputFolder = out + "/";
        options.formatIndex = FormatIndex(format);
        options.changeBitrate = false;
        options.changeSampleRate = false;
        options.changeVolume = true;
        options.losslessMp3Boost = false;
        switch (mode) {
        case Mode::Limit250:
            options.volumeIndex = VolumeIndex(250);
            options.clipModeIndex = int(ClipMode::LimitPeaks);
            break;
        case Mode::Lower100:
            options.volumeIndex = VolumeIndex(100);
            options.clipModeIndex = int(ClipMode::LowerBoost);
            break;
        case Mode::Lufs16:
            options.volumeIndex = LoudnessIndex(-16);
            options.clipModeIndex = int(ClipMode::LimitPeaks);
            break;
        }
    }

    static QString s_log;
    static int s_exit;
};
QString RealRecordings::s_log;
int RealRecordings::s_exit = -1;

TEST_P(RealRecordings, RowsSayWhatTheListenerGets) {
    const char* format = kFormats[GetParam() / 2];
    const bool lossy = QLatin1String(format) != QLatin1String("wav");
    for (const char* excerpt : kExcerpts[GetParam() % 2]) {
        const QString source = QString(LOUDMILL_REAL_EXCERPTS_DIR) + "/" + excerpt + ".wav";
        const Measured before = Measure(source);
        for (Mode mode : {Mode::Limit250, Mode::Lower100, Mode::Lufs16}) {
            SCOPED_TRACE(QString("%1 in %2, %3").arg(excerpt, format, ModeName(mode)).toStdString());
            QDir(out).removeRecursively();
            QDir().mkpath(out);
            rows = VectorRows();
            rows.add(linkIn(source, QString(excerpt) + ".wav"));
            choose(format, mode);
            run();
            const RowStatus& status = rows.rows[0].status;
            ASSERT_TRUE(status.isCompleted()) << status.text().toStdString();
            const QStringList outputs = QDir(out).entryList(QDir::Files);
            ASSERT_EQ(outputs.size(), 1);
            const Measured after = Measure(out + "/" + outputs.first());
            const double levelChange = after.meanDb - before.meanDb;
            const double loudnessChange = after.lufs - before.lufs;
            std::printf("%-14s %-5s %-24s level %+6.2f dB, loudness %+6.2f LU, true peak %+5.1f "
                        "dBTP, row: %s\n",
                        excerpt, format, ModeName(mode), levelChange, loudnessChange,
                        after.truePeakDb, qPrintable(status.text()));

            EXPECT_EQ(after.fullScale, 0) << "decoded peak " << after.samplePeakDb;
            if (lossy && mode != Mode::Lufs16)
                EXPECT_LE(after.truePeakDb, -0.5);
            const RowStatus::Completion said = status.completion();
            if (mode == Mode::Limit250 && loudnessChange < -0.1)
                EXPECT_EQ(said, RowStatus::Completion::PeaksLowered)
                    << "quieter by " << -loudnessChange << " LU, and the row reads "
                    << status.text().toStdString();
            if (said == RowStatus::Completion::Raised || said == RowStatus::Completion::PeaksLowered)
                EXPECT_NEAR(status.gainDb(), levelChange, 0.2) << status.text().toStdString();
            if (said == RowStatus::Completion::ToLoudness ||
                said == RowStatus::Completion::MissedTarget)
                EXPECT_NEAR(status.gainDb(), loudnessChange, 0.2) << status.text().toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, RealRecordings,
                         ::testing::Range(0, int(std::size(kFormats)) * 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return QString(kFormats[info.param / 2]).toUpper().toStdString() +
                                    "_" + kGroups[info.param % 2];
                         });

} // namespace
