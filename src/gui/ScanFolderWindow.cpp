#include "gui/ScanFolderWindow.h"

#include "engine/ffmpeg/AudioFiles.h"

#include "gui/BackgroundScan.h"
#include "gui/ButtonSize.h"
#include "gui/DesktopShell.h"
#include "texts/SkippedPathLines.h"
#include "texts/LanguageLocale.h"
#include "texts/LanguageText.h"
#include "texts/Messages.h"
#include "platform/FolderScan.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString Caption(const char* key, const char* fallback) {
    return TranslatedText(QString::fromLatin1(key), QString::fromLatin1(fallback));
}

} // namespace

ScanFolderWindow::ScanFolderWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint) {
    setObjectName("FrmScanFolder");

    lblFolder = new QLabel(this);
    lblFolder->setObjectName("lblFolder");
    edFolder = new QLineEdit(this);
    edFolder->setObjectName("edFolder");
    btnBrowse = new QPushButton(this);
    btnBrowse->setObjectName("btnBrowse");
    lblMask = new QLabel(this);
    lblMask->setObjectName("lblMask");
    // Every kind of file the conversion reads.
    QStringList patterns;
    for (const QString& extension : InputExtensions())
        patterns << "*." + extension;
    edMask = new QLineEdit(patterns.join(';'), this);
    edMask->setCursorPosition(0);
    edMask->setObjectName("edMask");
    cbxRecursive = new QCheckBox(this);
    cbxRecursive->setObjectName("cbxRecursive");
    cbxRecursive->setChecked(true);
    btnScan = new QPushButton(this);
    btnScan->setObjectName("btnScan");
    btnScan->setDefault(true);
    pbScanning = new QProgressBar(this);
    pbScanning->setObjectName("pbScanning");
    pbScanning->setRange(0, 0); // busy: the number of files is not known beforehand
    pbScanning->setTextVisible(false);
    lblProgress = new QLabel(this);
    lblProgress->setObjectName("lblProgress");
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName("btnCancel");
    btnDetails = new QPushButton(this);
    btnDetails->setObjectName("btnDetails");

    // The design's places at its size (539 x 239); longer captions and
    // larger fonts widen the buttons and the window.
    edFolder->setMinimumWidth(420);
    edMask->setMinimumWidth(200);
    pbScanning->setFixedHeight(16);
    // Shown only while scanning, without the window changing its size.
    for (QWidget* w : {static_cast<QWidget*>(pbScanning), static_cast<QWidget*>(btnCancel)}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }
    auto* folderRow = new QHBoxLayout;
    folderRow->setSpacing(8);
    folderRow->addWidget(edFolder, 1);
    folderRow->addWidget(btnBrowse);
    auto* maskRow = new QHBoxLayout;
    maskRow->addWidget(edMask, 1);
    maskRow->addSpacing(88);
    auto* bottomRow = new QHBoxLayout;
    bottomRow->setSpacing(8);
    bottomRow->addWidget(lblProgress, 1);
    bottomRow->addWidget(btnCancel);
    bottomRow->addWidget(btnDetails); // never shown with Cancel
    bottomRow->addWidget(btnScan);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 15, 17);
    layout->setSpacing(4);
    layout->addWidget(lblFolder);
    layout->addLayout(folderRow);
    layout->addSpacing(12);
    layout->addWidget(lblMask);
    layout->addLayout(maskRow);
    layout->addSpacing(12);
    layout->addWidget(cbxRecursive);
    layout->addSpacing(12);
    layout->addWidget(pbScanning);
    layout->addSpacing(14);
    layout->addLayout(bottomRow);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    resize(539, 239);

    m_scan = new BackgroundScan(this);
    connect(m_scan, &BackgroundScan::progress, this, &ScanFolderWindow::onProgress);
    connect(m_scan, &BackgroundScan::finished, this, &ScanFolderWindow::onFinished);
    connect(btnBrowse, &QPushButton::clicked, this, &ScanFolderWindow::chooseFolder);
    connect(btnScan, &QPushButton::clicked, this, &ScanFolderWindow::startScan);
    connect(btnCancel, &QPushButton::clicked, this, &ScanFolderWindow::cancelScan);
    connect(btnDetails, &QPushButton::clicked, this, &ScanFolderWindow::showSkipped);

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
    btnDetails->setText(Caption("FrmScanFolder.btnDetails.Caption", "Details..."));
    for (QPushButton* button : {btnBrowse, btnScan, btnCancel, btnDetails})
        FitButtonToText(button, QSize(80, 26));
}

bool ScanFolderWindow::isScanning() const {
    return m_scan->isRunning();
}

void ScanFolderWindow::showEvent(QShowEvent* event) {
    // The language may have changed since the window was last open.
    retranslate();
    if (!isScanning()) {
        lblProgress->clear();
        btnDetails->hide();
    }
    QDialog::showEvent(event);
}

void ScanFolderWindow::showScanning(bool scanning) {
    pbScanning->setVisible(scanning);
    btnCancel->setVisible(scanning);
    if (scanning)
        btnDetails->hide();
    btnScan->setEnabled(!scanning);
    btnBrowse->setEnabled(!scanning);
    edFolder->setEnabled(!scanning);
    edMask->setEnabled(!scanning);
    cbxRecursive->setEnabled(!scanning);
}

void ScanFolderWindow::chooseFolder() {
    QString folder = edFolder->text();
    if (BrowseForFolder(Text(Msg::SelectFolder), this, folder))
        edFolder->setText(folder);
}

void ScanFolderWindow::startScan() {
    if (isScanning())
        return;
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
    showScanning(true);
    m_closeWhenCancelled = false;
    m_scan->start({folder}, request);
}

void ScanFolderWindow::cancelScan() {
    m_scan->cancel();
}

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
    if (isScanning())
        lblProgress->setText(AfterLabel(Caption("FrmScanFolder.lblProgress.Caption", "Files found:"),
                                        InterfaceLocale().toString(filesFound)));
}

void ScanFolderWindow::onFinished(const QStringList& files, bool cancelled, bool folderFound) {
    showScanning(false);
    if (m_closeWhenCancelled) {
        m_closeWhenCancelled = false;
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
    emit filesFound(files);
    const SkippedPaths& skipped = m_scan->skipped();
    if (skipped.isEmpty()) {
        accept();
        return;
    }
    // The found files are in; the window stays to say what is not.
    m_skippedLines = SkippedPathLines(skipped);
    lblProgress->setText(skippedCountText());
    btnDetails->show();
}

QString ScanFolderWindow::skippedCountText() const {
    return Caption("FrmScanFolder.sUnreadable", "%1 files or folders could not be read")
        .arg(m_scan->skipped().count());
}

void ScanFolderWindow::showSkipped() {
    auto* dialog = new QDialog(this);
    dialog->setObjectName("FrmSkipped");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(windowTitle());
    auto* layout = new QVBoxLayout(dialog);
    auto* count = new QLabel(skippedCountText(), dialog);
    count->setObjectName("lblSkipped");
    layout->addWidget(count);
    auto* list = new QPlainTextEdit(m_skippedLines.join(QLatin1Char('\n')), dialog);
    list->setObjectName("memSkipped");
    list->setReadOnly(true);
    list->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog->resize(640, 320);
    dialog->open();
}
