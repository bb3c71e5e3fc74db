#include "cli/BatchMode.h"

#include "cli/AnalyseMode.h"
#include "cli/AnalysisRecords.h"
#include "cli/BatchFiles.h"
#include "cli/BatchModeArguments.h"
#include "cli/BatchModeReport.h"
#include "cli/BatchTexts.h"
#include "platform/StopSignals.h"
#include "texts/ProductInfo.h"
#include "texts/SkippedPathLines.h"
#include "engine/analysis/MeasurementCache.h"
#include "engine/ffmpeg/AudioFiles.h"
#include "platform/TempFolder.h"
#include "engine/run/BatchRun.h"
#include "engine/run/RunEnd.h"
#include "settings/Settings.h"
#include "texts/InterfaceLanguage.h"
#include "texts/LanguageLocale.h"
#include "platform/FolderScan.h"
#include "platform/Folders.h"
#include "platform/ListedFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>

namespace {

constexpr int kFailed = 1;
constexpr int kUsageError = 2;

void PrintTo(FILE* to, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), to);
    std::fflush(to);
}

} // namespace

QList<BatchFile> FilesOf(const QString& path, const QByteArray& bytes, SkippedPaths& skipped,
                         QString* error, bool* isFolder) {
    switch (CheckNamedPath(bytes, skipped)) {
    case NamedPathKind::Missing:
        *error = Text(BatchMsg::NoSuchPath).arg(EscapedName(path));
        return {};
    case NamedPathKind::Skipped:
        return {};
    case NamedPathKind::File:
        return {{QFileInfo(path).absoluteFilePath(), QString()}};
    case NamedPathKind::Folder:
        *isFolder = true;
        break;
    }
    FolderScanRequest request;
    request.root = QFileInfo(path).absoluteFilePath();
    request.patterns = PatternsForExtensions(InputExtensions());
    request.recursive = true;
    const QDir root(request.root);
    const FolderScanResult result = ScanFolder(request);
    skipped.append(result.skipped);
    QList<BatchFile> files;
    for (const QString& file : result.files) {
        const QString relative = root.relativeFilePath(QFileInfo(file).path());
        files.push_back({file, relative == QLatin1String(".") ? QString() : relative + '/'});
    }
    return files;
}

namespace {

// The root under the output folder of each folder PATH ("Music/"), empty
// for the others. Folders of equal names get numbered roots ("Music (2)/")
// rather than sharing one.
QStringList FolderRoots(const QStringList& paths, const QList<bool>& isFolder) {
    QStringList roots;
    QSet<QString> taken;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (!isFolder[i]) {
            roots << QString();
            continue;
        }
        QString name = QFileInfo(QDir::cleanPath(QFileInfo(paths[i]).absoluteFilePath())).fileName();
        if (name.isEmpty())
            name = QStringLiteral("root"); // the file system's root folder
        QString root = name;
        for (int n = 2; taken.contains(root); ++n)
            root = QStringLiteral("%1 (%2)").arg(name).arg(n);
        taken.insert(root);
        roots << root + '/';
    }
    return roots;
}

} // namespace

Options StartingOptions(bool defaults) {
    if (!defaults)
        return LoadStoredOptions();
    Options options;
    const QString music = GetMusicFolder();
    options.outputFolder = !music.isEmpty() && QFileInfo(music).isDir() ? music : QDir::homePath() + '/';
    return options;
}

namespace {

// Makes the output folder when asked to and proves it takes a file. Empty
// when it is usable, else the reason naming the folder.
QString UsableOutputFolder(const QString& folder, bool make) {
    const QString named = EscapedName(QDir::cleanPath(folder));
    if (!QFileInfo(folder).isDir()) {
        if (!make)
            return Text(BatchMsg::OutputFolderMissing).arg(named);
        if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
            return Text(BatchMsg::CannotCreateOutputFolder).arg(named);
    }
    QTemporaryFile probe(WithDelimiter(folder) + ".loudmill-probe-XXXXXX");
    if (!probe.open())
        return Text(BatchMsg::CannotWriteOutputFolder).arg(named, probe.errorString());
    return QString();
}

// The rows of a batch: the files, their statuses and where each went. A
// file measured earlier (listed in the window, or by --analyse) and unchanged
// since needs no first pass: its measurement is read from the cache.
class BatchRows : public FileRows {
public:
    explicit BatchRows(const QList<BatchFile>& files)
        : m_cache(platform::PrivateMeasurementFolder()) {
        for (const BatchFile& file : files) {
            const QFileInfo info(file.path);
            m_rows.push_back({info.fileName(), WithDelimiter(info.path()), file.path,
                              file.subfolder, RowStatus::ready(), QString(), file.album});
        }
    }
    int rowCount() const override { return int(m_rows.size()); }
    QString caption(int r) const override { return m_rows[size_t(r)].caption; }
    QString folder(int r) const override { return m_rows[size_t(r)].folder; }
    RowStatus status(int r) const override { return m_rows[size_t(r)].status; }
    void setStatus(int r, const RowStatus& s) override { m_rows[size_t(r)].status = s; }
    void setOutputPath(int r, const QString& path) override { m_rows[size_t(r)].output = path; }
    QString outputSubfolder(int r) const override { return m_rows[size_t(r)].subfolder; }
    QString albumKey(int r) const override { return QString::number(m_rows[size_t(r)].album); }
    std::optional<SourceMeasurement> measurement(int r) const override {
        const std::optional<FileStamp> stamp = StampOf(source(r));
        return stamp ? m_cache.find(source(r), *stamp) : std::nullopt;
    }

    QString source(int r) const { return m_rows[size_t(r)].source; }
    QString output(int r) const { return m_rows[size_t(r)].output; }

private:
    struct Row {
        QString caption, folder, source, subfolder;
        RowStatus status;
        QString output;
        int album = 0;
    };
    std::vector<Row> m_rows;
    MeasurementCache m_cache;
};

// The run's progress bar as a fraction of the batch; the refusals kept.
class BatchProgress : public RunView {
public:
    void setMaximum(int maximum) override { m_maximum = maximum; }
    void setPosition(int position) override { m_position = position; }
    void showRunState(RunState) override {}
    void showWarning(const QString& text) override { warnings << text; }

    // The run's bar covers the whole batch when it converts several files
    // at once, else the file going on.
    double batchFraction(bool wholeBatchBar, int done, int total) const {
        const double bar = m_maximum > 0 ? std::clamp(double(m_position) / m_maximum, 0.0, 1.0) : 0;
        if (total <= 0)
            return 1.0;
        return wholeBatchBar ? bar : std::min(1.0, (done + bar) / total);
    }

    QStringList warnings;

private:
    int m_maximum = 0;
    int m_position = 0;
};

int RunBatch(const BatchArguments& arguments, int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(ProductInfo::ApplicationTitle);

    Options options = StartingOptions(arguments.defaults);
    arguments.applyTo(options);

    QList<QList<BatchFile>> foundByPath;
    QList<bool> pathIsFolder;
    SkippedPaths skipped;
    // A PATH that is not there is no usage error: like a file that cannot be
    // read, it is named, the others are converted, and the exit status says
    // that not everything was done.
    int missing = 0;
    int nextArgument = 1;
    for (const QString& path : arguments.paths) {
        QString error;
        bool folder = false;
        foundByPath.push_back(FilesOf(path, ArgumentBytes(path, argc, argv, nextArgument),
                                      skipped, &error, &folder));
        pathIsFolder.push_back(folder);
        if (!error.isEmpty()) {
            PrintTo(stderr, "loudmill: " + error + '\n');
            ++missing;
        }
    }
    // Two folder PATHs or more would mix their trees in one: each then gets
    // a root of its own, named after it.
    const QStringList roots = arguments.keepTree && pathIsFolder.count(true) > 1
                                  ? FolderRoots(arguments.paths, pathIsFolder)
                                  : QStringList(arguments.paths.size(), QString());
    QList<BatchFile> files;
    // One file once, however it was reached: named twice, inside two PATHs,
    // or through a linked folder, it would be converted twice.
    ListedFiles seen;
    for (qsizetype i = 0; i < foundByPath.size(); ++i) {
        for (const BatchFile& file : foundByPath[i]) {
            if (seen.take(file.path))
                files.push_back({file.path,
                                 arguments.keepTree ? roots[i] + file.subfolder : QString(),
                                 int(i)});
        }
    }
    // Only the folder the outputs go to is checked, and before any file starts.
    if (!options.sameFolderAsSource) {
        const QString problem =
            UsableOutputFolder(options.outputFolder, arguments.outputFolder.has_value());
        if (!problem.isEmpty()) {
            PrintTo(stderr, "loudmill: " + problem + '\n');
            return kUsageError;
        }
    }

    BatchReport report(arguments.nullSeparated, !arguments.quiet);
    RunCounts counts;
    // Nothing the user pointed at is left out without a word, and a run that
    // left something out did not do all it was asked.
    for (const QString& line : SkippedPathLines(skipped))
        PrintTo(stderr, line + '\n');
    // Without --null a name holding the separators would forge records.
    QList<BatchFile> printable;
    for (const BatchFile& file : files) {
        if (arguments.nullSeparated || arguments.json || FitsOneLine(file.path)) {
            printable.push_back(file);
            continue;
        }
        report.printError(Text(BatchMsg::NameNotOneLine).arg(EscapedName(file.path)));
        ++counts.failed;
    }
    const int notRead = skipped.count() + missing;
    if (printable.isEmpty()) {
        if (files.isEmpty() && notRead == 0)
            report.printError(Text(BatchMsg::NoAudioFiles));
        report.printSummary(counts, notRead);
        return kFailed;
    }

    // The run refuses a missing output folder even when the outputs go beside
    // their sources, as the window always has; a script that asked for
    // --same-folder must not fail on a stored folder it does not use, so the
    // run is handed one that exists.
    if (options.sameFolderAsSource)
        options.outputFolder = WithDelimiter(QFileInfo(printable.first().path).path());

    BatchRows rows(printable);
    BatchProgress progress;
    RunEnd runEnd;
    BatchRun run(rows, progress, runEnd);
    StopSignals stopSignals([&run] { run.stop(); });

    const bool wholeBatchBar = options.filesAtOnce() > 1;
    int done = 0;
    const auto redraw = [&] {
        report.showProgress(done, rows.rowCount(),
                            progress.batchFraction(wholeBatchBar, done, rows.rowCount()));
    };
    const auto print = [&](int row) {
        const RowStatus status = rows.status(row);
        counts.add(status);
        if (arguments.quiet && !IsFailure(status))
            return;
        const bool written =
            arguments.json
                ? report.printRecord(BatchJsonRecord(status, rows.source(row), rows.output(row)))
                : report.printRow(status.detailedText(), rows.source(row), rows.output(row));
        if (!written)
            stopSignals.take(SIGPIPE);
    };
    QObject::connect(&run, &BatchRun::rowFinished, &run, [&](int row, bool) {
        ++done;
        print(row);
        redraw();
    });
    QObject::connect(&run, &BatchRun::finished, &app, &QCoreApplication::quit);
    QTimer ticker;
    if (report.showsProgress()) {
        QObject::connect(&ticker, &QTimer::timeout, &run, redraw);
        ticker.start(500);
    }

    run.start(options);
    if (!progress.warnings.isEmpty()) {
        PrintTo(stderr, "loudmill: " + progress.warnings.join('\n') + '\n');
        return kUsageError;
    }
    redraw();
    if (run.isRunning())
        app.exec();
    ticker.stop();
    // Rows a stop left unstarted are said to be so.
    for (int row : MarkNotStartedRows(rows))
        print(row);
    report.printSummary(counts, notRead);
    if (stopSignals.received() != 0)
        return stopSignals.exitStatus();
    return counts.allDone() && notRead == 0 ? 0 : kFailed;
}

} // namespace

std::optional<int> RunCommandLine(int argc, char** argv) {
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list << QString::fromLocal8Bit(argv[i]);
    // English for scripts, whatever the window shows; with --lang everything
    // the batch mode says, from its usage errors and its help on, is in that
    // language. The language is found first so that those speak it too.
    InterfaceLanguage language;
    const QString asked = LanguageArgument(list);
    // A name, not a path (the arguments' reading refuses the others).
    const bool aName = !asked.isEmpty() && !asked.contains('/') && !asked.startsWith('.');
    const QString languageFile = aName ? LanguageFilePath(LanguageFileNameFor(asked)) : QString();
    const bool languageFound = aName && QFileInfo(languageFile).isFile();
    if (languageFound)
        language.setFile(languageFile);

    const BatchArguments arguments = ReadBatchArguments(list);
    switch (arguments.action) {
    case BatchArguments::Action::Window:
        return std::nullopt;
    case BatchArguments::Action::Help:
        PrintTo(stdout, BatchHelpText());
        return 0;
    case BatchArguments::Action::Version:
        PrintTo(stdout, QStringLiteral("%1 %2\n").arg(ProductInfo::ProductName, ProductInfo::Version));
        return 0;
    case BatchArguments::Action::UsageError:
        PrintTo(stderr,
                "loudmill: " + arguments.usageError + '\n' + Text(BatchMsg::TryHelp) + '\n');
        return kUsageError;
    case BatchArguments::Action::Batch:
    case BatchArguments::Action::Analyse:
        break;
    }
    // A language that is not there: said in English, the one sure to be read.
    if (!arguments.language.isEmpty() && !languageFound) {
        const QStringList names = QDir(GetAppFolder() + "Langs")
                                      .entryList({"*.ini"}, QDir::Files, QDir::Name)
                                      .replaceInStrings(".ini", "");
        PrintTo(stderr, QStringLiteral("loudmill: --lang: no language %1 (there are: %2)\n")
                            .arg(EscapedName(arguments.language), names.join(", ")));
        return kUsageError;
    }
    if (arguments.action == BatchArguments::Action::Analyse)
        return RunAnalyse(arguments, argc, argv);
    return RunBatch(arguments, argc, argv);
}
