#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

// Puts HOME and every XDG folder into a fresh temporary folder, so that no
// test (or benchmark) ever reads or writes the real user's settings, music or
// caches, selects Qt's offscreen platform and replaces the power-off with a
// recording fake. Call before the application object is created; the folder
// is removed at exit. Returns the folder (no trailing "/").
QString SetUpTestEnvironment(const QString& prefix = QStringLiteral("loudmill-test"));

// Whether the process was started by this test program or by one of the
// programs it started (tests running side by side each see their own only).
bool StartedByThisTest(pid_t pid);

// Removes that folder now, for a process that ends without its exit handlers.
void RemoveTestEnvironment();

// The temporary home folder of this test program (no trailing "/").
QString TestHome();

// How many times the program asked to power off since the last reset.
int PowerOffRequests();
void ResetPowerOffRequests();

// A process id above the kernel's limit: it can never name a process, so
// asking to end it cannot hit anything by accident.
pid_t UnusedPid();

// The file's SHA-1 as hex text; empty when it cannot be read.
QByteArray Sha1Of(const QString& path);

// The file's bytes as text in the locale's encoding, the way the encoder's
// console output is read; empty when it cannot be read.
QString ReadLocalText(const QString& path);

// Writes the bytes to a new or truncated file; false when that failed.
bool WriteTestFile(const QString& path, const QByteArray& bytes);

// Makes a fresh empty folder under the test home (no trailing "/").
QString MakeTestFolder(const QString& name);

// Runs a program from an argument list and returns its exit code (-1 when it
// could not run); stdout and stderr are collected into `output` when given.
int RunTool(const QString& program, const QStringList& arguments, QString* output = nullptr,
            int timeoutMs = 120000);

// Generates a test tone with the system's ffmpeg: `seconds` long, stereo,
// 44.1 kHz unless told otherwise, at a moderate level (-20 dBFS sine).
// The extension of `path` picks the format. Returns false on failure.
bool MakeTone(const QString& path, double seconds, int channels = 2, int rate = 44100);

// The mean volume in dB of a file as measured by ffmpeg's volumedetect;
// NaN when it cannot be measured.
double MeanVolumeDb(const QString& path);

// QtTest entry point with the test environment and a QApplication.
#define LOUDMILL_QTEST_MAIN(TestClass)                                                             \
    int main(int argc, char** argv) {                                                              \
        SetUpTestEnvironment();                                                                    \
        QApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestClass tc;                                                                              \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
