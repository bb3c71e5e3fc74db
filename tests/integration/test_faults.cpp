// Things going wrong around a conversion run: sources and the output folder
// vanishing mid-batch, unreadable sources, a full disk, the program killed
// while a staged copy exists, and Stop at every stage of a file. Whatever
// happens, every row gets a truthful status, the run goes on, no source is
// lost or changed and nothing half-written is left under an output's name.

#include "RecordFigures.h"
#include "FaultsFixture.h"

// ---------------------------------------------------------------------------
// Sources that vanish or cannot be read

struct VanishingSource {
    const char* name;
    bool sameFolder; // staged: the encoder reads a private copy
    int victim;      // row whose source is deleted when row 0 shows "Converting..."
    std::vector<RowStatus> expected;
};
void PrintTo(const VanishingSource& c, std::ostream* os) {
    *os << c.name;
}

class SourceDeletedMidBatch : public FaultsTest,
                              public ::testing::WithParamInterface<VanishingSource> {};

TEST_P(SourceDeletedMidBatch, GetsTheTruthfulStatusAndTheRunGoesOn) {
    const VanishingSource& c = GetParam();
    options.sameFolderAsSource = c.sameFolder;
    const QStringList names{"a.wav", "b.wav", "c.wav"};
    for (const QString& n : names)
        rows.add(copyIn(s_tone, n));
    const QByteArray hash = Sha1Of(in + "/c.wav");
    const QString victim = in + "/" + names[c.victim];
    rows.onStatus = [&](int row, const RowStatus& status) {
        if (row == 0 && status == kConverting) {
            ASSERT_TRUE(QFile::remove(victim));
        }
    };
    run();
    EXPECT_EQ(statuses(), c.expected);
    EXPECT_EQ(Sha1Of(in + "/c.wav"), hash);
    const QString outputs = c.sameFolder ? in : out;
    for (int i = 0; i < names.size(); ++i) {
        const QString output = outputs + "/" + FileNameWithoutExt(names[i]) + ".mp3";
        EXPECT_EQ(QFile::exists(output), c.expected[i] == kCompleted)
            << Listing(outputs).toStdString();
    }
    EXPECT_FALSE(Listing(outputs).contains(".loudmill-partial")) << Listing(outputs).toStdString();
    EXPECT_TRUE(strayCopies().isEmpty()) << strayCopies().join(", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SourceDeletedMidBatch,
    ::testing::Values(
        // A later row: its check finds nothing.
        VanishingSource{"LaterRowReadInPlace", false, 1, {kCompleted, kNotFound, kCompleted}},
        VanishingSource{"LaterRowStaged", true, 1, {kCompleted, kNotFound, kCompleted}},
        // The row's own source, after its check and before the encoder opens it:
        // read in place, the encoder finds nothing; staged, the private copy
        // was made before and is converted (truthful: the data was read).
        VanishingSource{"OwnSourceReadInPlace", false, 0, {kNoSuchFile, kCompleted, kCompleted}},
        VanishingSource{"OwnSourceStaged", true, 0, {kCompleted, kCompleted, kCompleted}}),
    [](const auto& info) { return std::string(info.param.name); });

// chmod 000 stops nobody who runs as root; as root the run is made by the
// driver under the unprivileged user "nobody" (65534), without touching the
// system's users.
class UnreadableSource : public FaultsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(UnreadableSource, FailsTruthfullyAndTheRunGoesOn) {
    const bool sameFolder = GetParam();
    const bool asRoot = ::geteuid() == 0;
    constexpr uid_t kNobody = 65534;
    if (asRoot) {
        // A checkout in a folder closed to others (mktemp -d makes one) keeps
        // the other user from the driver and the encoder themselves.
        for (const QString& program : {GetAppFolder() + "batch_driver", GetEncoderPath()}) {
            if (!OthersCanRun(program))
                GTEST_SKIP() << "other users may not run " << program.toStdString();
        }
    }

    // As root, everything the other user touches lies in a folder it may
    // use; the test home is closed to it.
    QTemporaryDir shared(QDir::tempPath() + "/loudmill-faults-XXXXXX");
    ASSERT_TRUE(shared.isValid());
    const QString base = asRoot ? shared.path() : in;
    const QString sources = base + "/sources";
    const QString outputs = base + "/outputs";
    ASSERT_TRUE(QDir().mkpath(sources) && QDir().mkpath(outputs));
    const QString locked = copyIn(s_tone, "locked.wav", sources);
    const QString open = copyIn(s_tone, "open.wav", sources);
    const QByteArray lockedHash = Sha1Of(locked);
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QStringList arguments;
    if (sameFolder)
        arguments << "--same-folder";
    if (asRoot) {
        // The folders become the other user's; the sources stay root's.
        for (const QString& folder : {base, sources, outputs})
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), kNobody, kNobody), 0);
        environment.insert("HOME", base);
        environment.insert("XDG_CACHE_HOME", base + "/cache");
        environment.insert("XDG_RUNTIME_DIR", base);
        arguments << "--uid" << QString::number(kNobody);
    }
    arguments << outputs << "0"
              << "3" << locked << open;

    const DriverRun result = RunDriver(arguments, environment);
    ASSERT_EQ(result.exitCode, 0) << result.errors.toStdString();
    // Staged, the copy fails. Read in place, the encoder is refused: its
    // "Permission denied" is none of the known phrases, and it ends before
    // it prints any duration (surprising but truthful: a failure).
    EXPECT_EQ(result.statuses.value(0),
              (sameFolder ? kCannotCopy : RowStatus::error("DURATION_EMPTY")).text());
    EXPECT_EQ(WithoutFigure(result.statuses.value(1)), kCompleted.text()) << result.errors.toStdString();
    ::chmod(QFile::encodeName(locked).constData(), 0644);
    EXPECT_EQ(Sha1Of(locked), lockedHash);
    const QString outputFolder = sameFolder ? sources : outputs;
    QStringList expected{"open.mp3"};
    if (sameFolder)
        expected = QStringList{"locked.wav", "open.mp3", "open.wav"};
    EXPECT_EQ(Entries(outputFolder), expected);
    if (asRoot) {
        // The program's working folder, log and copies, ends with it.
        EXPECT_EQ(Entries(base + "/cache/Loudmill/tmp"), QStringList{});
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, UnreadableSource, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Staged" : "ReadInPlace"; });

// FAULT (reported): a named pipe under an audio name (left by some tool, or
// put there on purpose) blocks whoever opens it for reading until a writer
// comes, which may be never. Read in place, the encoder waits and the run
// waits for its duration line without limit; staged, the copy itself blocks
// the run's thread, so that not even Stop or the close box can end it. It must
// fail like any other unreadable source, and the run go on.
class PipeAsSource : public FaultsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PipeAsSource, FailsWithoutHangingTheRun) {
    const bool sameFolder = GetParam();
    const QString pipe = in + "/pipe.wav";
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    const QString tone = copyIn(s_tone, "tone.wav");
    QStringList arguments;
    if (sameFolder)
        arguments << "--same-folder";
    arguments << out << "0"
              << "3" << pipe << tone;
    const DriverRun result = RunDriver(arguments);
    ASSERT_FALSE(result.hung) << "statuses so far: "
                              << QStringList(result.statuses.values()).join(", ").toStdString();
    // Refused before anything opens it: no copy, no encoder.
    EXPECT_EQ(result.statuses.value(0), kCannotConvert.text());
    EXPECT_EQ(WithoutFigure(result.statuses.value(1)), kCompleted.text());
    QFileInfo info(pipe);
    EXPECT_FALSE(info.isFile()); // still the pipe, not replaced by anything
    EXPECT_TRUE(info.exists());
    EXPECT_TRUE(strayCopies().isEmpty()) << strayCopies().join(", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, PipeAsSource, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Staged" : "ReadInPlace"; });

// ---------------------------------------------------------------------------
// The output folder removed mid-batch

struct RemovedOutputFolder {
    const char* name;
    bool whileWriting; // else as soon as row 0 shows "Converting..."
    std::vector<RowStatus> expected;
};
void PrintTo(const RemovedOutputFolder& c, std::ostream* os) {
    *os << c.name;
}

class OutputFolderRemoved : public FaultsTest,
                            public ::testing::WithParamInterface<RemovedOutputFolder> {};

TEST_P(OutputFolderRemoved, EveryLaterRowFailsAndNothingIsCreatedElsewhere) {
    const RemovedOutputFolder& c = GetParam();
    rows.add(copyIn(s_medium, "first.wav"));
    rows.add(copyIn(s_tone, "second.wav"));
    const QByteArray hash = Sha1Of(in + "/first.wav");
    const QString parent = QFileInfo(out).path();
    bool removed = false;
    auto remove = [&] {
        if (!removed)
            removed = QDir(out).removeRecursively();
    };
    rows.onStatus = [&](int row, const RowStatus& status) {
        if (!c.whileWriting && row == 0 && status == kConverting)
            remove();
    };
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (c.whileWriting && PartialBeingWritten(out))
            remove();
    });
    poll.start(5);
    QStringList parentBefore = Entries(parent);
    parentBefore.removeAll(QFileInfo(out).fileName());
    run();
    ASSERT_TRUE(removed);
    // Removed while writing: the encoder finishes into a file that has no
    // name any more, and its output cannot be given the output's name.
    EXPECT_EQ(statuses(), c.expected);
    EXPECT_FALSE(QFileInfo::exists(out));
    EXPECT_EQ(Entries(parent), parentBefore);
    EXPECT_EQ(Entries(in), QStringList({"first.wav", "second.wav"}));
    EXPECT_EQ(Sha1Of(in + "/first.wav"), hash);
    EXPECT_TRUE(strayCopies().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputFolderRemoved,
    ::testing::Values(
        RemovedOutputFolder{"BeforeTheEncoderStarts", false, {kCannotWrite, kCannotWrite}},
        RemovedOutputFolder{"WhileTheEncoderWrites", true, {kCannotConvert, kCannotWrite}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// A full disk

// The driver's writers may not grow a file past 2 MB: the 10 MB output of the
// first row cannot be written (and, staged, not even its private copy), the
// half-megabyte one of the second can.
TEST_F(FaultsTest, AFileSizeLimitFailsTheBigFileAndTheRunGoesOn) {
    struct Case {
        const char* name;
        bool sameFolder;
        QString limit;
        RowStatus expected;
    };
    // A write past the limit fails as on a full disk, but with "File too
    // large": FFmpeg names the trailer it could not write and ends with 0.
    const RowStatus trailerFailed = RowStatus::error("Error writing trailer");
    const Case cases[] = {
        {"encoder output too big", false, "2000000", trailerFailed},
        {"private copy too big", true, "2000000", kCannotCopy},
        // Even the encoder's log stops after a few hundred bytes. The
        // duration is read from the encoder's output as it comes, not from
        // the log, so what fails each file is the encoder's own output.
        {"log too big", false, "600", trailerFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = MakeTestFolder(QString("limit-%1").arg(&c - cases));
        const QString big = copyIn(s_medium, "big.wav", folder);
        const QString small = copyIn(s_tone, "small.wav", folder);
        const QByteArray bigHash = Sha1Of(big);
        const QByteArray smallHash = Sha1Of(small);
        QStringList arguments{"--file-size-limit", c.limit};
        if (c.sameFolder) // the output replaces the source, as the user chose
            arguments << "--same-folder" << "--if-exists" << "1";
        // WAV output: as big as the source, and written in a blink.
        arguments << out << "1"
                  << "0" << big << small;
        const DriverRun result = RunDriver(arguments);
        ASSERT_EQ(result.exitCode, 0) << result.errors.toStdString();
        EXPECT_EQ(result.statuses.value(0), c.expected.text());
        EXPECT_EQ(Sha1Of(big), bigHash);
        if (c.limit.toLongLong() > QFileInfo(small).size()) {
            EXPECT_EQ(WithoutFigure(result.statuses.value(1)), kCompleted.text());
            // At 100 % volume the output of a WAV is a WAV of the same size; in
            // its own folder it has replaced the source.
            const QString output = (c.sameFolder ? folder : out) + "/small.wav";
            EXPECT_NEAR(DurationSeconds(output), 3.0, 0.05);
            if (!c.sameFolder) {
                EXPECT_EQ(Sha1Of(small), smallHash);
            }
        } else {
            // The limit stops the small file the same way as the big one.
            EXPECT_EQ(result.statuses.value(1), c.expected.text());
            EXPECT_EQ(Sha1Of(small), smallHash);
        }
        const QStringList expected = c.sameFolder ? QStringList({"big.wav", "small.wav"})
                                     : WithoutFigure(result.statuses.value(1)) == kCompleted.text()
                                         ? QStringList{"small.wav"}
                                         : QStringList{};
        EXPECT_EQ(Entries(c.sameFolder ? folder : out), expected);
        EXPECT_TRUE(strayCopies().isEmpty()) << strayCopies().join(", ").toStdString();
        for (const QString& e : Entries(out))
            QFile::remove(out + "/" + e);
    }
}

// A real full disk where the system lets us mount a small one.
TEST_F(FaultsTest, AFullDiskFailsTheBigFileAndFreesItsSpace) {
    if (RunTool("mount", {"-t", "tmpfs", "-o", "size=2m", "loudmill-test", out}) != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    struct Unmount {
        QString at;
        ~Unmount() { RunTool("umount", {at}); }
    } unmount{out};
    rows.add(copyIn(s_medium, "big.wav"));
    rows.add(copyIn(s_tone, "small.wav"));
    rows.add(copyIn(s_tone, "again.wav"));
    const QByteArray hash = Sha1Of(in + "/big.wav");
    options.formatIndex = 1; // WAV
    run();
    // The second and third fit only if the first one's partial is gone.
    EXPECT_EQ(statuses(), std::vector<RowStatus>(
                              {RowStatus::error("No space left on device"), kCompleted, kCompleted}));
    EXPECT_EQ(Entries(out), QStringList({"again.wav", "small.wav"}));
    EXPECT_EQ(Sha1Of(in + "/big.wav"), hash);
}

// ---------------------------------------------------------------------------
// The program killed while its private copy exists

TEST_F(FaultsTest, KilledWhileTheStagedCopyExistsTheSourceSurvivesAndTheRestartCleansUp) {
    // WAV data under an .mp3 name: the encoder goes by the content, and with
    // outputs beside their sources the output path names the source itself,
    // so the staged copy is the only other copy while the encoder runs.
    const QString source = copyIn(s_long, "song.mp3");
    const QByteArray hash = Sha1Of(source);
    QProcess driver;
    // "Replace it": the output is the source itself.
    driver.start(GetAppFolder() + "batch_driver",
                 {"--same-folder", "--if-exists", "1", out, "0", "3", source});
    ASSERT_TRUE(driver.waitForStarted());
    bool writing = false;
    for (int i = 0; i < 400 && !writing; ++i) {
        driver.waitForReadyRead(25);
        writing = PartialBeingWritten(in);
    }
    ASSERT_TRUE(writing);
    ASSERT_EQ(strayCopies(), QStringList{"song.mp3"}); // the private copy
    ::kill(driver.processId(), SIGKILL);
    driver.waitForFinished();
    ASSERT_TRUE(WaitUntil([] { return !EncoderRunning(); }, 2000));

    EXPECT_EQ(Sha1Of(source), hash);
    // What a kill leaves: the private copy and the hidden partial. Neither
    // is under a name the user would take for a result.
    EXPECT_EQ(strayCopies(), QStringList{"song.mp3"});
    EXPECT_EQ(Entries(in).size(), 2) << Listing(in).toStdString();

    // The program started again on the same row (made short, to keep this
    // quick) clears the dead program's working folder and the partial it
    // listed there, and ends with neither.
    ASSERT_TRUE(QFile::remove(source));
    ASSERT_TRUE(MakeTone(source, 3.0));
    const double before = MeanVolumeDb(source);
    const DriverRun again = RunDriver({"--same-folder", "--if-exists", "1", out, "0", "3", source});
    ASSERT_EQ(again.exitCode, 0) << again.errors.toStdString();
    EXPECT_EQ(WithoutFigure(again.statuses.value(0)), kCompleted.text());
    EXPECT_EQ(Entries(in), QStringList{"song.mp3"});
    EXPECT_TRUE(strayCopies().isEmpty()) << strayCopies().join(", ").toStdString();
    EXPECT_NEAR(MeanVolumeDb(source) - before, 20 * std::log10(2.5), 0.5);
}

// ---------------------------------------------------------------------------
// Stop at every stage of a file

// Stop before the encoder has printed the input's duration: the first
// "Converting..." comes before the encoder is even started.
TEST_F(FaultsTest, StopBeforeTheDurationIsReadLeavesNothing) {
    for (const bool sameFolder : {false, true}) {
        SCOPED_TRACE(sameFolder ? "staged" : "read in place");
        rows = VectorRows();
        view = MaximaView();
        options.sameFolderAsSource = sameFolder;
        rows.add(copyIn(s_tone, "first.wav"));
        rows.add(copyIn(s_tone, "second.wav"));
        const QByteArray hash = Sha1Of(in + "/first.wav");
        rows.onStatus = [&](int row, const RowStatus& status) {
            if (row == 0 && status == kConverting && current)
                current->stop();
        };
        run();
        EXPECT_EQ(statuses(), std::vector<RowStatus>({kStopped, kReady}));
        EXPECT_EQ(view.states,
                  (std::vector<RunState>{RunState::Running, RunState::Stopping, RunState::Idle}));
        EXPECT_EQ(Entries(out), QStringList{});
        EXPECT_EQ(Entries(in), QStringList({"first.wav", "second.wav"}));
        EXPECT_EQ(Sha1Of(in + "/first.wav"), hash);
        EXPECT_TRUE(strayCopies().isEmpty());
        EXPECT_FALSE(EncoderRunning());
    }
}

// Stop in the middle of the middle row of a run that replaces its sources,
// and Start clicked again while that file is still being ended (the button
// is enabled again by then), both directly and through the event queue.
TEST_F(FaultsTest, StopMidFileInPlaceKeepsTheSourceAndStartWhileStoppingIsIgnored) {
    const QString first = in + "/first.mp3";
    ASSERT_TRUE(MakeTone(first, 3.0));
    const QString middle = copyIn(s_long, "middle.mp3"); // WAV data, see above
    const QString last = in + "/last.mp3";
    ASSERT_TRUE(MakeTone(last, 3.0));
    const QByteArray firstHash = Sha1Of(first), middleHash = Sha1Of(middle),
                     lastHash = Sha1Of(last);
    for (const QString& p : {first, middle, last})
        rows.add(p);
    options.outputFolder = in;
    options.ifOutputExistsIndex = int(ExistingOutput::Replace);
    options.shutdownWhenDone = true;
    int converting = 0;
    int convertingRow = -1;
    rows.onStatus = [&](int row, const RowStatus& status) {
        if (status == kConverting) {
            ++converting;
            convertingRow = row;
        }
    };
    view.onPosition = [&](int seconds) {
        if (convertingRow != 1 || seconds <= 0 || !current || current->stopRequested())
            return;
        current->stop();
        current->start(options);
        QTimer::singleShot(0, [this] {
            if (current)
                current->start(options);
        });
    };
    run();
    EXPECT_EQ(statuses(), std::vector<RowStatus>({kCompleted, kStopped, kReady}));
    EXPECT_EQ(converting, 2);
    EXPECT_TRUE(view.warnings.isEmpty());
    EXPECT_EQ(view.states,
              (std::vector<RunState>{RunState::Running, RunState::Stopping, RunState::Idle}));
    EXPECT_EQ(ends.calls, QStringList{"shutdown"});
    EXPECT_NE(Sha1Of(first), firstHash);
    EXPECT_EQ(Sha1Of(middle), middleHash);
    EXPECT_EQ(Sha1Of(last), lastHash);
    EXPECT_EQ(Entries(in), QStringList({"first.mp3", "last.mp3", "middle.mp3"}));
    EXPECT_TRUE(strayCopies().isEmpty()) << strayCopies().join(", ").toStdString();

    // A Stop clicked while idle does not carry over into the next run.
    rows.rows.resize(1);
    view.onPosition = nullptr;
    BatchRun idle(rows, view, ends);
    idle.stop();
    run();
    EXPECT_EQ(statuses(), std::vector<RowStatus>{kCompleted});
}

// Stop racing the end of a short file: whichever wins, the row and the disk
// agree. Never "Stopped" with an output left, never "Completed!" with a bad one.
TEST_F(FaultsTest, StopRacingTheEndOfAFileNeverLeavesAnUntruthfulRow) {
    rows.add(copyIn(s_tone, "tone.wav"));
    const QString output = out + "/tone.mp3";
    QStringList seen;
    for (int delay = 0; delay <= 360; delay += 30) {
        SCOPED_TRACE(delay);
        QFile::remove(output);
        QTimer stop;
        stop.setSingleShot(true);
        QObject::connect(&stop, &QTimer::timeout, [&] {
            if (current)
                current->stop();
        });
        rows.onStatus = [&](int, const RowStatus& status) {
            if (status == kConverting)
                stop.start(delay);
        };
        run();
        const RowStatus status = statuses()[0];
        seen << status.text();
        if (status == kStopped) {
            EXPECT_EQ(Entries(out), QStringList{});
        } else {
            ASSERT_EQ(status, kCompleted);
            EXPECT_EQ(Entries(out), QStringList{"tone.mp3"});
            EXPECT_NEAR(DurationSeconds(output), 3.0, 0.1);
        }
        EXPECT_FALSE(EncoderRunning());
    }
    rows.onStatus = nullptr;
    // Both outcomes happen on an ordinary machine; neither is required.
    std::printf("outcomes by delay: %s\n", qPrintable(seen.join(", ")));
}
