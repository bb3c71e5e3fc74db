#pragma once

// The operations through which every stored option is read and written, in
// the current user's store. Each opens (creating when missing) and closes its
// key by itself.

#include "platform/RegistryValues.h"

#include <QString>
#include <optional>

// The key of the program's options, from the root of the user's hive.
inline const QString OptionsKey = QStringLiteral("\\Software\\Loudmill\\Options\\");

bool RegValueExists(const QString& keyPath, const QString& name);

// Missing value or unusable key: false. Throws platform::Error
// "Invalid data type for '<name>'" / "Failed to get data for '<name>'".
bool RegReadBool(const QString& keyPath, const QString& name);

// Missing value or unusable key: 1. Throws as RegReadBool.
int RegReadInteger(const QString& keyPath, const QString& name);

// Missing value or unusable key: empty. Throws "Invalid data type for '<name>'"
// for a value that is not a text.
QString RegReadString(const QString& keyPath, const QString& name);

// An unusable key stores nothing and reports nothing; a refused write throws
// "Failed to set data for '<name>'".
void RegWriteBool(const QString& keyPath, const QString& name, bool value);
void RegWriteInteger(const QString& keyPath, const QString& name, int value);
void RegWriteString(const QString& keyPath, const QString& name, const QString& value);

// A value taken from a key read whole, decoded as the readers above decode
// it; nothing when it has the wrong type or size, so that one damaged value
// never stops the others from loading.
std::optional<qint32> NumberFromStored(const platform::StoredValue& value);
std::optional<QString> TextFromStored(const platform::StoredValue& value);
