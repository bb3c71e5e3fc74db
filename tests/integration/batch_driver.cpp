// Runs one conversion of the given files without windows and prints every
// status a row takes, one "<row><TAB><status>" line each.
// Usage: batch_driver [switches] <output folder> <format index> <volume index> <file>...
// Switches, all optional and only before the output folder:
//   --same-folder             outputs go beside their sources (staged copies)
//   --file-size-limit <bytes> no file written by the run or the encoder may
//                             grow past this size: a full disk, as far as the
//                             writers can tell (writes fail with EFBIG)
//   --uid <id>                run as this user and its group (from root only):
//                             lets a root test see files it cannot read
//   --jobs <n>                files at once (the list's index: 0 automatic)
//   --if-exists <n>           when a file is at the output's path: 0 number,
//                             1 replace, 2 skip (the settings list's index)
// On stderr: "output<TAB><row><TAB><path>" for each completed row, and a
// refusal to start as "refused<TAB><text>" (exit 3).

#include "BatchFakes.h"
#include "settings/Options.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

bool ParseNumber(const char* text, unsigned long long& value) {
    char* end = nullptr;
    value = std::strtoull(text, &end, 10);
    return end != text && *end == '\0';
}

} // namespace

int main(int argc, char** argv) {
    bool sameFolder = false;
    int jobs = 1;
    int ifExists = 0;
    int first = 1;
    // Taken from the raw arguments: the user must change before anything is
    // created, the application object included.
    while (first < argc && std::strncmp(argv[first], "--", 2) == 0) {
        const char* name = argv[first];
        unsigned long long value = 0;
        if (std::strcmp(name, "--same-folder") == 0) {
            sameFolder = true;
            ++first;
            continue;
        }
        if (first + 1 >= argc || !ParseNumber(argv[first + 1], value)) {
            std::fprintf(stderr, "batch_driver: %s needs a number\n", name);
            return 2;
        }
        if (std::strcmp(name, "--file-size-limit") == 0) {
            // Ignored, the signal that would end the writer turns into a
            // failed write, which is what a full disk gives too. The encoder
            // inherits both the limit and the ignored signal.
            std::signal(SIGXFSZ, SIG_IGN);
            const struct rlimit limit { rlim_t(value), rlim_t(value) };
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                std::perror("batch_driver: setrlimit");
                return 2;
            }
        } else if (std::strcmp(name, "--if-exists") == 0) {
            ifExists = int(value);
        } else if (std::strcmp(name, "--jobs") == 0) {
            jobs = int(value);
        } else if (std::strcmp(name, "--uid") == 0) {
            const auto id = static_cast<uid_t>(value);
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid_t(id)) != 0 || ::setuid(id) != 0) {
                std::perror("batch_driver: cannot change user");
                return 2;
            }
            // Changing users makes a process undumpable, which closes its own
            // /proc entries to it; the program finds its folder there.
            ::prctl(PR_SET_DUMPABLE, 1);
        } else {
            std::fprintf(stderr, "batch_driver: unknown switch %s\n", name);
            return 2;
        }
        first += 2;
    }

    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(first - 1);
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: batch_driver [switches] <output folder> <format> <volume> "
                             "<file>...\n");
        return 2;
    }
    Options options;
    options.outputFolder = args[1];
    options.formatIndex = args[2].toInt();
    options.volumeIndex = args[3].toInt();
    options.sameFolderAsSource = sameFolder;
    options.playSoundWhenDone = false;
    options.filesAtOnceIndex = jobs;
    options.ifOutputExistsIndex = ifExists;

    VectorRows rows;
    for (int i = 4; i < args.size(); ++i)
        rows.add(args[i]);
    rows.onStatus = [](int row, const RowStatus& status) {
        std::printf("%d\t%s\n", row, status.text().toUtf8().constData());
        std::fflush(stdout);
    };
    RecordingView view;
    RunEnd runEnd;
    BatchRun run(rows, view, runEnd);
    QObject::connect(&run, &BatchRun::rowFinished, [&rows](int row, bool completed) {
        if (completed)
            std::fprintf(stderr, "output\t%d\t%s\n", row,
                         rows.rows[size_t(row)].outputPath.toUtf8().constData());
    });
    RunToEnd(run, options);
    for (const QString& warning : view.warnings)
        std::fprintf(stderr, "refused\t%s\n", warning.toUtf8().constData());
    return view.warnings.isEmpty() ? 0 : 3;
}
