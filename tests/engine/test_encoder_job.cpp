// One supervised encoder job, with the real encoder on generated audio.
//
// The jobs run private copies of the encoder (and of small stand-in
// programs), so that "the encoder is gone" can be checked by its file.

#include "ProcessList.h"
#include "QStringPrinter.h"
#include "RecordingProgress.h"
#include "ReferenceLevels.h"
#include "RunEncoder.h"
#include "TestEnvironment.h"
#include "WaitUntil.h"
#include "engine/ffmpeg/EncoderCommand.h"
#include "engine/ffmpeg/EncoderJob.h"
#include "engine/ffmpeg/EncoderLog.h"
#include "engine/ffmpeg/EncoderPaths.h"
#include "engine/levels/Loudness.h"
#include "engine/levels/LoudnessBlocks.h"
#include "settings/Options.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <random>

namespace {

QString CopyProgram(const QString& from, const QString& to) {
    QFile::remove(to);
    if (!QFile::copy(from, to))
        return QString();
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return to;
}

// Processes whose executable is `path`: what "the encoder is gone" means.
int ProcessesOf(const QString& path) {
    int count = 0;
    for (const ProcessEntry& p : ListProcesses())
        if (p.executable == path)
            ++count;
    return count;
}

class EncoderJobTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = MakeTestFolder("job");
        QDir().mkpath(s_dir + "/bin");
        s_encoder = CopyProgram(GetEncoderPath(), s_dir + "/bin/ffmpeg");
        s_shell = CopyProgram("/bin/sh", s_dir + "/bin/fake-encoder");
        s_sleep = CopyProgram("/usr/bin/sleep", s_dir + "/bin/slow-encoder");
        s_tone = s_dir + "/tone.wav";
        MakeTone(s_tone, 3.0);
        s_longTone = s_dir + "/long tone.wav";
        MakeTone(s_longTone, 30.0);
    }

    void SetUp() override {
        ASSERT_FALSE(s_encoder.isEmpty()) << "no encoder at " << GetEncoderPath().toStdString();
        ASSERT_FALSE(s_shell.isEmpty());
        ASSERT_FALSE(s_sleep.isEmpty());
        ASSERT_TRUE(QFileInfo::exists(s_tone));
        ASSERT_TRUE(QFileInfo::exists(s_longTone));
        QFile::remove(LogPath());
    }

    static QString LogPath() { return s_dir + "/conversion_output1.txt"; }

    static EncoderRequest Request(const QString& program, const QStringList& arguments) {
        return EncoderRequest{program, arguments, s_dir + "/bin/", LogPath(), {}, {}};
    }

    static EncoderRequest Mp3Request(const QString& in, const QString& out) {
        Options mp3At250;
        return Request(s_encoder,
                       BuildEncoderArguments(mp3At250, in, out, LevelPlan(mp3At250, {})));
    }

    // Read at its own pace (-re), so that only an ending can stop it early.
    static EncoderRequest RealTimeEncodeOfThirtySeconds() {
        return Request(s_encoder, {"-y", "-re", "-i", s_longTone, "-acodec", "libmp3lame",
                                   s_dir + "/long.mp3"});
    }

    static QString s_dir, s_encoder, s_shell, s_sleep, s_tone, s_longTone;
    RecordingProgress progress;
};

QString EncoderJobTest::s_dir, EncoderJobTest::s_encoder, EncoderJobTest::s_shell,
    EncoderJobTest::s_sleep, EncoderJobTest::s_tone, EncoderJobTest::s_longTone;

TEST_F(EncoderJobTest, ConvertsWithProgressAndGain) {
    const QString out = s_dir + "/tone.mp3";
    QFile::remove(out);
    const EncoderOutcome outcome = RunEncoder(Mp3Request(s_tone, out), progress);

    EXPECT_TRUE(outcome.started);
    EXPECT_TRUE(outcome.exitedNormally);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.errorText, "");
    EXPECT_EQ(outcome.durationText, "00:00:03");
    EXPECT_EQ(progress.maxima, QList<int>{3});
    ASSERT_FALSE(progress.positions.isEmpty());
    EXPECT_EQ(progress.positions.last(), 3);
    // Against the same encoding at 100%, so that only the gain differs.
    Options mp3At100;
    mp3At100.volumeIndex = 0;
    const QString plain = s_dir + "/tone-100.mp3";
    RunEncoder(
        Request(s_encoder, BuildEncoderArguments(mp3At100, s_tone, plain, LevelPlan(mp3At100, {}))),
        progress);
    EXPECT_NEAR(MeanVolumeDb(out) - MeanVolumeDb(plain), 7.96, 0.3);
    // The encoder writes only to its error channel: the log holding its
    // banner and duration shows that channel really lands in the log.
    const QString log = ReadLocalText(LogPath());
    EXPECT_TRUE(log.contains("ffmpeg version"));
    EXPECT_EQ(ProcessesOf(s_encoder), 0);
}

// The loudness pass only decodes: the meter reads the loudness, the true
// peak and every 100 ms from the audio on standard output, which stays out
// of the log, and its figures are FFmpeg's own ebur128's.
TEST_F(EncoderJobTest, LoudnessIsReadFromTheDecodedAudio) {
    EncoderRequest request = Request(s_encoder, LoudnessAnalysisArguments(s_longTone));
    request.metering = Metering::Loudness;
    const EncoderOutcome outcome = RunEncoder(request, progress);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.log.toStdString();
    const QString logFile = ReadLocalText(LogPath());
    EXPECT_FALSE(logFile.contains("RIFF")) << "the audio stays out of the log";
    EXPECT_TRUE(logFile.contains("Duration:"));
    ASSERT_TRUE(outcome.levels && outcome.levels->loudness) << outcome.log.toStdString();
    const std::vector<LoudnessBlock> blocks = BlocksOf(*outcome.levels);
    EXPECT_NEAR(double(blocks.size()), 300.0, 1.0);
    // A steady sine: every full block is as loud as the whole, and every
    // 100 ms peaks where ebur128 finds the whole file's true peak.
    QString reference;
    RunTool(s_encoder,
            {"-hide_banner", "-nostdin", "-nostats", "-i", s_longTone, "-af",
             "ebur128=peak=true:dualmono=true", "-f", "null", "-"},
            &reference);
    const std::optional<double> truePeak = EbuTruePeakInLog(reference);
    ASSERT_TRUE(truePeak.has_value()) << reference.toStdString();
    const QRegularExpressionMatch integrated =
        QRegularExpression("I:\\s*(\\S+) LUFS").match(reference, reference.lastIndexOf("Summary:"));
    ASSERT_TRUE(integrated.hasMatch()) << reference.toStdString();
    ASSERT_TRUE(outcome.levels->loudness->integratedLufs.has_value());
    EXPECT_NEAR(*outcome.levels->loudness->integratedLufs, integrated.captured(1).toDouble(), 0.1);
    EXPECT_NEAR(blocks.back().momentaryLufs, *outcome.levels->loudness->integratedLufs, 0.3);
    EXPECT_NEAR(outcome.levels->truePeakDb, *truePeak, 0.15);
    EXPECT_NEAR(blocks.back().truePeakDb, *truePeak, 0.15);
}

// FFmpeg prints the input's tags before the filter runs; a comment holding
// lines that copy ebur128's frame lines must not become loudness readings.
// A quiet tone with a short loud click every second needs the limiter at
// -16 LUFS, so its gain comes from the frames: with the fake frames among
// them it moved by 13 dB.
TEST_F(EncoderJobTest, TagsHoldNoLoudnessReadings) {
    const QString plain = s_dir + "/clicks.wav";
    const QString tagged = s_dir + "/clicks tagged.wav";
    ASSERT_EQ(RunTool(s_encoder, {"-hide_banner", "-nostdin", "-y", "-f", "lavfi", "-i",
                                  "aevalsrc='0.02*sin(2*PI*440*t)+if(lt(mod(t,1),0.01),"
                                  "0.9*sin(2*PI*1000*t),0)':s=44100:d=10",
                                  plain}),
              0);
    QStringList fakes;
    for (int i = 1; i <= 300; ++i)
        fakes << QString("[Parsed_ebur128_0 @ 0x5555] t: %1      TARGET:-23 LUFS    M:  -1.0 "
                         "S:  -1.0     I:  -1.0 LUFS       LRA:   0.0 LU  FTPK:  -0.1 dBFS  "
                         "TPK:  -0.1 dBFS")
                     .arg(i / 10.0);
    ASSERT_EQ(RunTool(s_encoder, {"-hide_banner", "-nostdin", "-y", "-i", plain, "-metadata",
                                  "comment=" + fakes.join('\n'), "-c", "copy", tagged}),
              0);
    Options target16;
    target16.changeVolume = true;
    target16.volumeIndex = 12; // -16 LUFS
    ASSERT_EQ(target16.loudnessTargetLufs(), std::optional<int>(-16));
    const auto plan = [&](const QString& path, std::size_t* blocks) {
        EncoderRequest request = Request(s_encoder, AnalysisArguments(target16, path));
        request.metering = AnalysisMetering(AnalysisKind::Loudness);
        const EncoderOutcome outcome = RunEncoder(request, progress);
        EXPECT_EQ(outcome.errorText, "");
        const FileAnalysis analysis =
            ReadAnalysis(AnalysisKind::Loudness, outcome.log, outcome.levels);
        *blocks = analysis.loudnessBlocks.size();
        return LevelPlan(target16, analysis);
    };
    std::size_t plainBlocks = 0;
    std::size_t taggedBlocks = 0;
    const LevelPlan expected = plan(plain, &plainBlocks);
    const LevelPlan got = plan(tagged, &taggedBlocks);
    EXPECT_NEAR(double(plainBlocks), 100.0, 2.0);
    EXPECT_EQ(taggedBlocks, plainBlocks);
    ASSERT_EQ(expected.verdict(), LoudnessVerdict::Normalize);
    EXPECT_TRUE(expected.limited());
    EXPECT_EQ(got.limited(), expected.limited());
    EXPECT_DOUBLE_EQ(got.gainDb(), expected.gainDb());
    // The tag stays in the log file as FFmpeg printed it.
    EXPECT_TRUE(ReadLocalText(LogPath()).contains("TARGET:-23 LUFS    M:  -1.0"));
}

TEST_F(EncoderJobTest, ConsoleGoesToTheLogAndNothingComesIn) {
    // Both channels, in the order written, over what an earlier job left;
    // input at its end at once (a read that waited would hang the job); the
    // encoder's folder as working folder.
    {
        QFile old(LogPath());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(10000, 'x'));
    }
    const EncoderOutcome outcome = RunEncoder(
        Request(s_shell, {"-c", "echo out; echo err >&2; read x; echo read=$?; pwd; exit 3"}),
        progress);
    EXPECT_TRUE(outcome.started);
    EXPECT_TRUE(outcome.exitedNormally);
    EXPECT_EQ(outcome.exitCode, 3);
    EXPECT_EQ(ReadLocalText(LogPath()), "out\nerr\nread=1\n" + s_dir + "/bin\n");
    EXPECT_EQ(outcome.errorText, "DURATION_EMPTY");
}

TEST_F(EncoderJobTest, FailuresBecomeErrorTexts) {
    const QString noise = s_dir + "/noise.mp3";
    {
        std::mt19937 generator(20240611);
        QByteArray bytes(150000, '\0');
        for (char& b : bytes)
            b = static_cast<char>(generator() & 0xff);
        QFile f(noise);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    struct Case {
        const char* name;
        EncoderRequest request;
        const char* error;
    };
    const Case cases[] = {
        {"missing input", Mp3Request(s_dir + "/missing.wav", s_dir + "/o.mp3"),
         "No such file or directory"},
        // The log names the stream it could not read just before it says the
        // duration is unknown; the unknown duration is the verdict.
        {"random bytes", Mp3Request(noise, s_dir + "/o.mp3"), "DURATION_UNKNOWN"},
        {"bad option", Request(s_encoder, {"-no-such-option", "-i", s_tone, s_dir + "/o.mp3"}),
         "Error splitting the argument list"},
        {"exits saying nothing", Request(s_shell, {"-c", "exit 0"}), "DURATION_EMPTY"},
        {"duration without its end", Request(s_shell, {"-c", "echo '  Duration: 00:00:03.00'"}),
         "DURATION_EMPTY"},
        {"listed phrase before the duration",
         Request(s_shell, {"-c", "echo 'x: Invalid argument'; echo '  Duration: 00:00:03.00, s'; "
                                 "exec sleep 30"}),
         "Invalid argument"},
        // Ended by a signal it was not sent by the job: never "no audio".
        {"killed before the duration", Request(s_shell, {"-c", "kill -KILL $$"}),
         "ENCODER_KILLED"},
        {"crashed", Request(s_shell, {"-c", "kill -SEGV $$"}), "ENCODER_CRASHED"},
        {"crashed after naming its error",
         Request(s_shell, {"-c", "echo 'x: Invalid argument'; kill -ABRT $$"}),
         "Invalid argument"},
        {"unknown duration beats a listed phrase",
         Request(s_shell,
                 {"-c", "echo 'x: Invalid argument'; echo '  Duration: N/A, bitrate: N/A'; "
                        "exec sleep 30"}),
         "DURATION_UNKNOWN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QElapsedTimer clock;
        clock.start();
        const EncoderOutcome outcome = RunEncoder(c.request, progress);
        EXPECT_TRUE(outcome.started);
        EXPECT_EQ(outcome.errorText.toStdString(), std::string(c.error));
        // The jobs that would run on (sleep 30) were ended, not waited for.
        EXPECT_LT(clock.elapsed(), 15000);
        EXPECT_EQ(ProcessesOf(s_encoder), 0);
    }
    EXPECT_TRUE(progress.maxima.isEmpty());

    // Killed once its duration was known, while converting: the same.
    const EncoderOutcome killed = RunEncoder(
        Request(s_shell, {"-c", "echo '  Duration: 00:00:03.00, s'; kill -TERM $$"}), progress);
    EXPECT_EQ(killed.errorText, "ENCODER_KILLED");
    EXPECT_FALSE(killed.exitedNormally);
}

// Errors from reading the log's times end the job with that error's text
// instead of escaping from it. A time that is not yet a time is no error.
TEST_F(EncoderJobTest, BadTimesInTheLog) {
    EncoderOutcome bad = RunEncoder(
        Request(s_shell, {"-c", "echo '  Duration: 00:xx:03.00, start: 0'; exec sleep 30"}),
        progress);
    EXPECT_EQ(bad.errorText, "'xx' is not a valid integer value");
    EXPECT_TRUE(progress.maxima.isEmpty());

    bad = RunEncoder(Request(s_shell, {"-c", "echo '  Duration: 00:00:10.00, start: 0'; "
                                             "printf 'size=1kB time=1:zz:00.00 bitrate=1k\\r'; "
                                             "exec sleep 30"}),
                     progress);
    EXPECT_EQ(bad.errorText, "'zz' is not a valid integer value");
    EXPECT_EQ(progress.maxima, QList<int>{10});

    progress.positions.clear();
    const EncoderOutcome outcome =
        RunEncoder(Request(s_shell, {"-c", "echo '  Duration: 00:00:10.00, start: 0'; "
                                           "printf 'size=N/A time=N/A bitrate=N/A speed=N/A\\r'; "
                                           "printf 'size=1kB time=00:00:0'"}),
                   progress);
    EXPECT_EQ(outcome.errorText, "");
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_TRUE(progress.positions.isEmpty());
}

TEST_F(EncoderJobTest, ProgramThatCannotStart) {
    const QString notExecutable = s_dir + "/not-executable";
    {
        QFile f(notExecutable);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nexit 0\n");
    }
    for (const QString& program : {s_dir + "/bin/no-such-encoder", notExecutable}) {
        SCOPED_TRACE(program.toStdString());
        QElapsedTimer clock;
        clock.start();
        const EncoderOutcome outcome = RunEncoder(Request(program, {"-version"}), progress);
        EXPECT_FALSE(outcome.started);
        // No waiting for a log that will never come.
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_EQ(outcome.errorText, "");
    }

    EncoderRequest noLogFolder = Mp3Request(s_tone, s_dir + "/o.mp3");
    noLogFolder.logPath = s_dir + "/no/such/folder/log.txt";
    EXPECT_FALSE(RunEncoder(noLogFolder, progress).started);
    EXPECT_EQ(ProcessesOf(s_encoder), 0);
}

// Stop ends a running encoder promptly, without an error of its own: once
// the job has seen the duration, as a user would press it, and before the
// encoder has said anything at all.
TEST_F(EncoderJobTest, StopEndsOurEncoderPromptly) {
    QElapsedTimer clock;
    clock.start();
    const EncoderOutcome outcome = RunEncoder(RealTimeEncodeOfThirtySeconds(), progress, [](EncoderJob& job) {
        QObject::connect(&job, &EncoderJob::durationKnown, &job, [&job] { job.stop(); });
    });
    EXPECT_TRUE(outcome.started);
    EXPECT_TRUE(outcome.stopped);
    EXPECT_FALSE(outcome.exitedNormally);
    EXPECT_EQ(progress.maxima, QList<int>{30});
    EXPECT_EQ(outcome.errorText, "");
    EXPECT_LT(clock.elapsed(), 20000) << "ran its 30 seconds instead of ending";
    EXPECT_EQ(ProcessesOf(s_encoder), 0);

    const EncoderOutcome early = RunEncoder(Request(s_sleep, {"30"}), progress, [](EncoderJob& job) {
        QTimer::singleShot(200, &job, [&job] { job.stop(); });
    });
    EXPECT_TRUE(early.started);
    EXPECT_FALSE(early.exitedNormally);
    EXPECT_EQ(early.errorText, "");
    EXPECT_EQ(ProcessesOf(s_sleep), 0);
}

// The encoder dies with the program: a program killed outright cannot end it,
// so the system must. The test program plays that program in a child.
TEST_F(EncoderJobTest, EncoderDiesWithTheProgram) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LOUDMILL_TEST_JOB_PROGRAM", s_sleep);
    env.insert("LOUDMILL_TEST_JOB_LOG", s_dir + "/child-log.txt");
    env.insert("TMPDIR", s_dir);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=EncoderJobChild.DISABLED_RunsAJobUntilKilled",
                 "--gtest_also_run_disabled_tests"});
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(WaitUntil([] { return ProcessesOf(s_sleep) == 1; }, 10000))
        << "the child never started its encoder";
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    child.waitForFinished();
    EXPECT_TRUE(WaitUntil([] { return ProcessesOf(s_sleep) == 0; }, 10000))
        << "the encoder outlived its program";
}

// Runs only inside the child of EncoderDiesWithTheProgram.
TEST(EncoderJobChild, DISABLED_RunsAJobUntilKilled) {
    const QString program = qEnvironmentVariable("LOUDMILL_TEST_JOB_PROGRAM");
    if (program.isEmpty())
        GTEST_SKIP();
    RecordingProgress progress;
    RunEncoder(
        EncoderRequest{program, {"60"}, "/", qEnvironmentVariable("LOUDMILL_TEST_JOB_LOG"), {}, {}},
        progress);
}

} // namespace
