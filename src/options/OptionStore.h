#pragma once

// The seven operations through which every stored option is read and
// written. Each opens (creating when missing) and closes its key by itself.

#include <QString>

// The root of every key path; only the current user's hive exists here.
enum HKEY { HKEY_CURRENT_USER };

// The key of the program's options, from the root of the user's hive.
inline const QString OptionsKey = QStringLiteral("\\Software\\Loudmill\\Options\\");

bool RegValueExists(HKEY root, const QString& keyPath, const QString& name);

// Missing value or unusable key: false. Throws platform::Error
// "Invalid data type for '<name>'" / "Failed to get data for '<name>'".
bool RegReadBool(HKEY root, const QString& keyPath, const QString& name);

// Missing value or unusable key: 1. Throws as RegReadBool.
int RegReadInteger(HKEY root, const QString& keyPath, const QString& name);

// Missing value or unusable key: empty. Throws "Invalid data type for '<name>'"
// for a value that is not a text.
QString RegReadString(HKEY root, const QString& keyPath, const QString& name);

// An unusable key stores nothing and reports nothing; a refused write throws
// "Failed to set data for '<name>'".
void RegWriteBool(HKEY root, const QString& keyPath, const QString& name, bool value);
void RegWriteInteger(HKEY root, const QString& keyPath, const QString& name, int value);
void RegWriteString(HKEY root, const QString& keyPath, const QString& name, const QString& value);
