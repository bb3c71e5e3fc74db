#pragma once

// What the tag code shares over TagLib: its strings as Qt's, and the one way
// an MP3's tags are written back.

#include <QString>
#include <QStringList>

#include <id3v2.h>
#include <tstring.h>

namespace TagLib {
namespace ID3v2 {
class Tag;
}
namespace APE {
class Tag;
}
namespace MPEG {
class File;
}
} // namespace TagLib

QString FromTagLib(const TagLib::String& text);
TagLib::String ToTagLib(const QString& text);

// The version a file's ID3v2 tag already has (2.3 or 2.4), so that a rewrite
// keeps it; 2.4 when there is none.
TagLib::ID3v2::Version Id3v2VersionOf(const TagLib::ID3v2::Tag* tag);

// Writes an MP3's tags back as they are: its ID3v2 in its own version, its
// APEv2 and ID3v1 where they are, none copied into another, an emptied one
// removed.
bool SaveMpeg(TagLib::MPEG::File& file);

// Takes the loudness values out of an ID3v2 or APEv2 tag; the keys taken
// out are added to `removed`. `stale` names the keys to take (IsLoudnessKey:
// every one); ID3v2's relative volume frames go in any case.
bool IsLoudnessKey(const QString& key);
void ClearId3v2(TagLib::ID3v2::Tag* tag, QStringList& removed,
                bool (*stale)(const QString&) = IsLoudnessKey);
void ClearApe(TagLib::APE::Tag* tag, QStringList& removed,
              bool (*stale)(const QString&) = IsLoudnessKey);
