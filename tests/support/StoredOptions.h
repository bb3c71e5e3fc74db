#pragma once

// One option's value in the user's store, read the way the program loads its
// options: the options key opened first (made when missing, a file that does
// not parse set aside), then the value decoded as the loading decodes it.
// Nothing when the store cannot be used, the value is missing, or its type or
// size is wrong for what is asked.

#include "settings/OptionStore.h"
#include "platform/UserStore.h"

#include <optional>

inline std::optional<platform::StoredValue> StoredOptionValue(const QString& name) {
    platform::UserStore store;
    if (!store.openKey(OptionsKey))
        return std::nullopt;
    return store.value(OptionsKey, name);
}

inline std::optional<qint32> StoredOptionNumber(const QString& name) {
    const std::optional<platform::StoredValue> value = StoredOptionValue(name);
    return value ? NumberFromStored(*value) : std::nullopt;
}

inline std::optional<QString> StoredOptionText(const QString& name) {
    const std::optional<platform::StoredValue> value = StoredOptionValue(name);
    return value ? TextFromStored(*value) : std::nullopt;
}
