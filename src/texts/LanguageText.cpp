#include "texts/LanguageText.h"

#include "platform/IniFile.h"
#include "texts/InterfaceLanguage.h"
#include "texts/LanguageList.h"
#include "texts/LanguageLocale.h"
#include "texts/PluralCategory.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

// The language list takes "*.ini" in any letter case, so a listed name whose
// file is spelt "Name.INI" must still reach its file although the chosen path
// always ends in ".ini". The exact path is tried first; the other spellings
// only when it is missing.
QString existingLanguageFile(const QString& path) {
    if (path.isEmpty())
        return QString();
    if (QFileInfo::exists(path))
        return path;
    static const QString kExtension = QStringLiteral(".ini");
    if (!path.endsWith(kExtension, Qt::CaseInsensitive))
        return QString();
    const QString stem = path.left(path.size() - kExtension.size());
    for (int mask = 1; mask < 8; ++mask) {
        QString candidate = stem + QLatin1Char('.');
        candidate += (mask & 1) ? u'I' : u'i';
        candidate += (mask & 2) ? u'N' : u'n';
        candidate += (mask & 4) ? u'I' : u'i';
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return QString();
}

} // namespace

QString TranslatedText(const QString& sKeyName, const QString& sDefault) {
    const InterfaceLanguage* language = InterfaceLanguage::inUse();
    const QString file = language ? existingLanguageFile(language->file()) : QString();
    if (file.isEmpty())
        return sDefault;
    return platform::ReadProfileString(file, QStringLiteral("Language"), sKeyName, sDefault);
}

QString PluralFormKey(const QString& sKeyName, const QString& category) {
    return sKeyName + QLatin1Char('[') + category + QLatin1Char(']');
}

QString TranslatedCountText(const QString& sKeyName, qint64 n, const QString& sDefaultOne,
                            const QString& sDefaultOther) {
    const InterfaceLanguage* language = InterfaceLanguage::inUse();
    const QString file = language ? existingLanguageFile(language->file()) : QString();
    if (!file.isEmpty()) {
        // The rules of the file's language: its name, as the language list
        // shows it, gives its locale (a user's own file counts as English).
        const QString category = PluralCategory(LocaleOfLanguage(FileTitle(file)), n);
        QStringList keys{PluralFormKey(sKeyName, category)};
        if (category != QLatin1String("other"))
            keys << PluralFormKey(sKeyName, QStringLiteral("other"));
        keys << sKeyName;
        if (const std::optional<QString> text =
                platform::ReadFirstProfileString(file, QStringLiteral("Language"), keys))
            return *text;
    }
    const QString english = PluralCategory(QLocale(QLocale::English, QLocale::UnitedStates), n);
    return english == QLatin1String("one") ? sDefaultOne : sDefaultOther;
}

QString WithoutMnemonic(const QString& caption) {
    QString text = caption;
    static const QRegularExpression suffix(QStringLiteral("\\s*\\(&[^&)]\\)"));
    text.remove(suffix);
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&')
                plain += '&';
            ++i;
            if (i < text.size() && text[i] != '&')
                plain += text[i];
            continue;
        }
        plain += text[i];
    }
    return plain;
}
