/*
 * Converts strings between TagLib and Qt by way of UTF-8, and saves MP3 tags without changing
 * their kind or copying between them.
 */
#include "engine/tags/TagLibFiles.h"

#include <id3v2header.h>
#include <id3v2tag.h>
#include <mpegfile.h>

QString FromTagLib(const TagLib::String& text) {
    return QString::fromUtf8(text.toCString(true));
}

TagLib::String ToTagLib(const QString& text) {
    return TagLib::String(text.toUtf8().toStdString(), TagLib::String::UTF8);
}

TagLib::ID3v2::Version Id3v2VersionOf(const TagLib::ID3v2::Tag* tag) {
    // Only major version 3 stays 2.3; a missing tag and an older 2.2 one both give 2.4.
    return tag && tag->header() && tag->header()->majorVersion() == 3 ? TagLib::ID3v2::v3
                                                                       : TagLib::ID3v2::v4;
}

bool SaveMpeg(TagLib::MPEG::File& file) {
    return file.save(TagLib::MPEG::File::AllTags, TagLib::File::StripNone,
                     Id3v2VersionOf(file.ID3v2Tag()), TagLib::File::DoNotDuplicate);
}
