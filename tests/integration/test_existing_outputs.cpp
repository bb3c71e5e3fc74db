// A file already at an output's path: the user's rule (add a number, replace
// it, skip the file) against the row's own source, an unrelated file and an
// earlier run's output; two programs writing same-named outputs into one
// folder at the same moment; output folders that cannot be written; partial
// files that belong to someone else.

#include "RecordFigures.h"
#include "FaultsFixture.h"
#include "engine/outputs/OutputFiles.h"
#include "engine/outputs/WorkFolder.h"

#include <QCoreApplication>
#include <QSet>

namespace {

const RowStatus kSkipped = RowStatus::skipped();

enum class Holder { OwnSource, Unrelated, EarlierRun };
const char* const kRuleNames[] = {"Number", "Replace", "Skip"};

QStringList Partials(const QString& folder) {
    return QDir(folder).entryList({".loudmill-partial-*"}, QDir::Files | QDir::Hidden);
}

} // namespace

// ---------------------------------------------------------------------------
// What lies at the output path x what the user chose

struct ExistingCase {
    Holder holder;
    ExistingOutput rule;
};

std::string CaseName(const ExistingCase& c) {
    const char* const holders[] = {"OwnSource", "Unrelated", "EarlierRun"};
    return std::string(holders[int(c.holder)]) + kRuleNames[int(c.rule)];
}

class ExistingOutputTest : public FaultsTest, public ::testing::WithParamInterface<ExistingCase> {};

// What must be at each path afterwards: the same bytes as before, or new
// audio of the given length; a path not listed must not exist.
TEST_P(ExistingOutputTest, EachPathHoldsWhatTheRuleSays) {
    const ExistingCase c = GetParam();
    const int rule = int(c.rule);
    options.ifOutputExistsIndex = rule;
    QString source, existing, numbered;
    double newSeconds = 3.0;
    switch (c.holder) {
    case Holder::OwnSource:
        // An MP3 beside itself: the output's name is the source's.
        options.sameFolderAsSource = true;
        source = in + "/song.mp3";
        ASSERT_TRUE(MakeTone(source, 4.0));
        existing = source;
        numbered = in + "/song (2).mp3";
        newSeconds = 4.0;
        break;
    case Holder::Unrelated:
        source = copyIn(s_tone, "song.wav");
        existing = out + "/song.mp3";
        ASSERT_TRUE(WriteTestFile(existing, "quiet memo, not audio\n"));
        numbered = out + "/song (2).mp3";
        break;
    case Holder::EarlierRun: {
        // The earlier run's source was longer, so its output tells itself apart.
        source = copyIn(s_medium, "song.wav");
        rows.add(source);
        run();
        ASSERT_EQ(statuses(), std::vector<RowStatus>{kCompleted});
        rows = VectorRows();
        source = copyIn(s_tone, "song.wav");
        existing = out + "/song.mp3";
        numbered = out + "/song (2).mp3";
        break;
    }
    }
    const QByteArray before = Sha1Of(existing);
    const QByteArray sourceBefore = Sha1Of(source);
    ASSERT_FALSE(before.isEmpty());
    rows.add(source);
    run();

    const bool ownSource = c.holder == Holder::OwnSource;
    const bool replaced = c.rule == ExistingOutput::Replace;
    const bool skipped = c.rule == ExistingOutput::Skip && !ownSource;
    SCOPED_TRACE(Listing(ownSource ? in : out).toStdString());
    ASSERT_EQ(rows.rows[0].status.isCompleted(), !skipped) << rows.rows[0].status.text().toStdString();
    if (skipped) {
        EXPECT_EQ(rows.rows[0].status, kSkipped);
    }
    if (replaced) {
        EXPECT_NE(Sha1Of(existing), before);
        EXPECT_NEAR(DurationSeconds(existing), newSeconds, 0.2);
        EXPECT_FALSE(QFileInfo::exists(numbered));
        EXPECT_EQ(rows.rows[0].outputPath, existing);
    } else {
        EXPECT_EQ(Sha1Of(existing), before); // not a byte lost
        EXPECT_EQ(QFileInfo::exists(numbered), !skipped);
        if (!skipped) {
            EXPECT_NEAR(DurationSeconds(numbered), newSeconds, 0.2);
            EXPECT_EQ(rows.rows[0].outputPath, numbered);
        }
    }
    if (!ownSource) {
        EXPECT_EQ(Sha1Of(source), sourceBefore);
    }
    EXPECT_TRUE(Partials(in).isEmpty());
    EXPECT_TRUE(Partials(out).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExistingOutputTest,
    ::testing::Values(ExistingCase{Holder::OwnSource, ExistingOutput::AddNumber},
                      ExistingCase{Holder::OwnSource, ExistingOutput::Replace},
                      ExistingCase{Holder::OwnSource, ExistingOutput::Skip},
                      ExistingCase{Holder::Unrelated, ExistingOutput::AddNumber},
                      ExistingCase{Holder::Unrelated, ExistingOutput::Replace},
                      ExistingCase{Holder::Unrelated, ExistingOutput::Skip},
                      ExistingCase{Holder::EarlierRun, ExistingOutput::AddNumber},
                      ExistingCase{Holder::EarlierRun, ExistingOutput::Replace},
                      ExistingCase{Holder::EarlierRun, ExistingOutput::Skip}),
    [](const auto& info) { return CaseName(info.param); });

// Two listed files with one output name: the rule decides for the second,
// but a row's completed output is never taken by another row of the run.
TEST_F(FaultsTest, TwoRowsWithOneOutputNameKeepBothOutputs) {
    for (int rule = 0; rule < 3; ++rule) {
        SCOPED_TRACE(kRuleNames[rule]);
        const QString a = MakeTestFolder(QString("a%1").arg(rule)) + "/same.wav";
        const QString b = MakeTestFolder(QString("b%1").arg(rule)) + "/same.wav";
        ASSERT_TRUE(QFile::copy(s_tone, a) && QFile::copy(s_medium, b));
        const QString folder = MakeTestFolder(QString("out%1").arg(rule));
        options.outputFolder = folder + "/";
        options.ifOutputExistsIndex = rule;
        rows = VectorRows();
        rows.add(a);
        rows.add(b);
        run();
        EXPECT_EQ(statuses()[0], kCompleted);
        EXPECT_NEAR(DurationSeconds(folder + "/same.mp3"), 3.0, 0.2);
        if (rule == int(ExistingOutput::Skip)) {
            EXPECT_EQ(rows.rows[1].status, kSkipped);
            EXPECT_EQ(Entries(folder), QStringList{"same.mp3"});
        } else {
            EXPECT_EQ(statuses()[1], kCompleted);
            EXPECT_NEAR(DurationSeconds(folder + "/same (2).mp3"), 60.0, 0.2);
        }
    }
}

// ---------------------------------------------------------------------------
// Two programs, one output folder

// Each program's sources: same names, lengths that tell them apart.
struct TwoPrograms {
    int ruleA, ruleB;
};

class TwoProgramsOneFolder : public FaultsTest, public ::testing::WithParamInterface<TwoPrograms> {};

TEST_P(TwoProgramsOneFolder, EveryCompletedRowOwnsItsOwnAudio) {
    const TwoPrograms c = GetParam();
    const QStringList names{"x1.wav", "x2.wav", "x3.wav"};
    // Program A's files are short and B's long, so that A's outputs appear
    // while B still converts the same names.
    const double lengths[2][3] = {{2.0, 3.0, 4.0}, {6.0, 7.0, 8.0}};
    QStringList sources[2];
    for (int p = 0; p < 2; ++p) {
        const QString folder = MakeTestFolder(QString("program-%1").arg(p));
        for (int i = 0; i < names.size(); ++i) {
            const QString path = folder + "/" + names[i];
            ASSERT_TRUE(MakeTone(path, lengths[p][i]));
            sources[p] << path;
        }
    }
    for (int repeat = 0; repeat < 3; ++repeat) {
        SCOPED_TRACE(repeat);
        const QString shared = MakeTestFolder(QString("shared-%1").arg(repeat));
        QProcess drivers[2];
        for (int p = 0; p < 2; ++p) {
            QStringList arguments{"--if-exists", QString::number(p == 0 ? c.ruleA : c.ruleB),
                                  shared, "0", "3"};
            arguments << sources[p];
            drivers[p].start(GetAppFolder() + "batch_driver", arguments);
        }
        QSet<QString> owned;
        for (int p = 0; p < 2; ++p) {
            ASSERT_TRUE(drivers[p].waitForFinished(120000));
            ASSERT_EQ(drivers[p].exitCode(), 0);
            QMap<int, QString> statuses, outputs;
            for (const QString& line : QString::fromUtf8(drivers[p].readAllStandardOutput()).split('\n'))
                if (line.indexOf('\t') > 0)
                    statuses[line.section('\t', 0, 0).toInt()] = line.section('\t', 1);
            for (const QString& line : QString::fromUtf8(drivers[p].readAllStandardError()).split('\n'))
                if (line.startsWith("output\t"))
                    outputs[line.section('\t', 1, 1).toInt()] = line.section('\t', 2);
            for (int row = 0; row < names.size(); ++row) {
                SCOPED_TRACE(QString("program %1 row %2").arg(p).arg(row).toStdString());
                // Two programs with the same rules may both number; nothing
                // here may fail or be skipped with "replace" or "number".
                ASSERT_EQ(WithoutFigure(statuses.value(row)), kCompleted.text());
                const QString output = outputs.value(row);
                ASSERT_FALSE(output.isEmpty());
                EXPECT_FALSE(owned.contains(output)) << output.toStdString();
                owned.insert(output);
                EXPECT_NEAR(DurationSeconds(output), lengths[p][row], 0.2) << output.toStdString();
            }
        }
        EXPECT_TRUE(Partials(shared).isEmpty()) << Listing(shared).toStdString();
        EXPECT_EQ(Entries(shared).size(), 6) << Listing(shared).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, TwoProgramsOneFolder,
                         ::testing::Values(TwoPrograms{0, 0}, TwoPrograms{1, 1}, TwoPrograms{0, 1}),
                         [](const auto& info) {
                             return std::string(kRuleNames[info.param.ruleA]) + "And" +
                                    kRuleNames[info.param.ruleB];
                         });

// ---------------------------------------------------------------------------
// Output folders that cannot be written

// Something that is not a folder where the output folder should be: one
// refusal that names it, and nothing converted.
TEST_F(FaultsTest, AFileWhereTheOutputFolderShouldBeIsRefusedByName) {
    const QString notAFolder = out + "/music";
    ASSERT_TRUE(WriteTestFile(notAFolder, "text\n"));
    options.outputFolder = notAFolder + "/";
    rows.add(copyIn(s_tone, "song.wav"));
    run();
    ASSERT_EQ(view.warnings.size(), 1);
    EXPECT_TRUE(view.warnings[0].contains(notAFolder)) << view.warnings[0].toStdString();
    EXPECT_EQ(statuses(), std::vector<RowStatus>{RowStatus::ready()});
    EXPECT_EQ(Entries(out), QStringList{"music"});
}

// A folder the user may not write to. chmod means nothing to root, so as
// root the run is made as another user.
TEST_F(FaultsTest, AnUnwritableOutputFolderIsRefusedByNameBeforeAnyFile) {
    const bool asRoot = ::geteuid() == 0;
    constexpr uid_t kNobody = 65534;
    QTemporaryDir shared(QDir::tempPath() + "/loudmill-unwritable-XXXXXX");
    ASSERT_TRUE(shared.isValid());
    const QString base = asRoot ? shared.path() : in;
    const QString outputs = base + "/outputs";
    ASSERT_TRUE(QDir().mkpath(outputs));
    const QString source = copyIn(s_tone, "song.wav", base);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QStringList arguments;
    if (asRoot) {
        for (const QString& program : {GetAppFolder() + "batch_driver", GetEncoderPath()}) {
            if (!OthersCanRun(program))
                GTEST_SKIP() << "other users may not run " << program.toStdString();
        }
        // The base is the other user's, the output folder stays root's 0755.
        ASSERT_EQ(::chown(QFile::encodeName(base).constData(), kNobody, kNobody), 0);
        environment.insert("HOME", base);
        environment.insert("XDG_CACHE_HOME", base + "/cache");
        environment.insert("XDG_RUNTIME_DIR", base);
        arguments << "--uid" << QString::number(kNobody);
    } else {
        ASSERT_EQ(::chmod(QFile::encodeName(outputs).constData(), 0555), 0);
    }
    arguments << outputs << "0" << "3" << source;
    const DriverRun result = RunDriver(arguments, environment);
    ::chmod(QFile::encodeName(outputs).constData(), 0755);
    EXPECT_EQ(result.exitCode, 3) << result.errors.toStdString();
    EXPECT_TRUE(result.statuses.isEmpty());
    const QStringList refusals = result.errors.split('\n').filter("refused\t");
    ASSERT_EQ(refusals.size(), 1) << result.errors.toStdString();
    EXPECT_TRUE(refusals[0].contains(outputs)) << refusals[0].toStdString();
    EXPECT_EQ(Entries(outputs), QStringList());
}

// The folder replaced by a file after the run has begun: the rows that
// follow say the folder is the trouble, not the file.
TEST_F(FaultsTest, AnOutputFolderLostMidRunIsNamedInTheRows) {
    rows.add(copyIn(s_medium, "first.wav"));
    rows.add(copyIn(s_tone, "second.wav"));
    rows.onStatus = [&](int row, const RowStatus& status) {
        if (row == 0 && status == kConverting) {
            QDir(out).removeRecursively();
            WriteTestFile(out, "not a folder any more\n");
        }
    };
    run();
    EXPECT_EQ(statuses(), std::vector<RowStatus>({kCannotWrite, kCannotWrite}));
    EXPECT_EQ(kCannotWrite.text(), QString("Error: cannot write to the output folder"));
    EXPECT_TRUE(QFileInfo(out).isFile());
}

// ---------------------------------------------------------------------------
// Partial files: ours alone

// A partial of another program (alive or not, we cannot tell) is left alone,
// and ours are gone when the run ends.
TEST_F(FaultsTest, AnotherProgramsPartialIsNeverTouched) {
    const QString foreign = out + "/.loudmill-partial-4242-1-0123abcd.mp3";
    ASSERT_TRUE(WriteTestFile(foreign, "someone else's half-written output"));
    const QByteArray hash = Sha1Of(foreign);
    rows.add(copyIn(s_tone, "song.wav"));
    run();
    EXPECT_EQ(statuses(), std::vector<RowStatus>{kCompleted});
    EXPECT_EQ(Sha1Of(foreign), hash);
    EXPECT_EQ(Entries(out), QStringList({".loudmill-partial-4242-1-0123abcd.mp3", "song.mp3"}));
}

// The claim: created before the encoder runs, named with this process's id,
// never the same twice, and listed for the clean-up after a crash.
TEST_F(FaultsTest, PartialNamesAreOursAndListed) {
    const PartialClaim a = ClaimPartialOutput(out + "/song.mp3");
    const PartialClaim b = ClaimPartialOutput(out + "/song.mp3");
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_NE(a.path, b.path);
    const QString pid = QString::number(QCoreApplication::applicationPid());
    EXPECT_TRUE(QFileInfo(a.path).fileName().startsWith(".loudmill-partial-" + pid + "-"));
    EXPECT_TRUE(a.path.endsWith(".mp3"));
    EXPECT_EQ(QFileInfo(a.path).size(), 0);
    // What a dead program's clean-up does with this program's list.
    RemovePartialsListedIn(WorkFolder());
    EXPECT_FALSE(QFileInfo::exists(a.path));
    EXPECT_FALSE(QFileInfo::exists(b.path));
    // A claim in a folder that refuses files says why.
    const PartialClaim refused = ClaimPartialOutput(out + "/no-such-folder/song.mp3");
    EXPECT_FALSE(refused.ok());
    EXPECT_TRUE(IsFolderRefusal(refused.error));
}

// The final step with a file that appeared meanwhile: never replaced, the
// next name taken; a file chosen for replacing is replaced only while it is
// the one that was seen.
TEST_F(FaultsTest, TheFinalStepNeverReplacesAFileThatAppeared) {
    const QString wanted = out + "/song.mp3";
    const auto partial = [&] {
        const PartialClaim claim = ClaimPartialOutput(wanted);
        EXPECT_TRUE(WriteTestFile(claim.path, "new output"));
        return claim.path;
    };
    ASSERT_TRUE(WriteTestFile(wanted, "appeared meanwhile"));
    int asked = 0;
    const auto next = [&] { return out + QString("/song (%1).mp3").arg(++asked + 1); };
    PlacedOutput placed = PlaceOutput(partial(), wanted, std::nullopt, next);
    EXPECT_EQ(placed.path, out + "/song (2).mp3");
    EXPECT_EQ(ReadFileBytes(wanted), QByteArray("appeared meanwhile"));

    // Chosen for replacing, but another file took its place since.
    const auto seen = IdentityOf(wanted);
    ASSERT_TRUE(QFile::remove(wanted));
    ASSERT_TRUE(WriteTestFile(wanted, "another one"));
    placed = PlaceOutput(partial(), wanted, seen, next);
    EXPECT_EQ(placed.path, out + "/song (3).mp3");
    EXPECT_EQ(ReadFileBytes(wanted), QByteArray("another one"));

    // Still the one seen: replaced.
    placed = PlaceOutput(partial(), wanted, IdentityOf(wanted), next);
    EXPECT_EQ(placed.path, wanted);
    EXPECT_EQ(ReadFileBytes(wanted), QByteArray("new output"));
    EXPECT_TRUE(Partials(out).isEmpty());
}
