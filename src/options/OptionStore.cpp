#include "options/OptionStore.h"

#include "platform/Error.h"
#include "platform/UserStore.h"

#include <optional>

// Every operation opens the key afresh (creating it when missing) and keeps
// nothing between calls: another running copy of the program may have
// changed the store in between.

namespace {

using platform::StoredValue;
using platform::ValueType;

// The store takes key paths from the root of the user's hive.
QString KeyFromPath(const QString& keyPath) {
    QString key = keyPath;
    while (key.startsWith(QLatin1Char('\\')))
        key.remove(0, 1);
    while (key.endsWith(QLatin1Char('\\')))
        key.chop(1);
    return key;
}

// The store, with the named key opened; nothing when the key cannot be
// opened or created, which callers pass over without a word.
std::optional<platform::UserStore> OpenKey(HKEY /*root: only the current user's hive*/,
                                           const QString& key) {
    platform::UserStore store;
    if (!store.openKey(key))
        return std::nullopt;
    return store;
}

QString DataError(const char* format, const QString& name) {
    return QString::fromLatin1(format).arg(name);
}

// The stored number; nothing when the key or the value is missing. A number
// read takes at most 4 bytes: longer data is refused before its type is
// looked at, so a text of more than one character fails with "Failed to get
// data" and a shorter one with "Invalid data type".
std::optional<qint32> ReadNumber(HKEY root, const QString& keyPath, const QString& name) {
    const QString key = KeyFromPath(keyPath);
    const auto store = OpenKey(root, key);
    if (!store)
        return std::nullopt;
    const std::optional<StoredValue> value = store->value(key, name);
    if (!value)
        return std::nullopt;
    if (value->data.size() > 4)
        throw platform::Error(DataError("Failed to get data for '%1'", name));
    if (value->type != quint32(ValueType::Dword))
        throw platform::Error(DataError("Invalid data type for '%1'", name));
    quint32 number = 0;
    for (qsizetype i = 0; i < value->data.size(); ++i)
        number |= quint32(uchar(value->data[i])) << (8 * i);
    return static_cast<qint32>(number);
}

void Write(HKEY root, const QString& keyPath, const QString& name, const StoredValue& value) {
    const QString key = KeyFromPath(keyPath);
    auto store = OpenKey(root, key);
    if (!store)
        return;
    if (!store->setValue(key, name, value))
        throw platform::Error(DataError("Failed to set data for '%1'", name));
}

StoredValue Dword(qint32 number) {
    StoredValue value;
    value.type = quint32(ValueType::Dword);
    const quint32 bits = static_cast<quint32>(number);
    for (int i = 0; i < 4; ++i)
        value.data.append(char((bits >> (8 * i)) & 0xff));
    return value;
}

} // namespace

bool RegValueExists(HKEY root, const QString& keyPath, const QString& name) {
    const QString key = KeyFromPath(keyPath);
    const auto store = OpenKey(root, key);
    return store && store->value(key, name).has_value();
}

bool RegReadBool(HKEY root, const QString& keyPath, const QString& name) {
    const std::optional<qint32> number = ReadNumber(root, keyPath, name);
    return number && *number != 0;
}

int RegReadInteger(HKEY root, const QString& keyPath, const QString& name) {
    return ReadNumber(root, keyPath, name).value_or(1);
}

QString RegReadString(HKEY root, const QString& keyPath, const QString& name) {
    const QString key = KeyFromPath(keyPath);
    const auto store = OpenKey(root, key);
    if (!store)
        return QString();
    const std::optional<StoredValue> value = store->value(key, name);
    if (!value || value->data.isEmpty())
        return QString();
    if (value->type != quint32(ValueType::String) &&
        value->type != quint32(ValueType::ExpandString))
        throw platform::Error(DataError("Invalid data type for '%1'", name));
    // Up to the first null; an odd last byte is no whole character.
    QString text;
    const auto* p = reinterpret_cast<const uchar*>(value->data.constData());
    for (qsizetype i = 0; i + 1 < value->data.size(); i += 2) {
        const char16_t unit = char16_t(p[i] | (p[i + 1] << 8));
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    return text;
}

void RegWriteBool(HKEY root, const QString& keyPath, const QString& name, bool value) {
    Write(root, keyPath, name, Dword(value ? 1 : 0));
}

void RegWriteInteger(HKEY root, const QString& keyPath, const QString& name, int value) {
    Write(root, keyPath, name, Dword(value));
}

void RegWriteString(HKEY root, const QString& keyPath, const QString& name, const QString& value) {
    StoredValue stored;
    stored.type = quint32(ValueType::String);
    // UTF-16LE with one terminating null: an empty text is 2 bytes.
    stored.data.reserve((value.size() + 1) * 2);
    for (QChar c : value) {
        stored.data.append(char(c.unicode() & 0xff));
        stored.data.append(char(c.unicode() >> 8));
    }
    stored.data.append(2, '\0');
    Write(root, keyPath, name, stored);
}
