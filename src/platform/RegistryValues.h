#pragma once

#include <QByteArray>
#include <QString>

// Values as the registry keeps them, and the few conversions that both the
// store file and the option operations need, so that both agree on every byte.

namespace platform {

// Value types of the per-user typed store, numbered as the registry numbers them.
enum class ValueType : quint32 {
    None = 0,
    String = 1,       // REG_SZ
    ExpandString = 2, // REG_EXPAND_SZ
    Binary = 3,       // REG_BINARY
    Dword = 4,        // REG_DWORD
};

// A stored value: its type and its raw data as the registry keeps it
// (texts as UTF-16LE including the terminating null, a DWORD as 4 bytes LE).
struct StoredValue {
    quint32 type = 0;
    QByteArray data;
};

// Orders value names (and key paths) as the registry matches them: ignoring
// letter case, so two names that differ only in case are one name.
// The same order as QString::compare(Qt::CaseInsensitive), with plain ASCII
// compared without the Unicode tables: a store of many values is read through
// this order.
struct NameLess {
    bool operator()(const QString& a, const QString& b) const;
};

// A text as REG_SZ data: UTF-16LE with one terminating null, so an empty text
// is 2 bytes.
QByteArray TextToData(const QString& text);

// The text of REG_SZ data, up to its first null; an odd last byte is no whole
// character and is left out.
QString TextFromData(const QByteArray& data);

// A number as REG_DWORD data: 4 bytes, least significant first.
QByteArray DwordToData(quint32 number);

// The number held in the first (at most 4) bytes of the data, least
// significant first; shorter data gives the high bytes as zero.
quint32 DwordFromData(const QByteArray& data);

// Outer backslashes carry no meaning: "\Software\X\" is "Software\X".
QString TrimKeyPath(const QString& keyPath);

} // namespace platform
