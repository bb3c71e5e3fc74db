#pragma once

// The settings window. Its controls hold the current option values (the
// option record): every change is stored at once, and the conversion reads
// each value from its control at the moment of use. Creating the window
// loads the stored options and applies the stored language to both windows.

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
    QString edOutputDir() const override;
    bool cbxSameFolderAsOriginal() const override;
    QString edOutputName() const override;
    int ComboBox4() const override;
    bool cbxChangeAudioBitrate() const override;
    int ComboBox2() const override;
    bool cbxChangeKhz() const override;
    int ComboBox3() const override;
    bool cbxChangeAudioVolume() const override;
    int ComboBox1() const override;
    bool cbxShutdownPCWhenDone() const override;
    bool cbxPlaySoundWhenDone() const override;

    // Controls, named as the stored values and language texts know them.
    QTabWidget* PageControl1 = nullptr;
    QWidget* tsGeneral = nullptr;
    QWidget* tsOutputFolder = nullptr;
    QWidget* tsOutputName = nullptr;
    QWidget* tsAudioEncoding = nullptr;
    QWidget* tsLanguage = nullptr;
    QCheckBox* cbxShutdownPCWhenDone_ = nullptr;
    QCheckBox* cbxPlaySoundWhenDone_ = nullptr;
    QLabel* lblSelectOutputFolder = nullptr;
    QLineEdit* edOutputDir_ = nullptr;
    QPushButton* btnBrowse = nullptr;
    QPushButton* btnOpenFolder = nullptr;
    QCheckBox* cbxSameFolderAsOriginal_ = nullptr;
    QLabel* lblSelectOutputName = nullptr;
    QLineEdit* edOutputName_ = nullptr;
    QTableWidget* ListView1 = nullptr;
    QLabel* cbxChangeAudioCodec = nullptr;
    QComboBox* ComboBox4_ = nullptr;
    QCheckBox* cbxChangeAudioBitrate_ = nullptr;
    QComboBox* ComboBox2_ = nullptr;
    QCheckBox* cbxChangeKhz_ = nullptr;
    QComboBox* ComboBox3_ = nullptr;
    QCheckBox* cbxChangeAudioVolume_ = nullptr;
    QComboBox* ComboBox1_ = nullptr;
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
    void edOutputNameChange();
    void btnBrowseClick();
    void btnOpenFolderClick();
    void cbLangChange();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void BuildLayout();
    void ConnectHandlers();
    void SetDestinationEnabled();
};

extern TFrmSettings* FrmSettings;
