#pragma once

#include <QString>

// The text for `sKeyName` in the "Language" section of the language in use's
// file (InterfaceLanguage), or `sDefault` when there is no language file or
// no such key. A present key
// with an empty value gives the empty text. The file is read anew at every
// call; the lookup never fails its caller.
QString TranslatedText(const QString& sKeyName, const QString& sDefault);

// A button's caption as a title: without its mnemonic marker, whether an
// "&" before the letter ("S&ettings") or a "(&E)" after the word as Chinese
// writes it; "&&" stays a single "&".
QString WithoutMnemonic(const QString& caption);
