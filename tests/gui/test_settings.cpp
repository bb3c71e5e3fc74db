// The settings window: loading the stored options at start-up, storing each
// change at once, the enabling rules, the folder browse and the page shown.

#include "StartWindows.h"
#include "StoredOptions.h"
#include "TestEnvironment.h"
#include "WindowFit.h"
#include "gui/Application.h"
#include "gui/DesktopShell.h"
#include "gui/MainWindow.h"
#include "gui/SettingsWindow.h"
#include "settings/OptionStore.h"
#include "settings/Settings.h"
#include "platform/UserStore.h"
#include "texts/LanguageText.h"
#include "texts/Messages.h"
#include "platform/Folders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

#include <memory>
#include <unistd.h>
#include <utility>

namespace {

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
                                    "cbFilesAtOnce",
                                    "cbIfOutputExists",
                                    "cbxEvenVoices"};

// True for a value of whatever type or content, so an option stored as false or as an empty text
// still counts. Tests use it where "written" has to be told from "left alone".
bool Stored(const QString& name) {
    return StoredOptionValue(name).has_value();
}
// A missing value reads as false, just like a stored 0. A test that expects false because it was
// written has to ask Stored() as well, as storedSameFolderDisablesOutputFolder does.
bool StoredBool(const QString& name) {
    return StoredOptionNumber(name).value_or(0) != 0;
}
// -1 for a value that is missing or no number: no option stores that.
int StoredInt(const QString& name) {
    return StoredOptionNumber(name).value_or(-1);
}
// Gives the same empty text for a missing name as for a stored empty one;
// storedEmptyNameIsShownEmpty therefore checks Stored() beside it.
QString StoredText(const QString& name) {
    return StoredOptionText(name).value_or(QString());
}

// The result follows the order of kOptionNames, not the order of writing, so expected lists must
// be written in that order: "ComboBox4" before "cbLang". An option that is absent from the table
// goes unnoticed here, so a new option has to be added there too.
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
    // Counts cancelled calls too, because FakePicker raises it before it looks at g_pickerChooses.
    int count = 0;
};
PickerCall g_picker;
// init() leaves this as it is, so a test that lets the picker choose sets it before it clicks
// Browse.
QString g_pickedFolder;
bool g_pickerChooses = true;

// On cancel the folder passed in is left untouched and only the return value tells. The title and
// owner are recorded first, so a cancelled call can still be used to read the prompt, as
// browsePromptIsLookedUp does.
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

// Moves one item per key press, so the list passes through the items between: from 0 to 3 it also
// selects 1 and 2, and each of those is a change the window handles. The index must lie between 0
// and count() - 1. The arrow keys stop at the ends of the list, so a larger index, or the -1 of a
// failed findText(), would keep a loop running for good.
void SelectByKeyboard(QComboBox* combo, int index) {
    // A disabled list ignores keys, and the loops below would then not end. A failed QVERIFY
    // leaves only this helper: the test is marked as failed, but the calling function goes on with
    // its next line.
    QVERIFY(combo->isEnabled());
    while (combo->currentIndex() < index)
        QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > index)
        QTest::keyClick(combo, Qt::Key_Up);
}

} // namespace

// Qt Test runs the private slots in the order they stand here, and calls a slot ending in _data
// once, before init(), to fill the table for the test of the same name. Only m_main and the
// variables above are carried from one test to the next.
class SettingsWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<MainWindow> m_main;

    // The window takes its values from the store as it is at this moment, so a test writes its
    // preset values first. Tests that start twice assign the returned pointer again and do not go
    // on using the first one.
    SettingsWindow* start() { return StartWindows(m_main); }

    QString musicFolder() const { return GetMusicFolder(); }

private slots:
    void initTestCase() {
        SetFolderPicker(&FakePicker);
        SetUrlOpener([](const QUrl& url) { g_opened << url.toLocalFile(); });
    }

    void init() {
        // The windows go before the file does, so the store is deleted when nothing from the last
        // test is left to use it. The lock file beside the store is not removed here.
        m_main.reset();
        QFile::remove(platform::UserStore::defaultPath());
        g_picker = {};
        g_pickerChooses = true;
        g_opened.clear();
    }

    void cleanupTestCase() {
        // The last windows are dropped before the hooks are cleared, so no window is left that
        // could call the picker or the opener in between.
        m_main.reset();
        SetFolderPicker(nullptr);
        SetUrlOpener(nullptr);
    }

    void layoutAsDesigned() {
        SettingsWindow* w = start();
        QVERIFY(w->windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(w->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                                      Qt::WindowContextHelpButtonHint)));
        // Compares the page objects themselves and not their captions, so the check holds in any
        // language. The count is checked first because the loop looks at five pages only and would
        // miss a sixth.
        const QWidget* pages[] = {w->generalPage, w->outputFolderPage, w->outputNamePage,
                                  w->encodingPage, w->languagePage};
        QCOMPARE(w->pages->count(), 5);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(w->pages->widget(i), pages[i]);

        // Drop-down lists offer their fixed items only, in this order: the
        // stored values are indexes into them.
        const std::pair<QComboBox*, QStringList> lists[] = {
            {w->formatList,
             {"MP3", "WAV", "WMA", "OGG", "FLAC", "AC3", "AAC", "M4A (AAC)", "Opus"}},
            {w->bitrateList,
             {"32 Kbit/s (Low Quality)", "48 Kbit/s (Low Quality)", "80 Kbit/s (Low Quality)",
              "96 Kbit/s (Low Quality)", "112 Kbit/s (Low Quality)",
              "128 Kbit/s (Standard Quality)", "160 Kbit/s (Medium Quality)",
              "192 Kbit/s (Medium Quality)", "240 Kbit/s (High Quality)",
              "256 Kbit/s (High Quality)", "320 Kbit/s (Insane Quality)"}},
            {w->rateList,
             {"32 kHz (Low Quality)", "44.1 kHz (Standard Quality)", "48 kHz (High Quality)"}},
            {w->volumeList,
             {"100%", "150%", "200%", "250%", "300%", "350%", "400%", "450%", "500%", "550%",
              "600%", "650%", "Same loudness (−16 LUFS)", "Same loudness (−23 LUFS, EBU R128)",
              "Write loudness tags only (ReplayGain)"}},
            {w->clipModeList, {"Limit the peaks", "Lower the boost for that file", "Let it clip"}},
            {w->ifOutputExistsList, {"Add a number", "Replace it", "Skip the file"}},
            {w->filesAtOnceList,
             {QString("Automatic (%1)").arg(AutomaticFilesAtOnce()), "1", "2", "3", "4", "5", "6",
              "7", "8"}}};
        // Whole lists are compared, so a missing, added or moved item fails. Counting from 0,
        // bitrate index 5 must stay 128 Kbit/s. In the volume list, indexes 0 to 11 stand for 100
        // + 50 × index percent, so 3 is 250% and 11 is 650%; 12 and 13 are the loudness targets
        // and 14 writes tags only.
        for (const auto& [combo, items] : lists) {
            QVERIFY(!combo->isEditable());
            QStringList shown;
            for (int i = 0; i < combo->count(); ++i)
                shown << combo->itemText(i);
            QCOMPARE(shown, items);
        }

        // The placeholder table: the first column is never translated and
        // nothing in it can be edited.
        QTableWidget* table = w->placeholderTable;
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->columnCount(), 2);
        QCOMPARE(table->item(0, 0)->text(), QString("%FILENAME%"));
        QCOMPARE(table->item(1, 0)->text(), QString("%DATE%"));
        QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
        // The edit triggers stop editing that the user begins; without the item flag, editing
        // begun by a call is refused as well.
        QVERIFY(!(table->item(0, 1)->flags() & Qt::ItemIsEditable));

        // Keyboard order on the encoding page: the lists first, then the boxes.
        const QWidget* order[] = {w->bitrateList, w->rateList,     w->volumeList,
                                  w->formatList,  w->bitrateBox,   w->rateBox,
                                  w->volumeBox,   w->clipModeList, w->losslessMp3Box};
        // Nine controls give eight neighbouring pairs, so the loop starts at 1 and looks back by
        // one.
        for (size_t i = 1; i < std::size(order); ++i) {
            // Labels sit in the chain but never take the focus.
            const QWidget* next = order[i - 1]->nextInFocusChain();
            // The focus chain is a ring that leads back to the control it started from, which
            // takes the focus itself, so this loop ends even when the order is wrong and the
            // comparison after it can report that.
            while (next->focusPolicy() == Qt::NoFocus)
                next = next->nextInFocusChain();
            QCOMPARE(next, order[i]);
        }
    }

    // Laid out, not placed: the window opens at what its layout asks for,
    // can be made larger, never smaller than that; extra room widens the
    // text boxes and the placeholder table, while lists and buttons keep
    // their widths and places at the left.
    void resizingWidensTheTextBoxes() {
        SettingsWindow* w = start();
        // A window with a fixed width would have both limits equal.
        QVERIFY(w->maximumWidth() > w->minimumWidth());
        w->adjustSize();
        w->show();
        // Sizes are compared only once the window is on the screen, because showing it can still
        // change them.
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(w->size(), w->sizeHint());
        const QSize opened = w->size();
        QWidget* const watched[] = {w->outputFolderEdit, w->openFolderButton, w->outputNameEdit,
                                    w->placeholderTable, w->volumeList,       w->clipModeList,
                                    w->okButton};
        QMap<QWidget*, QRect> before;
        // A page that is not in front is neither visible nor sure to be laid out, so each of the
        // three is brought forward and the pending layout work is run before positions are read.
        for (QWidget* page : {w->outputFolderPage, w->outputNamePage, w->encodingPage}) {
            w->pages->setCurrentWidget(page);
            QCoreApplication::processEvents();
            for (QWidget* control : watched)
                if (control->isVisibleTo(w))
                    before[control] = control->geometry();
        }
        // Proves that each watched control was seen on one of the pages; otherwise the second
        // round would skip it silently. The OK button is visible with all three, but the map keeps
        // one entry per control, so the sum is still seven.
        QCOMPARE(before.size(), qsizetype(std::size(watched)));
        w->resize(opened + QSize(120, 80));
        // The window system may carry out the resize later, so the size is waited for and not read
        // at once.
        QTRY_COMPARE(w->size(), opened + QSize(120, 80));
        for (QWidget* page : {w->outputFolderPage, w->outputNamePage, w->encodingPage}) {
            w->pages->setCurrentWidget(page);
            QCoreApplication::processEvents();
            for (QWidget* control : watched) {
                if (!control->isVisibleTo(w))
                    continue;
                const QRect was = before[control];
                // The type decides what is expected: the two text boxes and the table must take up
                // the whole 120 pixels added to the window, the button and the lists none of them.
                // Heights must stay the same although the window grew by 80.
                const bool widens =
                    qobject_cast<QLineEdit*>(control) || qobject_cast<QTableWidget*>(control);
                QCOMPARE(control->width(), was.width() + (widens ? 120 : 0));
                QCOMPARE(control->height(), was.height());
                // This button is held to its size only; its place may shift when the window
                // widens.
                if (control != w->openFolderButton)
                    QCOMPARE(control->x(), was.x());
            }
        }
        // The strip keeps OK at its bottom left.
        QCOMPARE(w->okButton->mapTo(w, QPoint(0, 0)).y() + w->okButton->height(), w->height() - 14);
        w->resize(100, 100);
        // The request for 100 by 100 lies below what the layout needs. The width is waited for,
        // and by then the height has been dealt with too.
        QTRY_VERIFY(w->width() >= w->minimumSizeHint().width());
        QVERIFY(w->height() >= w->minimumSizeHint().height());
        w->hide();
    }

    // Captions come from the language files; in each shipped language,
    // chosen as the user chooses it, every control on every page must still
    // show whole (lists wide enough for their longest item), no two controls
    // overlap, and the buttons at the bottom stay inside the window.
    void everyControlFitsInEveryLanguage() {
        SettingsWindow* w = start();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // Without this a list that failed to fill would let the loop below pass with nothing
        // checked.
        QVERIFY2(w->languageList->count() >= 10, "the ten shipped languages are listed");
        for (int i = 0; i < w->languageList->count(); ++i) {
            const QString language = w->languageList->itemText(i);
            // Set again in each turn, so the language is chosen with its own page in front
            // whichever page the check before left there.
            w->pages->setCurrentWidget(w->languagePage);
            SelectByKeyboard(w->languageList, i);
            // The text of the list item is also the name of the file, so "Deutsch" must lead to
            // Langs/Deutsch.ini. This shows that the captions checked next really come from the
            // language just chosen.
            QCOMPARE(m_main->language().file(), GetAppFolder() + "Langs/" + language + ".ini");
            const QStringList problems = window_fit::ProblemsOnEveryPage(w->pages);
            QVERIFY2(problems.isEmpty(), qPrintable(language + ", " + problems.join("; ")));
        }
        // The placeholder table's two columns are in view without scrolling.
        QTableWidget* table = w->placeholderTable;
        // The viewport leaves out the frame, the headers and a scroll bar, so the two columns are
        // measured against the room the cells really have.
        QVERIFY(table->columnWidth(0) + table->columnWidth(1) <= table->viewport()->width());
        w->hide();
    }

    void firstStartShowsDefaultsAndStoresOnlyLanguage() {
        // Must stand before the removal: a QDir made from an empty path means the working
        // directory, and that would be deleted instead.
        QVERIFY(!musicFolder().isEmpty());
        // Deletes the folder with all it holds, so the test environment has to point the music
        // folder at a throwaway place. With the folder gone, the check further down can show that
        // start-up creates it.
        QDir(musicFolder()).removeRecursively();

        SettingsWindow* w = start();

        QCOMPARE(w->settings().current().outputFolder, musicFolder());
        QVERIFY(musicFolder().endsWith('/'));
        QVERIFY(QFileInfo(musicFolder()).isDir()); // created when missing
        QCOMPARE(w->settings().current().nameTemplate, QString("%FILENAME%"));
        QCOMPARE(w->formatList->currentText(), QString("MP3"));
        QCOMPARE(w->bitrateList->currentText(), QString("128 Kbit/s (Standard Quality)"));
        QCOMPARE(w->rateList->currentText(), QString("48 kHz (High Quality)"));
        QCOMPARE(w->volumeList->currentText(), QString("250%"));
        QCOMPARE(w->settings().current().formatIndex, 0);
        QCOMPARE(w->settings().current().bitrateIndex, 5);
        QCOMPARE(w->settings().current().sampleRateIndex, 2);
        QCOMPARE(w->settings().current().volumeIndex, 3);
        // These two lists are off because their boxes start unchecked, while the volume list is on
        // because changeVolume starts as true.
        QVERIFY(!w->bitrateList->isEnabled());
        QVERIFY(!w->rateList->isEnabled());
        QVERIFY(w->volumeList->isEnabled());
        QVERIFY(w->formatList->isEnabled());
        QVERIFY(w->outputFolderEdit->isEnabled());
        QVERIFY(w->settings().current().playSoundWhenDone);
        QVERIFY(w->settings().current().changeVolume);
        QVERIFY(!w->settings().current().shutdownWhenDone);
        QVERIFY(!w->settings().current().sameFolderAsSource);
        QVERIFY(!w->settings().current().changeBitrate);
        QVERIFY(!w->settings().current().changeSampleRate);
        QCOMPARE(w->settings().current().clipModeIndex, 0);
        QCOMPARE(w->settings().current().clipMode(), ClipMode::LimitPeaks);
        QCOMPARE(w->clipModeList->currentText(), QString("Limit the peaks"));
        QVERIFY(w->clipModeList->isEnabled());
        QVERIFY(!w->settings().current().losslessMp3Boost);
        QCOMPARE(w->settings().current().filesAtOnceIndex, 0);
        QCOMPARE(w->settings().current().filesAtOnce(), AutomaticFilesAtOnce());
        // Index 3 is a plain boost, so the percentage has a value and the loudness target has
        // none. With index 13 it is the other way round, as restartShowsEveryStoredValue shows.
        QCOMPARE(w->settings().current().volumePercent(), std::optional<int>(250));
        QCOMPARE(w->settings().current().loudnessTargetLufs(), std::nullopt);

        // The defaults are shown but not written, so only the language name reaches the store. An
        // option saved by mistake during loading would turn up in this list.
        QCOMPARE(StoredNames(), QStringList{"cbLang"});
    }

    // Order matters here, because some steps disable controls that others need. The bitrate and
    // rate boxes are clicked before their lists are used, the volume box only after the volume and
    // clipping choices are made, and the same-folder box last, since it greys out the Browse
    // button and a click on a disabled button does nothing.
    void restartShowsEveryStoredValue() {
        const QString chosen = MakeTestFolder("chosen-output");
        SettingsWindow* w = start();

        // Every change made as the user makes it.
        w->powerOffBox->click();
        w->soundBox->click();
        w->bitrateBox->click();
        w->rateBox->click();
        SelectByKeyboard(w->bitrateList, 9);
        SelectByKeyboard(w->rateList, 0);
        SelectByKeyboard(w->volumeList, 13);
        // Index 13 is the −23 LUFS item, so the target is −23 and there is no percentage. After
        // the restart the same index gives no target, because the volume box has been switched off
        // by then.
        QCOMPARE(w->settings().current().loudnessTargetLufs(), std::optional<int>(-23));
        QCOMPARE(w->settings().current().volumePercent(), std::nullopt);
        SelectByKeyboard(w->clipModeList, 1);
        w->losslessMp3Box->click();
        // OGG after the MP3-only box: it greys that box out, keeping its value.
        SelectByKeyboard(w->formatList, 3);
        SelectByKeyboard(w->filesAtOnceList, 3);
        SelectByKeyboard(w->ifOutputExistsList, 2);
        w->volumeBox->click();
        // Selecting all makes the typed text replace the default template and not join it.
        w->outputNameEdit->selectAll();
        QTest::keyClicks(w->outputNameEdit, "%DATE%-loud");
        g_pickedFolder = chosen;
        w->browseButton->click();
        w->sameFolderBox->click();

        // Read before the second start, so a value that is wrong afterwards can be traced either
        // to storing or to loading.
        QCOMPARE(StoredInt("ComboBox4"), 3);
        QCOMPARE(StoredInt("ComboBox1"), 13);
        QCOMPARE(StoredInt("cbClipMode"), 1);
        QCOMPARE(StoredBool("cbxLosslessMp3Boost"), true);
        QCOMPARE(StoredInt("cbFilesAtOnce"), 3);
        QCOMPARE(StoredInt("cbIfOutputExists"), 2);
        QCOMPARE(w->settings().current().existingOutput(), ExistingOutput::Skip);
        QCOMPARE(StoredText("edOutputName"), QString("%DATE%-loud"));

        w = start();

        // The picker answered without a slash at the end, and the window added one before it
        // stored the folder.
        QCOMPARE(w->settings().current().outputFolder, chosen + "/");
        QVERIFY(w->settings().current().sameFolderAsSource);
        QCOMPARE(w->settings().current().nameTemplate, QString("%DATE%-loud"));
        QCOMPARE(w->settings().current().formatIndex, 3);
        QCOMPARE(w->settings().current().bitrateIndex, 9);
        QCOMPARE(w->settings().current().sampleRateIndex, 0);
        QCOMPARE(w->settings().current().volumeIndex, 13);
        QCOMPARE(w->settings().current().clipMode(), ClipMode::LowerBoost);
        QVERIFY(w->settings().current().losslessMp3Boost);
        QCOMPARE(w->settings().current().filesAtOnce(), 3);
        QCOMPARE(w->settings().current().loudnessTargetLufs(), std::nullopt); // the box is off
        QVERIFY(w->settings().current().shutdownWhenDone);
        QVERIFY(!w->settings().current().playSoundWhenDone);
        QVERIFY(w->settings().current().changeBitrate);
        QVERIFY(w->settings().current().changeSampleRate);
        QVERIFY(!w->settings().current().changeVolume);
        QVERIFY(w->bitrateList->isEnabled());
        QVERIFY(w->rateList->isEnabled());
        QVERIFY(!w->volumeList->isEnabled());
        QVERIFY(!w->clipModeList->isEnabled());
        QVERIFY(!w->losslessMp3Box->isEnabled());
        QVERIFY(!w->outputFolderEdit->isEnabled());
    }

    // Start-up shows the stored items and writes nothing back; any later
    // selection in a list (the user's, or a program's through the control)
    // is the option's new value, stored at once.
    void listSelectionsAreStoredButStartUpWritesNothing() {
        RegWriteInteger(OptionsKey, "ComboBox4", 2);
        SettingsWindow* w = start();
        QCOMPARE(w->settings().current().formatIndex, 2);
        // "ComboBox4" was put there by the test itself, so the language is the only thing start-up
        // added.
        QCOMPARE(StoredNames(), (QStringList{"ComboBox4", "cbLang"}));

        w->formatList->setCurrentIndex(5);
        QCOMPARE(StoredInt("ComboBox4"), 5);
        QCOMPARE(w->settings().current().formatIndex, 5);

        QTest::keyClick(w->formatList, Qt::Key_Down);
        QCOMPARE(StoredInt("ComboBox4"), 6);

        // A change made to the settings, not through the window, is shown.
        QVERIFY(!w->settings().setIndex(OptionEntries::Format, 1).has_value());
        QCOMPARE(w->formatList->currentIndex(), 1);
    }

    // The store refuses a write (its lock cannot be taken): the user is told
    // once, in the interface language and naming the store, however many
    // changes follow; nothing is thrown out of the control's handler, and
    // the choice holds for this session.
    void refusedWriteIsShownOnceAndTheChoiceHolds() {
        SettingsWindow* w = start();
        // Static, so the lambda can fill it without capturing anything. A static list outlives the
        // test, which is why it is cleared before use.
        static QStringList shown;
        shown.clear();
        LoudmillApplication::SetErrorSink([](const QString& text) { shown << text; });
        // The lock file the earlier writes left is replaced by a folder.
        QFile::remove(platform::UserStore::defaultPath() + ".lock");
        // The windows were started first, so the language has already been stored and the refusal
        // can only concern the changes that follow. A folder under the lock's name keeps the lock
        // file from being opened.
        QVERIFY(QDir().mkpath(platform::UserStore::defaultPath() + ".lock"));
        w->formatList->setCurrentIndex(3);
        w->powerOffBox->setChecked(true);
        // Events are run after the first two changes and again after the third. So both cases are
        // covered: changes that come together, and one that comes after the user has been told.
        QCoreApplication::processEvents();
        w->formatList->setCurrentIndex(4);
        QCoreApplication::processEvents();
        // The folder and the sink are put right before anything is compared, because a failed
        // QCOMPARE leaves the test at once and the next tests would then meet a blocked store.
        QDir().rmdir(platform::UserStore::defaultPath() + ".lock");
        LoudmillApplication::SetErrorSink(nullptr);
        QCOMPARE(shown, QStringList{"Settings cannot be saved to " +
                                    platform::UserStore::defaultPath() +
                                    ". Your changes apply until Loudmill is closed."});
        QCOMPARE(w->settings().current().formatIndex, 4);
        QVERIFY(w->settings().current().shutdownWhenDone);
        // The lock was freed above, so an absent value shows that the refused choice was not
        // written later either.
        QVERIFY(!Stored("ComboBox4"));
    }

    // A store that cannot be opened at all (a folder where the file should
    // be, a file where its folder should be, a folder of the store the user
    // may not write): the first start's
    // language cannot be kept, and the window says so once, in the language
    // it opened in; later changes add no box.
    void storeThatCannotBeOpenedIsToldOnce_data() {
        QTest::addColumn<QString>("damage");
        QTest::newRow("store is a folder") << "folder";
        QTest::newRow("its folder is a file") << "file";
        QTest::newRow("read-only folder") << "read-only";
    }
    void storeThatCannotBeOpenedIsToldOnce() {
        QFETCH(QString, damage);
        // The row relies on the system refusing the write, and permission bits do not hold root
        // back.
        if (damage == "read-only" && ::geteuid() == 0)
            QSKIP("root writes into any folder");
        const QString store = platform::UserStore::defaultPath();
        const QString folder = QFileInfo(store).path();
        QFile::remove(store);
        QFile::remove(store + ".lock");
        // Gives the three kinds of damage the same starting point: the folder exists and holds
        // neither store nor lock.
        QVERIFY(QDir().mkpath(folder));
        if (damage == "folder") {
            QVERIFY(QDir().mkpath(store));
        } else if (damage == "file") {
            QVERIFY(QDir(folder).removeRecursively());
            QVERIFY(WriteTestFile(folder, "not a folder"));
        } else {
            // The owner may still list and enter the folder, but no new file can be made in it,
            // neither the store nor its lock.
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        }
        static QStringList shown;
        shown.clear();
        LoudmillApplication::SetErrorSink([](const QString& text) { shown << text; });
        const QLocale before;
        // With nothing stored, the first start picks its language from the default locale, so the
        // message is expected in German. The locale is put back straight after the start, before a
        // check can leave the test.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        SettingsWindow* w = start();
        QLocale::setDefault(before);
        // The message may come only once events are run, so it is waited for. It belongs to the
        // language that start-up tried to store, since no option has been changed yet.
        QTRY_COMPARE(shown.size(), 1);
        w->formatList->setCurrentIndex(2);
        w->powerOffBox->setChecked(true);
        QCoreApplication::processEvents();
        // Undoes all three kinds of damage without asking which row ran; a step that does not fit
        // the row has no effect. It comes before the comparisons, so a failure does not spoil the
        // store for later tests.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir().rmdir(store);
        if (QFileInfo(folder).isFile())
            QFile::remove(folder);
        QDir().mkpath(folder);
        LoudmillApplication::SetErrorSink(nullptr);
        QCOMPARE(shown, QStringList{QString::fromUtf8("Die Einstellungen können nicht in ") +
                                    store +
                                    QString::fromUtf8(" gespeichert werden. Ihre Änderungen "
                                                      "gelten, bis Loudmill geschlossen wird.")});
        QCOMPARE(w->settings().current().formatIndex, 2);
        m_main.reset();
    }

    void storedFolderThatIsGoneShowsMusicFolder() {
        // The folder has to exist for its path to be made and is removed only after the path is
        // stored, as when a drive or folder disappears between two runs.
        const QString gone = MakeTestFolder("gone-output") + "/";
        RegWriteString(OptionsKey, "edOutputDir", gone);
        QDir(gone).removeRecursively();

        SettingsWindow* w = start();
        QCOMPARE(w->settings().current().outputFolder, musicFolder());
        // The fallback is only shown. The stored path is kept, so a folder that is merely away for
        // now is not forgotten.
        QCOMPARE(StoredText("edOutputDir"), gone);
    }

    void noMusicFolderFallsBackToHome() {
        const QByteArray saved = qgetenv("XDG_MUSIC_DIR");
        qputenv("XDG_MUSIC_DIR", "/");
        // Records whether the changed variable really leaves no music folder. The answer is
        // checked only after the variable is restored, because a failed check would leave the test
        // with it still changed.
        const bool noMusic = GetMusicFolder().isEmpty();
        SettingsWindow* w = start();
        const QString shown = w->settings().current().outputFolder;
        qputenv("XDG_MUSIC_DIR", saved);

        QVERIFY(noMusic);
        QCOMPARE(shown, QDir::homePath() + "/");
        QVERIFY(!Stored("edOutputDir"));
        QVERIFY(w->generalPage); // the sequence went on to the end
        QVERIFY(Stored("cbLang"));
    }

    void storedSameFolderDisablesOutputFolder() {
        RegWriteBool(OptionsKey, "cbxSameFolderAsOriginal", true);
        SettingsWindow* w = start();
        // These three belong to the output folder and must be switched together, first off by the
        // stored value and then on by the click.
        QWidget* destination[] = {w->outputFolderEdit, w->browseButton, w->openFolderButton};
        for (QWidget* control : destination)
            QVERIFY(!control->isEnabled());

        w->sameFolderBox->click();
        for (QWidget* control : destination)
            QVERIFY(control->isEnabled());
        // StoredBool() alone would also give false for a missing value. The two checks together
        // show that false was written over the stored true.
        QVERIFY(Stored("cbxSameFolderAsOriginal"));
        QCOMPARE(StoredBool("cbxSameFolderAsOriginal"), false);
        QVERIFY(!w->settings().current().sameFolderAsSource);
    }

    void checkBoxesStoreAndApplyTheirRule_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("lists"); // the controls the box enables
        QTest::newRow("shutdown") << "cbxShutdownPCWhenDone" << QStringList();
        QTest::newRow("sound") << "cbxPlaySoundWhenDone" << QStringList();
        QTest::newRow("bitrate") << "cbxChangeAudioBitrate" << QStringList{"ComboBox2"};
        QTest::newRow("rate") << "cbxChangeKhz" << QStringList{"ComboBox3"};
        QTest::newRow("volume") << "cbxChangeAudioVolume"
                                << QStringList{"ComboBox1", "lblClipMode", "cbClipMode",
                                               "cbxLosslessMp3Boost"};
        QTest::newRow("lossless") << "cbxLosslessMp3Boost" << QStringList();
        QTest::newRow("even voices") << "cbxEvenVoices" << QStringList();
    }

    void checkBoxesStoreAndApplyTheirRule() {
        QFETCH(QString, name);
        QFETCH(QStringList, lists);
        SettingsWindow* w = start();
        // The stored name is also the control's object name, so one string finds the box here, the
        // dependent controls below and the value in the store.
        auto* box = w->findChild<QCheckBox*>(name);
        QVERIFY(box);
        // Two clicks cover both directions whatever the default is: sound starts on and goes off
        // and on again, shutdown starts off and goes on and off again. After each click the
        // dependent controls must match the box.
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

    // A typed folder is used at once and stored at OK; Cancel, Escape and
    // the close box take it back, and a half-typed one is never stored.
    void typedOutputFolderIsStoredAtOk_data() {
        QTest::addColumn<QString>("closeBy");
        QTest::newRow("OK") << "ok";
        QTest::newRow("Cancel") << "cancel";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("close box") << "close box";
    }
    void typedOutputFolderIsStoredAtOk() {
        QFETCH(QString, closeBy);
        const QString typed = MakeTestFolder("typed-output") + "/";
        SettingsWindow* w = start();
        w->show();
        const QString opened = w->settings().current().outputFolder;
        w->outputFolderEdit->selectAll();
        // Typed key by key, so the box holds many unfinished paths on the way. The options follow
        // the text, yet nothing may reach the store before OK.
        QTest::keyClicks(w->outputFolderEdit, typed);
        QCOMPARE(w->settings().current().outputFolder, typed);
        QVERIFY(!Stored("edOutputDir"));
        if (closeBy == "ok")
            w->okButton->click();
        else if (closeBy == "cancel")
            w->cancelButton->click();
        else if (closeBy == "escape")
            QTest::keyClick(w, Qt::Key_Escape);
        else
            w->reject();
        QVERIFY(!w->isVisible());
        const bool kept = closeBy == "ok";
        QCOMPARE(w->settings().current().outputFolder, kept ? typed : opened);
        QCOMPARE(w->outputFolderEdit->text(), kept ? typed : opened);
        // The exact presence is compared: after the three ways of taking it back, the store must
        // hold no folder at all, not even the one shown before.
        QCOMPARE(Stored("edOutputDir"), kept);

        // A fresh start shows that the outcome does not live only in the window just closed.
        w = start();
        QCOMPARE(w->settings().current().outputFolder, kept ? typed : opened);
    }

    // Cancel takes back every change made since the window opened, stored
    // ones included, and the language with them; OK keeps them. The buttons
    // sit in a button box, which places them as the desktop does.
    void cancelTakesBackEveryChange() {
        SettingsWindow* w = start();
        QCOMPARE(w->okButton->parent(), w->buttons);
        QCOMPARE(w->buttons->buttonRole(w->okButton), QDialogButtonBox::AcceptRole);
        QCOMPARE(w->buttons->buttonRole(w->cancelButton), QDialogButtonBox::RejectRole);
        const QString picked = MakeTestFolder("picked-then-cancelled");
        // Used twice, once before Cancel and once before OK. It clicks the sound box, which flips
        // the value, so the second use gives the same result only because Cancel has put the first
        // state back.
        const auto change = [&] {
            w->show();
            w->soundBox->click();
            w->formatList->setCurrentIndex(3);
            w->outputNameEdit->setText("x %FILENAME%");
            g_pickedFolder = picked;
            w->browseButton->click();
            SelectByKeyboard(w->languageList, w->languageList->findText("Deutsch"));
            QCOMPARE(m_main->language().file(), GetAppFolder() + "Langs/Deutsch.ini");
        };
        // The options the changes touch, as a text to compare.
        const auto touched = [w] {
            const Options& o = w->settings().current();
            return QStringList{QString::number(o.playSoundWhenDone),
                               QString::number(o.formatIndex), o.nameTemplate, o.outputFolder,
                               o.language}
                .join('|');
        };
        // A copy, taken before the changes, while touched() reads the live options on each call.
        const Options opened = w->settings().current();
        const QString before = touched();
        change();
        // Shows that the change had already reached the store, so Cancel has something to take
        // back there and not just in memory.
        QCOMPARE(StoredInt("ComboBox4"), 3);
        w->cancelButton->click();
        QVERIFY(!w->isVisible());
        QCOMPARE(touched(), before);
        // Cancel writes the former values back rather than removing them: a missing number would
        // read as -1, not as the format index 0 the window opened with.
        QCOMPARE(StoredInt("ComboBox4"), opened.formatIndex);
        QCOMPARE(StoredBool("cbxPlaySoundWhenDone"), opened.playSoundWhenDone);
        QCOMPARE(StoredText("edOutputName"), opened.nameTemplate);
        QCOMPARE(StoredText("edOutputDir"), opened.outputFolder);
        QCOMPARE(StoredText("cbLang"), opened.language);
        QCOMPARE(m_main->language().file(), GetAppFolder() + "Langs/English.ini");
        QCOMPARE(w->formatList->currentIndex(), opened.formatIndex);
        QCOMPARE(w->languageList->currentText(), QString("English"));

        change();
        w->okButton->click();
        const QString accepted = touched();
        QCOMPARE(w->settings().current().formatIndex, 3);
        QCOMPARE(w->settings().current().outputFolder, picked + "/");
        // Cancel after OK takes back nothing OK kept.
        w->show();
        w->cancelButton->click();
        QCOMPARE(touched(), accepted);
        QCOMPARE(m_main->language().file(), GetAppFolder() + "Langs/Deutsch.ini");
        // The next test's table is made in the built-in language.
        m_main.reset();
    }

    // What cannot apply to the chosen format is greyed out with a tooltip
    // saying why, and comes back with a format it applies to; the stored
    // choice is kept meanwhile.
    void controlsThatCannotApplyAreDisabledWithAReason() {
        SettingsWindow* w = start();
        w->show();
        // setChecked() gives a known state whatever the defaults are. All three boxes stay checked
        // through the format loop, so a control that turns grey there does so because of the
        // format alone.
        w->volumeBox->setChecked(true);
        w->bitrateBox->setChecked(true);
        w->losslessMp3Box->setChecked(true);
        // The two flags tell whether the bitrate controls and the lossless box should be usable.
        // OGG, for example, has true and false: a bitrate applies, but the lossless boost does
        // not.
        const struct {
            const char* format;
            bool bitrate, lossless;
        } cases[] = {{"MP3", true, true},   {"WAV", false, false}, {"FLAC", false, false},
                     {"OGG", true, false},  {"Opus", true, false}, {"AAC", true, false},
                     {"M4A (AAC)", true, false}};
        for (const auto& c : cases) {
            const int index = w->formatList->findText(c.format);
            QVERIFY2(index >= 0, c.format);
            SelectByKeyboard(w->formatList, index);
            QCOMPARE(w->bitrateBox->isEnabled(), c.bitrate);
            QCOMPARE(w->bitrateList->isEnabled(), c.bitrate);
            // The reason given names the format, so with WAV the tooltip contains "WAV" and with
            // MP3 it does not contain "MP3".
            QCOMPARE(w->bitrateBox->toolTip().contains(c.format), !c.bitrate);
            QCOMPARE(w->losslessMp3Box->isEnabled(), c.lossless);
            QCOMPARE(w->losslessMp3Box->toolTip().isEmpty(), c.lossless);
            QVERIFY(w->bitrateBox->isChecked());
            QVERIFY(w->losslessMp3Box->isChecked());
        }
        QVERIFY(StoredBool("cbxChangeAudioBitrate"));

        // Tags only keeps each file's format and samples: nothing that makes
        // audio applies, each says why, and the stored choices stay.
        SelectByKeyboard(w->formatList, w->formatList->findText("MP3"));
        // Switched on so that the rate list is usable before the tags-only choice; otherwise its
        // being disabled afterwards would prove nothing.
        w->rateBox->setChecked(true);
        // This box has a tooltip while it is usable too. It is kept here to check that the reason
        // shown in its place gives way to it again.
        const QString evenVoicesHint = w->evenVoicesBox->toolTip();
        QVERIFY(!evenVoicesHint.isEmpty());
        // Tags only is the last item of the list, index 14, and so is reached through the count.
        SelectByKeyboard(w->volumeList, w->volumeList->count() - 1);
        QVERIFY(w->settings().current().tagsOnly());
        const QString keepsFormat =
            "Writing loudness tags only keeps each file's own format and leaves its audio as it is.";
        for (QWidget* control : std::initializer_list<QWidget*>{
                 w->formatList, w->bitrateBox, w->bitrateList, w->rateBox, w->rateList,
                 w->clipModeList, w->losslessMp3Box, w->evenVoicesBox}) {
            QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
            QCOMPARE(control->toolTip(), keepsFormat);
        }
        // The volume list has to stay usable, or the user could not leave the tags-only choice
        // again.
        QVERIFY(w->volumeList->isEnabled());
        QVERIFY(w->rateBox->isChecked() && w->losslessMp3Box->isChecked());
        SelectByKeyboard(w->volumeList, 3);
        QVERIFY(w->formatList->isEnabled() && w->rateList->isEnabled() &&
                w->losslessMp3Box->isEnabled() && w->evenVoicesBox->isEnabled());
        QCOMPARE(w->evenVoicesBox->toolTip(), evenVoicesHint);
        // M4A (AAC) greys out the lossless box, so it has a reason to show. The language is
        // changed while that tooltip is in place, which shows that it is translated at once and
        // not just at the next change of format.
        SelectByKeyboard(w->formatList, w->formatList->findText("M4A (AAC)"));

        SelectByKeyboard(w->languageList, w->languageList->findText("Deutsch"));
        QCOMPARE(w->losslessMp3Box->toolTip(),
                 QString::fromUtf8("Nur bei MP3-Ausgabe: MP3-Dateien werden ohne Dekodieren angehoben."));
        w->cancelButton->click();
        // Not left to init(), because the data slot that follows calls Text() for its expected
        // messages and data slots run before init(). The texts would otherwise be asked for while
        // this German window is still alive.
        m_main.reset();
    }

    // A relative or missing folder is refused at OK, the window stays open on
    // the folder page and nothing is stored; the close box still closes.
    void unusableTypedFolderIsRefusedAtOk_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("relative") << "Music/loud" << Text(Msg::OutputFolderNotAbsolute);
        // The parent folder is really made, so only the last part of the path is missing and the
        // row does not fail for another reason.
        QTest::newRow("missing") << MakeTestFolder("parent") + "/missing/"
                                 << Text(Msg::DestinationMissing);
    }
    void unusableTypedFolderIsRefusedAtOk() {
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        SettingsWindow* w = start();
        QStringList shown;
        w->setWarningSink([&shown](const QString& text) { shown << text; });
        w->show();
        w->outputFolderEdit->selectAll();
        QTest::keyClicks(w->outputFolderEdit, typed);
        w->okButton->click();
        QCOMPARE(shown, QStringList{refusal});
        QVERIFY(w->isVisible());
        // The test typed without turning to this page itself, so it is the refusal that brings it
        // to the front.
        QCOMPARE(w->pages->currentWidget(), w->outputFolderPage);
        QVERIFY(!Stored("edOutputDir"));
        // Outputs beside their sources: the folder is not used, OK closes.
        w->sameFolderBox->click();
        w->okButton->click();
        QVERIFY(!w->isVisible());
        QCOMPARE(shown.size(), 1);
        QVERIFY(!Stored("edOutputDir"));
        // Switches the same-folder rule off again, so the output folder counts once more. Closing
        // without OK must still work and add no second message.
        w->sameFolderBox->click();
        w->show();
        w->reject();
        QVERIFY(!w->isVisible());
        QCOMPARE(shown.size(), 1);
        QVERIFY(!Stored("edOutputDir"));
    }

    void eachKeystrokeInOutputNameIsStored() {
        SettingsWindow* w = start();
        w->outputNameEdit->selectAll();
        const QString typed = "a%DATE%";
        for (int i = 0; i < typed.size(); ++i) {
            QTest::keyClick(w->outputNameEdit, typed[i].toLatin1());
            // After key i the store must hold the first i + 1 characters: "a", then "a%", then
            // "a%D". Unlike the output folder, an unfinished name is stored as it stands.
            QCOMPARE(StoredText("edOutputName"), typed.left(i + 1));
        }
        QTest::keyClick(w->outputNameEdit, Qt::Key_Backspace);
        QCOMPARE(StoredText("edOutputName"), QString("a%DATE"));
    }

    void storedEmptyNameIsShownEmpty() {
        RegWriteString(OptionsKey, "edOutputName", "");
        SettingsWindow* w = start();
        QCOMPARE(w->settings().current().nameTemplate, QString());
        QVERIFY(Stored("edOutputName"));
        QCOMPARE(StoredText("edOutputName"), QString());
    }

    void browseStoresTheFolderWithDelimiter_data() {
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QString>("shown");
        const QString folder = MakeTestFolder("picked");
        // The rows cover a path that needs the slash, one that already has it and must not get a
        // second, and the root, which is nothing but the slash.
        QTest::newRow("without delimiter") << folder << folder + "/";
        QTest::newRow("with delimiter") << folder + "/" << folder + "/";
        QTest::newRow("root") << "/"
                              << "/";
    }

    void browseStoresTheFolderWithDelimiter() {
        QFETCH(QString, picked);
        QFETCH(QString, shown);
        SettingsWindow* w = start();
        g_pickedFolder = picked;
        w->browseButton->click();
        QCOMPARE(g_picker.count, 1);
        // The picker must belong to the settings window, so that it opens over it and not as a
        // window of its own.
        QCOMPARE(g_picker.owner, w);
        QCOMPARE(w->settings().current().outputFolder, shown);
        QCOMPARE(StoredText("edOutputDir"), shown);
    }

    void browsePromptIsLookedUp() {
        QTemporaryDir langs;
        const QString file = langs.filePath("Prompt.ini");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file is UTF-8, and the two escaped bytes are one letter, "ä". The escape ends before
        // the "h" because that is no hexadecimal digit.
        f.write("[Language]\nsMex4=Ordner w\xc3\xa4hlen\n");
        f.close();
        SettingsWindow* w = start();
        // Set after the window has been built, so the new prompt can only appear if the text is
        // looked up at the click. The picker cancels, which keeps the folder out of this test.
        m_main->language().setFile(file);
        g_pickerChooses = false;
        w->browseButton->click();
        QCOMPARE(g_picker.title, QString::fromUtf8("Ordner w\xc3\xa4hlen"));

        m_main->language().setFile(QString());
        w->browseButton->click();
        QCOMPARE(g_picker.title, QString("Select a folder"));
    }

    void cancelledBrowseChangesNothing() {
        SettingsWindow* w = start();
        const QString before = w->settings().current().outputFolder;
        g_pickerChooses = false;
        w->browseButton->click();
        // Shows that the picker was really asked, so the unchanged folder comes from its
        // cancelling and not from a click that did nothing.
        QCOMPARE(g_picker.count, 1);
        QCOMPARE(w->settings().current().outputFolder, before);
        QVERIFY(!Stored("edOutputDir"));
    }

    void openShowsTheFolderInTheBox() {
        const QString folder = MakeTestFolder("open-me") + "/";
        SettingsWindow* w = start();
        // The text is put into the box only, so the folder opened must be the one shown there and
        // not one the store holds.
        w->outputFolderEdit->setText(folder);
        w->openFolderButton->click();
        QCOMPARE(g_opened, QStringList{folder});

        // Cleared so that the check below speaks for the second click alone: for a folder that
        // does not exist, the opener must not be called.
        g_opened.clear();
        w->outputFolderEdit->setText(folder + "missing/");
        w->openFolderButton->click();
        QVERIFY(g_opened.isEmpty());
    }

    void wrongTypedValuesFallBackAndLoadingGoesOn() {
        const auto text = [](const char* name, const char* value) {
            RegWriteString(OptionsKey, name, value);
        };
        const auto number = [](const char* name, int value) {
            RegWriteInteger(OptionsKey, name, value);
        };
        // Each option here gets the type it does not use: numbers for texts, texts for numbers and
        // switches. The expected results are the first-start defaults, such as rate index 2 and
        // format index 0, while the valid values 1 and 7 must come through unharmed.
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

        SettingsWindow* w = start();

        QCOMPARE(w->settings().current().outputFolder, musicFolder());
        QCOMPARE(w->settings().current().nameTemplate, QString("%FILENAME%"));
        QCOMPARE(w->settings().current().sampleRateIndex, 2);
        QCOMPARE(w->settings().current().formatIndex, 0);
        QVERIFY(!w->settings().current().shutdownWhenDone);
        QVERIFY(w->settings().current().changeVolume);
        QCOMPARE(w->settings().current().bitrateIndex, 1);
        QCOMPARE(w->settings().current().volumeIndex, 7);
        QVERIFY(w->settings().current().changeSampleRate);
        QVERIFY(w->rateList->isEnabled());
        QVERIFY(w->volumeList->isEnabled());
        // The language was still applied (English.ini words this caption
        // unlike the built-in text), and its name stored as a text.
        QCOMPARE(w->powerOffBox->text(), QString("Shut down computer when done"));
        QCOMPARE(w->pages->tabText(0), QString("  General  "));
        // The language is the exception to leaving stored values alone: the number 3 put there
        // above is replaced by the name of the language in use.
        QCOMPARE(StoredText("cbLang"), w->languageList->currentText());
    }

    // A damaged stored index is shown as the option's default (and a run
    // takes the default too); the stored value is left as it is.
    void storedIndexOutOfRangeShowsTheDefault_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("stored");
        // Counting from 0, the first bad index equals the number of items: nine formats make 8 the
        // last good one and 9 the first bad. The same holds for 11 with the bitrates, 3 with the
        // clipping choices and 9 with the files at once, where "Automatic" takes index 0.
        QTest::newRow("format past the end") << "ComboBox4" << 9;
        QTest::newRow("format 0xff") << "ComboBox4" << 0xff;
        QTest::newRow("bitrate past the end") << "ComboBox2" << 11;
        QTest::newRow("rate negative") << "ComboBox3" << -1;
        QTest::newRow("volume 0x63") << "ComboBox1" << 0x63;
        QTest::newRow("clip handling past the end") << "cbClipMode" << 3;
        QTest::newRow("files at once past the end") << "cbFilesAtOnce" << 9;
        QTest::newRow("if exists past the end") << "cbIfOutputExists" << 3;
    }

    void storedIndexOutOfRangeShowsTheDefault() {
        QFETCH(QString, name);
        QFETCH(int, stored);
        RegWriteInteger(OptionsKey, name, stored);
        SettingsWindow* w = start();
        auto* combo = w->findChild<QComboBox*>(name);
        QVERIFY(combo);
        // The default is taken from the program's own table of options, so the test need not be
        // edited when a default changes. The check after the search keeps a misspelt name from
        // ending in a null pointer.
        const OptionEntry* entry = nullptr;
        for (const OptionEntry* e : AllOptionEntries())
            if (name == QLatin1String(e->valueName))
                entry = e;
        QVERIFY(entry);
        QCOMPARE(combo->currentIndex(), entry->defaultNumber);
        QCOMPARE(w->settings().current().index(*entry), entry->defaultNumber);
        // The default is shown without being written back, so the damaged number is still in the
        // store.
        QCOMPARE(StoredInt(name), stored);
    }

    // Stored before the new options existed: they take their defaults, and
    // the volume indices keep meaning the boost they meant.
    void storeFromBeforeTheNewOptions() {
        RegWriteInteger(OptionsKey, "ComboBox1", 11);
        RegWriteBool(OptionsKey, "cbxChangeAudioVolume", true);
        SettingsWindow* w = start();
        // Index 11 stands for 100 + 50 × 11 = 650 percent. The loudness and tags-only items come
        // after it in the list, so they do not shift older values.
        QCOMPARE(w->settings().current().volumePercent(), std::optional<int>(650));
        QCOMPARE(w->settings().current().clipMode(), ClipMode::LimitPeaks);
        QVERIFY(!w->settings().current().losslessMp3Boost);
        QCOMPARE(w->settings().current().filesAtOnce(), AutomaticFilesAtOnce());
        // Existing outputs are kept and the new one numbered.
        QCOMPARE(w->settings().current().existingOutput(), ExistingOutput::AddNumber);
        QCOMPARE(w->ifOutputExistsList->currentIndex(), 0);
        // The automatic choice has to lie within what the list offers by hand, 1 to 8.
        QVERIFY(w->settings().current().filesAtOnce() >= 1 &&
                w->settings().current().filesAtOnce() <= 8);
    }

    void everyShowingStartsOnGeneralPage() {
        SettingsWindow* w = start();
        w->show();
        QCOMPARE(w->pages->currentWidget(), w->generalPage);
        // The window is closed on another page each time; without that, General would be in front
        // anyway and the check would prove nothing.
        w->pages->setCurrentWidget(w->encodingPage);
        w->okButton->click();
        QVERIFY(!w->isVisible());
        QCOMPARE(w->result(), int(QDialog::Accepted));

        w->show();
        QCOMPARE(w->pages->currentWidget(), w->generalPage);
        w->pages->setCurrentWidget(w->languagePage);
        w->reject(); // the close box
        w->show();
        QCOMPARE(w->pages->currentWidget(), w->generalPage);
        w->hide();
    }
};

// The class carries Q_OBJECT and is defined in a source file, so the moc output is included after
// it; without that the test's slots would not link.
LOUDMILL_QTEST_MAIN(SettingsWindowTest)
#include "test_settings.moc"
