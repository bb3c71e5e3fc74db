#pragma once

// One table per option: the name it is stored under, its kind, its default,
// and for the lists their items with the labels the user sees and the values
// the encoder gets. Loading, storing, the settings window and the encoder
// command all read these tables, so a list and its values cannot drift apart.

#include <QString>
#include <QStringList>

#include <vector>

enum class OptionKind { Flag, Index, Text };

struct OptionSpec {
    const char* valueName; // the stored value's name (the control's name)
    OptionKind kind;
    int defaultNumber;       // Flag: 0/1; Index: list index
    const char* defaultText; // Text
};

namespace OptionSpecs {
inline constexpr OptionSpec OutputFolder{"edOutputDir", OptionKind::Text, 0, ""};
inline constexpr OptionSpec SameFolderAsSource{"cbxSameFolderAsOriginal", OptionKind::Flag, 0, ""};
inline constexpr OptionSpec NameTemplate{"edOutputName", OptionKind::Text, 0, "%FILENAME%"};
inline constexpr OptionSpec Format{"ComboBox4", OptionKind::Index, 0, ""}; // MP3
inline constexpr OptionSpec ChangeBitrate{"cbxChangeAudioBitrate", OptionKind::Flag, 0, ""};
inline constexpr OptionSpec Bitrate{"ComboBox2", OptionKind::Index, 5, ""}; // 128 kbit/s
inline constexpr OptionSpec ChangeSampleRate{"cbxChangeKhz", OptionKind::Flag, 0, ""};
inline constexpr OptionSpec SampleRate{"ComboBox3", OptionKind::Index, 2, ""}; // 48 kHz
inline constexpr OptionSpec ChangeVolume{"cbxChangeAudioVolume", OptionKind::Flag, 1, ""};
inline constexpr OptionSpec Volume{"ComboBox1", OptionKind::Index, 3, ""}; // 250 %
inline constexpr OptionSpec ShutdownWhenDone{"cbxShutdownPCWhenDone", OptionKind::Flag, 0, ""};
inline constexpr OptionSpec PlaySoundWhenDone{"cbxPlaySoundWhenDone", OptionKind::Flag, 1, ""};
inline constexpr OptionSpec Language{"cbLang", OptionKind::Text, 0, "English"};
} // namespace OptionSpecs

// An output format: the list label, the output's extension and the encoder's
// codec. Containers that cannot hold a cover picture would otherwise turn an
// MP3's cover into a video stream (or drop it only by luck), so their outputs
// are told to carry audio alone; the others keep a cover as a cover and never
// take a real video stream along.
struct FormatItem {
    const char* label;
    const char* extension;
    const char* codec;
    bool audioOnly; // false: a cover picture is kept as an attached picture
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
const std::vector<NumberItem>& VolumeList();  // percent

// The rate the format's encoder is given when `hz` is asked for: `hz` itself
// when the encoder takes it, else the lowest rate it takes at or above `hz`
// (never dropping frequencies the asked rate would keep), else its highest.
int SampleRateFor(const FormatItem& format, int hz);

// The bitrate the format's encoder is given when `kbps` is asked for.
int BitrateFor(const FormatItem& format, int kbps);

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
