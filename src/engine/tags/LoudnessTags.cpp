#include "engine/tags/LoudnessTags.h"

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
    if (!key.startsWith(QLatin1String("----:")))
        return QString();
    return key.mid(key.lastIndexOf(QLatin1Char(':')) + 1);
}

// The keys of a tag's map (Vorbis fields, APE items) that hold loudness
// values, gathered before any is removed from the map.
template <typename Map>
QStringList LoudnessKeys(const Map& map) {
    QStringList keys;
    for (const auto& entry : map) {
        const QString key = FromTagLib(entry.first);
        if (IsLoudnessKey(key))
            keys << key;
    }
    return keys;
}

void ClearXiph(Ogg::XiphComment* tag, QStringList& removed) {
    if (!tag)
        return;
    const QStringList keys = LoudnessKeys(tag->fieldListMap());
    for (const QString& key : keys)
        tag->removeFields(ToTagLib(key));
    removed << keys;
}

// Whether anything was taken out (the file is to be saved then).
bool ClearXiphFile(File& file, Ogg::XiphComment* tag, TagPass& pass) {
    if (!file.isValid()) {
        pass.read = false;
        return false;
    }
    ClearXiph(tag, pass.removed);
    return !pass.removed.isEmpty();
}

} // namespace

bool IsLoudnessKey(const QString& key) {
    return key.startsWith(QLatin1String("REPLAYGAIN_"), Qt::CaseInsensitive) ||
           key.startsWith(QLatin1String("R128_"), Qt::CaseInsensitive) ||
           key.startsWith(QLatin1String("MP3GAIN_"), Qt::CaseInsensitive) ||
           key.compare(QLatin1String("iTunNORM"), Qt::CaseInsensitive) == 0;
}

void ClearId3v2(ID3v2::Tag* tag, QStringList& removed) {
    if (!tag)
        return;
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
        if (!name.isEmpty() && (id == "RVA2" || id == "RVAD" || IsLoudnessKey(name))) {
            doomed.push_back(frame);
            removed << name;
        }
    }
    for (ID3v2::Frame* frame : doomed)
        tag->removeFrame(frame, true);
}

void ClearApe(APE::Tag* tag, QStringList& removed) {
    if (!tag)
        return;
    const QStringList keys = LoudnessKeys(tag->itemListMap());
    for (const QString& key : keys)
        tag->removeItem(ToTagLib(key));
    removed << keys;
}

TagPass ClearLoudnessTags(const QString& path) {
    TagPass pass;
    const QString extension = QFileInfo(path).suffix().toLower();
    const std::string name = QFile::encodeName(path).toStdString();
    bool changed = false;
    bool saved = true;
    if (extension == QLatin1String("mp3")) {
        MPEG::File file(name.c_str(), false);
        if (!file.isValid()) {
            pass.read = false;
        } else {
            ClearId3v2(file.ID3v2Tag(), pass.removed);
            ClearApe(file.APETag(), pass.removed);
            changed = !pass.removed.isEmpty();
            if (changed)
                saved = SaveMpeg(file);
        }
    } else if (extension == QLatin1String("wav")) {
        RIFF::WAV::File file(name.c_str(), false);
        if (!file.isValid()) {
            pass.read = false;
        } else if (file.hasID3v2Tag()) {
            ClearId3v2(file.ID3v2Tag(), pass.removed);
            changed = !pass.removed.isEmpty();
            if (changed)
                saved = file.save(RIFF::WAV::File::AllTags, File::StripNone,
                                  Id3v2VersionOf(file.ID3v2Tag()));
        }
    } else if (extension == QLatin1String("flac")) {
        FLAC::File file(name.c_str(), false);
        changed = ClearXiphFile(file, file.isValid() ? file.xiphComment() : nullptr, pass);
        if (changed)
            saved = file.save();
    } else if (extension == QLatin1String("ogg")) {
        Ogg::Vorbis::File file(name.c_str(), false);
        changed = ClearXiphFile(file, file.isValid() ? file.tag() : nullptr, pass);
        if (changed)
            saved = file.save();
    } else if (extension == QLatin1String("opus")) {
        Ogg::Opus::File file(name.c_str(), false);
        changed = ClearXiphFile(file, file.isValid() ? file.tag() : nullptr, pass);
        if (changed)
            saved = file.save();
    } else if (extension == QLatin1String("m4a")) {
        MP4::File file(name.c_str(), false);
        if (!file.isValid()) {
            pass.read = false;
        } else if (MP4::Tag* tag = file.tag()) {
            QStringList keys;
            for (const auto& item : tag->itemMap()) {
                if (IsLoudnessKey(FreeformName(FromTagLib(item.first))))
                    keys << FromTagLib(item.first);
            }
            for (const QString& key : keys)
                tag->removeItem(ToTagLib(key));
            pass.removed << keys;
            changed = !keys.isEmpty();
            if (changed)
                saved = file.save();
        }
    } else if (extension == QLatin1String("wma")) {
        ASF::File file(name.c_str(), false);
        if (!file.isValid()) {
            pass.read = false;
        } else if (ASF::Tag* tag = file.tag()) {
            QStringList keys;
            for (const auto& attribute : tag->attributeListMap()) {
                if (IsLoudnessKey(FromTagLib(attribute.first)))
                    keys << FromTagLib(attribute.first);
            }
            for (const QString& key : keys)
                tag->removeItem(ToTagLib(key));
            pass.removed << keys;
            changed = !keys.isEmpty();
            if (changed)
                saved = file.save();
        }
    }
    if (!pass.read)
        pass.why = QStringLiteral("the tags of %1 cannot be read").arg(path);
    if (!saved) {
        pass.ok = false;
        pass.why = QStringLiteral("the tags of %1 cannot be written").arg(path);
    }
    return pass;
}
