/*
 * Builds the tables that give a stored list index its meaning, pairing each label with what the
 * index selects. Every list is a function-local static, built at the first call and handed out by
 * const reference, so callers may keep pointers to its items. Position is data here: inserting,
 * removing or reordering items changes what existing stores mean, so new items go at the end.
 */
#include "settings/OptionTable.h"

#include <QThread>

#include <algorithm>

const std::vector<FormatItem>& FormatList() {
    // "aac" is FFmpeg's own encoder: libvo_aacenc has not existed since FFmpeg 3.0.
    static const std::vector<FormatItem> items{
        {"MP3", "mp3", "libmp3lame", false},
        {"WAV", "wav", "pcm_s16le", true},
        {"WMA", "wma", "wmav2", true},
        {"OGG", "ogg", "libvorbis", true},
        {"FLAC", "flac", "flac", false},
        {"AC3", "ac3", "ac3", true},
        {"AAC", "aac", "aac", true},
        // Appended so that stored indices keep naming the formats they named.
        {"M4A (AAC)", "m4a", "aac", false},
        {"Opus", "opus", "libopus", true},
    };
    return items;
}

// The default index 5 counts from zero to the 128 kbit/s item.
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

// Indices 0 to 11 are percentages in steps of 50, so index 3 is 250. The last item has percent 0
// and lufs 0, so tagsOnly must be tested before its lufs is taken for a target.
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
        // Appended like the targets: no stored index changes its meaning.
        {"Write loudness tags only (ReplayGain)", 0, 0, true},
    };
    return items;
}

const std::vector<ChoiceItem>& ClipModeList() {
    static const std::vector<ChoiceItem> items{
        {"Limit the peaks"}, {"Lower the boost for that file"}, {"Let it clip"}};
    return items;
}

// With "Automatic" at 0, every other index equals the number on its label, and
// Options::filesAtOnce() returns the index itself as the count.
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

// 4 threads give 4 files at once, 16 give 8.
int AutomaticFilesAtOnce() {
    // idealThreadCount() is 1 when the count is unknown.
    return std::clamp(QThread::idealThreadCount(), 1, kMostFilesAtOnce);
}

// Holds the addresses of the inline constexpr entries, which are the same in every source file, so
// Options can recognise an entry by its pointer.
const std::vector<const OptionEntry*>& AllOptionEntries() {
    using namespace OptionEntries;
    static const std::vector<const OptionEntry*> entries{
        &OutputFolder,     &SameFolderAsSource, &NameTemplate,     &Format,
        &ChangeBitrate,    &Bitrate,            &ChangeSampleRate, &SampleRate,
        &ChangeVolume,     &Volume,             &ShutdownWhenDone, &PlaySoundWhenDone,
        &Language,         &ClipHandling,       &LosslessMp3Boost, &FilesAtOnce,
        &IfOutputExists,   &EvenVoices,         &LastAddFolder,    &AlbumMode,
    };
    return entries;
}

QString ListLabelKey(const OptionEntry& entry, int index) {
    // The second arg() fills the lowest marker left, so a valueName must not itself contain a
    // percent sign followed by a digit.
    return QStringLiteral("FrmSettings.%1.Items[%2]")
        .arg(QString::fromLatin1(entry.valueName))
        .arg(index);
}
