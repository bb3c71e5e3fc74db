// Whole conversion runs with the real encoder: outputs, levels, truthful
// error rows, Stop and close, in-place replacement, hostile names, and the
// program itself being killed mid-file.

#include "BatchFixture.h"
#include "ProcessList.h"
#include "QStringPrinter.h"
#include "TestEnvironment.h"
#include "engine/ffmpeg/EncoderPaths.h"
#include "settings/Options.h"
#include "platform/Folders.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>
#include <cmath>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

void WriteBytes(const QString& path, const QByteArray& bytes) {
    ASSERT_TRUE(WriteTestFile(path, bytes));
}

QByteArray RandomBytes(int size) {
    QByteArray bytes(size, '\0');
    QRandomGenerator gen(42);
    for (char& c : bytes)
        c = char(gen.generate() & 0xff);
    return bytes;
}

} // namespace

class BatchRunTest : public BatchTest<> {
protected:
    static QString s_tone; // 3 s stereo 44.1 kHz WAV
    // Long enough to be stopped in the middle; 100 MB, so tests link it in
    // rather than copy it, and only tests that never write it use it.
    static QString s_longWav;
    static double s_toneLevel; // its mean volume

    static void SetUpTestSuite() {
        const QString media = MakeTestFolder("media");
        s_tone = media + "/tone.wav";
        ASSERT_TRUE(MakeTone(s_tone, 3.0));
        s_toneLevel = MeanVolumeDb(s_tone);
        s_longWav = media + "/long.wav";
        ASSERT_TRUE(MakeTone(s_longWav, 600.0));
    }
};

QString BatchRunTest::s_tone;
QString BatchRunTest::s_longWav;
double BatchRunTest::s_toneLevel = 0;

TEST_F(BatchRunTest, EveryFormatComesOutLouderByTheChosenFactor) {
    ASSERT_FALSE(std::isnan(s_toneLevel));
    rows.add(copyIn(s_tone, "tone.wav"));
    const double expectedGain = 20 * std::log10(2.5);
    const int formats = int(FormatList().size());
    // The second run of each format writes over the first one's output.
    options.ifOutputExistsIndex = int(ExistingOutput::Replace);
    for (int format = 0; format < formats; ++format) {
        const QString extension = QString::fromLatin1(FormatList()[size_t(format)].extension);
        SCOPED_TRACE(extension.toStdString());
        options.formatIndex = format;
        const QString output = out + "/tone." + extension;
        // Lossy encoders shift the level a little by themselves: compare
        // 250 % with the same format at 100 %.
        options.volumeIndex = 0; // 100%
        run();
        ASSERT_EQ(statuses()[0], kCompleted);
        const double unchanged = MeanVolumeDb(output);
        ASSERT_FALSE(std::isnan(unchanged)) << "output does not decode";
        EXPECT_NEAR(unchanged, s_toneLevel, 0.5);

        options.volumeIndex = 3; // 250%
        run();
        ASSERT_EQ(statuses()[0], kCompleted);
        EXPECT_NEAR(MeanVolumeDb(output) - unchanged, expectedGain, 0.3);
        EXPECT_EQ(view.position, 0);
    }
    EXPECT_EQ(Entries(out).size(), formats) << Entries(out).join(", ").toStdString();
    EXPECT_GE(view.maximumsSet, formats);
}

TEST_F(BatchRunTest, BitrateAndSamplingFrequencyReachTheOutput) {
    rows.add(copyIn(s_tone, "tone.wav"));
    options.changeBitrate = true;
    options.bitrateIndex = 7; // 192 Kbit/s
    options.changeSampleRate = true;
    options.sampleRateIndex = 0; // 32 kHz
    run();
    ASSERT_EQ(statuses()[0], kCompleted);
    QString probe;
    ASSERT_EQ(RunTool("ffprobe",
                      {"-v", "error", "-show_entries", "stream=sample_rate,bit_rate", "-of",
                       "default=nw=1", out + "/tone.mp3"},
                      &probe),
              0);
    EXPECT_TRUE(probe.contains("sample_rate=32000")) << probe.toStdString();
    EXPECT_TRUE(probe.contains("bit_rate=192000")) << probe.toStdString();
}

TEST_F(BatchRunTest, FailedFilesGetTruthfulStatusesAndLeaveNoOutput) {
    const QString missing = copyIn(s_tone, "gone.wav");
    const QString empty = in + "/empty.mp3";
    WriteBytes(empty, {});
    const QString noise = in + "/noise.mp3";
    WriteBytes(noise, RandomBytes(120 * 1024));
    const QString text = in + "/text.wav";
    WriteBytes(text, QByteArray("This is not audio at all.\n").repeated(200));
    const QString good = copyIn(s_tone, "good.wav");
    for (const QString& p : {missing, empty, noise, text, good})
        rows.add(p);
    QFile::remove(missing);
    const QByteArray noiseHash = Sha1Of(noise);

    run();

    EXPECT_EQ(statuses(),
              std::vector<RowStatus>({kNotFound, RowStatus::error("Invalid argument"),
                                      RowStatus::error("DURATION_UNKNOWN"),
                                      RowStatus::error("Invalid data found when processing input"),
                                      kCompleted}));
    EXPECT_EQ(Entries(out), QStringList{"good.mp3"});
    EXPECT_EQ(Sha1Of(noise), noiseHash);
    EXPECT_EQ(view.states, (std::vector<RunState>{RunState::Running, RunState::Idle}));
}

TEST_F(BatchRunTest, AnEncoderThatDiesIsAFailureNotACompletedFile) {
    rows.add(linkIn(s_longWav, "long.wav"));
    // Something else ends the encoder mid-file (the system, another program):
    // what it wrote so far must not pass for a finished output.
    QTimer killer;
    QObject::connect(&killer, &QTimer::timeout, [&] {
        if (view.position > 0)
            for (const auto& p : ListProcesses())
                if (p.executable == GetEncoderPath() && StartedByThisTest(p.pid))
                    ::kill(p.pid, SIGKILL);
    });
    killer.start(50);
    run();
    // Said as what it was: the encoder was ended, not a fault of the file.
    EXPECT_EQ(rows.rows[0].status, RowStatus::error("ENCODER_KILLED"));
    EXPECT_TRUE(Entries(out).isEmpty()) << Entries(out).join(", ").toStdString();
}

TEST_F(BatchRunTest, StopEndsTheCurrentFileAndLeavesLaterRowsAlone) {
    rows.add(linkIn(s_longWav, "long.wav"));
    rows.add(copyIn(s_tone, "after.wav"));
    options.shutdownWhenDone = true;
    options.playSoundWhenDone = true;
    view.onPosition = [&](int seconds) {
        if (seconds > 0 && current && !current->stopRequested())
            current->stop();
    };
    run();
    EXPECT_EQ(statuses(), std::vector<RowStatus>({kStopped, kReady}));
    EXPECT_TRUE(Entries(out).isEmpty()) << Entries(out).join(", ").toStdString();
    EXPECT_EQ(view.states,
              (std::vector<RunState>{RunState::Running, RunState::Stopping, RunState::Idle}));
    EXPECT_FALSE(EncoderRunning());
    // The end-of-run actions still run, the power-off first.
    ASSERT_FALSE(ends.calls.isEmpty());
    EXPECT_EQ(ends.calls.first(), "shutdown");
}

TEST_F(BatchRunTest, CloseEndsTheRunAndStillRunsTheEndActions) {
    rows.add(linkIn(s_longWav, "long.wav"));
    rows.add(copyIn(s_tone, "after.wav"));
    options.shutdownWhenDone = true;
    // What the main window's close command does.
    QTimer::singleShot(600, [this] {
        if (current)
            current->close();
    });
    run();
    EXPECT_EQ(rows.rows[0].status, kStopped);
    EXPECT_EQ(rows.rows[1].status, kReady);
    EXPECT_TRUE(Entries(out).isEmpty()) << Entries(out).join(", ").toStdString();
    EXPECT_EQ(ends.calls, QStringList{"shutdown"});
    EXPECT_FALSE(EncoderRunning());
}

TEST_F(BatchRunTest, EndActionsFollowTheOptions) {
    rows.add(copyIn(s_tone, "tone.wav"));
    run();
    EXPECT_TRUE(ends.calls.isEmpty());
    options.shutdownWhenDone = true;
    options.playSoundWhenDone = true;
    run();
    QStringList expected{"shutdown"};
    if (QFile::exists(GetAppFolder() + "sound/music-box-big-daddy.wav"))
        expected << "sound:music-box-big-daddy.wav";
    EXPECT_EQ(ends.calls, expected);
}

TEST_F(BatchRunTest, StartRefusesAnEmptyListAndAMissingOutputFolder) {
    run();
    EXPECT_EQ(view.warnings, QStringList{"There are no files to convert!"});
    rows.add(copyIn(s_tone, "tone.wav"));
    options.outputFolder = out + "/does-not-exist/";
    options.sameFolderAsSource = true; // the folder is checked even so
    run();
    EXPECT_EQ(view.warnings, QStringList({"There are no files to convert!",
                                          "The destination folder does not exist!"}));
    EXPECT_TRUE(view.states.empty());
    EXPECT_EQ(rows.rows[0].status, kReady);
}

TEST_F(BatchRunTest, OutputOntoTheSourceReplacesItOnlyWhenComplete) {
    // Music kept in the output folder: the output path names the source
    // itself, and the user chose to replace existing files.
    const QString mp3 = in + "/song.mp3";
    ASSERT_TRUE(MakeTone(mp3, 3.0));
    const double before = MeanVolumeDb(mp3);
    const QString bad = in + "/bad.mp3";
    WriteBytes(bad, RandomBytes(120 * 1024));
    const QByteArray badHash = Sha1Of(bad);
    rows.add(mp3);
    rows.add(bad);
    options.ifOutputExistsIndex = int(ExistingOutput::Replace);
    options.outputFolder = in; // no trailing delimiter: still the same folder
    run();
    EXPECT_EQ(statuses(),
              std::vector<RowStatus>({kCompleted, RowStatus::error("DURATION_UNKNOWN")}));
    EXPECT_NEAR(MeanVolumeDb(mp3) - before, 20 * std::log10(2.5), 0.5);
    EXPECT_EQ(Sha1Of(bad), badHash);
    EXPECT_EQ(Entries(in), QStringList({"bad.mp3", "song.mp3"}));
    // The private copies are gone.
    EXPECT_FALSE(QFile::exists(GetTempFolder() + "song.mp3"));
    EXPECT_FALSE(QFile::exists(GetTempFolder() + "bad.mp3"));

    // The same through the "same folder as the source" option.
    options.outputFolder = out;
    options.sameFolderAsSource = true;
    rows.rows.pop_back();
    const double once = MeanVolumeDb(mp3);
    run();
    EXPECT_EQ(statuses(), std::vector<RowStatus>{kCompleted});
    EXPECT_GT(MeanVolumeDb(mp3), once + 3);
    EXPECT_TRUE(Entries(out).isEmpty());
}

TEST_F(BatchRunTest, HostileNamesConvertAndRunNothingElse) {
    const QStringList names{
        "a \"b\" $(touch sentinel1); c \xC3\xBC.wav",
        "`touch sentinel2` & | > < * ? ' ;.wav",
        "-leading dash.wav",
        "new\nline.wav",
        "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7.wav",
        QString(246, QChar('n')) + ".wav",
    };
    for (const QString& n : names)
        rows.add(copyIn(s_tone, n));
    run();
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(statuses()[size_t(i)], kCompleted) << names[i].toStdString();
    for (const QString& folder : {in, out, GetEncoderFolder(), QDir::currentPath(), TestHome()})
        for (const char* sentinel : {"sentinel1", "sentinel2"})
            EXPECT_FALSE(QFile::exists(folder + "/" + sentinel)) << folder.toStdString();
    EXPECT_EQ(Entries(out).size(), names.size());
}

TEST_F(BatchRunTest, NameTemplateIsFilledOncePerFile) {
    rows.add(copyIn(s_tone, "song.wav"));
    rows.add(copyIn(s_tone, "%DATE%.wav"));
    options.nameTemplate = "%filename%-%Date%";
    // Year, month, day, whatever the system's or the interface's language.
    const QString date = QDate::currentDate().toString("yyyy-MM-dd");
    run();
    EXPECT_EQ(statuses(), std::vector<RowStatus>({kCompleted, kCompleted}));
    EXPECT_TRUE(QFile::exists(out + "/song-" + date + ".mp3"))
        << Entries(out).join(", ").toStdString();
    EXPECT_TRUE(QFile::exists(out + "/%DATE%-" + date + ".mp3"))
        << Entries(out).join(", ").toStdString();

    // A second Start converts every row again, completed ones included.
    rows.rows[0].status = kCompleted;
    QFile::remove(out + "/song-" + date + ".mp3");
    run();
    EXPECT_TRUE(QFile::exists(out + "/song-" + date + ".mp3"));
}

TEST_F(BatchRunTest, KillingTheProgramMidFileLosesNothing) {
    const QString source = linkIn(s_longWav, "long.wav");
    const QByteArray hash = Sha1Of(source);
    QProcess driver;
    driver.start(GetAppFolder() + "batch_driver", {out, "0", "3", source});
    ASSERT_TRUE(driver.waitForStarted());
    // Wait until the encoder is writing, then kill the program outright.
    bool writing = false;
    for (int i = 0; i < 200 && !writing; ++i) {
        driver.waitForReadyRead(50);
        for (const QString& e : Entries(out))
            if (e.startsWith('.') && QFileInfo(out + "/" + e).size() > 0)
                writing = true;
    }
    ASSERT_TRUE(writing);
    ::kill(driver.processId(), SIGKILL);
    driver.waitForFinished();

    EXPECT_EQ(Sha1Of(source), hash);
    EXPECT_FALSE(QFile::exists(out + "/long.mp3"));
    // The encoder does not outlive the program.
    EXPECT_TRUE(WaitUntil([] { return !EncoderRunning(); }, 2000));

    // The next run of the same output leaves no stray partial file behind.
    QDir().mkpath(in + "/short");
    rows.add(copyIn(s_tone, "short/long.wav"));
    run();
    EXPECT_EQ(statuses(), std::vector<RowStatus>{kCompleted});
    EXPECT_EQ(Entries(out), QStringList{"long.mp3"});
}
