#pragma once

// The language the interface speaks: the language file its texts are read
// from, none meaning the built-in English texts. The program makes one at
// start (the windows' or the batch mode's), passes it to what changes or
// follows the language, and the windows re-caption themselves on changed().
//
// The text lookup (TranslatedText, Text, InterfaceLocale) reads the language
// in use: the one made last that still exists, as Qt's texts read the one
// application object. Nothing changes the language but its owner and those
// it was passed to.

#include <QObject>
#include <QString>

class InterfaceLanguage : public QObject {
    Q_OBJECT
public:
    // Built-in texts until a file is set; in use from now on.
    explicit InterfaceLanguage(QObject* parent = nullptr);
    // The language in use before this one is in use again.
    ~InterfaceLanguage() override;

    // The language file; empty for the built-in texts. A path where no file
    // exists gives the built-in texts too.
    const QString& file() const { return m_file; }
    // Points the texts at the file and announces it.
    void setFile(const QString& path);
    // The language of that name beside the program, with Qt's own texts
    // (standard buttons, the file dialog) in the same language.
    void choose(const QString& name);

    // The language the lookup reads; none when no language object exists.
    static const InterfaceLanguage* inUse();

signals:
    void changed();

private:
    QString m_file;
    InterfaceLanguage* m_before = nullptr;
};

// The language file of that name in the program's Langs folder.
QString LanguageFilePath(const QString& name);
