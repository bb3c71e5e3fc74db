#include "texts/QtTranslation.h"

#include "texts/LanguageLocale.h"
#include "texts/Messages.h"
#include "platform/Folders.h"

#include <QCoreApplication>
#include <QMutex>
#include <QTranslator>

#include <memory>

namespace {

// A word Qt's file dialog shows that Qt's translations lack in most of the
// shipped languages: the Type of a folder, "Folder" in French, Russian or
// Chinese. It is taken from the language file, and asked before Qt's own
// translation, so that German reads "Ordner" as everywhere else in the
// program rather than Qt's "Verzeichnis".
// The file dialog asks for the word from its own thread that reads the
// folder, so the word is read from the file when the language is chosen and
// handed out from here.
class LanguageFileWords : public QTranslator {
public:
    void readWords() {
        const QMutexLocker lock(&m_mutex);
        m_folder = Text(Msg::FolderType);
    }
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0 || qstrcmp(sourceText, "Folder") != 0)
            return QString();
        const QMutexLocker lock(&m_mutex);
        return m_folder;
    }

private:
    mutable QMutex m_mutex;
    QString m_folder;
};

// Installed last, so asked first; again after every change of Qt's file.
void InstallLanguageFileWords() {
    static LanguageFileWords words;
    words.readWords();
    QCoreApplication::removeTranslator(&words);
    QCoreApplication::installTranslator(&words);
}

} // namespace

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
    if (!QCoreApplication::instance())
        return false;
    const QLocale locale = LocaleOfLanguage(languageName);
    auto translator = std::make_unique<QTranslator>();
    // Tries qtbase_pt_BR.qm, then qtbase_pt.qm, and so on.
    const bool loaded = locale.language() != QLocale::English &&
                        translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                                         QtTranslationFolder());
    if (loaded) {
        QCoreApplication::installTranslator(translator.get());
        installed = std::move(translator);
    }
    InstallLanguageFileWords();
    return loaded;
}
