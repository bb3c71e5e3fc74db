/*
 * Settles which language name is in use and passes the choice through UseLanguage(), which both
 * stores it and switches the texts.
 */
#include "gui/LanguageChoice.h"

#include "texts/InterfaceLanguage.h"
#include "texts/LanguageList.h"
#include "texts/LanguageLocale.h"
#include "platform/Folders.h"

int StoredLanguageIndex(const QStringList& listed, const QString& stored) {
    return int(listed.lastIndexOf(stored));
}

StoreError UseLanguage(Settings& settings, InterfaceLanguage& language, const QString& name) {
    const StoreError error = settings.setText(OptionEntries::Language, name);
    // Runs even when the store refused the name, so the choice still takes effect now; the caller
    // gets the error.
    language.choose(name);
    return error;
}

StoreError UseStoredLanguage(Settings& settings, InterfaceLanguage& language) {
    const QStringList listed = ListLanguageNames(GetAppFolder() + "Langs");
    // QLocale() is the desktop's locale (LANG and the like) unless the
    // program set another.
    if (!settings.languageWasStored()) {
        const QString desktop = LanguageFileNameForLocale(listed, QLocale());
        return UseLanguage(settings, language,
                           desktop.isEmpty() && listed.contains("English") ? "English" : desktop);
    }
    const int index = StoredLanguageIndex(listed, settings.current().language);
    // A stored name that is not listed becomes an empty one, which then replaces it in the store.
    return UseLanguage(settings, language, index >= 0 ? listed[index] : QString());
}
