#pragma once

// Where a run's outputs may go: never onto another listed file, never onto
// another output of the same run. A clash gets the next free name,
// "<name> (2).<ext>", "<name> (3).<ext>", ...; the row's own source may be
// replaced (that is writing over it on purpose), and so may a file an
// earlier run left.

#include <QPair>
#include <QSet>
#include <QString>

class FileRows;

class OutputPlaces {
public:
    // Takes every listed file, by path and as device and inode, and forgets
    // the outputs of an earlier run.
    void start(const FileRows& rows);
    // A free output path for the wanted one, claimed for this run.
    QString claim(const QString& wanted, const QString& sourcePath);

private:
    bool clashes(const QString& candidate, const QString& sourcePath) const;

    QSet<QString> m_claimed;                     // outputs this run has written or is writing
    QSet<QString> m_listedSources;               // every listed file, cleaned
    QSet<QPair<quint64, quint64>> m_listedFiles; // and as device and inode
};
