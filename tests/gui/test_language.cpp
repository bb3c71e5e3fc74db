// Language packs: listing the language files, choosing one at start-up and
// by the user, and re-captioning both windows from the chosen file.

#include "StartWindows.h"
#include "StoredOptions.h"
#include "settings/Settings.h"
#include "TestEnvironment.h"
#include "gui/MainWindow.h"
#include "gui/SettingsWindow.h"
#include "engine/outputs/OutputNames.h"
#include "settings/OptionStore.h"
#include "platform/UserStore.h"
#include "texts/LanguageText.h"
#include "platform/Folders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

#include <memory>

namespace {

// Nothing stored and an empty text stored both read as an empty string here. A test that must tell
// the two apart asks StoredOptionValue() as well, as storedNameInOtherCaseShowsDefaults does.
QString StoredLanguage() {
    return StoredOptionText("cbLang").value_or(QString());
}

// QVERIFY2 records a failure and returns from the function it stands in, so a failed write marks
// the test as failed but the caller still runs on to its next line.
void WriteFile(const QString& path, const QByteArray& content) {
    QVERIFY2(WriteTestFile(path, content), qPrintable(path));
}

// No separator is added before "Langs", so this relies on GetAppFolder() ending in one.
QString ShippedLanguageFolder() {
    return GetAppFolder() + "Langs";
}

} // namespace

// Each test builds real windows through start() and then compares widget texts, the stored
// "cbLang" option and the path of the current language file. Those three are checked side by side
// because a choice may be stored and pointed at a file that does not exist, in which case the
// windows show their built-in texts.
class LanguageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<MainWindow> m_main;
    // Set by start() and not owned here. verifyDefaultsShown() reads it, so start() has to run
    // first in any test that calls that helper.
    SettingsWindow* m_win = nullptr;

    // StartWindows() fills m_main and hands back the settings window. A test that starts twice
    // must take the returned pointer again, as `w = start()` does, since the earlier one belongs
    // to the previous start.
    SettingsWindow* start() { return m_win = StartWindows(m_main); }
    QString languageFile() const { return m_main->language().file(); }

    // Reads the text through the model's display role, so it is what a view would show for the row
    // and changes with the language.
    QString shownStatus(int row) const {
        const FileListModel* model = m_main->model();
        return model->data(model->index(row, FileListModel::ColStatus), Qt::DisplayRole).toString();
    }

    QString columnTitle(int column) const {
        return m_main->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    }

    // Every language-dependent text of both windows, for before/after checks.
    void verifyDefaultsShown() {
        // These are the built-in texts, some of which differ on purpose from the shipped
        // English.ini: "Options" here against "S&ettings" there, and "example" against "e.g." in
        // the date row. A mix-up of the built-in texts with English.ini therefore fails. A failed
        // comparison leaves only this helper, not the calling test.
        SettingsWindow* w = m_win;
        QCOMPARE(m_main->settingsButton->text(), QString("Options"));
        QCOMPARE(w->windowTitle(), QString("Settings"));
        QCOMPARE(m_main->addFilesButton->toolTip(), QString("Add new files"));
        QCOMPARE(m_main->addFilesButton->text(), QString("Add"));
        QCOMPARE(columnTitle(FileListModel::ColStatus), QString("Status"));
        QCOMPARE(w->pages->tabText(0), QString("  General  "));
        QCOMPARE(w->sameFolderBox->text(), QString("Use same folder as original file"));
        QCOMPARE(w->placeholderTable->item(1, 1)->text(),
                 "Conversion date, example " + DateInName(QDate::currentDate()));
        QCOMPARE(w->okButton->text(), QString("OK"));
    }

private slots:
    void init() {
        // Qt Test calls this before every test and before every data row, so each row begins with
        // nothing stored. The old windows go first, so none is alive when the store file is
        // deleted.
        m_main.reset();
        QFile::remove(platform::UserStore::defaultPath());
    }

    // init() drops the windows only when another test follows, so those of the last test are
    // released here.
    void cleanupTestCase() { m_main.reset(); }

    void listsLanguageFilesByName() {
        const QString folder = MakeTestFolder("list-langs");
        for (const char* name :
             {"English.ini", "Deutsch.ini", ".Hidden.ini", "My.Lang.ini", "notes.txt", "Readme"})
            WriteFile(folder + "/" + name, "[Language]\n");
        // A folder whose name ends in .ini must not be taken for a language file, so "Sub" is
        // absent from the expected list.
        QDir(folder).mkdir("Sub.ini");
        SettingsWindow* w = start();

        // start() has already listed the shipped languages. Without emptying the list they would
        // mix with the names from the test's own folder.
        w->languageList->clear();
        w->listLanguages(folder);
        QStringList items;
        for (int i = 0; i < w->languageList->count(); ++i)
            items << w->languageList->itemText(i);
        // Only the final ".ini" is cut, so "My.Lang.ini" becomes "My.Lang". Hidden files count,
        // other extensions and names without one do not, and the order is sorted rather than that
        // of creation.
        QCOMPARE(items, (QStringList{".Hidden", "Deutsch", "English", "My.Lang"}));

        w->languageList->clear();
        // A folder that does not exist gives an empty list, not an error.
        w->listLanguages(folder + "/missing");
        QCOMPARE(w->languageList->count(), 0);
    }

    void startUpChoosesEnglishFromTheProgramFolder() {
        QVERIFY2(QFileInfo::exists(ShippedLanguageFolder() + "/English.ini"),
                 "the build puts the shipped language files beside the program");
        SettingsWindow* w = start();
        QCOMPARE(w->languageList->currentText(), QString("English"));
        // The automatic choice is written to the store as well, so from the second start on it
        // counts as a stored one.
        QCOMPARE(StoredLanguage(), QString("English"));
        QCOMPARE(languageFile(), ShippedLanguageFolder() + "/English.ini");
        // Both windows carry the texts of English.ini, padded tabs included;
        // where the file words a text differently from the built-in one,
        // only reading the file gives it.
        QCOMPARE(m_main->settingsButton->text(), QString("S&ettings"));
        QCOMPARE(w->pages->tabText(4), QString("  Language  "));
        QCOMPARE(w->powerOffBox->text(), QString("Shut down computer when done"));
        QCOMPARE(w->placeholderTable->horizontalHeaderItem(0)->text(), QString("Placeholder"));
        QCOMPARE(w->placeholderTable->item(1, 1)->text(),
                 "Conversion date, e.g. " + DateInName(QDate::currentDate()));
    }

    void startUpChoosesTheStoredLanguage() {
        SettingsWindow* w = start();
        if (w->languageList->count() < 2)
            QSKIP("only one language ships with the program");
        // Takes the last language unless that is English, then the first. With Deutsch and English
        // listed, the last is English, so Deutsch is used. The result thus differs from the choice
        // an empty store could lead to on an English desktop.
        const QString other = w->languageList->itemText(w->languageList->count() - 1) == "English"
                                  ? w->languageList->itemText(0)
                                  : w->languageList->itemText(w->languageList->count() - 1);
        // Written after the first start, because that start stores a choice of its own and would
        // otherwise leave its name here.
        RegWriteString(OptionsKey, "cbLang", other);
        w = start();
        QCOMPARE(w->languageList->currentText(), other);
        QCOMPARE(languageFile(), ShippedLanguageFolder() + "/" + other + ".ini");
    }

    // The first start (nothing stored) speaks the desktop's language when a
    // file of it ships, else English; a stored choice always wins.
    void firstStartFollowsTheDesktopLanguage_data() {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QVariant>("stored"); // a text, or nothing stored
        QTest::addColumn<QString>("chosen");
        QTest::newRow("German") << "de_DE" << QVariant() << "Deutsch";
        // The territory does not have to match: de_AT finds the same file as de_DE. For Chinese
        // the script does matter, so zh_TW falls back to English although a simplified Chinese
        // file ships.
        QTest::newRow("Austrian German") << "de_AT" << QVariant() << "Deutsch";
        QTest::newRow("Russian") << "ru_RU" << QVariant() << "Русский";
        QTest::newRow("simplified Chinese") << "zh_CN" << QVariant() << "简体中文";
        QTest::newRow("traditional Chinese") << "zh_TW" << QVariant() << "English";
        QTest::newRow("no shipped file") << "ja_JP" << QVariant() << "English";
        QTest::newRow("plain C") << "C" << QVariant() << "English";
        QTest::newRow("stored wins") << "de_DE" << QVariant("Polski") << "Polski";
        QTest::newRow("stored English wins") << "ru_RU" << QVariant("English") << "English";
    }

    void firstStartFollowsTheDesktopLanguage() {
        QFETCH(QString, desktop);
        QFETCH(QVariant, stored);
        QFETCH(QString, chosen);
        QVERIFY(QFileInfo::exists(ShippedLanguageFolder() + "/" + chosen + ".ini"));
        // An invalid QVariant means the row stores nothing. As init() removed the store file,
        // start() then sees a true first start.
        if (stored.isValid())
            RegWriteString(OptionsKey, "cbLang", stored.toString());
        // Keeps the default locale and puts it back right after start(), ahead of the comparisons,
        // since a failing QCOMPARE returns at once and would leave the desktop's locale set for
        // later tests. It also makes the second start below run under the original locale.
        const QLocale before;
        QLocale::setDefault(QLocale(desktop));
        SettingsWindow* w = start();
        QLocale::setDefault(before);

        QCOMPARE(w->languageList->currentText(), chosen);
        QCOMPARE(languageFile(), ShippedLanguageFolder() + "/" + chosen + ".ini");
        QCOMPARE(StoredLanguage(), chosen);
        // Once stored, the choice holds on a desktop of another language.
        w = start();
        QCOMPARE(w->languageList->currentText(), chosen);
    }

    // The start-up choice among the languages of a folder of our own; the
    // language change then points at the program's folder as always.
    void startUpSelection_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QVariant>("stored"); // a text, or nothing stored
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("storedAfter");
        // The list is sorted, so in these rows index 0 is Deutsch and 1 is English; -1 means that
        // no entry is selected.
        const QStringList both{"Deutsch.ini", "English.ini"};
        QTest::newRow("nothing stored") << both << QVariant() << 1 << "English";
        QTest::newRow("empty stored") << both << QVariant("") << 1 << "English";
        QTest::newRow("stored exactly") << both << QVariant("Deutsch") << 0 << "Deutsch";
        QTest::newRow("letter case differs") << both << QVariant("deutsch") << -1 << "";
        QTest::newRow("no English listed") << QStringList{"Deutsch.ini"} << QVariant() << -1 << "";
        QTest::newRow("no languages") << QStringList{} << QVariant() << -1 << "";
        // English.INI and English.ini are two languages of the same name.
        QTest::newRow("last equal wins") << QStringList{"English.INI", "English.ini", "Zulu.ini"}
                                         << QVariant() << 1 << "English";
    }

    void startUpSelection() {
        QFETCH(QStringList, files);
        QFETCH(QVariant, stored);
        QFETCH(int, selected);
        QFETCH(QString, storedAfter);
        const QString folder = MakeTestFolder("select-langs");
        for (const QString& file : files)
            WriteFile(folder + "/" + file, "[Language]\n");

        SettingsWindow* w = start();
        // start() has just stored a choice of its own. With the file gone, what StoredLanguage()
        // reads further down can come only from the steps after this line.
        QFile::remove(platform::UserStore::defaultPath());
        // As loaded at start-up: nothing or an empty text stored is English.
        const QString loaded = stored.toString().isEmpty() ? "English" : stored.toString();
        w->settings().setTextForSession(OptionEntries::Language, loaded);
        w->languageList->clear();
        w->listLanguages(folder);
        w->selectStoredLanguage();

        QCOMPARE(w->languageList->currentIndex(), selected);
        QCOMPARE(StoredLanguage(), storedAfter);
        // The path is built from the stored name and the program's folder, not from the folder
        // that was listed: the "stored exactly" row lists its own Deutsch.ini, yet expects the one
        // under Langs.
        QCOMPARE(languageFile(), ShippedLanguageFolder() + "/" + storedAfter + ".ini");
    }

    void storedNameInOtherCaseShowsDefaults() {
        // The file must exist, so that the missing selection below is due to the letter case and
        // not to a language that does not ship.
        QVERIFY(QFileInfo::exists(ShippedLanguageFolder() + "/Deutsch.ini"));
        RegWriteString(OptionsKey, "cbLang", "deutsch");
        SettingsWindow* w = start();
        QCOMPARE(w->languageList->currentIndex(), -1);
        // The option must still be present, only emptied. StoredLanguage() alone would give the
        // same result if it had been removed.
        QVERIFY(StoredOptionValue("cbLang").has_value());
        QCOMPARE(StoredLanguage(), QString());
        verifyDefaultsShown();

        // The emptied choice lets the next start fall back to English again.
        w = start();
        QCOMPARE(w->languageList->currentIndex(), w->languageList->findText("English"));
    }

    void userChoiceStoresAndRepointsTheLanguage() {
        const QString folder = MakeTestFolder("choice-langs");
        WriteFile(folder + "/Aaa.ini", "[Language]\n");
        WriteFile(folder + "/Bbb.ini", "[Language]\n");
        SettingsWindow* w = start();
        w->languageList->clear();
        w->listLanguages(folder);
        // Fixes the starting point, so that the Down key moves from Aaa at index 0 to Bbb at index
        // 1 as a user would.
        w->languageList->setCurrentIndex(0);

        QTest::keyClick(w->languageList, Qt::Key_Down);
        QCOMPARE(StoredLanguage(), QString("Bbb"));
        QCOMPARE(languageFile(), ShippedLanguageFolder() + "/Bbb.ini");
        verifyDefaultsShown(); // no such file beside the program
    }

    // Choosing a language in the list loads Qt's own texts for it, so the
    // standard buttons and the (non-native) file dialog speak it too; English
    // takes them back. The lists' labels follow the same choice.
    void qtDialogsAndListLabelsSpeakTheChosenLanguage() {
        SettingsWindow* w = start();
        // setCurrentIndex() does not emit the combo box's activated() signal, which is kept for
        // user actions, so the choice is applied by an explicit call.
        const auto choose = [w](const QString& name) {
            const int index = w->languageList->findText(name);
            QVERIFY2(index >= 0, qPrintable(name));
            w->languageList->setCurrentIndex(index);
            w->applyChosenLanguage();
        };
        // A new box is built on each call, because its button takes its text from the translations
        // loaded at that moment. The '&' of the keyboard shortcut is removed, as its place varies
        // by language.
        const auto boxCancel = [] {
            QMessageBox box(QMessageBox::Question, "t", "t", QMessageBox::Ok | QMessageBox::Cancel);
            return box.button(QMessageBox::Cancel)->text().remove('&');
        };
        // Only Qt's own dialog is made of widgets that findChild() can reach; a native one would
        // have no button box to read. If none is found, the empty result fails the comparison
        // instead of crashing.
        const auto dialogButtons = [] {
            QFileDialog dialog;
            dialog.setOption(QFileDialog::DontUseNativeDialog);
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            auto* buttons = dialog.findChild<QDialogButtonBox*>();
            return buttons ? buttons->button(QDialogButtonBox::Cancel)->text().remove('&') +
                                 "|" + buttons->button(QDialogButtonBox::Open)->text().remove('&')
                           : QString();
        };

        choose(QString::fromUtf8("Русский"));
        QCOMPARE(boxCancel(), QString::fromUtf8("Отмена"));
        QCOMPARE(dialogButtons(), QString::fromUtf8("Отмена|Открыть"));
        QCOMPARE(w->bitrateList->itemText(5), QString::fromUtf8("128 кбит/с (стандартное качество)"));
        QCOMPARE(w->rateList->itemText(1), QString::fromUtf8("44,1 кГц (стандартное качество)"));
        QCOMPARE(w->volumeList->itemText(3), QString::fromUtf8("250 %"));
        // This label holds no translated words, so it stays the same while its neighbours change.
        QCOMPARE(w->formatList->itemText(7), QString("M4A (AAC)"));

        // Goes straight from Russian to German, so texts left over from the previous language
        // would show up here.
        choose("Deutsch");
        QCOMPARE(boxCancel(), QString("Abbrechen"));
        QCOMPARE(w->bitrateList->itemText(10), QString::fromUtf8("320 kbit/s (höchste Qualität)"));

        choose("English");
        QCOMPARE(boxCancel(), QString("Cancel"));
        QCOMPARE(dialogButtons(), QString("Cancel|Open"));
        QCOMPARE(w->bitrateList->itemText(10), QString("320 Kbit/s (Insane Quality)"));
    }

    void languageFileRecaptionsBothWindows() {
        const QString folder = MakeTestFolder("apply-langs");
        const QString audio = folder + "/tone.wav";
        // A real sound file is needed, since the test adds it to the list and follows the status
        // of its row.
        QVERIFY(MakeTone(audio, 0.2));
        // The file covers only some keys and leaves one empty, to exercise given, empty and
        // missing texts together. The \xc3\xbc bytes are the UTF-8 form of "ü"; the escape ends
        // there because the "g" after it is not a hex digit.
        WriteFile(folder + "/Test.ini", "[Language]\n"
                                        "Form1.btnSettings.Caption=Einstellungen\n"
                                        "Form1.btnAddFiles.Caption=Hinzuf\xc3\xbcgen\n"
                                        "Form1.btnRemove.Hint=Auswahl entfernen\n"
                                        "Form1.Lv.Columns[3].Caption=Zustand\n"
                                        "Form1.Image2.Hint=Daumen\n"
                                        "FrmSettings.tsGeneral.Caption=Allgemein\n"
                                        "FrmSettings.tsLanguage.Caption=\n"
                                        "FrmSettings.lblSelectOutputName.Caption=Name:\n"
                                        "FrmSettings.ListView1.Columns[1].Caption=Ersetzt durch\n"
                                        "FrmSettings.ListView1.Items.Item[0].SubItems[0]=Name\n"
                                        "FrmSettings.cbxChangeAudioCodec.Caption=Format:\n"
                                        "FrmSettings.btnOK.Caption=Gut\n"
                                        "sStatusReady=Bereit\n");
        SettingsWindow* w = start();
        // Added before the language changes, so that the row's status must be reworded later and
        // not just written once in the right language.
        QCOMPARE(m_main->model()->addFiles({audio}), 1);
        QCOMPARE(shownStatus(0), QString("Ready"));

        // Both windows follow the language they were given.
        m_main->language().setFile(folder + "/Test.ini");

        // One key, two targets.
        QCOMPARE(m_main->settingsButton->text(), QString("Einstellungen"));
        QCOMPARE(w->windowTitle(), QString("Einstellungen"));
        QCOMPARE(m_main->addFilesButton->text(), QString::fromUtf8("Hinzuf\xc3\xbcgen"));
        QCOMPARE(m_main->removeButton->toolTip(), QString("Auswahl entfernen"));
        QCOMPARE(columnTitle(FileListModel::ColStatus), QString("Zustand"));
        // Tab captions get two spaces on either side of the file's text. For the empty caption of
        // tab 4 that leaves the four spaces expected next.
        QCOMPARE(w->pages->tabText(0), QString("  Allgemein  "));
        QCOMPARE(w->pages->tabText(4), QString("    ")); // an empty text is kept
        QCOMPARE(w->outputNameLabel->text(), QString("Name:"));
        QCOMPARE(w->formatLabel->text(), QString("Format:"));
        QCOMPARE(w->placeholderTable->horizontalHeaderItem(1)->text(), QString("Ersetzt durch"));
        QCOMPARE(w->placeholderTable->item(0, 1)->text(), QString("Name"));
        QCOMPARE(w->placeholderTable->item(0, 0)->text(), QString("%FILENAME%"));
        QCOMPARE(w->okButton->text(), QString("Gut"));
        // Keys the file lacks take their defaults.
        QCOMPARE(m_main->stopButton->text(), QString("Stop"));
        // Defaults apply key by key, not per widget: the file gives this button's caption but no
        // hint, so it shows "Hinzufügen" with the built-in tooltip.
        QCOMPARE(m_main->addFilesButton->toolTip(), QString("Add new files"));
        QCOMPARE(w->pages->tabText(1), QString("  Output Folder  "));
        QCOMPARE(columnTitle(0), QString("File"));
        // Statuses are shown in the new language, the listed and the new rows'.
        QCOMPARE(shownStatus(0), QString("Bereit"));
        // A copy under a second path gives a new row, added while the test language is active.
        const QString second = folder + "/tone2.wav";
        QVERIFY(QFile::copy(audio, second));
        QCOMPARE(m_main->model()->addFiles({second}), 1);
        QCOMPARE(shownStatus(1), QString("Bereit"));

        // And back: without a file every text is its default again.
        m_main->language().setFile(QString());
        verifyDefaultsShown();
        QCOMPARE(shownStatus(0), QString("Ready"));
    }
};

// The Q_OBJECT class is defined in this .cpp, so moc's output for it has to be included here,
// after the class, for the test to link.
LOUDMILL_QTEST_MAIN(LanguageTest)
#include "test_language.moc"
