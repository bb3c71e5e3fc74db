// An output's loudness values, settled once its audio is final and before it
// takes its name: whatever Loudmill changed the level of carries no gain that
// spoke of the old level, and a lossless MP3 change leaves its undo record.

#include "engine/run/FileConversion.h"

#include "engine/run/BatchRun.h"

#include "engine/ffmpeg/EncoderCommand.h"
#include "engine/levels/Loudness.h"
#include "engine/mp3/LameReplayGain.h"
#include "engine/tags/LoudnessTags.h"
#include "engine/tags/LosslessUndo.h"
#include "engine/tags/Mp3GainRecord.h"
#include "platform/Error.h"
#include "platform/FileOperations.h"

#include <QFileInfo>

#include <cmath>

bool FileConversion::levelChanged() const {
    if (m_lossless)
        return m_losslessSteps != 0;
    // A conversion at 100 % keeps the level: its tags are still true.
    return m_plan && (m_plan->targetLufs() || m_plan->chosenPercent().value_or(100) != 100);
}

std::optional<RowStatus> FileConversion::settleLoudnessTags() {
    if (!levelChanged())
        return std::nullopt;
    const bool mp3 = QFileInfo(m_partialPath).suffix().compare(QLatin1String("mp3"),
                                                              Qt::CaseInsensitive) == 0;
    QString why;
    if (mp3 && !ClearLameReplayGainInFile(m_partialPath, &why)) {
        m_log += QStringLiteral("\nLoudness tags: %1\n").arg(why);
        return RowStatus::failed(RowStatus::Failure::CannotConvert);
    }
    TagPass pass;
    if (m_lossless && m_losslessSteps != 0 && !m_undoingLossless) {
        // The record's range is the file's as it is now.
        std::optional<Mp3GainMap> map;
        try {
            map = MapMp3Gains(ReadFileBytes(m_partialPath));
        } catch (const platform::Error&) {
        }
        pass = map ? RecordMp3GainChange(m_partialPath, m_losslessSteps, map->scan.minGain,
                                         map->scan.maxGain)
                   : TagPass{false, false, {}, QStringLiteral("the output cannot be read")};
    } else {
        pass = ClearLoudnessTags(m_partialPath);
    }
    if (!pass.removed.isEmpty())
        m_log += QStringLiteral("\nLoudness tags removed (no longer true): %1\n")
                     .arg(pass.removed.join(QStringLiteral(", ")));
    if (!pass.read || !pass.ok)
        m_log += QStringLiteral("\nLoudness tags: %1\n").arg(pass.why);
    if (!pass.ok)
        return RowStatus::failed(RowStatus::Failure::CannotConvert);
    return std::nullopt;
}

std::optional<RowStatus> FileConversion::prepareLosslessUndo() {
    QString why;
    std::optional<int> steps = StepsToUndo(m_inputPath, &why);
    // The frames stay MP3 frames: any other output name would mislead.
    if (steps && GetOutputExtension(m_run.options).compare(QLatin1String("mp3"),
                                                           Qt::CaseInsensitive) != 0) {
        steps.reset();
        why = QStringLiteral("an undone MP3 stays an MP3: choose MP3 as the output format");
    }
    if (!steps) {
        m_log += why + QLatin1Char('\n');
        m_run.rows.setLog(m_row, m_log);
        deleteStagingCopy();
        m_stagingPath.clear();
        ForceDeleteFile(m_partialPath);
        m_partialPath.clear();
        return RowStatus::failed(RowStatus::Failure::CannotConvert);
    }
    // The same edit as the boost, the other way: nothing is measured first.
    m_lossless = true;
    m_undoingLossless = true;
    m_losslessSteps = *steps;
    m_losslessAskedSteps = *steps;
    m_analysisKind = AnalysisKind::None;
    return std::nullopt;
}

void FileConversion::writeTagsOnly() {
    const std::optional<double> lufs = m_analysis.loudnessLufs;
    if (!lufs) {
        m_log += QStringLiteral("\nTags only: no integrated loudness was measured; nothing written\n");
        finish(RowStatus::failed(RowStatus::Failure::CannotConvert));
        return;
    }
    // The bytes as they are: every audio frame, tag, cover and container
    // detail stays; a remux would rebuild the container and could drop what
    // the muxer does not know. Only the tags are then rewritten, by TagLib.
    QString why;
    if (!CopyIntoPartial(m_inputPath, m_partialPath, &why)) {
        m_log += QStringLiteral("\nTags only: the copy of %1 failed: %2\n").arg(m_inputPath, why);
        finish(RowStatus::error(why));
        return;
    }
    // Digital silence or hiss has no gain worth telling a player: +50 dB
    // would only raise its noise. Its old values go all the same.
    std::optional<LoudnessValues> values;
    if (*lufs > kSilenceBelowLufs) {
        values.emplace();
        values->track.gainDb = ReplayGainDb(*lufs);
        // The sample peak, as ReplayGain has always stated it and players
        // compare it with the gain they apply to the decoded samples.
        const double peakDb = m_sourceDecode ? m_sourceDecode->samplePeakDb : NAN;
        if (std::isfinite(peakDb))
            values->track.peak = std::pow(10.0, peakDb / 20.0);
        // In album mode the album's values go beside the track's: a player
        // set to album gain plays the whole album at one level.
        const std::optional<AlbumLevel> album = albumLevel();
        if (album && album->loudnessLufs && *album->loudnessLufs > kSilenceBelowLufs) {
            values->album.emplace();
            values->album->gainDb = ReplayGainDb(*album->loudnessLufs);
            if (album->peakDb)
                values->album->peak = std::pow(10.0, *album->peakDb / 20.0);
        }
    }
    const TagPass pass = WriteLoudnessTags(m_partialPath, values);
    if (!pass.removed.isEmpty())
        m_log += QStringLiteral("\nLoudness tags replaced: %1\n")
                     .arg(pass.removed.join(QStringLiteral(", ")));
    const bool mp3 = QFileInfo(m_partialPath).suffix().compare(QLatin1String("mp3"),
                                                              Qt::CaseInsensitive) == 0;
    // The LAME header's own ReplayGain field would contradict the tags.
    if (pass.ok && mp3 && !ClearLameReplayGainInFile(m_partialPath, &why)) {
        m_log += QStringLiteral("\nLoudness tags: %1\n").arg(why);
        finish(RowStatus::failed(RowStatus::Failure::CannotConvert));
        return;
    }
    if (!pass.ok) {
        m_log += QStringLiteral("\nLoudness tags: %1\n").arg(pass.why);
        finish(RowStatus::failed(RowStatus::Failure::CannotConvert));
        return;
    }
    if (values) {
        const bool opus = QFileInfo(m_partialPath).suffix().compare(QLatin1String("opus"),
                                                                   Qt::CaseInsensitive) == 0;
        m_log += QStringLiteral("\nLoudness tags written: %1 LUFS measured, track gain %2 "
                                "(ReplayGain 2.0, to %3 LUFS)%4, sample peak %5\n")
                     .arg(QString::number(*lufs, 'f', 2), ReplayGainText(values->track.gainDb))
                     .arg(kReplayGainReferenceLufs)
                     .arg(opus ? QStringLiteral(", R128_TRACK_GAIN %1").arg(R128Gain(values->track.gainDb))
                               : QString())
                     .arg(values->track.peak ? ReplayGainPeakText(*values->track.peak)
                                             : QStringLiteral("unknown"));
    } else {
        m_log += QStringLiteral("\nTags only: %1 LUFS is silence; no gain written\n")
                     .arg(QString::number(*lufs, 'f', 2));
    }
    if (const std::optional<RowStatus> refused = placeOutput()) {
        finish(*refused);
        return;
    }
    if (values && values->album)
        m_log += QStringLiteral("Album: %1 LUFS measured over its tracks, album gain %2, peak %3\n")
                     .arg(QString::number(*albumLevel()->loudnessLufs, 'f', 2),
                          ReplayGainText(values->album->gainDb),
                          values->album->peak ? ReplayGainPeakText(*values->album->peak)
                                              : QStringLiteral("unknown"));
    if (values && values->album)
        finish(RowStatus::completedTagsWritten(values->track.gainDb)
                   .withAlbumGain(values->album->gainDb));
    else
        finish(values ? RowStatus::completedTagsWritten(values->track.gainDb)
                      : RowStatus::completedSilent());
}
