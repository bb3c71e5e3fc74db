/*
 * Keeps a running total of lossless level steps in an MP3's APEv2 tag, as text that can be parsed
 * back. Recording a change reads the old total, adds the new steps, clears what described the
 * former level, then writes the total and gain range in a single save. Undoing a change leaves the
 * clearing to the general loudness pass.
 */
#include "engine/tags/Mp3GainRecord.h"

#include "engine/tags/TagLibFiles.h"

#include <QFile>
#include <QRegularExpression>

#include <apetag.h>
#include <mpegfile.h>

using namespace TagLib;

namespace {

const char* const kUndoKey = "MP3GAIN_UNDO";
const char* const kMinMaxKey = "MP3GAIN_MINMAX";

std::optional<Mp3GainUndo> UndoIn(MPEG::File& file) {
    APE::Tag* tag = file.isValid() ? file.APETag() : nullptr;
    if (!tag)
        return std::nullopt;
    const auto& items = tag->itemListMap();
    const auto found = items.find(kUndoKey);
    if (found == items.end())
        return std::nullopt;
    return ParseMp3GainUndo(FromTagLib(found->second.toString()));
}

} // namespace

std::optional<Mp3GainUndo> ParseMp3GainUndo(const QString& text) {
    // At most three digits a field, so toInt cannot overflow. Other shapes, such as "+0005,+005,N"
    // or a text without the third field, count as no record.
    static const QRegularExpression form(QStringLiteral("^\\s*([+-]?\\d{1,3}),([+-]?\\d{1,3}),([NWnw])\\s*$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    Mp3GainUndo undo;
    undo.left = match.captured(1).toInt();
    undo.right = match.captured(2).toInt();
    undo.wrapped = match.captured(3).compare(QLatin1String("W"), Qt::CaseInsensitive) == 0;
    return undo;
}

QString Mp3GainUndoText(const Mp3GainUndo& undo) {
    const auto steps = [](int n) {
        // The sign is placed apart from the padded digits: -5 gives "-005" and 0 gives "+000".
        return QStringLiteral("%1%2").arg(n < 0 ? '-' : '+').arg(std::abs(n), 3, 10, QLatin1Char('0'));
    };
    return QStringLiteral("%1,%2,%3")
        .arg(steps(undo.left), steps(undo.right), undo.wrapped ? QStringLiteral("W") : QStringLiteral("N"));
}

QString Mp3GainMinMaxText(int minGain, int maxGain) {
    return QStringLiteral("%1,%2")
        .arg(minGain, 3, 10, QLatin1Char('0'))
        .arg(maxGain, 3, 10, QLatin1Char('0'));
}

std::optional<Mp3GainUndo> ReadMp3GainUndo(const QString& path) {
    MPEG::File file(QFile::encodeName(path).constData(), false);
    return UndoIn(file);
}

TagPass RecordMp3GainChange(const QString& path, int steps, int minGain, int maxGain) {
    TagPass pass;
    MPEG::File file(QFile::encodeName(path).constData(), false);
    // A stream TagLib cannot follow keeps its level change, without a record.
    if (!file.isValid()) {
        pass.read = false;
        pass.why = QStringLiteral("the tags of %1 cannot be read").arg(path);
        return pass;
    }
    // Must come before ClearApe, which takes the old record out with the other MP3GAIN_* keys. An
    // earlier "+005,+005,N" and steps of -2 give "+003,+003,N"; without a record the sum starts at
    // zero, and an earlier W is kept.
    Mp3GainUndo undo = UndoIn(file).value_or(Mp3GainUndo{});
    undo.left += steps;
    undo.right += steps;
    ClearId3v2(file.ID3v2Tag(), pass.removed);
    // Passing true creates the tag when the file has none, so `ape` can be used unchecked below.
    APE::Tag* ape = file.APETag(true);
    ClearApe(ape, pass.removed);
    ape->addValue(kUndoKey, ToTagLib(Mp3GainUndoText(undo)), true);
    ape->addValue(kMinMaxKey, ToTagLib(Mp3GainMinMaxText(minGain, maxGain)), true);
    if (!SaveMpeg(file)) {
        pass.ok = false;
        pass.why = QStringLiteral("the tags of %1 cannot be written").arg(path);
    }
    return pass;
}

TagPass RemoveMp3GainRecord(const QString& path) {
    return ClearLoudnessTags(path);
}
