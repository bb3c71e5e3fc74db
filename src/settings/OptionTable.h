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
// take a real video stream along. What each codec accepts and how it
// overshoots is the encoder's knowledge (conversion/CodecFacts.h).
struct FormatItem {
    const char* label;
    const char* extension;
    const char* codec;
    bool audioOnly; // false: a cover picture is kept as an attached picture
};
// A list item whose value is a number: kbit/s, Hz or percent.
struct NumberItem {
    const char* label;
    int value;
};

const std::vector<FormatItem>& FormatList();
const std::vector<NumberItem>& BitrateList(); // kbit/s
const std::vector<NumberItem>& RateList();    // Hz
// A volume entry: a boost by a percentage, (percent 0) a loudness target in
// LUFS that each file is brought to after measuring it, or the audio left as
// it is with its measured loudness written into its tags (tagsOnly).
struct VolumeItem {
    const char* label;
    int percent;
    int lufs;
    bool tagsOnly = false;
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
// Off in a store from before it existed: its files come out as they did.
inline constexpr OptionEntry EvenVoices{"cbxEvenVoices", OptionKind::Flag, 0, ""};
// Off in a store from before it existed: each file keeps its own gain.
inline constexpr OptionEntry AlbumMode{"cbxAlbumMode", OptionKind::Flag, 0, ""};
// The folder the Add dialog last took files from; empty (as in a store from
// before it existed) opens the dialog in the music folder.
inline constexpr OptionEntry LastAddFolder{"LastAddFolder", OptionKind::Text, 0, ""};
} // namespace OptionEntries

// The language-file key of a list label: "FrmSettings.ComboBox2.Items[5]".
QString ListLabelKey(const OptionEntry& entry, int index);

// Every option, in the order they are loaded and bound to their controls.
const std::vector<const OptionEntry*>& AllOptionEntries();
