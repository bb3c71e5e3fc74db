#include "gui/SettingsWindow.h"

#include "gui/DesktopShell.h"
#include "gui/LanguageChoice.h"
#include "engine/ffmpeg/CodecFacts.h"
#include "engine/outputs/OutputNames.h"
#include "settings/Settings.h"
#include "texts/InterfaceLanguage.h"
#include "texts/LanguageLocale.h"
#include "texts/LanguageList.h"
#include "texts/LanguageText.h"
#include "texts/Messages.h"
#include "platform/Folders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>

#include <algorithm>

namespace {

// The %DATE% row's example is what the placeholder gives today, so that it
// reads as the names will in every language. A language file whose text has
// no "%1" for it (one written for an older version) is shown as written.
QString WithDateExample(const QString& text) {
    return text.contains(QLatin1String("%1")) ? text.arg(DateInName(QDate::currentDate())) : text;
}

// The options not edited through the common binding: the language list's
// items are the language files found, not a table list, and the Add
// dialog's folder belongs to the main window, with no control here.
bool BoundInTheLoop(const OptionEntry& entry) {
    return &entry != &OptionEntries::Language && &entry != &OptionEntries::LastAddFolder;
}

constexpr const char* kAlbumModeHint =
    "The files of one folder form an album and all get the same change, so quiet tracks stay "
    "quieter than loud ones. With a loudness target, the album as a whole reaches it.";

constexpr const char* kEvenVoicesHint =
    "For speech: brings quiet and far voices up to the loud ones before the volume is set. "
    "Not meant for music, whose quiet and loud passages it would flatten.";

} // namespace

SettingsWindow::SettingsWindow(Settings& settings, InterfaceLanguage& language, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_language(language) {
    buildLayout();
    listLanguages(GetAppFolder() + "Langs");
    showOptions();
    bindControls();
    connect(&m_settings, &Settings::changed, this, &SettingsWindow::showOptions);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_opened = m_settings.current();
    connect(browseButton, &QPushButton::clicked, this, &SettingsWindow::browseForFolder);
    connect(openFolderButton, &QPushButton::clicked, this,
            [this] { OpenFolder(outputFolderEdit->text(), this); });
    connect(languageList, &QComboBox::activated, this, &SettingsWindow::applyChosenLanguage);
    connect(&m_language, &InterfaceLanguage::changed, this, &SettingsWindow::retranslate);
    // The language in use was chosen at start; the list shows it.
    languageList->setCurrentIndex(
        StoredLanguageIndex(listedLanguages(), m_settings.current().language));
    retranslate();
}

SettingsWindow::~SettingsWindow() = default;

// Every control reacts to every change, also one made by code, except while
// the window itself is showing the current options: then nothing is stored.
// A write the store refuses is told by the main window, once a session: a
// store that refuses one change refuses the next, and a box for each would
// only repeat it.
void SettingsWindow::bindControls() {
    for (const OptionEntry* entry : AllOptionEntries()) {
        if (!BoundInTheLoop(*entry))
            continue;
        QWidget* control = findChild<QWidget*>(QString::fromLatin1(entry->valueName));
        if (auto* box = qobject_cast<QCheckBox*>(control)) {
            connect(box, &QCheckBox::toggled, this, [this, entry](bool checked) {
                if (m_showing)
                    return;
                setEnabledStates();
                (void)m_settings.setFlag(*entry, checked);
            });
        } else if (auto* list = qobject_cast<QComboBox*>(control)) {
            connect(list, &QComboBox::currentIndexChanged, this, [this, entry](int index) {
                if (m_showing)
                    return;
                setEnabledStates();
                (void)m_settings.setIndex(*entry, index);
            });
        } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            // A folder being typed is used as it stands but stored only
            // when the window closes: half a path is no folder to keep.
            const bool stored = entry != &OptionEntries::OutputFolder;
            connect(edit, &QLineEdit::textChanged, this, [this, entry, stored](const QString& text) {
                if (m_showing)
                    return;
                if (stored) {
                    (void)m_settings.setText(*entry, text);
                } else {
                    m_folderTyped = true;
                    m_settings.setTextForSession(*entry, text);
                }
            });
        } else {
            qFatal("No control named %s for its option", entry->valueName);
        }
    }
}

void SettingsWindow::showOptions() {
    const Options& options = m_settings.current();
    m_showing = true;
    for (const OptionEntry* entry : AllOptionEntries()) {
        if (!BoundInTheLoop(*entry))
            continue;
        QWidget* control = findChild<QWidget*>(QString::fromLatin1(entry->valueName));
        if (auto* box = qobject_cast<QCheckBox*>(control)) {
            box->setChecked(options.flag(*entry));
        } else if (auto* list = qobject_cast<QComboBox*>(control)) {
            list->setCurrentIndex(IndexOrDefault(*entry, options.index(*entry)));
        } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            // Setting the same text again would move the cursor of a user
            // typing in it.
            if (edit->text() != options.text(*entry))
                edit->setText(options.text(*entry));
        }
    }
    m_showing = false;
    setEnabledStates();
}

void SettingsWindow::setEnabledStates() {
    const bool ownFolder = !sameFolderBox->isChecked();
    outputFolderEdit->setEnabled(ownFolder);
    browseButton->setEnabled(ownFolder);
    openFolderButton->setEnabled(ownFolder);
    // What cannot apply to the chosen format is greyed out, and its tooltip
    // says why; the stored choice stays for a format it applies to.
    const std::vector<FormatItem>& formats = FormatList();
    const FormatItem& format =
        formats[size_t(std::clamp(formatList->currentIndex(), 0, int(formats.size()) - 1))];
    // How to boost only matters when there is a boost.
    const bool boost = volumeBox->isChecked();
    const VolumeItem* volume = ItemAt(VolumeList(), volumeList->currentIndex());
    // Tags only keeps each file's format and samples: nothing that makes
    // or changes audio applies.
    const bool tagsOnly = boost && volume && volume->tagsOnly;
    const QString keepsFormat = tagsOnly ? Text(Msg::TagsOnlyKeepsFormat) : QString();
    formatLabel->setEnabled(!tagsOnly);
    formatList->setEnabled(!tagsOnly);
    formatList->setToolTip(keepsFormat);
    const bool hasBitrate = !IsLosslessFormat(format) && !tagsOnly;
    const QString noBitrate =
        tagsOnly      ? keepsFormat
        : hasBitrate ? QString()
                     : Text(Msg::NoBitrateForLossless).arg(formatList->currentText());
    bitrateBox->setEnabled(hasBitrate);
    bitrateBox->setToolTip(noBitrate);
    bitrateList->setEnabled(hasBitrate && bitrateBox->isChecked());
    bitrateList->setToolTip(noBitrate);
    rateBox->setEnabled(!tagsOnly);
    rateBox->setToolTip(keepsFormat);
    rateList->setEnabled(rateBox->isChecked() && !tagsOnly);
    rateList->setToolTip(keepsFormat);
    volumeList->setEnabled(boost);
    clipModeLabel->setEnabled(boost && !tagsOnly);
    clipModeList->setEnabled(boost && !tagsOnly);
    clipModeList->setToolTip(keepsFormat);
    const bool mp3 = QLatin1String(format.codec) == QLatin1String("libmp3lame");
    losslessMp3Box->setEnabled(boost && mp3 && !tagsOnly);
    losslessMp3Box->setToolTip(tagsOnly ? keepsFormat
                               : mp3    ? QString()
                                        : Text(Msg::LosslessMp3OnlyToMp3));
    evenVoicesBox->setEnabled(!tagsOnly);
    // Said where the choice is made: a leveller meant for speech flattens
    // music's dynamics too, and no analysis tells speech from music reliably.
    evenVoicesBox->setToolTip(
        tagsOnly ? keepsFormat
                 : TranslatedText(QStringLiteral("FrmSettings.cbxEvenVoices.Hint"),
                                  QString::fromLatin1(kEvenVoicesHint)));
    // Album mode needs a level choice that measures; the leveller sets each
    // file on its own (tags only keeps no leveller: it still writes album gain).
    const bool voices = evenVoicesBox->isChecked() && !tagsOnly;
    albumModeBox->setEnabled(boost && !voices);
    albumModeBox->setToolTip(voices ? Text(Msg::AlbumNotWithEvenVoices)
                                    : TranslatedText(QStringLiteral("FrmSettings.cbxAlbumMode.Hint"),
                                                     QString::fromLatin1(kAlbumModeHint)));
}

void SettingsWindow::setRunGoing(bool going) {
    nextRunNote->setVisible(going);
}

// ---- Language ----

void SettingsWindow::listLanguages(const QString& folder) {
    languageList->addItems(ListLanguageNames(folder));
}

QStringList SettingsWindow::listedLanguages() const {
    QStringList names;
    for (int i = 0; i < languageList->count(); ++i)
        names << languageList->itemText(i);
    return names;
}

void SettingsWindow::selectStoredLanguage() {
    languageList->setCurrentIndex(
        StoredLanguageIndex(listedLanguages(), m_settings.current().language));
    applyChosenLanguage();
}

void SettingsWindow::applyChosenLanguage() {
    // Every window re-captions itself when the language says it changed.
    (void)UseLanguage(m_settings, m_language, languageList->currentText());
}

void SettingsWindow::retranslate() {
    const auto text = [](const char* key, const char* fallback) {
        return TranslatedText(QString::fromLatin1(key), QString::fromLatin1(fallback));
    };
    const auto tab = [this](QWidget* page, const QString& caption) {
        pages->setTabText(pages->indexOf(page), "  " + caption + "  ");
    };

    // The same key as the main window's Settings button, with its own default.
    setWindowTitle(WithoutMnemonic(text("Form1.btnSettings.Caption", "Settings")));
    tab(generalPage, text("FrmSettings.tsGeneral.Caption", "General"));
    tab(outputFolderPage, text("FrmSettings.tsOutputFolder.Caption", "Output Folder"));
    tab(outputNamePage, text("FrmSettings.tsOutputName.Caption", "Output Name"));
    tab(encodingPage, text("FrmSettings.tsAudioEncoding.Caption", "Audio Encoding"));
    tab(languagePage, text("FrmSettings.tsLanguage.Caption", "Language"));
    powerOffBox->setText(
        text("FrmSettings.cbxShutdownPCWhenDone.Caption", "Shutdown computer when done"));
    soundBox->setText(text("FrmSettings.cbxPlaySoundWhenDone.Caption", "Play a sound when done"));
    outputFolderLabel->setText(
        text("FrmSettings.lblSelectOutputFolder.Caption", "Select output folder:"));
    openFolderButton->setText(text("FrmSettings.btnOpenFolder.Caption", "Open"));
    sameFolderBox->setText(
        text("FrmSettings.cbxSameFolderAsOriginal.Caption", "Use same folder as original file"));
    outputNameLabel->setText(
        text("FrmSettings.lblSelectOutputName.Caption", "Set output name (without extension):"));
    placeholderTable->horizontalHeaderItem(0)->setText(
        text("FrmSettings.ListView1.Columns[0].Caption", "String"));
    placeholderTable->horizontalHeaderItem(1)->setText(
        text("FrmSettings.ListView1.Columns[1].Caption", "Replace with"));
    placeholderTable->item(0, 1)->setText(
        text("FrmSettings.ListView1.Items.Item[0].SubItems[0]", "Original source file name"));
    placeholderTable->item(1, 1)->setText(WithDateExample(
        text("FrmSettings.ListView1.Items.Item[1].SubItems[0]", "Conversion date, example %1")));
    formatLabel->setText(text("FrmSettings.cbxChangeAudioCodec.Caption", "Change audio codec:"));
    bitrateBox->setText(text("FrmSettings.cbxChangeAudioBitrate.Caption", "Change audio bitrate:"));
    rateBox->setText(text("FrmSettings.cbxChangeKhz.Caption", "Change sampling frequency:"));
    volumeBox->setText(text("FrmSettings.cbxChangeAudioVolume.Caption", "Increase volume:"));
    clipModeLabel->setText(text("FrmSettings.lblClipMode.Caption", "When the boost would clip:"));
    losslessMp3Box->setText(text("FrmSettings.cbxLosslessMp3Boost.Caption",
                                 "Lossless MP3 boost (MP3 to MP3, 1.5 dB steps)"));
    evenVoicesBox->setText(text("FrmSettings.cbxEvenVoices.Caption",
                                "Even out voices (lectures, meetings, memos)"));
    albumModeBox->setText(text("FrmSettings.cbxAlbumMode.Caption",
                               "Album mode (one gain for the files of a folder)"));
    ifOutputExistsLabel->setText(
        text("FrmSettings.lblIfOutputExists.Caption", "If the output file already exists:"));
    filesAtOnceLabel->setText(text("FrmSettings.lblFilesAtOnce.Caption", "Files at once:"));
    okButton->setText(text("FrmSettings.btnOK.Caption", "OK"));
    cancelButton->setText(text("FrmSettings.btnCancel.Caption", "Cancel"));
    nextRunNote->setText(Text(Msg::AppliesToNextRun));
    captionLists();
    fitToText();
    setEnabledStates(); // the tooltips' language
    nameForScreenReaders();
}

void SettingsWindow::nameForScreenReaders() {
    // A list captioned by a label is named by it (the label's buddy); one
    // captioned by a check box, which cannot be a buddy, takes its words.
    const std::pair<QLabel*, QWidget*> captioned[] = {
        {filesAtOnceLabel, filesAtOnceList},      {outputFolderLabel, outputFolderEdit},
        {outputNameLabel, outputNameEdit},        {ifOutputExistsLabel, ifOutputExistsList},
        {formatLabel, formatList},                {clipModeLabel, clipModeList}};
    for (const auto& [label, control] : captioned) {
        label->setBuddy(control);
        control->setAccessibleName(WithoutMnemonic(label->text()));
    }
    // A list's name on the desktop's accessibility bus is its label's, not
    // its own accessible name (Qt names a list by its value there): a list
    // captioned otherwise gets a label of its own that only a screen reader
    // reads, with the caption's words.
    const std::pair<QString, QComboBox*> unlabelled[] = {
        {bitrateBox->text(), bitrateList},
        {rateBox->text(), rateList},
        {volumeBox->text(), volumeList},
        // The language list's caption is its page's tab.
        {pages->tabText(pages->indexOf(languagePage)).trimmed(), languageList}};
    for (const auto& [caption, list] : unlabelled) {
        const QString name = list->objectName() + QStringLiteral("Caption");
        auto* label = list->parentWidget()->findChild<QLabel*>(name, Qt::FindDirectChildrenOnly);
        if (!label) {
            label = new QLabel(list->parentWidget());
            label->setObjectName(name);
            label->hide();
            label->setBuddy(list);
        }
        label->setText(WithoutMnemonic(caption));
        list->setAccessibleName(WithoutMnemonic(caption));
    }
    browseButton->setAccessibleName(Text(Msg::SelectFolder));
    browseButton->setAccessibleDescription(Text(Msg::SelectFolder));
    browseButton->setToolTip(Text(Msg::SelectFolder));
    placeholderTable->setAccessibleName(WithoutMnemonic(outputNameLabel->text()));
}

void SettingsWindow::captionLists() {
    // Every list of the table takes its labels from the language file,
    // "FrmSettings.<stored name>.Items[<index>]", with the table's English
    // as the default; the stored indexes do not change. Plain numbers read
    // the same in every language and have no key.
    static const QRegularExpression plainNumber(QStringLiteral("^[0-9]+$"));
    for (const OptionEntry* entry : AllOptionEntries()) {
        if (entry->kind != OptionKind::Index || !entry->items)
            continue;
        auto* list = findChild<QComboBox*>(QString::fromLatin1(entry->valueName));
        if (!list)
            continue;
        const QStringList labels = entry->items();
        for (int i = 0; i < list->count() && i < labels.size(); ++i) {
            if (plainNumber.match(labels[i]).hasMatch())
                continue;
            list->setItemText(i, TranslatedText(ListLabelKey(*entry, i), labels[i]));
        }
    }
    filesAtOnceList->setItemText(0, Text(Msg::AutomaticFilesAtOnce)
                                        .arg(filesAtOnceList->itemText(0),
                                             InterfaceLocale().toString(AutomaticFilesAtOnce())));
}

// ---- Handlers ----

void SettingsWindow::showEvent(QShowEvent* event) {
    pages->setCurrentWidget(generalPage);
    m_opened = m_settings.current();
    m_folderStored = false;
    QDialog::showEvent(event);
}

namespace {

// Why a run could not use the typed output folder; empty when it can.
QString FolderRefusal(const QString& folder) {
    if (!QDir::isAbsolutePath(folder))
        return Text(Msg::OutputFolderNotAbsolute);
    if (!QFileInfo(folder).isDir())
        return Text(Msg::DestinationMissing);
    return QString();
}

} // namespace

void SettingsWindow::done(int result) {
    const QString folder = outputFolderEdit->text();
    const QString refused = FolderRefusal(folder);
    // Only OK can be refused: the window's close button and Escape must
    // always close it. The folder is checked only when outputs go there.
    if (result == QDialog::Accepted && !refused.isEmpty() && !sameFolderBox->isChecked()) {
        pages->setCurrentWidget(outputFolderPage);
        if (m_warn) {
            m_warn(refused);
        } else {
            QMessageBox box(QMessageBox::Warning, windowTitle(), refused, QMessageBox::Ok, this);
            box.exec();
        }
        outputFolderEdit->setFocus();
        return;
    }
    if (result != QDialog::Accepted) {
        takeBackChanges();
    } else {
        if (m_folderTyped && refused.isEmpty()) {
            m_folderTyped = false;
            (void)m_settings.setText(OptionEntries::OutputFolder, WithDelimiter(folder));
        }
        m_opened = m_settings.current();
        m_folderStored = false;
    }
    QDialog::done(result);
}

void SettingsWindow::browseForFolder() {
    const QString prompt = Text(Msg::SelectFolder);
    QString folder;
    if (!BrowseForFolder(prompt, this, folder) || folder.isEmpty())
        return;
    // The edit shows it once Settings has it.
    (void)m_settings.setText(OptionEntries::OutputFolder, WithDelimiter(folder));
    m_folderTyped = false;
    m_folderStored = true;
}

void SettingsWindow::takeBackChanges() {
    const Options now = m_settings.current();
    for (const OptionEntry* entry : AllOptionEntries()) {
        if (!BoundInTheLoop(*entry))
            continue;
        switch (entry->kind) {
        case OptionKind::Flag:
            if (now.flag(*entry) != m_opened.flag(*entry))
                (void)m_settings.setFlag(*entry, m_opened.flag(*entry));
            break;
        case OptionKind::Index:
            if (now.index(*entry) != m_opened.index(*entry))
                (void)m_settings.setIndex(*entry, m_opened.index(*entry));
            break;
        case OptionKind::Text:
            if (now.text(*entry) == m_opened.text(*entry))
                break;
            // A typed folder was never stored: the store holds the old one
            // unless the folder picker replaced it.
            if (entry == &OptionEntries::OutputFolder && !m_folderStored)
                m_settings.setTextForSession(*entry, m_opened.text(*entry));
            else
                (void)m_settings.setText(*entry, m_opened.text(*entry));
            break;
        }
    }
    m_folderTyped = false;
    m_folderStored = false;
    if (now.language != m_opened.language) {
        languageList->setCurrentIndex(StoredLanguageIndex(listedLanguages(), m_opened.language));
        applyChosenLanguage();
    }
}
