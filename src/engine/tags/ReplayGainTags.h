#pragma once

// The loudness a file was measured at, as players read it from the file's
// tags: ReplayGain 2.0 gains (reference -18 LUFS) with their peaks, and in
// Opus the R128 gains (reference -23 LUFS, RFC 7845), each in the place its
// format's players look:
//   MP3, WAV  ID3v2 TXXX frames REPLAYGAIN_TRACK_GAIN "-4.20 dB",
//             REPLAYGAIN_TRACK_PEAK "0.987654"
//   FLAC, Ogg Vorbis comments with the same names and texts
//   Opus      R128_TRACK_GAIN "-1229" (dB * 256, a whole number); Opus has
//             no peak field, and its players ignore REPLAYGAIN_*
//   M4A       freeform iTunes atoms ----:com.apple.iTunes:replaygain_track_gain
//   WMA       attributes REPLAYGAIN_TRACK_GAIN, REPLAYGAIN_TRACK_PEAK
// An album's gain and peak go beside the track's (REPLAYGAIN_ALBUM_*,
// R128_ALBUM_GAIN) when the values carry one.

#include <QString>

#include <optional>

namespace TagLib {
namespace ID3v2 {
class Tag;
}
namespace Ogg {
class XiphComment;
}
namespace MP4 {
class Tag;
}
namespace ASF {
class Tag;
}
} // namespace TagLib

constexpr double kReplayGainReferenceLufs = -18.0;
constexpr double kR128ReferenceLufs = -23.0;

// One gain as measured: dB to the ReplayGain reference, and the sample peak
// as a ratio to full scale (above 1 for a float or lossy file's overs).
struct MeasuredGain {
    double gainDb = 0;
    std::optional<double> peak;
};

// What goes into a file's tags: its own gain, and its album's in album mode.
struct LoudnessValues {
    MeasuredGain track;
    std::optional<MeasuredGain> album;
};

// The ReplayGain 2.0 gain of a file measured at `integratedLufs`.
double ReplayGainDb(double integratedLufs);

// "+2.35 dB", "-4.20 dB": two decimals and a sign, '.' in every locale.
QString ReplayGainText(double gainDb);
// "0.987654": six decimals.
QString ReplayGainPeakText(double peak);
// The R128 gain for a ReplayGain gain: relative to -23 LUFS, in 1/256 dB,
// held within the field's 16 bits.
int R128Gain(double replayGainDb);

// The values added to a tag that holds none of them any more.
void AddToId3v2(TagLib::ID3v2::Tag& tag, const LoudnessValues& values);
void AddToXiph(TagLib::Ogg::XiphComment& tag, const LoudnessValues& values);
void AddR128ToXiph(TagLib::Ogg::XiphComment& tag, const LoudnessValues& values);
void AddToMp4(TagLib::MP4::Tag& tag, const LoudnessValues& values);
void AddToAsf(TagLib::ASF::Tag& tag, const LoudnessValues& values);
