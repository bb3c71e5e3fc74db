/*
 * Loads the stored options into the controls of the settings window, writes changes back and
 * applies the chosen language. The controls are the only copy of the values in memory: the option
 * getters read them directly, and the handlers store them under OptionsKey. Construction has to
 * build the controls, then connect them, then load, because loading relies on the check box
 * handlers to apply their enabling rules. A language change runs from cbLangChange through
 * SetLanguage and CaptionLists and ends with the languageChanged signal.
 */
#include "app/SettingsWindow.h"

#include "app/Application.h"
#include "app/DesktopShell.h"
#include "options/OptionStore.h"
#include "options/StoredOptions.h"
#include "platform/Error.h"
#include "texts/LanguageList.h"
#include "texts/LanguageText.h"
#include "util/Folders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>

#include <optional>
#include <utility>

namespace {

// The labels stand at fixed positions outside any Qt layout, so they have to be measured again
// after each change of text.
void SetLabelText(QLabel* label, const QString& text) {
    label->setText(text);
    label->adjustSize();
}

// A stored index can lie outside the list. With 5 items, 0 to 4 are selected as they are, while 5
// or -3 leaves the list without a selection. The stored value is not corrected here.
void SelectIndex(QComboBox* combo, int index) {
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

// A refused write met while loading is reported like any escaped error, and
// the loading goes on, so that the window and the language are still usable.
template <typename Step> void RunStartUpStep(Step step) {
    // Only platform::Error is caught; any other exception still leaves the constructor.
    try {
        step();
    } catch (const platform::Error& e) {
        LoudmillApplication::ShowError(e.text());
    }
}

} // namespace

TFrmSettings::TFrmSettings(QWidget* parent) : QDialog(parent) {
    // The control pointers are null until this call, and both following calls dereference them.
    BuildLayout();
    ConnectHandlers();
    FormCreate();
}

TFrmSettings::~TFrmSettings() = default;

// Connected after the design states are set, so that building the window
// stores nothing. Check boxes and the name box react to every change, also
// one made by the start-up sequence; the lists react to the user's choice
// only.
void TFrmSettings::ConnectHandlers() {
    connect(btnOK, &QPushButton::clicked, this, &TFrmSettings::btnOKClick);
    connect(cbxShutdownPCWhenDone, &QCheckBox::toggled, this,
            &TFrmSettings::cbxShutdownPCWhenDoneClick);
    connect(cbxPlaySoundWhenDone, &QCheckBox::toggled, this,
            &TFrmSettings::cbxPlaySoundWhenDoneClick);
    connect(cbxSameFolderAsOriginal, &QCheckBox::toggled, this,
            &TFrmSettings::cbxSameFolderAsOriginalClick);
    connect(cbxChangeAudioBitrate, &QCheckBox::toggled, this,
            &TFrmSettings::cbxChangeAudioBitrateClick);
    connect(cbxChangeKhz, &QCheckBox::toggled, this, &TFrmSettings::cbxChangeKhzClick);
    connect(cbxChangeAudioVolume, &QCheckBox::toggled, this,
            &TFrmSettings::cbxChangeAudioVolumeClick);
    connect(ComboBox4, &QComboBox::activated, this, &TFrmSettings::ComboBox4Change);
    connect(ComboBox2, &QComboBox::activated, this, &TFrmSettings::ComboBox2Change);
    connect(ComboBox3, &QComboBox::activated, this, &TFrmSettings::ComboBox3Change);
    connect(ComboBox1, &QComboBox::activated, this, &TFrmSettings::ComboBox1Change);
    connect(cbClipMode, &QComboBox::activated, this, &TFrmSettings::cbClipModeChange);
    connect(cbxLosslessMp3Boost, &QCheckBox::toggled, this,
            &TFrmSettings::cbxLosslessMp3BoostClick);
    connect(cbFilesAtOnce, &QComboBox::activated, this, &TFrmSettings::cbFilesAtOnceChange);
    connect(edOutputName, &QLineEdit::textChanged, this, &TFrmSettings::edOutputNameChange);
    connect(btnBrowse, &QPushButton::clicked, this, &TFrmSettings::btnBrowseClick);
    connect(btnOpenFolder, &QPushButton::clicked, this, &TFrmSettings::btnOpenFolderClick);
    connect(cbLang, &QComboBox::activated, this, &TFrmSettings::cbLangChange);
}

// Fills the controls from the stored options. Values that are not stored leave the design state in
// place. Steps that can trigger a write are wrapped in RunStartUpStep, one by one, so a refused
// write ends only its own step.
void TFrmSettings::FormCreate() {
    // The names must be in the list before SelectLanguage searches it. The path is joined without
    // a separator, so it relies on the application folder ending in one.
    LoadLanguageList(GetAppFolder() + "Langs");

    // A stored folder that is gone is not shown, but stays stored: the music
    // folder stands in for this run only.
    const std::optional<QString> storedDir = StoredString(OptionEntries::OutputFolder.valueName);
    QString outputDir;
    if (storedDir && !storedDir->isEmpty() && QFileInfo(*storedDir).isDir())
        outputDir = *storedDir;
    else
        outputDir = GetMusicFolder();
    // The last resort when there is no music folder either. The slash matches the trailing
    // delimiter that btnBrowseClick gives a chosen folder.
    if (outputDir.isEmpty())
        outputDir = QDir::homePath() + "/";
    // ConnectHandlers attaches nothing to this edit, so showing a substitute folder does not
    // overwrite the stored one.
    edOutputDir->setText(outputDir);
    // Only a substitute can be missing at this point, since a stored folder had to pass the isDir
    // test above.
    if (!QFileInfo(outputDir).isDir())
        QDir().mkpath(outputDir);

    // Setting a text that differs from the design text fires textChanged, so edOutputNameChange
    // writes the value straight back. The default replaces only an absent value; an empty string
    // that is present passes through.
    RunStartUpStep([this] {
        edOutputName->setText(
            StoredString(OptionEntries::NameTemplate.valueName)
                .value_or(QString::fromUtf8(OptionEntries::NameTemplate.defaultText)));
    });

    // The numbers in the control names follow no order: 1 is the volume, 2 the bitrate, 3 the
    // sample rate and 4 the format.
    const std::pair<QComboBox*, const OptionEntry&> lists[] = {
        {ComboBox3, OptionEntries::SampleRate},    {ComboBox2, OptionEntries::Bitrate},
        {ComboBox1, OptionEntries::Volume},        {ComboBox4, OptionEntries::Format},
        {cbClipMode, OptionEntries::ClipHandling}, {cbFilesAtOnce, OptionEntries::FilesAtOnce}};
    for (const auto& [combo, entry] : lists) {
        // Selecting from code does not emit activated, so loading a list writes nothing.
        if (const std::optional<int> index = StoredInteger(entry.valueName))
            SelectIndex(combo, *index);
    }

    const std::pair<QCheckBox*, const OptionEntry&> boxes[] = {
        {cbxShutdownPCWhenDone, OptionEntries::ShutdownWhenDone},
        {cbxPlaySoundWhenDone, OptionEntries::PlaySoundWhenDone},
        {cbxSameFolderAsOriginal, OptionEntries::SameFolderAsSource},
        {cbxChangeAudioBitrate, OptionEntries::ChangeBitrate},
        {cbxChangeKhz, OptionEntries::ChangeSampleRate},
        {cbxChangeAudioVolume, OptionEntries::ChangeVolume},
        {cbxLosslessMp3Boost, OptionEntries::LosslessMp3Boost}};
    for (const auto& [box, entry] : boxes) {
        // setChecked emits toggled only when the state really changes; the handler then applies
        // its enabling rule and stores the same value again. The captures are initialised by name
        // because a lambda cannot portably capture a structured binding directly in C++17.
        if (const std::optional<bool> checked = StoredBool(entry.valueName))
            RunStartUpStep([box = box, value = *checked] { box->setChecked(value); });
    }

    RunStartUpStep([this] { SelectLanguage(); });

    // A box whose stored value equals its design state, or that has none, emitted no signal above.
    // The rules are therefore applied once more by hand, so the lists match their boxes in every
    // case.
    SetVolumeEnabled();
    ComboBox3->setEnabled(cbxChangeKhz->isChecked());
    ComboBox2->setEnabled(cbxChangeAudioBitrate->isChecked());
}

// ---- Language ----

QString TFrmSettings::SetLanguageVar(const QString& sKeyName, const QString& sDefault) const {
    // Captions, list entries and the browse prompt in this class all pass through this one lookup.
    // The leading colons pick the free function.
    return ::TranslatedText(sKeyName, sDefault);
}

void TFrmSettings::LoadLanguageList(const QString& folder) {
    cbLang->addItems(ListLanguageNames(folder));
}

void TFrmSettings::SelectLanguage() {
    const QString wanted = StoredLanguage();
    // Every equal item is selected in turn, so the last one wins.
    int selected = -1;
    // With equal names at positions 1 and 4, the loop ends with 4.
    for (int i = 0; i < cbLang->count(); ++i) {
        if (cbLang->itemText(i) == wanted)
            selected = i;
    }
    cbLang->setCurrentIndex(selected);
    // setCurrentIndex does not emit activated, so the handler is called directly. At start-up this
    // also writes the language name back.
    cbLangChange();
}

// Stores the name first, then points LanguageFile at the matching file, then looks up the
// captions, so SetLanguage works with the new path. The name "Deutsch" leads to
// "Langs/Deutsch.ini" below the application folder. The list items must therefore be the file
// names without their extension.
void TFrmSettings::cbLangChange() {
    const QString name = cbLang->currentText();
    RegWriteString(HKEY_CURRENT_USER, OptionsKey, OptionEntries::Language.valueName, name);
    LanguageFile = GetAppFolder() + "Langs/" + name + ".ini";
    SetLanguage();
}

// Re-captions the whole window in place, so it can run any number of times. Plain labels go
// through SetLabelText to be resized, while check boxes and buttons keep their fixed size.
void TFrmSettings::SetLanguage() {
    const auto text = [this](const char* key, const char* fallback) {
        return SetLanguageVar(QString::fromLatin1(key), QString::fromLatin1(fallback));
    };
    // The tab is found by its page and not by a number, so changing the order of the tabs does not
    // mix up the captions. The blanks add room on both sides of the text.
    const auto tab = [this](QWidget* page, const QString& caption) {
        PageControl1->setTabText(PageControl1->indexOf(page), "  " + caption + "  ");
    };

    // The same key as the main window's Settings button, with its own default.
    setWindowTitle(text("Form1.btnSettings.Caption", "Settings"));
    tab(tsGeneral, text("FrmSettings.tsGeneral.Caption", "General"));
    tab(tsOutputFolder, text("FrmSettings.tsOutputFolder.Caption", "Output Folder"));
    tab(tsOutputName, text("FrmSettings.tsOutputName.Caption", "Output Name"));
    tab(tsAudioEncoding, text("FrmSettings.tsAudioEncoding.Caption", "Audio Encoding"));
    tab(tsLanguage, text("FrmSettings.tsLanguage.Caption", "Language"));
    cbxShutdownPCWhenDone->setText(
        text("FrmSettings.cbxShutdownPCWhenDone.Caption", "Shutdown computer when done"));
    cbxPlaySoundWhenDone->setText(
        text("FrmSettings.cbxPlaySoundWhenDone.Caption", "Play a sound when done"));
    SetLabelText(lblSelectOutputFolder,
                 text("FrmSettings.lblSelectOutputFolder.Caption", "Select output folder:"));
    btnOpenFolder->setText(text("FrmSettings.btnOpenFolder.Caption", "Open"));
    cbxSameFolderAsOriginal->setText(
        text("FrmSettings.cbxSameFolderAsOriginal.Caption", "Use same folder as original file"));
    SetLabelText(lblSelectOutputName, text("FrmSettings.lblSelectOutputName.Caption",
                                           "Set output name (without extension):"));
    // Header items and cells are null until something creates them, so the layout must have filled
    // the table before the first call.
    ListView1->horizontalHeaderItem(0)->setText(
        text("FrmSettings.ListView1.Columns[0].Caption", "String"));
    ListView1->horizontalHeaderItem(1)->setText(
        text("FrmSettings.ListView1.Columns[1].Caption", "Replace with"));
    // Only the second column is translated; the first holds the placeholders themselves, which
    // must stay as typed in a template.
    ListView1->item(0, 1)->setText(
        text("FrmSettings.ListView1.Items.Item[0].SubItems[0]", "Original source file name"));
    ListView1->item(1, 1)->setText(text("FrmSettings.ListView1.Items.Item[1].SubItems[0]",
                                        "Conversion date, example 12-12-2014"));
    SetLabelText(cbxChangeAudioCodec,
                 text("FrmSettings.cbxChangeAudioCodec.Caption", "Change audio codec:"));
    cbxChangeAudioBitrate->setText(
        text("FrmSettings.cbxChangeAudioBitrate.Caption", "Change audio bitrate:"));
    cbxChangeKhz->setText(text("FrmSettings.cbxChangeKhz.Caption", "Change sampling frequency:"));
    cbxChangeAudioVolume->setText(
        text("FrmSettings.cbxChangeAudioVolume.Caption", "Increase volume:"));
    SetLabelText(lblClipMode,
                 text("FrmSettings.lblClipMode.Caption", "When the boost would clip:"));
    cbxLosslessMp3Boost->setText(text("FrmSettings.cbxLosslessMp3Boost.Caption",
                                      "Lossless MP3 boost (MP3 to MP3, 1.5 dB steps)"));
    SetLabelText(lblFilesAtOnce, text("FrmSettings.lblFilesAtOnce.Caption", "Files at once:"));
    btnOK->setText(text("FrmSettings.btnOK.Caption", "OK"));
    // Comes before the signal, so that listeners find this window completely in the new language.
    CaptionLists();
    // A window that connects after this one is constructed misses the start-up emission and has to
    // fetch its first captions itself.
    emit languageChanged();
}

// Renames list entries in place. Indexes and selection stay as they are, so the stored numbers
// keep their meaning.
void TFrmSettings::CaptionLists() {
    const auto item = [this](QComboBox* list, int index, const char* fallback) {
        // The object name is part of the key: an object named "X" looks up
        // "FrmSettings.X.Items[0]" for its first entry. Renaming a list therefore cuts it off from
        // its texts.
        const QString key = QStringLiteral("FrmSettings.%1.Items[%2]")
                                .arg(list->objectName(), QString::number(index));
        list->setItemText(index, SetLanguageVar(key, QString::fromUtf8(fallback)));
    };
    // The percentages read the same in every language; the loudness entries
    // after them do not.
    for (int i = 0; i < ComboBox1->count(); ++i) {
        // The combo index is used directly as the table index, so the list must hold the table's
        // entries in the same order. An entry with percent 50 keeps its label, one with percent 0
        // is looked up.
        if (VolumeList()[size_t(i)].percent == 0)
            item(ComboBox1, i, VolumeList()[size_t(i)].label);
    }
    for (int i = 0; i < cbClipMode->count(); ++i)
        item(cbClipMode, i, ClipModeList()[size_t(i)].label);
    // The plain caption is put back before the number is added. Without this, a second language
    // change would turn "Automatic (4)" into "Automatic (4) (4)".
    item(cbFilesAtOnce, 0, FilesAtOnceList()[0].label);
    cbFilesAtOnce->setItemText(0, cbFilesAtOnce->itemText(0) +
                                      QStringLiteral(" (%1)").arg(AutomaticFilesAtOnce()));
}

// ---- Options, read from the controls at the moment of use ----

QString TFrmSettings::outputFolder() const {
    return edOutputDir->text();
}
bool TFrmSettings::sameFolderAsSource() const {
    return cbxSameFolderAsOriginal->isChecked();
}
QString TFrmSettings::nameTemplate() const {
    return edOutputName->text();
}
// Like the other index getters, this returns -1 when nothing is selected, which SelectIndex causes
// for a stored index out of range. Callers must check before indexing a table with it.
int TFrmSettings::formatIndex() const {
    return ComboBox4->currentIndex();
}
bool TFrmSettings::changeBitrate() const {
    return cbxChangeAudioBitrate->isChecked();
}
// A disabled list keeps its selection, so the index says nothing about whether the option is on;
// changeBitrate has to be asked first. The sample rate and volume pairs work the same way.
int TFrmSettings::bitrateIndex() const {
    return ComboBox2->currentIndex();
}
bool TFrmSettings::changeSampleRate() const {
    return cbxChangeKhz->isChecked();
}
int TFrmSettings::sampleRateIndex() const {
    return ComboBox3->currentIndex();
}
bool TFrmSettings::changeVolume() const {
    return cbxChangeAudioVolume->isChecked();
}
int TFrmSettings::volumeIndex() const {
    return ComboBox1->currentIndex();
}
bool TFrmSettings::shutdownWhenDone() const {
    return cbxShutdownPCWhenDone->isChecked();
}
bool TFrmSettings::playSoundWhenDone() const {
    return cbxPlaySoundWhenDone->isChecked();
}
int TFrmSettings::clipModeIndex() const {
    return cbClipMode->currentIndex();
}
bool TFrmSettings::losslessMp3Boost() const {
    return cbxLosslessMp3Boost->isChecked();
}
int TFrmSettings::filesAtOnceIndex() const {
    return cbFilesAtOnce->currentIndex();
}

// ---- Handlers ----

void TFrmSettings::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TFrmSettings::FormShow() {
    // Each opening starts on the General page, whichever page was left open last.
    PageControl1->setCurrentWidget(tsGeneral);
}

void TFrmSettings::btnOKClick() {
    // Nothing is saved here, because the handlers have already stored the changes as they were
    // made.
    accept();
}

void TFrmSettings::StoreFlag(const OptionEntry& entry, const QCheckBox* box) {
    RegWriteBool(HKEY_CURRENT_USER, OptionsKey, entry.valueName, box->isChecked());
}

// The position in the list is stored, not its text. Inserting or reordering entries in an option
// table would give existing stored numbers another meaning; adding at the end does not.
void TFrmSettings::StoreIndex(const OptionEntry& entry, const QComboBox* list) {
    RegWriteInteger(HKEY_CURRENT_USER, OptionsKey, entry.valueName, list->currentIndex());
}

void TFrmSettings::cbxShutdownPCWhenDoneClick() {
    StoreFlag(OptionEntries::ShutdownWhenDone, cbxShutdownPCWhenDone);
}

void TFrmSettings::cbxPlaySoundWhenDoneClick() {
    StoreFlag(OptionEntries::PlaySoundWhenDone, cbxPlaySoundWhenDone);
}

// The boxes below apply their enabling rule before storing, so that a refused
// write never leaves the controls in a state the box does not explain.
void TFrmSettings::cbxSameFolderAsOriginalClick() {
    SetDestinationEnabled();
    StoreFlag(OptionEntries::SameFolderAsSource, cbxSameFolderAsOriginal);
}

// The folder controls are only disabled, so the path stays in the edit and applies again once the
// box is cleared.
void TFrmSettings::SetDestinationEnabled() {
    const bool own = !cbxSameFolderAsOriginal->isChecked();
    edOutputDir->setEnabled(own);
    btnBrowse->setEnabled(own);
    btnOpenFolder->setEnabled(own);
}

void TFrmSettings::cbxChangeAudioBitrateClick() {
    ComboBox2->setEnabled(cbxChangeAudioBitrate->isChecked());
    StoreFlag(OptionEntries::ChangeBitrate, cbxChangeAudioBitrate);
}

void TFrmSettings::cbxChangeKhzClick() {
    ComboBox3->setEnabled(cbxChangeKhz->isChecked());
    StoreFlag(OptionEntries::ChangeSampleRate, cbxChangeKhz);
}

void TFrmSettings::cbxChangeAudioVolumeClick() {
    SetVolumeEnabled();
    StoreFlag(OptionEntries::ChangeVolume, cbxChangeAudioVolume);
}

// How to boost only matters when there is a boost.
void TFrmSettings::SetVolumeEnabled() {
    // Works from the box alone and keeps no state, so both the handler and FormCreate can call it
    // at any time.
    const bool boost = cbxChangeAudioVolume->isChecked();
    ComboBox1->setEnabled(boost);
    lblClipMode->setEnabled(boost);
    cbClipMode->setEnabled(boost);
    cbxLosslessMp3Boost->setEnabled(boost);
}

void TFrmSettings::cbxLosslessMp3BoostClick() {
    StoreFlag(OptionEntries::LosslessMp3Boost, cbxLosslessMp3Boost);
}

void TFrmSettings::ComboBox4Change() {
    StoreIndex(OptionEntries::Format, ComboBox4);
}

void TFrmSettings::ComboBox2Change() {
    StoreIndex(OptionEntries::Bitrate, ComboBox2);
}

void TFrmSettings::ComboBox3Change() {
    StoreIndex(OptionEntries::SampleRate, ComboBox3);
}

void TFrmSettings::ComboBox1Change() {
    StoreIndex(OptionEntries::Volume, ComboBox1);
}

void TFrmSettings::cbClipModeChange() {
    StoreIndex(OptionEntries::ClipHandling, cbClipMode);
}

void TFrmSettings::cbFilesAtOnceChange() {
    StoreIndex(OptionEntries::FilesAtOnce, cbFilesAtOnce);
}

// Runs on every change of the text, so typing three characters makes three writes. An empty
// template is stored as well.
void TFrmSettings::edOutputNameChange() {
    RegWriteString(HKEY_CURRENT_USER, OptionsKey, OptionEntries::NameTemplate.valueName,
                   edOutputName->text());
}

void TFrmSettings::btnBrowseClick() {
    const QString prompt = SetLanguageVar("sMex4", "Select a folder");
    QString folder;
    // Cancelling or getting an empty path leaves both the edit and the stored folder untouched.
    if (!BrowseForFolder(prompt, this, folder) || folder.isEmpty())
        return;
    // The edit and the stored value get the same delimited form, so the next start shows exactly
    // what was chosen.
    folder = WithDelimiter(folder);
    edOutputDir->setText(folder);
    RegWriteString(HKEY_CURRENT_USER, OptionsKey, OptionEntries::OutputFolder.valueName, folder);
}

void TFrmSettings::btnOpenFolderClick() {
    // Opens the folder shown in the edit, which after a start with a missing folder is the
    // substitute and not the stored one.
    OpenFolder(edOutputDir->text());
}
