/*
 * Decides which path an output gets and whether it may replace the file there. claim() asks
 * holderOf() what holds the wanted path, applies the user's rule to the answer and falls back on
 * claimNextFree() when that leaves no path. start() empties the noted entries, so noteBeforeRun()
 * must come after it and before the claims. Paths handed out join m_claimed, which keeps later
 * rows off them.
 */
#include "engine/outputs/OutputPlaces.h"

#include "engine/outputs/OutputNames.h"
#include "engine/run/BatchRun.h"
#include "platform/FileOperations.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>


namespace {

QString Cleaned(const QString& path) {
    return QDir::cleanPath(path);
}

// The split is at the last dot: "a.b.mp3" with 2 becomes "a.b (2).mp3".
QString Numbered(const QString& wanted, int n) {
    const QFileInfo info(wanted);
    const QString extension = info.suffix().isEmpty() ? QString() : '.' + info.suffix();
    return WithDelimiter(info.path()) +
           NameWithinLimit(info.completeBaseName(), QStringLiteral(" (%1)%2").arg(n).arg(extension));
}

} // namespace

void OutputPlaces::start(const FileRows& rows) {
    m_claimed.clear();
    m_listedSources.clear();
    m_listedFiles.clear();
    m_before.clear();
    for (int row = 0; row < rows.rowCount(); ++row) {
        const QString path = rows.folder(row) + rows.caption(row);
        m_listedSources.insert(Cleaned(path));
        if (const auto id = FileId(path))
            m_listedFiles.insert(*id);
    }
}

void OutputPlaces::noteBeforeRun(const QString& wanted) {
    if (const auto id = IdentityOf(wanted))
        m_before.insert(Cleaned(wanted), *id);
}

OutputPlaces::Holder OutputPlaces::holderOf(const QString& candidate,
                                            const QString& sourcePath) const {
    const QString cleaned = Cleaned(candidate);
    // Claims are asked first, since a claimed path may have no file yet.
    if (m_claimed.contains(cleaned))
        return Holder::Existing;
    const auto id = FileId(candidate);
    // The identity finds the source under another path, such as a hard link. Two missing
    // identities would compare equal, hence the test of id.
    if (cleaned == Cleaned(sourcePath) || (id && id == FileId(sourcePath)))
        return Holder::OwnSource;
    if (m_listedSources.contains(cleaned) || (id && m_listedFiles.contains(*id)))
        return Holder::ListedFile;
    // A dangling link counts: a rename would replace it.
    if (IdentityOf(candidate))
        return Holder::Existing;
    return Holder::Nothing;
}

OutputPlace OutputPlaces::claim(const QString& wanted, const QString& sourcePath,
                                ExistingOutput rule) {
    OutputPlace place;
    switch (holderOf(wanted, sourcePath)) {
    case Holder::Nothing:
        place.path = wanted;
        break;
    case Holder::OwnSource:
        if (rule == ExistingOutput::Replace) {
            place.path = wanted;
            place.replaces = IdentityOf(wanted);
        }
        // Under any other rule, Skip included, the path stays empty and the output is numbered.
        break;
    case Holder::ListedFile:
        break;
    case Holder::Existing:
        if (rule == ExistingOutput::Skip) {
            place.skip = true;
            return place;
        }
        if (rule == ExistingOutput::Replace && !m_claimed.contains(Cleaned(wanted))) {
            const auto now = IdentityOf(wanted);
            const auto before = m_before.find(Cleaned(wanted));
            // The entry must be the one noted, with the same change time; otherwise the path stays
            // empty and numbering follows.
            if (now && before != m_before.end() && *before == *now) {
                place.path = wanted;
                place.replaces = now;
            }
        }
        break;
    }
    if (place.path.isEmpty())
        return {claimNextFree(wanted, sourcePath), false, std::nullopt};
    m_claimed.insert(Cleaned(place.path));
    return place;
}

QString OutputPlaces::claimNextFree(const QString& wanted, const QString& sourcePath) {
    QString result;
    // Each number is put on the wanted name anew, so " (2)" is followed by " (3)", not by " (2)
    // (3)".
    for (int n = 2;; ++n) {
        result = Numbered(wanted, n);
        if (holderOf(result, sourcePath) == Holder::Nothing)
            break;
    }
    m_claimed.insert(Cleaned(result));
    return result;
}
