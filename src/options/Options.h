#pragma once

// The option record: the current option values, each named after the control
// of the settings window that holds it and the stored value of the same name.
// Readers take a value at the moment of use, never a copy, so a change made
// during a run applies from the next read on.

#include <QString>
#include <QStringList>

class Options {
public:
    virtual ~Options() = default;

    virtual QString edOutputDir() const = 0;          // output folder
    virtual bool cbxSameFolderAsOriginal() const = 0; // output beside the source
    virtual QString edOutputName() const = 0;         // name template, no extension
    virtual int ComboBox4() const = 0;                // format index, -1 = none
    virtual bool cbxChangeAudioBitrate() const = 0;
    virtual int ComboBox2() const = 0;                // bitrate index
    virtual bool cbxChangeKhz() const = 0;
    virtual int ComboBox3() const = 0;                // sampling frequency index
    virtual bool cbxChangeAudioVolume() const = 0;
    virtual int ComboBox1() const = 0;                // volume index
    virtual bool cbxShutdownPCWhenDone() const = 0;
    virtual bool cbxPlaySoundWhenDone() const = 0;
};

// Defaults used when nothing is stored.
namespace OptionDefaults {
inline const QString edOutputName = QStringLiteral("%FILENAME%");
constexpr bool cbxSameFolderAsOriginal = false;
constexpr int ComboBox4 = 0; // MP3
constexpr bool cbxChangeAudioBitrate = false;
constexpr int ComboBox2 = 5; // 128 Kbit/s
constexpr bool cbxChangeKhz = false;
constexpr int ComboBox3 = 2; // 48 kHz
constexpr bool cbxChangeAudioVolume = true;
constexpr int ComboBox1 = 3; // 250%
constexpr bool cbxShutdownPCWhenDone = false;
constexpr bool cbxPlaySoundWhenDone = true;
inline const QString cbLang = QStringLiteral("English");
} // namespace OptionDefaults

// The fixed items of the four lists, by index; the same in every language.
const QStringList& FormatItems();   // ComboBox4: "MP3" ... "AAC"
const QStringList& BitrateItems();  // ComboBox2: "32 Kbit/s (Low Quality)" ...
const QStringList& RateItems();     // ComboBox3: "32 kHz (Low Quality)" ...
const QStringList& VolumeItems();   // ComboBox1: "100%" ... "650%"

// A plain record with the defaults, for callers that are not the settings
// window (tests, benchmarks, other front ends).
class OptionValues : public Options {
public:
    QString outputDir;
    bool sameFolderAsOriginal = OptionDefaults::cbxSameFolderAsOriginal;
    QString outputName = OptionDefaults::edOutputName;
    int format = OptionDefaults::ComboBox4;
    bool changeBitrate = OptionDefaults::cbxChangeAudioBitrate;
    int bitrate = OptionDefaults::ComboBox2;
    bool changeKhz = OptionDefaults::cbxChangeKhz;
    int rate = OptionDefaults::ComboBox3;
    bool changeVolume = OptionDefaults::cbxChangeAudioVolume;
    int volume = OptionDefaults::ComboBox1;
    bool shutdownWhenDone = OptionDefaults::cbxShutdownPCWhenDone;
    bool playSoundWhenDone = OptionDefaults::cbxPlaySoundWhenDone;

    QString edOutputDir() const override { return outputDir; }
    bool cbxSameFolderAsOriginal() const override { return sameFolderAsOriginal; }
    QString edOutputName() const override { return outputName; }
    int ComboBox4() const override { return format; }
    bool cbxChangeAudioBitrate() const override { return changeBitrate; }
    int ComboBox2() const override { return bitrate; }
    bool cbxChangeKhz() const override { return changeKhz; }
    int ComboBox3() const override { return rate; }
    bool cbxChangeAudioVolume() const override { return changeVolume; }
    int ComboBox1() const override { return volume; }
    bool cbxShutdownPCWhenDone() const override { return shutdownWhenDone; }
    bool cbxPlaySoundWhenDone() const override { return playSoundWhenDone; }
};
