// Measures the lossless MP3 level change on a one-minute 128 kbit/s file:
// reading the frames (the scan a caller makes to cap the steps), the change
// in memory, and the whole file step (read, change, write). It is byte
// editing, so each should stay well under 10 ms. Medians over many rounds.
//
//   loudmill_mp3_gain_bench [--rounds N]

#include "TestEnvironment.h"
#include "engine/mp3/Mp3Gain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

namespace {

struct Timing {
    double wallMs;
    double cpuMs;
};

double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Medians of the wall clock and of this thread's CPU time; on a busy machine
// the wall clock also counts the time other processes had the CPU.
// `prepare` runs before each round, outside the time.
Timing Median(
    int rounds, const std::function<void()>& work, const std::function<void()>& prepare = [] {}) {
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int i = 0; i < rounds; ++i) {
        prepare();
        QElapsedTimer timer;
        const double cpuStart = ThreadCpuMs();
        timer.start();
        work();
        wall.push_back(timer.nsecsElapsed() / 1e6);
        cpu.push_back(ThreadCpuMs() - cpuStart);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall[wall.size() / 2], cpu[cpu.size() / 2]};
}

} // namespace

int main(int argc, char** argv) {
    const QString home = SetUpTestEnvironment(QStringLiteral("loudmill-mp3-bench"));
    QCoreApplication app(argc, argv);
    int rounds = 101;
    const QStringList args = app.arguments();
    const int at = int(args.indexOf(QStringLiteral("--rounds")));
    if (at >= 0 && at + 1 < args.size())
        rounds = qMax(1, args[at + 1].toInt());

    // A minute of pink noise with a tone on top, like music to the encoder.
    const QString wav = home + QStringLiteral("/minute.wav");
    const QString mp3 = home + QStringLiteral("/minute.mp3");
    const QString out = home + QStringLiteral("/.staging-minute.mp3");
    if (RunTool(QStringLiteral("/usr/bin/ffmpeg"),
                {"-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                 "anoisesrc=color=pink:amplitude=0.1:duration=60:seed=3:sample_rate=44100", "-f",
                 "lavfi", "-i", "sine=frequency=440:duration=60:sample_rate=44100",
                 "-filter_complex", "amix=inputs=2,aformat=channel_layouts=stereo", wav}) != 0 ||
        RunTool(QStringLiteral("lame"), {"--quiet", "-b", "128", wav, mp3}) != 0) {
        std::fprintf(stderr, "cannot make the test file with ffmpeg and lame\n");
        return 1;
    }
    QFile file(mp3);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray bytes = file.readAll();
    const Mp3Scan scan = ScanMp3(bytes);
    std::printf("file: %lld bytes, %d frames, gains %d..%d\n", qlonglong(bytes.size()), scan.frames,
                scan.minGain, scan.maxGain);

    const Timing scanTime = Median(rounds, [&] { (void)ScanMp3(bytes); });
    const Timing applyTime = Median(rounds, [&] { (void)ApplyGainSteps(bytes, 5); });
    // The caller writes to a fresh staging name: a file that does not exist
    // yet (replacing one costs the file system more than the edit).
    const Timing fileTime = Median(
        rounds, [&] { (void)WriteGainedMp3(mp3, out, 5); }, [&] { QFile::remove(out); });
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("load average: %.2f\n", load[0]);
    std::printf("| Measure (60 s, 128 kbit/s, median of %d) | wall ms | CPU ms | Goal | Met |\n",
                rounds);
    std::printf("| --- | --- | --- | --- | --- |\n");
    const auto row = [](const char* what, const Timing& t) {
        std::printf("| %s | %.3f | %.3f | < 10 | %s |\n", what, t.wallMs, t.cpuMs,
                    t.wallMs < 10 ? "yes" : "NO");
    };
    row("scan (frames, gain range)", scanTime);
    row("change in memory (+5 steps)", applyTime);
    row("read, change, write a new file", fileTime);
    return 0;
}
