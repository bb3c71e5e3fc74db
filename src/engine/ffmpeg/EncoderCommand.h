#pragma once

// Turns a run's options into the encoder's arguments and names the
// output's extension.
//
// The volume piece depends on the clip handling and on the volume entry:
//   - Let it clip: "-vol <percent * 256 / 100>", as the program always did;
//   - Limit the peaks: the boost followed by a limiter at the format's ceiling;
//   - Lower the boost: "-af volume=<gain>", the chosen boost or less, so that
//     the file's peak lands at -1 dBFS. A file whose peak is unknown (not
//     analysed, or the pass printed nothing) or silent gets the limiter
//     instead: it keeps the chosen boost and still cannot clip;
//   - a loudness entry: loudnorm's second pass from the measurement; a silent
//     or near-silent file gets no volume piece and is copied at its level.

#include "engine/levels/FileAnalysis.h"
#include "engine/levels/LevelMeter.h"

#include <QString>
#include <QStringList>

#include <optional>

struct Options;

// Extension of the selected format without a dot; empty for no format.
QString GetOutputExtension(const Options& options);

// The argument string as one text, for showing and logging:
//   -y -strict experimental -i "<in>" <volume> <codec> <bitrate> <rate> "<out>"
// with empty pieces leaving their separating blanks in place. The paths stand
// as they are, unescaped; nothing inside them is replaced. Formats whose
// files cannot keep a cover picture add "-vn" to their codec piece; the
// others add the mapping that keeps the audio and the covers only. Bitrate
// and rate are those the format's encoder takes (SampleRateFor, BitrateFor).
// An Ogg input (.ogg, .opus, .oga) also has its audio stream's tags made the
// output's file tags.
QString BuildEncoderParams(const Options& options, const QString& inputPath,
                           const QString& outputPath, const FileAnalysis& analysis = {});

// The same pieces as an argument list for starting the encoder directly:
// no shell, no quoting, no re-splitting. Empty pieces give no argument.
QStringList BuildEncoderArguments(const Options& options, const QString& inputPath,
                                  const QString& outputPath, const FileAnalysis& analysis = {});

// ---- The analysis pass before the encode ----

// Peak for "Lower the boost" with a percentage; Loudness for a loudness
// entry; None otherwise (also when "Increase volume" is off).
AnalysisKind AnalysisNeeded(const Options& options);

// The analysis pass's arguments for the encoder program; empty for None.
QStringList AnalysisArguments(const Options& options, const QString& inputPath);

// What the level meter reads from the decoded audio that pass writes to
// standard output: the sample peak for Peak, the true peak for Loudness.
Metering AnalysisMetering(AnalysisKind kind);

// What that pass's log says.
FileAnalysis ReadAnalysis(AnalysisKind kind, const QString& log);

// What the pass found in all: its log, the level meter's reading and, for
// Loudness, ebur128's frames (each given the meter's peak of its 100 ms).
FileAnalysis ReadAnalysis(AnalysisKind kind, const QString& log,
                          const std::optional<LevelReading>& levels,
                          std::vector<LoudnessBlock> blocks);

// ---- What the status line reports ----

// "Lower the boost" with a known peak: the boost applied, in whole percent
// (below the chosen one for a loud file). Nothing in every other case.
std::optional<int> AppliedBoostPercent(const Options& options, const FileAnalysis& analysis);

// A loudness entry and a file measured as silent or near-silent: it was not
// amplified.
bool LeftAtItsLevel(const Options& options, const FileAnalysis& analysis);

// A loudness entry and no usable measurement: the encode would not bring the
// file to the target, so the run should report a failure instead.
bool LoudnessNotMeasured(const Options& options, const FileAnalysis& analysis);

// A loudness entry and a file that would need more than +30 dB: refused.
bool NeedsTooMuchGain(const Options& options, const FileAnalysis& analysis);

// ---- Loudness targets ----
//
// ebur128's measurement gives the gain to the target; the format's limiter
// (at most -1.5 dBTP, lower when the format's ceiling is) is added only when
// the true peak after the gain would pass it, and then the gain is the one
// predicted to reach the target through the limiter. The decode check after
// the encode may correct the gain (analysis.gainCorrectionDb, or for a
// limited file analysis.predictionOffsetLu).
struct LoudnessStep {
    LoudnessVerdict verdict = LoudnessVerdict::NotMeasured;
    double targetLufs = 0;
    double gainDb = 0;
    bool limited = false;
    double ceilingDb = 0;
};
LoudnessStep PlanLoudnessStep(const Options& options, const FileAnalysis& analysis);

// ---- What the encode is given ----

// The bitrate the encoder gets (chosen and moved to what it accepts, or
// followed from the source); nothing when it gets none.
std::optional<int> EffectiveBitrateKbps(const Options& options, const FileAnalysis& analysis);

// The limiter's ceiling for this output, after what the decode check lowered.
double EffectiveCeilingDb(const Options& options, const FileAnalysis& analysis);
