#pragma once

// The files a list holds, each known by its device and inode as well as by
// its path: one file reached by two paths (a linked folder, a link to it, a
// second name of it) is one file, and converting it twice would write two
// outputs of the same sound.

#include <QHash>
#include <QPair>
#include <QSet>
#include <QString>

#include <optional>

class ListedFiles {
public:
    // Takes the file at `path` unless the list holds it already, by path or
    // as a file; true when it was taken. A path that names no file (gone
    // since it was found) is known by its spelling alone.
    bool take(const QString& path);
    // The path leaves the list, and with it the file it named when taken.
    void forget(const QString& path);
    void clear();

private:
    using Id = QPair<quint64, quint64>;
    QHash<QString, std::optional<Id>> m_paths;
    QSet<Id> m_files;
};
