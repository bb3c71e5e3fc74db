#pragma once

#include "platform/RegistryValues.h"

#include <QByteArray>
#include <QString>
#include <QVector>

// The store file's text form, as regedit would export the current user's hive
// (key paths relative to the hive, the text in UTF-8):
//
//   REGEDIT4
//
//   [Software\Loudmill\Options]
//   "cbLang"="English"
//   "ComboBox4"=dword:00000000
//   "x"=hex(2):41,00,00,00
//
// A text is written in quotes only when the quoted form gives back exactly the
// same bytes: one terminating null, no other null, no control character but
// tab, and valid UTF-16. Anything else (a line break in a text, a missing
// terminator) is written as hex(1), so the file stays one value per line and
// nothing is lost or altered by a round trip. REG_EXPAND_SZ is always hex(2),
// as regedit writes it. "@" names the key's unnamed value.
//
// Only bytes in and bytes out: reading, locking and replacing the file is the
// store's business (UserStore).

namespace platform {

struct RegEntry {
    QString name; // empty: the key's unnamed value
    StoredValue value;
};

struct RegKey {
    QString path; // from the root of the hive, without outer backslashes
    QVector<RegEntry> entries;

    // Value names compare ignoring letter case.
    RegEntry* findEntry(const QString& name);
    // Replaces the value of that name whatever its type, or adds it at the end.
    void setValue(const QString& name, const StoredValue& value);
};

struct RegHive {
    QVector<RegKey> keys;

    // Key paths compare ignoring letter case.
    RegKey* findKey(const QString& path);
    // The key, added at the end when missing.
    RegKey& addKey(const QString& path);
};

// False when the bytes are not a store file this program can rewrite without
// losing anything; `hive` then holds whatever was read before the fault. No
// bytes (nothing to lose) are an empty hive. A key or value given twice is one
// key or value, the later value winning as on import.
bool ParseRegFile(const QByteArray& bytes, RegHive* hive);

// The file's bytes for the hive, keys and values in the hive's order. Key
// paths and value names must be usable (below); anything else is kept as is.
QByteArray FormatRegFile(const RegHive& hive);

// A key path that can be written as one section header line and is read back
// as the same key: not empty, valid UTF-16 (the file is UTF-8: a lone
// surrogate would be written as "?" and land on another key), no control
// character, no empty part ("\\").
bool IsUsableKeyPath(const QString& path);

// A value name that is read back as the same name: valid UTF-16, no control
// character.
bool IsUsableValueName(const QString& name);

} // namespace platform
