#pragma once

// The settings window. Its controls hold the current option values: every
// change is stored at once, and the conversion reads each value from its
// control at the moment of use. Creating the window loads the stored options
// and applies the stored language to itself; languageChanged() tells the
// other windows to re-caption themselves.

#include "options/Options.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QWidget;

class TFrmSettings : public QDialog, public Options {
    Q_OBJECT
public:
    // Runs the start-up sequence (FormCreate). The main window must exist.
    explicit TFrmSettings(QWidget* parent = nullptr);
    ~TFrmSettings() override;

    // The text lookup and the language application.
    QString SetLanguageVar(const QString& sKeyName, const QString& sDefault) const;
    void SetLanguage();
    void LoadLanguageList(const QString& folder);
    // Start-up step 7: selects the stored language (else "English") among the
    // listed ones, then runs the language change.
    void SelectLanguage();

    // Options: read from the controls at the moment of use.
    QString outputFolder() const override;
    bool sameFolderAsSource() const override;
    QString nameTemplate() const override;
    int formatIndex() const override;
    bool changeBitrate() const override;
    int bitrateIndex() const override;
    bool changeSampleRate() const override;
    int sampleRateIndex() const override;
    bool changeVolume() const override;
    int volumeIndex() const override;
    bool shutdownWhenDone() const override;
    bool playSoundWhenDone() const override;
    int clipModeIndex() const override;
    bool losslessMp3Boost() const override;
    int filesAtOnceIndex() const override;

    // Controls, named as the stored values and language texts know them.
    QTabWidget* PageControl1 = nullptr;
    QWidget* tsGeneral = nullptr;
    QWidget* tsOutputFolder = nullptr;
    QWidget* tsOutputName = nullptr;
    QWidget* tsAudioEncoding = nullptr;
    QWidget* tsLanguage = nullptr;
    QCheckBox* cbxShutdownPCWhenDone = nullptr;
    QCheckBox* cbxPlaySoundWhenDone = nullptr;
    QLabel* lblFilesAtOnce = nullptr;
    QComboBox* cbFilesAtOnce = nullptr;
    QLabel* lblSelectOutputFolder = nullptr;
    QLineEdit* edOutputDir = nullptr;
    QPushButton* btnBrowse = nullptr;
    QPushButton* btnOpenFolder = nullptr;
    QCheckBox* cbxSameFolderAsOriginal = nullptr;
    QLabel* lblSelectOutputName = nullptr;
    QLineEdit* edOutputName = nullptr;
    QTableWidget* ListView1 = nullptr;
    QLabel* cbxChangeAudioCodec = nullptr;
    QComboBox* ComboBox4 = nullptr;
    QCheckBox* cbxChangeAudioBitrate = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QCheckBox* cbxChangeKhz = nullptr;
    QComboBox* ComboBox3 = nullptr;
    QCheckBox* cbxChangeAudioVolume = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QLabel* lblClipMode = nullptr;
    QComboBox* cbClipMode = nullptr;
    QCheckBox* cbxLosslessMp3Boost = nullptr;
    QComboBox* cbLang = nullptr;
    QPushButton* btnOK = nullptr;

public slots:
    void FormShow();
    void btnOKClick();
    void cbxShutdownPCWhenDoneClick();
    void cbxPlaySoundWhenDoneClick();
    void cbxSameFolderAsOriginalClick();
    void cbxChangeAudioBitrateClick();
    void cbxChangeKhzClick();
    void cbxChangeAudioVolumeClick();
    void ComboBox4Change();
    void ComboBox2Change();
    void ComboBox3Change();
    void ComboBox1Change();
    void cbClipModeChange();
    void cbxLosslessMp3BoostClick();
    void cbFilesAtOnceChange();
    void edOutputNameChange();
    void btnBrowseClick();
    void btnOpenFolderClick();
    void cbLangChange();

signals:
    // The language was applied: every window re-captions itself now.
    void languageChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void BuildLayout();
    void ConnectHandlers();
    void SetDestinationEnabled();
    void SetVolumeEnabled();
    // The list captions that follow the language (or, for "Automatic", the
    // machine).
    void CaptionLists();
    // The one way every check box and list stores its value.
    void StoreFlag(const OptionEntry& entry, const QCheckBox* box);
    void StoreIndex(const OptionEntry& entry, const QComboBox* list);
};
