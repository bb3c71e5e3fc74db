#include "cli/BatchModeArguments.h"

#include <QCommandLineParser>
#include <QDir>

namespace {

struct UsageError {
    QString text;
};

// Every option of ours; a command line holding one of them is ours to
// answer, never the window's.
QList<QCommandLineOption> AllOptions() {
    return {
        {"batch", "Convert without a window."},
        {{"analyse", "analyze"}, "Measure without converting."},
        {"json", "JSON lines."},
        {{"h", "help"}, "Show the help."},
        {"version", "Show the version."},
        {"format", "Output format.", "FORMAT"},
        {"volume", "Volume in percent.", "PERCENT"},
        {"loudness", "Loudness target in LUFS.", "LUFS"},
        {"tags-only", "Write loudness tags only."},
        {"clip", "Peaks past full scale.", "HOW"},
        {"lossless-mp3", "Lossless MP3 boost."},
        {"no-lossless-mp3", "No lossless MP3 boost."},
        {"undo-lossless", "Undo recorded lossless MP3 boosts."},
        {"even-voices", "Even out voices."},
        {"no-even-voices", "Do not even out voices."},
        {"album", "Each PATH is an album: one gain for its files."},
        {"no-album", "Each file gets its own gain."},
        {"bitrate", "Bitrate in kbit/s.", "KBPS"},
        {"rate", "Sampling frequency in Hz.", "HZ"},
        {"output", "Output folder.", "DIR"},
        {"same-folder", "Outputs beside their sources."},
        {"keep-tree", "Mirror the folders."},
        {"name", "Output name template.", "TEMPLATE"},
        {"if-exists", "An output that exists.", "WHAT"},
        {"jobs", "Files at once.", "N"},
        {"lang", "Language of the statuses.", "NAME"},
        {"defaults", "Ignore the stored options."},
        {"quiet", "Only failures and the summary."},
        {"null", "NUL-separated output."},
    };
}

// Whether the argument names one of our options (alone or with "=value").
bool IsOurOption(const QString& argument) {
    if (argument == QLatin1String("-h"))
        return true;
    if (!argument.startsWith(QLatin1String("--")))
        return false;
    const QString name = argument.mid(2).section('=', 0, 0);
    for (const QCommandLineOption& option : AllOptions())
        if (option.names().contains(name))
            return true;
    return false;
}

template <typename Item, typename Match> int IndexIn(const std::vector<Item>& items, Match match) {
    for (size_t i = 0; i < items.size(); ++i)
        if (match(items[i]))
            return int(i);
    return -1;
}

int NumberFor(const QString& option, const QString& value) {
    bool ok = false;
    const int number = value.toInt(&ok);
    if (!ok)
        throw UsageError{QStringLiteral("--%1: '%2' is not a number").arg(option, value)};
    return number;
}

// The index of `value` among `words`, or a usage error listing them.
int WordIndex(const QString& option, const QString& value, const QStringList& words) {
    const int index = int(words.indexOf(value.toLower()));
    if (index < 0)
        throw UsageError{
            QStringLiteral("--%1: '%2' is not one of %3").arg(option, value, words.join(", "))};
    return index;
}

void Read(const QCommandLineParser& parser, BatchArguments& a) {
    if (parser.isSet("format")) {
        const QString value = parser.value("format").toLower();
        const int index = IndexIn(
            FormatList(), [&](const FormatItem& f) { return value == QLatin1String(f.extension); });
        if (index < 0)
            throw UsageError{QStringLiteral("--format: '%1' is not a format").arg(value)};
        a.formatIndex = index;
    }
    const auto listed = [&](const char* option, const std::vector<NumberItem>& list,
                            std::optional<int>& index) {
        if (!parser.isSet(option))
            return;
        const int number = NumberFor(option, parser.value(option));
        index = IndexIn(list, [&](const NumberItem& item) { return item.value == number; });
        if (*index < 0)
            throw UsageError{
                QStringLiteral("--%1: %2 is not offered").arg(QLatin1String(option)).arg(number)};
    };
    listed("bitrate", BitrateList(), a.bitrateIndex);
    listed("rate", RateList(), a.rateIndex);

    if (parser.isSet("volume") && parser.isSet("loudness"))
        throw UsageError{QStringLiteral("--volume and --loudness: choose one")};
    if (parser.isSet("volume")) {
        const int percent = NumberFor("volume", parser.value("volume"));
        a.volumeIndex =
            IndexIn(VolumeList(), [&](const VolumeItem& item) { return item.percent == percent; });
        if (percent <= 0 || *a.volumeIndex < 0)
            throw UsageError{QStringLiteral("--volume: %1 is not offered").arg(percent)};
    }
    if (parser.isSet("loudness")) {
        const int lufs = NumberFor("loudness", parser.value("loudness"));
        a.volumeIndex = IndexIn(VolumeList(), [&](const VolumeItem& item) {
            return item.percent == 0 && !item.tagsOnly && item.lufs == lufs;
        });
        if (*a.volumeIndex < 0)
            throw UsageError{QStringLiteral("--loudness: %1 is not -16 or -23").arg(lufs)};
    }
    if (parser.isSet("tags-only")) {
        // The audio and the format stay the source's: anything that would
        // change them contradicts it.
        for (const char* other : {"volume", "loudness", "lossless-mp3", "undo-lossless",
                                  "even-voices", "format", "bitrate", "rate"})
            if (parser.isSet(other))
                throw UsageError{QStringLiteral(
                    "--tags-only keeps each file's audio and format: no --volume, --loudness, "
                    "--lossless-mp3, --undo-lossless, --even-voices, --format, --bitrate or "
                    "--rate")};
        a.volumeIndex =
            IndexIn(VolumeList(), [](const VolumeItem& item) { return item.tagsOnly; });
    }
    if (parser.isSet("clip"))
        a.clipModeIndex = WordIndex("clip", parser.value("clip"), {"limit", "lower", "clip"});
    if (parser.isSet("lossless-mp3") && parser.isSet("no-lossless-mp3"))
        throw UsageError{QStringLiteral("--lossless-mp3 and --no-lossless-mp3: choose one")};
    if (parser.isSet("lossless-mp3") || parser.isSet("no-lossless-mp3"))
        a.losslessMp3 = parser.isSet("lossless-mp3");
    if (parser.isSet("undo-lossless")) {
        if (parser.isSet("volume") || parser.isSet("loudness") || parser.isSet("lossless-mp3") ||
            (parser.isSet("format") && parser.value("format").compare("mp3", Qt::CaseInsensitive)))
            throw UsageError{QStringLiteral(
                "--undo-lossless takes back a recorded change: no --volume, --loudness, "
                "--lossless-mp3 or --format other than mp3")};
        a.undoLossless = true;
    }
    if (parser.isSet("even-voices") && parser.isSet("no-even-voices"))
        throw UsageError{QStringLiteral("--even-voices and --no-even-voices: choose one")};
    if (parser.isSet("even-voices") || parser.isSet("no-even-voices"))
        a.evenVoices = parser.isSet("even-voices");
    if (parser.isSet("album") && parser.isSet("no-album"))
        throw UsageError{QStringLiteral("--album and --no-album: choose one")};
    if (parser.isSet("album") && (parser.isSet("even-voices") || parser.isSet("undo-lossless")))
        throw UsageError{QStringLiteral(
            "--album gives every file of a PATH one gain: not with --even-voices, which sets "
            "each file's level on its own, nor with --undo-lossless")};
    if (parser.isSet("album") || parser.isSet("no-album"))
        a.album = parser.isSet("album");
    if (parser.isSet("if-exists"))
        a.ifOutputExistsIndex =
            WordIndex("if-exists", parser.value("if-exists"), {"number", "replace", "skip"});

    if (parser.isSet("output") && parser.isSet("same-folder"))
        throw UsageError{QStringLiteral("--output and --same-folder: choose one")};
    if (parser.isSet("keep-tree") && parser.isSet("same-folder"))
        throw UsageError{QStringLiteral("--keep-tree and --same-folder: choose one")};
    if (parser.isSet("output")) {
        if (parser.value("output").isEmpty())
            throw UsageError{QStringLiteral("--output: no folder given")};
        a.outputFolder = QDir::cleanPath(QDir(parser.value("output")).absolutePath());
    }
    a.sameFolder = parser.isSet("same-folder");
    a.keepTree = parser.isSet("keep-tree");
    if (parser.isSet("name"))
        a.nameTemplate = parser.value("name");
    if (parser.isSet("jobs")) {
        a.filesAtOnce = NumberFor("jobs", parser.value("jobs"));
        if (*a.filesAtOnce < 1 || *a.filesAtOnce > kMostFilesAtOnce)
            throw UsageError{QStringLiteral("--jobs: %1 is not from 1 to %2")
                                 .arg(*a.filesAtOnce)
                                 .arg(kMostFilesAtOnce)};
    }
    if (parser.isSet("lang")) {
        a.language = parser.value("lang");
        // A name, not a path: the file is looked up among the program's own.
        if (a.language.isEmpty() || a.language.contains('/') || a.language.startsWith('.'))
            throw UsageError{QStringLiteral("--lang: '%1' is not a language name").arg(a.language)};
    }
    a.defaults = parser.isSet("defaults");
    a.quiet = parser.isSet("quiet");
    a.nullSeparated = parser.isSet("null");
    a.json = parser.isSet("json");
    a.paths = parser.positionalArguments();
    if (a.paths.isEmpty())
        throw UsageError{QStringLiteral("no PATH given")};
}

} // namespace

void BatchArguments::applyTo(Options& options) const {
    if (formatIndex)
        options.formatIndex = *formatIndex;
    if (bitrateIndex) {
        options.bitrateIndex = *bitrateIndex;
        options.changeBitrate = true;
    }
    if (rateIndex) {
        options.sampleRateIndex = *rateIndex;
        options.changeSampleRate = true;
    }
    if (volumeIndex) {
        options.volumeIndex = *volumeIndex;
        options.changeVolume = true;
    }
    if (clipModeIndex)
        options.clipModeIndex = *clipModeIndex;
    if (losslessMp3)
        options.losslessMp3Boost = *losslessMp3;
    if (undoLossless) {
        // The file stays an MP3; nothing but the recorded steps changes.
        options.undoLosslessMp3 = true;
        options.formatIndex = 0; // MP3, the format list's first
        options.changeBitrate = false;
        options.changeSampleRate = false;
    }
    if (evenVoices)
        options.evenVoices = *evenVoices;
    if (album)
        options.albumMode = *album;
    if (ifOutputExistsIndex)
        options.ifOutputExistsIndex = *ifOutputExistsIndex;
    if (outputFolder) {
        options.outputFolder = *outputFolder + '/';
        options.sameFolderAsSource = false;
    }
    if (sameFolder)
        options.sameFolderAsSource = true;
    if (nameTemplate)
        options.nameTemplate = *nameTemplate;
    if (filesAtOnce)
        options.filesAtOnceIndex = *filesAtOnce; // the list is "Automatic", then 1..8
    options.shutdownWhenDone = false;
    options.playSoundWhenDone = false;
}

BatchArguments ReadBatchArguments(const QStringList& arguments) {
    BatchArguments a;
    bool ours = false;
    for (int i = 1; i < arguments.size() && arguments[i] != QLatin1String("--"); ++i)
        ours = ours || IsOurOption(arguments[i]);
    if (!ours)
        return a;

    QCommandLineParser parser;
    parser.addOptions(AllOptions());
    const auto usage = [&a](const QString& text) {
        a.action = BatchArguments::Action::UsageError;
        a.usageError = text;
        return a;
    };
    if (!parser.parse(arguments))
        return usage(parser.errorText());
    if (parser.isSet("help")) {
        a.action = BatchArguments::Action::Help;
        return a;
    }
    if (parser.isSet("version")) {
        a.action = BatchArguments::Action::Version;
        return a;
    }
    if (parser.isSet("batch") && parser.isSet("analyse"))
        return usage(QStringLiteral("--batch and --analyse: choose one"));
    if (!parser.isSet("batch") && !parser.isSet("analyse")) {
        QStringList given;
        for (const QString& name : parser.optionNames())
            given << "--" + name;
        given.removeDuplicates();
        return usage(QStringLiteral("%1: only with --batch or --analyse").arg(given.join(", ")));
    }
    try {
        Read(parser, a);
    } catch (const UsageError& error) {
        return usage(error.text);
    }
    if (a.json && a.nullSeparated)
        return usage(QStringLiteral("--json and --null: choose one"));
    a.action = parser.isSet("analyse") ? BatchArguments::Action::Analyse
                                       : BatchArguments::Action::Batch;
    return a;
}

QString BatchHelpText() {
    return QStringLiteral(
        "Usage: loudmill [FILE...]          start the window\n"
        "       loudmill --batch [options] PATH...\n"
        "       loudmill --analyse [options] PATH...\n"
        "\n"
        "Raises the volume of audio files. With --batch, converts the files and\n"
        "folders given (folders are searched with their subfolders for audio files)\n"
        "without a window and prints one line per file on standard output:\n"
        "STATUS, a tab, the source's path, a tab, the output's path (empty when no\n"
        "output was written). Statuses are in English unless --lang is given.\n"
        "Options not given are taken from the window's stored settings (none is\n"
        "changed), or from the built-in defaults with --defaults.\n"
        "\n"
        "With --analyse, measures the files instead and writes nothing: one line per\n"
        "file, \"measured\" or \"unreadable\" (damaged or not audio), the path, the\n"
        "loudness (LUFS; a mono file as heard on two speakers), the loudness range\n"
        "(LU), the true peak (dBTP), the sample peak (dBFS), the channels, the length\n"
        "(seconds), then the change the options given would make: in dB, and a word\n"
        "(gain, peaks-limited, to-target, target-missed, lossless, silent, too-quiet,\n"
        "unchanged). Fields are tab-separated; \"-inf\" is silence.\n"
        "\n"
        "What to make:\n"
        "  --format FORMAT      mp3, wav, wma, ogg, flac, ac3, aac, m4a or opus\n"
        "  --volume PERCENT     boost: 100 to 650 in steps of 50\n"
        "  --loudness LUFS      bring each file to -16 or -23 LUFS instead of --volume\n"
        "  --tags-only          change no sample: each output is a copy of its source in\n"
        "                       its own format, with its loudness in its tags as\n"
        "                       ReplayGain 2.0 track gain and peak (-18 LUFS reference;\n"
        "                       Opus: R128_TRACK_GAIN); other tags and covers stay\n"
        "  --clip HOW           peaks the boost would push past full scale:\n"
        "                       limit (hold them with a limiter), lower (lower the boost\n"
        "                       for that file) or clip (let them clip)\n"
        "  --lossless-mp3       MP3 to MP3: change the level without re-encoding\n"
        "  --no-lossless-mp3    MP3 to MP3: always re-encode\n"
        "  --undo-lossless      MP3 to MP3: take back the lossless boost the file\n"
        "                       records (its frames as they were before it)\n"
        "  --even-voices        speech: bring quiet and far voices up to the loud ones\n"
        "                       before the volume or loudness (lectures, meetings, memos;\n"
        "                       not meant for music)\n"
        "  --no-even-voices     leave the voices' levels as they are\n"
        "  --album              each PATH is an album: its files share one gain, so they\n"
        "                       keep their levels against each other (with --loudness the\n"
        "                       album as a whole reaches the target; with --tags-only album\n"
        "                       gain is written too)\n"
        "  --no-album           each file gets its own gain\n"
        "  --bitrate KBPS       32 48 80 96 112 128 160 192 240 256 320\n"
        "  --rate HZ            32000, 44100 or 48000\n"
        "\n"
        "Where to put it:\n"
        "  --output DIR         the output folder (made with its parents if missing)\n"
        "  --same-folder        outputs beside their sources\n"
        "  --keep-tree          mirror the folders under each PATH inside the output folder\n"
        "  --name TEMPLATE      the output name without extension (%FILENAME%, %DATE%)\n"
        "  --if-exists WHAT     an output name already taken: number (write \"name (2)\",\n"
        "                       the default), replace (once the new file is complete) or\n"
        "                       skip (do not convert that file)\n"
        "\n"
        "How to run and report:\n"
        "  --jobs N             files at once, 1 to 8\n"
        "  --defaults           ignore the stored settings: the same result on any account\n"
        "  --lang NAME          statuses in that language (a file in Langs/, e.g. Deutsch)\n"
        "  --quiet              print only the files that failed, and the summary\n"
        "  --json               one JSON object per line instead: with --batch \"status\"\n"
        "                       (completed, failed, skipped, stopped, not-started),\n"
        "                       \"text\", \"source\", \"output\", \"gain_asked_db\",\n"
        "                       \"gain_measured_db\", \"reason\"; with --analyse the fields\n"
        "                       above by name (null where unknown)\n"
        "  --null               end every field with a NUL instead of tab and newline, so\n"
        "                       any file name is safe (without it, a name holding a tab or\n"
        "                       a newline is not converted and is named on stderr)\n"
        "  --help, --version\n"
        "\n"
        "A summary (\"12 completed, 1 failed, 0 skipped\") ends the run on stderr; on a\n"
        "terminal stderr also shows the progress.\n"
        "\n"
        "Exit status: 0 every file completed or skipped, 1 any file failed, was stopped\n"
        "or not started, or a PATH was missing or could not be read, 2 a usage error or\n"
        "an output folder that cannot be used.\n"
        "SIGINT, SIGTERM and SIGHUP stop like the Stop button (running files end\n"
        "\"Stopped\", the rest \"Not started\", nothing partial is left) and exit\n"
        "130, 143 or 129; a closed standard output stops the same way and exits 141.\n");
}
