#include "texts/PluralCategory.h"

#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/strenum.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <map>
#include <memory>

namespace {

const QString kOther = QStringLiteral("other");

// ICU's rules for the locale, made once per thread and locale: a lookup
// happens for every count shown, and making the rules parses them.
const icu::PluralRules* RulesFor(const QLocale& locale) {
    thread_local std::map<QString, std::unique_ptr<icu::PluralRules>> made;
    const QString name = locale.name(); // "pt_BR", "zh_CN": ICU reads the same form
    auto found = made.find(name);
    if (found == made.end()) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::PluralRules> rules(
            icu::PluralRules::forLocale(icu::Locale(name.toLatin1().constData()), status));
        if (U_FAILURE(status))
            rules.reset();
        found = made.emplace(name, std::move(rules)).first;
    }
    return found->second.get();
}

QString FromIcu(const icu::UnicodeString& text) {
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text.getBuffer()), text.length());
}

} // namespace

QString PluralCategory(const QLocale& locale, qint64 n) {
    const icu::PluralRules* rules = RulesFor(locale);
    if (!rules)
        return kOther;
    // Counts are whole numbers; ICU takes those beyond 32 bits as doubles,
    // which hold them exactly up to 2^53.
    const icu::UnicodeString category =
        n >= INT32_MIN && n <= INT32_MAX ? rules->select(int32_t(n)) : rules->select(double(n));
    return FromIcu(category);
}

QStringList PluralCategories(const QLocale& locale) {
    const icu::PluralRules* rules = RulesFor(locale);
    if (!rules)
        return {kOther};
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::StringEnumeration> keywords(rules->getKeywords(status));
    QStringList categories;
    if (U_FAILURE(status) || !keywords)
        return {kOther};
    while (const icu::UnicodeString* keyword = keywords->snext(status)) {
        if (U_FAILURE(status))
            break;
        categories << FromIcu(*keyword);
    }
    if (!categories.contains(kOther))
        categories << kOther;
    return categories;
}
