#pragma once

// One table per option: the name it is stored under, its kind, its default,
// and for the lists their items with the labels the user sees and the values
// the encoder gets. Loading, storing, the settings window and the encoder
// command all read these tables, so a list and its values cannot drift apart.

#include <QString>
#include <QStringList>

#include <vector>

// What happens when the chosen boost would push peaks past full scale. The
// order is the order of the settings list and of its stored index.
enum class ClipMode {
    LimitPeaks, // boost fully, hold the peaks under the format's ceiling with a limiter
    LowerBoost, // boost only as far as the file's own peak allows
    LetClip,    // boost fully, as the program always did
};

// What happens when a file already lies at an output's path. The order is the
// order of the settings list and of its stored index.
enum class ExistingOutput {
    AddNumber, // write "<name> (2).<ext>", the next free name
    Replace,   // replace it once the new output is complete
    Skip,      // leave it and skip the file
};

// An output format: the list label, the output's extension and the encoder's
// codec. Containers that cannot hold a cover picture would otherwise turn an
// MP3's cover into a video stream (or drop it only by luck), so their outputs
// are told to carry audio alone; the others keep a cover as a cover and never
// take a real video stream along.
//
// The limiter's ceiling differs per format because a lossy encoder rebuilds
// the waveform with overshoots of its own: a limited loud noise burst at
// 650 % that peaks at -1 dBFS before encoding decodes with thousands of
// full-scale samples from MP3, WMA, OGG, AC3 and AAC. Each lossy ceiling is
// the highest whole-dB value whose decode of that burst holds no full-scale
// sample with at least about half a dB to spare. A format added without
// measuring gets the lowest ceiling any format needed.
struct FormatItem {
    const char* label;
    const char* extension;
    const char* codec;
    bool audioOnly; // false: a cover picture is kept as an attached picture
    // The starting ceiling for a format whose ceilings were never measured
    // (see LimiterCeilingDb, which holds the measured ones).
    double limiterCeilingDb = -8.0;
    // The sample rates the encoder takes, ascending; empty when it takes any.
    std::vector<int> sampleRates = {};
    // The highest bitrate the encoder takes for every channel layout, in
    // kbit/s; 0 when the bitrate list's top is fine.
    int maxBitrateKbps = 0;
};
// A list item whose value is a number: kbit/s, Hz or percent.
struct NumberItem {
    const char* label;
    int value;
};

const std::vector<FormatItem>& FormatList();
const std::vector<NumberItem>& BitrateList(); // kbit/s
const std::vector<NumberItem>& RateList();    // Hz
// A volume entry: a boost by a percentage, or (percent 0) a loudness target
// in LUFS that each file is brought to after measuring it.
struct VolumeItem {
    const char* label;
    int percent;
    int lufs;
};

// Choices that only the user can resolve into a number.
struct ChoiceItem {
    const char* label;
};

const std::vector<VolumeItem>& VolumeList();
const std::vector<ChoiceItem>& ClipModeList();    // in ClipMode order
const std::vector<ChoiceItem>& FilesAtOnceList(); // "Automatic", then 1..8
const std::vector<ChoiceItem>& IfOutputExistsList(); // in ExistingOutput order

// The most files converted at the same time, and what "Automatic" means on
// this machine: one per processor core up to that limit.
constexpr int kMostFilesAtOnce = 8;
int AutomaticFilesAtOnce();

// The rate the format's encoder is given when `hz` is asked for: `hz` itself
// when the encoder takes it, else the lowest rate it takes at or above `hz`
// (never dropping frequencies the asked rate would keep), else its highest.
int SampleRateFor(const FormatItem& format, int hz);

// The bitrate the format's encoder is given when `kbps` is asked for.
int BitrateFor(const FormatItem& format, int kbps);

// True for the formats that keep every sample as it is given (WAV, FLAC):
// no bitrate, no encoder overshoot, only the true peak between samples.
bool IsLosslessFormat(const FormatItem& format);

// The limiter's starting ceiling in dBFS for a format at a bitrate (kbit/s;
// 0 = the encoder's own default). Measured on real speech and mastered
// music (docs/limiter-ceilings.md): the loudest ceiling at which no decoded
// sample reached full scale, with 0.5 dB spare. The output is still decoded
// and checked, so these are starting points, not guarantees.
double LimiterCeilingDb(const FormatItem& format, int kbps);

// The bitrate an encoder accepts for this source (sample rate and channels
// as the encoder gets them; 0 = unknown): libvorbis takes only a window that
// depends on rate x channels, libopus no more than 256 kbit/s per mono
// stream. A refused value moves to the nearest value of BitrateList() that
// is accepted; the others come back as they are. 0 when the encoder takes no
// bitrate at all for such a source (libvorbis above 48 kHz).
int AcceptedBitrate(const FormatItem& format, int kbps, int rateHz, int channels);

// The bitrate a lossy output gets when none is chosen: the source's own
// audio bitrate rounded up to the bitrate list (capped at what the encoder
// accepts); a source without one (0: PCM, FLAC, unknown) gets the list's
// standard 128 kbit/s per stereo pair.
int FollowedBitrate(const FormatItem& format, int sourceKbps, int rateHz, int channels);

// The labels of a list, in order, as the settings window shows them.
template <typename Item> QStringList Labels(const std::vector<Item>& items) {
    QStringList labels;
    for (const Item& item : items)
        labels << QString::fromUtf8(item.label);
    return labels;
}

// The item at `index`, or nullptr outside the list (a damaged stored index).
template <typename Item> const Item* ItemAt(const std::vector<Item>& items, int index) {
    return index >= 0 && static_cast<size_t>(index) < items.size() ? &items[size_t(index)]
                                                                   : nullptr;
}

enum class OptionKind { Flag, Index, Text };

// One option: everything loading, storing and the settings window need to
// know about it. Adding an option is adding an entry here (and to
// AllOptionEntries()), a field on Options, one control and its texts.
struct OptionEntry {
    const char* valueName; // the stored value's name (the control's name)
    OptionKind kind;
    int defaultNumber;       // Flag: 0/1; Index: list index
    const char* defaultText; // Text
    // Index: the list's labels as the settings window shows them, in stored
    // index order; nullptr for the other kinds.
    QStringList (*items)() = nullptr;
};

namespace OptionEntries {
inline constexpr OptionEntry OutputFolder{"edOutputDir", OptionKind::Text, 0, ""};
inline constexpr OptionEntry SameFolderAsSource{"cbxSameFolderAsOriginal", OptionKind::Flag, 0, ""};
inline constexpr OptionEntry NameTemplate{"edOutputName", OptionKind::Text, 0, "%FILENAME%"};
inline constexpr OptionEntry Format{"ComboBox4", OptionKind::Index, 0, "",
                                       [] { return Labels(FormatList()); }}; // MP3
inline constexpr OptionEntry ChangeBitrate{"cbxChangeAudioBitrate", OptionKind::Flag, 0, ""};
inline constexpr OptionEntry Bitrate{"ComboBox2", OptionKind::Index, 5, "",
                                        [] { return Labels(BitrateList()); }}; // 128 kbit/s
inline constexpr OptionEntry ChangeSampleRate{"cbxChangeKhz", OptionKind::Flag, 0, ""};
inline constexpr OptionEntry SampleRate{"ComboBox3", OptionKind::Index, 2, "",
                                           [] { return Labels(RateList()); }}; // 48 kHz
inline constexpr OptionEntry ChangeVolume{"cbxChangeAudioVolume", OptionKind::Flag, 1, ""};
inline constexpr OptionEntry Volume{"ComboBox1", OptionKind::Index, 3, "",
                                       [] { return Labels(VolumeList()); }}; // 250 %
inline constexpr OptionEntry ShutdownWhenDone{"cbxShutdownPCWhenDone", OptionKind::Flag, 0, ""};
inline constexpr OptionEntry PlaySoundWhenDone{"cbxPlaySoundWhenDone", OptionKind::Flag, 1, ""};
inline constexpr OptionEntry Language{"cbLang", OptionKind::Text, 0, "English"};
// Added later under names of their own: a store written before they existed
// has none of them and gets their defaults.
inline constexpr OptionEntry ClipHandling{"cbClipMode", OptionKind::Index, 0, "",
                                             [] { return Labels(ClipModeList()); }}; // limit
inline constexpr OptionEntry LosslessMp3Boost{"cbxLosslessMp3Boost", OptionKind::Flag, 0, ""};
inline constexpr OptionEntry FilesAtOnce{"cbFilesAtOnce", OptionKind::Index, 0, "",
                                            [] { return Labels(FilesAtOnceList()); }}; // automatic
// A store from before it existed replaced existing outputs; the default now
// keeps them and numbers the new one.
inline constexpr OptionEntry IfOutputExists{"cbIfOutputExists", OptionKind::Index, 0, "",
                                               [] { return Labels(IfOutputExistsList()); }};
} // namespace OptionEntries

// The language-file key of a list label: "FrmSettings.ComboBox2.Items[5]".
QString ListLabelKey(const OptionEntry& entry, int index);

// Every option, in the order they are loaded and bound to their controls.
const std::vector<const OptionEntry*>& AllOptionEntries();
