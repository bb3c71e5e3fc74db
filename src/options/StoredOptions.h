#pragma once

// The stored options as a plain record, for front ends without the settings
// window (the batch mode): each stored value where it exists and has the
// right type, else its default. Only reads; nothing is stored.

#include "options/Options.h"

#include <optional>

// One stored value, read only when it exists. A value of the wrong type
// gives nothing, as a missing one does, so that one damaged value never
// stops the others from loading.
std::optional<bool> StoredBool(const QString& name);
std::optional<int> StoredInteger(const QString& name);
std::optional<QString> StoredString(const QString& name);

OptionValues LoadStoredOptions();

// The stored interface language's name, "English" when none is stored.
QString StoredLanguage();
