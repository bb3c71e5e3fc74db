#pragma once

// The tag tests' sources, tagged as ReplayGain and R128 taggers leave them,
// and what the tests read of a file from outside the program: FFmpeg's view
// of its tags, streams and audio packets, and TagLib's of the iTunes
// freeform atoms FFmpeg does not show.

#include "Referee.h"
#include "engine/ffmpeg/EncoderPaths.h"
#include "engine/tags/TagLibFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

#include <gtest/gtest.h>
#include <apetag.h>
#include <id3v2tag.h>
#include <mp4file.h>
#include <mpegfile.h>
#include <relativevolumeframe.h>

// Our FFmpeg with the given arguments, quietly; a failure fails the test.
inline bool Ffmpeg(const QStringList& arguments, QString* output = nullptr) {
    QString text;
    const int code = RunTool(GetEncoderPath(),
                             QStringList{"-hide_banner", "-nostdin", "-y", "-v", "error"} + arguments,
                             &text);
    EXPECT_EQ(code, 0) << text.toStdString();
    if (output)
        *output = text;
    return code == 0;
}

inline QJsonObject Probe(const QString& path) {
    QString output;
    RunTool("ffprobe", {"-v", "error", "-show_format", "-show_streams", "-of", "json", path}, &output);
    return QJsonDocument::fromJson(output.toUtf8()).object();
}

// Every tag key FFmpeg reads from the file (format and streams), and whether
// a stream carries ReplayGain side data (from the tags or the LAME header).
struct ProbedTags {
    QMap<QString, QString> tags; // keys in upper case
    bool replayGainSideData = false;
    bool cover = false;
};

inline ProbedTags ProbeTags(const QString& path) {
    ProbedTags found;
    const QJsonObject probe = Probe(path);
    const auto take = [&](const QJsonObject& tags) {
        for (auto it = tags.begin(); it != tags.end(); ++it)
            found.tags.insert(it.key().toUpper(), it.value().toString());
    };
    take(probe["format"].toObject()["tags"].toObject());
    for (const QJsonValue& stream : probe["streams"].toArray()) {
        const QJsonObject s = stream.toObject();
        take(s["tags"].toObject());
        for (const QJsonValue& side : s["side_data_list"].toArray())
            found.replayGainSideData |= side.toObject()["side_data_type"].toString() == "Replay Gain";
        found.cover |= s["disposition"].toObject()["attached_pic"].toInt() == 1;
    }
    return found;
}

// The iTunes freeform atoms of an M4A by their full names, with their text.
inline QMap<QString, QString> Mp4Freeform(const QString& path) {
    TagLib::MP4::File file(QFile::encodeName(path).constData());
    QMap<QString, QString> atoms;
    if (file.isValid() && file.tag())
        for (const auto& item : file.tag()->itemMap())
            if (FromTagLib(item.first).startsWith("----:"))
                atoms.insert(FromTagLib(item.first),
                             FromTagLib(item.second.toStringList().toString(", ")));
    return atoms;
}

// The MD5 of the file's audio packets as the demuxer hands them out, copied
// without decoding: equal only when every audio frame's bytes are.
inline QString AudioPacketsMd5(const QString& path) {
    QString output;
    if (!Ffmpeg({"-i", path, "-map", "0:a", "-c", "copy", "-f", "md5", "-"}, &output))
        return {};
    return output.trimmed();
}

inline const QString kTaggedTitle = QStringLiteral("Tagged title");

// The tags a ReplayGain or R128 tagger leaves, as FFmpeg writes them.
inline const QStringList kLoudnessMetadata = {
    "-metadata", "REPLAYGAIN_TRACK_GAIN=+9.00 dB", "-metadata", "REPLAYGAIN_TRACK_PEAK=0.100000",
    "-metadata", "replaygain_album_gain=+8.50 dB", "-metadata", "REPLAYGAIN_ALBUM_PEAK=0.120000"};

// `sound` (an FFmpeg lavfi source and its filters) made stereo at `path`, in
// the format its extension names, with a title, the loudness values taggers
// leave and, given `coverPng`, that picture as its cover. An MP3 also carries
// the gain in its LAME header, an RVA2 frame, APEv2 gains and an old record
// of a lossless change; an M4A its values as freeform iTunes atoms. Empty
// when FFmpeg failed.
inline QString MakeTaggedSource(const QString& path, const QString& sound, const QString& coverPng) {
    const QString format = QFileInfo(path).suffix();
    const bool cover = !coverPng.isEmpty();
    QStringList args{"-f", "lavfi", "-i", sound};
    if (cover)
        args << "-i" << coverPng;
    args << "-map" << "0:a";
    if (cover)
        args << "-map" << "1:v" << "-c:v" << (format == "m4a" ? "mjpeg" : "png")
             << "-disposition:v" << "attached_pic";
    args << "-af" << "aformat=channel_layouts=stereo" << "-metadata" << "title=" + kTaggedTitle
         << kLoudnessMetadata;
    if (format == "opus")
        args << "-metadata" << "R128_TRACK_GAIN=2304" << "-metadata" << "R128_ALBUM_GAIN=2048";
    const QString first = format == "mp3" ? QFileInfo(path).path() + "/first.mp3" : path;
    args << first;
    if (!Ffmpeg(args))
        return {};
    if (format == "mp3") {
        // Encoded again, the tags' gain goes into the LAME header too, as
        // FFmpeg writes it for any MP3 made from a tagged file.
        if (!Ffmpeg({"-i", first, "-map", "0", "-c:v", "copy", "-c:a", "libmp3lame", path}))
            return {};
        QFile::remove(first);
        TagLib::MPEG::File file(QFile::encodeName(path).constData());
        auto* rva2 = new TagLib::ID3v2::RelativeVolumeFrame();
        rva2->setIdentification("track");
        rva2->setVolumeAdjustment(9.0f);
        file.ID3v2Tag(true)->addFrame(rva2);
        TagLib::APE::Tag* ape = file.APETag(true);
        ape->addValue("REPLAYGAIN_TRACK_GAIN", "+9.00 dB");
        ape->addValue("MP3GAIN_UNDO", "-002,-002,N");
        ape->addValue("MP3GAIN_MINMAX", "100,180");
        EXPECT_TRUE(file.save(TagLib::MPEG::File::AllTags, TagLib::File::StripNone,
                              TagLib::ID3v2::v4, TagLib::File::DoNotDuplicate));
    }
    if (format == "m4a") {
        // Taggers keep ReplayGain in freeform iTunes atoms, which FFmpeg does not write.
        TagLib::MP4::File file(QFile::encodeName(path).constData());
        TagLib::MP4::Tag* tag = file.tag();
        tag->setItem("----:com.apple.iTunes:replaygain_track_gain", TagLib::StringList("+9.00 dB"));
        tag->setItem("----:com.apple.iTunes:replaygain_track_peak", TagLib::StringList("0.100000"));
        tag->setItem("----:com.apple.iTunes:iTunNORM", TagLib::StringList(" 00000100 00000100"));
        EXPECT_TRUE(file.save());
    }
    return path;
}
