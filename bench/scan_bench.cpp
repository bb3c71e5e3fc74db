// Times the folder scan on a tree of 10,000 files in 100 folders (three of
// four with audio names in mixed letter case, the rest other files), made in
// a throw-away home. The tree stays in the page cache after it is made, so
// the figures are for a warm cache: what a second scan of the same folder
// costs. A listing with QDirIterator over the same tree is timed beside it.
//
//   scan_bench [--rounds N]

#include "BenchSupport.h"

#include "platform/FolderScan.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace bench;

namespace {

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 100;

bool MakeTree(const QString& root) {
    static const char* const kExtensions[] = {"mp3", "WAV", "Flac", "txt"};
    for (int f = 0; f < kFolders; ++f) {
        const QString folder = QString("%1/album %2/disc %3").arg(root).arg(f / 10).arg(f % 10);
        if (!QDir().mkpath(folder))
            return false;
        for (int i = 0; i < kFilesPerFolder; ++i) {
            const QString name =
                QString("%1/%2 - track.%3").arg(folder).arg(i + 1).arg(kExtensions[i % 4]);
            if (!WriteTestFile(name, QByteArray()))
                return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    int rounds = 9;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, std::atoi(argv[i + 1]));
    }
    const QString home = SetUpBenchEnvironment();
    QCoreApplication app(argc, argv);
    const QString root = home + "/Music/scan";
    if (!MakeTree(root)) {
        std::fprintf(stderr, "scan_bench: cannot make the tree under %s\n", qPrintable(root));
        return 1;
    }

    FolderScanRequest request;
    request.root = root;
    request.patterns = ParseFileMask("*.mp3;*.wav;*.flac");
    request.recursive = true;
    int callbacks = 0;
    const FolderScanProgress progress = [&](int, int) {
        ++callbacks;
        return true;
    };

    std::vector<double> scanTimes, everyFileTimes, iteratorTimes;
    qsizetype found = 0, all = 0, listed = 0;
    for (int round = 0; round < rounds; ++round) {
        double start = NowSeconds();
        found = ScanFolder(request, progress).files.size();
        scanTimes.push_back(NowSeconds() - start);

        FolderScanRequest everything = request;
        everything.patterns.clear();
        start = NowSeconds();
        all = ScanFolder(everything, progress).files.size();
        everyFileTimes.push_back(NowSeconds() - start);

        start = NowSeconds();
        QDirIterator it(root, {"*.mp3", "*.wav", "*.flac"}, QDir::Files,
                        QDirIterator::Subdirectories);
        QStringList paths;
        while (it.hasNext())
            paths << it.next();
        listed = paths.size();
        iteratorTimes.push_back(NowSeconds() - start);
    }

    std::printf("tree: %d folders, %d files; %d rounds, medians, warm cache\n", kFolders,
                kFolders * kFilesPerFolder, rounds);
    std::printf("ScanFolder, audio mask   : %s  (%lld files)\n",
                qPrintable(Seconds(Median(scanTimes))), static_cast<long long>(found));
    std::printf("ScanFolder, every file   : %s  (%lld files)\n",
                qPrintable(Seconds(Median(everyFileTimes))), static_cast<long long>(all));
    std::printf("QDirIterator, audio mask : %s  (%lld files, unsorted)\n",
                qPrintable(Seconds(Median(iteratorTimes))), static_cast<long long>(listed));
    std::printf("progress callbacks       : %d in %d scans\n", callbacks, 2 * rounds);
    const bool ok = found == 7500 && all == 10000 && Median(scanTimes) < 1.0;
    std::printf("goal (10,000 files well under 1 s): %s\n", ok ? "yes" : "NO");
    return ok ? 0 : 1;
}
