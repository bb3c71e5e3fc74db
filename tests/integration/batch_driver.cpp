// Runs one conversion of the given files without windows and prints every
// status a row takes, one "<row><TAB><status>" line each.
// Usage: batch_driver <output folder> <format index> <volume index> <file>...

#include "BatchFakes.h"
#include "options/Options.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: batch_driver <output folder> <format> <volume> <file>...\n");
        return 2;
    }
    OptionValues options;
    options.outputDir = args[1];
    options.format = args[2].toInt();
    options.volume = args[3].toInt();
    options.playSoundWhenDone = false;

    VectorRows rows;
    for (int i = 4; i < args.size(); ++i)
        rows.add(args[i]);
    rows.onStatus = [](int row, const QString& status) {
        std::printf("%d\t%s\n", row, status.toUtf8().constData());
        std::fflush(stdout);
    };
    RecordingView view;
    EndOfRunActions none;
    BatchRun run(rows, view, options, none);
    run.btnConvertClick();
    return 0;
}
