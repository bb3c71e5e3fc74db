// The true-peak meter against FFmpeg, file by file: what the meter reads
// (with its margin, as the program uses it), what ebur128 reads, and a
// reference (soxr at 28 bits to 192 kHz, then the sample peak in double),
// with the CPU each costs. The table in docs/true-peak-meter.md comes from
// docs/true-peak-meter.sh, which runs this on real recordings.
//
//   loudmill_true_peak_bench FILE... [--rounds N]

#include "engine/ffmpeg/EncoderPaths.h"
#include "engine/levels/Loudness.h"
#include "engine/levels/LevelMeter.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <vector>

namespace {

// Only children that have ended and been waited for are counted, so the difference of two readings
// gives one encoder's cost only if its wait lies between them.
double ChildrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU of the calling thread alone, so the encoder processes stay out of the meter's figure.
double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

struct Run {
    QByteArray out;
    QString err;
    double cpuSeconds = 0;
};

// Keeps both streams of the finished process in memory. A start that fails raises no error here:
// the output is empty and the cost about zero.
Run Encoder(const QStringList& arguments) {
    QProcess encoder;
    encoder.setProcessChannelMode(QProcess::SeparateChannels);
    const double before = ChildrenCpuSeconds();
    encoder.start(GetEncoderPath(), arguments);
    // There is no time limit. QProcess goes on collecting both streams while it waits, so a full
    // pipe cannot block the encoder.
    encoder.waitForFinished(-1);
    Run run;
    run.out = encoder.readAllStandardOutput();
    run.err = QString::fromLocal8Bit(encoder.readAllStandardError());
    run.cpuSeconds = ChildrenCpuSeconds() - before;
    return run;
}

// The null output throws the audio away; what the filter measured is in the log on the error
// stream, which -nostats keeps free of progress lines.
QStringList Pass(const QString& path, const QString& filter) {
    return {"-hide_banner", "-nostdin", "-nostats", "-i", path, "-vn",
            "-af",          filter,     "-f",       "null", "-"};
}

// Sorts its own copy. An even count gives the upper of the two middle values: of four rounds, the
// third smallest.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList files;
    int rounds = 3;
    const QStringList arguments = app.arguments().mid(1);
    for (int i = 0; i < arguments.size(); ++i) {
        // As the last argument, --rounds is taken for a file name. A value that is not a number
        // reads as 0 and becomes 1.
        if (arguments[i] == "--rounds" && i + 1 < arguments.size())
            rounds = std::max(1, arguments[++i].toInt());
        else
            files << arguments[i];
    }
    std::printf("| File | Meter | ebur128 | Reference | Meter - reference | Meter CPU | "
                "Decode to pipe CPU | ebur128 true peak CPU |\n"
                "|---|---|---|---|---|---|---|---|\n");
    for (const QString& file : files) {
        const QString name = QFileInfo(file).fileName();
        std::vector<double> meterCpu, pipeCpu, truePeakCpu;
        std::optional<LevelReading> reading;
        for (int round = 0; round < rounds; ++round) {
            const Run piped = Encoder({"-hide_banner", "-nostdin", "-v", "error", "-i", file, "-vn",
                                       "-c:a", "pcm_f32le", "-f", "wav", "pipe:1"});
            pipeCpu.push_back(piped.cpuSeconds);
            // The clock starts once the decoded audio is all in memory, so decoding is not charged
            // to the meter.
            const double start = ThreadCpuSeconds();
            LevelMeter meter;
            // The last piece is shorter: 150,000 bytes go in as 65,536, 65,536 and 18,928.
            for (qsizetype at = 0; at < piped.out.size(); at += 65536)
                meter.feed(QByteArrayView(piped.out).sliced(
                    at, std::min<qsizetype>(65536, piped.out.size() - at)));
            reading = meter.finish();
            meterCpu.push_back(ThreadCpuSeconds() - start);
            // What ebur128's true peak adds to a pass that reads the loudness.
            const Run withPeak = Encoder(Pass(file, "ebur128=peak=true:framelog=verbose"));
            const Run without = Encoder(Pass(file, "ebur128=framelog=verbose"));
            // Both passes decode and measure loudness, so the difference leaves the peak's share.
            // It is small beside either pass, and noise can make it negative.
            truePeakCpu.push_back(withPeak.cpuSeconds - without.cpuSeconds);
        }
        const std::optional<double> ebu =
            ParseTruePeak(Encoder(Pass(file, "ebur128=peak=true:framelog=verbose")).err);
        // Samples stay in double on both sides of the resampler, so no integer format rounds or
        // clips the peaks before astats reads them.
        const Run reference =
            Encoder(Pass(file, "aformat=sample_fmts=dbl,aresample=192000:resampler=soxr:"
                               "precision=28,aformat=sample_fmts=dbl,astats=measure_perchannel="
                               "none:measure_overall=Peak_level"));
        const QRegularExpressionMatch peak =
            QRegularExpression("Peak level dB:\\s*(\\S+)").match(reference.err);
        // NAN marks a missing reading; it carries through the subtraction and prints as nan
        // instead of a believable number.
        const double referenceDb = peak.hasMatch() ? peak.captured(1).toDouble() : NAN;
        const double meterDb = reading ? reading->truePeakDb : NAN;
        std::printf("| %s | %.2f | %.1f | %.2f | %+.2f | %.3f s | %.3f s | %.3f s |\n",
                    qPrintable(name), meterDb, ebu.value_or(NAN), referenceDb,
                    meterDb - referenceDb, Median(meterCpu), Median(pipeCpu), Median(truePeakCpu));
        std::fflush(stdout);
    }
    return 0;
}
