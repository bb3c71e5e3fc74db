// Measures what the program costs on top of the encoder it runs:
//   A  the real windows, files added through Add, the run started with Start;
//   B  the same encoder commands in a plain loop, one after another;
// and the list with 10,000 rows, Clear, and the time from start to the main
// window on the screen. A and B alternate over several rounds; the table
// shows medians. The last rows price the parts of one file's handling
// (progress bar paint, process look-up, encoder start) to explain A's CPU.
//
//   loudmill_bench [--rounds N] [--files N] [--short-only]
//
// Everything runs on Qt's offscreen platform with HOME and the XDG folders in
// a temporary folder; the power-off is a recording fake and the sound is off.

#include "BenchSupport.h"

#include "app/Application.h"
#include "app/MainWindow.h"
#include "app/ScanFolderWindow.h"
#include "conversion/EncoderCommand.h"
#include "conversion/EncoderPaths.h"
#include "app/SettingsWindow.h"
#include "texts/Messages.h"
#include "util/FileOperations.h"
#include "util/ProcessEnd.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QWindow>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <map>
#include <unistd.h>

using namespace bench;

namespace {

// ---------------------------------------------------------------- output

void Print(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

struct TableRow {
    QString measure;
    QString result;
    QString goal;
    QString verdict; // "yes", "NO" or "-" when there is no goal
};

void PrintTable(const std::vector<TableRow>& rows) {
    int widths[4] = {7, 6, 4, 3};
    for (const TableRow& row : rows) {
        widths[0] = std::max(widths[0], int(row.measure.size()));
        widths[1] = std::max(widths[1], int(row.result.size()));
        widths[2] = std::max(widths[2], int(row.goal.size()));
        widths[3] = std::max(widths[3], int(row.verdict.size()));
    }
    const auto line = [&](const QString& a, const QString& b, const QString& c, const QString& d) {
        Print(QString("| %1 | %2 | %3 | %4 |")
                  .arg(a, -widths[0])
                  .arg(b, -widths[1])
                  .arg(c, -widths[2])
                  .arg(d, -widths[3]));
    };
    line("Measure", "Result", "Goal", "Met");
    line(QString(widths[0], '-'), QString(widths[1], '-'), QString(widths[2], '-'),
         QString(widths[3], '-'));
    for (const TableRow& row : rows)
        line(row.measure, row.result, row.goal, row.verdict);
}

QString Verdict(bool met) {
    return met ? QStringLiteral("yes") : QStringLiteral("NO");
}

// ---------------------------------------------------------------- windows

// Notes when the main window was first shown, exposed and painted.
class FirstShowWatch : public QObject {
public:
    explicit FirstShowWatch(QWidget* window) : m_window(window) {}
    double shownAt = 0;
    double exposedAt = 0;
    double paintedAt = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const double now = NowSeconds();
        if (watched == m_window && event->type() == QEvent::Show && shownAt == 0)
            shownAt = now;
        if (watched == m_window && event->type() == QEvent::Paint && paintedAt == 0)
            paintedAt = now;
        if (event->type() == QEvent::Expose && exposedAt == 0 && m_window->windowHandle() &&
            watched == m_window->windowHandle() && m_window->windowHandle()->isExposed())
            exposedAt = now;
        return false;
    }

private:
    QWidget* m_window;
};

// Counts the paints of one widget.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// The windows as the program builds them at start-up.
struct Windows {
    TForm1 mainWindow;
    TFrmSettings* settings = nullptr;
    TFrmScanFolder* scanFolder = nullptr;

    Windows() {
        // Loads the options and applies the language.
        settings = new TFrmSettings(&mainWindow);
        mainWindow.setSettingsWindow(settings);
        scanFolder = new TFrmScanFolder(&mainWindow);
    }
};

bool WaitUntil(const std::function<bool()>& done, double limitSeconds) {
    const double end = NowSeconds() + limitSeconds;
    while (!done()) {
        if (NowSeconds() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// Lets the window catch up with what a handler changed: layout, repaint.
void SettleEvents() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// ---------------------------------------------------------------- child modes

// Start-up as the program does it, up to the main window's first paint.
// Prints one line the parent reads.
int RunStartupChild(int argc, char** argv, double mainEntry) {
    const double envStart = NowSeconds();
    SetUpBenchEnvironment();
    const double envCost = NowSeconds() - envStart;

    LoudmillApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    Windows windows;
    FirstShowWatch watch(&windows.mainWindow);
    app.installEventFilter(&watch);
    windows.mainWindow.show();
    const bool painted = WaitUntil([&] { return watch.paintedAt > 0; }, 20);
    const double sinceExec = SecondsSinceProcessStart();
    if (!painted) {
        Print("STARTUP failed");
        RemoveTestEnvironment();
        std::_Exit(1);
    }
    const auto fromMain = [&](double at) { return at > 0 ? at - mainEntry - envCost : -1; };
    Print(QString("STARTUP show=%1 expose=%2 paint=%3 exec=%4 cpu=%5 rss=%6")
              .arg(fromMain(watch.shownAt), 0, 'f', 6)
              .arg(fromMain(watch.exposedAt), 0, 'f', 6)
              .arg(fromMain(watch.paintedAt), 0, 'f', 6)
              .arg(sinceExec, 0, 'f', 3)
              .arg(SelfCpuSeconds(), 0, 'f', 6)
              .arg(PeakResidentKiB()));
    std::fflush(stdout);
    // The windows' teardown is not part of the start-up.
    RemoveTestEnvironment();
    std::_Exit(0);
}

// Burns a known amount of CPU and says how much, so the parent can check
// that its children's CPU time is counted when Qt reaps them.
int RunCpuChild() {
    volatile double x = 0;
    const double end = SelfCpuSeconds() + 0.3;
    while (SelfCpuSeconds() < end) {
        for (int i = 0; i < 100000; ++i)
            x = x + std::sqrt(double(i));
    }
    Print(QString("CPU %1").arg(SelfCpuSeconds(), 0, 'f', 6));
    return 0;
}

// ---------------------------------------------------------------- measures

struct StartupFigures {
    bool ok = false;
    double spawnToPainted = 0; // parent's clock: start of the child to its report
    double mainToShow = 0;
    double mainToExpose = 0;
    double mainToPaint = 0;
    double execToPaint = 0;
    double cpu = 0;
    long peakKiB = 0;
};

StartupFigures MeasureStartup(const QString& self) {
    StartupFigures figures;
    QProcess child;
    child.setProgram(self);
    child.setArguments({"--startup-child"});
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const double start = NowSeconds();
    child.start();
    QByteArray out;
    double reported = 0;
    while (!out.contains('\n') && child.waitForReadyRead(30000)) {
        out += child.readAllStandardOutput();
        reported = NowSeconds();
    }
    child.waitForFinished(30000);
    out += child.readAllStandardOutput();
    const QString line = QString::fromLocal8Bit(out).trimmed();
    if (!line.startsWith("STARTUP show="))
        return figures;
    std::map<QString, QString> values;
    for (const QString& pair : line.mid(8).split(' ', Qt::SkipEmptyParts))
        values[pair.section('=', 0, 0)] = pair.section('=', 1);
    figures.ok = true;
    figures.spawnToPainted = reported - start;
    figures.mainToShow = values["show"].toDouble();
    figures.mainToExpose = values["expose"].toDouble();
    figures.mainToPaint = values["paint"].toDouble();
    figures.execToPaint = values["exec"].toDouble();
    figures.cpu = values["cpu"].toDouble();
    figures.peakKiB = values["rss"].toLong();
    return figures;
}

// Whether a child started and reaped through QProcess shows up in
// RUSAGE_CHILDREN: the child reports its own CPU time.
QString CheckChildAccounting(const QString& self, bool* counted) {
    const double before = ChildrenCpuSeconds();
    QProcess child;
    child.start(self, {"--cpu-child"});
    child.waitForFinished(60000);
    const double delta = ChildrenCpuSeconds() - before;
    const double reported =
        QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed().mid(4).toDouble();
    *counted = reported > 0 && std::fabs(delta - reported) < 0.05 + 0.1 * reported;
    return QString("child reported %1 s CPU, RUSAGE_CHILDREN grew by %2 s")
        .arg(reported, 0, 'f', 3)
        .arg(delta, 0, 'f', 3);
}

struct RunFigures {
    double wall = 0;
    double selfCpu = 0;
    double childCpu = 0;
    long peakKiB = -1;
    int failures = 0;
    int barPaints = 0;           // A only: paints of the progress bar
    std::vector<double> perFile; // B only: each encoder's wall time
};

void EmptyFolder(const QString& folder) {
    QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
        dir.remove(name);
}

// A: the program, driven through its windows.
RunFigures RunThroughWindows(Windows& windows, const QStringList& inputs,
                             const QString& outputFolder) {
    TForm1& form = windows.mainWindow;
    form.btnClearAllClick();
    EmptyFolder(outputFolder);
    form.setFileChooser([inputs](QWidget*) { return inputs; });
    form.btnAddFilesClick();
    SettleEvents();

    RunFigures figures;
    PaintCounter barPaints;
    form.ProgressBar1->installEventFilter(&barPaints);
    const bool peakReset = ResetPeakResident();
    const double cpu0 = SelfCpuSeconds();
    const double child0 = ChildrenCpuSeconds();
    const double t0 = NowSeconds();
    form.btnConvertClick();
    // The run goes on in the event loop; Start has only begun it.
    WaitUntil([&form] { return !form.run()->isRunning(); }, 36000);
    figures.wall = NowSeconds() - t0;
    figures.selfCpu = SelfCpuSeconds() - cpu0;
    figures.childCpu = ChildrenCpuSeconds() - child0;
    figures.peakKiB = peakReset ? PeakResidentKiB() : -1;
    form.ProgressBar1->removeEventFilter(&barPaints);
    figures.barPaints = barPaints.paints;

    const QString completed = Text(Msg::sMex3);
    for (int row = 0; row < form.model()->rowCount(); ++row) {
        if (form.model()->status(row) != completed) {
            ++figures.failures;
            Print(
                QString("  A: %1: %2").arg(form.model()->caption(row), form.model()->status(row)));
        }
    }
    return figures;
}

// B: the same commands, nothing else.
RunFigures RunPlainLoop(const Options& options, const QStringList& inputs,
                        const QString& outputFolder, const QString& logPath) {
    EmptyFolder(outputFolder);
    const QString encoder = GetEncoderPath();
    const QString encoderFolder = GetEncoderFolder();
    const QString extension = GetOutputExtension(options);

    RunFigures figures;
    const double cpu0 = SelfCpuSeconds();
    const double child0 = ChildrenCpuSeconds();
    const double t0 = NowSeconds();
    double sumOfChildren = 0;
    for (const QString& input : inputs) {
        const QString output = outputFolder + "/" + FileNameWithoutExt(input) + "." + extension;
        const double f0 = NowSeconds();
        const SpawnResult run = SpawnAndWait(encoder, BuildEncoderArguments(options, input, output),
                                             logPath, encoderFolder);
        figures.perFile.push_back(NowSeconds() - f0);
        sumOfChildren += run.cpuSeconds;
        if (run.exitCode != 0 || QFileInfo(output).size() <= 5000) {
            ++figures.failures;
            Print(QString("  B: %1: exit code %2").arg(input).arg(run.exitCode));
        }
    }
    figures.wall = NowSeconds() - t0;
    figures.selfCpu = SelfCpuSeconds() - cpu0;
    figures.childCpu = ChildrenCpuSeconds() - child0;
    // wait4 saw every child itself: the two counts must agree.
    if (std::fabs(figures.childCpu - sumOfChildren) > 0.02 + 0.02 * sumOfChildren)
        Print(QString("  B: RUSAGE_CHILDREN %1 s but wait4 counted %2 s")
                  .arg(figures.childCpu)
                  .arg(sumOfChildren));
    return figures;
}

struct BatchCase {
    QString name;
    int files;
    double seconds;
    double goalRatio;
};

struct BatchResult {
    BatchCase what;
    double wallA = 0;
    double wallB = 0;
    double ratio = 0;
    double selfCpuShare = 0; // Loudmill's CPU / encoders' CPU, during A
    double selfCpuA = 0;
    double childCpuA = 0;
    double childCpuB = 0;
    long peakKiB = -1;
    int failures = 0;
    int barPaints = 0;            // in the last round of A
    double fixedWaitEstimate = 0; // the fixed-wait pacing, from B's per-file times
};

double FixedWaitEstimate(const std::vector<double>& perFile) {
    // One second before the duration is read, a one-second wait before each
    // progress update while the encoder runs, and one more after it ended.
    double total = 0;
    for (double t : perFile)
        total += 1.0 + std::ceil(t) + 1.0;
    return total;
}

BatchResult RunBatchCase(Windows& windows, const BatchCase& what, const QString& root, int rounds) {
    BatchResult result;
    result.what = what;
    const QString inputFolder = root + "/in-" + what.name;
    const QString outA = root + "/out-a-" + what.name;
    const QString outB = root + "/out-b-" + what.name;
    for (const QString& folder : {inputFolder, outA, outB})
        QDir().mkpath(folder);
    const QString makeLog = root + "/make-inputs.log";

    QStringList inputs;
    for (int i = 0; i < what.files; ++i) {
        const QString path =
            QString("%1/%2-%3.wav").arg(inputFolder, what.name).arg(i + 1, 2, 10, QChar('0'));
        if (!QFileInfo::exists(path) && !MakeNoiseWav(path, what.seconds, makeLog)) {
            Print("cannot make the input " + path + " (see " + makeLog + ")");
            std::exit(2);
        }
        inputs << path;
    }

    windows.settings->edOutputDir->setText(outA + "/");
    std::vector<double> wallA, wallB, selfA, childA, childB, share, peak, estimate;
    for (int round = 0; round < rounds; ++round) {
        RunFigures a, b;
        // Alternating the order keeps a slow drift of the machine from
        // favouring one side.
        if (round % 2 == 0) {
            a = RunThroughWindows(windows, inputs, outA);
            b = RunPlainLoop(*windows.settings, inputs, outB, root + "/plain-loop.log");
        } else {
            b = RunPlainLoop(*windows.settings, inputs, outB, root + "/plain-loop.log");
            a = RunThroughWindows(windows, inputs, outA);
        }
        result.failures += a.failures + b.failures;
        result.barPaints = a.barPaints;
        wallA.push_back(a.wall);
        wallB.push_back(b.wall);
        selfA.push_back(a.selfCpu);
        childA.push_back(a.childCpu);
        childB.push_back(b.childCpu);
        share.push_back(a.childCpu > 0 ? a.selfCpu / a.childCpu : 0);
        peak.push_back(double(a.peakKiB));
        estimate.push_back(FixedWaitEstimate(b.perFile));
        Print(QString("  %1 round %2: A %3, B %4, A/B %5, Loudmill CPU %6 of encoders' %7")
                  .arg(what.name)
                  .arg(round + 1)
                  .arg(Seconds(a.wall), Seconds(b.wall))
                  .arg(a.wall / b.wall, 0, 'f', 3)
                  .arg(Seconds(a.selfCpu), Seconds(a.childCpu)));
    }
    result.wallA = Median(wallA);
    result.wallB = Median(wallB);
    std::vector<double> ratios;
    for (size_t i = 0; i < wallA.size(); ++i)
        ratios.push_back(wallA[i] / wallB[i]);
    result.ratio = Median(ratios);
    result.selfCpuA = Median(selfA);
    result.childCpuA = Median(childA);
    result.childCpuB = Median(childB);
    result.selfCpuShare = Median(share);
    result.peakKiB = long(*std::max_element(peak.begin(), peak.end()));
    result.fixedWaitEstimate = Median(estimate);
    return result;
}

struct ListResult {
    int files = 0;
    double add = 0;
    double clear = 0;
    long peakKiB = -1;  // the whole process's peak with the rows listed
    long growthKiB = 0; // resident size with the rows minus before
    bool rowsOk = true;
};

ListResult RunListCase(Windows& windows, const QString& root, int count, int rounds) {
    ListResult result;
    result.files = count;
    const QString folder = root + "/list";
    QDir().mkpath(folder);
    static const char* const kExtensions[] = {"mp3", "wav", "ogg", "flac", "aac", "wma", "ac3"};
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString path = QString("%1/Track %2 - some artist.%3")
                                 .arg(folder)
                                 .arg(i + 1, 5, 10, QChar('0'))
                                 .arg(kExtensions[i % 7]);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("x") != 1) {
            Print("cannot make " + path);
            std::exit(2);
        }
        paths << path;
    }

    TForm1& form = windows.mainWindow;
    form.btnClearAllClick();
    SettleEvents();
    form.setFileChooser([paths](QWidget*) { return paths; });
    std::vector<double> adds, clears;
    for (int round = 0; round < rounds; ++round) {
        const long before = CurrentResidentKiB();
        double t0 = NowSeconds();
        form.btnAddFilesClick();
        SettleEvents();
        adds.push_back(NowSeconds() - t0);
        if (form.model()->rowCount() != count)
            result.rowsOk = false;
        result.peakKiB = std::max(result.peakKiB, PeakResidentKiB());
        result.growthKiB = std::max(result.growthKiB, CurrentResidentKiB() - before);

        t0 = NowSeconds();
        form.btnClearAllClick();
        SettleEvents();
        clears.push_back(NowSeconds() - t0);
        if (form.model()->rowCount() != 0)
            result.rowsOk = false;
        Print(QString("  list round %1: add %2, clear %3")
                  .arg(round + 1)
                  .arg(Seconds(adds.back()), Seconds(clears.back())));
    }
    result.add = Median(adds);
    result.clear = Median(clears);
    return result;
}

// The leanest look-up of the processes started from a file: raw directory
// entries and link targets, compared as bytes. It ends nothing; it only
// shows what the look-up itself needs to cost.
int CountProcessesOf(const QString& executable) {
    const QByteArray wanted = QFile::encodeName(executable);
    int count = 0;
    DIR* proc = opendir("/proc");
    if (!proc)
        return 0;
    char link[300];
    char target[4096];
    while (const dirent* entry = readdir(proc)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9')
            continue;
        std::snprintf(link, sizeof link, "/proc/%s/exe", entry->d_name);
        const ssize_t size = readlink(link, target, sizeof target);
        if (size == wanted.size() && std::memcmp(target, wanted.constData(), size_t(size)) == 0)
            ++count;
    }
    closedir(proc);
    return count;
}

// What the parts of one file's handling cost the program, each measured on
// its own, to explain the CPU figure of A.
struct Parts {
    int processes = 0;
    double killScanCpu = 0;    // one KillProcessByPath over all processes
    double leanScanCpu = 0;    // the same look-up with readdir and readlink only
    double barPaintCpu = 0;    // one repaint of the progress bar
    double qprocessCpu = 0;    // starting and reaping one encoder via QProcess
    double spawnCpu = 0;       // the same via posix_spawn and wait4
    double sleepLoopShare = 0; // share of a core used by a handle-events-sleep-1-ms wait
};

Parts MeasureParts(Windows& windows, const QString& root) {
    Parts parts;
    parts.processes = int(QDir("/proc").entryList({"[0-9]*"}, QDir::Dirs).size());
    const QString encoder = GetEncoderPath();
    const int calls = 100;
    double cpu0 = SelfCpuSeconds();
    for (int i = 0; i < calls; ++i)
        KillProcessByPath(encoder);
    parts.killScanCpu = (SelfCpuSeconds() - cpu0) / calls;
    cpu0 = SelfCpuSeconds();
    int found = 0;
    for (int i = 0; i < calls; ++i)
        found += CountProcessesOf(encoder);
    parts.leanScanCpu = (SelfCpuSeconds() - cpu0) / calls;
    if (found != 0)
        Print("  parts: an encoder was running during the scan measure");

    TForm1& form = windows.mainWindow;
    PaintCounter counter;
    form.ProgressBar1->installEventFilter(&counter);
    SettleEvents();
    cpu0 = SelfCpuSeconds();
    for (int i = 0; i < calls; ++i) {
        // The calls a one-second file makes: cleared, sized, advanced, cleared.
        form.setPosition(0);
        form.setMaximum(0);
        form.setMaximum(1);
        form.setPosition(1);
        form.setPosition(0);
        SettleEvents();
    }
    const double barCpu = SelfCpuSeconds() - cpu0;
    form.ProgressBar1->removeEventFilter(&counter);
    parts.barPaintCpu = counter.paints ? barCpu / counter.paints : 0;

    // The encoder's version text: a start and an exit with next to no work.
    const QString log = root + "/parts.log";
    const int starts = 20;
    cpu0 = SelfCpuSeconds();
    for (int i = 0; i < starts; ++i) {
        QProcess process;
        process.setProgram(encoder);
        process.setArguments({"-version"});
        process.setWorkingDirectory(GetEncoderFolder());
        process.setStandardInputFile(QProcess::nullDevice());
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setStandardOutputFile(log, QIODevice::Truncate);
        process.setChildProcessModifier([] {});
        process.start();
        process.waitForStarted(-1);
        process.waitForFinished(-1);
    }
    parts.qprocessCpu = (SelfCpuSeconds() - cpu0) / starts;
    cpu0 = SelfCpuSeconds();
    for (int i = 0; i < starts; ++i)
        SpawnAndWait(encoder, {"-version"}, log, GetEncoderFolder());
    parts.spawnCpu = (SelfCpuSeconds() - cpu0) / starts;

    // The fixed-wait pacing waited by handling events and sleeping 1 ms in
    // turn; what such a wait costs in this process, with these windows.
    const double wall0 = NowSeconds();
    cpu0 = SelfCpuSeconds();
    while (NowSeconds() - wall0 < 0.5) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        usleep(1000);
    }
    parts.sleepLoopShare = (SelfCpuSeconds() - cpu0) / (NowSeconds() - wall0);
    return parts;
}

// The options as a user sets them in the settings window.
void SetOptionsThroughControls(TFrmSettings& settings, const QString& outputFolder) {
    settings.ComboBox4->setCurrentIndex(0); // MP3
    settings.ComboBox4Change();
    settings.cbxChangeAudioVolume->setChecked(true);
    settings.ComboBox1->setCurrentIndex(3); // 250%
    settings.ComboBox1Change();
    settings.cbxChangeAudioBitrate->setChecked(false);
    settings.cbxChangeKhz->setChecked(false);
    settings.cbxSameFolderAsOriginal->setChecked(false);
    settings.edOutputDir->setText(outputFolder + "/");
    settings.edOutputName->setText("%FILENAME%");
    settings.cbxPlaySoundWhenDone->setChecked(false);
    settings.cbxShutdownPCWhenDone->setChecked(false);
}

int ArgumentValue(int argc, char** argv, const char* name, int fallback) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0)
            return std::max(1, std::atoi(argv[i + 1]));
    }
    return fallback;
}

bool HasArgument(int argc, char** argv, const char* name) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    const double mainEntry = NowSeconds();
    if (HasArgument(argc, argv, "--startup-child"))
        return RunStartupChild(argc, argv, mainEntry);
    if (HasArgument(argc, argv, "--cpu-child"))
        return RunCpuChild();

    const int rounds = ArgumentValue(argc, argv, "--rounds", 3);
    const int listFiles = ArgumentValue(argc, argv, "--files", 10000);
    const bool shortOnly = HasArgument(argc, argv, "--short-only");

    const QString home = SetUpBenchEnvironment();
    LoudmillApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    const QString self = QCoreApplication::applicationFilePath();

    if (!QFileInfo(GetEncoderPath()).isExecutable()) {
        Print("no encoder at " + GetEncoderPath() + " (build the loudmill_program_folder target)");
        return 2;
    }
    if (SystemFfmpeg().isEmpty()) {
        Print("no ffmpeg on PATH to make the inputs with");
        return 2;
    }
    Print(QString("Loudmill benchmark: %1 rounds, load average at start %2")
              .arg(rounds)
              .arg(LoadAverage()));
    Print("encoder: " + GetEncoderPath());

    bool childrenCounted = false;
    Print("child CPU accounting through QProcess: " + CheckChildAccounting(self, &childrenCounted));

    std::vector<StartupFigures> startups;
    for (int round = 0; round < rounds; ++round) {
        const StartupFigures s = MeasureStartup(self);
        if (!s.ok) {
            Print("  start-up: the child did not report");
            continue;
        }
        startups.push_back(s);
        Print(QString("  start-up round %1: process start to painted %2 (main() to shown %3, "
                      "exposed %4, painted %5)")
                  .arg(round + 1)
                  .arg(Seconds(s.spawnToPainted), Seconds(s.mainToShow), Seconds(s.mainToExpose),
                       Seconds(s.mainToPaint)));
    }
    const auto medianOf = [&](double StartupFigures::*field) {
        std::vector<double> v;
        for (const StartupFigures& s : startups)
            v.push_back(s.*field);
        return Median(v);
    };

    Windows windows;
    windows.mainWindow.show();
    WaitUntil(
        [&] {
            return windows.mainWindow.windowHandle() &&
                   windows.mainWindow.windowHandle()->isExposed();
        },
        20);
    SetOptionsThroughControls(*windows.settings, home + "/out");

    const ListResult list = RunListCase(windows, home, listFiles, rounds);
    const Parts parts = MeasureParts(windows, home);

    std::vector<BatchCase> cases{{"short", 20, 1.0, 1.15}};
    if (!shortOnly)
        cases.push_back({"long", 3, 180.0, 1.05});
    std::vector<BatchResult> batches;
    for (const BatchCase& what : cases)
        batches.push_back(RunBatchCase(windows, what, home, rounds));

    Print("");
    Print(QString("load average at end %1; power-off requests %2")
              .arg(LoadAverage())
              .arg(PowerOffRequests()));
    Print("");
    std::vector<TableRow> table;
    for (const BatchResult& b : batches) {
        const QString label = QString("%1 x %2 s WAV to MP3 at 250 %")
                                  .arg(b.what.files)
                                  .arg(b.what.seconds, 0, 'f', 0);
        table.push_back({label + ": A (windows)", Seconds(b.wallA), "", "-"});
        table.push_back({label + ": B (plain loop)", Seconds(b.wallB), "", "-"});
        table.push_back({label + ": A/B", QString::number(b.ratio, 'f', 3),
                         QString("<= %1").arg(b.what.goalRatio, 0, 'f', 2),
                         Verdict(b.ratio <= b.what.goalRatio && b.failures == 0)});
        table.push_back({label + ": Loudmill CPU / encoders' CPU",
                         Percent(b.selfCpuShare) +
                             QString(" (%1 of %2)").arg(Seconds(b.selfCpuA), Seconds(b.childCpuA)),
                         "<= 3 %", Verdict(b.selfCpuShare <= 0.03 && childrenCounted)});
        table.push_back({label + ": encoders' CPU in B", Seconds(b.childCpuB), "", "-"});
        table.push_back({label + ": Loudmill peak memory during A", MB(b.peakKiB), "", "-"});
        table.push_back({label + ": fixed-wait pacing (estimate)",
                         Seconds(b.fixedWaitEstimate) +
                             QString(" (%1 x B)").arg(b.fixedWaitEstimate / b.wallB, 0, 'f', 1),
                         "", "-"});
        if (b.failures)
            table.push_back(
                {label + ": failed conversions", QString::number(b.failures), "0", "NO"});
    }
    table.push_back({QString("Add %1 files (one Add)").arg(list.files), Seconds(list.add), "<= 2 s",
                     Verdict(list.add <= 2.0 && list.rowsOk)});
    table.push_back({QString("Clear %1 rows").arg(list.files), Seconds(list.clear), "<= 0.5 s",
                     Verdict(list.clear <= 0.5 && list.rowsOk)});
    table.push_back({QString("Peak memory with %1 rows (whole process)").arg(list.files),
                     MB(list.peakKiB) + QString(" (rows: +%1)").arg(MB(list.growthKiB)),
                     "<= 150 MB", Verdict(list.peakKiB >= 0 && list.peakKiB * 1024 <= 150e6)});
    if (!startups.empty()) {
        const double startup = medianOf(&StartupFigures::spawnToPainted);
        table.push_back({"Process start to main window painted", Seconds(startup), "<= 0.5 s",
                         Verdict(startup <= 0.5)});
        table.push_back({"  main() to shown / exposed / painted",
                         QString("%1 / %2 / %3")
                             .arg(Seconds(medianOf(&StartupFigures::mainToShow)),
                                  Seconds(medianOf(&StartupFigures::mainToExpose)),
                                  Seconds(medianOf(&StartupFigures::mainToPaint))),
                         "", "-"});
        table.push_back({"  start-up CPU / peak memory",
                         QString("%1 / %2").arg(Seconds(medianOf(&StartupFigures::cpu)),
                                                MB(startups.front().peakKiB)),
                         "", "-"});
    }
    for (const BatchResult& b : batches)
        table.push_back({QString("Progress bar paints in A, %1 x %2 s")
                             .arg(b.what.files)
                             .arg(b.what.seconds, 0, 'f', 0),
                         QString("%1 (%2 per file)")
                             .arg(b.barPaints)
                             .arg(double(b.barPaints) / b.what.files, 0, 'f', 1),
                         "", "-"});
    table.push_back({"CPU of one progress bar paint", Seconds(parts.barPaintCpu), "", "-"});
    table.push_back({QString("CPU of one KillProcessByPath (%1 processes)").arg(parts.processes),
                     Seconds(parts.killScanCpu), "", "-"});
    table.push_back(
        {"  the same look-up with readdir + readlink only", Seconds(parts.leanScanCpu), "", "-"});
    table.push_back({"CPU of one encoder start + reap: QProcess / posix_spawn",
                     QString("%1 / %2").arg(Seconds(parts.qprocessCpu), Seconds(parts.spawnCpu)),
                     "", "-"});
    table.push_back({"CPU share of a core: events + 1 ms sleep loop (old waits)",
                     Percent(parts.sleepLoopShare), "", "-"});
    table.push_back({"Whole benchmark process peak (ru_maxrss)", MB(LifetimePeakKiB()), "", "-"});
    PrintTable(table);

    windows.mainWindow.hide();
    return 0;
}
