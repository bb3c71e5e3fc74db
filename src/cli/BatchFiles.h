#pragma once

// What the batch mode and the analysis read from the command line: the files
// each PATH stands for, and the options to start from.

#include "platform/SkippedPaths.h"
#include "settings/Options.h"

#include <QByteArray>
#include <QList>
#include <QString>

// One file to convert: its path, and the folder under the output folder
// that mirrors where it lies under its PATH argument (--keep-tree).
struct BatchFile {
    QString path;
    QString subfolder; // relative, ends with "/"; empty for the output folder itself
    // In album mode the files of one PATH are one album: the PATH's place
    // among the arguments.
    int album = 0;
};

// The files a PATH stands for: a file itself, a folder's audio files with
// its subfolders'. What exists but cannot be used goes to `skipped`; empty
// with `error` set when the PATH is not there at all. `isFolder` is set for
// a folder. `bytes`: the PATH as the program got it.
QList<BatchFile> FilesOf(const QString& path, const QByteArray& bytes, SkippedPaths& skipped,
                         QString* error, bool* isFolder);

// The options a script gets without --defaults' reproducibility: the
// stored ones. With it, the built-in ones, writing into the music folder
// (the home folder on an account without one).
Options StartingOptions(bool defaults);
