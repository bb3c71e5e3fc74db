#pragma once

// Where a run's outputs may go. A listed file is never the output of another
// row: that clash always gets the next free name, "<name> (2).<ext>",
// "<name> (3).<ext>", ... A file already at the output's path (another output
// of this run, an earlier run's output, an unrelated file) is handled as the
// user chose: numbered, replaced, or the row skipped. Only a file that was
// there when the run started is ever replaced: one that appeared since is
// another row's or another program's fresh output, and replacing it would
// take a completed file from under its owner, so the new one is numbered.
// The row's own source is replaced only when the user chose "replace";
// otherwise the output is numbered beside it.

#include "engine/outputs/OutputFiles.h"
#include "settings/OptionTable.h"

#include <QHash>
#include <QPair>
#include <QSet>
#include <QString>

#include <optional>

class FileRows;

// Where one row's output goes.
struct OutputPlace {
    QString path;  // empty when the row is skipped
    bool skip = false;
    // The file at `path` the user chose to replace (device and inode of the
    // entry), when one was there.
    std::optional<EntryIdentity> replaces;
};

class OutputPlaces {
public:
    // Takes every listed file, by path and as device and inode, and forgets
    // the outputs of an earlier run.
    void start(const FileRows& rows);
    // Notes what lies at an output path as the run starts: only that may be
    // replaced.
    void noteBeforeRun(const QString& wanted);
    // The place for the wanted output, claimed for this run.
    OutputPlace claim(const QString& wanted, const QString& sourcePath, ExistingOutput rule);
    // The next numbered name after `wanted` that nothing holds, claimed: for
    // a file that appeared at the output's path while the row converted.
    QString claimNextFree(const QString& wanted, const QString& sourcePath);

private:
    enum class Holder { Nothing, OwnSource, ListedFile, Existing };
    Holder holderOf(const QString& candidate, const QString& sourcePath) const;

    QSet<QString> m_claimed;                     // outputs this run has written or is writing
    QSet<QString> m_listedSources;               // every listed file, cleaned
    QSet<QPair<quint64, quint64>> m_listedFiles; // and as device and inode
    QHash<QString, EntryIdentity> m_before; // output paths' entries at the start
};
