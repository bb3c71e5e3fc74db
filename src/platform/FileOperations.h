#pragma once

// Reading, sizing and deleting files, and taking names apart.

#include <QByteArray>
#include <QPair>
#include <QString>

#include <optional>

// Makes the file writable, deletes it, and returns whether no file exists at
// the path afterwards (true when there was nothing to delete).
bool ForceDeleteFile(const QString& path);

// The whole file as bytes, also while another process writes it. Empty when
// there is no file or it is empty; throws platform::Error when the file
// exists but cannot be opened.
QByteArray ReadFileBytes(const QString& path);

// Size of exactly this file (0 for a folder; a link gives its target's
// size), -1 when there is none. Names holding "*" or "?" are names, not
// patterns: such characters are allowed in file names here.
qint64 FileSize(const QString& path);

// The file name after the last "/" without its last extension.
QString FileNameWithoutExt(const QString& path);

// A file's device and inode; nothing when there is no such file.
std::optional<QPair<quint64, quint64>> FileId(const QString& path);

// Whether two paths name the same file or folder on disk, whatever their
// spelling (links, "..", another mount of the same folder).
bool SameFile(const QString& a, const QString& b);
