/*
 * Measures the audio files behind the command line's PATHs and prints one record per file on
 * stdout, with messages on stderr. The paths are first gathered into a list without repeats, then
 * handed to BackgroundMeasuring, whose signals drive the printing from the event loop. Finished
 * files are marked by their place in the list, so that records keep the list's order. The loop
 * ends when the last record is out or on a stop, and the exit status is chosen after that.
 */
#include "cli/AnalyseMode.h"

#include "cli/AnalysisRecords.h"
#include "cli/BatchFiles.h"
#include "cli/BatchModeReport.h"
#include "cli/BatchTexts.h"
#include "engine/analysis/BackgroundMeasuring.h"
#include "engine/analysis/ChangePrediction.h"
#include "engine/outputs/WorkFolder.h"
#include "platform/StopSignals.h"
#include "platform/TempFolder.h"
#include "texts/ProductInfo.h"
#include "texts/SkippedPathLines.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace {

// Also returned when a PATH was missing or skipped, or when no file was left to measure.
constexpr int kNotAllMeasured = 1;

void PrintError(const QString& text) {
    std::fputs(("loudmill: " + text + '\n').toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

// A record written whole; false once the reader has gone away.
bool Write(const QByteArray& record) {
    // Flushing each record lets a reader on a pipe have it at once, and makes a failed write show
    // here, not at a later record.
    if (std::fwrite(record.constData(), 1, size_t(record.size()), stdout) !=
            size_t(record.size()) ||
        std::fflush(stdout) != 0)
        return false;
    return true;
}

// The tab-separated record with every field ended by a NUL instead.
QByteArray NullSeparated(QByteArray record) {
    // Dropped first so that the last field ends like the others: "a", tab, "b", newline becomes
    // "a", NUL, "b", NUL.
    record.chop(1); // the newline
    return record.replace('\t', '\0') + '\0';
}

} // namespace

int RunAnalyse(const BatchArguments& arguments, int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(ProductInfo::ApplicationTitle);
    Options options = StartingOptions(arguments.defaults);
    arguments.applyTo(options);

    SkippedPaths skipped;
    QStringList files;
    QSet<QString> seen;
    bool allFound = true;
    // Starts past argv[0], the program's own name.
    int nextArgument = 1;
    for (const QString& path : arguments.paths) {
        QString error;
        bool folder = false;
        const QList<BatchFile> found = FilesOf(path, ArgumentBytes(path, argc, argv, nextArgument),
                                               skipped, &error, &folder);
        if (!error.isEmpty()) {
            PrintError(error);
            allFound = false;
        }
        for (const BatchFile& file : found) {
            if (seen.contains(file.path))
                continue;
            // Entered before the name is checked, so a refused name reached through two PATHs is
            // reported only once.
            seen.insert(file.path);
            // Without --null or --json a name holding the separators would
            // forge records.
            if (!arguments.json && !arguments.nullSeparated && !FitsOneLine(file.path)) {
                PrintError(Text(BatchMsg::AnalyseNameNotOneLine).arg(EscapedName(file.path)));
                allFound = false;
                continue;
            }
            files << file.path;
        }
    }
    for (const QString& line : SkippedPathLines(skipped))
        PrintError(line);
    // The general message is printed only when no earlier line has already said why nothing is
    // left.
    if (files.isEmpty()) {
        if (allFound && skipped.isEmpty())
            PrintError(Text(BatchMsg::NoAudioFiles));
        return kNotAllMeasured;
    }

    BackgroundMeasuring measuring(MeasurementCache(platform::PrivateMeasurementFolder()));
    measuring.setFilesAtOnce(options.filesAtOnce());
    int stopSignal = 0;
    StopSignals stopSignals([&] {
        measuring.stopAll();
        app.quit();
    });

    // Records go out in the order the files were found, each as soon as it
    // and every one before it are measured.
    QHash<QString, int> order;
    // The measured signal carries a path, not a place in the list. The paths are unique here, so
    // each has one index.
    for (int i = 0; i < files.size(); ++i)
        order.insert(files[i], i);
    std::vector<bool> done(size_t(files.size()), false);
    int printed = 0;
    bool allMeasured = allFound && skipped.isEmpty();
    // Prints from the first unprinted file up to the first unfinished one. With three files
    // finishing in the order 2, 0, 1, nothing is printed at first, then 0, then 1 and 2 together.
    const auto printReady = [&] {
        while (printed < files.size() && done[size_t(printed)]) {
            const QString& path = files[printed++];
            // A finished file without a measurement still gets its record, as "unreadable", and
            // turns the exit status to 1.
            const std::optional<SourceMeasurement> measured = measuring.known(path);
            std::optional<PredictedChange> change;
            if (measured) {
                const bool mp3 = QFileInfo(path).suffix().compare(QLatin1String("mp3"),
                                                                   Qt::CaseInsensitive) == 0;
                change = PredictChange(options, measuring.whole(path).value_or(*measured), mp3);
            } else {
                allMeasured = false;
            }
            QByteArray record = AnalysisRecord(path, measured, change, arguments.json);
            if (arguments.nullSeparated && !arguments.json)
                record = NullSeparated(record);
            // A failed write is passed on as a SIGPIPE, and no further record is tried in this
            // call.
            if (!Write(record)) {
                stopSignals.take(SIGPIPE);
                return;
            }
        }
        if (printed == files.size())
            app.quit();
    };
    QObject::connect(&measuring, &BackgroundMeasuring::measured, &app, [&](const QString& path) {
        const auto it = order.constFind(path);
        if (it == order.constEnd())
            return;
        done[size_t(*it)] = true;
        printReady();
    });
    // Started only after the signal is connected, so that no finished file goes unnoticed.
    measuring.measure(files);
    app.exec();
    // A stop decides the exit status before any unmeasured file does.
    stopSignal = stopSignals.received();
    if (stopSignal != 0)
        return stopSignals.exitStatus();
    return allMeasured ? 0 : kNotAllMeasured;
}
