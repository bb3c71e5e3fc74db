#pragma once

// What the benchmark needs around the program: a throw-away home, the
// clocks and counters it reads, and a plain way to run a program and wait.

#include "TestEnvironment.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace bench {

// A throw-away home with the XDG folders, the offscreen platform and a
// recording power-off, shared with the tests: a benchmark run never touches
// the real user's settings and never powers the machine off. Returns the
// folder (no trailing "/"), with an empty Music folder in it.
QString SetUpBenchEnvironment();

// Seconds on a monotonic clock.
double NowSeconds();

// CPU seconds (user + system) of this process, and of its waited-for
// children, from getrusage.
double SelfCpuSeconds();
double ChildrenCpuSeconds();

// Peak resident memory of this process in KiB (VmHWM), and a reset of that
// peak to the current resident size; the reset returns false where the
// kernel refuses it, and the peak then covers the whole process life.
long PeakResidentKiB();
long CurrentResidentKiB();
bool ResetPeakResident();
// ru_maxrss: the peak over the whole process life, never reset.
long LifetimePeakKiB();

// Seconds since this process was started by the kernel (10 ms steps).
double SecondsSinceProcessStart();

struct SpawnResult {
    bool started = false;
    int exitCode = -1;     // -1 unless it exited normally
    double cpuSeconds = 0; // the child's own user + system time (wait4)
};

// Starts a program from an argument list, no shell: stdin from /dev/null,
// stdout and stderr both into `logPath` (truncated), in `workingFolder`
// when given. Returns the child's id, or -1 when it could not start.
int SpawnChild(const QString& program, const QStringList& arguments, const QString& logPath,
               const QString& workingFolder = QString());

// The same, and waits for it.
SpawnResult SpawnAndWait(const QString& program, const QStringList& arguments,
                         const QString& logPath, const QString& workingFolder = QString());

double Median(std::vector<double> values);

// The system's ffmpeg (for making inputs; the measured runs use the copy in
// the program folder). Empty when there is none.
QString SystemFfmpeg();

// Writes `seconds` of stereo 44.1 kHz pink noise as WAV; the default
// amplitude is a moderate level, 0.5 is loud enough that 250 % clips.
bool MakeNoiseWav(const QString& path, double seconds, const QString& logPath,
                  double amplitude = 0.1);

// The same noise as a 128 kbit/s MP3 (the system ffmpeg's MP3 encoder).
bool MakeNoiseMp3(const QString& path, double seconds, const QString& logPath);

// "1.234 s" style helpers for the table; MB are 10^6 bytes.
QString Seconds(double s);
QString Percent(double fraction);
QString MB(long kib);

// The 1-, 5- and 15-minute load averages, as /proc/loadavg gives them.
QString LoadAverage();

// Counts the processes started from one executable file, whoever starts
// them and however: the kernel reports every exec of the file as an open of
// it, and that process's end as a close. The file must be a copy nobody
// else runs (the program folder's encoder is). Opens and closes alternate
// while one process runs at a time; two that overlap may be counted as one,
// because the kernel folds an event into an identical one still unread.
class ExecCounter {
public:
    explicit ExecCounter(const QString& executable);
    ~ExecCounter();
    ExecCounter(const ExecCounter&) = delete;
    ExecCounter& operator=(const ExecCounter&) = delete;

    bool ok() const { return m_fd >= 0; }
    // The starts since the last call (or since the counter was made).
    int take();

private:
    int m_fd = -1;
};

} // namespace bench
