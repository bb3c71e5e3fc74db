#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// Reads one value from an INI file with the rules of the Windows profile
// reader that language files were written for:
//  - section and key names match ignoring letter case;
//  - a present key gives its value, also when it is empty;
//  - a missing key, section or file gives `defaultValue`;
//  - blanks around keys and values are trimmed; the first occurrence of a key
//    in the section wins; lines starting with ';' are comments; CRLF and LF
//    both end lines;
//  - UTF-8 (with or without BOM) and UTF-16 LE/BE with BOM are understood.
// The file is read anew at every call; nothing is cached. Never throws.
QString ReadProfileString(const QString& path, const QString& section, const QString& key,
                          const QString& defaultValue);

// The value of the first of `keys`, in the order given, that the section
// holds, from one reading of the file, with the rules above; none when the
// section holds none of them (or there is no such file). The plural forms of
// a text are looked up this way: "sKey[few]", then "sKey[other]", then "sKey".
std::optional<QString> ReadFirstProfileString(const QString& path, const QString& section,
                                              const QStringList& keys);

} // namespace platform
