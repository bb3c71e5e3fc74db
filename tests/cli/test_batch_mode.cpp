// "loudmill --batch" as a script uses it: the real program, no display, real
// files; its records, its exit codes, the files it writes, its flags and the
// command lines it refuses.

#include "BatchProgram.h"
#include "RecordFigures.h"
#include "QStringPrinter.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>

namespace {

// Runs the real program on copies of one short tone and checks what a script would see: the exit
// code, the records on standard output, the text on standard error and the files left on disk. The
// tone is made once for the whole suite and then only read; a test works on copies or derived
// files in its own pair of folders, named after the test. Stored settings are removed before each
// test, so a run without --defaults starts from an account with nothing stored unless the test
// stores something itself. Reference levels and loudness are measured from the files, not written
// down as constants.
class BatchModeTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. The tone lasts 2.0 seconds, a length the
    // analysis test relies on when it checks the measured duration.
    static void SetUpTestSuite() {
        s_tone = MakeTestFolder("media") + "/tone.wav";
        ASSERT_TRUE(MakeTone(s_tone, 2.0));
    }
    // Runs before each test. The test's name goes into both folder names, so the exact file
    // listings below see only what the same test put there.
    void SetUp() override {
        const QString name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        in = MakeTestFolder("in-" + name);
        out = MakeTestFolder("out-" + name);
        // Without this, the OGG, 400 % and German settings that one test stores would reach later
        // tests that run without --defaults and expect MP3. The result is ignored because the file
        // is usually not there.
        QFile::remove(TestHome() + "/.config/Loudmill/registry.reg");
    }
    // Puts a copy of the tone under the input folder, making parent folders as needed, and returns
    // the full path as the records are expected to spell it. QFile::copy does not overwrite, so
    // asking for the same relative name twice in one test fails the expectation.
    QString copyIn(const QString& relative) {
        const QString path = in + "/" + relative;
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(QFile::copy(s_tone, path));
        return path;
    }
    static QString s_tone;
    // Sources go in the first folder; the second is the usual --output target, which several tests
    // expect to be still empty at the end.
    QString in, out;
};
QString BatchModeTest::s_tone;

// Builds a record as the tab-separated mode prints it: status, source, output. With an empty
// output the line still ends in a tab, so a failed file keeps its three fields.
QString Record(const QString& status, const QString& source, const QString& output) {
    return status + '\t' + source + '\t' + output;
}

// What FFmpeg reads in the file: "Audio: mp3", "Audio: vorbis", ...
QString AudioStreamOf(const QString& path) {
    QString output;
    // FFmpeg given an input and no output lists the streams and then exits with an error, so the
    // exit code is not looked at, only the text.
    RunTool(GetAppFolder() + "ffmpeg/ffmpeg", {"-hide_banner", "-i", path}, &output);
    const qsizetype at = output.indexOf("Audio: ");
    // The search for a space or comma starts at + 7, just past the seven characters of "Audio: ",
    // so the space inside that label does not end the match. "Audio: mp3, 44100 Hz" gives "Audio:
    // mp3". A file in which no audio stream is reported gives an empty string.
    return at < 0 ? QString() : output.mid(at, output.indexOf(QRegularExpression("[ ,]"), at + 7) - at);
}

// A folder given as PATH is searched through its subfolders, and without --keep-tree the results
// land side by side in the output folder.
TEST_F(BatchModeTest, ConvertsAFolderTreeAndSaysWhereEachFileWent) {
    const QString a = copyIn("a.wav");
    // The capital suffix checks that files are recognised by extension in any letter case; the
    // output keeps the base name's case and becomes B.flac.
    const QString b = copyIn("sub/B.WAV");
    // A file that is not audio, found while searching a folder, is passed over silently: it gets
    // no record, is not counted as skipped and leaves the exit code at 0.
    ASSERT_TRUE(WriteTestFile(in + "/notes.txt", "not audio"));
    const BatchResult r = RunLoudmill(
        {"--batch", "--format", "flac", "--volume", "200", "--output", out, "--jobs", "2", in});
    EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
    const QStringList lines = r.lines();
    EXPECT_EQ(lines.size(), 2) << lines.join('|').toStdString();
    // Two jobs may finish in either order, so each record is looked for anywhere in the list
    // instead of at a fixed position.
    EXPECT_TRUE(WithoutFigures(lines).contains(Record("Completed!", a, out + "/a.flac"))) << lines.join('|');
    EXPECT_TRUE(WithoutFigures(lines).contains(Record("Completed!", b, out + "/B.flac"))) << lines.join('|');
    EXPECT_EQ(FilesUnder(out), QStringList({"B.flac", "a.flac"}));
    EXPECT_TRUE(r.errors.endsWith("2 completed, 0 failed, 0 skipped\n")) << r.errors;
    // The stored options are read, never written: with none stored, no
    // store is made.
    EXPECT_FALSE(QFileInfo::exists(TestHome() + "/.config/Loudmill/registry.reg"));
}

// A file named on the command line that cannot be decoded costs only its own record: the good file
// is still converted, and the exit code 1 tells the script that something failed.
TEST_F(BatchModeTest, DamagedFilesFailOneRecordEachWithNoOutput) {
    const QString good = copyIn("good.wav");
    ASSERT_TRUE(WriteTestFile(in + "/broken.mp3", QByteArray(30000, 'x')));
    // One job keeps the records in command-line order, which the checks of lines[0] and lines[1]
    // depend on. No --format is given and nothing is stored, so the good file becomes MP3.
    const BatchResult r =
        RunLoudmill({"--batch", "--jobs", "1", "--output", out, good, in + "/broken.mp3"});
    EXPECT_EQ(r.exitCode, 1);
    const QStringList lines = r.lines();
    ASSERT_EQ(lines.size(), 2) << lines.join('|');
    EXPECT_EQ(WithoutFigure(lines[0]), Record("Completed!", good, out + "/good.mp3"));
    EXPECT_TRUE(lines[1].startsWith("Error: ")) << lines[1];
    // The closing tab is the separator before an empty output field: a failed file names no
    // output.
    EXPECT_TRUE(lines[1].endsWith("\t" + in + "/broken.mp3\t")) << lines[1];
    EXPECT_TRUE(r.errors.endsWith("1 completed, 1 failed, 0 skipped\n")) << r.errors;

    // --quiet: the failure and the summary only.
    const BatchResult quiet = RunLoudmill(
        {"--batch", "--quiet", "--jobs", "1", "--output", out, good, in + "/broken.mp3"});
    // This run writes to the same folder, where good.mp3 already exists from the run above. With
    // no --if-exists given, the file still counts as completed, not skipped, and the exit code
    // still reports the failure.
    EXPECT_EQ(quiet.exitCode, 1);
    EXPECT_EQ(quiet.lines().size(), 1) << quiet.lines().join('|');
    EXPECT_TRUE(quiet.lines().value(0).startsWith("Error: "));
    // Compared in full, not by its ending as above: with --quiet nothing but the summary may
    // appear on standard error.
    EXPECT_EQ(quiet.errors, "1 completed, 1 failed, 0 skipped\n");
}

// --defaults gives the same file on any account: here one whose window
// stored OGG at 400 % in German still gets MP3 at 250 %, byte for byte what
// an account with nothing stored gets, and English statuses.
TEST_F(BatchModeTest, DefaultsIgnoreTheStoredSettings) {
    const QString source = copyIn("x.wav");
    const QString fresh = MakeTestFolder("defaults-fresh");
    // The reference run comes before anything is stored, so its file is what a fresh account gets.
    BatchResult r = RunLoudmill({"--batch", "--defaults", "--output", fresh, source});
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    const QByteArray freshHash = Sha1Of(fresh + "/x.mp3");
    // Guards the comparison further down: two empty hashes would be equal and prove nothing.
    ASSERT_FALSE(freshHash.isEmpty());

    {
        // The inner scope destroys this object before the program runs again, so the test holds no
        // open settings while another process reads the store.
        Settings settings;
        // The test takes a false result from these setters as success, hence ASSERT_FALSE; if one
        // value were not stored, the later checks would not show which settings the program used.
        ASSERT_FALSE(settings.setIndex(OptionEntries::Format, 3));  // OGG
        ASSERT_FALSE(settings.setIndex(OptionEntries::Volume, 6));  // 400 %
        ASSERT_FALSE(settings.setText(OptionEntries::Language, "Deutsch"));
    }
    r = RunLoudmill({"--batch", "--defaults", "--output", out, source});
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_EQ(WithoutFigures(r.lines()), QStringList{Record("Completed!", source, out + "/x.mp3")});
    EXPECT_EQ(Sha1Of(out + "/x.mp3"), freshHash);
    EXPECT_EQ(AudioStreamOf(out + "/x.mp3"), "Audio: mp3");
    const double gain = MeanVolumeDb(out + "/x.mp3") - MeanVolumeDb(source);
    // 250 % is a factor of 2.5 in amplitude, 20 * log10(2.5) = 7.96 dB. Half a decibel of
    // tolerance leaves room for what lossy encoding does to the mean level.
    EXPECT_NEAR(gain, 20 * std::log10(2.5), 0.5);

    // Without it the stored settings apply, and the statuses stay English:
    // the window's language never changes a script's output.
    const QString stored = MakeTestFolder("defaults-stored");
    const QString store = TestHome() + "/.config/Loudmill/registry.reg";
    const QByteArray storeBefore = Sha1Of(store);
    const QFileInfo storeInfo(store);
    r = RunLoudmill({"--batch", "--output", stored, source});
    // Read, not rewritten.
    EXPECT_EQ(Sha1Of(store), storeBefore);
    EXPECT_EQ(QFileInfo(store).lastModified(), storeInfo.lastModified());
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_EQ(WithoutFigures(r.lines()), QStringList{Record("Completed!", source, stored + "/x.ogg")});
    EXPECT_EQ(AudioStreamOf(stored + "/x.ogg"), "Audio: vorbis");
    // The stored 400 % shows up as 20 * log10(4) = 12.04 dB, well clear of the 7.96 dB that
    // --defaults gave, so the two sources of settings cannot be mistaken for each other.
    EXPECT_NEAR(MeanVolumeDb(stored + "/x.ogg") - MeanVolumeDb(source), 20 * std::log10(4.0), 0.6);

    // --lang names the language file the statuses come from.
    r = RunLoudmill({"--batch", "--lang", "Deutsch", "--output", MakeTestFolder("de"), source});
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_TRUE(WithoutFigure(r.lines().value(0)).startsWith("Fertig!\t")) << r.lines().value(0);
    // Its code and its English name in any letter case mean the same file.
    for (const char* name : {"de", "German", "deutsch"}) {
        r = RunLoudmill({"--batch", "--lang", name, "--output",
                         MakeTestFolder(QString("de-") + name), source});
        EXPECT_EQ(r.exitCode, 0) << name << r.errors;
        EXPECT_TRUE(WithoutFigure(r.lines().value(0)).startsWith("Fertig!\t")) << name << r.lines().value(0);
    }
}

// Outputs mirror the folders under each PATH: equal names in different
// folders stay apart, and each record says which source became which file.
TEST_F(BatchModeTest, KeepTreeMirrorsTheFolders) {
    // Four sources share the base name x, so a tree that was flattened by mistake would show at
    // once as numbered names in the listing.
    const QString top = copyIn("x.wav");
    const QString first = copyIn("one/x.wav");
    const QString second = copyIn("two/x.wav");
    const QString deeper = copyIn("two/deeper/x.wav");
    const BatchResult r =
        RunLoudmill({"--batch", "--defaults", "--keep-tree", "--jobs", "2", "--output", out, in});
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_EQ(FilesUnder(out),
              QStringList({"one/x.mp3", "two/deeper/x.mp3", "two/x.mp3", "x.mp3"}));
    // With two jobs the order of the records is not fixed. Both lists are sorted, so the
    // comparison covers every record and would also catch an extra or a repeated one.
    QStringList lines = WithoutFigures(r.lines());
    lines.sort();
    QStringList expected{Record("Completed!", top, out + "/x.mp3"),
                         Record("Completed!", first, out + "/one/x.mp3"),
                         Record("Completed!", second, out + "/two/x.mp3"),
                         Record("Completed!", deeper, out + "/two/deeper/x.mp3")};
    expected.sort();
    EXPECT_EQ(lines, expected);
    // The same tree, flat: numbered names instead.
    const QString flat = MakeTestFolder("flat");
    EXPECT_EQ(RunLoudmill({"--batch", "--defaults", "--output", flat, in}).exitCode, 0);
    // Four files mean that none of the equal names overwrote another; the last one to be numbered
    // is "x (4).mp3".
    EXPECT_EQ(FilesUnder(flat).size(), 4);
    EXPECT_TRUE(FilesUnder(flat).contains("x (4).mp3")) << FilesUnder(flat).join('|');
}

// Several folder PATHs keep their trees apart, each under a root named after
// it (numbered when two share a name); a file PATH still lands at the top,
// and a single folder PATH keeps no root of its own (above).
TEST_F(BatchModeTest, KeepTreeGivesEachFolderItsOwnRoot) {
    const QString one = copyIn("Rock/x.wav");
    const QString deeper = copyIn("Rock/live/x.wav");
    const QString two = copyIn("Jazz/x.wav");
    const QString again = copyIn("other/Rock/x.wav");
    const QString loose = copyIn("loose.wav");
    // The roots come from the last folder name of each PATH, with or without a trailing slash. Two
    // PATHs end in Rock: the first one given keeps the plain name and the later one becomes "Rock
    // (2)".
    const BatchResult r =
        RunLoudmill({"--batch", "--defaults", "--keep-tree", "--jobs", "2", "--output", out,
                     in + "/Rock", in + "/Jazz/", loose, in + "/other/Rock"});
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_EQ(FilesUnder(out), QStringList({"Jazz/x.mp3", "Rock/live/x.mp3", "Rock/x.mp3",
                                            "Rock (2)/x.mp3", "loose.mp3"}));
    QStringList lines = WithoutFigures(r.lines());
    lines.sort();
    QStringList expected{Record("Completed!", one, out + "/Rock/x.mp3"),
                         Record("Completed!", deeper, out + "/Rock/live/x.mp3"),
                         Record("Completed!", two, out + "/Jazz/x.mp3"),
                         Record("Completed!", again, out + "/Rock (2)/x.mp3"),
                         Record("Completed!", loose, out + "/loose.mp3")};
    expected.sort();
    EXPECT_EQ(lines, expected);
}

// A name with a tab and a line break: safe with --null, refused (and named,
// escaped, on stderr) without it; the other files go on either way.
TEST_F(BatchModeTest, NamesThatWouldForgeRecords) {
    const QString plain = copyIn("plain.wav");
    // Printed raw in tab-separated mode, this one name would break into two lines, the second
    // reading like an error record for a file called spoof.wav.
    const QString odd = copyIn("a\tb\nError: cannot find the file\tspoof.wav");
    // One job fixes the order, so the first three fields belong to the plain file and the next
    // three to the odd one.
    BatchResult r = RunLoudmill({"--batch", "--null", "--jobs", "1", "--output", out, plain, odd});
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    QList<QByteArray> fields = r.out.split('\0');
    ASSERT_EQ(fields.size(), 7) << r.out.toStdString(); // three per record, each ends with NUL
    EXPECT_TRUE(fields.last().isEmpty());
    EXPECT_EQ(WithoutFigure(fields[0]), "Completed!");
    // The fields are raw bytes as the file system has them; QFile::decodeName turns them back into
    // the QString form the test built.
    EXPECT_EQ(QFile::decodeName(fields[1]), plain);
    EXPECT_EQ(QFile::decodeName(fields[2]), out + "/plain.mp3");
    // Record n starts at field 3 * n, so the odd file has its status at 3, its source at 4 and its
    // output at 5. The tab and the line break come through unchanged, since only NUL separates
    // fields here.
    EXPECT_EQ(QFile::decodeName(fields[4]), odd);
    EXPECT_EQ(QFile::decodeName(fields[5]), out + "/a\tb\nError: cannot find the file\tspoof.mp3");
    EXPECT_TRUE(QFile::exists(QFile::decodeName(fields[5])));

    const QString again = MakeTestFolder("without-null");
    r = RunLoudmill({"--batch", "--output", again, plain, odd});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(WithoutFigures(r.lines()), QStringList{Record("Completed!", plain, again + "/plain.mp3")});
    // In the source literal \\t and \\n stand for a backslash and a letter, so the message has to
    // show the escapes as visible characters. That keeps the error on a single line.
    EXPECT_TRUE(r.errors.contains("\"" + in + "/a\\tb\\nError: cannot find the file\\tspoof.wav\""))
        << r.errors;
    EXPECT_EQ(r.errors.count('\n'), 2) << r.errors; // the error and the summary, one line each
    // The refused file leaves no output behind, under its own name or another.
    EXPECT_EQ(FilesUnder(again), QStringList{"plain.mp3"});
}

// The batch stands on its own: only the folder it uses is checked; a missing
// --output folder is made with its parents; one that cannot be made is named
// and nothing is converted.
TEST_F(BatchModeTest, OutputFolders) {
    // A precondition: the runs below must succeed although this account has no Music folder,
    // because each names the folder it uses.
    ASSERT_FALSE(QFileInfo::exists(TestHome() + "/Music")); // a fresh account
    const QString source = copyIn("x.wav");
    const QByteArray hash = Sha1Of(source);

    BatchResult r = RunLoudmill({"--batch", "--same-folder", source});
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_EQ(WithoutFigures(r.lines()), QStringList{Record("Completed!", source, in + "/x.mp3")});

    // Two levels are missing here, so making only the last folder would not be enough.
    const QString made = out + "/new/dir";
    r = RunLoudmill({"--batch", "--output", made, source});
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_EQ(FilesUnder(out), QStringList{"new/dir/x.mp3"});

    ASSERT_TRUE(WriteTestFile(out + "/plain-file", "x"));
    // Two ways a folder cannot be made: the path itself is an ordinary file, or one of its parents
    // is. Neither depends on permissions, so the case also holds when the tests run as root.
    for (const QString& unusable : {out + "/plain-file", out + "/plain-file/sub"}) {
        SCOPED_TRACE(unusable.toStdString());
        r = RunLoudmill({"--batch", "--output", unusable, source});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.errors.contains("\"" + unusable + "\"")) << r.errors;
        // A folder that cannot be used is a refusal of the whole run, exit code 2, and not a
        // failed record per file.
        EXPECT_TRUE(r.out.isEmpty());
    }
    EXPECT_EQ(FilesUnder(out), QStringList({"new/dir/x.mp3", "plain-file"}));
    // The x.mp3 beside the source comes from the --same-folder run at the start; the refused runs
    // have not fallen back to the source's folder.
    EXPECT_EQ(FilesUnder(in), QStringList({"x.mp3", "x.wav"}));
    EXPECT_EQ(Sha1Of(source), hash);
}

// Each flag reaches the run: a table of command lines and what each makes.
TEST_F(BatchModeTest, FlagsReachTheRun) {
    const QString source = copyIn("x.wav");
    const struct {
        QStringList flags;
        // A null pointer marks a command line that must be refused; the loop then checks the
        // refusal and goes on to the next case.
        const char* output; // under the case's folder
        double gainDb;      // NaN: not measured
        const char* says = nullptr; // in the row's status, when given
    } cases[] = {
        {{"--volume", "100"}, "x.mp3", 0.0},
        {{"--volume", "300", "--clip", "clip"}, "x.mp3", 20 * std::log10(3.0)},
        {{"--loudness", "-16"}, "x.mp3", NAN},
        {{"--format", "wav", "--rate", "32000", "--volume", "150"}, "x.wav", 20 * std::log10(1.5)},
        {{"--name", "%FILENAME% louder", "--no-lossless-mp3"}, "x louder.mp3", NAN},
        {{"--if-exists", "number", "--bitrate", "64"}, nullptr, NAN},
        {{"--if-exists", "skip", "--lossless-mp3"}, "x.mp3", NAN},
        {{"--loudness", "-16", "--even-voices"}, "x.mp3", NAN, "voices evened, \u221216 LUFS"},
        {{"--volume", "200", "--even-voices"}, "x.mp3", NAN, "voices evened"},
        {{"--loudness", "-16", "--no-even-voices"}, "x.mp3", NAN, "dB to \u221216 LUFS"},
    };
    // A new folder for each case keeps the --if-exists rows independent: "skip" finds nothing to
    // skip and therefore still makes x.mp3.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags.join(' ').toStdString());
        const QString folder = MakeTestFolder(QStringLiteral("flags-%1").arg(n++));
        // --defaults comes first and the case's flags after it, so whatever a row does not mention
        // has its built-in value, such as MP3 as the format, and an effect can be put down to the
        // flags in the row.
        const BatchResult r =
            RunLoudmill(QStringList{"--batch", "--defaults", "--output", folder} + c.flags +
                        QStringList{source});
        if (!c.output) { // 64 kbit/s is not offered
            EXPECT_EQ(r.exitCode, 2);
            EXPECT_TRUE(r.errors.contains("--bitrate")) << r.errors;
            continue;
        }
        EXPECT_EQ(r.exitCode, 0) << r.errors;
        EXPECT_EQ(FilesUnder(folder), QStringList{c.output});
        // The wording is matched as part of the output, not as a whole line, because the figures
        // around it depend on the tone. The minus sign in the table is U+2212, not a hyphen, so
        // the text has to be read as UTF-8.
        if (c.says)
            EXPECT_TRUE(QString::fromUtf8(r.out).contains(QString::fromUtf8(c.says))) << r.out.toStdString();
        // NaN compares unequal even to itself, so std::isnan is the only usable test. For measured
        // rows the expected gain follows from the percentage: 300 % is 9.54 dB, 150 % is 3.52 dB
        // and 100 % is 0 dB.
        if (!std::isnan(c.gainDb)) {
            EXPECT_NEAR(MeanVolumeDb(folder + "/" + c.output) - MeanVolumeDb(source), c.gainDb,
                        0.5);
        }
    }
}

// A lossless boost taken back in place: the file's own name, the row's words.
TEST_F(BatchModeTest, UndoLosslessTakesBackTheBoostInPlace) {
    const QString source = copyIn("x.wav");
    // The file passes through three states: an MP3 encoded from the tone, a boosted copy of it in
    // a second folder, and that copy undone in place. The first MP3 stays untouched as the level
    // to come back to.
    const QString mp3s = MakeTestFolder("undo-mp3"), boosted = MakeTestFolder("undo-boosted");
    BatchResult r = RunLoudmill({"--batch", "--defaults", "--output", mp3s, source});
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    r = RunLoudmill({"--batch", "--defaults", "--lossless-mp3", "--volume", "200", "--output",
                     boosted, mp3s + "/x.mp3"});
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    const QString file = boosted + "/x.mp3";
    const double louder = MeanVolumeDb(file) - MeanVolumeDb(mp3s + "/x.mp3");
    // 200 % doubles the amplitude, which is 20 * log10(2) = 6.02 dB.
    EXPECT_NEAR(louder, 6.0, 0.2);

    r = RunLoudmill({"--batch", "--defaults", "--undo-lossless", "--same-folder", "--if-exists",
                     "replace", file});
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_EQ(r.lines(), QStringList{Record("Completed! (lossless boost undone)", file, file)});
    // The tolerance is 0.01 dB, against 0.5 dB for encoded outputs elsewhere, because undoing has
    // to bring back the earlier level and not merely come near it.
    EXPECT_NEAR(MeanVolumeDb(file), MeanVolumeDb(mp3s + "/x.mp3"), 0.01);
    // Replacing in place leaves one file: no numbered copy beside it and no temporary one.
    EXPECT_EQ(FilesUnder(boosted), QStringList{"x.mp3"});

    // Nothing recorded any more: refused, the file left alone.
    const QByteArray hash = Sha1Of(file);
    r = RunLoudmill({"--batch", "--defaults", "--undo-lossless", "--same-folder", "--if-exists",
                     "replace", file});
    EXPECT_EQ(r.lines(), QStringList{Record("Error: cannot convert this file", file, "")});
    EXPECT_EQ(Sha1Of(file), hash);
}

// --analyse measures and writes nothing: one record per file in the order
// found, the loudness as FFmpeg's ebur128 reads it, the change the options
// given would make, a file that is no audio "unreadable" (exit 1); the same
// as JSON lines, any name escaped as JSON asks.
TEST_F(BatchModeTest, AnalyseMeasuresAndWritesNothing) {
    const QString a = copyIn("a.wav");
    // The quote would end a JSON string early and the tab is the separator of the plain records,
    // so this name is used only in the JSON run, where both have to come back intact.
    const QString odd = copyIn("quote \" and\ttab.wav");
    ASSERT_TRUE(WriteTestFile(in + "/text.mp3", "not audio"));
    QString log;
    // The reference comes from FFmpeg's own meter. With dualmono=true a mono file is measured as
    // if it played on two speakers, and the program's figure is held to the same convention.
    RunTool(GetAppFolder() + "ffmpeg/ffmpeg",
            {"-hide_banner", "-nostats", "-i", a, "-af", "ebur128=dualmono=true", "-f", "null", "-"},
            &log);
    // The meter also prints running values with the same "I:" label while it works. Starting at
    // the last "Summary:" skips those and takes the final integrated loudness.
    const QRegularExpressionMatch i =
        QRegularExpression("I:\\s*(\\S+) LUFS").match(log, log.lastIndexOf("Summary:"));
    ASSERT_TRUE(i.hasMatch()) << log;
    const double lufs = i.captured(1).toDouble();

    const BatchResult r = RunLoudmill({"--analyse", "--defaults", "--loudness", "-16", "--format",
                                       "wav", a, in + "/text.mp3"});
    EXPECT_EQ(r.exitCode, 1) << r.errors;
    const QStringList lines = r.lines();
    ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
    const QStringList fields = lines[0].split('\t');
    // The field count is checked first, because the indexes used below, up to 9, would otherwise
    // reach past the end of a short record.
    ASSERT_EQ(fields.size(), 10) << lines[0];
    EXPECT_EQ(fields[0], "measured");
    EXPECT_EQ(fields[1], a);
    EXPECT_NEAR(fields[2].toDouble(), lufs, 0.1);
    EXPECT_EQ(fields[6], "2");
    EXPECT_NEAR(fields[7].toDouble(), 2.0, 0.01);
    // The change is the target minus the measured loudness. A file at -20 LUFS with a target of
    // -16 would need -16 - (-20) = +4 dB.
    EXPECT_NEAR(fields[8].toDouble(), -16.0 - lufs, 0.1);
    EXPECT_EQ(fields[9], "to-target");
    EXPECT_TRUE(lines[1].startsWith("unreadable\t" + in + "/text.mp3\t")) << lines[1];
    EXPECT_EQ(FilesUnder(out), QStringList());

    const BatchResult json = RunLoudmill({"--analyse", "--defaults", "--json", "--volume", "100", odd});
    EXPECT_EQ(json.exitCode, 0) << json.errors;
    // One file gives one object, so after trimming the line end the whole output can be parsed as
    // a single document. A quote left unescaped in the name would spoil the parse and fail the
    // next check.
    const QJsonDocument record = QJsonDocument::fromJson(json.out.trimmed());
    ASSERT_TRUE(record.isObject()) << json.out.toStdString();
    EXPECT_EQ(record["path"].toString(), odd);
    EXPECT_EQ(record["status"].toString(), "measured");
    // 100 % is a factor of one, so the word for the change differs from the "to-target" that a
    // loudness target gives.
    EXPECT_EQ(record["change"].toString(), "unchanged");
    EXPECT_NEAR(record["loudness_lufs"].toDouble(), lufs, 0.1);
}

// --batch --json: one object per file with a stable status word.
TEST_F(BatchModeTest, JsonRecordsForScripts) {
    const QString a = copyIn("a.wav");
    ASSERT_TRUE(WriteTestFile(in + "/broken.mp3", QByteArray(30000, 'x')));
    // One job again, so that the first line belongs to the good file and the second to the broken
    // one.
    const BatchResult r = RunLoudmill({"--batch", "--defaults", "--json", "--jobs", "1", "--format",
                                       "mp3", "--volume", "200", "--output", out, a,
                                       in + "/broken.mp3"});
    EXPECT_EQ(r.exitCode, 1) << r.errors;
    const QStringList lines = r.lines();
    ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
    // Each line is parsed by itself: the output as a whole is a series of objects, not one JSON
    // array.
    const QJsonObject done = QJsonDocument::fromJson(lines[0].toUtf8()).object();
    EXPECT_EQ(done["status"].toString(), "completed");
    EXPECT_EQ(done["source"].toString(), a);
    EXPECT_EQ(done["output"].toString(), out + "/a.mp3");
    // isNull is true only for a JSON null that is present; a missing key would be undefined and
    // fail here. Scripts can therefore count on finding "reason" and "output" in a record whether
    // the file succeeded or not.
    EXPECT_TRUE(done["reason"].isNull());
    // 200 % should measure as about 6.02 dB. The tolerance covers the change that MP3 encoding
    // makes to the level.
    EXPECT_NEAR(done["gain_measured_db"].toDouble(), 6.0, 0.6);
    const QJsonObject failed = QJsonDocument::fromJson(lines[1].toUtf8()).object();
    EXPECT_EQ(failed["status"].toString(), "failed");
    EXPECT_TRUE(failed["output"].isNull());
    EXPECT_FALSE(failed["reason"].toString().isEmpty());
}

// Tags only from the command line: the file tagged in place, its audio
// packets as they were, and the record naming the gain FFmpeg's own meter
// gives (-18 LUFS minus the integrated loudness), in the language asked for.
TEST_F(BatchModeTest, TagsOnlyTagsInPlaceAndRecordsTheGain) {
    const QString ffmpeg = GetAppFolder() + "ffmpeg/ffmpeg";
    const QString file = in + "/tone.flac";
    // The file starts with a gain of +9.00 dB already in its tag, so the last check also shows
    // that an existing value is replaced and not kept.
    ASSERT_EQ(RunTool(ffmpeg, {"-v", "error", "-i", s_tone, "-metadata",
                               "REPLAYGAIN_TRACK_GAIN=+9.00 dB", file}),
              0);
    // Hashes the audio packets as they are stored: -c copy skips decoding and -map 0:a leaves out
    // every other stream. New tags do not change this hash, while encoding the audio again would.
    const auto audioMd5 = [&ffmpeg](const QString& path) {
        QString md5;
        RunTool(ffmpeg, {"-v", "error", "-i", path, "-map", "0:a", "-c", "copy", "-f", "md5", "-"},
                &md5);
        return md5.trimmed();
    };
    const QString md5 = audioMd5(file);
    QString meter;
    RunTool(ffmpeg, {"-hide_banner", "-nostats", "-i", file, "-af", "ebur128", "-f", "null", "-"},
            &meter);
    // The lazy [\s\S]*? runs across line breaks from "Summary:" to the first "I:" after it, which
    // passes over the running values printed earlier.
    const QRegularExpressionMatch loudness =
        QRegularExpression("Summary:[\\s\\S]*?I:\\s*(-?[0-9.]+) LUFS").match(meter);
    ASSERT_TRUE(loudness.hasMatch()) << meter;
    // With -18 LUFS as the reference, a file measured at -23 LUFS gets +5 dB and one at -15 LUFS
    // gets -3 dB.
    const double gain = -18.0 - loudness.captured(1).toDouble();

    const BatchResult r = RunLoudmill({"--batch", "--defaults", "--tags-only", "--same-folder",
                                       "--if-exists", "replace", "--lang", "Deutsch", file});
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    // Builds the figure as the German status writes it: a sign in front in either case, U+2212 for
    // minus, one decimal and a decimal comma. A gain of -3.1 becomes "−3,1" and 5 becomes "+5,0".
    // The absolute value is formatted so that no second minus appears.
    const QString figure = (gain < 0 ? QString(QChar(0x2212)) : QString("+")) +
                           QString::number(std::abs(gain), 'f', 1).replace('.', ',');
    // The lines are compared with their figure left in, so the gain in the record has to match the
    // meter to the printed decimal. Source and output are the same path because the file is tagged
    // in place.
    EXPECT_EQ(r.lines(),
              QStringList{Record("Fertig! (Tags geschrieben: " + figure + " dB)", file, file)});
    EXPECT_EQ(FilesUnder(in), QStringList{"tone.flac"});
    EXPECT_EQ(audioMd5(file), md5);
    QString tags;
    // The nw=1 and nk=1 options drop the section wrapper and the key, so only the bare tag value
    // is printed, such as "+5.00 dB".
    RunTool("ffprobe", {"-v", "error", "-show_entries", "format_tags=REPLAYGAIN_TRACK_GAIN", "-of",
                        "default=nw=1:nk=1", file},
            &tags);
    // Removing the unit leaves a signed number with a decimal point. The stored tag keeps that
    // form even though the record above was printed in German.
    EXPECT_NEAR(tags.remove(" dB").trimmed().toDouble(), gain, 0.1) << tags;
}

// With --lang everything the batch mode says is in that language: the
// statuses, the errors about paths, the summary with its counts, the usage
// errors and the help; without it, English as scripts have always read it.
TEST_F(BatchModeTest, LangSpeaksTheWholeBatchMode) {
    const QString file = copyIn("x.wav");
    const QString missing = in + "/missing.wav";
    const QString gone = in + "/gone";
    const struct {
        // A null pointer stands for a run without --lang, which has to give the same English as
        // before.
        const char* lang;
        const char* completed; // the status's start
        const char* noSuchPath;
        const char* summaryOne; // one file read, one missing
        const char* summaryTwo; // one file read, two missing
    } cases[] = {
        {nullptr, "Completed!", ": no such file or folder",
         "1 completed, 0 failed, 0 skipped, 1 could not be read\n",
         "1 completed, 0 failed, 0 skipped, 2 could not be read\n"},
        {"de", "Fertig!", ": Datei oder Ordner nicht gefunden",
         "1 fertig, 0 fehlgeschlagen, 0 übersprungen, 1 nicht lesbar\n",
         "1 fertig, 0 fehlgeschlagen, 0 übersprungen, 2 nicht lesbar\n"},
        {"ru", "Завершено!", ": нет такого файла или папки",
         "Успешно: 1, с ошибками: 0, пропущено: 0, не удалось прочитать: 1\n",
         "Успешно: 1, с ошибками: 0, пропущено: 0, не удалось прочитать: 2\n"},
        {"zh", "已完成！", "：没有该文件或文件夹",
         "已完成 1 个，失败 0 个，跳过 0 个，无法读取 1 个\n",
         "已完成 1 个，失败 0 个，跳过 0 个，无法读取 2 个\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang ? c.lang : "no --lang");
        const QStringList lang = c.lang ? QStringList{"--lang", c.lang} : QStringList();
        const QString target = MakeTestFolder(QString("lang-") + (c.lang ? c.lang : "none"));
        // One good and one missing path in the same run bring out all three kinds of text: a
        // status, an error about a path and the summary.
        BatchResult r = RunLoudmill(QStringList{"--batch", "--defaults", "--output", target} +
                                    lang + QStringList{file, missing});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(WithoutFigure(r.lines().value(0)).startsWith(QString::fromUtf8(c.completed)))
            << r.lines().value(0);
        // Standard error is compared in full: one line for the missing path, then the summary. A
        // path that is not there has its own count and is not added to the failed ones, but it
        // still makes the exit code 1.
        EXPECT_EQ(r.errors, "loudmill: \"" + missing + '"' + QString::fromUtf8(c.noSuchPath) +
                                "\n" + QString::fromUtf8(c.summaryOne));
        // The second run changes the unreadable count from 1 to 2. It writes to the same folder,
        // so --if-exists replace keeps the good file at one completed.
        r = RunLoudmill(
            QStringList{"--batch", "--defaults", "--if-exists", "replace", "--output", target} +
            lang + QStringList{file, missing, gone});
        EXPECT_TRUE(r.errors.endsWith(QString::fromUtf8(c.summaryTwo))) << r.errors;
    }
}

TEST_F(BatchModeTest, LangSpeaksTheUsageErrorsAndTheHelp) {
    const QString file = copyIn("x.wav");
    // The language applies even when the command line around it is refused, whether --lang stands
    // before or after the bad argument, is written as --lang=ru, or is itself out of place because
    // --batch is missing.
    const struct {
        QStringList arguments;
        const char* errors;
    } cases[] = {
        {{"--batch", "--volume", "175", file},
         "loudmill: --volume: 175 is not offered\nTry 'loudmill --help'.\n"},
        {{"--batch", "--lang", "de", "--volume", "175", file},
         "loudmill: --volume: 175 wird nicht angeboten\nMehr dazu mit „loudmill --help“.\n"},
        {{"--batch", "--no-such-thing", "--lang=ru", file},
         "loudmill: Неизвестный параметр «no-such-thing».\nПодробнее: «loudmill --help».\n"},
        {{"--lang", "zh", "--batch", "--jobs"},
         "loudmill: “--jobs”后缺少值。\n请尝试“loudmill --help”。\n"},
        {{"--lang", "Deutsch", "--format", "mp3", file},
         "loudmill: --lang, --format: nur mit --batch oder --analyse\n"
         "Mehr dazu mit „loudmill --help“.\n"},
        {{"--analyse", "--lang", "fr"},
         "loudmill: aucun PATH indiqué\nEssayez «\u00A0loudmill --help\u00A0».\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const BatchResult r = RunLoudmill(c.arguments);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.errors, QString::fromUtf8(c.errors));
        EXPECT_TRUE(r.out.isEmpty());
    }

    // The help: English.ini says what the built-in texts say, and every
    // other language its own words around the same options.
    const QByteArray english = RunLoudmill({"--help"}).out;
    // Compared byte for byte, so a change to the built-in help text needs the same change in
    // English.ini, and the other way round.
    EXPECT_EQ(RunLoudmill({"--help", "--lang", "English"}).out, english);
    const struct {
        const char* lang;
        const char* start;
        const char* summary;
    } helps[] = {
        {"de", "Aufruf: loudmill", "(„12 fertig, 1 fehlgeschlagen, 0 übersprungen“)"},
        {"ru", "Использование: loudmill", "(«Успешно: 12, с ошибками: 1, пропущено: 0»)"},
        {"zh", "用法：loudmill", "（“已完成 12 个，失败 1 个，跳过 0 个”）"},
    };
    for (const auto& h : helps) {
        SCOPED_TRACE(h.lang);
        const BatchResult r = RunLoudmill({"--lang", h.lang, "--help"});
        EXPECT_EQ(r.exitCode, 0);
        const QString help = QString::fromUtf8(r.out);
        EXPECT_TRUE(help.startsWith(QString::fromUtf8(h.start))) << help;
        // The help quotes an example of the summary line. It has to use the same wording the
        // program prints in that language, as the summaries in the test above show.
        EXPECT_TRUE(help.contains(QString::fromUtf8(h.summary))) << help;
        EXPECT_FALSE(help.contains("What to make")) << help;
        const QStringList englishLines = QString::fromUtf8(english).split('\n');
        const QStringList lines = help.split('\n');
        // The same layout: each option in its place, its text from column 24.
        for (const QString& line : englishLines) {
            // Matches a help line that starts an option: two spaces, the flag, perhaps a
            // placeholder in capitals, then the padding before the text. Continuation lines and
            // headings do not match and are passed over.
            static const QRegularExpression option("^  (--[a-z-]+(?: [A-Z]+)?) +");
            const QRegularExpressionMatch m = option.match(line);
            if (!m.hasMatch())
                continue;
            // The whole match, padding included, has to start exactly one line of the translated
            // help. An option that was dropped, listed twice, given another placeholder or padded
            // with fewer spaces fails here. Escaping makes the matched text literal.
            EXPECT_EQ(
                lines.filter(QRegularExpression("^" + QRegularExpression::escape(m.captured(0))))
                    .size(),
                1)
                << m.captured(1);
        }
    }
}

// The help in every shipped language fits a terminal of 80 columns (a
// Chinese character takes two); English keeps its lines as they always were.
TEST_F(BatchModeTest, HelpFitsEightyColumnsInEveryLanguage) {
    // Counts terminal columns instead of characters. The ranges hold East Asian characters that
    // terminals draw two columns wide, full-width punctuation included: "用法：loudmill" is 3 * 2 + 8
    // = 14 columns.
    const auto columns = [](const QString& line) {
        int width = 0;
        for (const QChar c : line) {
            const char16_t u = c.unicode();
            const bool wide = (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) ||
                              (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) ||
                              (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60) ||
                              (u >= 0xFFE0 && u <= 0xFFE6);
            width += wide ? 2 : 1;
        }
        return width;
    };
    // The list is read from the shipped folder, so a language file added later is checked without
    // any change here.
    const QStringList languages =
        QDir(GetAppFolder() + "Langs").entryList({"*.ini"}, QDir::Files, QDir::Name);
    // Without a lower bound, a wrong folder would give an empty list and the loop would pass
    // without checking anything.
    ASSERT_GE(languages.size(), 10);
    for (const QString& file : languages) {
        const QString name = QFileInfo(file).completeBaseName();
        if (name == "English")
            continue;
        SCOPED_TRACE(name.toStdString());
        const BatchResult r = RunLoudmill({"--help", "--lang", name});
        ASSERT_EQ(r.exitCode, 0);
        for (const QString& line : QString::fromUtf8(r.out).split('\n'))
            EXPECT_LE(columns(line), 80) << line;
    }
}

// --lang takes a language file's name, the language's code (with or
// without its country) and its English name, in any letter case; a
// language that is not there is a usage error naming the ones that are.
TEST_F(BatchModeTest, LangTakesCodesAndEnglishNames) {
    const struct {
        const char* asked;
        const char* noPath; // the usage error without a PATH, in that language
    } cases[] = {
        {"ru", "не указан PATH"},
        {"Russian", "не указан PATH"},
        {"RUSSIAN", "не указан PATH"},
        {"ru_RU", "не указан PATH"},
        {"Русский", "не указан PATH"},
        {"русский", "не указан PATH"},
        {"zh", "未指定 PATH"},
        {"Chinese", "未指定 PATH"},
        {"zh-CN", "未指定 PATH"},
        {"简体中文", "未指定 PATH"},
        {"pt", "nenhum PATH informado"},
        {"pt-BR", "nenhum PATH informado"},
        {"Portuguese", "nenhum PATH informado"},
        {"es", "no se indicó ningún PATH"},
        {"Spanish", "no se indicó ningún PATH"},
        {"fr", "aucun PATH indiqué"},
        {"French", "aucun PATH indiqué"},
        {"it", "nessun PATH indicato"},
        {"Italian", "nessun PATH indicato"},
        {"nl", "geen PATH opgegeven"},
        {"Dutch", "geen PATH opgegeven"},
        {"pl", "nie podano PATH"},
        {"Polish", "nie podano PATH"},
        {"de", "kein PATH angegeben"},
        {"German", "kein PATH angegeben"},
        {"en", "no PATH given"},
        {"English", "no PATH given"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        // Leaving out the PATH makes the program stop with a usage error in the language it
        // picked. That shows how the name was resolved without converting a file.
        const BatchResult r = RunLoudmill({"--batch", "--lang", QString::fromUtf8(c.asked)});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.errors.startsWith("loudmill: " + QString::fromUtf8(c.noPath) + "\n"))
            << r.errors;
    }
    const QString file = copyIn("x.wav");
    // A name that merely starts like a known one, such as "Chinese (Traditional)", must be refused
    // and not matched to the nearest language.
    for (const char* unknown : {"Klingon", "xx", "Chinese (Traditional)"}) {
        SCOPED_TRACE(unknown);
        for (const char* mode : {"--batch", "--analyse"}) {
            const BatchResult r = RunLoudmill({mode, "--lang", unknown, "--output", out, file});
            EXPECT_EQ(r.exitCode, 2);
            // Only the beginning of the list of languages is compared, so adding a language that
            // sorts after English does not break this test.
            EXPECT_TRUE(r.errors.startsWith(QString("loudmill: --lang: no language \"%1\" (there "
                                                    "are: Deutsch, English,")
                                                .arg(unknown)))
                << r.errors;
            EXPECT_TRUE(r.out.isEmpty());
        }
    }
    EXPECT_EQ(FilesUnder(out), QStringList());
}

// Refused before anything starts, and without a display: exit 2 (not a Qt
// abort), the offending argument named, nothing on standard output.
TEST_F(BatchModeTest, UsageErrorsNameTheBadArgument) {
    // The file exists and could be converted, so a refusal is due to the arguments alone. The row
    // without any PATH is the exception and checks just that.
    const QString file = copyIn("x.wav");
    const struct {
        QStringList arguments;
        // Text that standard error has to contain: the flag, the rejected value or a piece of the
        // message, so that a script's author can find the bad argument.
        const char* named;
    } cases[] = {
        {{"--format", "mp3", file}, "--format: only with --batch"},
        {{"--null", file}, "--null"},
        {{"--keep-tree", "--defaults", file}, "only with --batch"},
        {{"--output=" + out, file}, "--output"},
        {{"--batch", "--format", "mp4", file}, "--format"},
        {{"--batch", "--volume", "175", file}, "--volume"},
        {{"--batch", "--volume", "200", "--loudness", "-16", file}, "--loudness"},
        {{"--batch", "--loudness", "-20", file}, "--loudness"},
        {{"--batch", "--clip", "soft", file}, "--clip"},
        {{"--batch", "--if-exists", "overwrite", file}, "--if-exists"},
        {{"--batch", "--lossless-mp3", "--no-lossless-mp3", file}, "lossless"},
        {{"--batch", "--undo-lossless", "--volume", "200", file}, "--undo-lossless"},
        {{"--batch", "--undo-lossless", "--format", "ogg", file}, "--undo-lossless"},
        {{"--batch", "--tags-only", "--loudness", "-16", file}, "--tags-only"},
        {{"--batch", "--tags-only", "--format", "mp3", file}, "--tags-only"},
        {{"--batch", "--tags-only", "--undo-lossless", file}, "--tags-only"},
        {{"--batch", "--even-voices", "--no-even-voices", file}, "even-voices"},
        {{"--even-voices", file}, "--even-voices: only with --batch"},
        {{"--batch", "--keep-tree", "--same-folder", file}, "--keep-tree"},
        {{"--batch", "--lang", "Klingon", file}, "Klingon"},
        {{"--batch", "--lang", "../English", file}, "--lang"},
        {{"--batch", "--bitrate", "loud", file}, "--bitrate"},
        {{"--batch", "--jobs", "9", file}, "--jobs"},
        {{"--batch", "--output", out, "--same-folder", file}, "--same-folder"},
        {{"--batch", "--no-such-thing", file}, "no-such-thing"},
        {{"--batch"}, "PATH"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const BatchResult r = RunLoudmill(c.arguments);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.errors.contains(c.named)) << r.errors;
        EXPECT_TRUE(r.out.isEmpty());
    }
    // Some rows pass this folder as --output; a refused command line must not have written
    // anything there.
    EXPECT_EQ(FilesUnder(out), QStringList());
}

// An output is never open to more people than its source: the umask gives
// it its mode, narrowed to the source's group and other bits, and a private
// file replaced in its own folder stays private.
TEST_F(BatchModeTest, OutputsAreNoMoreOpenThanTheirSources) {
    const QString privateMp3 = in + "/private.mp3";
    ASSERT_TRUE(MakeTone(privateMp3, 1.0));
    const struct {
        const char* name;
        mode_t source;
        mode_t umask;
        // The expected mode is 0666 without the umask bits, then cut down to the group and other
        // bits of the source. Source 0640 with umask 022: 0644, narrowed to 0640. Source 0664 with
        // umask 000: 0666, narrowed to 0664.
        mode_t output;
        bool replaceInPlace;
    } cases[] = {
        {"private", 0600, 022, 0600, false},
        {"group", 0640, 022, 0640, false},
        {"umask narrower", 0644, 077, 0600, false},
        {"umask decides", 0666, 002, 0664, false},
        {"source decides", 0664, 000, 0664, false},
        {"replaced in place", 0600, 022, 0600, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = MakeTestFolder("modes");
        const QString source = c.replaceInPlace ? privateMp3 : copyIn(QString("%1.wav").arg(c.name));
        // Set explicitly, because the mode of a fresh copy would depend on the tone's mode and on
        // how the tests were started.
        ASSERT_EQ(::chmod(QFile::encodeName(source).constData(), c.source), 0);
        const QStringList where = c.replaceInPlace
                                      ? QStringList{"--same-folder", "--if-exists", "replace"}
                                      : QStringList{"--output", target};
        // The process is started by hand here because the umask has to be set in the child before
        // the program begins.
        QProcess program;
        program.setProcessEnvironment(WithoutDisplay());
        const mode_t mask = c.umask;
        // The modifier runs in the child between fork and exec, so the test process keeps its own
        // umask and later cases are not affected. It captures a plain local value and makes a
        // single system call, which suits the restricted state after a fork.
        program.setChildProcessModifier([mask] { ::umask(mask); });
        program.start(LoudmillPath(), QStringList{"--batch"} + where + QStringList{source});
        ASSERT_TRUE(program.waitForFinished(120000));
        ASSERT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
        // Converted files take the base name of their source with the new extension, while the
        // case replaced in place reads back the very path it started from.
        const QString output = c.replaceInPlace
                                   ? privateMp3
                                   : target + "/" + QFileInfo(source).completeBaseName() + ".mp3";
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(output).constData(), &st), 0) << output;
        // Masking with 0777 drops the file type bits, which stat returns in the same field, and
        // leaves the permissions to compare.
        EXPECT_EQ(st.st_mode & 0777, c.output) << std::oct << (st.st_mode & 0777);
    }
}

// Both flags answer on standard output with exit code 0 and need neither --batch nor a PATH.
TEST_F(BatchModeTest, HelpAndVersionNeedNoDisplay) {
    BatchResult r = RunLoudmill({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    const QString help = QString::fromUtf8(r.out);
    // Checks only that each flag is mentioned, so the help can be reworded freely; a flag that is
    // renamed or dropped fails with its name in the message.
    for (const char* flag : {"--batch", "--format", "--volume", "--loudness", "--tags-only", "--clip",
                             "--lossless-mp3", "--no-lossless-mp3", "--undo-lossless",
                             "--bitrate", "--rate",
                             "--output", "--same-folder", "--keep-tree", "--name", "--if-exists",
                             "--jobs", "--defaults", "--lang", "--quiet", "--null", "--version"})
        EXPECT_TRUE(help.contains(flag)) << flag;
    r = RunLoudmill({"--version"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.lines().value(0).startsWith("Loudmill ")) << r.lines().value(0);
}

} // namespace
