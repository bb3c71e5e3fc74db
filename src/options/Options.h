#pragma once

// The current option values. Readers take a value at the moment of use,
// never a copy, so a change made during a run applies from the next read on.
// The settings window is one implementation (its controls hold the values);
// OptionValues is a plain record for other front ends and tests.

#include "options/OptionTable.h"

#include <QString>
#include <optional>

class Options {
public:
    virtual ~Options() = default;

    // As set, list entries by index (-1 = nothing selected).
    virtual QString outputFolder() const = 0;
    virtual bool sameFolderAsSource() const = 0;
    virtual QString nameTemplate() const = 0; // output name without extension
    virtual int formatIndex() const = 0;
    virtual bool changeBitrate() const = 0;
    virtual int bitrateIndex() const = 0;
    virtual bool changeSampleRate() const = 0;
    virtual int sampleRateIndex() const = 0;
    virtual bool changeVolume() const = 0;
    virtual int volumeIndex() const = 0;
    virtual bool shutdownWhenDone() const = 0;
    virtual bool playSoundWhenDone() const = 0;
    virtual int clipModeIndex() const = 0;
    virtual bool losslessMp3Boost() const = 0;
    virtual int filesAtOnceIndex() const = 0;

    // What they mean for a conversion. An index outside its list (a damaged
    // stored value) means nothing is asked for.
    const FormatItem* format() const { return ItemAt(FormatList(), formatIndex()); }
    std::optional<int> bitrateKbps() const {
        return valueIf(changeBitrate(), BitrateList(), bitrateIndex());
    }
    std::optional<int> sampleRateHz() const {
        return valueIf(changeSampleRate(), RateList(), sampleRateIndex());
    }

    // The volume entry splits into a boost by a percentage and a loudness
    // target; at most one of the two has a value.
    std::optional<int> volumePercent() const {
        const VolumeItem* item = volumeItem();
        return item && item->percent > 0 ? std::optional<int>(item->percent) : std::nullopt;
    }
    std::optional<int> loudnessTargetLufs() const {
        const VolumeItem* item = volumeItem();
        return item && item->percent == 0 ? std::optional<int>(item->lufs) : std::nullopt;
    }

    // A damaged stored index falls back to the default: limiting is the
    // choice that never lets a boost clip.
    ClipMode clipMode() const {
        const int index = clipModeIndex();
        return ItemAt(ClipModeList(), index) ? static_cast<ClipMode>(index) : ClipMode::LimitPeaks;
    }

    // 1..8; "Automatic" (and a damaged index) is one per processor core.
    int filesAtOnce() const {
        const int index = filesAtOnceIndex();
        return index >= 1 && index <= kMostFilesAtOnce ? index : AutomaticFilesAtOnce();
    }

private:
    const VolumeItem* volumeItem() const {
        return changeVolume() ? ItemAt(VolumeList(), volumeIndex()) : nullptr;
    }
    static std::optional<int> valueIf(bool asked, const std::vector<NumberItem>& list, int index) {
        const NumberItem* item = asked ? ItemAt(list, index) : nullptr;
        return item ? std::optional<int>(item->value) : std::nullopt;
    }
};

// A plain record with the defaults, for callers that are not the settings
// window (tests, benchmarks, other front ends).
class OptionValues : public Options {
public:
    QString outputDir;
    bool sameFolder = OptionEntries::SameFolderAsSource.defaultNumber != 0;
    QString outputName = QString::fromUtf8(OptionEntries::NameTemplate.defaultText);
    int format = OptionEntries::Format.defaultNumber;
    bool changeBitrateFlag = OptionEntries::ChangeBitrate.defaultNumber != 0;
    int bitrate = OptionEntries::Bitrate.defaultNumber;
    bool changeRateFlag = OptionEntries::ChangeSampleRate.defaultNumber != 0;
    int rate = OptionEntries::SampleRate.defaultNumber;
    bool changeVolumeFlag = OptionEntries::ChangeVolume.defaultNumber != 0;
    int volume = OptionEntries::Volume.defaultNumber;
    bool shutdown = OptionEntries::ShutdownWhenDone.defaultNumber != 0;
    bool playSound = OptionEntries::PlaySoundWhenDone.defaultNumber != 0;
    int clip = OptionEntries::ClipHandling.defaultNumber;
    bool losslessMp3 = OptionEntries::LosslessMp3Boost.defaultNumber != 0;
    int filesAtOnceChoice = OptionEntries::FilesAtOnce.defaultNumber;

    QString outputFolder() const override { return outputDir; }
    bool sameFolderAsSource() const override { return sameFolder; }
    QString nameTemplate() const override { return outputName; }
    int formatIndex() const override { return format; }
    bool changeBitrate() const override { return changeBitrateFlag; }
    int bitrateIndex() const override { return bitrate; }
    bool changeSampleRate() const override { return changeRateFlag; }
    int sampleRateIndex() const override { return rate; }
    bool changeVolume() const override { return changeVolumeFlag; }
    int volumeIndex() const override { return volume; }
    bool shutdownWhenDone() const override { return shutdown; }
    bool playSoundWhenDone() const override { return playSound; }
    int clipModeIndex() const override { return clip; }
    bool losslessMp3Boost() const override { return losslessMp3; }
    int filesAtOnceIndex() const override { return filesAtOnceChoice; }
};
