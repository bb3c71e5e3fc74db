/*
 * Gives access to the Options value in two ways: generic reads and writes by table entry, which go
 * through the member pointers in Fields(), and typed getters that turn stored indices into encoder
 * settings and run modes. Indices are stored and read back by entry as they are; only the typed
 * getters replace one outside its list with the entry's default. The volume getters share one list
 * so that at most one of volumePercent(), loudnessTargetLufs() and tagsOnly() applies to an item,
 * and albumLevels() builds on all three.
 */
#include "settings/Options.h"

namespace {

// Which field holds which option: the one place that ties the table's
// entries to the value's fields.
struct Field {
    const OptionEntry* entry;
    // Each row of Fields() sets just one of these three pointers, the one that fits the entry's
    // kind. The others stay null and must be tested before use.
    bool Options::*flag = nullptr;
    int Options::*index = nullptr;
    QString Options::*text = nullptr;
};

// Rows are filled by position (entry, flag, index, text), hence the nullptr before an index or
// text member. An entry without a row here reads as its default, and writes to it are dropped.
const std::vector<Field>& Fields() {
    using namespace OptionEntries;
    static const std::vector<Field> fields{
        {&OutputFolder, nullptr, nullptr, &Options::outputFolder},
        {&SameFolderAsSource, &Options::sameFolderAsSource},
        {&NameTemplate, nullptr, nullptr, &Options::nameTemplate},
        {&Format, nullptr, &Options::formatIndex},
        {&ChangeBitrate, &Options::changeBitrate},
        {&Bitrate, nullptr, &Options::bitrateIndex},
        {&ChangeSampleRate, &Options::changeSampleRate},
        {&SampleRate, nullptr, &Options::sampleRateIndex},
        {&ChangeVolume, &Options::changeVolume},
        {&Volume, nullptr, &Options::volumeIndex},
        {&ShutdownWhenDone, &Options::shutdownWhenDone},
        {&PlaySoundWhenDone, &Options::playSoundWhenDone},
        {&Language, nullptr, nullptr, &Options::language},
        {&ClipHandling, nullptr, &Options::clipModeIndex},
        {&LosslessMp3Boost, &Options::losslessMp3Boost},
        {&FilesAtOnce, nullptr, &Options::filesAtOnceIndex},
        {&IfOutputExists, nullptr, &Options::ifOutputExistsIndex},
        {&EvenVoices, &Options::evenVoices},
        {&AlbumMode, &Options::albumMode},
        {&LastAddFolder, nullptr, nullptr, &Options::lastAddFolder},
    };
    return fields;
}

// Compares addresses, not value names, so a copy of an OptionEntry finds nothing.
const Field* FieldOf(const OptionEntry& entry) {
    for (const Field& field : Fields())
        if (field.entry == &entry)
            return &field;
    return nullptr;
}

// The list item at `index`, or the default item for a damaged index.
template <typename Item>
const Item& ItemOrDefault(const std::vector<Item>& items, const OptionEntry& entry, int index) {
    const Item* item = ItemAt(items, index);
    // The default is not range-checked, so defaultNumber must lie inside the list. A bitrate index
    // of 40 ends up at item 5, 128 kbit/s.
    return item ? *item : items[size_t(entry.defaultNumber)];
}

} // namespace

int IndexOrDefault(const OptionEntry& entry, int index) {
    // An entry without a list counts as having no items, so any index for it gives the default.
    const int count = entry.items ? int(entry.items().size()) : 0;
    return index >= 0 && index < count ? index : entry.defaultNumber;
}

bool Options::flag(const OptionEntry& entry) const {
    const Field* field = FieldOf(entry);
    // An entry of another kind has a null member pointer here and gets its default instead of a
    // bad dereference.
    return field && field->flag ? this->*field->flag : entry.defaultNumber != 0;
}

int Options::index(const OptionEntry& entry) const {
    const Field* field = FieldOf(entry);
    return field && field->index ? this->*field->index : entry.defaultNumber;
}

QString Options::text(const OptionEntry& entry) const {
    const Field* field = FieldOf(entry);
    return field && field->text ? this->*field->text : QString::fromUtf8(entry.defaultText);
}

void Options::setFlag(const OptionEntry& entry, bool value) {
    if (const Field* field = FieldOf(entry); field && field->flag)
        this->*field->flag = value;
}

// The value is stored without a range check; an entry of another kind is ignored.
void Options::setIndex(const OptionEntry& entry, int value) {
    if (const Field* field = FieldOf(entry); field && field->index)
        this->*field->index = value;
}

void Options::setText(const OptionEntry& entry, const QString& value) {
    if (const Field* field = FieldOf(entry); field && field->text)
        this->*field->text = value;
}

// Never null, as a damaged index gives the default format. The pointer leads into the static table
// and is not the caller's to delete.
const FormatItem* Options::format() const {
    return &ItemOrDefault(FormatList(), OptionEntries::Format, formatIndex);
}

std::optional<int> Options::bitrateKbps() const {
    if (!changeBitrate)
        return std::nullopt;
    return ItemOrDefault(BitrateList(), OptionEntries::Bitrate, bitrateIndex).value;
}

std::optional<int> Options::sampleRateHz() const {
    if (!changeSampleRate)
        return std::nullopt;
    return ItemOrDefault(RateList(), OptionEntries::SampleRate, sampleRateIndex).value;
}

std::optional<int> Options::volumePercent() const {
    if (!changeVolume)
        return std::nullopt;
    const VolumeItem& item = ItemOrDefault(VolumeList(), OptionEntries::Volume, volumeIndex);
    // Loudness and tags-only items have percent 0 and give nothing, so a result is always a real
    // boost: index 3 gives 250, index 12 none.
    return item.percent > 0 ? std::optional<int>(item.percent) : std::nullopt;
}

std::optional<int> Options::loudnessTargetLufs() const {
    if (!changeVolume)
        return std::nullopt;
    const VolumeItem& item = ItemOrDefault(VolumeList(), OptionEntries::Volume, volumeIndex);
    // The tags-only item also has percent 0; without the second test it would pass for a target of
    // 0 LUFS.
    return item.percent == 0 && !item.tagsOnly ? std::optional<int>(item.lufs) : std::nullopt;
}

bool Options::tagsOnly() const {
    // Taking back a lossless change is a run of its own kind, whatever the list says.
    return changeVolume && !undoLosslessMp3 &&
           ItemOrDefault(VolumeList(), OptionEntries::Volume, volumeIndex).tagsOnly;
}

bool Options::albumLevels() const {
    if (!albumMode || evenVoices || undoLosslessMp3 || !changeVolume)
        return false;
    // The optionals are tested for holding a value, not for the value itself. A percentage counts
    // only when clipping is handled: 250% with LimitPeaks gives true, with LetClip false.
    return loudnessTargetLufs() || tagsOnly() ||
           (volumePercent() && clipMode() != ClipMode::LetClip);
}

ClipMode Options::clipMode() const {
    // The list is in ClipMode order.
    return static_cast<ClipMode>(IndexOrDefault(OptionEntries::ClipHandling, clipModeIndex));
}

ExistingOutput Options::existingOutput() const {
    // The list is in ExistingOutput order.
    return static_cast<ExistingOutput>(
        IndexOrDefault(OptionEntries::IfOutputExists, ifOutputExistsIndex));
}

int Options::filesAtOnce() const {
    const int index = IndexOrDefault(OptionEntries::FilesAtOnce, filesAtOnceIndex);
    // IndexOrDefault() leaves 0 to 8 here. 0 is "Automatic" and asks the machine, 3 means three
    // files, and a stored 12 becomes 0 and so automatic.
    return index >= 1 && index <= kMostFilesAtOnce ? index : AutomaticFilesAtOnce();
}
