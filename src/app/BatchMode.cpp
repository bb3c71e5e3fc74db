/*
 * Runs a conversion from the command line, from the raw arguments to the exit code. The arguments
 * are laid over a copy of the stored options, and the paths are expanded into one list of files,
 * whose order numbers the rows for the rest of the run. BatchRun works on those rows through the
 * two small classes here, one holding the statuses and one collecting warnings, while its signals
 * print lines and count failures. Bad arguments travel as a thrown UsageError and end the program
 * before any file is converted. Stop signals reach the run through a socket pair that the event
 * loop watches.
 */
#include "app/BatchMode.h"

#include "app/ProductInfo.h"
#include "app/SkippedPathLines.h"
#include "conversion/AudioFiles.h"
#include "conversion/BatchRun.h"
#include "conversion/RunEnd.h"
#include "options/Settings.h"
#include "texts/LanguageText.h"
#include "util/FolderScan.h"
#include "util/Folders.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Kept apart from 1, so that a script can tell a command to correct from files that did not
// complete.
constexpr int kUsageError = 2;

// The values listed here are plain text, while ApplyArguments() checks against the option lists
// and its own limits for --jobs. A change there has to be repeated here.
const char* const kHelp =
    "Usage: loudmill                  start the window\n"
    "       loudmill --batch [options] PATH...\n"
    "\n"
    "Raises the volume of audio files. With --batch, converts the files and\n"
    "folders given (folders are searched with their subfolders for audio files)\n"
    "without a window, and prints one line per file: its status, a tab, its path.\n"
    "Options not given are taken from the settings; none is changed.\n"
    "\n"
    "  --format FORMAT      mp3, wav, wma, ogg, flac, ac3, aac, m4a or opus\n"
    "  --volume PERCENT     100 to 650 in steps of 50\n"
    "  --bitrate KBPS       32 48 80 96 112 128 160 192 240 256 320\n"
    "  --rate HZ            32000, 44100 or 48000\n"
    "  --output DIR         the output folder\n"
    "  --same-folder        outputs beside their sources\n"
    "  --name TEMPLATE      the output name without extension (%FILENAME%, %DATE%)\n"
    "  --jobs N             files at once, 1 to 8\n"
    "  --help, --version\n"
    "\n"
    "Exit status: 0 every file completed, 1 any file not, 2 a usage error.\n"
    "Ctrl+C stops like the Stop button: running files end \"Stopped\".\n";

// Thrown by the helpers below and caught in RunCommandLine(), which adds the program name in front
// and the hint about --help behind, so the text carries neither.
struct UsageError {
    QString text;
};

// Uses fputs, so a percent sign in a file name is not read as a format. The flush lets a script
// reading through a pipe see each line as it comes.
void Print(FILE* to, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), to);
    std::fflush(to);
}

// Gives the position of the first match, or -1 when nothing matches, which callers must check
// before storing it as an option's index.
template <typename Item, typename Match> int IndexIn(const std::vector<Item>& items, Match match) {
    for (size_t i = 0; i < items.size(); ++i)
        if (match(items[i]))
            return int(i);
    return -1;
}

int NumberFor(const QString& option, const QString& value) {
    bool ok = false;
    const int number = value.toInt(&ok);
    // The whole text has to be a number that fits an int, so "128k" and an empty value are
    // refused. The two-argument arg() fills both places at once, so a "%1" typed by the user stays
    // as it is.
    if (!ok)
        throw UsageError{QStringLiteral("--%1: '%2' is not a number").arg(option, value)};
    return number;
}

// The files a PATH stands for: a file itself, a folder's audio files with
// its subfolders'. What exists but cannot be used goes to `skipped`.
QStringList FilesOf(const QString& path, const QByteArray& bytes, SkippedPaths& skipped) {
    switch (CheckNamedPath(bytes, skipped)) {
    case NamedPathKind::Missing:
        // One missing path refuses the whole command, before any file of the other paths is
        // converted.
        throw UsageError{QStringLiteral("'%1': no such file or folder").arg(path)};
    case NamedPathKind::Skipped:
        return {};
    case NamedPathKind::File:
        // No extension filter is applied here, unlike for the files found in a folder. The path is
        // made absolute so that a relative and a full spelling of one file compare equal when
        // duplicates are removed.
        return {QFileInfo(path).absoluteFilePath()};
    case NamedPathKind::Folder:
        break;
    }
    FolderScanRequest request;
    request.root = QFileInfo(path).absoluteFilePath();
    request.patterns = PatternsForExtensions(InputExtensions());
    request.recursive = true;
    const FolderScanResult result = ScanFolder(request);
    skipped.append(result.skipped);
    return result.files;
}

// Changes only what was given on the command line and leaves the other stored values alone. It may
// throw with some options already changed, so the caller must then give up the whole set.
void ApplyArguments(const QCommandLineParser& parser, Options& options) {
    if (parser.isSet("format")) {
        const QString value = parser.value("format").toLower();
        const int index = IndexIn(
            FormatList(), [&](const FormatItem& f) { return value == QLatin1String(f.extension); });
        if (index < 0)
            throw UsageError{QStringLiteral("--format: '%1' is not a format").arg(value)};
        options.formatIndex = index;
    }
    // Turns a number into its place in the list and switches the matching change on, even if the
    // stored options have it off. For --bitrate 128, the index becomes that of the entry whose
    // value is 128. A miss leaves -1 in the index, which does no harm because the throw ends the
    // run.
    const auto listed = [&](const char* option, const std::vector<NumberItem>& list, int& index,
                            bool& asked) {
        if (!parser.isSet(option))
            return;
        const int number = NumberFor(option, parser.value(option));
        index = IndexIn(list, [&](const NumberItem& item) { return item.value == number; });
        if (index < 0)
            throw UsageError{
                QStringLiteral("--%1: %2 is not offered").arg(QLatin1String(option)).arg(number)};
        asked = true;
    };
    listed("bitrate", BitrateList(), options.bitrateIndex, options.changeBitrate);
    listed("rate", RateList(), options.sampleRateIndex, options.changeSampleRate);
    if (parser.isSet("volume")) {
        const int percent = NumberFor("volume", parser.value("volume"));
        const int index =
            IndexIn(VolumeList(), [&](const VolumeItem& item) { return item.percent == percent; });
        if (index < 0)
            throw UsageError{QStringLiteral("--volume: %1 is not offered").arg(percent)};
        options.volumeIndex = index;
        options.changeVolume = true;
    }
    // Tested before either is applied, since otherwise the one handled last would quietly win.
    if (parser.isSet("output") && parser.isSet("same-folder"))
        throw UsageError{QStringLiteral("--output and --same-folder: choose one")};
    if (parser.isSet("output")) {
        // A relative folder is taken from the current directory: "out" given in /tmp becomes
        // "/tmp/out/".
        options.outputFolder = QDir(parser.value("output")).absolutePath() + '/';
        options.sameFolderAsSource = false;
    }
    if (parser.isSet("same-folder"))
        options.sameFolderAsSource = true;
    if (parser.isSet("name"))
        options.nameTemplate = parser.value("name");
    if (parser.isSet("jobs")) {
        const int jobs = NumberFor("jobs", parser.value("jobs"));
        if (jobs < 1 || jobs > 8)
            throw UsageError{QStringLiteral("--jobs: %1 is not from 1 to 8").arg(jobs)};
        // The number itself is stored, without a lookup as for the other lists: --jobs 4 stores 4.
        // This relies on index n standing for n files at once.
        options.filesAtOnceIndex = jobs;
    }
    // A script never powers the machine off and plays no sound.
    options.shutdownWhenDone = false;
    options.playSoundWhenDone = false;
}

// The rows of a batch: the files, their statuses, one printed line each.
class PrintedRows : public FileRows {
public:
    // Row r is made from paths[r] and stays there, because rows are neither added nor removed
    // later. RunCommandLine() depends on this when it prints files[row] beside the status of the
    // same row.
    explicit PrintedRows(const QStringList& paths) {
        for (const QString& path : paths) {
            const QFileInfo info(path);
            m_rows.push_back({info.fileName(), WithDelimiter(info.path()), RowStatus::ready()});
        }
    }
    int rowCount() const override { return int(m_rows.size()); }
    // Row numbers are not checked here or in the methods below; they must be from 0 to rowCount()
    // - 1.
    QString caption(int r) const override { return m_rows[size_t(r)].caption; }
    QString folder(int r) const override { return m_rows[size_t(r)].folder; }
    RowStatus status(int r) const override { return m_rows[size_t(r)].status; }
    void setStatus(int r, const RowStatus& s) override { m_rows[size_t(r)].status = s; }

private:
    struct Row {
        QString caption, folder;
        RowStatus status;
    };
    std::vector<Row> m_rows;
};

// Drops progress and state, but keeps warnings, from which RunCommandLine() learns that start()
// had something to object to.
class SilentView : public RunView {
public:
    void setMaximum(int) override {}
    void setPosition(int) override {}
    void showRunState(RunState) override {}
    void showWarning(const QString& text) override { warnings << text; }
    QStringList warnings;
};

// Ctrl+C (and a polite kill) as the Stop button: the handler only writes a
// byte that the event loop reads.
int g_signalPipe[2] = {-1, -1};

void OnStopSignal(int) {
    const char byte = 1;
    // Write is among the few calls allowed inside a signal handler; printing or calling the run
    // from here could deadlock or corrupt its state.
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

} // namespace

// Looks at the raw arguments, so it can be called before any application object exists. Only whole
// arguments match, at any position after the program name.
bool IsCommandLineRun(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--batch" || argument == "--help" || argument == "-h" ||
            argument == "--version")
            return true;
    }
    return false;
}

int RunCommandLine(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(ProductInfo::ApplicationTitle);

    QCommandLineParser parser;
    parser.addOptions({
        {"batch", "Convert without a window."},
        {{"h", "help"}, "Show the help."},
        {"version", "Show the version."},
        {"format", "Output format.", "FORMAT"},
        {"volume", "Volume in percent.", "PERCENT"},
        {"bitrate", "Bitrate in kbit/s.", "KBPS"},
        {"rate", "Sampling frequency in Hz.", "HZ"},
        {"output", "Output folder.", "DIR"},
        {"same-folder", "Outputs beside their sources."},
        {"name", "Output name template.", "TEMPLATE"},
        {"jobs", "Files at once.", "N"},
    });
    // Unlike process(), parse() does not end the program itself on an error, so the message and
    // exit code 2 stay in our hands.
    if (!parser.parse(app.arguments())) {
        Print(stderr, "loudmill: " + parser.errorText() + "\nTry 'loudmill --help'.\n");
        return kUsageError;
    }
    // Help and version are answered before the test for --batch, so they work without it.
    if (parser.isSet("help")) {
        Print(stdout, QString::fromUtf8(kHelp));
        return 0;
    }
    if (parser.isSet("version")) {
        Print(stdout,
              QStringLiteral("%1 %2\n").arg(ProductInfo::ProductName, ProductInfo::Version));
        return 0;
    }
    // Reached when "--batch" is among the arguments but was not read as an option, as in "--name
    // --batch", where it is the template.
    if (!parser.isSet("batch")) {
        Print(stderr, "loudmill: these options need --batch\nTry 'loudmill --help'.\n");
        return kUsageError;
    }

    Options options = LoadStoredOptions();
    LanguageFile = GetAppFolder() + "Langs/" + options.language + ".ini";
    QStringList files;
    SkippedPaths skipped;
    try {
        // Options are checked before the paths, so a mistyped one is reported without first
        // searching large folders.
        ApplyArguments(parser, options);
        if (parser.positionalArguments().isEmpty())
            throw UsageError{QStringLiteral("no PATH given")};
        int nextArgument = 1;
        for (const QString& path : parser.positionalArguments())
            files << FilesOf(path, ArgumentBytes(path, argc, argv, nextArgument), skipped);
    } catch (const UsageError& error) {
        Print(stderr, "loudmill: " + error.text + "\nTry 'loudmill --help'.\n");
        return kUsageError;
    }
    // Keeps the first of equal paths, so a file named by itself and found again in its folder is
    // converted once. This has to happen before the rows are built, or row numbers and places in
    // this list would part.
    files.removeDuplicates();
    // Nothing the user pointed at is left out without a word, and a run that
    // left something out did not do all it was asked.
    for (const QString& line : SkippedPathLines(skipped))
        Print(stderr, line + '\n');
    if (files.isEmpty()) {
        Print(stderr, "loudmill: no audio files found\n");
        return 1;
    }

    // The rows, the view and the end actions are declared before the run that uses them, so they
    // are destroyed after it.
    PrintedRows rows(files);
    SilentView view;
    RunEnd runEnd;
    BatchRun run(rows, view, runEnd);

    ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe);
    QSocketNotifier stopSignal(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&stopSignal, &QSocketNotifier::activated, &run, [&run] {
        char byte = 0;
        // Takes the byte out again; left in the socket, it would make the notifier fire over and
        // over.
        [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], &byte, 1);
        run.stop();
    });
    // Installed only after the socket pair has been set up, as the handler writes to its second
    // end.
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);

    int notCompleted = 0;
    // Connected before start(), so that a row finishing inside that call is counted too. Lines
    // come in the order in which files finish, not that of the arguments.
    QObject::connect(&run, &BatchRun::rowFinished, &run, [&](int row, bool completed) {
        if (!completed)
            ++notCompleted;
        Print(stdout, rows.status(row).text() + '\t' + files[row] + '\n');
    });
    QObject::connect(&run, &BatchRun::finished, &app, &QCoreApplication::quit);
    run.start(options);
    if (!view.warnings.isEmpty()) {
        Print(stderr, "loudmill: " + view.warnings.join('\n') + '\n');
        return kUsageError;
    }
    // If the run already ended inside start(), its quit() came before there was a loop to end, and
    // exec() would then wait forever.
    if (run.isRunning())
        app.exec();
    // Rows a Stop left unstarted are not completed either.
    for (int row = 0; row < rows.rowCount(); ++row) {
        if (rows.status(row).isReady()) {
            ++notCompleted;
            Print(stdout, rows.status(row).text() + '\t' + files[row] + '\n');
        }
    }
    // Three completed files and one skipped path still give 1.
    return notCompleted == 0 && skipped.isEmpty() ? 0 : 1;
}
