#pragma once

// FFmpeg as the referee of what a run wrote: the decoded output's peak, mean
// level, loudness and true peak, and sources made at a chosen level.

#include "TestEnvironment.h"
#include "engine/ffmpeg/EncoderPaths.h"
#include "settings/OptionTable.h"
#include "settings/Options.h"

#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <gtest/gtest.h>

struct Measured {
    double samplePeakDb = NAN; // float decode: overs kept
    double meanDb = NAN;
    int fullScale = -1;        // 16-bit decode: samples at full scale
    double lufs = NAN;
    double truePeakDb = NAN;
};

// The last number the pattern's first group finds in the log.
inline double LastNumber(const QString& log, const QString& pattern) {
    QRegularExpressionMatchIterator it = QRegularExpression(pattern).globalMatch(log);
    QString last;
    while (it.hasNext())
        last = it.next().captured(1);
    bool ok = false;
    const double value = last.toDouble(&ok);
    return ok ? value : NAN;
}

inline Measured Measure(const QString& path) {
    Measured m;
    QString log;
    RunTool(GetEncoderPath(),
            {"-hide_banner", "-nostdin", "-nostats", "-i", path, "-af",
             "astats=measure_perchannel=none:measure_overall=Peak_level,ebur128=peak=true:dualmono=true:"
             "framelog=verbose",
             "-f", "null", "-"},
            &log);
    m.samplePeakDb = LastNumber(log, "Peak level dB:\\s*(\\S+)");
    m.lufs = LastNumber(log.mid(log.lastIndexOf("Summary:")), "I:\\s*(\\S+) LUFS");
    m.truePeakDb = LastNumber(log.mid(log.lastIndexOf("Summary:")), "Peak:\\s*(\\S+) dBFS");
    RunTool(GetEncoderPath(),
            {"-hide_banner", "-nostdin", "-nostats", "-i", path, "-af",
             "aformat=sample_fmts=s16,volumedetect", "-f", "null", "-"},
            &log);
    m.meanDb = LastNumber(log, "mean_volume:\\s*(\\S+) dB");
    // Full scale in a 16-bit decode: the float decode's peak at or past
    // 32767.5/32768 (volumedetect's 0 dB bin also holds samples just under it).
    m.fullScale = m.samplePeakDb >= -0.00013 ? 1 : 0;
    return m;
}

// The mean level (astats' RMS level of the float decode) and the integrated
// loudness (loudnorm's measurement, dual mono) to a hundredth: ebur128 and
// volumedetect print tenths, too coarse to hold a figure to 0.1 dB.
struct PreciseLevels {
    double meanDb = NAN;
    double lufs = NAN;
};

inline PreciseLevels MeasurePrecisely(const QString& path) {
    QString log;
    RunTool(GetEncoderPath(),
            {"-hide_banner", "-nostdin", "-nostats", "-i", path, "-af",
             "astats=measure_perchannel=none:measure_overall=RMS_level,"
             "loudnorm=print_format=json:dual_mono=true",
             "-f", "null", "-"},
            &log);
    PreciseLevels levels;
    levels.meanDb = LastNumber(log, "RMS level dB:\\s*(\\S+)");
    levels.lufs = LastNumber(log, "\"input_i\"\\s*:\\s*\"(\\S+)\"");
    return levels;
}

// Runs FFmpeg to make a file; the test fails when it cannot.
inline void Make(const QStringList& arguments) {
    QString log;
    ASSERT_EQ(RunTool(GetEncoderPath(), QStringList{"-hide_banner", "-nostdin", "-y"} + arguments,
                      &log),
              0)
        << log.toStdString();
}

// A copy of `source` whose sample peak is `peakDb`, as 16-bit WAV.
inline QString WithPeak(const QString& source, double peakDb, const QString& path) {
    const double now = Measure(source).samplePeakDb;
    Make({"-i", source, "-af", QString("volume=%1dB").arg(peakDb - now, 0, 'f', 3), "-c:a",
          "pcm_s16le", path});
    return path;
}

// A copy of `source` at `lufs` integrated loudness (the peak follows).
inline QString WithLoudness(const QString& source, double lufs, const QString& path) {
    const double now = Measure(source).lufs;
    Make({"-i", source, "-af", QString("volume=%1dB").arg(lufs - now, 0, 'f', 3), "-c:a",
          "pcm_f32le", path});
    return path;
}

inline int FormatIndex(const char* extension) {
    for (size_t i = 0; i < FormatList().size(); ++i)
        if (QLatin1String(FormatList()[i].extension) == QLatin1String(extension))
            return int(i);
    return -1;
}

inline int VolumeIndex(int percent) {
    for (size_t i = 0; i < VolumeList().size(); ++i)
        if (VolumeList()[i].percent == percent)
            return int(i);
    return -1;
}

inline int LoudnessIndex(int lufs) {
    for (size_t i = 0; i < VolumeList().size(); ++i)
        if (VolumeList()[i].percent == 0 && VolumeList()[i].lufs == lufs)
            return int(i);
    return -1;
}

// One case's options: its output folder, format and level choice, at the
// format's own bitrate and rate.
inline void ChooseLevels(Options& options, const QString& folder, const char* format,
                         int volumeIndex, ClipMode clip, bool lossless) {
    options.outputFolder = folder + "/";
    options.formatIndex = FormatIndex(format);
    options.changeBitrate = false;
    options.changeSampleRate = false;
    options.changeVolume = true;
    options.volumeIndex = volumeIndex;
    options.clipModeIndex = int(clip);
    options.losslessMp3Boost = lossless;
}
