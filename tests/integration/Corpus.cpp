/*
 * Builds a folder of audio test inputs by running command-line encoders and writing bytes
 * directly, then verifies the result. The helpers report through one convention: an empty QString
 * means success, other text is the failure message, so steps chain by testing isEmpty().
 * MakeCorpus runs its steps strictly in order and stops at the first error; later steps read what
 * earlier ones left in a scratch folder. ffprobe checks follow the making steps, and the folder
 * listing is finally compared with FileNames(). DecodedSeconds stands apart: it measures a file by
 * decoding it.
 */
#include "Corpus.h"

#include "TestEnvironment.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <functional>
#include <limits>
#include <vector>

namespace corpus {

namespace {

// Runs one tool; an empty text on success, else what it said.
QString Tool(const QString& program, const QStringList& arguments) {
    QString output;
    const int code = RunTool(program, arguments, &output);
    if (code == 0)
        return QString();
    // The output goes in last, so a "%1" printed by the tool is not taken for a placeholder. Only
    // its last 2000 characters are kept, since tools tend to name the cause at the end.
    return QString("%1 %2 exited with %3:\n%4")
        .arg(program, arguments.join(' '))
        .arg(code)
        .arg(output.right(2000));
}

QString Ffmpeg(QStringList arguments) {
    // Each prepend goes in front of the one before, giving "-hide_banner -nostdin -y" and then the
    // caller's arguments. Without -y an existing output file would stop the run, as -nostdin
    // leaves nobody to answer the prompt.
    arguments.prepend("-y");
    arguments.prepend("-nostdin");
    arguments.prepend("-hide_banner");
    return Tool("ffmpeg", arguments);
}

// An unreadable file and an empty one look the same here: both give no bytes.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString Write(const QString& path, const QByteArray& bytes) {
    return WriteTestFile(path, bytes) ? QString() : "cannot write " + path;
}

// The first `percent` of a file, as a download or copy that broke off.
QString Truncate(const QString& from, const QString& to, int percent) {
    const QByteArray bytes = ReadAll(from);
    if (bytes.isEmpty())
        return "cannot read " + from;
    // Multiplies before dividing, because percent / 100 is 0 in integers. 1000 bytes at 30 percent
    // leave 300; fractions round down.
    return Write(to, bytes.left(bytes.size() * percent / 100));
}

// The file with garbage over `size` bytes from its middle on, as a bad sector
// or a broken transfer leaves it: the headers are intact.
QString Damage(const QString& from, const QString& to, int size, quint32 seed) {
    QByteArray bytes = ReadAll(from);
    // Twice the size is the least that keeps the writes inside the array: with size 1500, a
    // 3000-byte file is overwritten from 1500 to 2999. A file that could not be read ends here
    // too.
    if (bytes.size() < 2 * size)
        return "too short to damage: " + from;
    // A fixed seed gives the same garbage on each run, so a failing test can be repeated.
    QRandomGenerator gen(seed);
    for (int i = 0; i < size; ++i)
        bytes[bytes.size() / 2 + i] = char(gen.generate() & 0xff);
    return Write(to, bytes);
}

QByteArray RandomBytes(int size, quint32 seed) {
    QByteArray bytes(size, '\0');
    QRandomGenerator gen(seed);
    for (char& c : bytes)
        c = char(gen.generate() & 0xff);
    return bytes;
}

QString Sine(const QString& path, double seconds) {
    return MakeTone(path, seconds) ? QString() : "cannot make a tone at " + path;
}

// A VBR MP3 whose first frame is plain audio: without the Xing/Info frame a
// player (and the encoder) can only guess the length from the first bitrate.
// Quiet at first, loud later, so the bitrate changes across the file.
QString VbrWithoutXing(const QString& scratch, const QString& path) {
    const QString wav = scratch + "/vbr-source.wav";
    // The fade-in lasts 3 of the 4 seconds, so the last second plays at full level. The noise seed
    // is fixed as well.
    QString error = Ffmpeg({"-f", "lavfi", "-i", "anoisesrc=d=4:c=pink:r=44100:a=0.3:seed=1", "-af",
                            "afade=t=in:d=3,aformat=channel_layouts=stereo", wav});
    if (error.isEmpty())
        error = Tool("lame", {"--silent", "-t", "-V2", "--noreplaygain", "--nohist", wav, path});
    if (!error.isEmpty())
        return error;
    // lame puts its Xing/Info frame first in the stream, so the start of the file is enough to
    // prove that -t kept it out.
    const QByteArray head = ReadAll(path).left(4096);
    if (head.contains("Xing") || head.contains("Info"))
        return path + " still has a Xing/Info frame";
    return QString();
}

// ID3v2.3 tags with non-ASCII text and a PNG cover as an attached picture.
QString TaggedWithCover(const QString& scratch, const QString& path) {
    const QString cover = scratch + "/cover.png";
    const QString tone = scratch + "/cover-tone.wav";
    QString error =
        Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=300x300:rate=1", "-frames:v", "1", cover});
    if (error.isEmpty())
        error = Sine(tone, 3.0);
    if (!error.isEmpty())
        return error;
    // The dash and the two CJK characters do not exist in Latin-1, so the tag needs a Unicode
    // encoding. The escapes are the UTF-8 bytes.
    const QString title =
        QString::fromUtf8("title=\xC3\x84rger \xE2\x80\x93 \xE6\x9D\xB1\xE4\xBA\xAC");
    // Audio is mapped first, the picture second. The picture is copied rather than encoded, so it
    // stays the PNG that the later probe looks for.
    QStringList arguments{"-i", tone, "-i", cover, "-map", "0", "-map", "1"};
    arguments << QStringList{"-c:a", "libmp3lame", "-c:v", "copy", "-id3v2_version", "3"};
    arguments << QStringList{"-metadata", title, "-metadata", "artist=Test \"Quoted\" Artist"};
    arguments << QStringList{"-metadata:s:v", "comment=Cover (front)", "-disposition:v",
                             "attached_pic"};
    return Ffmpeg(arguments << path);
}

// Two hours of 8 kHz mono at 8 kbit/s, made in a moment: a constant-bitrate
// stream without a tag frame is a plain run of frames, so copies of one
// minute joined end to end are one valid long file.
QString TwoHours(const QString& scratch, const QString& path) {
    const QString wav = scratch + "/minute.wav";
    const QString mp3 = scratch + "/minute.mp3";
    QString error = Tool("sox", {"-n", "-r", "8000", "-c", "1", "-b", "16", wav, "synth", "60",
                                 "sine", "300", "gain", "-15"});
    // -t matters here: with a tag frame in the minute, each joined copy would bring its own into
    // the middle of the stream.
    if (error.isEmpty())
        error = Tool("lame", {"--silent", "-t", "-b", "8", "-m", "m", wav, mp3});
    if (!error.isEmpty())
        return error;
    const QByteArray minute = ReadAll(mp3);
    if (minute.isEmpty())
        return "cannot read " + mp3;
    // 8 kbit/s is 1000 bytes a second, so a minute is about 60 kB and 120 copies about 7.2 MB.
    return Write(path, minute.repeated(120));
}

// The corpus must be what its names say, whatever a tool's defaults become:
// the probe's line for the file must hold every one of `facts`.
QString Check(const QString& path, const QStringList& facts) {
    QString probe;
    if (RunTool("ffprobe",
                {"-v", "error", "-show_entries",
                 "stream=codec_name,sample_rate,channels,bits_per_sample:"
                 "stream_disposition=attached_pic:format_tags=title",
                 "-of", "compact", path},
                &probe) != 0)
        return "ffprobe cannot read " + path;
    // Facts are plain substrings sought in the whole output, so one list can mix values from the
    // audio stream, the cover stream and the format's title.
    for (const QString& fact : facts)
        if (!probe.contains(fact))
            return path + " lacks " + fact + ":\n" + probe;
    return QString();
}

} // namespace

// A file added to MakeCorpus must be named here too, or its closing comparison fails. The order is
// free, since a sorted copy is compared.
const QStringList& FileNames() {
    static const QStringList names{
        "vbr-no-xing.mp3",
        "tagged-cover.mp3",
        "speech-8k-mono.wav",
        "pcm-24bit.wav",
        "hires-96k.wav",
        "surround-51.ac3",
        "oggenc.ogg",
        "flac-tool.flac",
        "clip-300ms.wav",
        "clip-300ms-lame.mp3",
        "clip-100ms.wav",
        kTwoHours,
        "empty.wav",
        "empty.mp3",
        "random.mp3",
        "random-wav.wav",
        "truncated-mp3.mp3",
        "truncated-wav.wav",
        "damaged-frames.mp3",
        "damaged-samples.wav",
        "title-like-error.mp3",
        "title-like-duration.mp3",
        "text.wav",
    };
    return names;
}

QString MakeCorpus(const QString& folder) {
    // Lies beside the corpus folder, which keeps intermediates out of it; `folder` must therefore
    // come without a trailing slash.
    const QString scratch = folder + "-scratch";
    // A failed step returns before the cleanup at the end, so an earlier run may have left its
    // intermediates here.
    QDir(scratch).removeRecursively();
    QDir().mkpath(scratch);
    QDir().mkpath(folder);
    const QString at = folder + "/";
    const QString tone = scratch + "/tone.wav";
    const QString toneMp3 = scratch + "/tone.mp3";
    const QString tenSeconds = scratch + "/ten.wav";
    const QString tenSecondsMp3 = scratch + "/ten.mp3";
    const QString shortWav = at + "clip-300ms.wav";

    // Order matters: the tone comes before the encoders and the damage steps that read it, the
    // short clip before its lame version, and the ten-second files before their truncation.
    // Capturing by reference works because the steps run before this function returns.
    std::vector<std::function<QString()>> steps{
        [&] { return Sine(tone, 3.0); },
        [&] { return VbrWithoutXing(scratch, at + "vbr-no-xing.mp3"); },
        [&] { return TaggedWithCover(scratch, at + "tagged-cover.mp3"); },
        // A voice-like signal: a buzz at a speaking pitch through two formant
        // bands, with a syllable rhythm.
        [&] {
            QStringList arguments{"-n", "-r", "8000", "-c", "1", "-b", "16"};
            arguments << QStringList{at + "speech-8k-mono.wav", "synth", "3", "sawtooth", "120"};
            arguments << QStringList{"bandpass", "700", "300", "bandpass", "1200", "400"};
            // sox applies effects in the order written. Normalising to -6 dB comes last because
            // the filters and the tremolo change the level.
            arguments << QStringList{"tremolo", "5", "90", "gain", "-n", "-6"};
            return Tool("sox", arguments);
        },
        [&] {
            // Each sine fills one channel, so left and right differ.
            return Tool("sox", {"-n", "-r", "48000", "-c", "2", "-b", "24", at + "pcm-24bit.wav",
                                "synth", "3", "sine", "440", "sine", "660", "gain", "-12"});
        },
        [&] {
            return Tool("sox", {"-n", "-r", "96000", "-c", "2", "-b", "16", at + "hires-96k.wav",
                                "synth", "3", "sine", "1000", "sine", "1500", "gain", "-12"});
        },
        [&] {
            return MakeTone(at + "surround-51.ac3", 3.0, 6, 48000) ? QString()
                                                                   : "cannot make the 5.1 AC3";
        },
        [&] {
            return Tool("oggenc", {"-Q", "-q", "3", "-o", at + "oggenc.ogg", tone});
        },
        [&] {
            return Tool("flac", {"-s", "-f", "-5", "-o", at + "flac-tool.flac", tone});
        },
        [&] { return MakeTone(shortWav, 0.3) ? QString() : "cannot make the short clip"; },
        [&] {
            // No -t this time, so lame writes its usual info frame, unlike in the VBR file.
            return Tool("lame", {"--silent", shortWav, at + "clip-300ms-lame.mp3"});
        },
        [&] {
            return MakeTone(at + "clip-100ms.wav", 0.1) ? QString()
                                                        : "cannot make the shortest clip";
        },
        [&] { return TwoHours(scratch, at + kTwoHours); },
        [&] { return Write(at + "empty.wav", {}); },
        [&] { return Write(at + "empty.mp3", {}); },
        [&] { return Write(at + "random.mp3", RandomBytes(120 * 1024, 42)); },
        [&] { return Write(at + "random-wav.wav", RandomBytes(120 * 1024, 7)); },
        [&] { return Sine(tenSeconds, 10.0); },
        [&] {
            return Ffmpeg({"-i", tenSeconds, "-c:a", "libmp3lame", tenSecondsMp3});
        },
        [&] { return Truncate(tenSecondsMp3, at + "truncated-mp3.mp3", 30); },
        [&] { return Truncate(tenSeconds, at + "truncated-wav.wav", 30); },
        [&] {
            return Ffmpeg({"-i", tone, "-c:a", "libmp3lame", toneMp3});
        },
        [&] { return Damage(toneMp3, at + "damaged-frames.mp3", 1500, 3); },
        [&] { return Damage(tone, at + "damaged-samples.wav", 1500, 5); },
        // A lecture's title that reads like one of the encoder's complaints;
        // the encoder prints every tag into its log.
        [&] {
            return Ffmpeg({"-i", tone, "-c:a", "libmp3lame", "-id3v2_version", "3", "-metadata",
                           "title=Logic 101: Invalid argument", at + "title-like-error.mp3"});
        },
        [&] {
            // Shaped like the line FFmpeg logs for an input of unknown length.
            return Ffmpeg({"-i", tone, "-c:a", "libmp3lame", "-id3v2_version", "3", "-metadata",
                           "title=Duration: N/A, live", at + "title-like-duration.mp3"});
        },
        [&] {
            return Write(at + "text.wav",
                         QByteArray("Shopping list: milk, bread, batteries.\n").repeated(100));
        },
    };
    // A file ffprobe cannot read must stay off this list, because Check reports that as a failure.
    const std::vector<std::pair<QString, QStringList>> facts{
        {"tagged-cover.mp3", {"codec_name=png", "attached_pic=1", "title=\xC3\x84rger"}},
        {"speech-8k-mono.wav", {"sample_rate=8000", "channels=1"}},
        {"pcm-24bit.wav", {"pcm_s24le"}},
        {"hires-96k.wav", {"sample_rate=96000"}},
        {"surround-51.ac3", {"codec_name=ac3", "channels=6"}},
        {"oggenc.ogg", {"codec_name=vorbis"}},
        {"flac-tool.flac", {"codec_name=flac"}},
        {kTwoHours, {"sample_rate=8000", "channels=1"}},
        {"title-like-error.mp3", {"title=Logic 101: Invalid argument"}},
        {"title-like-duration.mp3", {"title=Duration: N/A, live"}},
    };
    // The init-captures copy the name and list into the step, as C++17 does not let a lambda
    // capture structured bindings. Appended last, the checks run once the files exist.
    for (const auto& [name, list] : facts)
        steps.push_back([&, name = name, list = list] { return Check(at + name, list); });
    for (const auto& step : steps) {
        const QString error = step();
        if (!error.isEmpty())
            return error;
    }
    QDir(scratch).removeRecursively();

    // The folder is not emptied beforehand, so a stray file from elsewhere, even a hidden one,
    // fails the comparison just as a missing one does.
    QStringList made = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    QStringList expected = FileNames();
    expected.sort();
    if (made != expected)
        return "the corpus folder holds " + made.join(", ");
    return QString();
}

double DecodedSeconds(const QString& path) {
    QString output;
    // -vn leaves out a cover picture, so only audio counts towards the time.
    const int code = RunTool(
        "ffmpeg",
        {"-v", "error", "-nostdin", "-i", path, "-vn", "-f", "null", "-progress", "pipe:1", "-"},
        &output);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (code != 0)
        return nan;
    static const QRegularExpression time(QStringLiteral("out_time_us=(\\d+)"));
    // FFmpeg reports progress repeatedly and the last match wins: 500000 followed by 3000000 gives
    // 3.0 seconds. Without a numeric report the result stays NaN, even after a clean exit.
    double seconds = nan;
    auto it = time.globalMatch(output);
    while (it.hasNext())
        seconds = it.next().captured(1).toDouble() / 1e6;
    return seconds;
}

} // namespace corpus
