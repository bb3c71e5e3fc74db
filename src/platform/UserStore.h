#pragma once

#include "platform/RegFileFormat.h"
#include "platform/RegistryValues.h"

#include <QString>
#include <optional>

namespace platform {

// The current user's hive on Linux: one UTF-8 text file in REGEDIT4 syntax
// under $XDG_CONFIG_HOME/Loudmill/ (default ~/.config/Loudmill/). Sections are
// key paths from the root of the hive ("[Software\Loudmill\Options]"), values
// are "name"=dword:0000000a, "name"="text" (with \\ and \" escaped) or
// "name"=hex(N):aa,bb,... for any other type, and for a text that the quoted
// form could not give back exactly (a line break, a missing terminator).
// Key paths and value names compare ignoring letter case.
//
// Every change re-reads the file under an exclusive lock (flock on
// "registry.reg.lock" beside it) and replaces it whole and atomically (new
// file, fsync, rename, fsync of the folder), so a crash never leaves a torn
// file and two running programs never lose each other's values. A file that
// cannot be parsed is set aside as "registry.reg.damaged-<time>" and the store
// starts empty. A symbolic link, a folder or any other non-regular file at the
// store's path makes the store unusable; it is neither followed nor replaced.
class UserStore {
public:
    // $XDG_CONFIG_HOME (or ~/.config) + "/Loudmill/registry.reg".
    static QString defaultPath();

    explicit UserStore(QString path = defaultPath());

    const QString& path() const { return m_path; }

    // Opens the key, creating it (and the file) when missing. False when the
    // store cannot be used (folder cannot be made or written, the path is not
    // a regular file, a file that does not parse cannot be set aside...), or
    // the key path is empty or cannot be written on one line.
    bool openKey(const QString& keyPath);

    // The value, or nothing when the key or value does not exist.
    std::optional<StoredValue> value(const QString& keyPath, const QString& name) const;

    // Every value of the key from one read of the file, so that values loaded
    // together come from the same state of the store; nothing when the key
    // does not exist.
    std::optional<RegKey> key(const QString& keyPath) const;

    // Creates or replaces the value whatever its former type, creating the key
    // too. False when the change could not be written, also for a value name
    // with a control character in it.
    bool setValue(const QString& keyPath, const QString& name, const StoredValue& value);

private:
    QString m_path;
};

} // namespace platform
