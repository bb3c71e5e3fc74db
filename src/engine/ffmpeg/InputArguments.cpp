#include "engine/ffmpeg/InputArguments.h"

const QString& AllowedInputFormats() {
    // By FFmpeg's demuxer names; a demuxer with several names (mov's
    // "mov,mp4,m4a,...", "matroska,webm") matches by any of them. mp3 also
    // reads MPEG layer 2, wav RF64 and BW64, ogg Vorbis, Opus and FLAC.
    // Never hls, concat, image2, lavfi, sdp/rtp or a device: those open
    // further inputs named inside the file.
    static const QString formats = QStringLiteral(
        "mp3,wav,w64,asf,ogg,flac,ac3,eac3,aac,loas,mov,amr,aiff,wv,ape,matroska,caf,au");
    return formats;
}

const QStringList& InputOptions() {
    // "file" only: the program hands FFmpeg absolute paths of regular files
    // and its own private copies, never a pipe or an address. Nested opens
    // (a playlist's entries) inherit the list, so "file" alone also keeps a
    // format that slipped through from reaching the network.
    static const QStringList words{QStringLiteral("-protocol_whitelist"), QStringLiteral("file"),
                                   QStringLiteral("-format_whitelist"), AllowedInputFormats()};
    return words;
}

QStringList InputArguments(const QString& inputPath) {
    return InputOptions() + QStringList{QStringLiteral("-i"), inputPath};
}
