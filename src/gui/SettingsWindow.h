#pragma once

// The settings window: a view of the Settings object. Every control is
// bound to its option's table entry (its object name is the stored value's
// name) in one loop; a change is handed to Settings, which stores it at once,
// and a refused write is shown here in a warning box. The language chosen in
// its list is applied to the interface language it was given, which every
// window follows.

#include <QDialog>

#include <QString>
#include <QStringList>
#include <functional>

#include "settings/Options.h"

#include <optional>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QWidget;
class InterfaceLanguage;
class Settings;
struct OptionEntry;

class SettingsWindow : public QDialog {
    Q_OBJECT
public:
    SettingsWindow(Settings& settings, InterfaceLanguage& language, QWidget* parent = nullptr);
    ~SettingsWindow() override;

    Settings& settings() const { return m_settings; }

    // Re-captions the window in the selected language.
    void retranslate();
    void listLanguages(const QString& folder);
    QStringList listedLanguages() const;
    // Selects the stored language (else "English") among the listed ones and
    // applies it.
    void selectStoredLanguage();
    // Applies and stores the language chosen in the list.
    void applyChosenLanguage();

    // While a run is going the window says that changes apply to the next run.
    void setRunGoing(bool going);
    // Where the window's refusal boxes go (a test's list); a message box
    // when none is set.
    using WarningSink = std::function<void(const QString& text)>;
    void setWarningSink(WarningSink sink) { m_warn = std::move(sink); }

    // Controls. Object names are the stored value names and the language
    // file's keys, which must not change.
    QTabWidget* pages = nullptr;
    QWidget* generalPage = nullptr;
    QWidget* outputFolderPage = nullptr;
    QWidget* outputNamePage = nullptr;
    QWidget* encodingPage = nullptr;
    QWidget* languagePage = nullptr;
    QCheckBox* powerOffBox = nullptr;
    QCheckBox* soundBox = nullptr;
    QLabel* filesAtOnceLabel = nullptr;
    QComboBox* filesAtOnceList = nullptr;
    QLabel* outputFolderLabel = nullptr;
    QLineEdit* outputFolderEdit = nullptr;
    QPushButton* browseButton = nullptr;
    QPushButton* openFolderButton = nullptr;
    QCheckBox* sameFolderBox = nullptr;
    QLabel* outputNameLabel = nullptr;
    QLineEdit* outputNameEdit = nullptr;
    QTableWidget* placeholderTable = nullptr;
    QLabel* ifOutputExistsLabel = nullptr;
    QComboBox* ifOutputExistsList = nullptr;
    QLabel* formatLabel = nullptr;
    QComboBox* formatList = nullptr;
    QCheckBox* bitrateBox = nullptr;
    QComboBox* bitrateList = nullptr;
    QCheckBox* rateBox = nullptr;
    QComboBox* rateList = nullptr;
    QCheckBox* volumeBox = nullptr;
    QComboBox* volumeList = nullptr;
    QLabel* clipModeLabel = nullptr;
    QComboBox* clipModeList = nullptr;
    QCheckBox* losslessMp3Box = nullptr;
    QCheckBox* evenVoicesBox = nullptr;
    QCheckBox* albumModeBox = nullptr;
    QComboBox* languageList = nullptr;
    QLabel* nextRunNote = nullptr;
    QDialogButtonBox* buttons = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    // OK refuses an output folder a run could not use and keeps the window
    // open, else stores a typed folder; Cancel, Escape and the close button
    // take back every change made since the window opened or OK was last
    // pressed.
    void done(int result) override;

private:
    void buildLayout();
    // Sizes that follow the captions and the font: the buttons and the
    // placeholder table.
    void fitToText();
    // Connects every option's control to Settings, driven by the table.
    void bindControls();
    // Shows the current options in the controls, without storing anything.
    void showOptions();
    void setEnabledStates();
    void captionLists();
    // Accessible names from the captions, in the language in use.
    void nameForScreenReaders();
    void browseForFolder();
    // Stores again the options as they were when the window opened.
    void takeBackChanges();

    Settings& m_settings;
    InterfaceLanguage& m_language;
    WarningSink m_warn;
    bool m_folderTyped = false; // the folder edit changed by hand since the last store
    bool m_folderStored = false; // the folder picker stored a folder since the window opened
    Options m_opened;            // the options when the window opened, for Cancel
    bool m_showing = false; // showOptions() is filling the controls
};
