#include "texts/LanguageLocale.h"

#include "texts/InterfaceLanguage.h"
#include "texts/LanguageList.h"
#include "texts/LanguageText.h"

namespace {

struct LanguageLocaleName {
    const char* languageName; // the language file's name, UTF-8
    QLocale::Language language;
    QLocale::Territory territory;
};

// The shipped files. Português is written for Brazil ("arquivo", "tela").
const LanguageLocaleName kLocales[] = {
    {"English", QLocale::English, QLocale::UnitedStates},
    {"Deutsch", QLocale::German, QLocale::Germany},
    {"Español", QLocale::Spanish, QLocale::Spain},
    {"Français", QLocale::French, QLocale::France},
    {"Italiano", QLocale::Italian, QLocale::Italy},
    {"Nederlands", QLocale::Dutch, QLocale::Netherlands},
    {"Polski", QLocale::Polish, QLocale::Poland},
    {"Português", QLocale::Portuguese, QLocale::Brazil},
    {"Русский", QLocale::Russian, QLocale::Russia},
    {"简体中文", QLocale::Chinese, QLocale::China},
};

} // namespace

QLocale LocaleOfLanguage(const QString& languageName) {
    for (const LanguageLocaleName& entry : kLocales) {
        if (languageName == QString::fromUtf8(entry.languageName))
            return QLocale(entry.language, entry.territory);
    }
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

QString LanguageFileNameFor(const QString& asked) {
    // "pt-BR" as BCP 47 writes it is "pt_BR" here.
    const QString wanted = asked.trimmed().replace(QLatin1Char('-'), QLatin1Char('_'));
    for (const LanguageLocaleName& entry : kLocales) {
        const QLocale locale(entry.language, entry.territory);
        const QString names[] = {QString::fromUtf8(entry.languageName),
                                 QLocale::languageToString(entry.language),
                                 locale.name(), locale.name().section(QLatin1Char('_'), 0, 0),
                                 locale.nativeLanguageName()};
        for (const QString& name : names) {
            if (wanted.compare(name, Qt::CaseInsensitive) == 0)
                return QString::fromUtf8(entry.languageName);
        }
    }
    return asked;
}

QString LanguageFileNameForLocale(const QStringList& listed, const QLocale& locale) {
    for (const LanguageLocaleName& entry : kLocales) {
        if (entry.language != locale.language())
            continue;
        // The one Chinese file is written in simplified characters, which a
        // Taiwanese or Hong Kong desktop does not read as its own.
        if (entry.language == QLocale::Chinese &&
            locale.script() != QLocale::SimplifiedChineseScript)
            continue;
        const QString name = QString::fromUtf8(entry.languageName);
        if (listed.contains(name))
            return name;
    }
    return QString();
}

QLocale InterfaceLocale() {
    // The names compare as the language list shows them; the path's letter
    // case of ".ini" does not matter.
    const InterfaceLanguage* language = InterfaceLanguage::inUse();
    const QString file = language ? language->file() : QString();
    return LocaleOfLanguage(file.isEmpty() ? QString() : FileTitle(file));
}

QString AfterLabel(const QString& label, const QString& value) {
    if (label.endsWith(QChar(0xFF1A)))
        return label + value;
    return label + QLatin1Char(' ') + value;
}
