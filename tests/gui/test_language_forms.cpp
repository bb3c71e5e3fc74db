// What the windows write themselves, around the language files' words: the
// date example, numbers in brackets, the banner's line and the Add dialog's
// filter, each in the shipped language chosen, whatever the system's locale.

#include "StartWindows.h"
#include "TestEnvironment.h"
#include "engine/ffmpeg/AudioFiles.h"
#include "engine/outputs/OutputNames.h"
#include "gui/MainWindow.h"
#include "gui/SettingsWindow.h"
#include "platform/IniFile.h"
#include "platform/UserStore.h"
#include "settings/OptionTable.h"
#include "texts/InterfaceLanguage.h"
#include "texts/LanguageLocale.h"

#include <QAbstractFileIconProvider>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <QTableWidget>
#include <QtTest>

#include <memory>

namespace {

// A shipped language file's text for `key`, as the file holds it.
QString FileText(const QString& language, const char* key) {
    return platform::ReadProfileString(LanguageFilePath(language), QStringLiteral("Language"),
                                       QString::fromLatin1(key), QStringLiteral("<missing>"));
}

} // namespace

class LanguageFormsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<MainWindow> m_main;
    SettingsWindow* m_win = nullptr;
    QLocale m_systemLocale;

    void use(const QString& language) {
        m_main->language().setFile(LanguageFilePath(language));
    }

    // The ten shipped languages, with the brackets each puts around a number.
    static void languageRows() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("open");
        QTest::addColumn<QString>("close");
        for (const char* name : {"English", "Deutsch", "Español", "Français", "Italiano",
                                 "Nederlands", "Polski", "Português", "Русский"})
            QTest::newRow(name) << QString::fromUtf8(name) << QString(" (") << QString(")");
        QTest::newRow("简体中文") << QString::fromUtf8("简体中文") << QString::fromUtf8("（")
                                  << QString::fromUtf8("）");
    }

private slots:
    void initTestCase() {
        // A system locale unlike every shipped language's: its short date is
        // "d/M/yy" or so, its digits are not ASCII. Nothing below may follow it.
        m_systemLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
        QFile::remove(platform::UserStore::defaultPath());
        m_win = StartWindows(m_main);
    }

    void cleanupTestCase() {
        m_main.reset();
        QLocale::setDefault(m_systemLocale);
    }

    // The %DATE% row's example is what the placeholder really gives, in
    // every language: the date part of an output name made now.
    void dateExampleIsWhatNamesGet_data() { languageRows(); }
    void dateExampleIsWhatNamesGet() {
        QFETCH(QString, language);
        use(language);
        const QString named = OutputName("%DATE%", "song", "mp3");
        QVERIFY2(named.endsWith(".mp3"), qPrintable(named));
        const QString date = named.chopped(4);
        // Year, month and day, so that names sort by date and read the same
        // in every language.
        QVERIFY2(QRegularExpression("^20[0-9]{2}-[01][0-9]-[0-3][0-9]$").match(date).hasMatch(),
                 qPrintable(date));
        const QString example = m_win->placeholderTable->item(1, 1)->text();
        QCOMPARE(example,
                 FileText(language, "FrmSettings.ListView1.Items.Item[1].SubItems[0]").arg(date));
        QVERIFY2(example.endsWith(date), qPrintable(example));
    }

    // "Automatic (2)": the language's label and brackets, the number in its
    // digits.
    void automaticCountTakesTheLanguagesBrackets_data() { languageRows(); }
    void automaticCountTakesTheLanguagesBrackets() {
        QFETCH(QString, language);
        QFETCH(QString, open);
        QFETCH(QString, close);
        use(language);
        QCOMPARE(m_win->filesAtOnceList->itemText(0),
                 FileText(language, "FrmSettings.cbFilesAtOnce.Items[0]") + open +
                     QString::number(AutomaticFilesAtOnce()) + close);
    }

    // The banner's line under the name is the language's, in capitals where
    // the script has them, and fits whole where the picture leaves room.
    void bannerLineIsTheLanguages_data() { languageRows(); }
    void bannerLineIsTheLanguages() {
        QFETCH(QString, language);
        use(language);
        const QLabel* line = m_main->bannerTagline;
        QVERIFY(line);
        const QString expected = LocaleOfLanguage(language).toUpper(FileText(language, "sBannerTagline"));
        QCOMPARE(line->text(), expected);
        QVERIFY2(line->fontMetrics().horizontalAdvance(expected) <= line->width(),
                 qPrintable(expected));
        QVERIFY(m_main->bannerImage->rect().contains(line->geometry()));
        QVERIFY(line->isVisibleTo(m_main.get()));
        if (language == QString::fromUtf8("简体中文"))
            QVERIFY2(!expected.contains(QRegularExpression("[A-Za-z]")), qPrintable(expected));
    }

    // The Add dialog names its filter in the language and shows only that
    // name; the patterns stay for Qt to match.
    void addDialogFilterIsTheLanguages_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("Deutsch") << QString("Deutsch");
        QTest::newRow("简体中文") << QString::fromUtf8("简体中文");
    }
    void addDialogFilterIsTheLanguages() {
        QFETCH(QString, language);
        use(language);
        QStringList filters;
        QString shown;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            filters = dialog->nameFilters();
            if (auto* types = dialog->findChild<QComboBox*>("fileTypeCombo"))
                shown = types->currentText();
            dialog->reject();
        });
        QCOMPARE(MainWindow::ChooseAudioFiles(m_main.get(), MakeTestFolder("dialog")),
                 QStringList());
        const QString name = FileText(language, "sAudioFilesFilter");
        QVERIFY(name != "Audio Files");
        QCOMPARE(filters, QStringList{name + " (" + AudioFileDialogFilter() + ")"});
        QCOMPARE(shown, name);
    }

    // Qt's file dialog calls a folder's type by the language file's word
    // where Qt's translations have none (French, Chinese) and where they
    // have another (German "Verzeichnis"); English keeps Qt's own.
    void folderTypeIsTheLanguageFilesWord_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("word");
        QTest::newRow("Deutsch") << QString("Deutsch") << QString("Ordner");
        QTest::newRow("Français") << QString::fromUtf8("Français") << QString("Dossier");
        QTest::newRow("简体中文") << QString::fromUtf8("简体中文") << QString::fromUtf8("文件夹");
        QTest::newRow("English") << QString("English") << QString("Folder");
    }
    void folderTypeIsTheLanguageFilesWord() {
        QFETCH(QString, language);
        QFETCH(QString, word);
        m_main->language().choose(language);
        QCOMPARE(FileText(language, "sFolderType"), word);
        const QString folder = MakeTestFolder("typed");
        QCOMPARE(QAbstractFileIconProvider().type(QFileInfo(folder)), word);
        // Qt's other words stay Qt's: its file is still loaded.
        if (language == "Deutsch")
            QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Abbrechen"));
    }
};

LOUDMILL_QTEST_MAIN(LanguageFormsTest)
#include "test_language_forms.moc"
