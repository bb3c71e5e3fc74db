/*
 * Lets the user pick a folder and a file mask and hands the search to a BackgroundScan, so the
 * window stays usable while it runs. startScan turns the controls into a request and locks them;
 * onProgress shows the running count; onFinished unlocks them and decides how the scan ended.
 * Closing during a scan is put off: reject notes the wish in m_closeWhenCancelled, and onFinished
 * carries it out.
 */
#include "app/ScanFolderWindow.h"

#include "app/BackgroundScan.h"
#include "app/DesktopShell.h"
#include "texts/LanguageLocale.h"
#include "texts/LanguageText.h"
#include "texts/Messages.h"
#include "util/FolderScan.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace {

QString Caption(const char* key, const char* fallback) {
    return TranslatedText(QString::fromLatin1(key), QString::fromLatin1(fallback));
}

} // namespace

// CustomizeWindowHint switches off the default title bar buttons, so only the hints listed here
// apply and there is no minimise or maximise button.
ScanFolderWindow::ScanFolderWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint) {
    setObjectName("FrmScanFolder");
    setFixedSize(539, 239);
    QFont f = font();
    // A size in pixels keeps the text in step with the pixel positions set below.
    f.setPixelSize(11);
    setFont(f);

    lblFolder = new QLabel(this);
    lblFolder->setObjectName("lblFolder");
    edFolder = new QLineEdit(this);
    edFolder->setObjectName("edFolder");
    btnBrowse = new QPushButton(this);
    btnBrowse->setObjectName("btnBrowse");
    lblMask = new QLabel(this);
    lblMask->setObjectName("lblMask");
    edMask = new QLineEdit("*.mp3;*.wav", this);
    edMask->setObjectName("edMask");
    cbxRecursive = new QCheckBox(this);
    cbxRecursive->setObjectName("cbxRecursive");
    btnScan = new QPushButton(this);
    btnScan->setObjectName("btnScan");
    // Enter in one of the edit fields therefore starts the scan.
    btnScan->setDefault(true);
    pbScanning = new QProgressBar(this);
    pbScanning->setObjectName("pbScanning");
    pbScanning->setRange(0, 0); // busy: the number of files is not known beforehand
    pbScanning->setTextVisible(false);
    lblProgress = new QLabel(this);
    lblProgress->setObjectName("lblProgress");
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName("btnCancel");

    lblFolder->setGeometry(16, 16, 420, 16);
    edFolder->setGeometry(16, 36, 420, 24);
    btnBrowse->setGeometry(444, 35, 80, 26);
    lblMask->setGeometry(16, 76, 420, 16);
    edMask->setGeometry(16, 96, 200, 24);
    cbxRecursive->setGeometry(16, 134, 400, 17);
    pbScanning->setGeometry(16, 166, 507, 16);
    // The label ends at 16 + 330 = 346, ten pixels before the Cancel button at 356.
    lblProgress->setGeometry(16, 201, 330, 16);
    btnCancel->setGeometry(356, 196, 80, 26);
    btnScan->setGeometry(444, 196, 80, 26);

    m_scan = new BackgroundScan(this);
    connect(m_scan, &BackgroundScan::progress, this, &ScanFolderWindow::onProgress);
    connect(m_scan, &BackgroundScan::finished, this, &ScanFolderWindow::onFinished);
    connect(btnBrowse, &QPushButton::clicked, this, &ScanFolderWindow::chooseFolder);
    connect(btnScan, &QPushButton::clicked, this, &ScanFolderWindow::startScan);
    connect(btnCancel, &QPushButton::clicked, this, &ScanFolderWindow::cancelScan);

    showScanning(false);
    retranslate();
}

ScanFolderWindow::~ScanFolderWindow() = default;

void ScanFolderWindow::retranslate() {
    setWindowTitle(Caption("FrmScanFolder.Caption", "Scan folders..."));
    lblFolder->setText(Caption("FrmScanFolder.lblFolder.Caption", "Select folder to scan:"));
    btnBrowse->setText(Caption("FrmScanFolder.btnBrowse.Caption", "Browse"));
    lblMask->setText(Caption("FrmScanFolder.lblMask.Caption", "Select file mask:"));
    cbxRecursive->setText(
        Caption("FrmScanFolder.cbxRecursive.Caption", "Also scan subfolders"));
    btnScan->setText(Caption("FrmScanFolder.btnScan.Caption", "Scan"));
    btnCancel->setText(Caption("FrmScanFolder.btnCancel.Caption", "Cancel"));
}

// The scan object is the only source for this answer; the window keeps no flag of its own that
// could disagree with it.
bool ScanFolderWindow::isScanning() const {
    return m_scan->isRunning();
}

void ScanFolderWindow::showEvent(QShowEvent* event) {
    // The language may have changed since the window was last open.
    retranslate();
    // An idle window drops the message of the last scan, while a running scan keeps its count on
    // show.
    if (!isScanning())
        lblProgress->clear();
    QDialog::showEvent(event);
}

// Locking the inputs keeps the shown folder and mask equal to those of the running scan.
void ScanFolderWindow::showScanning(bool scanning) {
    pbScanning->setVisible(scanning);
    btnCancel->setVisible(scanning);
    btnScan->setEnabled(!scanning);
    btnBrowse->setEnabled(!scanning);
    edFolder->setEnabled(!scanning);
    edMask->setEnabled(!scanning);
    cbxRecursive->setEnabled(!scanning);
}

void ScanFolderWindow::chooseFolder() {
    // The current text goes in as the starting value, and the edit changes only when the dialog
    // reports a choice.
    QString folder = edFolder->text();
    if (BrowseForFolder(Text(Msg::SelectFolder), this, folder))
        edFolder->setText(folder);
}

void ScanFolderWindow::startScan() {
    if (isScanning())
        return;
    // Blanks around the path are dropped, so a field holding only spaces counts as empty and just
    // gets the focus.
    const QString folder = edFolder->text().trimmed();
    if (folder.isEmpty()) {
        edFolder->setFocus();
        return;
    }
    FolderScanRequest request;
    request.patterns = ParseFileMask(edMask->text());
    request.recursive = cbxRecursive->isChecked();
    lblProgress->setText(
        AfterLabel(Caption("FrmScanFolder.lblProgress.Caption", "Files found:"), "0"));
    // The controls are locked and the flag is cleared before the start, so that onFinished has the
    // last word on both, however soon it comes.
    showScanning(true);
    m_closeWhenCancelled = false;
    m_scan->start({folder}, request);
}

// Only asks for the stop; the controls are released in onFinished.
void ScanFolderWindow::cancelScan() {
    m_scan->cancel();
}

// Escape and the close button both end up here. Returning without the base call leaves the dialog
// visible during a scan.
void ScanFolderWindow::reject() {
    if (isScanning()) {
        // The window goes once the worker has let go of the scan.
        m_closeWhenCancelled = true;
        m_scan->cancel();
        return;
    }
    QDialog::reject();
}

void ScanFolderWindow::onProgress(int foldersDone, int filesFound) {
    Q_UNUSED(foldersDone);
    // A progress message that arrives after the end must not overwrite the final text.
    if (isScanning())
        lblProgress->setText(AfterLabel(Caption("FrmScanFolder.lblProgress.Caption", "Files found:"),
                                        InterfaceLocale().toString(filesFound)));
}

void ScanFolderWindow::onFinished(const QStringList& files, bool cancelled, bool folderFound) {
    // Comes first because every outcome needs it, and because setFocus below has no effect on a
    // disabled edit.
    showScanning(false);
    if (m_closeWhenCancelled) {
        m_closeWhenCancelled = false;
        // The base version is called directly, since the reject of this class would test for a
        // running scan again. Files found before the close are dropped.
        QDialog::reject();
        return;
    }
    if (cancelled) {
        lblProgress->setText(Caption("FrmScanFolder.sCancelled", "Scan cancelled"));
        return;
    }
    if (!folderFound) {
        lblProgress->setText(Caption("FrmScanFolder.sFolderNotFound", "The folder does not exist"));
        edFolder->setFocus();
        return;
    }
    // Receivers get the list before the dialog closes. It may be empty when the folder exists but
    // nothing matched.
    emit filesFound(files);
    accept();
}
