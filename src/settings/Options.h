#pragma once

// The option values as one plain, copyable value. A run takes a copy when it
// starts and reads only that copy, so a change made during the run applies
// to the next one. Settings holds the current value and stores its changes.

#include "settings/OptionTable.h"

#include <QString>
#include <optional>

struct Options {
    // As set; lists by index into their OptionTable list. Every field starts
    // at its OptionEntry's default.
    QString outputFolder;
    bool sameFolderAsSource = OptionEntries::SameFolderAsSource.defaultNumber != 0;
    QString nameTemplate = QString::fromUtf8(OptionEntries::NameTemplate.defaultText);
    int formatIndex = OptionEntries::Format.defaultNumber;
    bool changeBitrate = OptionEntries::ChangeBitrate.defaultNumber != 0;
    int bitrateIndex = OptionEntries::Bitrate.defaultNumber;
    bool changeSampleRate = OptionEntries::ChangeSampleRate.defaultNumber != 0;
    int sampleRateIndex = OptionEntries::SampleRate.defaultNumber;
    bool changeVolume = OptionEntries::ChangeVolume.defaultNumber != 0;
    int volumeIndex = OptionEntries::Volume.defaultNumber;
    bool shutdownWhenDone = OptionEntries::ShutdownWhenDone.defaultNumber != 0;
    bool playSoundWhenDone = OptionEntries::PlaySoundWhenDone.defaultNumber != 0;
    QString language = QString::fromUtf8(OptionEntries::Language.defaultText);
    int clipModeIndex = OptionEntries::ClipHandling.defaultNumber;
    bool losslessMp3Boost = OptionEntries::LosslessMp3Boost.defaultNumber != 0;
    int filesAtOnceIndex = OptionEntries::FilesAtOnce.defaultNumber;
    int ifOutputExistsIndex = OptionEntries::IfOutputExists.defaultNumber;
    // A run's action rather than a setting, never stored: each listed MP3
    // gets the lossless change it records taken back instead of a boost.
    bool undoLosslessMp3 = false;
    // A speech leveller before the volume choice (see LevelPlan).
    bool evenVoices = OptionEntries::EvenVoices.defaultNumber != 0;
    // The files of one folder (in the batch mode, of one PATH) share one gain
    // (see albumLevels()).
    bool albumMode = OptionEntries::AlbumMode.defaultNumber != 0;
    // Where the Add dialog opens (see OptionEntries::LastAddFolder).
    QString lastAddFolder;

    // The same fields reached through their table entry, for the code that
    // handles every option alike (loading, storing, binding controls). An
    // entry of another kind reads as its default and is not set.
    bool flag(const OptionEntry& entry) const;
    int index(const OptionEntry& entry) const;
    QString text(const OptionEntry& entry) const;
    void setFlag(const OptionEntry& entry, bool value);
    void setIndex(const OptionEntry& entry, int value);
    void setText(const OptionEntry& entry, const QString& value);

    // What they mean for a conversion. An index outside its list (a damaged
    // stored value) means the option's default, as the settings window shows
    // it, so format() is never null.
    const FormatItem* format() const;
    std::optional<int> bitrateKbps() const;
    std::optional<int> sampleRateHz() const;

    // The volume entry splits into a boost by a percentage and a loudness
    // target; at most one of the two has a value, and none without a boost.
    std::optional<int> volumePercent() const;
    std::optional<int> loudnessTargetLufs() const;
    // The volume entry that changes no sample: each output is its source's
    // own file with its measured loudness in its tags. Neither a boost nor a
    // target then.
    bool tagsOnly() const;

    ClipMode clipMode() const;

    // Album mode applies: a target, tags only, or a boost whose clip handling
    // decides per file (not "Let it clip", where every file gets the same
    // boost anyway). The voice leveller changes every file's level on its
    // own, and taking back a lossless change is no level choice: neither
    // goes with it.
    bool albumLevels() const;

    ExistingOutput existingOutput() const;

    // 1..8; "Automatic" is one per processor core.
    int filesAtOnce() const;
};

// The index as stored when it is inside the option's list, else the option's
// default.
int IndexOrDefault(const OptionEntry& entry, int index);
