#include "settings/OptionTable.h"

#include <QThread>

#include <algorithm>
#include <cstdlib>

const std::vector<FormatItem>& FormatList() {
    // "aac" is FFmpeg's own encoder: libvo_aacenc has not existed since FFmpeg 3.0.
    static const std::vector<FormatItem> items{
        {"MP3", "mp3", "libmp3lame", false, -5.0},
        {"WAV", "wav", "pcm_s16le", true, -1.0},
        {"WMA", "wma", "wmav2", true, -5.0},
        {"OGG", "ogg", "libvorbis", true, -6.0},
        {"FLAC", "flac", "flac", false, -1.0},
        {"AC3", "ac3", "ac3", true, -6.0},
        {"AAC", "aac", "aac", true, -7.0},
        // Appended so that stored indices keep naming the formats they named.
        {"M4A (AAC)", "m4a", "aac", false, -7.0},
        // Opus codes at 48 kHz inside and takes only these input rates. Its
        // mono streams stop at 256 kbit/s, so the list's 320 would fail on a
        // voice note; 256 kbit/s is already far past transparent in stereo.
        {"Opus", "opus", "libopus", true, -8.0, {8000, 12000, 16000, 24000, 48000}, 256},
    };
    return items;
}

const std::vector<NumberItem>& BitrateList() {
    static const std::vector<NumberItem> items{
        {"32 Kbit/s (Low Quality)", 32},      {"48 Kbit/s (Low Quality)", 48},
        {"80 Kbit/s (Low Quality)", 80},      {"96 Kbit/s (Low Quality)", 96},
        {"112 Kbit/s (Low Quality)", 112},    {"128 Kbit/s (Standard Quality)", 128},
        {"160 Kbit/s (Medium Quality)", 160}, {"192 Kbit/s (Medium Quality)", 192},
        {"240 Kbit/s (High Quality)", 240},   {"256 Kbit/s (High Quality)", 256},
        {"320 Kbit/s (Insane Quality)", 320},
    };
    return items;
}

const std::vector<NumberItem>& RateList() {
    static const std::vector<NumberItem> items{{"32 kHz (Low Quality)", 32000},
                                               {"44.1 kHz (Standard Quality)", 44100},
                                               {"48 kHz (High Quality)", 48000}};
    return items;
}

const std::vector<VolumeItem>& VolumeList() {
    // The loudness entries come after the percentages so that every index
    // stored before they existed still means the same boost.
    static const std::vector<VolumeItem> items{
        {"100%", 100, 0},
        {"150%", 150, 0},
        {"200%", 200, 0},
        {"250%", 250, 0},
        {"300%", 300, 0},
        {"350%", 350, 0},
        {"400%", 400, 0},
        {"450%", 450, 0},
        {"500%", 500, 0},
        {"550%", 550, 0},
        {"600%", 600, 0},
        {"650%", 650, 0},
        {"Same loudness (−16 LUFS)", 0, -16},
        {"Same loudness (−23 LUFS, EBU R128)", 0, -23},
    };
    return items;
}

const std::vector<ChoiceItem>& ClipModeList() {
    static const std::vector<ChoiceItem> items{
        {"Limit the peaks"}, {"Lower the boost for that file"}, {"Let it clip"}};
    return items;
}

const std::vector<ChoiceItem>& FilesAtOnceList() {
    static const std::vector<ChoiceItem> items{{"Automatic"}, {"1"}, {"2"}, {"3"}, {"4"},
                                               {"5"},         {"6"}, {"7"}, {"8"}};
    return items;
}

const std::vector<ChoiceItem>& IfOutputExistsList() {
    static const std::vector<ChoiceItem> items{
        {"Add a number"}, {"Replace it"}, {"Skip the file"}};
    return items;
}

int AutomaticFilesAtOnce() {
    // idealThreadCount() is 1 when the count is unknown.
    return std::clamp(QThread::idealThreadCount(), 1, kMostFilesAtOnce);
}

int SampleRateFor(const FormatItem& format, int hz) {
    // 32 kHz becomes 48000 rather than the nearer 24000: a 24 kHz stream ends
    // at 12 kHz, below what the asked 32 kHz keeps, and a higher rate costs
    // Opus no bits, since it codes at 48 kHz whatever it is given.
    for (int rate : format.sampleRates) {
        if (rate >= hz)
            return rate;
    }
    return format.sampleRates.empty() ? hz : format.sampleRates.back();
}

int BitrateFor(const FormatItem& format, int kbps) {
    return format.maxBitrateKbps > 0 && kbps > format.maxBitrateKbps ? format.maxBitrateKbps : kbps;
}

bool IsLosslessFormat(const FormatItem& format) {
    const QLatin1String codec(format.codec);
    return codec == QLatin1String("pcm_s16le") || codec == QLatin1String("flac");
}

namespace {

// From this bitrate up (kbit/s), this ceiling (dBFS).
struct CeilingBand {
    int fromKbps;
    double ceilingDb;
};

struct CodecCeilings {
    const char* codec;
    int defaultKbps; // what the encoder picks by itself, at the low end (mono)
    std::vector<CeilingBand> bands;
};

const std::vector<CodecCeilings>& MeasuredCeilings() {
    static const std::vector<CodecCeilings> table{
        {"libmp3lame", 64, {{0, -2.5}, {96, -2.0}, {257, -1.0}}},
        {"libvorbis", 75, {{0, -2.5}, {96, -2.0}, {192, -1.0}}},
        {"libopus", 61, {{0, -4.0}, {64, -2.5}, {128, -2.0}}},
        {"aac", 72, {{0, -5.0}, {64, -4.5}, {161, -3.5}, {257, -1.5}}},
        {"ac3", 96, {{0, -5.0}, {64, -2.0}, {96, -1.5}, {257, -1.0}}},
        {"wmav2", 128, {{0, -1.5}, {96, -1.0}}},
        // Oversampled detection: the true peak stays at -1 dBTP.
        {"pcm_s16le", 0, {{0, -1.2}}},
        {"flac", 0, {{0, -1.2}}},
    };
    return table;
}

bool Accepts(const FormatItem& format, int kbps, int rateHz, int channels) {
    const QLatin1String codec(format.codec);
    if (codec == QLatin1String("libopus"))
        return channels != 1 || kbps <= 256;
    if (codec != QLatin1String("libvorbis") || rateHz <= 0 || channels <= 0)
        return true;
    // libvorbis's window, measured at encoder setup (docs/limiter-ceilings.md).
    // Above 48 kHz it takes no bitrate at all, only its own quality scale.
    if (rateHz > 48000)
        return false;
    const int load = rateHz * channels;
    if (load <= 8000)
        return kbps <= 32;
    if (load <= 16000)
        return kbps <= 96;
    if (load <= 22050)
        return kbps <= 80;
    if (load <= 44100)
        return kbps <= (channels == 1 ? 240 : 160);
    return kbps >= 48;
}

} // namespace

double LimiterCeilingDb(const FormatItem& format, int kbps) {
    for (const CodecCeilings& c : MeasuredCeilings()) {
        if (QLatin1String(c.codec) != QLatin1String(format.codec))
            continue;
        const int rate = kbps > 0 ? kbps : c.defaultKbps;
        double ceiling = c.bands.front().ceilingDb;
        for (const CeilingBand& band : c.bands) {
            if (rate >= band.fromKbps)
                ceiling = band.ceilingDb;
        }
        return ceiling;
    }
    return format.limiterCeilingDb;
}

int AcceptedBitrate(const FormatItem& format, int kbps, int rateHz, int channels) {
    kbps = BitrateFor(format, kbps);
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

const std::vector<const OptionEntry*>& AllOptionEntries() {
    using namespace OptionEntries;
    static const std::vector<const OptionEntry*> entries{
        &OutputFolder,     &SameFolderAsSource, &NameTemplate,     &Format,
        &ChangeBitrate,    &Bitrate,            &ChangeSampleRate, &SampleRate,
        &ChangeVolume,     &Volume,             &ShutdownWhenDone, &PlaySoundWhenDone,
        &Language,         &ClipHandling,       &LosslessMp3Boost, &FilesAtOnce,
        &IfOutputExists,
    };
    return entries;
}

QString ListLabelKey(const OptionEntry& entry, int index) {
    return QStringLiteral("FrmSettings.%1.Items[%2]")
        .arg(QString::fromLatin1(entry.valueName))
        .arg(index);
}
