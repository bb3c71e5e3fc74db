#include "engine/levels/LevelPlan.h"

#include "engine/ffmpeg/CodecFacts.h"
#include "engine/levels/LoudnessBlocks.h"
#include "engine/mp3/Mp3Gain.h"
#include "settings/Options.h"

#include <algorithm>
#include <cmath>

namespace {

// The largest decoded sample that is not full scale in a 16-bit decode:
// 32767.5 / 32768.
constexpr double kFullScaleDb = -0.00013;

// The true peak a loudness target promises after decoding.
constexpr double kPromisedTruePeakDb = -1.0;

// How close to its target a loudness result must land.
constexpr double kLoudnessToleranceLu = 0.3;

// Where "Lower the boost" starts the limiter on a file whose own peaks pass
// the format's ceiling.
constexpr double kPeaksOnlyCeilingDb = -1.0;

// A boost's output may come out at most this much under its source's mean
// level; quieter, it keeps the source's level with only its peaks lowered.
constexpr double kQuieterThanSourceDb = 0.1;

// What a level kept may be raised by, past the encoder's own known loss, to
// make up what the limiter takes off a dense master's peaks. Each dB of it
// passes about half a dB of level through a limiter that holds the beats at
// the ceiling (measured on a -10 LUFS master in AAC and MP3), so a deficit
// is made up twice over; more would squeeze the beats rather than trim them.
constexpr double kMostLevelMakeUpDb = 1.0;
constexpr double kMakeUpPerMissingDb = 2.0;

// The true peak a boost's lossy output may reach after decoding: a player's
// own resampler or a DAC's filter meets the peaks between samples, which a
// sample peak under full scale does not bound.
constexpr double kBoostTruePeakDb = -0.5;

// The most a loudness target's limiter may take off any 400 ms block that
// counts for the loudness, as the loudness prediction's model reckons it.
// The model charges a block for its peaks' whole excess, which overstates
// what speech loses to a limiter on its plosives: speech at -30 LUFS with
// 22 dB of crest brought to -16 LUFS reckons 7 dB and measures a per-block
// gain spread under 2 dB; a limiter squeezing whole words (a quiet mono memo
// in AAC, 8 dB of spread) reckons well past 9 (docs/level-truth.md).
constexpr double kMostLimitingDb = 9.0;
// How much louder one channel heard on two speakers is than on one.
constexpr double kDualMonoDb = 3.0103;

// What a plain gain's true peak keeps free beyond the format's largest
// overshoot measured on real recordings (docs/encoder-overshoot.md): room for
// material louder in its highs than any of them, and for the measured true
// peak's own rounding.
constexpr double kOvershootMarginDb = 0.5;

// The peak the lossless MP3 edit leaves at most, measured on the decode.
constexpr double kLosslessCeilingDb = -1.0;

QString Db(double value) {
    return QString::number(value, 'f', 2);
}

// The bitrate the encoder gets: a chosen one (moved to what the encoder
// accepts for this source), else the source's own rounded up for a lossy
// output; nothing for WAV and FLAC.
std::optional<int> EncoderBitrateKbps(const Options& options, const SourceFacts& source) {
    const FormatItem* format = options.format();
    if (!format || IsLosslessFormat(*format))
        return options.bitrateKbps();
    const int rate = options.sampleRateHz().value_or(source.rateHz);
    const int channels = source.channels;
    // 0: the encoder takes no bitrate for this source and uses its own choice.
    const auto given = [](int kbps) { return kbps > 0 ? std::optional<int>(kbps) : std::nullopt; };
    if (const std::optional<int> chosen = options.bitrateKbps())
        return given(AcceptedBitrate(*format, *chosen, rate, channels));
    if (source.rateHz <= 0 && source.channels <= 0)
        return std::nullopt; // nothing known: the encoder's own default
    return given(
        FollowedBitrate(*format, source.lossless ? 0 : source.bitrateKbps, rate, channels));
}

} // namespace

LevelPlan::LevelPlan(const Options& options, FileAnalysis measurement,
                     std::optional<AlbumLevel> album)
    : m_measured(std::move(measurement)), m_album(std::move(album)), m_format(options.format()),
      m_percent(options.volumePercent()), m_targetLufs(options.loudnessTargetLufs()),
      m_clipMode(options.clipMode()), m_evenVoices(options.evenVoices) {
    m_bitrateKbps = EncoderBitrateKbps(options, m_measured.source);
    // WAV and FLAC limit with oversampled detection at the output's rate.
    if (m_format && IsLosslessFormat(*m_format))
        m_oversampleRateHz = options.sampleRateHz().value_or(m_measured.source.rateHz);
    decide();
}

void LevelPlan::correct(const LevelCorrection& correction) {
    m_correction = correction;
    decide();
}

void LevelPlan::decide() {
    m_ceilingDb = (m_format ? LimiterCeilingDb(*m_format, m_bitrateKbps.value_or(0)) : kCeilingDb) +
                  m_correction.ceilingShiftDb;
    m_volume = Volume::Unchanged;
    m_factor = 1.0;
    m_gainDb = 0;
    m_limited = false;
    m_limitingCapped = false;
    m_mostLimitingDb = 0;
    m_peaksOnly = false;
    m_measureSourceLevel = false;
    m_decodeCheck = false;
    m_plainGain = false;
    m_checkKind = m_targetLufs ? CheckKind::Loudness : CheckKind::SamplePeak;
    if (m_targetLufs) {
        decideLoudness(*m_targetLufs);
        return;
    }
    if (!m_percent)
        return;
    const bool lossy = m_format && !IsLosslessFormat(*m_format);
    if (m_correction.keepLevel && lossy && m_clipMode != ClipMode::LetClip) {
        keepLevel(lossy);
        return;
    }
    switch (m_clipMode) {
    case ClipMode::LetClip:
        m_volume = Volume::EncoderVolume;
        return;
    case ClipMode::LowerBoost:
        if (m_measured.peakDb) {
            if (*m_percent >= 100 && *m_measured.peakDb > m_ceilingDb) {
                keepLevel(lossy);
                return;
            }
            m_volume = Volume::Lowered;
            m_factor = LoweredGain(*m_percent / 100.0, *m_measured.peakDb, m_ceilingDb);
            // The album's loudest peak decides for every track.
            if (m_album)
                m_factor = std::min(m_factor, std::pow(10.0, m_album->gainDb / 20.0));
            // A re-encode overshoots whether or not it is raised, unless
            // the file is far enough under the ceiling for any overshoot.
            m_decodeCheck = lossy && *m_percent >= 100;
            if (m_decodeCheck && clearOfOvershoot(20.0 * std::log10(m_factor))) {
                m_plainGain = true;
                m_decodeCheck = false;
            }
            m_measureSourceLevel = m_decodeCheck;
            return;
        }
        break;
    case ClipMode::LimitPeaks:
        break;
    }
    m_volume = Volume::Limited;
    m_factor = m_album ? std::pow(10.0, m_album->gainDb / 20.0) : *m_percent / 100.0;
    m_limited = m_factor > 1.0;
    // Peaks that stay under the ceiling after the gain give the limiter
    // nothing to do; with room for the encoder's overshoot the check would
    // find nothing either.
    const double gainDb = 20.0 * std::log10(m_factor);
    if (m_limited && m_measured.truePeakDb && *m_measured.truePeakDb + gainDb <= m_ceilingDb &&
        clearOfOvershoot(gainDb)) {
        m_limited = false;
        m_plainGain = true;
        return;
    }
    m_measureSourceLevel = lossy && *m_percent > 100;
    m_decodeCheck = m_measureSourceLevel;
    // An album held at its level by a track already at full scale is still
    // re-encoded, and a re-encode overshoots: the limiter stays to catch
    // what passes the ceiling, as the check finds it. A track whose own
    // peaks pass it has only those lowered, starting just under full scale.
    if (m_album && m_decodeCheck && !m_limited) {
        m_limited = true;
        if (m_measured.peakDb && *m_measured.peakDb > m_ceilingDb) {
            m_peaksOnly = true;
            m_ceilingDb = std::max(m_ceilingDb - m_correction.ceilingShiftDb, kPeaksOnlyCeilingDb) +
                          m_correction.ceilingShiftDb;
        }
    }
}

bool LevelPlan::clearOfOvershoot(double gainDb) const {
    // The voice leveller's gain follows the audio: no one figure bounds it.
    if (!m_format || !m_measured.truePeakDb || m_evenVoices)
        return false;
    const double promised = m_targetLufs ? kPromisedTruePeakDb : kBoostTruePeakDb;
    const double overshoot = LargestOvershootDb(*m_format, m_bitrateKbps.value_or(0));
    return *m_measured.truePeakDb + gainDb + overshoot + kOvershootMarginDb <= promised;
}

double LevelPlan::gainGivenDb() const {
    return m_volume == Volume::ToLoudness ? m_gainDb : 20.0 * std::log10(m_factor);
}

double LevelPlan::plainGainHeardDb() const {
    return gainGivenDb() - (m_format ? EncoderLoudnessLossLu(*m_format) : 0.0);
}

void LevelPlan::keepLevel(bool lossy) {
    m_volume = Volume::Limited;
    m_peaksOnly = true;
    m_limited = true;
    // A boost promises at least the source's level: the encoder's known
    // loss, and what the checks found missing, are made up. At 100 % the
    // file is only re-encoded, at its own level.
    // An album's track keeps its level as the album's other tracks do: a
    // make-up of its own would move it against them.
    if (m_percent && *m_percent > 100 && m_format && !m_album) {
        const double loss = EncoderLoudnessLossLu(*m_format);
        const double makeUp = loss + std::min(m_correction.gainCorrectionDb, kMostLevelMakeUpDb);
        m_factor = std::pow(10.0, makeUp / 20.0);
    }
    // The format's ceiling is set for a boost's limited peaks; peaks taken
    // down only for the encoder's overshoot start just under full scale, and
    // the check lowers them as far as this file's decode shows it must, no
    // further. A lossless output has no check and no overshoot: its own
    // ceiling holds.
    if (lossy)
        m_ceilingDb =
            std::max(m_ceilingDb - m_correction.ceilingShiftDb, kPeaksOnlyCeilingDb) +
            m_correction.ceilingShiftDb;
    m_measureSourceLevel = lossy;
    m_decodeCheck = lossy;
}

void LevelPlan::judgeLevel(const CheckReading& decoded, CheckFinding& finding) const {
    const bool boost = m_percent && *m_percent > 100 && m_clipMode != ClipMode::LetClip;
    // An album's tracks keep one gain, chosen so that the limiter only
    // catches peaks: one track made up on its own would move against the rest.
    if (!boost || !decoded.levelChangeDb || !m_limited || m_album)
        return;
    const double change = *decoded.levelChangeDb;
    if (change >= -kQuieterThanSourceDb)
        return;
    if (!m_peaksOnly) {
        // The limiter took more than the gain gave: the format's ceiling
        // lies too far under this file's peaks. Its level is kept and only
        // the peaks it must lose are lowered, from just under full scale.
        finding.next = LevelCorrection{};
        finding.next.keepLevel = true;
        finding.why << QStringLiteral("level %1 dB under the source; keeping its level").arg(Db(change));
        return;
    }
    if (m_correction.gainCorrectionDb >= kMostLevelMakeUpDb)
        return;
    finding.next.gainCorrectionDb += -change * kMakeUpPerMissingDb;
    finding.why << QStringLiteral("level %1 dB under the source").arg(Db(change));
}

void LevelPlan::decideLoudness(int targetLufs) {
    m_verdict = LoudnessVerdict::NotMeasured;
    const std::optional<double> measured = m_measured.loudnessLufs;
    if (!measured)
        return;
    // Digital silence passes no gate: it reads -70 LUFS or nothing. A silent
    // track of an album is left as it is too, and so is a silent album.
    if (!(*measured > kSilenceBelowLufs) ||
        (m_album && !(m_album->loudnessLufs.value_or(kSilenceBelowLufs) > kSilenceBelowLufs))) {
        m_verdict = LoudnessVerdict::LeaveAsIs;
        return;
    }
    // The encoder's own loss is made up for from the start.
    const double encoderLoss = m_format ? EncoderLoudnessLossLu(*m_format) : 0.0;
    // An album's tracks all take the album's gain: its own loudness does not count.
    const double gain = (m_album ? m_album->gainDb : targetLufs - *measured) + encoderLoss;
    if (gain - encoderLoss > kMostLoudnessGainDb) {
        m_verdict = LoudnessVerdict::TooQuiet;
        return;
    }
    m_verdict = LoudnessVerdict::Normalize;
    m_volume = Volume::ToLoudness;
    m_decodeCheck = true;
    // A target promises its true peak too, so the format's ceiling applies
    // only when it is lower still.
    m_ceilingDb = std::min(kLoudnessTruePeakDb + m_correction.ceilingShiftDb, m_ceilingDb);
    // The true peak (or, unmeasured, the sample peak) after the gain decides
    // whether the limiter is needed at all: most files pass untouched.
    const std::optional<double> peak =
        m_measured.truePeakDb ? m_measured.truePeakDb : m_measured.peakDb;
    m_limited = !peak || *peak + gain + m_correction.gainCorrectionDb > m_ceilingDb;
    if (m_album) {
        // The album's gain was chosen so that the limiter only catches
        // peaks: it is not raised to make up for them, which would move
        // this track against the others (nor is it ever corrected alone).
        m_gainDb = gain;
        if (m_limited)
            m_mostLimitingDb = MostLimitingDb(m_measured.loudnessBlocks, gain, m_ceilingDb,
                                              m_measured.source.channels == 1 ? kDualMonoDb : 0.0);
        return;
    }
    // What the limiter takes off is predicted from the first pass's frames,
    // so a limited file reaches its target in one encode; the check's
    // finding, if any, shifts the target the prediction aims at. A file that
    // would need the limiter to squeeze it gets only the gain it can take.
    const std::vector<LoudnessBlock>& blocks = m_measured.loudnessBlocks;
    if (m_limited && !blocks.empty()) {
        const double wanted = GainForLimitedLoudness(
            blocks, targetLufs + encoderLoss - m_correction.predictionOffsetLu, gain, m_ceilingDb);
        // A mono file's blocks count its one channel twice, as heard.
        const double dualMono = m_measured.source.channels == 1 ? kDualMonoDb : 0.0;
        m_gainDb = GainWithinLimiting(blocks, wanted, m_ceilingDb, kMostLimitingDb, dualMono);
        m_limitingCapped = m_gainDb < wanted - 0.05;
        m_mostLimitingDb = MostLimitingDb(blocks, m_gainDb, m_ceilingDb, dualMono);
    } else {
        m_gainDb = gain + m_correction.gainCorrectionDb;
    }
    // A plain gain's loudness is the source's moved by the gain, less the
    // encoder's known loss, which the gain already makes up for: with room
    // for the encoder's overshoot there is nothing left for a check to find.
    if (!m_limited && clearOfOvershoot(m_gainDb)) {
        m_plainGain = true;
        m_decodeCheck = false;
    }
}

std::optional<double> LevelPlan::pauseGateDb() const {
    if (!m_evenVoices || m_verdict != LoudnessVerdict::Normalize)
        return std::nullopt;
    return *m_measured.loudnessLufs - kPauseGateUnderLu;
}

std::optional<int> LevelPlan::appliedBoostPercent() const {
    if (m_volume != Volume::Lowered)
        return std::nullopt;
    return static_cast<int>(std::lround(m_factor * 100.0));
}

CheckFinding LevelPlan::judgeCheck(const CheckReading& decoded) const {
    CheckFinding finding;
    finding.next = m_correction;
    const std::optional<double>& peak = decoded.samplePeakDb;
    if (peak && *peak >= kFullScaleDb) {
        // Lower by the overshoot past full scale and half a dB more.
        finding.next.ceilingShiftDb -= std::max(0.0, *peak) + 0.5;
        finding.why << QStringLiteral("decoded peak %1 dBFS reaches full scale").arg(Db(*peak));
    }
    const std::optional<double>& truePeak = decoded.truePeakDb;
    const double promisedTruePeak = m_targetLufs ? kPromisedTruePeakDb : kBoostTruePeakDb;
    if (truePeak && *truePeak > promisedTruePeak && finding.why.isEmpty()) {
        finding.next.ceilingShiftDb -= *truePeak - promisedTruePeak + 0.5;
        finding.why << QStringLiteral("decoded true peak %1 dBTP").arg(Db(*truePeak));
    }
    if (!m_targetLufs) {
        judgeLevel(decoded, finding);
        return finding;
    }
    const int target = *m_targetLufs;
    const std::optional<double>& lufs = decoded.loudnessLufs;
    // A gain held back so the limiter does not squeeze the file lands under
    // the target by design: more gain is what it must not get.
    const bool tooLow = lufs && *lufs < target;
    // An album's track is not meant to land on the target: the album is.
    if (m_album)
        return finding;
    if (lufs && std::abs(*lufs - target) > kLoudnessToleranceLu && !(m_limitingCapped && tooLow)) {
        // A limited file's gain comes from the prediction: what it missed
        // by moves the prediction's aim. Any other's is the plain gain.
        if (m_limited && !m_measured.loudnessBlocks.empty())
            finding.next.predictionOffsetLu += *lufs - target;
        else
            finding.next.gainCorrectionDb += target - *lufs;
        finding.why
            << QStringLiteral("decoded loudness %1 LUFS, target %2").arg(Db(*lufs)).arg(target);
    }
    return finding;
}

int LosslessStepsUnderCeiling(int steps, double peakDb) {
    const int safe = std::max(0, int(std::floor((kLosslessCeilingDb - peakDb) / kMp3GainStepDb)));
    return std::min(steps, safe);
}
