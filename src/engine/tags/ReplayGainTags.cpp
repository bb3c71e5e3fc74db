/*
 * Turns measured gains and peaks into the texts and numbers each tag format stores, and puts them
 * into tags the caller has opened. One shared walk over the values feeds every format except the
 * R128 fields, which are whole numbers and carry no peak. Nothing here saves a file; that stays
 * with the caller.
 */
#include "engine/tags/ReplayGainTags.h"

#include "engine/tags/TagLibFiles.h"

#include <asftag.h>
#include <id3v2tag.h>
#include <mp4tag.h>
#include <textidentificationframe.h>
#include <xiphcomment.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace TagLib;

namespace {

// Each name with its text, track first; the album's only when there is one.
void ForEachValue(const LoudnessValues& values,
                  const std::function<void(const char* name, const QString& text)>& put) {
    const auto gain = [&](const MeasuredGain& measured, const char* gainName, const char* peakName) {
        put(gainName, ReplayGainText(measured.gainDb));
        if (measured.peak)
            put(peakName, ReplayGainPeakText(*measured.peak));
    };
    gain(values.track, "REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_PEAK");
    if (values.album)
        gain(*values.album, "REPLAYGAIN_ALBUM_GAIN", "REPLAYGAIN_ALBUM_PEAK");
}

} // namespace

double ReplayGainDb(double integratedLufs) {
    return kReplayGainReferenceLufs - integratedLufs;
}

QString ReplayGainText(double gainDb) {
    // "-0.00" would read as a cut to some parsers; a gain that rounds to
    // nothing is written as "+0.00 dB".
    const double rounded = std::round(gainDb * 100.0) / 100.0;
    // The sign comes from the rounded value: -0.004 rounds to negative zero, which is not below 0,
    // so it gets "+", and abs drops its own minus.
    return (rounded < 0 ? QStringLiteral("-") : QStringLiteral("+")) +
           QString::number(std::abs(rounded), 'f', 2) + QStringLiteral(" dB");
}

QString ReplayGainPeakText(double peak) {
    return QString::number(peak, 'f', 6);
}

int R128Gain(double replayGainDb) {
    // A gain of 0.20 dB to -18 LUFS is -4.80 dB to -23 LUFS; times 256 that is -1228.8, rounded to
    // -1229.
    const double q78 =
        std::round((replayGainDb + kR128ReferenceLufs - kReplayGainReferenceLufs) * 256.0);
    // Clamped while still a double, since converting a value outside int's range is undefined.
    return int(std::clamp(q78, -32768.0, 32767.0));
}

void AddToId3v2(ID3v2::Tag& tag, const LoudnessValues& values) {
    ForEachValue(values, [&tag](const char* name, const QString& text) {
        auto* frame = new ID3v2::UserTextIdentificationFrame(String::UTF8);
        frame->setDescription(name);
        frame->setText(ToTagLib(text));
        // The tag takes ownership of the frame. addFrame appends and does not replace, so old
        // frames of the same name must be gone before this runs.
        tag.addFrame(frame);
    });
}

void AddToXiph(Ogg::XiphComment& tag, const LoudnessValues& values) {
    ForEachValue(values, [&tag](const char* name, const QString& text) {
        tag.addField(name, ToTagLib(text), true);
    });
}

void AddR128ToXiph(Ogg::XiphComment& tag, const LoudnessValues& values) {
    tag.addField("R128_TRACK_GAIN", String::number(R128Gain(values.track.gainDb)), true);
    if (values.album)
        tag.addField("R128_ALBUM_GAIN", String::number(R128Gain(values.album->gainDb)), true);
}

void AddToMp4(MP4::Tag& tag, const LoudnessValues& values) {
    ForEachValue(values, [&tag](const char* name, const QString& text) {
        // The names go in lower case here, unlike in the other formats: REPLAYGAIN_TRACK_GAIN
        // becomes ----:com.apple.iTunes:replaygain_track_gain. An item already under that key is
        // replaced.
        tag.setItem(ToTagLib(QStringLiteral("----:com.apple.iTunes:") +
                             QString::fromLatin1(name).toLower()),
                    StringList(ToTagLib(text)));
    });
}

void AddToAsf(ASF::Tag& tag, const LoudnessValues& values) {
    ForEachValue(values, [&tag](const char* name, const QString& text) {
        tag.setAttribute(name, ASF::Attribute(ToTagLib(text)));
    });
}
