/*
 * Reverses a recorded MP3 gain change on a partial copy, then puts that copy in the original's
 * place. StepsToUndo() yields one step count or a refusal, and UndoLosslessInPlace() applies it,
 * strips the gain values and the record, and replaces the file. Each stage runs only if the one
 * before it succeeded.
 */
#include "engine/tags/LosslessUndo.h"

#include "engine/mp3/LameReplayGain.h"
#include "engine/mp3/Mp3Gain.h"
#include "engine/outputs/OutputFiles.h"
#include "engine/tags/LoudnessTags.h"
#include "engine/tags/Mp3GainRecord.h"
#include "platform/FileOperations.h"

#include <cstring>

std::optional<int> StepsToUndo(const QString& path, QString* why) {
    const std::optional<Mp3GainUndo> undo = ReadMp3GainUndo(path);
    const auto refuse = [why](const QString& reason) -> std::optional<int> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    if (!undo)
        return refuse(QStringLiteral("no lossless level change is recorded in %1").arg(path));
    // A single step count serves both channels, so a record of left 2 and right 3 is refused.
    if (undo->wrapped || undo->left != undo->right)
        return refuse(QStringLiteral("the recorded change of %1 (%2) changed the channels "
                                     "differently or wrapped gains; it is left as it is")
                          .arg(path, Mp3GainUndoText(*undo)));
    if (undo->left == 0)
        return refuse(QStringLiteral("the record of %1 holds no change").arg(path));
    // A record of 3 steps on both channels gives -3.
    return -undo->left;
}

bool UndoLosslessInPlace(const QString& path, QString* why) {
    const std::optional<int> steps = StepsToUndo(path, why);
    if (!steps)
        return false;
    // Taken before the frames are read, so that a file exchanged during the work is noticed when
    // the result is placed.
    const std::optional<EntryIdentity> original = IdentityOf(path);
    const PartialClaim partial = ClaimPartialOutput(path, path);
    if (!partial.ok()) {
        if (why)
            *why = QStringLiteral("cannot write beside %1: %2")
                       .arg(path, QString::fromLocal8Bit(std::strerror(partial.error)));
        return false;
    }
    QString failure;
    bool done = WriteGainedMp3(path, partial.path, *steps, &failure) &&
                ClearLameReplayGainInFile(partial.path, &failure);
    if (done) {
        const TagPass pass = RemoveMp3GainRecord(partial.path);
        done = pass.ok && pass.read;
        failure = pass.why;
    }
    if (done) {
        // Replaced only while it is the file that was read; never numbered.
        const PlacedOutput placed =
            PlaceOutput(partial.path, path, original, [] { return QString(); });
        // Landing at another path counts as failure too, because the original would still hold the
        // change.
        done = placed.ok() && placed.path == path;
        if (!done)
            failure = QStringLiteral("%1 changed meanwhile or cannot be replaced").arg(path);
    }
    if (!done) {
        ForceDeleteFile(partial.path);
        if (why)
            *why = failure;
    }
    return done;
}
