#include "EncoderCommand.h"

#include "options/Options.h"

#include <QFileInfo>

namespace {

// The option pieces between the two paths, each as its argument words; an
// empty list is a piece the options leave out. Both the display string and
// the argument list are made from these, so they cannot disagree.
struct CommandPieces {
    QStringList volume;
    QStringList codec;
    QStringList bitrate;
    QStringList rate;
};

// The first audio stream and every cover picture, copied as it is; no other
// picture stream. A phone's video is a video stream as much as a cover is,
// and left to FFmpeg's own choice it would be decoded and encoded frame by
// frame as pictures only for the muxer to drop it (FLAC) or keep it (M4A).
// "V" names the video streams that are not covers, so mapping every picture
// stream and then taking those away leaves the covers.
const QStringList& CoverArguments() {
    static const QStringList words{QStringLiteral("-map"), QStringLiteral("0:a:0"),
                                   QStringLiteral("-map"), QStringLiteral("0:v?"),
                                   QStringLiteral("-map"), QStringLiteral("-0:V"),
                                   QStringLiteral("-c:v"), QStringLiteral("copy")};
    return words;
}

// Ogg files (Vorbis, Opus) keep their tags on the audio stream, where
// FFmpeg leaves them: an MP3, FLAC or M4A made from one would have no title
// and no artist. Those inputs have no file-wide tags to lose, so the
// stream's tags are made the output file's.
bool TagsOnAudioStream(const QString& inputPath) {
    const QString suffix = QFileInfo(inputPath).suffix().toLower();
    return suffix == QLatin1String("ogg") || suffix == QLatin1String("opus") ||
           suffix == QLatin1String("oga");
}

CommandPieces MakePieces(const Options& options, const QString& inputPath) {
    CommandPieces pieces;
    const FormatItem* format = options.format();
    if (format) {
        pieces.codec = QStringList{QStringLiteral("-acodec"), QString::fromLatin1(format->codec)};
        if (format->audioOnly)
            pieces.codec << QStringLiteral("-vn");
        else
            pieces.codec << CoverArguments();
        if (TagsOnAudioStream(inputPath))
            pieces.codec << QStringLiteral("-map_metadata") << QStringLiteral("0:s:a:0");
    }
    if (const std::optional<int> percent = options.volumePercent()) {
        // 256 is the encoder's unchanged level; QString::number never uses
        // the locale's separators, so the number reads the same everywhere.
        pieces.volume = QStringList{QStringLiteral("-vol"), QString::number(*percent * 256 / 100)};
    }
    if (std::optional<int> kbps = options.bitrateKbps()) {
        if (format)
            kbps = BitrateFor(*format, *kbps);
        pieces.bitrate =
            QStringList{QStringLiteral("-ab"), QString::number(*kbps) + QLatin1Char('k')};
    }
    if (std::optional<int> hz = options.sampleRateHz()) {
        if (format)
            hz = SampleRateFor(*format, *hz);
        pieces.rate = QStringList{QStringLiteral("-ar"), QString::number(*hz)};
    }
    return pieces;
}

const QStringList& LeadingArguments() {
    static const QStringList words{QStringLiteral("-y"), QStringLiteral("-strict"),
                                   QStringLiteral("experimental"), QStringLiteral("-i")};
    return words;
}

} // namespace

QString GetOutputExtension(const Options& options) {
    const FormatItem* format = options.format();
    return format ? QString::fromLatin1(format->extension) : QString();
}

QString BuildEncoderParams(const Options& options, const QString& inputPath,
                           const QString& outputPath) {
    const CommandPieces pieces = MakePieces(options, inputPath);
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
    const CommandPieces pieces = MakePieces(options, inputPath);
    QStringList arguments = LeadingArguments();
    arguments << inputPath;
    arguments << pieces.volume << pieces.codec << pieces.bitrate << pieces.rate;
    arguments << outputPath;
    return arguments;
}
