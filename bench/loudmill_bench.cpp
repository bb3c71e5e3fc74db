// Measures what the program costs on top of the encoder it runs:
//   A   the real windows, files added through Add, the run started with Start;
//   B1  the same encoder commands in a plain loop, one after another;
//   BN  the same commands N at a time (N = cores), a plain spawn-wait-refill
//       loop;
// and the list with 10,000 rows, Clear, and the time from start to the main
// window on the screen. The runs take turns over several rounds; the table
// shows medians. The basics' last rows price the parts of one file's
// handling (progress bar paint, process look-up, encoder start).
//
//   loudmill_bench [--case basics,parallel,modes,lossless] [--rounds N]
//                  [--files N] [--short-only] [--modes-inputs DIR]
//
// Cases (several separated by commas; all of them when none is given):
//   basics    start-up, the 10,000-row list, the parts of one file's handling;
//   parallel  WAV -> MP3 at 250 %: A with "Files at once" Automatic against
//             B1 and BN, and A with one at a time against B1;
//   modes     each clip handling against "Let it clip", one file at a time;
//   lossless  MP3 -> MP3 at 250 %: the lossless level change against the
//             re-encode.
// --short-only leaves out the 60-second files of the parallel case.
// --modes-inputs DIR runs the modes case on the WAV files in DIR (made by
// bench/real-recordings.sh) instead of loud pink noise: what a mode costs
// depends on the audio, and noise needs no correction a recording might.
// The modes table also says how many encoder processes each file took.
//
// Everything runs on Qt's offscreen platform with HOME and the XDG folders in
// a temporary folder; the power-off is a recording fake and the sound is off.

#include "BenchSupport.h"

#include "gui/Application.h"
#include "gui/LanguageChoice.h"
#include "gui/MainWindow.h"
#include "gui/ScanFolderWindow.h"
#include "gui/SettingsWindow.h"
#include "engine/run/BatchRun.h"
#include "engine/ffmpeg/EncoderCommand.h"
#include "engine/ffmpeg/EncoderPaths.h"
#include "settings/OptionTable.h"
#include "settings/Settings.h"
#include "texts/InterfaceLanguage.h"
#include "texts/Messages.h"
#include "platform/FileOperations.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QTimer>
#include <QWindow>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sys/resource.h>
#include <sys/wait.h>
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

// The windows as the program builds them at start-up: the options and the
// language first, the stored language applied, then the main window; the
// settings window is made when first asked for, as the program does.
struct Windows {
    Settings options;
    InterfaceLanguage language;
    bool languageApplied = !UseStoredLanguage(options, language).has_value();
    MainWindow mainWindow{options, language};
    ScanFolderWindow* scanFolder = nullptr;

    Windows() { scanFolder = new ScanFolderWindow(&mainWindow); }
    SettingsWindow& settings() { return *mainWindow.settingsWindow(); }
};

// Sleeps in the event loop until `done`. processEvents with a time limit
// drops WaitForMoreEvents and would spin, charging the wait to the program's
// CPU; the plain call blocks until an event comes, and the timer makes sure
// one comes now and then.
bool WaitUntil(const std::function<bool()>& done, double limitSeconds) {
    const double end = NowSeconds() + limitSeconds;
    QTimer tick;
    tick.start(50);
    while (!done()) {
        if (NowSeconds() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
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

// A: the program, driven through its windows. A row counts as done when the
// run reports it completed (any kind of "Completed!") and its output exists.
// With `counter`, `runsPerRow` gets the encoder starts of each row: one file
// at a time, every start between two rows' ends belongs to the later row.
RunFigures RunThroughWindows(Windows& windows, const QStringList& inputs,
                             const QString& outputFolder, ExecCounter* counter = nullptr,
                             std::vector<int>* runsPerRow = nullptr) {
    MainWindow& form = windows.mainWindow;
    form.clearList();
    EmptyFolder(outputFolder);
    form.setFileChooser([inputs](QWidget*, const QString&) { return inputs; });
    form.chooseFilesToAdd();
    SettleEvents();

    RunFigures figures;
    int completed = 0;
    std::vector<int> notCompleted;
    if (runsPerRow)
        runsPerRow->assign(size_t(inputs.size()), 0);
    if (counter)
        counter->take();
    const QMetaObject::Connection watch =
        QObject::connect(form.run(), &BatchRun::rowFinished, [&](int row, bool complete) {
            if (complete)
                ++completed;
            else
                notCompleted.push_back(row);
            if (counter && runsPerRow && row >= 0 && row < int(runsPerRow->size()))
                (*runsPerRow)[size_t(row)] += counter->take();
        });
    PaintCounter barPaints;
    form.progressBar->installEventFilter(&barPaints);
    const bool peakReset = ResetPeakResident();
    const double cpu0 = SelfCpuSeconds();
    const double child0 = ChildrenCpuSeconds();
    const double t0 = NowSeconds();
    form.startConverting();
    // The run goes on in the event loop; Start has only begun it.
    WaitUntil([&form] { return !form.run()->isRunning(); }, 36000);
    figures.wall = NowSeconds() - t0;
    figures.selfCpu = SelfCpuSeconds() - cpu0;
    figures.childCpu = ChildrenCpuSeconds() - child0;
    figures.peakKiB = peakReset ? PeakResidentKiB() : -1;
    form.progressBar->removeEventFilter(&barPaints);
    QObject::disconnect(watch);
    figures.barPaints = barPaints.paints;

    for (int row : notCompleted)
        Print(QString("  A: %1: %2")
                  .arg(form.model()->caption(row), form.model()->status(row).text()));
    const int outputs = int(QDir(outputFolder).entryList(QDir::Files).size());
    figures.failures = int(inputs.size()) - completed;
    if (outputs != int(inputs.size())) {
        Print(QString("  A: %1 outputs for %2 inputs").arg(outputs).arg(inputs.size()));
        figures.failures = std::max(figures.failures, 1);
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
        const SpawnResult run = SpawnAndWait(
            encoder, BuildEncoderArguments(options, input, output, LevelPlan(options, {})), logPath,
            encoderFolder);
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

// BN: the same commands, `atOnce` at a time: spawn up to that many, wait for
// any one, start the next. The least a parallel run can cost.
RunFigures RunPlainSlots(const Options& options, const QStringList& inputs,
                         const QString& outputFolder, const QString& logFolder, int atOnce) {
    EmptyFolder(outputFolder);
    const QString encoder = GetEncoderPath();
    const QString encoderFolder = GetEncoderFolder();
    const QString extension = GetOutputExtension(options);

    RunFigures figures;
    const double cpu0 = SelfCpuSeconds();
    const double child0 = ChildrenCpuSeconds();
    const double t0 = NowSeconds();
    std::map<pid_t, QString> running; // child -> its output
    int next = 0;
    while (next < int(inputs.size()) || !running.empty()) {
        while (int(running.size()) < atOnce && next < int(inputs.size())) {
            const QString& input = inputs[next];
            const QString output = outputFolder + "/" + FileNameWithoutExt(input) + "." + extension;
            const int pid = SpawnChild(
                encoder, BuildEncoderArguments(options, input, output, LevelPlan(options, {})),
                QString("%1/slot-%2.log").arg(logFolder).arg(next), encoderFolder);
            ++next;
            if (pid < 0) {
                ++figures.failures;
                Print("  BN: cannot start the encoder for " + input);
                continue;
            }
            running[pid_t(pid)] = output;
        }
        if (running.empty())
            break;
        int status = 0;
        const pid_t ended = waitpid(-1, &status, 0);
        if (ended < 0) {
            if (errno == EINTR)
                continue;
            Print(QString("  BN: waitpid failed: %1").arg(std::strerror(errno)));
            break;
        }
        const auto it = running.find(ended);
        if (it == running.end())
            continue; // not one of ours
        const bool ok =
            WIFEXITED(status) && WEXITSTATUS(status) == 0 && QFileInfo(it->second).size() > 5000;
        if (!ok) {
            ++figures.failures;
            Print("  BN: failed: " + it->second);
        }
        running.erase(it);
    }
    figures.wall = NowSeconds() - t0;
    figures.selfCpu = SelfCpuSeconds() - cpu0;
    figures.childCpu = ChildrenCpuSeconds() - child0;
    return figures;
}

// ---------------------------------------------------------------- cases

// The settings window's controls for the run's options, each stored by its
// binding as a user's choice would be.
void ChooseFilesAtOnce(SettingsWindow& settings, int index) {
    settings.filesAtOnceList->setCurrentIndex(index); // 0 = Automatic, 1..8 = that many
}

void ChooseVolumeAndClip(SettingsWindow& settings, int volumeIndex, int clipIndex) {
    settings.volumeList->setCurrentIndex(volumeIndex);
    settings.clipModeList->setCurrentIndex(clipIndex);
}

void ChooseLossless(SettingsWindow& settings, bool on) {
    settings.losslessMp3Box->setChecked(on);
}

constexpr int kVolume250 = 3;
constexpr int kVolumeLufs16 = 12;
constexpr int kClipLimit = 0;
constexpr int kClipLower = 1;
constexpr int kClipLetClip = 2;

enum class InputKind { QuietWav, LoudWav, Mp3 };

QStringList MakeInputs(const QString& folder, const QString& name, int count, double seconds,
                       InputKind kind, const QString& makeLog) {
    QDir().mkpath(folder);
    const QString extension = kind == InputKind::Mp3 ? "mp3" : "wav";
    QStringList inputs;
    for (int i = 0; i < count; ++i) {
        const QString path =
            QString("%1/%2-%3.%4").arg(folder, name).arg(i + 1, 2, 10, QChar('0')).arg(extension);
        bool made = QFileInfo::exists(path);
        if (!made && kind == InputKind::Mp3)
            made = MakeNoiseMp3(path, seconds, makeLog);
        else if (!made)
            made = MakeNoiseWav(path, seconds, makeLog, kind == InputKind::LoudWav ? 0.5 : 0.1);
        if (!made) {
            Print("cannot make the input " + path + " (see " + makeLog + ")");
            std::exit(2);
        }
        inputs << path;
    }
    return inputs;
}

double Ratio(double a, double b) {
    return b > 0 ? a / b : 0;
}

// The median of the per-round ratios a[i] / b[i]: each round's pair ran
// close together in time, so a drift of the machine cancels out.
double MedianRatio(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> ratios;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        ratios.push_back(Ratio(a[i], b[i]));
    return Median(ratios);
}

QString RatioText(double ratio) {
    return QString::number(ratio, 'f', 3);
}

// ---- Parallel: the run several files at once against plain spawn loops.

struct ParallelResult {
    QString label;
    int atOnce = 0; // N of BN, the automatic "Files at once"
    double wallA = 0, wallA1 = 0, wallB1 = 0, wallBN = 0;
    double aOverB1 = 0, aOverBN = 0, a1OverB1 = 0;
    double cpuShareA = 0, cpuShareA1 = 0; // Loudmill's CPU / encoders' CPU
    // A1's CPU (Loudmill and every encoder it ran) over B1's, per round: on
    // a shared machine the wall clock also counts other people's work.
    double a1OverB1Cpu = 0;
    double selfCpuA = 0, childCpuA = 0;
    int failures = 0;
};

ParallelResult RunParallelCase(Windows& windows, const QString& name, int files, double seconds,
                               const QString& root, int rounds) {
    ParallelResult result;
    result.label = QString("%1 x %2 s WAV to MP3 250 %").arg(files).arg(seconds, 0, 'f', 0);
    result.atOnce = AutomaticFilesAtOnce();
    const QStringList inputs = MakeInputs(root + "/in-" + name, name, files, seconds,
                                          InputKind::QuietWav, root + "/make-inputs.log");
    const QString outA = root + "/out-a-" + name;
    const QString outB = root + "/out-b-" + name;
    const QString logs = root + "/logs-" + name;
    for (const QString& folder : {outA, outB, logs})
        QDir().mkpath(folder);
    SettingsWindow& settings = windows.settings();
    settings.outputFolderEdit->setText(outA + "/");
    ChooseVolumeAndClip(settings, kVolume250, kClipLimit);
    ChooseLossless(settings, false);

    std::vector<double> a, a1, b1, bn, shareA, shareA1, selfA, childA, cpuA1, cpuB1;
    for (int round = 0; round < rounds; ++round) {
        // Each round starts with a different run, so that a slow drift of the
        // machine favours none of them.
        for (int turn = 0; turn < 4; ++turn) {
            switch ((turn + round) % 4) {
            case 0: {
                ChooseFilesAtOnce(settings, 0);
                const RunFigures f = RunThroughWindows(windows, inputs, outA);
                a.push_back(f.wall);
                shareA.push_back(Ratio(f.selfCpu, f.childCpu));
                selfA.push_back(f.selfCpu);
                childA.push_back(f.childCpu);
                result.failures += f.failures;
                break;
            }
            case 1: {
                ChooseFilesAtOnce(settings, 1);
                const RunFigures f = RunThroughWindows(windows, inputs, outA);
                a1.push_back(f.wall);
                cpuA1.push_back(f.selfCpu + f.childCpu);
                shareA1.push_back(Ratio(f.selfCpu, f.childCpu));
                result.failures += f.failures;
                break;
            }
            case 2: {
                const RunFigures f = RunPlainLoop(settings.settings().current(), inputs, outB, logs + "/plain-loop.log");
                b1.push_back(f.wall);
                cpuB1.push_back(f.selfCpu + f.childCpu);
                result.failures += f.failures;
                break;
            }
            default: {
                const RunFigures f = RunPlainSlots(settings.settings().current(), inputs, outB, logs, result.atOnce);
                bn.push_back(f.wall);
                result.failures += f.failures;
                break;
            }
            }
        }
        Print(
            QString("  %1 round %2: A %3, A1 %4, B1 %5, BN %6; A/B1 %7, A/BN %8, A1/B1 %9, "
                    "A1/B1 CPU %11, Loudmill CPU %10")
                .arg(name)
                .arg(round + 1)
                .arg(Seconds(a.back()), Seconds(a1.back()), Seconds(b1.back()), Seconds(bn.back()))
                .arg(RatioText(a.back() / b1.back()), RatioText(a.back() / bn.back()),
                     RatioText(a1.back() / b1.back()))
                .arg(Percent(shareA.back()))
                .arg(RatioText(cpuA1.back() / cpuB1.back())));
    }
    ChooseFilesAtOnce(settings, 0);
    result.wallA = Median(a);
    result.wallA1 = Median(a1);
    result.wallB1 = Median(b1);
    result.wallBN = Median(bn);
    result.aOverB1 = MedianRatio(a, b1);
    result.aOverBN = MedianRatio(a, bn);
    result.a1OverB1 = MedianRatio(a1, b1);
    result.a1OverB1Cpu = MedianRatio(cpuA1, cpuB1);
    result.cpuShareA = Median(shareA);
    result.cpuShareA1 = Median(shareA1);
    result.selfCpuA = Median(selfA);
    result.childCpuA = Median(childA);
    return result;
}

// ---- Modes: what each clip handling costs against "Let it clip".

struct ModeResult {
    QString name;
    double wall = 0;
    double ratio = 0; // against Let it clip, per round
    // The program's and the encoders' CPU, and its ratio the same way: on a
    // shared machine the wall clock also counts other people's work.
    double cpu = 0;
    double cpuRatio = 0;
    double goal = 0; // 0: the baseline itself
    int failures = 0;
    // Encoder processes per input file, each round's own; empty when they
    // could not be counted.
    std::vector<std::vector<int>> runs;
};

// "3, 3, 5, 3 (14 in all)": the files' encoder starts in input order; a file
// whose count differed between rounds shows the lowest and highest ("3-4").
QString RunsText(const std::vector<std::vector<int>>& rounds) {
    if (rounds.empty() || rounds.front().empty())
        return QStringLiteral("not counted");
    QStringList perFile;
    int lowestTotal = 0;
    int highestTotal = 0;
    for (size_t file = 0; file < rounds.front().size(); ++file) {
        int low = rounds.front()[file];
        int high = low;
        for (const std::vector<int>& round : rounds) {
            low = std::min(low, round[file]);
            high = std::max(high, round[file]);
        }
        lowestTotal += low;
        highestTotal += high;
        perFile << (low == high ? QString::number(low) : QString("%1-%2").arg(low).arg(high));
    }
    const QString total = lowestTotal == highestTotal
                              ? QString::number(lowestTotal)
                              : QString("%1-%2").arg(lowestTotal).arg(highestTotal);
    return perFile.join(", ") + " (" + total + " in all)";
}

// The WAV files of a folder in name order, for the modes case.
QStringList WavFilesIn(const QString& folder) {
    QStringList inputs;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({"*.wav", "*.WAV"}, QDir::Files, QDir::Name))
        inputs << dir.absoluteFilePath(name);
    return inputs;
}

// `givenInputs` empty: four 60 s files of loud pink noise.
std::vector<ModeResult> RunModesCase(Windows& windows, const QString& root, int rounds,
                                     const QStringList& givenInputs) {
    struct Mode {
        const char* name;
        int volume;
        int clip;
        double goal;
    };
    const std::vector<Mode> modes{
        {"Let it clip", kVolume250, kClipLetClip, 0},
        {"Limit the peaks (probe, encode, decode check)", kVolume250, kClipLimit, 1.30},
        {"Lower the boost (peak pass, encode, decode check)", kVolume250, kClipLower, 1.30},
        {"-16 LUFS (ebur128 pass, encode, decode check)", kVolumeLufs16, kClipLetClip, 1.80}};
    const QStringList inputs =
        givenInputs.isEmpty()
            ? MakeInputs(root + "/in-loud", "loud", 4, 60, InputKind::LoudWav,
                         root + "/make-inputs.log")
            : givenInputs;
    ExecCounter counter(GetEncoderPath());
    if (!counter.ok())
        Print("  modes: the encoder's starts cannot be watched; runs per file not counted");
    const QString out = root + "/out-modes";
    QDir().mkpath(out);
    SettingsWindow& settings = windows.settings();
    settings.outputFolderEdit->setText(out + "/");
    ChooseFilesAtOnce(settings, 1);
    ChooseLossless(settings, false);

    std::vector<std::vector<double>> walls(modes.size());
    std::vector<std::vector<double>> cpus(modes.size());
    std::vector<ModeResult> results(modes.size());
    for (int round = 0; round < rounds; ++round) {
        for (size_t turn = 0; turn < modes.size(); ++turn) {
            const size_t m = (turn + size_t(round)) % modes.size();
            ChooseVolumeAndClip(settings, modes[m].volume, modes[m].clip);
            std::vector<int> runs;
            const RunFigures f = RunThroughWindows(windows, inputs, out,
                                                   counter.ok() ? &counter : nullptr, &runs);
            walls[m].push_back(f.wall);
            cpus[m].push_back(f.selfCpu + f.childCpu);
            results[m].failures += f.failures;
            if (counter.ok())
                results[m].runs.push_back(runs);
        }
        QStringList line;
        for (size_t m = 0; m < modes.size(); ++m)
            line << QString("%1 %2 (CPU %3)")
                        .arg(modes[m].name, Seconds(walls[m].back()), Seconds(cpus[m].back()));
        Print(QString("  modes round %1: %2").arg(round + 1).arg(line.join(", ")));
    }
    QStringList names;
    for (const QString& input : inputs)
        names << QFileInfo(input).fileName();
    Print("  modes: encoder runs per file, in the order " + names.join(", "));
    for (size_t m = 0; m < modes.size(); ++m)
        Print(QString("    %1: %2").arg(modes[m].name, RunsText(results[m].runs)));
    for (size_t m = 0; m < modes.size(); ++m) {
        results[m].name = modes[m].name;
        results[m].wall = Median(walls[m]);
        results[m].ratio = MedianRatio(walls[m], walls[0]);
        results[m].cpu = Median(cpus[m]);
        results[m].cpuRatio = MedianRatio(cpus[m], cpus[0]);
        results[m].goal = modes[m].goal;
    }
    ChooseVolumeAndClip(settings, kVolume250, kClipLimit);
    ChooseFilesAtOnce(settings, 0);
    return results;
}

// ---- Lossless: the MP3 level change against the re-encode.

struct LosslessResult {
    double reencode = 0;      // option off, Let it clip
    double lossless = 0;      // option on, Let it clip: no encoder at all
    double losslessLimit = 0; // option on, Limit the peaks: a peak pass decides
    double speedup = 0;       // reencode / lossless, per round
    double speedupLimit = 0;  // reencode / losslessLimit, per round
    double childCpuLossless = 0;
    double childCpuLimit = 0;
    int failures = 0;
};

LosslessResult RunLosslessCase(Windows& windows, const QString& root, int rounds) {
    LosslessResult result;
    const QStringList inputs =
        MakeInputs(root + "/in-mp3", "mp3", 12, 60, InputKind::Mp3, root + "/make-inputs.log");
    const QString out = root + "/out-lossless";
    QDir().mkpath(out);
    SettingsWindow& settings = windows.settings();
    settings.outputFolderEdit->setText(out + "/");
    ChooseFilesAtOnce(settings, 0);

    std::vector<double> reencode, lossless, limit, cpuLossless, cpuLimit;
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < 3; ++turn) {
            switch ((turn + round) % 3) {
            case 0: {
                ChooseLossless(settings, false);
                ChooseVolumeAndClip(settings, kVolume250, kClipLetClip);
                const RunFigures f = RunThroughWindows(windows, inputs, out);
                reencode.push_back(f.wall);
                result.failures += f.failures;
                break;
            }
            case 1: {
                ChooseLossless(settings, true);
                ChooseVolumeAndClip(settings, kVolume250, kClipLetClip);
                const RunFigures f = RunThroughWindows(windows, inputs, out);
                lossless.push_back(f.wall);
                cpuLossless.push_back(f.childCpu);
                result.failures += f.failures;
                break;
            }
            default: {
                ChooseLossless(settings, true);
                ChooseVolumeAndClip(settings, kVolume250, kClipLimit);
                const RunFigures f = RunThroughWindows(windows, inputs, out);
                limit.push_back(f.wall);
                cpuLimit.push_back(f.childCpu);
                result.failures += f.failures;
                break;
            }
            }
        }
        Print(QString("  lossless round %1: re-encode %2, lossless %3, lossless with Limit %4")
                  .arg(round + 1)
                  .arg(Seconds(reencode.back()), Seconds(lossless.back()), Seconds(limit.back())));
    }
    result.reencode = Median(reencode);
    result.lossless = Median(lossless);
    result.losslessLimit = Median(limit);
    result.speedup = MedianRatio(reencode, lossless);
    result.speedupLimit = MedianRatio(reencode, limit);
    result.childCpuLossless = Median(cpuLossless);
    result.childCpuLimit = Median(cpuLimit);
    ChooseLossless(settings, false);
    ChooseVolumeAndClip(settings, kVolume250, kClipLimit);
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

    MainWindow& form = windows.mainWindow;
    form.clearList();
    SettleEvents();
    form.setFileChooser([paths](QWidget*, const QString&) { return paths; });
    std::vector<double> adds, clears;
    for (int round = 0; round < rounds; ++round) {
        const long before = CurrentResidentKiB();
        double t0 = NowSeconds();
        form.chooseFilesToAdd();
        SettleEvents();
        adds.push_back(NowSeconds() - t0);
        if (form.model()->rowCount() != count)
            result.rowsOk = false;
        result.peakKiB = std::max(result.peakKiB, PeakResidentKiB());
        result.growthKiB = std::max(result.growthKiB, CurrentResidentKiB() - before);

        t0 = NowSeconds();
        form.clearList();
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

// What the parts of one file's handling cost the program, each measured on
// its own, to explain the CPU figure of A.
struct Parts {
    double barPaintCpu = 0;    // one repaint of the progress bar
    double qprocessCpu = 0;    // starting and reaping one encoder via QProcess
    double spawnCpu = 0;       // the same via posix_spawn and wait4
    double sleepLoopShare = 0; // share of a core used by a handle-events-sleep-1-ms wait
};

Parts MeasureParts(Windows& windows, const QString& root) {
    Parts parts;
    const QString encoder = GetEncoderPath();
    const int calls = 100;
    double cpu0 = 0;

    MainWindow& form = windows.mainWindow;
    PaintCounter counter;
    form.progressBar->installEventFilter(&counter);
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
    form.progressBar->removeEventFilter(&counter);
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
void SetOptionsThroughControls(SettingsWindow& settings, const QString& outputFolder) {
    settings.formatList->setCurrentIndex(0); // MP3
    settings.volumeBox->setChecked(true);
    settings.volumeList->setCurrentIndex(3); // 250%
    settings.bitrateBox->setChecked(false);
    settings.rateBox->setChecked(false);
    settings.sameFolderBox->setChecked(false);
    settings.outputFolderEdit->setText(outputFolder + "/");
    settings.outputNameEdit->setText("%FILENAME%");
    settings.soundBox->setChecked(false);
    settings.powerOffBox->setChecked(false);
    ChooseVolumeAndClip(settings, kVolume250, kClipLimit);
    ChooseLossless(settings, false);
    ChooseFilesAtOnce(settings, 0);
}

QString ArgumentText(int argc, char** argv, const char* name, const QString& fallback) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0)
            return QString::fromLocal8Bit(argv[i + 1]);
    }
    return fallback;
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
    const QString modesFolder = ArgumentText(argc, argv, "--modes-inputs", QString());
    QStringList modesInputs;
    if (!modesFolder.isEmpty()) {
        modesInputs = WavFilesIn(modesFolder);
        if (modesInputs.isEmpty()) {
            Print("no WAV files in " + modesFolder + " (make them with bench/real-recordings.sh)");
            return 2;
        }
    }
    const QStringList known{"basics", "parallel", "modes", "lossless"};
    const QString caseArgument = ArgumentText(argc, argv, "--case", known.join(','));
    const QStringList cases = caseArgument.split(',', Qt::SkipEmptyParts);
    for (const QString& name : cases) {
        if (!known.contains(name)) {
            Print("unknown case " + name + "; the cases are " + known.join(", "));
            return 2;
        }
    }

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
    Print(QString("Loudmill benchmark: cases %1, %2 rounds, %3 cores, load average at start %4")
              .arg(cases.join(','))
              .arg(rounds)
              .arg(sysconf(_SC_NPROCESSORS_ONLN))
              .arg(LoadAverage()));
    Print("encoder: " + GetEncoderPath());
    if (!modesInputs.isEmpty() && cases.contains("modes"))
        Print("modes inputs: " + modesInputs.join(", "));

    bool childrenCounted = false;
    Print("child CPU accounting through QProcess: " + CheckChildAccounting(self, &childrenCounted));

    std::vector<StartupFigures> startups;
    if (cases.contains("basics")) {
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
                      .arg(Seconds(s.spawnToPainted), Seconds(s.mainToShow),
                           Seconds(s.mainToExpose), Seconds(s.mainToPaint)));
        }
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
    SetOptionsThroughControls(windows.settings(), home + "/out");

    std::vector<TableRow> table;
    const auto row = [&](const QString& what, const QString& result, const QString& goal,
                         const QString& verdict) {
        table.push_back({what, result, goal, verdict});
    };

    if (cases.contains("basics")) {
        const ListResult list = RunListCase(windows, home, listFiles, rounds);
        const Parts parts = MeasureParts(windows, home);
        row(QString("Add %1 files (one Add)").arg(list.files), Seconds(list.add), "<= 2 s",
            Verdict(list.add <= 2.0 && list.rowsOk));
        row(QString("Clear %1 rows").arg(list.files), Seconds(list.clear), "<= 0.5 s",
            Verdict(list.clear <= 0.5 && list.rowsOk));
        row(QString("Peak memory with %1 rows (whole process)").arg(list.files),
            MB(list.peakKiB) + QString(" (rows: +%1)").arg(MB(list.growthKiB)), "<= 150 MB",
            Verdict(list.peakKiB >= 0 && list.peakKiB * 1024 <= 150e6));
        if (!startups.empty()) {
            const double startup = medianOf(&StartupFigures::spawnToPainted);
            row("Process start to main window painted", Seconds(startup), "<= 0.5 s",
                Verdict(startup <= 0.5));
            row("  main() to shown / exposed / painted",
                QString("%1 / %2 / %3")
                    .arg(Seconds(medianOf(&StartupFigures::mainToShow)),
                         Seconds(medianOf(&StartupFigures::mainToExpose)),
                         Seconds(medianOf(&StartupFigures::mainToPaint))),
                "", "-");
            row("  start-up CPU / peak memory",
                QString("%1 / %2").arg(Seconds(medianOf(&StartupFigures::cpu)),
                                       MB(startups.front().peakKiB)),
                "", "-");
        }
        row("CPU of one progress bar paint", Seconds(parts.barPaintCpu), "", "-");
        row("CPU of one encoder start + reap: QProcess / posix_spawn",
            QString("%1 / %2").arg(Seconds(parts.qprocessCpu), Seconds(parts.spawnCpu)), "", "-");
        row("CPU share of a core: events + 1 ms sleep loop (old waits)",
            Percent(parts.sleepLoopShare), "", "-");
    }

    if (cases.contains("parallel")) {
        struct Size {
            QString name;
            int files;
            double seconds;
            double goalAOverBN;
        };
        std::vector<Size> sizes{{"short", 20, 1.0, 1.15}};
        if (!shortOnly)
            sizes.insert(sizes.begin(), {"long", 12, 60.0, 1.05});
        for (const Size& size : sizes) {
            const ParallelResult p =
                RunParallelCase(windows, size.name, size.files, size.seconds, home, rounds);
            const QString& l = p.label;
            const bool ok = p.failures == 0;
            row(l + QString(": A (windows, Automatic = %1 at once)").arg(p.atOnce),
                Seconds(p.wallA), "", "-");
            row(l + ": A1 (windows, 1 at a time)", Seconds(p.wallA1), "", "-");
            row(l + ": B1 (plain loop, 1 at a time)", Seconds(p.wallB1), "", "-");
            row(l + QString(": BN (plain spawn loop, %1 at a time)").arg(p.atOnce),
                Seconds(p.wallBN), "", "-");
            if (size.seconds >= 60)
                row(l + ": A/B1", RatioText(p.aOverB1), "<= 0.62",
                    Verdict(p.aOverB1 <= 0.62 && ok));
            else
                row(l + ": A/B1", RatioText(p.aOverB1), "", "-");
            row(l + ": A/BN", RatioText(p.aOverBN),
                QString("<= %1").arg(size.goalAOverBN, 0, 'f', 2),
                Verdict(p.aOverBN <= size.goalAOverBN && ok));
            row(l + ": A1/B1", RatioText(p.a1OverB1), "<= 1.05", Verdict(p.a1OverB1 <= 1.05 && ok));
            row(l + ": A1/B1 CPU (Loudmill and its encoders)", RatioText(p.a1OverB1Cpu),
                "<= 1.30", Verdict(p.a1OverB1Cpu <= 1.30 && ok));
            row(l + ": Loudmill CPU / encoders' CPU in A",
                Percent(p.cpuShareA) +
                    QString(" (%1 of %2)").arg(Seconds(p.selfCpuA), Seconds(p.childCpuA)),
                "<= 3 %", Verdict(p.cpuShareA <= 0.03 && childrenCounted));
            row(l + ": Loudmill CPU / encoders' CPU in A1", Percent(p.cpuShareA1), "<= 3 %",
                Verdict(p.cpuShareA1 <= 0.03 && childrenCounted));
            if (p.failures)
                row(l + ": failed conversions", QString::number(p.failures), "0", "NO");
        }
    }

    if (cases.contains("modes")) {
        const std::vector<ModeResult> modes = RunModesCase(windows, home, rounds, modesInputs);
        const QString what = modesInputs.isEmpty()
                                 ? QStringLiteral("4 x 60 s loud WAV")
                                 : QString("%1 recordings").arg(modesInputs.size());
        for (const ModeResult& m : modes) {
            const QString label = what + " to MP3, 1 at a time: " + m.name;
            if (m.goal == 0)
                row(label, Seconds(m.wall), "", "-");
            else
                row(label, Seconds(m.wall) + QString(" (%1 x Let it clip)").arg(RatioText(m.ratio)),
                    QString("<= %1 x").arg(m.goal, 0, 'f', 2),
                    Verdict(m.ratio <= m.goal && m.failures == 0));
            row("  CPU, program and encoders",
                Seconds(m.cpu) +
                    (m.goal == 0 ? QString() : QString(" (%1 x Let it clip)").arg(RatioText(m.cpuRatio))),
                "", "-");
            row("  encoder runs per file", RunsText(m.runs), "", "-");
            if (m.failures)
                row(label + ": failed conversions", QString::number(m.failures), "0", "NO");
        }
    }

    if (cases.contains("lossless")) {
        const LosslessResult r = RunLosslessCase(windows, home, rounds);
        const QString label = "12 x 60 s MP3 to MP3 250 %";
        row(label + ": re-encode (Let it clip)", Seconds(r.reencode), "", "-");
        row(label + ": lossless (Let it clip)",
            Seconds(r.lossless) + QString(" (encoders' CPU %1)").arg(Seconds(r.childCpuLossless)),
            "", "-");
        row(label + ": re-encode / lossless", RatioText(r.speedup), ">= 100",
            Verdict(r.speedup >= 100 && r.failures == 0));
        row(label + ": lossless (Limit the peaks, peak pass decides)",
            Seconds(r.losslessLimit) + QString(" (encoders' CPU %1)").arg(Seconds(r.childCpuLimit)),
            "", "-");
        row(label + ": re-encode / lossless with Limit", RatioText(r.speedupLimit), ">= 4",
            Verdict(r.speedupLimit >= 4 && r.failures == 0));
        if (r.failures)
            row(label + ": failed conversions", QString::number(r.failures), "0", "NO");
    }

    Print("");
    Print(QString("load average at end %1; power-off requests %2")
              .arg(LoadAverage())
              .arg(PowerOffRequests()));
    Print("");
    row("Whole benchmark process peak (ru_maxrss)", MB(LifetimePeakKiB()), "", "-");
    PrintTable(table);

    windows.mainWindow.hide();
    return 0;
}
