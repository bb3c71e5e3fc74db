#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

// Which plural form a language gives a count, by ICU's plural rules (the
// CLDR's): "one" for 1 in English, "few" for 2, 3, 4, 22 in Russian, "many"
// for 5 and 0 in Polish, always "other" in Chinese. The program keeps no
// rules of its own.

// The category of the count `n` in the language of `locale`: one of "zero",
// "one", "two", "few", "many" and "other". "other" when ICU knows no rules
// for the language.
QString PluralCategory(const QLocale& locale, qint64 n);

// Every category the language has, as ICU lists them ("other" always among
// them); some are reached only by fractions (Russian "other").
QStringList PluralCategories(const QLocale& locale);
