/*
 * Picks output paths that meet neither a listed file nor an output already claimed in the same
 * run. start() must come before a run's first claim(), since it drops the old claims and records
 * the listed files. claim() then tests names through clashes() and numbers them until one is free.
 */
#include "conversion/OutputPlaces.h"

#include "conversion/BatchRun.h"
#include "util/FileOperations.h"
#include "util/Folders.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString Cleaned(const QString& path) {
    return QDir::cleanPath(path);
}

} // namespace

void OutputPlaces::start(const FileRows& rows) {
    m_claimed.clear();
    m_listedSources.clear();
    m_listedFiles.clear();
    for (int row = 0; row < rows.rowCount(); ++row) {
        const QString path = rows.folder(row) + rows.caption(row);
        m_listedSources.insert(Cleaned(path));
        if (const auto id = FileId(path))
            m_listedFiles.insert(*id);
    }
}

bool OutputPlaces::clashes(const QString& candidate, const QString& sourcePath) const {
    const QString cleaned = Cleaned(candidate);
    if (m_claimed.contains(cleaned))
        return true;
    // Tested after the claims, so even a row's own source path is refused once another output has
    // taken it.
    if (cleaned == Cleaned(sourcePath))
        return false;
    if (m_listedSources.contains(cleaned))
        return true;
    const auto id = FileId(candidate);
    // Catches a listed file reached by another name, such as a hard link; without an id, only the
    // paths count.
    return id && id != FileId(sourcePath) && m_listedFiles.contains(*id);
}

QString OutputPlaces::claim(const QString& wanted, const QString& sourcePath) {
    QString result = wanted;
    if (clashes(wanted, sourcePath)) {
        const QFileInfo info(wanted);
        const QString folder = WithDelimiter(info.path());
        const QString base = info.completeBaseName();
        const QString extension = info.suffix().isEmpty() ? QString() : '.' + info.suffix();
        for (int n = 2;; ++n) {
            result = folder + QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(extension);
            if (!clashes(result, sourcePath))
                break;
        }
    }
    m_claimed.insert(Cleaned(result));
    return result;
}
