#include "settings/OptionStore.h"

#include "platform/Error.h"
#include "platform/UserStore.h"

#include <optional>

// Every operation opens the key afresh (creating it when missing) and keeps
// nothing between calls: another running copy of the program may have
// changed the store in between.

namespace {

using platform::StoredValue;
using platform::ValueType;

// The store, with the named key opened; nothing when the key cannot be
// opened or created, which callers pass over without a word.
std::optional<platform::UserStore> OpenKey(const QString& key) {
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
std::optional<qint32> ReadNumber(const QString& keyPath, const QString& name) {
    const QString key = platform::TrimKeyPath(keyPath);
    const auto store = OpenKey(key);
    if (!store)
        return std::nullopt;
    const std::optional<StoredValue> value = store->value(key, name);
    if (!value)
        return std::nullopt;
    if (value->data.size() > 4)
        throw platform::Error(DataError("Failed to get data for '%1'", name));
    if (value->type != quint32(ValueType::Dword))
        throw platform::Error(DataError("Invalid data type for '%1'", name));
    return static_cast<qint32>(platform::DwordFromData(value->data));
}

void Write(const QString& keyPath, const QString& name, const StoredValue& value) {
    const QString key = platform::TrimKeyPath(keyPath);
    auto store = OpenKey(key);
    if (!store)
        return;
    if (!store->setValue(key, name, value))
        throw platform::Error(DataError("Failed to set data for '%1'", name));
}

StoredValue Dword(qint32 number) {
    return StoredValue{quint32(ValueType::Dword),
                       platform::DwordToData(static_cast<quint32>(number))};
}

} // namespace

bool RegValueExists(const QString& keyPath, const QString& name) {
    const QString key = platform::TrimKeyPath(keyPath);
    const auto store = OpenKey(key);
    return store && store->value(key, name).has_value();
}

bool RegReadBool(const QString& keyPath, const QString& name) {
    const std::optional<qint32> number = ReadNumber(keyPath, name);
    return number && *number != 0;
}

int RegReadInteger(const QString& keyPath, const QString& name) {
    return ReadNumber(keyPath, name).value_or(1);
}

QString RegReadString(const QString& keyPath, const QString& name) {
    const QString key = platform::TrimKeyPath(keyPath);
    const auto store = OpenKey(key);
    if (!store)
        return QString();
    const std::optional<StoredValue> value = store->value(key, name);
    if (!value || value->data.isEmpty())
        return QString();
    if (value->type != quint32(ValueType::String) &&
        value->type != quint32(ValueType::ExpandString))
        throw platform::Error(DataError("Invalid data type for '%1'", name));
    return platform::TextFromData(value->data);
}

void RegWriteBool(const QString& keyPath, const QString& name, bool value) {
    Write(keyPath, name, Dword(value ? 1 : 0));
}

void RegWriteInteger(const QString& keyPath, const QString& name, int value) {
    Write(keyPath, name, Dword(value));
}

void RegWriteString(const QString& keyPath, const QString& name, const QString& value) {
    Write(keyPath, name,
          StoredValue{quint32(ValueType::String), platform::TextToData(value)});
}

std::optional<qint32> NumberFromStored(const StoredValue& value) {
    if (value.data.size() > 4 || value.type != quint32(ValueType::Dword))
        return std::nullopt;
    return static_cast<qint32>(platform::DwordFromData(value.data));
}

std::optional<QString> TextFromStored(const StoredValue& value) {
    if (value.data.isEmpty())
        return QString();
    if (value.type != quint32(ValueType::String) && value.type != quint32(ValueType::ExpandString))
        return std::nullopt;
    return platform::TextFromData(value.data);
}
