#include "engine/ffmpeg/CodecFacts.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// From this bitrate up (kbit/s), this ceiling (dBFS).
struct CeilingBand {
    int fromKbps;
    double ceilingDb;
};

struct Codec {
    const char* name; // FormatItem::codec
    int defaultKbps;  // what the encoder picks by itself, at the low end (mono)
    std::vector<CeilingBand> bands;
    // The sample rates the encoder takes, ascending; empty when it takes any.
    std::vector<int> sampleRates = {};
    // The highest bitrate the encoder takes for every channel layout, in
    // kbit/s; 0 when the bitrate list's top is fine.
    int maxBitrateKbps = 0;
};

// The ceiling of a codec whose ceilings were never measured.
constexpr double kUnmeasuredCeilingDb = -8.0;

const std::vector<Codec>& Codecs() {
    static const std::vector<Codec> table{
        {"libmp3lame", 64, {{0, -2.5}, {96, -2.0}, {257, -1.0}}},
        {"libvorbis", 75, {{0, -2.5}, {96, -2.0}, {192, -1.0}}},
        // Opus codes at 48 kHz inside and takes only these input rates. Its
        // mono streams stop at 256 kbit/s, so the list's 320 would fail on a
        // voice note; 256 kbit/s is already far past transparent in stereo.
        {"libopus",
         61,
         {{0, -4.0}, {64, -2.5}, {128, -2.0}},
         {8000, 12000, 16000, 24000, 48000},
         256},
        {"aac", 72, {{0, -5.0}, {64, -4.5}, {161, -3.5}, {257, -1.5}}},
        {"ac3", 96, {{0, -5.0}, {64, -2.0}, {96, -1.5}, {257, -1.0}}},
        {"wmav2", 128, {{0, -1.5}, {96, -1.0}}},
        // Oversampled detection: the true peak stays at -1 dBTP.
        {"pcm_s16le", 0, {{0, -1.2}}},
        {"flac", 0, {{0, -1.2}}},
    };
    return table;
}

const Codec* CodecOf(const FormatItem& format) {
    for (const Codec& c : Codecs()) {
        if (QLatin1String(c.name) == QLatin1String(format.codec))
            return &c;
    }
    return nullptr;
}

// libvorbis's bitrate window for one of its rate bands, measured at encoder
// setup with FFmpeg 5.1 over the bitrate list, for mono, stereo and 5.1: the
// band is chosen by the output's rate, and the window depends on the
// channel layout, not on rate x channels (mono at 16 kHz takes 96 kbit/s,
// stereo at 8 kHz 80). Above two channels the channels are coded apart and
// the window is taken per channel, from 5.1's.
struct VorbisBand {
    int belowHz;     // the band's rates end below this
    int monoMaxKbps; // mono takes 32 kbit/s up to this
    int stereoMinKbps;
    int stereoMaxKbps; // 0: the whole list
    int perChannelMinKbps;
    int perChannelMaxKbps; // 0: the whole list
};

constexpr VorbisBand kVorbisBands[] = {
    {9000, 32, 32, 80, 8, 40},     {15000, 48, 32, 96, 14, 42}, {19000, 96, 32, 192, 16, 0},
    {26000, 80, 32, 160, 16, 0},   {40000, 160, 48, 0, 32, 0},  {50001, 240, 48, 0, 16, 0},
};

bool VorbisAccepts(int kbps, int rateHz, int channels) {
    for (const VorbisBand& band : kVorbisBands) {
        if (rateHz >= band.belowHz)
            continue;
        if (channels == 1)
            return kbps <= band.monoMaxKbps;
        if (channels == 2)
            return kbps >= band.stereoMinKbps &&
                   (band.stereoMaxKbps == 0 || kbps <= band.stereoMaxKbps);
        return kbps >= band.perChannelMinKbps * channels &&
               (band.perChannelMaxKbps == 0 || kbps <= band.perChannelMaxKbps * channels);
    }
    // Above 48 kHz it takes no bitrate at all, only its own quality scale.
    return false;
}

bool Accepts(const FormatItem& format, int kbps, int rateHz, int channels) {
    const QLatin1String codec(format.codec);
    if (codec == QLatin1String("libopus"))
        return channels != 1 || kbps <= 256;
    if (codec != QLatin1String("libvorbis") || rateHz <= 0 || channels <= 0)
        return true;
    return VorbisAccepts(kbps, rateHz, channels);
}

} // namespace

int SampleRateFor(const FormatItem& format, int hz) {
    // 32 kHz becomes 48000 rather than the nearer 24000: a 24 kHz stream ends
    // at 12 kHz, below what the asked 32 kHz keeps, and a higher rate costs
    // Opus no bits, since it codes at 48 kHz whatever it is given.
    const Codec* codec = CodecOf(format);
    if (!codec || codec->sampleRates.empty())
        return hz;
    for (int rate : codec->sampleRates) {
        if (rate >= hz)
            return rate;
    }
    return codec->sampleRates.back();
}

int CappedBitrateKbps(const FormatItem& format, int kbps) {
    const Codec* codec = CodecOf(format);
    const int most = codec ? codec->maxBitrateKbps : 0;
    return most > 0 && kbps > most ? most : kbps;
}

bool IsLosslessFormat(const FormatItem& format) {
    const QLatin1String codec(format.codec);
    return codec == QLatin1String("pcm_s16le") || codec == QLatin1String("flac");
}

double LimiterCeilingDb(const FormatItem& format, int kbps) {
    const Codec* codec = CodecOf(format);
    if (!codec)
        return kUnmeasuredCeilingDb;
    const int rate = kbps > 0 ? kbps : codec->defaultKbps;
    double ceiling = codec->bands.front().ceilingDb;
    for (const CeilingBand& band : codec->bands) {
        if (rate >= band.fromKbps)
            ceiling = band.ceilingDb;
    }
    return ceiling;
}

int AcceptedBitrate(const FormatItem& format, int kbps, int rateHz, int channels) {
    kbps = CappedBitrateKbps(format, kbps);
    if (Accepts(format, kbps, rateHz, channels))
        return kbps;
    int best = kbps;
    int bestDistance = -1;
    for (const NumberItem& item : BitrateList()) {
        if (!Accepts(format, item.value, rateHz, channels))
            continue;
        const int distance = std::abs(item.value - kbps);
        if (bestDistance < 0 || distance < bestDistance) {
            best = item.value;
            bestDistance = distance;
        }
    }
    return bestDistance < 0 ? 0 : best;
}

int FollowedBitrate(const FormatItem& format, int sourceKbps, int rateHz, int channels) {
    if (sourceKbps <= 0) {
        const int pairs = std::max(1, (std::max(channels, 1) + 1) / 2);
        return AcceptedBitrate(format, 128 * pairs, rateHz, channels);
    }
    int chosen = BitrateList().back().value;
    for (const NumberItem& item : BitrateList()) {
        if (item.value >= sourceKbps) {
            chosen = item.value;
            break;
        }
    }
    // Rounded up, then capped: a refused top moves down to what is accepted.
    return AcceptedBitrate(format, chosen, rateHz, channels);
}

double EncoderLoudnessLossLu(const FormatItem& format) {
    return QLatin1String(format.codec) == QLatin1String("libmp3lame") ? 0.45 : 0.0;
}

namespace {

// From this bitrate up (kbit/s), this overshoot (dB); the bands are those of
// the limiter's ceilings.
struct OvershootBand {
    int fromKbps;
    double overshootDb;
};

struct CodecOvershoot {
    const char* name; // FormatItem::codec
    std::vector<OvershootBand> bands;
};

// No file is quiet enough for this: an unmeasured codec is always checked.
constexpr double kUnmeasuredOvershootDb = 100.0;

const std::vector<CodecOvershoot>& Overshoots() {
    static const std::vector<CodecOvershoot> table{
        // The table's largest true-peak overshoot, rounded up to 0.1 dB.
        {"libmp3lame", {{0, 0.5}, {96, 0.3}, {257, 0.1}}},
        {"libvorbis", {{0, 1.5}, {96, 0.7}, {192, 0.3}}},
        {"libopus", {{0, 1.8}, {64, 1.4}, {128, 1.3}}},
        {"aac", {{0, 3.2}, {64, 1.1}, {161, 0.3}, {257, 0.1}}},
        {"ac3", {{0, 1.7}, {64, 0.6}, {96, 0.4}, {257, 0.1}}},
        {"wmav2", {{0, 0.6}, {96, 0.3}}},
    };
    return table;
}

} // namespace

double LargestOvershootDb(const FormatItem& format, int kbps) {
    if (IsLosslessFormat(format))
        return 0.0;
    const Codec* codec = CodecOf(format);
    for (const CodecOvershoot& entry : Overshoots()) {
        if (!codec || QLatin1String(entry.name) != QLatin1String(codec->name))
            continue;
        const int rate = kbps > 0 ? kbps : codec->defaultKbps;
        double overshoot = entry.bands.front().overshootDb;
        for (const OvershootBand& band : entry.bands) {
            if (rate >= band.fromKbps)
                overshoot = band.overshootDb;
        }
        return overshoot;
    }
    return kUnmeasuredOvershootDb;
}
