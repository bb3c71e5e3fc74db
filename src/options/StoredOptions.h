#pragma once

// The stored options as a plain record, for front ends without the settings
// window (the batch mode): each stored value where it exists and has the
// right type, else its default. Only reads; nothing is stored.

#include "options/Options.h"

OptionValues LoadStoredOptions();

// The stored interface language's name, "English" when none is stored.
QString StoredLanguage();
