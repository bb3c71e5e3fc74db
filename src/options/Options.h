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

    // What they mean for a conversion. An index outside its list (a damaged
    // stored value) means nothing is asked for.
    const FormatItem* format() const { return ItemAt(FormatList(), formatIndex()); }
    std::optional<int> volumePercent() const { return valueIf(changeVolume(), VolumeList(), volumeIndex()); }
    std::optional<int> bitrateKbps() const { return valueIf(changeBitrate(), BitrateList(), bitrateIndex()); }
    std::optional<int> sampleRateHz() const { return valueIf(changeSampleRate(), RateList(), sampleRateIndex()); }

private:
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
    bool sameFolder = OptionSpecs::SameFolderAsSource.defaultNumber != 0;
    QString outputName = QString::fromUtf8(OptionSpecs::NameTemplate.defaultText);
    int format = OptionSpecs::Format.defaultNumber;
    bool changeBitrateFlag = OptionSpecs::ChangeBitrate.defaultNumber != 0;
    int bitrate = OptionSpecs::Bitrate.defaultNumber;
    bool changeRateFlag = OptionSpecs::ChangeSampleRate.defaultNumber != 0;
    int rate = OptionSpecs::SampleRate.defaultNumber;
    bool changeVolumeFlag = OptionSpecs::ChangeVolume.defaultNumber != 0;
    int volume = OptionSpecs::Volume.defaultNumber;
    bool shutdown = OptionSpecs::ShutdownWhenDone.defaultNumber != 0;
    bool playSound = OptionSpecs::PlaySoundWhenDone.defaultNumber != 0;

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
};
