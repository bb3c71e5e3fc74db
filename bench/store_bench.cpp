// Times loading the options from a large store file: a file with N values
// (default 100,000) under the options key, the program's own option values
// spread among them, written in a throw-away home. Three ways are timed:
// one value read through UserStore::value (one read and parse of the file),
// every option read that way after opening the key, as the option reads did
// one by one, and every option looked up in one snapshot of the key.
//
//   store_bench [--values N] [--rounds N] [--skip-per-option]

#include "BenchSupport.h"

#include "platform/RegistryValues.h"
#include "platform/UserStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace bench;
using platform::UserStore;

namespace {

const QString kKey = QStringLiteral("Software\\Loudmill\\Options");

// The stored names of every option the program reads at start.
const char* const kOptionNames[] = {
    "edOutputDir",      "cbxSameFolderAsOriginal", "edOutputName",  "ComboBox4",
    "cbxChangeAudioBitrate", "ComboBox2",          "cbxChangeKhz",  "ComboBox3",
    "cbxChangeAudioVolume",  "ComboBox1",          "cbxShutdownPCWhenDone",
    "cbxPlaySoundWhenDone",  "cbLang",             "cbClipMode",    "cbxLosslessMp3Boost",
    "cbFilesAtOnce"};
constexpr int kOptionCount = int(sizeof kOptionNames / sizeof kOptionNames[0]);

// REGEDIT4 text with `count` values: numbers and texts by turns, an option
// every count / options values, in a key of its own before and after.
QByteArray MakeStore(int count) {
    QByteArray out = "REGEDIT4\n\n[Software\\Other]\n\"a\"=dword:00000001\n\n"
                     "[Software\\Loudmill\\Options]\n";
    out.reserve(count * 40);
    const int every = std::max(1, count / kOptionCount);
    int option = 0;
    for (int i = 0; i < count; ++i) {
        if (i % every == every / 2 && option < kOptionCount) {
            out += '"' + QByteArray(kOptionNames[option++]) + "\"=dword:00000001\n";
            continue;
        }
        const QByteArray name = "Value" + QByteArray::number(i);
        if (i % 2)
            out += '"' + name + "\"=dword:" + QByteArray::number(i, 16).rightJustified(8, '0') +
                   '\n';
        else
            out += '"' + name + "\"=\"text " + QByteArray::number(i) + " with \\\"quotes\\\"\"\n";
    }
    out += "\n[Software\\Zzz]\n@=\"\"\n";
    return out;
}

struct Times {
    std::vector<double> wall, cpu;
    void add(double w, double c) {
        wall.push_back(w);
        cpu.push_back(c);
    }
};

template <typename Work> void Time(Times* times, Work work) {
    const double w = NowSeconds();
    const double c = SelfCpuSeconds();
    work();
    times->add(NowSeconds() - w, SelfCpuSeconds() - c);
}

void PrintRow(const char* what, const Times& t) {
    std::printf("%-44s wall %s  cpu %s\n", what, qPrintable(Seconds(Median(t.wall))),
                qPrintable(Seconds(Median(t.cpu))));
}

} // namespace

int main(int argc, char** argv) {
    int rounds = 5;
    int count = 100000;
    bool perOption = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--values") == 0 && i + 1 < argc)
            count = std::max(kOptionCount, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--skip-per-option") == 0)
            perOption = false;
    }
    SetUpBenchEnvironment();
    QCoreApplication app(argc, argv);
    const QString path = UserStore::defaultPath();
    QDir().mkpath(QFileInfo(path).path());
    const QByteArray bytes = MakeStore(count);
    if (!WriteTestFile(path, bytes)) {
        std::fprintf(stderr, "store_bench: cannot write %s\n", qPrintable(path));
        return 1;
    }

    UserStore store;
    Times one, each, snapshot;
    int found = 0;
    for (int round = 0; round < rounds; ++round) {
        Time(&one, [&] { found = store.value(kKey, "cbLang").has_value(); });
        if (perOption) {
            Time(&each, [&] {
                for (const char* name : kOptionNames)
                    found += store.openKey(kKey) && store.value(kKey, name).has_value();
            });
        }
        Time(&snapshot, [&] {
            std::optional<platform::RegKey> key = store.key(kKey);
            for (const char* name : kOptionNames)
                found += key && key->findEntry(QString::fromLatin1(name)) != nullptr;
        });
    }

    std::printf("store: %d values, %.1f MB; %d rounds, medians, warm cache\n", count,
                bytes.size() / 1e6, rounds);
    PrintRow("one value (UserStore::value)", one);
    if (perOption)
        PrintRow("every option, one open + read each", each);
    PrintRow("every option from one snapshot (UserStore::key)", snapshot);
    // Judged on CPU time: on a shared machine the wall clock also counts the
    // time spent waiting for a core, which is the load's, not the store's.
    const double loadSeconds = Median(snapshot.cpu);
    const bool ok = found > 0 && loadSeconds < 1.0;
    std::printf("load average %s\n", qPrintable(LoadAverage()));
    std::printf("goal (every option of a 100,000-value store well under 1 s of CPU): %s\n",
                ok ? "yes" : "NO");
    return ok ? 0 : 1;
}
