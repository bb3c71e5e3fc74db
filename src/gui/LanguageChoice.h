#pragma once

// Choosing the interface language: at start from the stored choice, later in
// the settings window. The texts follow the language object the program
// passes around (InterfaceLanguage), and the choice is stored in Settings.

#include "settings/Settings.h"

#include <QStringList>

class InterfaceLanguage;

// The index of the stored language among the listed ones (the last equal
// name wins), -1 when it is not listed exactly.
int StoredLanguageIndex(const QStringList& listed, const QString& stored);

// Speaks the language of that name (none: the built-in texts) and stores it
// as the user's choice.
[[nodiscard]] StoreError UseLanguage(Settings& settings, InterfaceLanguage& language,
                                     const QString& name);

// At start, before any window: the stored language when it is listed exactly
// among the program's language files, else none, which is stored too, so
// that the next start falls back to English. With nothing stored yet (the
// first start), the language file of the desktop's language, else English;
// that choice is stored and from then on wins.
[[nodiscard]] StoreError UseStoredLanguage(Settings& settings, InterfaceLanguage& language);
