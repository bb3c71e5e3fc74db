/*
 * Runs the folder scan over real trees and checks which files it finds, in what order, and what it
 * reports as left out. The fixture's tree is built once per test suite and only read by the tests,
 * so their expected lists all depend on its exact contents. Unreadable entries need a user other
 * than root, so under root that scan runs in a forked child that gives up its rights and sends its
 * result back through a pipe. The remaining tests take the parts one by one: the capped list of
 * skipped paths, the printable form of raw bytes, mask parsing, pattern matching and the sort
 * order.
 */
#include "platform/FolderScan.h"

#include "QStringPrinter.h"
#include "RemoveAtEnd.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Gives the bytes that system calls take. Tests append invalid bytes to this result to make names
// that a QString could not carry unchanged.
QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

// Creates the parent folders on the way, so a name such as "Sub/deeper/e.MP3" is enough to build
// its whole branch.
void MakeFile(const QString& path) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    ASSERT_TRUE(WriteTestFile(path, "data"));
}

// The target text is stored as given, and a relative one is resolved from the link's own folder:
// ".." in Sub/loop means the parent of Sub.
void MakeLink(const QString& target, const QString& link) {
    ASSERT_EQ(::symlink(Native(target).constData(), Native(link).constData()), 0);
}

// With root "/r/music", "/r/music/Sub/d.mp3" becomes "Sub/d.mp3". A path not below the root is
// marked, so it fails the comparison with its full path in view.
QStringList Relative(const QString& root, const QStringList& paths) {
    QStringList out;
    for (const QString& path : paths)
        out << (path.startsWith(root + "/") ? path.mid(root.size() + 1) : "OUTSIDE:" + path);
    return out;
}

// A tree with what a music folder may really hold: mixed letter cases,
// numbered tracks, a pipe and a hidden file under audio names, a folder named
// like a file, links to a file, to nothing, to an ancestor (a loop), to a
// folder already listed, and to a folder outside the tree.
class FolderScanTree : public ::testing::Test {
protected:
    // GoogleTest runs this once for each suite that uses the fixture, so also for the
    // parameterized one. The folder must be empty each time, because mkfifo and symlink fail on a
    // name that already exists.
    static void SetUpTestSuite() {
        const QString base = MakeTestFolder("scan-tree");
        s_root = base + "/music";
        for (const char* name : {"b.mp3", "A.MP3", "track10.wav", "track2.Wav", "notes.txt",
                                 ".hidden.mp3", "Sub/c.flac", "Sub/d.mp3", "Sub/deeper/e.MP3",
                                 "alpha/f.mp3", "dir.mp3/h.wav", ".trash/i.mp3"})
            MakeFile(s_root + "/" + name);
        MakeFile(base + "/outside/ext.mp3");
        // Opening a pipe for reading blocks until a writer comes, so a scan that tried to open
        // this entry could hang.
        ASSERT_EQ(::mkfifo(Native(s_root + "/x.mp3").constData(), 0644), 0);
        MakeLink(s_root + "/Sub/c.flac", s_root + "/link-file.mp3");
        MakeLink(s_root + "/gone.mp3", s_root + "/dangling.mp3");
        // Points to the pipe: what counts is the kind of the link's target, not the link's audio
        // name.
        MakeLink("x.mp3", s_root + "/pipe-link.wav");
        MakeLink("..", s_root + "/Sub/loop");
        MakeLink("../alpha", s_root + "/Sub/again");
        // Resolves to the folder beside music, so ext.mp3 can be reached only through this link.
        MakeLink("../outside", s_root + "/zlink");
    }
    static QString s_root;
};
QString FolderScanTree::s_root;

struct ScanCase {
    // Becomes part of the test's name, so it may hold only letters and digits.
    const char* name;
    const char* mask;
    bool recursive;
    QStringList expected; // relative to the root, in the expected order
};

class FolderScanCases : public FolderScanTree, public ::testing::WithParamInterface<ScanCase> {};

// dangling.mp3, x.mp3, pipe-link.wav and .hidden.mp3 also fit the audio mask but are no regular
// visible files. Numbers sort by value, so track2 stands before track10.
const QStringList kTopAudio{"A.MP3", "b.mp3", "link-file.mp3", "track2.Wav", "track10.wav"};
const QStringList kTopAll{"A.MP3",     "b.mp3",      "link-file.mp3",
                          "notes.txt", "track2.Wav", "track10.wav"};

TEST_P(FolderScanCases, ListsTheMatchingRegularFilesInOrder) {
    const ScanCase& c = GetParam();
    FolderScanRequest request;
    request.root = s_root;
    request.patterns = ParseFileMask(c.mask);
    request.recursive = c.recursive;
    const FolderScanResult result = ScanFolder(request);
    EXPECT_TRUE(result.rootFound);
    EXPECT_FALSE(result.cancelled);
    // Folders met again through "loop" and "again", and hidden ones, are passed over without being
    // counted as skipped.
    EXPECT_EQ(result.foldersSkipped, 0);
    EXPECT_EQ(Relative(s_root, result.files), c.expected);
}

// A folder's own files come before those of its subfolders, and each subfolder is finished before
// the next: Sub/deeper is listed before zlink. alpha sorts before Sub, so f.mp3 appears as
// alpha/f.mp3 and not as Sub/again/f.mp3. "track?.wav" takes track2.Wav but not track10.wav, whose
// number has two characters.
INSTANTIATE_TEST_SUITE_P(
    Masks, FolderScanCases,
    ::testing::Values(ScanCase{"AudioTopOnly", "*.mp3;*.wav", false, kTopAudio},
                      ScanCase{"AudioRecursive", "*.mp3;*.wav", true,
                               kTopAudio + QStringList{"alpha/f.mp3", "dir.mp3/h.wav", "Sub/d.mp3",
                                                       "Sub/deeper/e.MP3", "zlink/ext.mp3"}},
                      ScanCase{"BlanksCaseAndEmptyParts", " *.FLAC ; ;", true, {"Sub/c.flac"}},
                      ScanCase{"EmptyMaskIsEveryFile", "", false, kTopAll},
                      ScanCase{"StarDotStarIsEveryFile", "*.*", false, kTopAll},
                      ScanCase{"QuestionMarkIsOneCharacter", "track?.wav", false, {"track2.Wav"}},
                      ScanCase{"NothingMatches", "*.opus", true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FolderScanTree, ExtensionListAndTrailingSlash) {
    FolderScanRequest request;
    // The slash at the end must not turn up doubled in the resulting paths.
    request.root = s_root + "/Sub/";
    // The extensions are given without dots and match in either letter case. Recursion is not
    // asked for, so deeper/e.MP3 stays out.
    request.patterns = PatternsForExtensions({"flac", "MP3"});
    EXPECT_EQ(ScanFolder(request).files,
              (QStringList{s_root + "/Sub/c.flac", s_root + "/Sub/d.mp3"}));
}

// From Sub, "loop" leads out of the scanned folder to its parent: followed,
// once, and inside it neither Sub (the root itself) nor alpha (listed through
// "again" already) is listed a second time.
TEST_F(FolderScanTree, LinkOutOfTheRootIsFollowedOnce) {
    FolderScanRequest request;
    request.root = s_root + "/Sub";
    request.patterns = {"*.mp3"};
    request.recursive = true;
    const FolderScanResult result = ScanFolder(request);
    // Paths keep the route through the link, as in Sub/loop/A.MP3, instead of the real location.
    // loop/dir.mp3 holds only a .wav file and so adds nothing here, yet it counts as a folder
    // done.
    EXPECT_EQ(Relative(s_root, result.files),
              (QStringList{"Sub/d.mp3", "Sub/again/f.mp3", "Sub/deeper/e.MP3", "Sub/loop/A.MP3",
                           "Sub/loop/b.mp3", "Sub/loop/link-file.mp3", "Sub/loop/zlink/ext.mp3"}));
    // Sub, again, deeper, loop, loop/dir.mp3, loop/zlink.
    EXPECT_EQ(result.foldersDone, 6);
}

TEST_F(FolderScanTree, HiddenEntriesOnlyWhenAskedFor) {
    FolderScanRequest request;
    request.root = s_root;
    request.patterns = {"*.mp3"};
    request.recursive = true;
    request.includeHidden = true;
    const QStringList files = Relative(s_root, ScanFolder(request).files);
    // Only the head of the list is compared: the dot sorts before letters, so the hidden file
    // comes first.
    EXPECT_EQ(files.mid(0, 3), (QStringList{".hidden.mp3", "A.MP3", "b.mp3"}));
    EXPECT_TRUE(files.contains(".trash/i.mp3"));
}

TEST_F(FolderScanTree, EveryFolderIsListedOnceDespiteTheLinks) {
    FolderScanRequest request;
    request.root = s_root;
    request.recursive = true;
    const FolderScanResult result = ScanFolder(request);
    // music, alpha, dir.mp3, Sub, Sub/deeper, zlink; loop and again lead to
    // folders already listed.
    EXPECT_EQ(result.foldersDone, 6);
    // The set drops duplicates, so equal sizes prove that no path is listed twice.
    EXPECT_EQ(result.files.size(), QSet<QString>(result.files.begin(), result.files.end()).size());
}

// Cancelling keeps what was found up to the last report, exactly, and the
// callback is not called again.
TEST_F(FolderScanTree, CancelKeepsWhatWasReported) {
    FolderScanRequest request;
    request.root = s_root;
    request.recursive = true;
    // With no interval between reports, a stop can be placed at an exact folder count; a longer
    // one could pass over the count the test waits for.
    request.progressIntervalMs = 0;
    const QStringList all = ScanFolder(request).files;
    // Six files at the top, then one each in alpha and dir.mp3, two in Sub, one in Sub/deeper and
    // one in zlink.
    ASSERT_EQ(all.size(), 12);

    // 0 stops at the first report, before any folder is done, which is why a single call is
    // expected there. 1 and 3 stop with part of the tree listed.
    for (int stopAtFolders : {0, 1, 3}) {
        SCOPED_TRACE(stopAtFolders);
        int calls = 0, callsAfterStop = 0, reportedFiles = -1;
        bool stopped = false;
        const FolderScanResult result = ScanFolder(request, [&](int folders, int files) {
            ++calls;
            if (stopped) {
                ++callsAfterStop;
                return false;
            }
            // Overwritten at each report up to the one that stops the scan, so it ends as the
            // number of files the result must hold.
            reportedFiles = files;
            stopped = folders >= stopAtFolders;
            return !stopped;
        });
        EXPECT_TRUE(result.cancelled);
        EXPECT_EQ(callsAfterStop, 0);
        EXPECT_EQ(result.foldersDone, stopAtFolders);
        // Comparing with the start of the full list also proves that files are found in their
        // final order, not sorted once the scan ends.
        EXPECT_EQ(result.files, all.mid(0, reportedFiles));
        if (stopAtFolders == 0) {
            EXPECT_EQ(calls, 1);
        }
    }
}

TEST(FolderScan, MissingRootOrNoFolderGivesNothing) {
    const QString folder = MakeTestFolder("scan-missing");
    MakeFile(folder + "/file.mp3");
    // No such entry, a file where a folder is needed, and no path at all: rootFound tells these
    // from a folder that is merely empty.
    for (const QString& root : {folder + "/none", folder + "/file.mp3", QString()}) {
        SCOPED_TRACE(root.toStdString());
        const FolderScanResult result = ScanFolder({root, {}, true});
        EXPECT_FALSE(result.rootFound);
        EXPECT_TRUE(result.files.isEmpty());
        EXPECT_FALSE(result.cancelled);
        EXPECT_EQ(result.foldersDone, 0);
    }
}

struct ChildScan {
    QStringList files;
    // Stays -1 when the child scan fails, since ScanAs then returns a default result; a real count
    // is never negative, so the test cannot mistake one for the other.
    int foldersSkipped = -1;
    QStringList skipped; // "<reason number> <path>"
};

// The same text form serves the direct scan and the one in the child, so one expectation fits
// both.
QStringList SkippedAsText(const SkippedPaths& skipped) {
    QStringList lines;
    for (const SkippedPath& path : skipped.kept)
        lines << QString::number(int(path.reason)) + ' ' + QFile::decodeName(path.path);
    return lines;
}

// Scans in a child process as the unprivileged user `uid` (root reads folders
// with mode 000 anyway) and returns what it found.
ChildScan ScanAs(uid_t uid, const FolderScanRequest& request) {
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    // Giving up root's rights cannot be undone in a process, so it happens in a child and the test
    // program keeps its own.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        // Groups go first and the user last: after setuid the process no longer has the right to
        // change its groups. The child leaves through _exit, so it does not run the exit handlers
        // or flush the output buffers it copied from the parent.
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid_t(uid)) != 0 || ::setuid(uid) != 0)
            ::_exit(2);
        const FolderScanResult result = ScanFolder(request);
        const QStringList skipped = SkippedAsText(result.skipped);
        // One line with the number of skipped folders, one with the number of skipped entries,
        // then those entries, then the files. The second line tells the reader where the files
        // begin.
        const QByteArray out = QByteArray::number(result.foldersSkipped) + '\n' +
                               QByteArray::number(skipped.size()) + '\n' +
                               QFile::encodeName((skipped + result.files).join('\n'));
        const bool written = ::write(fds[1], out.constData(), out.size()) == out.size();
        ::_exit(written ? 0 : 3);
    }
    ::close(fds[1]);
    QByteArray out;
    char buffer[4096];
    // Reads until the child's end is closed, and before waitpid: a child whose output fills the
    // pipe would wait for a reader and never exit. The parent has closed its own write end, or the
    // read would never see the end.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that was killed or could not drop its rights or write its result gives the default
    // result, not a partial one.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    const QStringList lines = QFile::decodeName(out).split('\n');
    const int skipped = lines.value(1).toInt();
    return {lines.mid(2 + skipped).filter(QRegularExpression(".")), lines.value(0).toInt(),
            lines.mid(2, skipped)};
}

// Left out, and said so: a folder the user may not list and a file the user
// may not read, each with its path and reason; the readable files are found.
TEST(FolderScan, UnreadableFolderAndFileAreReported) {
    constexpr uid_t kNobody = 65534;
    const bool asRoot = ::geteuid() == 0;
    // As root the tree lies where the other user can reach it; the test home
    // is closed to it.
    QTemporaryDir shared(QDir::tempPath() + "/loudmill-scan-XXXXXX");
    ASSERT_TRUE(shared.isValid());
    const QString root = shared.path();
    MakeFile(root + "/a/one.mp3");
    MakeFile(root + "/locked/two.mp3");
    MakeFile(root + "/z/three.mp3");
    MakeFile(root + "/z/secret.mp3");
    if (asRoot) {
        // QTemporaryDir makes its folder for its owner alone, so the root of the tree changes
        // hands too. The other user then owns everything, and mode 0 is the only thing in its way.
        for (const QString& path : {root, root + "/a", root + "/a/one.mp3", root + "/locked",
                                    root + "/locked/two.mp3", root + "/z", root + "/z/three.mp3",
                                    root + "/z/secret.mp3"})
            ASSERT_EQ(::chown(Native(path).constData(), kNobody, kNobody), 0);
    }
    // Taken away only once two.mp3 is inside: without root's rights nothing could be created there
    // afterwards.
    ASSERT_EQ(::chmod(Native(root + "/locked").constData(), 0), 0);
    ASSERT_EQ(::chmod(Native(root + "/z/secret.mp3").constData(), 0), 0);

    FolderScanRequest request;
    request.root = root;
    request.recursive = true;
    ChildScan scan;
    if (asRoot) {
        scan = ScanAs(kNobody, request);
    } else {
        // Without root's rights the modes already hold for this process, so no child is needed;
        // the result is put into the same form.
        const FolderScanResult result = ScanFolder(request);
        scan = {result.files, result.foldersSkipped, SkippedAsText(result.skipped)};
    }
    ::chmod(Native(root + "/locked").constData(), 0755);
    EXPECT_EQ(scan.files, (QStringList{root + "/a/one.mp3", root + "/z/three.mp3"}));
    // Only "locked" counts here. secret.mp3 is a file, so it shows up in the skipped list alone.
    EXPECT_EQ(scan.foldersSkipped, 1);
    const QString noPermission = QString::number(int(SkipReason::NoPermission)) + ' ';
    EXPECT_EQ(scan.skipped,
              (QStringList{noPermission + root + "/locked", noPermission + root + "/z/secret.mp3"}));
}

// Names that are no valid text and links that lead nowhere, under matching
// names, are reported with their exact bytes; root cannot read past them
// either, so this holds for every user.
TEST(FolderScan, BadNamesAndBrokenLinksAreReportedByTheirBytes) {
    const QString root = MakeTestFolder("scan-bad-names");
    MakeFile(root + "/ok.wav");
    MakeFile(root + "/notes.txt");
    const QByteArray native = Native(root);
    const QByteArray badFile = native + "/bad\xff.wav";
    const QByteArray badFolder = native + "/sub\xfe";
    // Set up before either entry exists, so its destructor also runs when an ASSERT below ends the
    // test early.
    const RemoveAtEnd cleanUp{{badFile, badFolder}};
    const int fd = ::open(badFile.constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_EQ(::mkdir(badFolder.constData(), 0755), 0);
    MakeLink(root + "/gone.wav", root + "/dangling.wav");
    MakeLink(root + "/gone.txt", root + "/dangling.txt"); // not asked for: not missed

    FolderScanRequest request;
    request.root = root;
    request.patterns = {"*.wav"};
    request.recursive = true;
    const FolderScanResult result = ScanFolder(request);
    EXPECT_EQ(result.files, QStringList{root + "/ok.wav"});
    // Counts the two names that are not text; dangling.wav has a proper name and is in the skipped
    // list for another reason.
    EXPECT_EQ(result.namesSkipped, 2);
    // The folder with the bad name is reported although it does not fit "*.wav": the pattern is
    // for files, and what lies below that folder goes unscanned.
    ASSERT_EQ(result.skipped.count(), 3);
    std::vector<std::pair<QByteArray, SkipReason>> got;
    for (const SkippedPath& path : result.skipped.kept)
        got.emplace_back(path.path, path.reason);
    // The order of reports is not part of what is tested, so both sides are put in byte order:
    // bad, dangling, sub.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::pair<QByteArray, SkipReason>>{
                       {badFile, SkipReason::NameNotText},
                       {native + "/dangling.wav", SkipReason::Unreadable},
                       {badFolder, SkipReason::NameNotText}}));
}

TEST(SkippedPaths, KeepsTheFirstThousandAndCountsTheRest) {
    SkippedPaths skipped;
    // Five more than the list holds, so these five are counted but their paths are not kept.
    for (int i = 0; i < SkippedPaths::kMostKept + 5; ++i)
        skipped.add(QByteArray::number(i), SkipReason::Unreadable);
    SkippedPaths more;
    more.add("x", SkipReason::NoPermission);
    // The list is already full, so the appended entry also only raises the count: 5 + 1 = 6.
    skipped.append(more);
    EXPECT_EQ(int(skipped.kept.size()), SkippedPaths::kMostKept);
    EXPECT_EQ(skipped.notKept, 6);
    EXPECT_EQ(skipped.count(), SkippedPaths::kMostKept + 6);
    // Numbers were added from 0 up, so this last kept path shows that the earliest entries stay
    // and later ones do not push them out.
    EXPECT_EQ(skipped.kept.back().path, QByteArray::number(SkippedPaths::kMostKept - 1));
}

// Valid text stays readable, while control characters and bytes that are not valid UTF-8 become \x
// and two hex digits per byte. A backslash in the name is doubled, so it cannot be mistaken for
// the start of such an escape.
TEST(SkippedPaths, PrintablePathShowsEveryByte) {
    const struct {
        QByteArray path;
        QString printed;
    } cases[] = {
        {"/music/a b.wav", "/music/a b.wav"},
        {"/music/bad\xff.wav", "/music/bad\\xFF.wav"},
        {"/m\xc3\xbcsik/\xe6\x97\xa5.mp3", QString::fromUtf8("/m\xc3\xbcsik/\xe6\x97\xa5.mp3")},
        {"/line\nbreak\t.wav", "/line\\x0Abreak\\x09.wav"},
        {"/c1\xc2\x85.wav", "/c1\\xC2\\x85.wav"},        // a C1 control in valid UTF-8
        {"/overlong\xc0\xaf.wav", "/overlong\\xC0\\xAF.wav"},
        {"/cut\xe6\x97", "/cut\\xE6\\x97"},              // a sequence cut short
        {"/back\\slash", "/back\\\\slash"},             // unambiguous: "\\" is one backslash
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(PrintablePath(c.path), c.printed);
    }
}

TEST(SkippedPaths, NamedPathsSayWhatIsWrong) {
    const QString folder = MakeTestFolder("named-paths");
    MakeFile(folder + "/ok.wav");
    const QByteArray native = Native(folder);
    const QByteArray bad = native + "/bad\xff.wav";
    const RemoveAtEnd cleanUp{{bad}};
    const int fd = ::open(bad.constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    MakeLink(folder + "/gone.wav", folder + "/dangling.wav");
    // A path below a file, as in ok.wav/below, is Missing just like an absent name. A link to
    // nothing is Skipped instead, because the entry itself exists; only the Skipped kinds add to
    // the list.
    const struct {
        QByteArray path;
        NamedPathKind kind;
        int skipped;
    } cases[] = {
        {native + "/ok.wav", NamedPathKind::File, 0},
        {native, NamedPathKind::Folder, 0},
        {native + "/missing.wav", NamedPathKind::Missing, 0},
        {native + "/ok.wav/below", NamedPathKind::Missing, 0},
        {bad, NamedPathKind::Skipped, 1},
        {native + "/dangling.wav", NamedPathKind::Skipped, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        SkippedPaths skipped;
        EXPECT_EQ(CheckNamedPath(c.path, skipped), c.kind);
        // Must be an ASSERT: with an empty list, the kept[0] below would read past its end.
        ASSERT_EQ(skipped.count(), c.skipped);
        if (c.skipped) {
            EXPECT_EQ(skipped.kept[0].path, c.path);
        }
    }
}

// ---- masks, patterns, order ---------------------------------------------------

TEST(ParseFileMask, SplitsTrimsAndKnowsEveryFile) {
    // An empty list means every file. One part that matches everything therefore empties the whole
    // list, as in "*.mp3; *.* ", where keeping "*.mp3" would narrow the scan. Blanks are trimmed
    // around a part but kept inside it.
    const struct {
        const char* mask;
        QStringList patterns;
    } cases[] = {
        {"*.mp3;*.wav", {"*.mp3", "*.wav"}},
        {"  *.mp3 ;\t*.WAV ;; ", {"*.mp3", "*.WAV"}},
        {"my song.mp3", {"my song.mp3"}},
        {"", {}},
        {" ; ", {}},
        {"*", {}},
        {"*.*", {}},
        {"*.mp3; *.* ", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseFileMask(c.mask), c.patterns) << c.mask;
}

// "*abd" on "abcabd" needs a second try: after "ab" the "c" does not fit, so the star must take
// "abc" and match again from there. "*.*" fits names without a dot, brackets are plain characters,
// and "?" takes a whole emoji although that is two QChars. An empty pattern matches no name here,
// unlike an empty pattern list.
TEST(MatchesFilePattern, WildcardsAndLetterCase) {
    const struct {
        const char* name;
        const char* pattern;
        bool matches;
    } cases[] = {
        {"song.MP3", "*.mp3", true},
        {"song.mp3", "*.MP3", true},
        {"song.mp3x", "*.mp3", false},
        {"song.mp3.txt", "*.mp3", false},
        {"Track7.wav", "track?.WAV", true},
        {"track10.wav", "track?.wav", false},
        {"noext", "*.*", true},
        {"noext", "*", true},
        {"abcabd", "*abd", true},
        {"abXcdXe", "a*X*e", true},
        {"abXcd", "a*X*e", false},
        {"a[1].mp3", "a[1].mp3", true},
        {"a1.mp3", "a[1].mp3", false},
        {"\xc3\x84rger.MP3", "\xc3\xa4*.mp3", true},
        {"x\xf0\x9f\x98\x80.mp3", "x?.mp3", true},
        {"a", "", false},
    };
    for (const auto& c : cases) {
        // The names hold UTF-8 bytes, so they are decoded explicitly before letter case and single
        // characters are compared.
        EXPECT_EQ(MatchesFilePattern(QString::fromUtf8(c.name), QString::fromUtf8(c.pattern)),
                  c.matches)
            << c.name << " / " << c.pattern;
    }
}

// The order must be strict, so "same" is not less than itself, as sorting requires. Names equal by
// value and letter case still get a fixed order: "x01" before "x1", "A.mp3" before "a.mp3". The
// number of twenty nines is too large for 64 bits, so digit runs cannot be compared by converting
// them to such an integer.
TEST(NaturalLess, NumbersByValueCaseIgnoredTotalOrder) {
    const struct {
        const char* a;
        const char* b;
        bool less;
    } cases[] = {
        {"track2", "track10", true},
        {"track10", "track2", false},
        {"Track2", "track10", true},
        {"a", "B", true},
        {"B", "a", false},
        {"abc", "abcd", true},
        {"x01", "x1", true},
        {"x1", "x01", false},
        {"A.mp3", "a.mp3", true},
        {"a.mp3", "A.mp3", false},
        {"same", "same", false},
        {"99999999999999999999", "100000000000000000000", true},
        {"1 - Intro", "01 - Intro", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NaturalLess(c.a, c.b), c.less) << c.a << " < " << c.b;
}

} // namespace
