#pragma once

// Turns a run's options and a file's level plan into the encoder's
// arguments, and names the output's extension. The volume words are the
// plan's decision (LevelPlan) in the encoder's terms:
//   - Let it clip: "-vol <percent * 256 / 100>", as the program always did;
//   - Limit the peaks: "-af volume=<factor>" and a limiter at the ceiling;
//   - Lower the boost: "-af volume=<gain>";
//   - a loudness target: "-af volume=<gain>dB", with the limiter when the
//     plan limits; none for a file left at its level;
//   - with voices evened, the voice leveller (VoiceLevellerFilter) before
//     all of these, for a target followed by the pause gate (PauseGateFilter).

#include "engine/levels/FileAnalysis.h"
#include "engine/levels/LevelMeter.h"
#include "engine/levels/LevelPlan.h"

#include <QString>
#include <QStringList>

#include <optional>

struct Options;

// Extension of the selected format without a dot; empty for no format.
QString GetOutputExtension(const Options& options);
// The extension of the output made from `sourcePath`: the format's, or with
// tags only the source's own.
QString OutputExtensionFor(const Options& options, const QString& sourcePath);

// The argument string as one text, for showing and logging:
//   -y -strict experimental -i "<in>" <volume> <codec> <bitrate> <rate> "<out>"
// with empty pieces leaving their separating blanks in place. The paths stand
// as they are, unescaped; nothing inside them is replaced. Formats whose
// files cannot keep a cover picture add "-vn" to their codec piece; the
// others add the mapping that keeps the audio and the covers only. Bitrate
// and rate are those the format's encoder takes (the plan's bitrate, SampleRateFor).
// An Ogg input (.ogg, .opus, .oga) also has its audio stream's tags made the
// output's file tags.
QString BuildEncoderParams(const Options& options, const QString& inputPath,
                           const QString& outputPath, const LevelPlan& plan);

// The same pieces as an argument list for starting the encoder directly:
// no shell, no quoting, no re-splitting. Empty pieces give no argument.
QStringList BuildEncoderArguments(const Options& options, const QString& inputPath,
                                  const QString& outputPath, const LevelPlan& plan);

// ---- The analysis pass before the encode ----

// Peak for "Lower the boost" with a percentage; Loudness for a loudness
// entry or tags only; otherwise Probe with a format, else None.
AnalysisKind AnalysisNeeded(const Options& options);

// The analysis pass's arguments for the encoder program; empty for None.
QStringList AnalysisArguments(const Options& options, const QString& inputPath);

// What the level meter reads from the decoded audio that pass writes to
// standard output: the sample peak for Peak, the true peak for Loudness.
Metering AnalysisMetering(AnalysisKind kind);

// What the pass found: its log (the source's facts) and the level meter's
// reading (for Loudness: the loudness, the peaks and the 100 ms blocks).
FileAnalysis ReadAnalysis(AnalysisKind kind, const QString& log,
                          const std::optional<LevelReading>& levels = std::nullopt);
