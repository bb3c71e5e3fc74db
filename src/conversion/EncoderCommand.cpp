#include "EncoderCommand.h"

#include "options/Options.h"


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

CommandPieces MakePieces(const Options& options) {
    CommandPieces pieces;
    if (const FormatItem* format = options.format()) {
        pieces.codec = QStringList{QStringLiteral("-acodec"), QString::fromLatin1(format->codec)};
        if (format->audioOnly)
            pieces.codec << QStringLiteral("-vn");
    }
    if (const std::optional<int> percent = options.volumePercent()) {
        // 256 is the encoder's unchanged level; QString::number never uses
        // the locale's separators, so the number reads the same everywhere.
        pieces.volume = QStringList{QStringLiteral("-vol"), QString::number(*percent * 256 / 100)};
    }
    if (const std::optional<int> kbps = options.bitrateKbps())
        pieces.bitrate = QStringList{QStringLiteral("-ab"), QString::number(*kbps) + QLatin1Char('k')};
    if (const std::optional<int> hz = options.sampleRateHz())
        pieces.rate = QStringList{QStringLiteral("-ar"), QString::number(*hz)};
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
