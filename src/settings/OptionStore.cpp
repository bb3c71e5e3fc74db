#include "settings/OptionStore.h"

#include "platform/Error.h"
#include "platform/UserStore.h"
#include "texts/Messages.h"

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

void Write(const QString& keyPath, const QString& name, const StoredValue& value) {
    const QString key = platform::TrimKeyPath(keyPath);
    auto store = OpenKey(key);
    if (!store)
        return;
    if (!store->setValue(key, name, value))
        throw platform::Error(Text(Msg::FailedToSetData).arg(name));
}

StoredValue Dword(qint32 number) {
    return StoredValue{quint32(ValueType::Dword),
                       platform::DwordToData(static_cast<quint32>(number))};
}

} // namespace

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
