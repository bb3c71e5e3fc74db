#pragma once

// How an option is kept in the current user's store: the writes, each of
// which opens (creating when missing) and closes its key by itself, and the
// decoding of the values the loading reads from one snapshot of the key.

#include "platform/RegistryValues.h"

#include <QString>
#include <optional>

// The key of the program's options, from the root of the user's hive.
inline const QString OptionsKey = QStringLiteral("\\Software\\Loudmill\\Options\\");

// An unusable key stores nothing and reports nothing; a refused write throws
// "Failed to set data for '<name>'" (Msg::FailedToSetData, in the interface
// language).
void RegWriteBool(const QString& keyPath, const QString& name, bool value);
void RegWriteInteger(const QString& keyPath, const QString& name, int value);
void RegWriteString(const QString& keyPath, const QString& name, const QString& value);

// A value taken from a key read whole: a number from a DWORD of at most 4
// bytes, a text from REG_SZ or REG_EXPAND_SZ data up to its first null (no
// data is an empty text, whatever the type); nothing when it has the wrong
// type or size, so that one damaged value never stops the others from
// loading.
std::optional<qint32> NumberFromStored(const platform::StoredValue& value);
std::optional<QString> TextFromStored(const platform::StoredValue& value);
