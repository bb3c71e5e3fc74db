#pragma once

#include <QString>

// The text for `sKeyName` in the "Language" section of the language in use's
// file (InterfaceLanguage), or `sDefault` when there is no language file or
// no such key. A present key
// with an empty value gives the empty text. The file is read anew at every
// call; the lookup never fails its caller.
QString TranslatedText(const QString& sKeyName, const QString& sDefault);

// The text for `sKeyName` that goes with the count `n`, in the form the
// language's plural rules (PluralCategory, for the locale of the language in
// use) choose for n. A language file gives each form as its own key, the
// category in brackets after the name:
//     sSizeBytes[one]=%1 байт
//     sSizeBytes[few]=%1 байта
//     sSizeBytes[many]=%1 байт
// The form for n is "sKeyName[<category of n>]", else "sKeyName[other]", else
// the plain "sKeyName", which serves every count (the files written before
// plural forms, and texts worded so that the count follows a label: "Échecs :
// %1"). Without any of them, and without a language file, the built-in
// English `sDefaultOne` for the counts English calls "one" (1) and
// `sDefaultOther` for the others. The count is not put into the text.
QString TranslatedCountText(const QString& sKeyName, qint64 n, const QString& sDefaultOne,
                            const QString& sDefaultOther);

// The key of one plural form: "sSizeBytes" and "few" give "sSizeBytes[few]".
QString PluralFormKey(const QString& sKeyName, const QString& category);

// A button's caption as a title: without its mnemonic marker, whether an
// "&" before the letter ("S&ettings") or a "(&E)" after the word as Chinese
// writes it; "&&" stays a single "&".
QString WithoutMnemonic(const QString& caption);
