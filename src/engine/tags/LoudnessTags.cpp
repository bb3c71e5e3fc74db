/*
 * Takes loudness values out of the tags of audio files and writes new ones through TagLib.
 * ClearLoudnessTags() and WriteLoudnessTags() both hand a key test to Rework(), which picks the
 * tag format by file extension, removes the entries the test names, adds the given values and
 * saves only if something changed. The names taken out are gathered in the returned TagPass.
 * Clearing drops every key IsLoudnessKey() knows, while writing spares the MP3GAIN_ ones and
 * afterwards reads the file again to confirm the result.
 */
#include "engine/tags/LoudnessTags.h"

#include "engine/tags/ReplayGainTags.h"
#include "engine/tags/TagLibFiles.h"

#include <QFileInfo>

#include <apetag.h>
#include <asffile.h>
#include <commentsframe.h>
#include <flacfile.h>
#include <id3v2tag.h>
#include <mp4file.h>
#include <mpegfile.h>
#include <opusfile.h>
#include <textidentificationframe.h>
#include <vorbisfile.h>
#include <wavfile.h>
#include <xiphcomment.h>

#include <vector>

using namespace TagLib;

namespace {

// The name of an iTunes freeform atom: "----:com.apple.iTunes:NAME" -> NAME.
QString FreeformName(const QString& key) {
    // An ordinary atom such as "trkn" gets an empty name, which neither key test matches, so it
    // stays in the file.
    if (!key.startsWith(QLatin1String("----:")))
        return QString();
    return key.mid(key.lastIndexOf(QLatin1Char(':')) + 1);
}

// The keys of a tag's map (Vorbis fields, APE items) that hold loudness
// values, gathered before any is removed from the map.
template <typename Map>
QStringList LoudnessKeys(const Map& map, bool (*stale)(const QString&)) {
    QStringList keys;
    for (const auto& entry : map) {
        const QString key = FromTagLib(entry.first);
        if (stale(key))
            keys << key;
    }
    return keys;
}

void ClearXiph(Ogg::XiphComment* tag, QStringList& removed, bool (*stale)(const QString&)) {
    if (!tag)
        return;
    // The keys are copied out first because removing fields changes the map they come from.
    const QStringList keys = LoudnessKeys(tag->fieldListMap(), stale);
    for (const QString& key : keys)
        tag->removeFields(ToTagLib(key));
    removed << keys;
}

} // namespace

// Tests a bare key name, ignoring case. The first three are prefixes, so "replaygain_track_gain"
// and "R128_ALBUM_GAIN" both match, while iTunNORM has to match as a whole.
bool IsLoudnessKey(const QString& key) {
    return key.startsWith(QLatin1String("REPLAYGAIN_"), Qt::CaseInsensitive) ||
           key.startsWith(QLatin1String("R128_"), Qt::CaseInsensitive) ||
           key.startsWith(QLatin1String("MP3GAIN_"), Qt::CaseInsensitive) ||
           key.compare(QLatin1String("iTunNORM"), Qt::CaseInsensitive) == 0;
}

// Judges user text and comment frames by their description, and takes RVA2 and RVAD frames out
// whatever `stale` says, since their ID alone marks them as volume adjustments. Any other frame is
// left with an empty name and stays. A null tag is accepted and changes nothing.
void ClearId3v2(ID3v2::Tag* tag, QStringList& removed, bool (*stale)(const QString&)) {
    if (!tag)
        return;
    // Removal waits until the loop is over: removeFrame() alters the list being walked and, with
    // true as its second argument, deletes the frame.
    std::vector<ID3v2::Frame*> doomed;
    for (ID3v2::Frame* frame : tag->frameList()) {
        const ByteVector id = frame->frameID();
        QString name;
        if (id == "RVA2" || id == "RVAD")
            name = QString::fromLatin1(id.data(), int(id.size()));
        else if (auto* text = dynamic_cast<ID3v2::UserTextIdentificationFrame*>(frame))
            name = FromTagLib(text->description());
        else if (auto* comment = dynamic_cast<ID3v2::CommentsFrame*>(frame))
            name = FromTagLib(comment->description());
        if (!name.isEmpty() && (id == "RVA2" || id == "RVAD" || stale(name))) {
            doomed.push_back(frame);
            removed << name;
        }
    }
    for (ID3v2::Frame* frame : doomed)
        tag->removeFrame(frame, true);
}

// Accepts a null tag, which is what an MP3 without an APE tag gives.
void ClearApe(APE::Tag* tag, QStringList& removed, bool (*stale)(const QString&)) {
    if (!tag)
        return;
    const QStringList keys = LoudnessKeys(tag->itemListMap(), stale);
    for (const QString& key : keys)
        tag->removeItem(ToTagLib(key));
    removed << keys;
}

namespace {

enum class TagFamily { None, Mp3, Wav, Flac, Ogg, Opus, Mp4, Asf };

TagFamily FamilyOf(const QString& path) {
    // The extension alone decides, not the content: "Song.MP3" is Mp3, and a name without a listed
    // extension is None.
    const QString extension = QFileInfo(path).suffix().toLower();
    static const std::vector<std::pair<QLatin1String, TagFamily>> families{
        {QLatin1String("mp3"), TagFamily::Mp3},  {QLatin1String("wav"), TagFamily::Wav},
        {QLatin1String("flac"), TagFamily::Flac}, {QLatin1String("ogg"), TagFamily::Ogg},
        {QLatin1String("oga"), TagFamily::Ogg},  {QLatin1String("opus"), TagFamily::Opus},
        {QLatin1String("m4a"), TagFamily::Mp4},  {QLatin1String("mp4"), TagFamily::Mp4},
        {QLatin1String("m4b"), TagFamily::Mp4},  {QLatin1String("wma"), TagFamily::Asf},
    };
    for (const auto& [name, family] : families)
        if (extension == name)
            return family;
    return TagFamily::None;
}

// The values a pass takes out: every loudness value, or only those that
// speak of the level (a lossless change's undo record stays true while the
// frames keep that change).
using KeyTest = bool (*)(const QString&);

// REPLAYGAIN_TRACK_GAIN passes this test and MP3GAIN_UNDO does not, so writing new values leaves
// the undo record in place.
bool IsGainKey(const QString& key) {
    return IsLoudnessKey(key) && !key.startsWith(QLatin1String("MP3GAIN_"), Qt::CaseInsensitive);
}

// An Ogg file's comment with the stale values out and `values` in: Opus
// players read R128 gains, every other Ogg codec's ReplayGain.
template <typename OggFile>
bool ReworkOgg(OggFile& file, bool opus, KeyTest stale, const LoudnessValues* values,
               TagPass& pass) {
    Ogg::XiphComment* tag = file.tag();
    ClearXiph(tag, pass.removed, stale);
    if (values && tag)
        opus ? AddR128ToXiph(*tag, *values) : AddToXiph(*tag, *values);
    // Without a tag there is nothing to remove and nowhere to put values, so the result is false
    // and the file is not saved.
    return !pass.removed.isEmpty() || (values && tag);
}

// The file's tags with the values `stale` names taken out and, given
// `values`, those put in their place. Written only when something changed.
// With dryRun the file is only read: `removed` then names what a pass would
// take out.
TagPass Rework(const QString& path, KeyTest stale, const LoudnessValues* values,
               bool dryRun = false) {
    TagPass pass;
    // Kept in a local variable because c_str() below must stay valid while TagLib opens the file.
    const std::string name = QFile::encodeName(path).toStdString();
    bool changed = false;
    bool saved = true;
    switch (FamilyOf(path)) {
    case TagFamily::None:
        break;
    case TagFamily::Mp3: {
        // The false skips reading the audio properties, as only the tags are needed here.
        MPEG::File file(name.c_str(), false);
        if (!(pass.read = file.isValid()))
            break;
        ClearId3v2(file.ID3v2Tag(), pass.removed, stale);
        // New values go only into the ID3v2 tag, so old ones left in the APE tag would contradict
        // them.
        ClearApe(file.APETag(), pass.removed, stale);
        // The true creates an ID3v2 tag if the file has none, which makes the dereference valid.
        if (values)
            AddToId3v2(*file.ID3v2Tag(true), *values);
        changed = !pass.removed.isEmpty() || values;
        if (changed && !dryRun)
            saved = SaveMpeg(file);
        break;
    }
    case TagFamily::Wav: {
        RIFF::WAV::File file(name.c_str(), false);
        if (!(pass.read = file.isValid()))
            break;
        // TagLib hands out an ID3v2 tag object for a WAV even if the file holds none, so presence
        // is asked separately, and adding values below needs no null check.
        if (file.hasID3v2Tag())
            ClearId3v2(file.ID3v2Tag(), pass.removed, stale);
        if (values)
            AddToId3v2(*file.ID3v2Tag(), *values);
        changed = !pass.removed.isEmpty() || values;
        // StripNone keeps the WAV's other tags when the file is saved.
        if (changed && !dryRun)
            saved = file.save(RIFF::WAV::File::AllTags, File::StripNone,
                              Id3v2VersionOf(file.ID3v2Tag()));
        break;
    }
    case TagFamily::Flac: {
        FLAC::File file(name.c_str(), false);
        if (!(pass.read = file.isValid()))
            break;
        // A comment block is created only when there are values to store. A clearing pass may get
        // null here, which ClearXiph() accepts.
        Ogg::XiphComment* tag = file.xiphComment(values != nullptr);
        ClearXiph(tag, pass.removed, stale);
        if (values && tag)
            AddToXiph(*tag, *values);
        changed = !pass.removed.isEmpty() || values;
        if (changed && !dryRun)
            saved = file.save();
        break;
    }
    case TagFamily::Ogg: {
        // An .ogg is mostly Vorbis, sometimes Opus.
        Ogg::Vorbis::File vorbis(name.c_str(), false);
        // Vorbis is tried first; only if that fails is the file opened as Opus, and only a second
        // failure marks it unreadable. The codec found also decides between ReplayGain and R128
        // values.
        if (vorbis.isValid()) {
            changed = ReworkOgg(vorbis, false, stale, values, pass);
            if (changed && !dryRun)
                saved = vorbis.save();
            break;
        }
        Ogg::Opus::File opus(name.c_str(), false);
        if (!(pass.read = opus.isValid()))
            break;
        changed = ReworkOgg(opus, true, stale, values, pass);
        if (changed && !dryRun)
            saved = opus.save();
        break;
    }
    case TagFamily::Opus: {
        Ogg::Opus::File file(name.c_str(), false);
        if (!(pass.read = file.isValid()))
            break;
        changed = ReworkOgg(file, true, stale, values, pass);
        if (changed && !dryRun)
            saved = file.save();
        break;
    }
    case TagFamily::Mp4: {
        MP4::File file(name.c_str(), false);
        if (!(pass.read = file.isValid()))
            break;
        MP4::Tag* tag = file.tag();
        if (!tag)
            break;
        QStringList keys;
        for (const auto& item : tag->itemMap()) {
            // The test sees the bare name, but the full atom key is kept because removeItem()
            // needs it.
            if (stale(FreeformName(FromTagLib(item.first))))
                keys << FromTagLib(item.first);
        }
        for (const QString& key : keys)
            tag->removeItem(ToTagLib(key));
        pass.removed << keys;
        if (values)
            AddToMp4(*tag, *values);
        // Given values force a save even when no old entry was removed.
        changed = !keys.isEmpty() || values;
        if (changed && !dryRun)
            saved = file.save();
        break;
    }
    case TagFamily::Asf: {
        ASF::File file(name.c_str(), false);
        if (!(pass.read = file.isValid()))
            break;
        ASF::Tag* tag = file.tag();
        if (!tag)
            break;
        QStringList keys;
        for (const auto& attribute : tag->attributeListMap()) {
            // ASF attribute names are tested as they stand, with no prefix to strip.
            if (stale(FromTagLib(attribute.first)))
                keys << FromTagLib(attribute.first);
        }
        for (const QString& key : keys)
            tag->removeItem(ToTagLib(key));
        pass.removed << keys;
        if (values)
            AddToAsf(*tag, *values);
        changed = !keys.isEmpty() || values;
        if (changed && !dryRun)
            saved = file.save();
        break;
    }
    }
    // An unreadable file sets the reason but leaves `ok` untouched here, so callers have to look
    // at `read` as well.
    if (!pass.read)
        pass.why = QStringLiteral("the tags of %1 cannot be read").arg(path);
    if (!saved) {
        pass.ok = false;
        pass.why = QStringLiteral("the tags of %1 cannot be written").arg(path);
    }
    return pass;
}

} // namespace

TagPass ClearLoudnessTags(const QString& path) {
    return Rework(path, IsLoudnessKey, nullptr);
}

// Goes by the extension without opening the file, so true does not promise that its tags can be
// read.
bool HoldsLoudnessTags(const QString& path) {
    return FamilyOf(path) != TagFamily::None;
}

TagPass WriteLoudnessTags(const QString& path, const std::optional<LoudnessValues>& values) {
    TagPass pass;
    // Refused here because Rework() passes over an unknown format without reporting an error.
    if (!HoldsLoudnessTags(path)) {
        pass.ok = false;
        pass.why = QStringLiteral("%1 is of a format with no place for loudness tags").arg(path);
        return pass;
    }
    // With no values given, this only takes out the old gain entries.
    pass = Rework(path, IsGainKey, values ? &*values : nullptr);
    // A file TagLib cannot read takes no values either.
    if (!pass.read)
        pass.ok = false;
    // TagLib may save a damaged file (a WAV whose header names no WAVE)
    // without the tags landing where a reader finds them: the values are
    // read back before the row may say they were written.
    if (pass.ok && values) {
        // The dry run lists the gain entries now in the file and saves nothing. The old ones were
        // removed before the new were added, so an empty list means the new values did not arrive.
        const TagPass check = Rework(path, IsGainKey, nullptr, /*dryRun=*/true);
        if (!check.read || check.removed.isEmpty()) {
            pass.ok = false;
            pass.why = QStringLiteral("%1: the loudness tags written are not there when read back")
                           .arg(path);
        }
    }
    return pass;
}
