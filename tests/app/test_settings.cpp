// The settings window: loading the stored options at start-up, storing each
// change at once, the enabling rules, the folder browse and the page shown.

#include "StartWindows.h"
#include "TestEnvironment.h"
#include "WindowFit.h"
#include "app/DesktopShell.h"
#include "app/MainWindow.h"
#include "app/SettingsWindow.h"
#include "options/OptionStore.h"
#include "platform/UserStore.h"
#include "texts/LanguageText.h"
#include "util/Folders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

#include <memory>
#include <utility>

namespace {

// The names under which options are stored; most are also the object names by which tests find the
// controls. StoredNames reports in this order and knows only these, so a new option must be added
// here or the tests of what was stored will not notice it.
const char* const kOptionNames[] = {"edOutputDir",
                                    "cbxSameFolderAsOriginal",
                                    "edOutputName",
                                    "ComboBox4",
                                    "cbxChangeAudioBitrate",
                                    "ComboBox2",
                                    "cbxChangeKhz",
                                    "ComboBox3",
                                    "cbxChangeAudioVolume",
                                    "ComboBox1",
                                    "cbxShutdownPCWhenDone",
                                    "cbxPlaySoundWhenDone",
                                    "cbLang",
                                    "cbClipMode",
                                    "cbxLosslessMp3Boost",
                                    "cbFilesAtOnce"};

// Tells a stored value from a missing one. Reading alone might not, since an option stored with
// its default value looks the same as one that falls back to it.
bool Stored(const QString& name) {
    return RegValueExists(OptionsKey, name);
}
bool StoredBool(const QString& name) {
    return RegReadBool(OptionsKey, name);
}
int StoredInt(const QString& name) {
    return RegReadInteger(OptionsKey, name);
}
QString StoredText(const QString& name) {
    return RegReadString(OptionsKey, name);
}

// Lists the options present in the store, in the order of kOptionNames and not in the order they
// were written. Expected lists in the tests must follow that order, as in ComboBox4 before cbLang.
QStringList StoredNames() {
    QStringList names;
    for (const char* name : kOptionNames) {
        if (Stored(name))
            names << name;
    }
    return names;
}

// The folder picker replaced: answers with g_pickedFolder, or cancels.
struct PickerCall {
    QString title;
    QWidget* owner = nullptr;
    int count = 0;
};
PickerCall g_picker;
// Not reset by init(), so a test that lets the picker choose must set it first.
QString g_pickedFolder;
bool g_pickerChooses = true;

// Has the signature SetFolderPicker expects. A cancel returns false and leaves folder as it was,
// while the call is still counted and its title and owner kept.
bool FakePicker(const QString& title, QWidget* owner, QString& folder) {
    g_picker.title = title;
    g_picker.owner = owner;
    ++g_picker.count;
    if (!g_pickerChooses)
        return false;
    folder = g_pickedFolder;
    return true;
}

QStringList g_opened;

void SelectByKeyboard(QComboBox* combo, int index) {
    // A failed QVERIFY returns from this helper only, not from the test. It comes first because a
    // disabled combo takes no keys, and the loops below would then never reach the index.
    QVERIFY(combo->isEnabled());
    while (combo->currentIndex() < index)
        QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > index)
        QTest::keyClick(combo, Qt::Key_Up);
}

} // namespace

class SettingsWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TForm1> m_main;
    // Declared after m_main, so it is destroyed first, the same order the explicit resets use.
    std::unique_ptr<TFrmSettings> m_win;

    // Builds the windows through the shared start-up helper and returns the settings window, which
    // m_win owns. A test that prepares stored options must write them before this call. Resetting
    // m_win and calling it again stands for a restart with the same store.
    TFrmSettings* start() { return StartWindows(m_main, m_win); }

    QString musicFolder() const { return GetMusicFolder(); }

private slots:
    void initTestCase() {
        SetFolderPicker(&FakePicker);
        // Records local paths instead of opening a file manager, so g_opened can be compared with
        // plain folder names.
        SetUrlOpener([](const QUrl& url) { g_opened << url.toLocalFile(); });
    }

    // Runs before every test and every data row. The windows go before the store file, so none
    // from the last test is alive when it is removed, and each test starts as a first start unless
    // it writes options itself.
    void init() {
        m_win.reset();
        m_main.reset();
        QFile::remove(platform::UserStore::defaultPath());
        // LanguageFile is a global left over from the last window; without clearing it a test
        // could start with another test's language.
        LanguageFile.clear();
        g_picker = {};
        g_pickerChooses = true;
        g_opened.clear();
    }

    // Destroys the windows here, while the application object still exists; left to the members
    // they would go only with the test object. The replaced picker and opener are then taken out.
    void cleanupTestCase() {
        m_win.reset();
        m_main.reset();
        SetFolderPicker(nullptr);
        SetUrlOpener(nullptr);
    }

    void layoutAsDesigned() {
        TFrmSettings* w = start();
        // Equal minimum and maximum sizes are what makes the window fixed.
        QCOMPARE(w->minimumSize(), w->maximumSize());
        QVERIFY(w->windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(w->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                                      Qt::WindowContextHelpButtonHint)));
        // Checked by position, because other tests and the user reach pages by index and the first
        // one must be the General page.
        const QWidget* pages[] = {w->tsGeneral, w->tsOutputFolder, w->tsOutputName,
                                  w->tsAudioEncoding, w->tsLanguage};
        QCOMPARE(w->PageControl1->count(), 5);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(w->PageControl1->widget(i), pages[i]);

        // Drop-down lists offer their fixed items only, in this order: the
        // stored values are indexes into them.
        const std::pair<QComboBox*, QStringList> lists[] = {
            {w->ComboBox4,
             {"MP3", "WAV", "WMA", "OGG", "FLAC", "AC3", "AAC", "M4A (AAC)", "Opus"}},
            {w->ComboBox2,
             {"32 Kbit/s (Low Quality)", "48 Kbit/s (Low Quality)", "80 Kbit/s (Low Quality)",
              "96 Kbit/s (Low Quality)", "112 Kbit/s (Low Quality)",
              "128 Kbit/s (Standard Quality)", "160 Kbit/s (Medium Quality)",
              "192 Kbit/s (Medium Quality)", "240 Kbit/s (High Quality)",
              "256 Kbit/s (High Quality)", "320 Kbit/s (Insane Quality)"}},
            {w->ComboBox3,
             {"32 kHz (Low Quality)", "44.1 kHz (Standard Quality)", "48 kHz (High Quality)"}},
            {w->ComboBox1,
             {"100%", "150%", "200%", "250%", "300%", "350%", "400%", "450%", "500%", "550%",
              "600%", "650%", "Same loudness (−16 LUFS)",
              "Same loudness (−23 LUFS, EBU R128)"}},
            {w->cbClipMode, {"Limit the peaks", "Lower the boost for that file", "Let it clip"}},
            {w->cbFilesAtOnce,
             {QString("Automatic (%1)").arg(AutomaticFilesAtOnce()), "1", "2", "3", "4", "5",
              "6", "7", "8"}}};
        for (const auto& [combo, items] : lists) {
            QVERIFY(!combo->isEditable());
            QStringList shown;
            // The items are compared as one list, so a missing, added or swapped item fails alike.
            for (int i = 0; i < combo->count(); ++i)
                shown << combo->itemText(i);
            QCOMPARE(shown, items);
        }

        // The placeholder table: the first column is never translated and
        // nothing in it can be edited.
        QTableWidget* table = w->ListView1;
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->columnCount(), 2);
        QCOMPARE(table->item(0, 0)->text(), QString("%FILENAME%"));
        QCOMPARE(table->item(1, 0)->text(), QString("%DATE%"));
        QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(!(table->item(0, 1)->flags() & Qt::ItemIsEditable));

        // Keyboard order on the encoding page: the lists first, then the boxes.
        const QWidget* order[] = {w->ComboBox2,
                                  w->ComboBox3,
                                  w->ComboBox1,
                                  w->ComboBox4,
                                  w->cbxChangeAudioBitrate,
                                  w->cbxChangeKhz,
                                  w->cbxChangeAudioVolume,
                                  w->cbClipMode,
                                  w->cbxLosslessMp3Boost};
        // Each control is compared with the one before it: from there the chain is followed to the
        // next widget that can take the focus, which must be the expected one.
        for (size_t i = 1; i < std::size(order); ++i) {
            // Labels sit in the chain but never take the focus.
            const QWidget* next = order[i - 1]->nextInFocusChain();
            while (next->focusPolicy() == Qt::NoFocus)
                next = next->nextInFocusChain();
            QCOMPARE(next, order[i]);
        }
    }

    // Captions come from the language files; in each shipped language,
    // chosen as the user chooses it, every control on every page must still
    // show whole, and the buttons at the bottom stay inside the window.
    void everyControlFitsInEveryLanguage() {
        TFrmSettings* w = start();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QVERIFY2(w->cbLang->count() >= 10, "the ten shipped languages are listed");
        for (int i = 0; i < w->cbLang->count(); ++i) {
            const QString language = w->cbLang->itemText(i);
            // The window opens on the General page, so the language page is brought up before its
            // list is used, as a user would have to.
            w->PageControl1->setCurrentWidget(w->tsLanguage);
            SelectByKeyboard(w->cbLang, i);
            QCOMPARE(LanguageFile, GetAppFolder() + "Langs/" + language + ".ini");
            for (int page = 0; page < w->PageControl1->count(); ++page) {
                // Only the current page of a tab widget is shown, so each page is brought up and
                // its pending layout work done before it is checked.
                w->PageControl1->setCurrentIndex(page);
                QCoreApplication::processEvents();
                const QStringList problems = window_fit::Problems(w);
                QVERIFY2(problems.isEmpty(),
                         qPrintable(language + ", " + w->PageControl1->tabText(page).trimmed() +
                                    ": " + problems.join("; ")));
            }
        }
        // The placeholder table's two columns are in view without scrolling.
        QTableWidget* table = w->ListView1;
        QVERIFY(table->columnWidth(0) + table->columnWidth(1) <= table->viewport()->width());
        w->hide();
    }

    void firstStartShowsDefaultsAndStoresOnlyLanguage() {
        // This guard must stay before the removal: QDir with an empty path means the current
        // directory, and removeRecursively would then delete the folder the test runs in.
        QVERIFY(!musicFolder().isEmpty());
        QDir(musicFolder()).removeRecursively();

        TFrmSettings* w = start();

        // The folder shown ends with a slash, as the next check demands of the music folder
        // itself.
        QCOMPARE(w->outputFolder, musicFolder());
        QVERIFY(musicFolder().endsWith('/'));
        QVERIFY(QFileInfo(musicFolder()).isDir()); // created when missing
        QCOMPARE(w->nameTemplate, QString("%FILENAME%"));
        // Each default is checked as the text shown and below as the index behind it: 128 Kbit/s
        // is item 5, 48 kHz item 2 and 250% item 3, counted from 0.
        QCOMPARE(w->ComboBox4->currentText(), QString("MP3"));
        QCOMPARE(w->ComboBox2->currentText(), QString("128 Kbit/s (Standard Quality)"));
        QCOMPARE(w->ComboBox3->currentText(), QString("48 kHz (High Quality)"));
        QCOMPARE(w->ComboBox1->currentText(), QString("250%"));
        QCOMPARE(w->formatIndex, 0);
        QCOMPARE(w->bitrateIndex, 5);
        QCOMPARE(w->sampleRateIndex, 2);
        QCOMPARE(w->volumeIndex, 3);
        // The bitrate and sample rate lists are off because their boxes start unchecked; the
        // volume list is on because its box starts checked.
        QVERIFY(!w->ComboBox2->isEnabled());
        QVERIFY(!w->ComboBox3->isEnabled());
        QVERIFY(w->ComboBox1->isEnabled());
        QVERIFY(w->ComboBox4->isEnabled());
        QVERIFY(w->edOutputDir->isEnabled());
        QVERIFY(w->playSoundWhenDone);
        QVERIFY(w->changeVolume);
        QVERIFY(!w->shutdownWhenDone);
        QVERIFY(!w->sameFolderAsSource);
        QVERIFY(!w->changeBitrate);
        QVERIFY(!w->changeSampleRate);
        QCOMPARE(w->clipModeIndex, 0);
        QCOMPARE(w->clipMode(), ClipMode::LimitPeaks);
        QCOMPARE(w->cbClipMode->currentText(), QString("Limit the peaks"));
        QVERIFY(w->cbClipMode->isEnabled());
        QVERIFY(!w->losslessMp3Boost);
        QCOMPARE(w->filesAtOnceIndex, 0);
        QCOMPARE(w->filesAtOnce(), AutomaticFilesAtOnce());
        // The volume list gives either a percentage or a loudness target; the other one is
        // nullopt.
        QCOMPARE(w->volumePercent(), std::optional<int>(250));
        QCOMPARE(w->loudnessTargetLufs(), std::nullopt);

        // Defaults are shown without being stored. The language name is the one option a first
        // start writes.
        QCOMPARE(StoredNames(), QStringList{"cbLang"});
    }

    void restartShowsEveryStoredValue() {
        const QString chosen = MakeTestFolder("chosen-output");
        TFrmSettings* w = start();

        // Every change made as the user makes it.
        w->cbxShutdownPCWhenDone->click();
        w->cbxPlaySoundWhenDone->click();
        // This box and the next enable ComboBox2 and ComboBox3, so they must be clicked before
        // those lists are used; SelectByKeyboard refuses a disabled combo.
        w->cbxChangeAudioBitrate->click();
        w->cbxChangeKhz->click();
        SelectByKeyboard(w->ComboBox4, 4);
        SelectByKeyboard(w->ComboBox2, 9);
        SelectByKeyboard(w->ComboBox3, 0);
        // Item 13 is the −23 LUFS entry, so the percentage disappears and the loudness target
        // takes its place.
        SelectByKeyboard(w->ComboBox1, 13);
        QCOMPARE(w->loudnessTargetLufs(), std::optional<int>(-23));
        QCOMPARE(w->volumePercent(), std::nullopt);
        SelectByKeyboard(w->cbClipMode, 1);
        w->cbxLosslessMp3Boost->click();
        SelectByKeyboard(w->cbFilesAtOnce, 3);
        // Checked by default, so this click turns it off. It comes after the volume list, the clip
        // list and the lossless box, all of which it disables.
        w->cbxChangeAudioVolume->click();
        // With the whole text selected, the first key replaces the default instead of adding to
        // it.
        w->edOutputName->selectAll();
        QTest::keyClicks(w->edOutputName, "%DATE%-loud");
        g_pickedFolder = chosen;
        w->btnBrowse->click();
        // Clicked after the browse, because this box disables btnBrowse and a click on a disabled
        // button does nothing.
        w->cbxSameFolderAsOriginal->click();

        // Read straight from the store while the window is still open: each change must be there
        // at once, not only after closing.
        QCOMPARE(StoredInt("ComboBox4"), 4);
        QCOMPARE(StoredInt("ComboBox1"), 13);
        QCOMPARE(StoredInt("cbClipMode"), 1);
        QCOMPARE(StoredBool("cbxLosslessMp3Boost"), true);
        QCOMPARE(StoredInt("cbFilesAtOnce"), 3);
        QCOMPARE(StoredText("edOutputName"), QString("%DATE%-loud"));

        // The settings window alone is rebuilt, so what it shows next can come only from the store
        // and no longer from the old window's fields.
        m_win.reset();
        w = start();

        // The folder was picked without a trailing slash; it was stored with one and comes back
        // that way.
        QCOMPARE(w->outputFolder, chosen + "/");
        QVERIFY(w->sameFolderAsSource);
        QCOMPARE(w->nameTemplate, QString("%DATE%-loud"));
        QCOMPARE(w->formatIndex, 4);
        QCOMPARE(w->bitrateIndex, 9);
        QCOMPARE(w->sampleRateIndex, 0);
        // The index survives although the box is off. Whether a target applies is decided by the
        // box, as loudnessTargetLufs() shows below.
        QCOMPARE(w->volumeIndex, 13);
        QCOMPARE(w->clipMode(), ClipMode::LowerBoost);
        QVERIFY(w->losslessMp3Boost);
        QCOMPARE(w->filesAtOnce(), 3);
        QCOMPARE(w->loudnessTargetLufs(), std::nullopt); // the box is off
        QVERIFY(w->shutdownWhenDone);
        QVERIFY(!w->playSoundWhenDone);
        QVERIFY(w->changeBitrate);
        QVERIFY(w->changeSampleRate);
        QVERIFY(!w->changeVolume);
        // The enabling rules must also be applied to boxes set while loading, not only to clicks.
        QVERIFY(w->ComboBox2->isEnabled());
        QVERIFY(w->ComboBox3->isEnabled());
        QVERIFY(!w->ComboBox1->isEnabled());
        QVERIFY(!w->cbClipMode->isEnabled());
        QVERIFY(!w->cbxLosslessMp3Boost->isEnabled());
        QVERIFY(!w->edOutputDir->isEnabled());
    }

    void listSelectionsAreStoredOnlyWhenTheUserChooses() {
        // Written before start-up, so the window finds a stored format as it would after an
        // earlier session.
        RegWriteInteger(OptionsKey, "ComboBox4", 2);
        TFrmSettings* w = start();
        QCOMPARE(w->formatIndex, 2);
        // Start-up selected the stored items and wrote nothing back.
        QCOMPARE(StoredNames(), (QStringList{"ComboBox4", "cbLang"}));

        // A program-made selection is not a choice either.
        w->ComboBox4->setCurrentIndex(5);
        QCOMPARE(StoredInt("ComboBox4"), 2);
        QCOMPARE(w->formatIndex, 5); // but it is what a run reads

        // One key press moves from item 5 to item 6, and this time the choice is stored.
        QTest::keyClick(w->ComboBox4, Qt::Key_Down);
        QCOMPARE(StoredInt("ComboBox4"), 6);
    }

    void storedFolderThatIsGoneShowsMusicFolder() {
        // The folder is created only to get a usable path; it is removed again before the window
        // starts.
        const QString gone = MakeTestFolder("gone-output") + "/";
        RegWriteString(OptionsKey, "edOutputDir", gone);
        QDir(gone).removeRecursively();

        TFrmSettings* w = start();
        QCOMPARE(w->outputFolder, musicFolder());
        // The fallback is only shown. The stored path is not replaced by it.
        QCOMPARE(StoredText("edOutputDir"), gone);
    }

    void noMusicFolderFallsBackToHome() {
        const QByteArray saved = qgetenv("XDG_MUSIC_DIR");
        // With this value GetMusicFolder() gives nothing. That is recorded in noMusic and checked
        // later, to prove that the test really met the case.
        qputenv("XDG_MUSIC_DIR", "/");
        const bool noMusic = GetMusicFolder().isEmpty();
        TFrmSettings* w = start();
        const QString shown = w->outputFolder;
        // Put back before the first check: a failed QVERIFY returns at once, and the changed
        // variable would otherwise spoil the tests that follow.
        qputenv("XDG_MUSIC_DIR", saved);

        QVERIFY(noMusic);
        QCOMPARE(shown, QDir::homePath() + "/");
        QVERIFY(!Stored("edOutputDir"));
        QVERIFY(w->tsGeneral); // the sequence went on to the end
        // The language is still stored in this case, so start-up did not break off at the output
        // folder.
        QVERIFY(Stored("cbLang"));
    }

    void storedSameFolderDisablesOutputFolder() {
        RegWriteBool(OptionsKey, "cbxSameFolderAsOriginal", true);
        TFrmSettings* w = start();
        // The box controls the edit field and both of its buttons together.
        QWidget* destination[] = {w->edOutputDir, w->btnBrowse, w->btnOpenFolder};
        for (QWidget* control : destination)
            QVERIFY(!control->isEnabled());

        w->cbxSameFolderAsOriginal->click();
        for (QWidget* control : destination)
            QVERIFY(control->isEnabled());
        // Turning the box off stores false and does not remove the value, which is why existence
        // and value are checked separately.
        QVERIFY(Stored("cbxSameFolderAsOriginal"));
        QCOMPARE(StoredBool("cbxSameFolderAsOriginal"), false);
        QVERIFY(!w->sameFolderAsSource);
    }

    // Each row becomes one run of the test below, with its own init() and therefore an empty
    // store.
    void checkBoxesStoreAndApplyTheirRule_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("lists"); // the controls the box enables
        QTest::newRow("shutdown") << "cbxShutdownPCWhenDone" << QStringList();
        QTest::newRow("sound") << "cbxPlaySoundWhenDone" << QStringList();
        QTest::newRow("bitrate") << "cbxChangeAudioBitrate" << QStringList{"ComboBox2"};
        QTest::newRow("rate") << "cbxChangeKhz" << QStringList{"ComboBox3"};
        // The volume box governs four controls, including the caption of the clip list and the
        // lossless box, which has a row of its own as an option.
        QTest::newRow("volume") << "cbxChangeAudioVolume"
                                << QStringList{"ComboBox1", "lblClipMode", "cbClipMode",
                                               "cbxLosslessMp3Boost"};
        QTest::newRow("lossless") << "cbxLosslessMp3Boost" << QStringList();
    }

    void checkBoxesStoreAndApplyTheirRule() {
        QFETCH(QString, name);
        QFETCH(QStringList, lists);
        TFrmSettings* w = start();
        // The name serves both to find the box and to read its stored value, so the object name
        // and the option name must stay the same.
        auto* box = w->findChild<QCheckBox*>(name);
        QVERIFY(box);
        // Two clicks cover both directions whatever the default is: the volume box starts on, so
        // it goes off and then on again.
        for (int click = 0; click < 2; ++click) {
            box->click();
            QCOMPARE(StoredBool(name), box->isChecked());
            for (const QString& list : lists) {
                auto* control = w->findChild<QWidget*>(list);
                QVERIFY2(control, qPrintable(list));
                QCOMPARE(control->isEnabled(), box->isChecked());
            }
        }
    }

    void typedOutputFolderIsUsedButNotStored() {
        // The folder really exists, so its absence after the restart cannot come from the fallback
        // for missing folders.
        const QString typed = MakeTestFolder("typed-output") + "/";
        TFrmSettings* w = start();
        w->edOutputDir->selectAll();
        QTest::keyClicks(w->edOutputDir, typed);
        // Typing changes what a run would use at once, but only the browse button stores a folder.
        QCOMPARE(w->outputFolder, typed);
        QVERIFY(!Stored("edOutputDir"));

        m_win.reset();
        w = start();
        QCOMPARE(w->outputFolder, musicFolder());
    }

    void eachKeystrokeInOutputNameIsStored() {
        TFrmSettings* w = start();
        w->edOutputName->selectAll();
        const QString typed = "a%DATE%";
        for (int i = 0; i < typed.size(); ++i) {
            // keyClick takes a plain char, so the typed text has to stay within Latin-1.
            QTest::keyClick(w->edOutputName, typed[i].toLatin1());
            // After the third key the store must hold "a%D", the first three characters; no key
            // may wait for the field to lose the focus.
            QCOMPARE(StoredText("edOutputName"), typed.left(i + 1));
        }
        QTest::keyClick(w->edOutputName, Qt::Key_Backspace);
        QCOMPARE(StoredText("edOutputName"), QString("a%DATE"));
    }

    void storedEmptyNameIsShownEmpty() {
        RegWriteString(OptionsKey, "edOutputName", "");
        TFrmSettings* w = start();
        QCOMPARE(w->nameTemplate, QString());
        QVERIFY(Stored("edOutputName"));
        QCOMPARE(StoredText("edOutputName"), QString());
    }

    // A slash is added only where it is missing, so the root stays "/" and does not become "//".
    void browseStoresTheFolderWithDelimiter_data() {
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QString>("shown");
        const QString folder = MakeTestFolder("picked");
        QTest::newRow("without delimiter") << folder << folder + "/";
        QTest::newRow("with delimiter") << folder + "/" << folder + "/";
        QTest::newRow("root") << "/"
                              << "/";
    }

    void browseStoresTheFolderWithDelimiter() {
        QFETCH(QString, picked);
        QFETCH(QString, shown);
        TFrmSettings* w = start();
        g_pickedFolder = picked;
        w->btnBrowse->click();
        QCOMPARE(g_picker.count, 1);
        // The settings window itself is passed as owner, not the main window.
        QCOMPARE(g_picker.owner, w);
        QCOMPARE(w->outputFolder, shown);
        QCOMPARE(StoredText("edOutputDir"), shown);
    }

    void browsePromptIsLookedUp() {
        QTemporaryDir langs;
        const QString file = langs.filePath("Prompt.ini");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The bytes c3 a4 are the UTF-8 form of ä, so this also checks that language files are
        // read as UTF-8.
        f.write("[Language]\nsMex4=Ordner w\xc3\xa4hlen\n");
        // Closing writes the buffered text to disk; before that a reader might find the file
        // empty.
        f.close();
        TFrmSettings* w = start();
        // Set after start-up, which applies a language of its own. The running window must use the
        // new file at the next click.
        LanguageFile = file;
        // The cancelled pick still records the title, and nothing is stored along the way.
        g_pickerChooses = false;
        w->btnBrowse->click();
        QCOMPARE(g_picker.title, QString::fromUtf8("Ordner w\xc3\xa4hlen"));

        // Without a language file the built-in prompt is used, so the title is looked up at each
        // click and not kept from the last one.
        LanguageFile.clear();
        w->btnBrowse->click();
        QCOMPARE(g_picker.title, QString("Select a folder"));
    }

    void cancelledBrowseChangesNothing() {
        TFrmSettings* w = start();
        const QString before = w->outputFolder;
        g_pickerChooses = false;
        w->btnBrowse->click();
        // Proves that the picker was really asked; otherwise an ineffective button would pass this
        // test.
        QCOMPARE(g_picker.count, 1);
        QCOMPARE(w->outputFolder, before);
        QVERIFY(!Stored("edOutputDir"));
    }

    void openShowsTheFolderInTheBox() {
        const QString folder = MakeTestFolder("open-me") + "/";
        TFrmSettings* w = start();
        // The button goes by the text in the box, even when it was neither picked nor stored.
        w->edOutputDir->setText(folder);
        w->btnOpenFolder->click();
        QCOMPARE(g_opened, QStringList{folder});

        g_opened.clear();
        // A folder that does not exist must not be handed to the opener at all.
        w->edOutputDir->setText(folder + "missing/");
        w->btnOpenFolder->click();
        QVERIFY(g_opened.isEmpty());
    }

    void wrongTypedValuesFallBackAndLoadingGoesOn() {
        // Each option is written with the type it does not have: numbers where texts belong, and
        // texts where numbers or switches belong.
        const auto text = [](const char* name, const char* value) {
            RegWriteString(OptionsKey, name, value);
        };
        const auto number = [](const char* name, int value) {
            RegWriteInteger(OptionsKey, name, value);
        };
        number("edOutputDir", 5);
        number("edOutputName", 7);
        text("ComboBox3", "x");           // a short text: wrong type
        text("ComboBox4", "much longer"); // longer than a number
        text("cbxShutdownPCWhenDone", "x");
        text("cbxChangeAudioVolume", "x");
        number("cbLang", 3);
        // Valid values stored beside them, read before and after them.
        number("ComboBox2", 1);
        number("ComboBox1", 7);
        RegWriteBool(OptionsKey, "cbxChangeKhz", true);

        TFrmSettings* w = start();

        // Each wrongly typed option takes its first-start default: music folder, %FILENAME%, item
        // 2 for the rate, item 0 for the format, shutdown off and volume change on.
        QCOMPARE(w->outputFolder, musicFolder());
        QCOMPARE(w->nameTemplate, QString("%FILENAME%"));
        QCOMPARE(w->sampleRateIndex, 2);
        QCOMPARE(w->formatIndex, 0);
        QVERIFY(!w->shutdownWhenDone);
        QVERIFY(w->changeVolume);
        // The valid neighbours keep their stored values, so one unreadable option does not end the
        // loading of the others.
        QCOMPARE(w->bitrateIndex, 1);
        QCOMPARE(w->volumeIndex, 7);
        QVERIFY(w->changeSampleRate);
        QVERIFY(w->ComboBox3->isEnabled());
        QVERIFY(w->ComboBox1->isEnabled());
        // The language was still applied (English.ini words this caption
        // unlike the built-in text), and its name stored as a text.
        QCOMPARE(w->cbxShutdownPCWhenDone->text(), QString("Shut down computer when done"));
        QCOMPARE(w->PageControl1->tabText(0), QString("  General  "));
        // cbLang held the number 3; after start-up it holds the name of the language selected in
        // the list.
        QCOMPARE(StoredText("cbLang"), w->cbLang->currentText());
    }

    void storedIndexOutOfRangeSelectsNothing_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("stored");
        // The list has nine items with indexes 0 to 8, so 9 is the first one past the end. The
        // bitrate, clip and files rows use the same limit for lists of 11, 3 and 9 items.
        QTest::newRow("format past the end") << "ComboBox4" << 9;
        QTest::newRow("bitrate past the end") << "ComboBox2" << 11;
        QTest::newRow("rate negative") << "ComboBox3" << -1;
        QTest::newRow("volume far off") << "ComboBox1" << 1000;
        QTest::newRow("clip handling past the end") << "cbClipMode" << 3;
        QTest::newRow("files at once past the end") << "cbFilesAtOnce" << 9;
    }

    void storedIndexOutOfRangeSelectsNothing() {
        QFETCH(QString, name);
        QFETCH(int, stored);
        RegWriteInteger(OptionsKey, name, stored);
        TFrmSettings* w = start();
        auto* combo = w->findChild<QComboBox*>(name);
        QVERIFY(combo);
        // Unlike a value of the wrong type, a number out of range does not bring back the default:
        // the list has no selection.
        QCOMPARE(combo->currentIndex(), -1);
        QCOMPARE(combo->currentText(), QString());
        // The stored number is neither corrected nor removed by start-up.
        QCOMPARE(StoredInt(name), stored);
    }

    // Stored before the new options existed: they take their defaults, and
    // the volume indices keep meaning the boost they meant.
    void storeFromBeforeTheNewOptions() {
        // Item 11 is 100% + 11 × 50% = 650%. The loudness entries stand after it in the list; an
        // item inserted before the percentages end would change what stored indexes mean.
        RegWriteInteger(OptionsKey, "ComboBox1", 11);
        RegWriteBool(OptionsKey, "cbxChangeAudioVolume", true);
        TFrmSettings* w = start();
        QCOMPARE(w->volumePercent(), std::optional<int>(650));
        QCOMPARE(w->clipMode(), ClipMode::LimitPeaks);
        QVERIFY(!w->losslessMp3Boost);
        QCOMPARE(w->filesAtOnce(), AutomaticFilesAtOnce());
        // The automatic number has to stay within the range the list offers by hand, 1 to 8.
        QVERIFY(w->filesAtOnce() >= 1 && w->filesAtOnce() <= 8);
    }

    // In every shipped language, each page's controls stay inside the page,
    // show their whole text and do not overlap one another.
    void everyLanguageFitsTheWindow() {
        TFrmSettings* w = start();
        QVERIFY(w->cbLang->count() >= 10);
        for (int lang = 0; lang < w->cbLang->count(); ++lang) {
            w->cbLang->setCurrentIndex(lang);
            // A selection made in code does not count as a choice, so the handler is called
            // directly to apply the language.
            w->cbLangChange();
            const QString language = w->cbLang->currentText();
            for (int p = 0; p < w->PageControl1->count(); ++p) {
                QWidget* page = w->PageControl1->widget(p);
                const QRect area = page->contentsRect();
                // Only direct children are taken: their geometry is in the page's own coordinates,
                // so it can be compared with the page and with one another. Parts inside a control
                // would not fit that comparison.
                const QList<QWidget*> controls =
                    page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
                for (QWidget* control : controls) {
                    const QString where = language + " " + control->objectName();
                    QVERIFY2(area.contains(control->geometry()), qPrintable(where));
                    int needed = control->sizeHint().width();
                    if (auto* combo = qobject_cast<QComboBox*>(control)) {
                        // A fresh list, so no cached size hides a longer item.
                        QComboBox probe;
                        probe.setFont(combo->font());
                        for (int i = 0; i < combo->count(); ++i)
                            probe.addItem(combo->itemText(i));
                        needed = probe.sizeHint().width();
                    }
                    // Only these kinds are held to their size hint, as they show fixed texts. For
                    // other controls, such as edit fields, only place and overlap are checked.
                    if (qobject_cast<QCheckBox*>(control) || qobject_cast<QLabel*>(control) ||
                        qobject_cast<QComboBox*>(control))
                        QVERIFY2(
                            needed <= control->width(),
                            qPrintable(
                                where +
                                QString(" needs %1, has %2").arg(needed).arg(control->width())));
                    for (QWidget* other : controls) {
                        // A control always intersects itself and has to be left out. Controls that
                        // merely touch do not count as overlapping.
                        if (other != control)
                            QVERIFY2(!control->geometry().intersects(other->geometry()),
                                     qPrintable(where + " overlaps " + other->objectName()));
                    }
                }
            }
        }
    }

    void everyShowingStartsOnGeneralPage() {
        TFrmSettings* w = start();
        w->show();
        QCOMPARE(w->PageControl1->currentWidget(), w->tsGeneral);
        w->PageControl1->setCurrentWidget(w->tsAudioEncoding);
        // OK both hides the window and sets the result to Accepted.
        w->btnOK->click();
        QVERIFY(!w->isVisible());
        QCOMPARE(w->result(), int(QDialog::Accepted));

        w->show();
        // The window object is the same one, so the page must be reset at each showing and not
        // only when it is built.
        QCOMPARE(w->PageControl1->currentWidget(), w->tsGeneral);
        w->PageControl1->setCurrentWidget(w->tsLanguage);
        w->reject(); // the close box
        w->show();
        QCOMPARE(w->PageControl1->currentWidget(), w->tsGeneral);
        w->hide();
    }
};

LOUDMILL_QTEST_MAIN(SettingsWindowTest)
#include "test_settings.moc"
