#pragma once

// What the encoder is told to do with the level of one file when a boost
// could clip, and what it is told to measure first. Plain values in, argument
// words and verdicts out: nothing here reads the options or starts a process.

#include "settings/OptionTable.h" // ClipMode

struct SourceFacts;

#include <QString>
#include <QStringList>

#include <optional>

// The ceiling that lowering aims for, and the limiter's unless a format asks
// for a lower one (see FormatItem): -1 dBFS leaves room for the overshoot an
// encoder adds to a waveform that touches it once. A limited waveform touches
// it all the time, so lossy formats limit lower.
constexpr double kCeilingDb = -1.0;

// A gain factor as FFmpeg reads it: '.' as the decimal point whatever the
// locale, no exponent, no trailing zeros ("2.5", "1", "0.891251").
QString FormatFactor(double factor);

// ---- Let it clip --------------------------------------------------------

// The encoder's own volume option: "-vol <percent * 256 / 100>".
QStringList LetClipArguments(int percent);

// ---- Limit the peaks ----------------------------------------------------

// "-af volume=<factor>,alimiter=limit=<ceiling>:level=false:latency=1", the
// ceiling as a linear factor to three decimals (0.891 for -1 dBFS). A factor
// of 1 or less cannot make anything clip that was not clipping already, so it
// gets the volume filter alone and such files come out as they always did.
// attack=17:release=100: the attack is also the limiter's look-ahead, and a
// look-ahead shorter than half a period lets the gain rise and fall again
// within each cycle of a held bass note, which is distortion: 5 ms gives 2 %
// THD on a 50 Hz sine, 10 ms 1.4 % at 30 Hz. 17 ms spans half a period of
// 30 Hz, so the gain holds through the cycle (0.0014 % at 30 Hz, 400 %), for
// 0.1-0.2 LU less on a dense master driven hard (docs/limiter-ceilings.md).
// oversampleRateHz > 0: the limiter works at four times that rate and the
// chain goes back to it, so that it sees the peaks between samples too (WAV
// and FLAC, whose samples reach the listener as they are).
// measureSourceLevel: the chain also reads the source's mean level on the
// way (volumedetect on a branch of its own, nearly free), so that the check
// of the output can tell how much louder the file really came out.
// limitPeaks: the limiter runs without a boost too, on a file whose own peaks
// pass the ceiling; with a boost it always runs.
QStringList LimitArguments(double factor, double ceilingDb = kCeilingDb, int oversampleRateHz = 0,
                           bool measureSourceLevel = false, bool limitPeaks = false);

// The mean and the largest level volumedetect printed last
// ("mean_volume: -17.7 dB", "max_volume: -1.6 dB").
std::optional<double> ParseMeanLevelDb(const QString& log);
std::optional<double> ParseMaxLevelDb(const QString& log);

// The limiter alone, for a chain that has its gain already ("alimiter=...",
// with the oversampling as above).
QString LimiterFilter(double ceilingDb, int oversampleRateHz);

// ---- Even out voices ----------------------------------------------------

// The speech chain that goes before every level change when voices are
// evened: a high-pass under the voice (rumble, handling, wind) and a slow
// leveller that raises a quiet or far voice towards the loud one, its gain
// capped and held below a threshold, so that pauses and room noise are not
// pumped up. Chosen by measurement: docs/even-voices.md.
QString VoiceLevellerFilter();

// The levelled voice's pauses taken back down: the leveller raises a far
// voice's room noise with it. A gate whose threshold lies kPauseGateUnderLu
// under the levelled file's loudness, known once the analysis has measured
// it; an absolute one would close on a whole quiet recording the leveller
// could not raise (one shorter than its window).
constexpr double kPauseGateUnderLu = 3.0;
QString PauseGateFilter(double thresholdDb);

// ---- Lower the boost ----------------------------------------------------

// A first pass that reads the whole file and writes it decoded, as 32-bit
// float WAV, to standard output, where the level meter reads its sample peak
// (Metering::SamplePeak): a float source whose peaks pass 0 dBFS is measured
// as it is (volumedetect would report 0 dB), at less cost than astats.
// `before`: filters the file goes through before it is measured (the
// voice leveller), so the pass reads what the encode will boost.
QStringList PeakAnalysisArguments(const QString& inputPath, const QString& before = {});

// The lossless MP3 edit's peak pass, the quickest read of a decoded peak:
// volumedetect on the float decoder's output (a quarter faster than astats).
// It reads 16-bit samples, so a peak past full scale reads as 0 dBFS, which
// leaves no room for a step either way.
QStringList QuickPeakArguments(const QString& inputPath);

// The peak from that pass: volumedetect prints it to 0.1 dB, so half of that
// is added and a peak is never read lower than it is. Nothing for silence.
std::optional<double> ParseQuickPeakDb(const QString& log);

// min(chosen, the factor that puts the peak at the ceiling). A file that
// already peaks above the ceiling is turned down to it; a silent file
// (peak -inf) or an unknown peak (NaN) keeps the chosen factor.
// Never below 1: a file that already peaks above the ceiling keeps its level
// rather than coming out quieter than it went in.
double LoweredGain(double chosenFactor, double peakDb, double ceilingDb = kCeilingDb);

// "-af volume=<gain>"; measureSourceLevel as for LimitArguments.
QStringList LoweredArguments(double gain, bool measureSourceLevel = false);

// ---- Same loudness ------------------------------------------------------

// The two targets the volume list offers, in LUFS.
constexpr double kLoudnessTargetStreaming = -16.0;
constexpr double kLoudnessTargetBroadcast = -23.0;

// Files measured quieter than this are silence or hiss: normalising them
// would only raise their noise, so they are left as they are.
constexpr double kSilenceBelowLufs = -70.0;

// Files more than this far below the target are a fade-out or room noise:
// raising them would bring up mostly noise, so they are refused.
constexpr double kMostLoudnessGainDb = 30.0;

// The true peak a loudness target allows before the format's own ceiling.
constexpr double kLoudnessTruePeakDb = -1.5;

// The first pass at the source's own rate: the decoded audio on standard
// output as 32-bit float WAV, where the meter (Metering::Loudness) reads the
// integrated loudness, the true peak and the 100 ms blocks for predicting a
// limited file's gain. `before` as for PeakAnalysisArguments: a target is
// reached on the audio as the encode will have it.
QStringList LoudnessAnalysisArguments(const QString& inputPath, const QString& before = {});

// Reads the whole file without writing anything, to see its stream facts.
QStringList ProbeArguments(const QString& inputPath);

// The check of an encoded output, one decode written to standard output as
// float WAV for the level meter: a boost is checked for samples at full scale
// and its mean level (Metering::SamplePeak), a loudness target for its
// loudness and true peak (Metering::Loudness; the true peak bounds the
// sample peak too).
enum class CheckKind { SamplePeak, Loudness };
QStringList DecodeCheckArguments(const QString& outputPath, CheckKind kind);

// The first input audio stream's facts from a log's input part.
SourceFacts ParseSourceFacts(const QString& log);

enum class LoudnessVerdict {
    Normalize,   // brought to the target by the plan's gain
    LeaveAsIs,   // silent or near-silent: not amplified
    NotMeasured, // the first pass gave no usable measurement
    TooQuiet,    // more than kMostLoudnessGainDb below the target: refused
};
