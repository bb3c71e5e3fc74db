/*
 * Turns the raw argument list into a BatchArguments value, and later lays that value over an
 * Options object. ReadBatchArguments first looks for an option from AllOptions; without one the
 * action stays Window, otherwise Qt's parser splits the line and Read checks and converts it. Read
 * throws a UsageError at the first contradiction, which ReadBatchArguments turns into an action
 * and a text. Values mostly become indices into lists such as FormatList(), and an empty optional
 * means "not given", so applyTo leaves that setting alone. LanguageArgument scans the same line on
 * its own, because the error texts built here already need the language.
 */
#include "cli/BatchModeArguments.h"

#include "cli/BatchModeReport.h"
#include "cli/BatchTexts.h"
#include "engine/run/RunCounts.h"

#include <QCommandLineParser>
#include <QDir>
#include <QRegularExpression>

namespace {

// Thrown by Read and its helpers at the first thing they refuse, with the text ready to print.
// ReadBatchArguments catches it and turns it into a returned action, so its callers need no try
// block.
struct UsageError {
    QString text;
};

// Every option of ours; a command line holding one of them is ours to
// answer, never the window's.
QList<QCommandLineOption> AllOptions() {
    // A third string names a value and so makes the option take one; Qt's parser and
    // LanguageArgument both go by it. A new option needs an entry here, its handling in Read and a
    // line in BatchHelpText, which is written by hand and does not print these descriptions.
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
        {"lang", "Language of the texts.", "NAME"},
        {"defaults", "Ignore the stored options."},
        {"quiet", "Only failures and the summary."},
        {"null", "NUL-separated output."},
    };
}

// Whether the argument names one of our options (alone or with "=value").
bool IsOurOption(const QString& argument) {
    // The one single-dash spelling that counts: another, such as "-x", does not make the command
    // line ours.
    if (argument == QLatin1String("-h"))
        return true;
    if (!argument.startsWith(QLatin1String("--")))
        return false;
    // "--volume=80" loses its dashes and everything from the first "=", leaving "volume" to
    // compare with the names and their aliases.
    const QString name = argument.mid(2).section('=', 0, 0);
    for (const QCommandLineOption& option : AllOptions())
        if (option.names().contains(name))
            return true;
    return false;
}

// "--volume and --loudness: choose one".
QString ChooseOne(const char* one, const char* other) {
    return Text(BatchMsg::ChooseOne)
        .arg(QLatin1String("--") + QLatin1String(one), QLatin1String("--") + QLatin1String(other));
}

// The command line parser's complaint in the language in use. Its own texts
// are English (no translation is loaded before the arguments are read), so
// the kind of complaint is known by them; an option is named as the parser
// names it, without its dashes.
QString ParserError(const QCommandLineParser& parser) {
    // Anchored at both ends, so that only the parser's whole sentence matches and the group holds
    // just the option's name.
    static const QRegularExpression missing(QStringLiteral("^Missing value after '(.*)'\\.$"));
    static const QRegularExpression unexpected(
        QStringLiteral("^Unexpected value after '(.*)'\\.$"));
    const QString error = parser.errorText();
    if (const QRegularExpressionMatch m = missing.match(error); m.hasMatch())
        return Text(BatchMsg::MissingValue).arg(m.captured(1));
    if (const QRegularExpressionMatch m = unexpected.match(error); m.hasMatch())
        return Text(BatchMsg::UnexpectedValue).arg(m.captured(1));
    // The sentence is rebuilt from the unknown names and compared whole, because names can be
    // recorded as unknown while the parser complains of something else, such as a missing value.
    const QStringList unknown = parser.unknownOptionNames();
    if (unknown.size() == 1 && error == QStringLiteral("Unknown option '%1'.").arg(unknown.front()))
        return Text(BatchMsg::UnknownOption).arg(unknown.front());
    if (unknown.size() > 1 &&
        error == QStringLiteral("Unknown options: %1.").arg(unknown.join(QLatin1String(", "))))
        return Text(BatchMsg::UnknownOptions).arg(unknown.join(QLatin1String(", ")));
    // Wording not recognised above still reaches the user, in the parser's own English.
    return error;
}

// Index of the first item that matches, or -1. The -1 must not reach Options as an index, so
// callers that look up a user's value test for it and throw.
template <typename Item, typename Match> int IndexIn(const std::vector<Item>& items, Match match) {
    for (size_t i = 0; i < items.size(); ++i)
        if (match(items[i]))
            return int(i);
    return -1;
}

// The whole value has to be one decimal integer that fits an int: "-14" gives -14, while "80%", an
// empty value or an overflowing number is a usage error. Ranges are left to the caller.
int NumberFor(const QString& option, const QString& value) {
    bool ok = false;
    const int number = value.toInt(&ok);
    if (!ok)
        throw UsageError{Text(BatchMsg::NotANumber).arg(option, value)};
    return number;
}

// The index of `value` among `words`, or a usage error listing them.
int WordIndex(const QString& option, const QString& value, const QStringList& words) {
    // Only the value is lowered, so the words must be in lower case themselves. Their order
    // carries meaning: the position found is stored as the setting's index.
    const int index = int(words.indexOf(value.toLower()));
    if (index < 0)
        throw UsageError{Text(BatchMsg::NotOneOf).arg(option, value, words.join(", "))};
    return index;
}

// Expects a line that parsed without error and holds --batch or --analyse. Checks run in the order
// below, not in the order typed, so with several mistakes the first one met here is reported. A
// throw leaves `a` partly filled, and then only its action and error text count.
void Read(const QCommandLineParser& parser, BatchArguments& a) {
    if (parser.isSet("format")) {
        const QString value = parser.value("format").toLower();
        const int index = IndexIn(
            FormatList(), [&](const FormatItem& f) { return value == QLatin1String(f.extension); });
        if (index < 0)
            throw UsageError{Text(BatchMsg::NotAFormat).arg(value)};
        a.formatIndex = index;
    }
    // Shared by --bitrate and --rate: the number must be one the list offers, and its position is
    // kept rather than the number. The early return leaves the optional empty when the option is
    // absent, which applyTo reads as "keep the setting".
    const auto listed = [&](const char* option, const std::vector<NumberItem>& list,
                            std::optional<int>& index) {
        if (!parser.isSet(option))
            return;
        const int number = NumberFor(option, parser.value(option));
        index = IndexIn(list, [&](const NumberItem& item) { return item.value == number; });
        if (*index < 0)
            throw UsageError{
                Text(BatchMsg::NotOffered).arg(QLatin1String(option)).arg(number)};
    };
    listed("bitrate", BitrateList(), a.bitrateIndex);
    listed("rate", RateList(), a.rateIndex);

    // Percent, loudness and tags-only entries share VolumeList() and one volumeIndex, so a second
    // choice would silently overwrite the first.
    if (parser.isSet("volume") && parser.isSet("loudness"))
        throw UsageError{ChooseOne("volume", "loudness")};
    if (parser.isSet("volume")) {
        const int percent = NumberFor("volume", parser.value("volume"));
        // Loudness entries in this list have percent 0, so "--volume 0" could find one of them;
        // the test for percent <= 0 below keeps that from passing as a volume.
        a.volumeIndex =
            IndexIn(VolumeList(), [&](const VolumeItem& item) { return item.percent == percent; });
        if (percent <= 0 || *a.volumeIndex < 0)
            throw UsageError{Text(BatchMsg::NotOffered).arg(QStringLiteral("volume")).arg(percent)};
    }
    if (parser.isSet("loudness")) {
        const int lufs = NumberFor("loudness", parser.value("loudness"));
        // A lufs value means something only where percent is 0 and tagsOnly is unset, so the other
        // kinds of entry are excluded before the numbers are compared.
        a.volumeIndex = IndexIn(VolumeList(), [&](const VolumeItem& item) {
            return item.percent == 0 && !item.tagsOnly && item.lufs == lufs;
        });
        if (*a.volumeIndex < 0)
            throw UsageError{Text(BatchMsg::LoudnessNotOffered).arg(lufs)};
    }
    if (parser.isSet("tags-only")) {
        // The audio and the format stay the source's: anything that would
        // change them contradicts it.
        for (const char* other : {"volume", "loudness", "lossless-mp3", "undo-lossless",
                                  "even-voices", "format", "bitrate", "rate"})
            if (parser.isSet(other))
                throw UsageError{Text(BatchMsg::TagsOnlyAlone)};
        // Tags-only is one more entry of the volume list, so it travels through volumeIndex like a
        // percentage or a loudness target.
        a.volumeIndex =
            IndexIn(VolumeList(), [](const VolumeItem& item) { return item.tagsOnly; });
    }
    // The words stand in the order of the clip mode's indices: "limit" is 0, "lower" 1 and "clip"
    // 2. Reordering them would change what a script's option selects.
    if (parser.isSet("clip"))
        a.clipModeIndex = WordIndex("clip", parser.value("clip"), {"limit", "lower", "clip"});
    if (parser.isSet("lossless-mp3") && parser.isSet("no-lossless-mp3"))
        throw UsageError{ChooseOne("lossless-mp3", "no-lossless-mp3")};
    // Three states: on, off, or empty when neither is given. The pair was refused above, so if the
    // positive form is not set here, the negative one is. The even-voices and album pairs work the
    // same way.
    if (parser.isSet("lossless-mp3") || parser.isSet("no-lossless-mp3"))
        a.losslessMp3 = parser.isSet("lossless-mp3");
    if (parser.isSet("undo-lossless")) {
        // compare() returns 0 for equal strings, so "--format mp3" or "--format MP3" may stand
        // beside --undo-lossless and another format is refused.
        if (parser.isSet("volume") || parser.isSet("loudness") || parser.isSet("lossless-mp3") ||
            (parser.isSet("format") && parser.value("format").compare("mp3", Qt::CaseInsensitive)))
            throw UsageError{Text(BatchMsg::UndoLosslessAlone)};
        a.undoLossless = true;
    }
    if (parser.isSet("even-voices") && parser.isSet("no-even-voices"))
        throw UsageError{ChooseOne("even-voices", "no-even-voices")};
    if (parser.isSet("even-voices") || parser.isSet("no-even-voices"))
        a.evenVoices = parser.isSet("even-voices");
    if (parser.isSet("album") && parser.isSet("no-album"))
        throw UsageError{ChooseOne("album", "no-album")};
    // Only the options that turn these on conflict with --album; "--album --no-even-voices" is
    // accepted.
    if (parser.isSet("album") && (parser.isSet("even-voices") || parser.isSet("undo-lossless")))
        throw UsageError{Text(BatchMsg::AlbumAlone)};
    if (parser.isSet("album") || parser.isSet("no-album"))
        a.album = parser.isSet("album");
    if (parser.isSet("if-exists"))
        a.ifOutputExistsIndex =
            WordIndex("if-exists", parser.value("if-exists"), {"number", "replace", "skip"});

    // Both folder checks come before the values are stored, so applyTo can rely on outputFolder
    // and sameFolder not being set together.
    if (parser.isSet("output") && parser.isSet("same-folder"))
        throw UsageError{ChooseOne("output", "same-folder")};
    if (parser.isSet("keep-tree") && parser.isSet("same-folder"))
        throw UsageError{ChooseOne("keep-tree", "same-folder")};
    if (parser.isSet("output")) {
        // QDir takes an empty path for the working directory, so without this test "--output="
        // would quietly write there.
        if (parser.value("output").isEmpty())
            throw UsageError{Text(BatchMsg::NoFolderGiven)};
        // Made absolute against the working directory of this moment, then cleaned: started in
        // /data, "out/../music/" becomes "/data/music". The trailing slash goes here and applyTo
        // puts one back.
        a.outputFolder = QDir::cleanPath(QDir(parser.value("output")).absolutePath());
    }
    a.sameFolder = parser.isSet("same-folder");
    a.keepTree = parser.isSet("keep-tree");
    if (parser.isSet("name"))
        a.nameTemplate = parser.value("name");
    if (parser.isSet("jobs")) {
        a.filesAtOnce = NumberFor("jobs", parser.value("jobs"));
        // The lower bound also refuses 0, which applyTo would otherwise store as index 0, the
        // "Automatic" entry.
        if (*a.filesAtOnce < 1 || *a.filesAtOnce > kMostFilesAtOnce)
            throw UsageError{
                Text(BatchMsg::JobsOutOfRange).arg(*a.filesAtOnce).arg(kMostFilesAtOnce)};
    }
    if (parser.isSet("lang")) {
        a.language = parser.value("lang");
        // A name, not a path: the file is looked up among the program's own.
        if (a.language.isEmpty() || a.language.contains('/') || a.language.startsWith('.'))
            throw UsageError{Text(BatchMsg::NotALanguageName).arg(a.language)};
    }
    a.defaults = parser.isSet("defaults");
    a.quiet = parser.isSet("quiet");
    a.nullSeparated = parser.isSet("null");
    a.json = parser.isSet("json");
    a.paths = parser.positionalArguments();
    // Tested last, so a bad option is reported ahead of a missing path. Whether the paths exist is
    // not looked at here.
    if (a.paths.isEmpty())
        throw UsageError{Text(BatchMsg::NoPathGiven)};
}

} // namespace

// Lays the given options over whatever `options` already holds, stored or built-in. It expects
// values that passed Read, as the indices are copied without a check.
void BatchArguments::applyTo(Options& options) const {
    if (formatIndex)
        options.formatIndex = *formatIndex;
    // The index alone is not enough: the flag beside it turns the change on, since the stored
    // options may have it off. The rate and the volume need the same.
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
    // Has to follow the bitrate and rate blocks, because it switches off the flags they may just
    // have set, as well as those that came with the stored options.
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
    // Only ever switches this on. Without --same-folder and --output the stored choice of folder
    // stands.
    if (sameFolder)
        options.sameFolderAsSource = true;
    if (nameTemplate)
        options.nameTemplate = *nameTemplate;
    if (filesAtOnce)
        options.filesAtOnceIndex = *filesAtOnce; // the list is "Automatic", then 1..8
    // Set whatever the command line says, so that values left by the window do not carry over into
    // a batch run.
    options.shutdownWhenDone = false;
    options.playSoundWhenDone = false;
}

// Returns rather than throws on a bad command line. The action says which fields count: usageError
// for UsageError, the rest for Batch and Analyse, nothing more for Window, Help and Version.
BatchArguments ReadBatchArguments(const QStringList& arguments) {
    BatchArguments a;
    bool ours = false;
    // Starts at 1 to pass over the program's name and stops at "--", so "loudmill -- --batch"
    // opens the window with a file named "--batch".
    for (int i = 1; i < arguments.size() && arguments[i] != QLatin1String("--"); ++i)
        ours = ours || IsOurOption(arguments[i]);
    if (!ours)
        return a;

    QCommandLineParser parser;
    parser.addOptions(AllOptions());
    // Returns a copy of `a` with the error filled in, so each refusal below is a single return
    // statement.
    const auto usage = [&a](const QString& text) {
        a.action = BatchArguments::Action::UsageError;
        a.usageError = text;
        return a;
    };
    // Comes before --help, so a line the parser cannot read is an error even when it asks for help
    // too.
    if (!parser.parse(arguments))
        return usage(ParserError(parser));
    // Help, then version, win over the checks further down: "--help --volume 80" shows the help
    // although --batch is missing.
    if (parser.isSet("help")) {
        a.action = BatchArguments::Action::Help;
        return a;
    }
    if (parser.isSet("version")) {
        a.action = BatchArguments::Action::Version;
        return a;
    }
    if (parser.isSet("batch") && parser.isSet("analyse"))
        return usage(ChooseOne("batch", "analyse"));
    // Reached with an option of ours but no mode, for example "--volume 80 song.wav"; the message
    // names the options that need one.
    if (!parser.isSet("batch") && !parser.isSet("analyse")) {
        QStringList given;
        for (const QString& name : parser.optionNames())
            given << "--" + name;
        // An option given twice appears twice in optionNames(), but should be named once in the
        // message.
        given.removeDuplicates();
        return usage(Text(BatchMsg::OnlyWithBatch).arg(given.join(", ")));
    }
    try {
        Read(parser, a);
    } catch (const UsageError& error) {
        return usage(error.text);
    }
    if (a.json && a.nullSeparated)
        return usage(ChooseOne("json", "null"));
    a.action = parser.isSet("analyse") ? BatchArguments::Action::Analyse
                                       : BatchArguments::Action::Batch;
    return a;
}

QString LanguageArgument(const QStringList& arguments) {
    // As the parser reads the line: an option that takes a value takes the
    // next argument whatever it is, "--" ends the options, the last --lang
    // counts.
    QString language;
    // Built once for the whole scan, since AllOptions() makes a new list at each call.
    const QList<QCommandLineOption> options = AllOptions();
    const auto takesValue = [&options](const QString& name) {
        for (const QCommandLineOption& option : options)
            if (option.names().contains(name))
                return !option.valueName().isEmpty();
        return false;
    };
    // In "--output --lang fr" the word "--lang" is the folder's name and "fr" a path, so no
    // language is found. Skipping values through takesValue is what keeps this in step with the
    // parser.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--"))
            break;
        if (!argument.startsWith(QLatin1String("--")))
            continue;
        const qsizetype equals = argument.indexOf('=');
        // For "--lang=de" the "=" is at 6, so four characters from position 2 give "lang" and the
        // rest gives "de". Without "=", the length -1 takes everything after the dashes.
        const QString name = argument.mid(2, equals < 0 ? -1 : equals - 2);
        QString value;
        if (equals >= 0)
            value = argument.mid(equals + 1);
        else if (takesValue(name) && i + 1 < arguments.size())
            value = arguments[++i];
        // Assigned even when the value is empty, so a later "--lang=" undoes an earlier name. The
        // name is not checked here; Read does that.
        if (name == QLatin1String("lang"))
            language = value;
    }
    return language;
}

namespace {

// One option's line: its name and value column, and its description from
// the 24th column on, each further line of it under the first.
QString HelpOption(const char* syntax, const QString& description) {
    QString text = QStringLiteral("  ") + QLatin1String(syntax);
    if (description.isEmpty())
        return text + '\n';
    // "  --jobs N" is 10 characters, padded to 22 and followed by one space, so the description
    // starts after 23. Padding does not cut longer text, so a syntax of more than 20 characters
    // would push its first line out of the column.
    text = text.leftJustified(22) + ' ';
    const QString indent(23, ' ');
    const QStringList lines = description.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i)
        text += (i == 0 ? QString() : indent) + lines[i] + '\n';
    return text;
}

} // namespace

// Put together anew at each call, so the language must be set before. The option names, and the
// bitrates, are literals here: a change in AllOptions() or BitrateList() has to be repeated by
// hand.
QString BatchHelpText() {
    using namespace BatchMsg;
    // Sample counts for the summary line quoted near the end. It goes through BatchSummary itself,
    // so the help shows the same wording as a real run.
    RunCounts example;
    example.completed = 12;
    example.failed = 1;
    QString text = TextLines(HelpUsage) + "\n\n" + TextLines(HelpBatch) + "\n\n" +
                   TextLines(HelpAnalyse) + "\n\n";
    text += Text(HelpWhatToMake) + '\n';
    text += HelpOption("--format FORMAT", TextLines(HelpFormat));
    text += HelpOption("--volume PERCENT", TextLines(HelpVolume));
    text += HelpOption("--loudness LUFS", TextLines(HelpLoudness));
    text += HelpOption("--tags-only", TextLines(HelpTagsOnly));
    text += HelpOption("--clip HOW", TextLines(HelpClip));
    text += HelpOption("--lossless-mp3", TextLines(HelpLosslessMp3));
    text += HelpOption("--no-lossless-mp3", TextLines(HelpNoLosslessMp3));
    text += HelpOption("--undo-lossless", TextLines(HelpUndoLossless));
    text += HelpOption("--even-voices", TextLines(HelpEvenVoices));
    text += HelpOption("--no-even-voices", TextLines(HelpNoEvenVoices));
    text += HelpOption("--album", TextLines(HelpAlbum));
    text += HelpOption("--no-album", TextLines(HelpNoAlbum));
    // Numbers only: the same in every language.
    text += HelpOption("--bitrate KBPS", QStringLiteral("32 48 80 96 112 128 160 192 240 256 320"));
    text += HelpOption("--rate HZ", TextLines(HelpRate));
    text += '\n' + Text(HelpWhereToPutIt) + '\n';
    text += HelpOption("--output DIR", TextLines(HelpOutput));
    text += HelpOption("--same-folder", TextLines(HelpSameFolder));
    text += HelpOption("--keep-tree", TextLines(HelpKeepTree));
    text += HelpOption("--name TEMPLATE", TextLines(HelpName));
    text += HelpOption("--if-exists WHAT", TextLines(HelpIfExists));
    text += '\n' + Text(HelpHowToRun) + '\n';
    text += HelpOption("--jobs N", TextLines(HelpJobs));
    text += HelpOption("--defaults", TextLines(HelpDefaults));
    text += HelpOption("--lang NAME", TextLines(HelpLang));
    text += HelpOption("--quiet", TextLines(HelpQuiet));
    text += HelpOption("--json", TextLines(HelpJson));
    text += HelpOption("--null", TextLines(HelpNull));
    text += HelpOption("--help, --version", QString());
    text += '\n' + TextLines(HelpSummary).arg(BatchSummary(example, 0)) + "\n\n";
    text += TextLines(HelpExitStatus) + '\n';
    return text;
}
