#include "EncoderCommand.h"

#include "options/Options.h"

#include <array>

namespace {

struct FormatEntry {
    const char* codec;
    const char* extension;
    // Containers that cannot hold a cover picture would otherwise turn an
    // MP3's cover into a video stream (or drop it only by luck), so their
    // outputs are told to carry audio alone.
    bool audioOnly;
};

// By index of the format list: MP3, WAV, WMA, OGG, FLAC, AC3, AAC.
// "aac" is FFmpeg's own encoder: libvo_aacenc has not existed since FFmpeg 3.0.
constexpr std::array<FormatEntry, 7> kFormats{{
    {"libmp3lame", "mp3", false},
    {"pcm_s16le", "wav", true},
    {"wmav2", "wma", true},
    {"libvorbis", "ogg", true},
    {"flac", "flac", false},
    {"ac3", "ac3", true},
    {"aac", "aac", true},
}};

// By index of the volume list: 100% ... 650% in steps of 50.
constexpr std::array<int, 12> kVolumePercent{100, 150, 200, 250, 300, 350,
                                             400, 450, 500, 550, 600, 650};

// By index of the bitrate list, in kbit/s.
constexpr std::array<int, 11> kBitrateKbit{32, 48, 80, 96, 112, 128, 160, 192, 240, 256, 320};

// By index of the sampling-frequency list, in Hz.
constexpr std::array<int, 3> kRateHz{32000, 44100, 48000};

template <typename Table> bool InTable(const Table& table, int index) {
    return index >= 0 && static_cast<size_t>(index) < table.size();
}

// The option pieces between the two paths, each as its argument words; an
// empty list is a piece the options leave out. Both the display string and
// the argument list are made from these, so they cannot disagree.
struct CommandPieces {
    QStringList volume;
    QStringList codec;
    QStringList bitrate;
    QStringList rate;
};

CommandPieces MakePieces(const Options& options) {
    CommandPieces pieces;

    const int format = options.ComboBox4();
    if (InTable(kFormats, format)) {
        const FormatEntry& entry = kFormats[static_cast<size_t>(format)];
        pieces.codec = QStringList{QStringLiteral("-acodec"), QString::fromLatin1(entry.codec)};
        if (entry.audioOnly)
            pieces.codec << QStringLiteral("-vn");
    }

    const int volume = options.ComboBox1();
    if (options.cbxChangeAudioVolume() && InTable(kVolumePercent, volume)) {
        // 256 is the encoder's unchanged level; QString::number never uses
        // the locale's separators, so the number reads the same everywhere.
        const int level = kVolumePercent[static_cast<size_t>(volume)] * 256 / 100;
        pieces.volume = QStringList{QStringLiteral("-vol"), QString::number(level)};
    }

    const int bitrate = options.ComboBox2();
    if (options.cbxChangeAudioBitrate() && InTable(kBitrateKbit, bitrate))
        pieces.bitrate = QStringList{QStringLiteral("-ab"),
                                     QString::number(kBitrateKbit[static_cast<size_t>(bitrate)]) +
                                         QLatin1Char('k')};

    const int rate = options.ComboBox3();
    if (options.cbxChangeKhz() && InTable(kRateHz, rate))
        pieces.rate =
            QStringList{QStringLiteral("-ar"), QString::number(kRateHz[static_cast<size_t>(rate)])};

    return pieces;
}

const QStringList& LeadingArguments() {
    static const QStringList words{QStringLiteral("-y"), QStringLiteral("-strict"),
                                   QStringLiteral("experimental"), QStringLiteral("-i")};
    return words;
}

} // namespace

QString GetOutputExtension(const Options& options) {
    const int format = options.ComboBox4();
    if (!InTable(kFormats, format))
        return QString();
    return QString::fromLatin1(kFormats[static_cast<size_t>(format)].extension);
}

QString BuildEncoderParams(const Options& options, const QString& inputPath,
                           const QString& outputPath) {
    const CommandPieces pieces = MakePieces(options);
    const QString blank = QStringLiteral(" ");
    const QString quote = QStringLiteral("\"");

    // The paths go straight into their places rather than through a text
    // replacement over the whole line: that would also rewrite a
    // placeholder-like text inside the input path (a file called
    // "%DEST%.mp3"), and the shown line would then name the wrong input.
    QString text = LeadingArguments().join(blank);
    text += blank + quote + inputPath + quote + blank;
    text += pieces.volume.join(blank);
    text += blank;
    text += pieces.codec.join(blank);
    text += blank;
    text += pieces.bitrate.join(blank);
    text += blank;
    text += pieces.rate.join(blank);
    text += blank + quote + outputPath + quote;
    return text;
}

QStringList BuildEncoderArguments(const Options& options, const QString& inputPath,
                                  const QString& outputPath) {
    const CommandPieces pieces = MakePieces(options);
    QStringList arguments = LeadingArguments();
    arguments << inputPath;
    arguments << pieces.volume << pieces.codec << pieces.bitrate << pieces.rate;
    arguments << outputPath;
    return arguments;
}
