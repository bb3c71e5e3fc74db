#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

// Numbers (the decimal mark of "+7,5 dB", "85,94 MB") follow the interface
// language, not the system's settings: a German interface on an English
// system writes German numbers, as its words are German.

// The locale of a language file by its name ("Deutsch" -> de_DE). A name the
// program does not ship (a user's own file) gets English, whose texts it
// falls back to for every key the file lacks.
QLocale LocaleOfLanguage(const QString& languageName);

// The shipped language file a user means by `asked`, in any letter case: its
// own name ("Deutsch"), the language's English name ("German") or its code
// ("de", "de_DE", "pt-BR"). `asked` itself when none matches.
QString LanguageFileNameFor(const QString& asked);

// The shipped language file among `listed` that speaks the language of
// `locale` (de_AT -> "Deutsch"); Chinese only in its simplified script.
// Empty when none does, which means the built-in English.
QString LanguageFileNameForLocale(const QStringList& listed, const QLocale& locale);

// The locale of the language in use (InterfaceLanguage).
QLocale InterfaceLocale();

// A label and its value: "Failed: 2", "Erreur : ...", but "失败：2" — the
// full-width colon of Chinese carries its own space.
QString AfterLabel(const QString& label, const QString& value);
