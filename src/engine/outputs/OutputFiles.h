#pragma once

// The files a run writes into output folders: the hidden partial under which
// an output is written until it is complete, and the final step that gives
// it its name. Another program (a second window, a batch run, the user) may
// write into the same folder at the same moment, so nothing here assumes a
// name is free: a partial is created exclusively under a name no other
// program can choose, and the final step never replaces a file it did not
// decide to replace.

#include <QString>

#include <functional>
#include <optional>

// A directory entry as it was seen: device, inode and the time its inode
// last changed. The time tells a file apart from a new one that was given the
// inode a removed file freed.
struct EntryIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 changedSeconds = 0;
    qint64 changedNanoseconds = 0;
    bool operator==(const EntryIdentity& o) const {
        return device == o.device && inode == o.inode && changedSeconds == o.changedSeconds &&
               changedNanoseconds == o.changedNanoseconds;
    }
    bool operator!=(const EntryIdentity& o) const { return !(*this == o); }
};
// The entry itself, a link not followed (what a rename onto it replaces);
// nothing when there is none.
std::optional<EntryIdentity> IdentityOf(const QString& path);

// A partial claimed for one job: the path, or the system's error number.
struct PartialClaim {
    QString path;
    int error = 0;
    bool ok() const { return !path.isEmpty(); }
};

// Creates an empty hidden file beside `outputPath` (same folder, same
// extension) under a name made of this process's id, a job number counted by
// this process and a random part, with O_EXCL: the file is ours from the start, and the encoder
// may be told to write over it. The path is written down in this program's
// working folder, so that a partial left by a program that died is removed
// once the program is known to be gone (RemovePartialsListedIn).
// The file gets the mode the user's umask gives new files, narrowed to what
// `sourcePath` allows its group and others before any byte is written: a
// private source never gives an output others can read. The owner keeps
// reading and writing, which the encoder and the checks after it need.
PartialClaim ClaimPartialOutput(const QString& outputPath, const QString& sourcePath = QString());

// Fills a claimed partial with the bytes of `sourcePath` as they are, in
// pieces (a long recording is never held whole). False with the system's
// words in `why` when a read or a write failed ("No space left on device");
// the partial then holds a part and is to be deleted.
bool CopyIntoPartial(const QString& sourcePath, const QString& partialPath, QString* why = nullptr);

// Whether a file name is the name of a partial (of any program).
bool IsPartialName(const QString& fileName);

// Deletes the partials a program listed in its working folder `folder`; only
// for the folder of a program that has ended.
void RemovePartialsListedIn(const QString& folder);

// Whether a system error number says a folder refuses to take files (no
// rights, read-only, gone or not a folder) rather than that one file failed.
bool IsFolderRefusal(int error);

// Whether the folder takes new files: a file is created in it and removed
// again (rights as checked by access() say nothing for root or read-only
// mounts). 0 when it does, else the error number.
int FolderWriteError(const QString& folder);

// The final step. `replaced` is the file (device and inode) the user chose to
// replace, seen when the file started; it is replaced atomically only if it
// is still the file at `wanted`. Otherwise the partial takes `wanted` only if
// nothing is there (renameat2 with RENAME_NOREPLACE, or link and unlink where
// the file system has no such rename); when something is, `nextName` gives
// the next name to try. The result is the path the output now has, or the
// error number.
struct PlacedOutput {
    QString path;
    int error = 0;
    bool ok() const { return !path.isEmpty(); }
};
PlacedOutput PlaceOutput(const QString& partial, const QString& wanted,
                         const std::optional<EntryIdentity>& replaced,
                         const std::function<QString()>& nextName);
