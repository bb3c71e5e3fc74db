// The inputs people bring (phone videos, voice notes, lossless rips, files
// with covers) through the real encoder into the formats that keep tags:
// the audio comes out louder by the asked gain, tags and covers stay, and a
// real video stream never does.

#include "QStringPrinter.h"
#include "TestEnvironment.h"
#include "engine/ffmpeg/EncoderCommand.h"
#include "engine/ffmpeg/EncoderPaths.h"
#include "settings/Options.h"

#include <QDir>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {

const QString kTitle = QStringLiteral("Loud Title");
const QString kArtist = QStringLiteral("Loud Artist");

struct Input {
    // Shown in failure messages and in the printed result table.
    const char* name;
    // Both the name on disk and the key by which MakeArguments picks its branch.
    const char* file;
    bool tags;  // made with a title and an artist
    bool cover; // made with a cover picture
};

// A new row needs its own branch in MakeArguments. Without one the command names no input, ffmpeg
// fails and the suite's setup stops there.
const Input kInputs[] = {
    {"AAC in M4A with tags and a cover", "aac-cover.m4a", true, true},
    {"FLAC with a JPEG cover", "jpeg-cover.flac", true, true},
    {"Opus voice note, 16 kHz mono", "voice.opus", true, false},
    {"Vorbis in Ogg", "vorbis.ogg", true, false},
    {"AIFF", "aiff.aiff", true, false},
    {"WavPack", "wavpack.wv", true, false},
    {"ALAC in M4A", "alac.m4a", true, false},
    {"Matroska audio", "matroska.mka", true, false},
    {"MP2", "layer2.mp2", false, false}, // a bare MPEG stream holds no tags
    {"MP4 with a video stream", "phone.mp4", true, false},
};

// The system's ffmpeg arguments that make each input from the two tones
// and the cover, in kInputs' order.
QStringList MakeArguments(const Input& input, const QString& folder) {
    // These names have to match the files that SetUpTestSuite writes before it calls this
    // function.
    const QString tone = folder + "/tone.wav";
    const QString voice = folder + "/voice.wav";
    const QString cover = folder + "/cover.png";
    const QStringList tags{"-metadata", "title=" + kTitle, "-metadata", "artist=" + kArtist};
    const QString file = QString::fromLatin1(input.file);
    QStringList args{"-nostdin", "-v", "error", "-y"};
    // Both inputs are mapped explicitly so that the picture's stream is kept next to the audio.
    // The attached_pic disposition marks it as a cover; phone.mp4 goes without it, so its stream
    // counts as real video in ProbeFile.
    if (file == "aac-cover.m4a")
        args << "-i" << tone << "-i" << cover << "-map"
             << "0"
             << "-map"
             << "1"
             << "-c:a"
             << "aac"
             << "-c:v"
             << "png"
             << "-disposition:v"
             << "attached_pic";
    else if (file == "jpeg-cover.flac")
        args << "-i" << tone << "-i" << folder + "/cover.jpg"
             << "-map"
             << "0"
             << "-map"
             << "1"
             << "-c:a"
             << "flac"
             << "-c:v"
             << "copy"
             << "-disposition:v"
             << "attached_pic";
    else if (file == "voice.opus")
        args << "-i" << voice << "-c:a"
             << "libopus";
    else if (file == "vorbis.ogg")
        args << "-i" << tone << "-c:a"
             << "libvorbis";
    else if (file == "aiff.aiff")
        args << "-i" << tone << "-c:a"
             << "pcm_s16be"
             << "-write_id3v2"
             << "1";
    else if (file == "wavpack.wv")
        args << "-i" << tone << "-c:a"
             << "wavpack";
    else if (file == "alac.m4a")
        args << "-i" << tone << "-c:a"
             << "alac";
    else if (file == "matroska.mka")
        args << "-i" << tone << "-c:a"
             << "flac";
    else if (file == "layer2.mp2")
        args << "-i" << tone << "-c:a"
             << "mp2";
    else if (file == "phone.mp4")
        args << "-i" << tone << "-f"
             << "lavfi"
             << "-i"
             << "testsrc=size=320x240:rate=25:duration=2"
             << "-map"
             << "0:a"
             << "-map"
             << "1:v"
             << "-c:a"
             << "aac"
             << "-c:v"
             << "libx264"
             << "-pix_fmt"
             << "yuv420p";
    // FFmpeg applies options to the next file named, so the tags must come before the output path,
    // which is added last.
    if (input.tags)
        args << tags;
    return args << folder + "/" + file;
}

struct Probe {
    int audio = 0;
    int covers = 0;
    int videos = 0; // video streams that are not covers
    QString title;
    QString artist;
    // NaN until a number is read. It fails every EXPECT_NEAR, so a file without a readable
    // duration cannot pass as one of the right length.
    double seconds = NAN;
};

Probe ProbeFile(const QString& path) {
    Probe probe;
    QString text;
    // When ffprobe fails, the caller gets a Probe with zero streams, which then fails the check
    // for one audio stream.
    if (RunTool("ffprobe",
                {"-v", "error", "-show_entries",
                 "format=duration:format_tags:stream=codec_type:stream_disposition=attached_pic:"
                 "stream_tags",
                 "-of", "default=noprint_wrappers=1", path},
                &text) != 0)
        return probe;
    // Holds the type of the stream being read. The disposition line comes after its stream's
    // codec_type, so "codec_type=video" followed by "DISPOSITION:attached_pic=1" counts one cover,
    // and with 0 one video.
    QString type;
    for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) {
        const QString key = line.section('=', 0, 0);
        // Takes everything after the first equals sign, so a tag value that contains one stays
        // whole.
        const QString value = line.section('=', 1);
        if (key == "codec_type") {
            type = value;
            probe.audio += type == "audio";
        } else if (key == "DISPOSITION:attached_pic" && type == "video") {
            (value == "1" ? probe.covers : probe.videos) += 1;
        } else if (key.compare("TAG:title", Qt::CaseInsensitive) == 0) {
            // Containers keep tags on the file or on a stream and may write the key in capitals,
            // hence both are asked for and letter case is ignored. If both are present, the later
            // line wins.
            probe.title = value;
        } else if (key.compare("TAG:artist", Qt::CaseInsensitive) == 0) {
            probe.artist = value;
        } else if (key == "duration") {
            bool ok = false;
            const double seconds = value.toDouble(&ok);
            // ffprobe prints "N/A" for an unknown duration; that is no number and leaves the NaN
            // in place.
            if (ok)
                probe.seconds = seconds;
        }
    }
    return probe;
}

class Formats : public testing::TestWithParam<int> {
protected:
    // Set once per suite in SetUpTestSuite and shared by its tests. OpusOptions inherits that
    // setup, so the inputs are made again when its suite starts.
    static QString s_folder;

    static void SetUpTestSuite() {
        s_folder = MakeTestFolder("formats");
        ASSERT_TRUE(MakeTone(s_folder + "/tone.wav", 2.0));
        ASSERT_TRUE(MakeTone(s_folder + "/voice.wav", 2.0, 1, 16000));
        ASSERT_EQ(
            RunTool("ffmpeg", {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                               "color=c=red:s=64x64", "-frames:v", "1", s_folder + "/cover.png"}),
            0);
        // Made from the PNG, so it has to come after it.
        ASSERT_EQ(RunTool("ffmpeg", {"-nostdin", "-v", "error", "-y", "-i", s_folder + "/cover.png",
                                     s_folder + "/cover.jpg"}),
                  0);
        for (const Input& input : kInputs) {
            QString log;
            ASSERT_EQ(RunTool("ffmpeg", MakeArguments(input, s_folder), &log), 0)
                << input.name << ": " << log.toStdString();
            // The inputs are what they claim to be, so the table tests the
            // conversion and not a mistake in the fixture.
            const Probe made = ProbeFile(s_folder + "/" + input.file);
            ASSERT_EQ(made.audio, 1) << input.name;
            ASSERT_EQ(made.covers, input.cover ? 1 : 0) << input.name;
            ASSERT_EQ(made.videos, QString(input.file) == "phone.mp4" ? 1 : 0) << input.name;
            ASSERT_EQ(made.title, input.tags ? kTitle : QString()) << input.name;
        }
    }

    // Converts with the program's own arguments at the given volume list
    // index; returns the output path, or empty when the encoder failed.
    static QString Convert(const Input& input, int format, int volumeIndex) {
        // The folder "out" must exist before this is called, since the encoder does not create
        // folders.
        Options options;
        options.formatIndex = format;
        options.changeVolume = true;
        options.volumeIndex = volumeIndex;
        // The input's full name and the percentage keep results apart: aiff.aiff at 250 % as MP3
        // becomes out/aiff.aiff-250.mp3. The first arg call fills %1 and %2 together, the later
        // ones the lowest marker left.
        const QString out = QStringLiteral("%1/out/%2-%3.%4")
                                .arg(s_folder, input.file)
                                .arg(VolumeList()[size_t(volumeIndex)].percent)
                                .arg(GetOutputExtension(options));
        QString log;
        const int code =
            RunTool(GetEncoderPath(),
                    BuildEncoderArguments(options, s_folder + "/" + input.file, out), &log);
        EXPECT_EQ(code, 0) << log.toStdString();
        return code == 0 ? out : QString();
    }
};

QString Formats::s_folder;

TEST_P(Formats, EveryInputLouderWithItsTagsAndCoverAndNoVideo) {
    const int format = GetParam();
    const FormatItem& item = FormatList().at(size_t(format));
    ASSERT_TRUE(QDir().mkpath(s_folder + "/out"));
    const int unchanged = 0;  // 100 %
    const int twoAndHalf = 3; // 250 %: 20 log10(2.5) = +7.96 dB
    // The indices are pinned to their percentages, so a reordered volume list stops the test here
    // instead of comparing against the wrong gain.
    ASSERT_EQ(VolumeList()[unchanged].percent, 100);
    ASSERT_EQ(VolumeList()[twoAndHalf].percent, 250);

    for (const Input& input : kInputs) {
        SCOPED_TRACE(std::string(input.name) + " -> " + item.label);
        const QString plain = Convert(input, format, unchanged);
        const QString loud = Convert(input, format, twoAndHalf);
        ASSERT_FALSE(plain.isEmpty() || loud.isEmpty());

        // Both files went through the same encoder and format, so level changes that the format
        // itself brings largely cancel out and the asked gain remains.
        const double gain = MeanVolumeDb(loud) - MeanVolumeDb(plain);
        EXPECT_NEAR(gain, 7.96, 0.5);

        const Probe out = ProbeFile(loud);
        EXPECT_EQ(out.audio, 1);
        EXPECT_NEAR(out.seconds, 2.0, 0.1) << "not the whole input decoded";
        EXPECT_EQ(out.videos, 0) << "a video stream in an audio file";
        // A cover is expected only if the input had one and the format is not audio only; the
        // condition groups as (cover and not audioOnly) ? 1 : 0.
        EXPECT_EQ(out.covers, input.cover && !item.audioOnly ? 1 : 0);
        if (input.tags) {
            EXPECT_EQ(out.title, kTitle);
            EXPECT_EQ(out.artist, kArtist);
        }
        // The row is printed even when a check above failed, as those do not stop the test. "exit
        // 0" can be fixed text because a failed conversion has already ended the test, and "kept"
        // or "LOST" looks at the title alone.
        std::printf("| %-34s | %-9s | exit 0 | %+.2f dB | tags %-4s | cover %d | video %d |\n",
                    input.name, item.label, gain,
                    !input.tags ? "none" : (out.title == kTitle ? "kept" : "LOST"), out.covers,
                    out.videos);
    }
}

// Every rate and the list's ends of bitrates, as the Opus encoder is given
// them, on a mono voice note and a stereo file: 44.1 and 32 kHz are rates it
// does not take, 320 kbit/s is more than it takes in mono.
class OpusOptions : public Formats {};

// TEST_F supplies no parameter, so nothing here may call GetParam, although the fixture derives
// from a parameterized one.
TEST_F(OpusOptions, EveryRateAndBitrateEncodes) {
    ASSERT_TRUE(QDir().mkpath(s_folder + "/opus"));
    const int opus = 8;
    // Guards the fixed index: if the format list changes, the test stops rather than trying
    // another codec.
    ASSERT_EQ(QString(FormatList().at(opus).codec), "libopus");
    for (const char* input : {"voice.opus", "aiff.aiff"}) {
        for (int rate = 0; rate < int(RateList().size()); ++rate) {
            for (int bitrate : {0, int(BitrateList().size()) - 1}) {
                Options options;
                options.formatIndex = opus;
                options.changeSampleRate = options.changeBitrate = true;
                options.sampleRateIndex = rate;
                options.bitrateIndex = bitrate;
                // The numbers in the name are list indices, not hertz or kbit/s:
                // voice.opus-0-0.opus is the first rate with the first bitrate.
                const QString out = QStringLiteral("%1/opus/%2-%3-%4.opus")
                                        .arg(s_folder, input)
                                        .arg(rate)
                                        .arg(bitrate);
                SCOPED_TRACE(out.toStdString());
                QString log;
                // A failed encode does not end the loops, so one run reports every combination
                // that fails.
                EXPECT_EQ(RunTool(GetEncoderPath(),
                                  BuildEncoderArguments(options, s_folder + "/" + input, out),
                                  &log),
                          0)
                    << log.toStdString();
                const Probe probe = ProbeFile(out);
                EXPECT_EQ(probe.audio, 1);
                EXPECT_NEAR(probe.seconds, 2.0, 0.1);
            }
        }
    }
}

// MP3, FLAC, M4A and Opus: the formats whose files hold tags.
INSTANTIATE_TEST_SUITE_P(TaggedOutputs, Formats, testing::Values(0, 4, 7, 8),
                         [](const testing::TestParamInfo<int>& info) {
                             // The extension becomes part of the test's name. GoogleTest accepts
                             // only letters, digits and underscores there and needs the names to
                             // differ, so two formats with the same extension cannot both be
                             // listed.
                             return std::string(FormatList().at(size_t(info.param)).extension);
                         });

} // namespace
