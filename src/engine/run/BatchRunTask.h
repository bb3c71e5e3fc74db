#pragma once

// What the run keeps of one file while it goes through its steps; shared by
// the run's own files only.

#include "engine/run/BatchRun.h"
#include "engine/levels/FileAnalysis.h"
#include "engine/mp3/Mp3Gain.h"
#include "engine/outputs/OutputFiles.h"

#include <QString>

#include <memory>
#include <optional>

// One file on its way through the run: an analysis pass when the options
// need the file's level first, then the encode (or the lossless MP3 edit).
struct BatchRun::Task {
    enum class Step { Analysing, Encoding, Checking };
    int row = -1;
    int slot = -1;
    Step step = Step::Encoding;
    QString sourcePath;
    QString inputPath;
    QString stagingPath; // empty when the source is read in place
    bool sourceIsStagingPath = false;
    QString outputPath;  // as claimed at the start; the final step may number it
    // The file at outputPath the user chose to replace, as it was at the start.
    std::optional<EntryIdentity> replaces;
    QString partialPath; // ours once set: claimed, so ours to delete
    QString logPath;
    AnalysisKind analysisKind = AnalysisKind::None;
    FileAnalysis analysis;
    QString analysisLog;
    bool lossless = false; // the MP3's own frames get the gain
    int losslessSteps = 0;
    int losslessAskedSteps = 0; // what the chosen boost comes to, before any cap
    // The source as read for the scan, with its map, when the edit follows at
    // once (no peak pass): the file is read and its frames are found once.
    // After a peak pass the file is read again rather than held meanwhile.
    QByteArray losslessBytes;
    std::optional<Mp3GainMap> losslessMap;
    int reEncodes = 0;          // after a decode check: at most kMostReEncodes
    // The decoded output's mean level against the source's, when both were read.
    std::optional<double> levelChangeDb;
    std::optional<double> sourceCrestDb; // the source's peak over its mean level
    EncoderOutcome encodeOutcome; // the last encode's, judged after its check
    int analysisSeconds = 0; // the first pass's share of the bar
    std::unique_ptr<EncoderJob> job;
};
