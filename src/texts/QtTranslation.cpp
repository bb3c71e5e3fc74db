#include "texts/QtTranslation.h"

#include "texts/LanguageLocale.h"
#include "platform/Folders.h"

#include <QCoreApplication>
#include <QTranslator>

#include <memory>

QString QtTranslationFolder() {
    return GetAppFolder() + QStringLiteral("translations");
}

bool LoadQtTranslation(const QString& languageName) {
    // One translator for the program's life; replaced on every choice so
    // that a switch back to English leaves no German buttons behind.
    static std::unique_ptr<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    const QLocale locale = LocaleOfLanguage(languageName);
    if (locale.language() == QLocale::English || !QCoreApplication::instance())
        return false;
    auto translator = std::make_unique<QTranslator>();
    // Tries qtbase_pt_BR.qm, then qtbase_pt.qm, and so on.
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QtTranslationFolder()))
        return false;
    QCoreApplication::installTranslator(translator.get());
    installed = std::move(translator);
    return true;
}
