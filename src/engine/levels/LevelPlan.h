#pragma once

// The level decisions for one file's encode, made once from the options and
// the file's measurement and carried with the file: the gain, the limiter's
// ceiling and whether it is used, the bitrate the encoder gets, whether the
// output is decoded and checked, and what a check that found too much or
// too little changes for the next encode. Every question about the file's
// level (the encoder's volume words, the row's boost, the check, the log's
// ceiling) reads this one plan.
//
// The volume decision depends on the clip handling and on the volume entry:
//   - Let it clip: the encoder's own volume, the chosen percentage;
//   - Limit the peaks: the boost followed by a limiter at the format's ceiling;
//   - Lower the boost: the chosen boost or less, so that the file's peak lands
//     on the ceiling. A file whose peak is unknown (not analysed, silent) gets
//     the limiter instead: it keeps the chosen boost and still cannot clip. A
//     file whose own peaks already pass the ceiling keeps its level, and the
//     limiter lowers only those peaks (a plain re-encode would carry them,
//     and the encoder's overshoot, past full scale);
//   - a loudness target: the gain from the measurement to the target, the
//     limiter only when the true peak after it would pass the ceiling (the
//     gain then predicted through the limiter); a silent or near-silent file
//     is left at its level, one more than 30 dB under the target refused.

#include "engine/levels/AlbumLevel.h"
#include "engine/levels/FileAnalysis.h"
#include "engine/levels/Loudness.h"
#include "settings/OptionTable.h"

#include <QString>
#include <QStringList>

#include <optional>

struct Options;

// What a decode check changed for the next encode: the limiter's ceiling
// lowered (dB, <= 0), the loudness gain corrected, and for a limited file
// how far the decode landed from the prediction (it moves the prediction's aim).
struct LevelCorrection {
    double ceilingShiftDb = 0;
    double gainCorrectionDb = 0;
    double predictionOffsetLu = 0;
    // A boost came out quieter than its source (a dense master through a
    // format's low ceiling): the next encodes keep the level and lower only
    // the peaks, gainCorrectionDb making up what the encoder and the limiter
    // take.
    bool keepLevel = false;
};

// What the decode of an output read; unknown values (silence, no audio) are
// left empty. A boost's check reads the sample peak, a target's the true peak
// and the loudness.
struct CheckReading {
    std::optional<double> samplePeakDb;
    std::optional<double> truePeakDb;
    std::optional<double> loudnessLufs;
    // The decoded mean level against the source's, for a checked boost.
    std::optional<double> levelChangeDb;
};

// A check's verdict: why the output needs another encode (empty: it is kept
// as it is) and the plan's correction for that encode.
struct CheckFinding {
    QStringList why;
    LevelCorrection next;
};

class LevelPlan {
public:
    // What the encode does to the level.
    enum class Volume {
        Unchanged,     // no volume words: "Increase volume" off, or a target's file left as it is
        EncoderVolume, // Let it clip: "-vol" at percent()
        Lowered,       // Lower the boost: factor() alone, the peak at the ceiling
        Limited,       // factor(), then the limiter at ceilingDb() when factor() > 1
        ToLoudness,    // gainDb() to the target, the limiter at ceilingDb() when limited()
    };

    // A decode check may send a file back to the encoder this many times;
    // the third result is kept whatever it holds.
    static constexpr int kMostReEncodes = 2;

    // With `album`, the file takes its album's one gain (AlbumLevel) in
    // place of its own.
    LevelPlan(const Options& options, FileAnalysis measurement,
              std::optional<AlbumLevel> album = std::nullopt);

    Volume volume() const { return m_volume; }
    // The chosen boost (Let it clip, Limit, Lower); nothing for a target.
    std::optional<int> chosenPercent() const { return m_percent; }
    // The gain factor of a boost (Lowered, Limited).
    double factor() const { return m_factor; }
    // A loudness target's gain in dB (ToLoudness).
    double gainDb() const { return m_gainDb; }
    std::optional<int> targetLufs() const { return m_targetLufs; }
    // What a loudness target found; NotMeasured without a target too.
    LoudnessVerdict verdict() const { return m_verdict; }
    // The limiter is in the chain: a target's when its peaks need it, a
    // boost's when it raises the level or lowers only the peaks.
    bool limited() const { return m_limited; }
    // Lower the boost on a file whose peaks pass the ceiling, or a boost that
    // came out quieter than its source: the level kept (factor() 1, or what
    // makes up the encoder's and the limiter's loss), the limiter on the
    // peaks alone.
    bool peaksOnly() const { return m_peaksOnly; }
    // A target's gain held back so the limiter takes at most 9 dB off any
    // block: the file lands under its target. mostLimitingDb() is what the
    // limiter is predicted to take off the hardest-hit block.
    bool limitingCapped() const { return m_limitingCapped; }
    double mostLimitingDb() const { return m_mostLimitingDb; }
    // The limiter's ceiling in dBFS, the decode checks' corrections included:
    // the format's at the encode's bitrate, for a target no higher than the
    // true peak it promises.
    double ceilingDb() const { return m_ceilingDb; }
    // WAV and FLAC limit at four times this rate; 0 for no oversampling.
    int oversampleRateHz() const { return m_oversampleRateHz; }
    // A checked boost or lowered boost reads its source's mean level on the
    // way, so the check can tell how much louder the file came out.
    bool measuresSourceLevel() const { return m_measureSourceLevel; }
    // Lower the boost with a known peak: the boost applied, in whole percent.
    std::optional<int> appliedBoostPercent() const;

    // The bitrate the encoder gets: the chosen one moved to what the encoder
    // accepts for this source, else the source's own rounded up for a lossy
    // output; nothing when it gets none (WAV, FLAC, nothing known).
    std::optional<int> bitrateKbps() const { return m_bitrateKbps; }

    // Lossy outputs raised towards full scale are decoded and checked once
    // encoded (the encoder's own overshoot is chaotic, and only the decode
    // tells whether a sample reached full scale); loudness targets in every
    // format.
    bool decodeCheck() const { return m_decodeCheck; }
    // The encode is a plain gain that needs neither the limiter nor the
    // check: the file's measured true peak after the gain stays under the
    // limiter's ceiling and leaves room for the format's largest measured
    // overshoot and a margin under the true peak the check would enforce.
    bool plainGain() const { return m_plainGain; }
    // The gain the encoder is given, in dB: a target's gainDb(), a boost's
    // factor().
    double gainGivenDb() const;
    // What a listener hears of a plain gain: the gain less the encoder's own
    // loss of loudness (LAME's 0.45 LU).
    double plainGainHeardDb() const;
    CheckKind checkKind() const { return m_checkKind; }
    // What the check's reading asks of the next encode.
    CheckFinding judgeCheck(const CheckReading& decoded) const;
    // Takes a check's correction: the plan's decisions follow it.
    void correct(const LevelCorrection& correction);
    const LevelCorrection& correction() const { return m_correction; }

    const FileAnalysis& measurement() const { return m_measured; }
    // The album whose gain the file takes; nothing outside album mode.
    const std::optional<AlbumLevel>& album() const { return m_album; }

    // The voice leveller goes first in the encode's chain (and was in the
    // analysis pass's, so the gain above is the levelled audio's).
    bool evensVoices() const { return m_evenVoices; }
    // With a target, the gate's threshold for the levelled pauses (dBFS),
    // from the levelled loudness; nothing otherwise (PauseGateFilter).
    std::optional<double> pauseGateDb() const;

private:
    void decide();
    void decideLoudness(int targetLufs);
    // Whether a plain gain of `gainDb` leaves the decoded output under the
    // true peak a check would hold it to, the encoder's overshoot included.
    bool clearOfOvershoot(double gainDb) const;
    void keepLevel(bool lossy);
    void judgeLevel(const CheckReading& decoded, CheckFinding& finding) const;

    FileAnalysis m_measured;
    std::optional<AlbumLevel> m_album;
    LevelCorrection m_correction;
    // From the options, taken once.
    const FormatItem* m_format = nullptr;
    std::optional<int> m_percent;
    std::optional<int> m_targetLufs;
    ClipMode m_clipMode = ClipMode::LimitPeaks;
    bool m_evenVoices = false;

    // Decided.
    Volume m_volume = Volume::Unchanged;
    double m_factor = 1.0;
    double m_gainDb = 0;
    LoudnessVerdict m_verdict = LoudnessVerdict::NotMeasured;
    bool m_limited = false;
    bool m_peaksOnly = false;
    bool m_limitingCapped = false;
    double m_mostLimitingDb = 0;
    double m_ceilingDb = kCeilingDb;
    int m_oversampleRateHz = 0;
    bool m_measureSourceLevel = false;
    std::optional<int> m_bitrateKbps;
    bool m_decodeCheck = false;
    bool m_plainGain = false;
    CheckKind m_checkKind = CheckKind::SamplePeak;
};

// The lossless MP3 edit's steps: at most `steps`, and no more whole steps
// than keep the decoded peak at or under -1 dBFS.
int LosslessStepsUnderCeiling(int steps, double peakDb);
