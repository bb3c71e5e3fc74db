#pragma once

#include <QString>

// Full path of the selected language file; empty until a language is chosen.
// An empty path, or one where no file exists, means every text takes its
// default.
extern QString LanguageFile;

// The text for `sKeyName` in the "Language" section of LanguageFile, or
// `sDefault` when there is no language file or no such key. A present key
// with an empty value gives the empty text. The file is read anew at every
// call; the lookup never fails its caller.
QString TranslatedText(const QString& sKeyName, const QString& sDefault);

// A button's caption as a title: without its mnemonic marker, whether an
// "&" before the letter ("S&ettings") or a "(&E)" after the word as Chinese
// writes it; "&&" stays a single "&".
QString WithoutMnemonic(const QString& caption);
