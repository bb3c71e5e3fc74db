/*
 * Takes a folder, a file mask and a choice about subfolders, scans in the background and hands the
 * files on through filesFound. startScan() locks the fields and starts m_scan, whose progress
 * signal updates the count and whose finished signal leads to onFinished(), where the outcome is
 * sorted out. Closing during a scan only requests the cancellation and sets m_closeWhenCancelled;
 * onFinished() then closes the window. When some paths could not be read, the window stays open
 * and offers their list.
 */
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

    folderLabel = new QLabel(this);
    folderLabel->setObjectName("lblFolder");
    folderEdit = new QLineEdit(this);
    folderEdit->setObjectName("edFolder");
    browseButton = new QPushButton(this);
    browseButton->setObjectName("btnBrowse");
    maskLabel = new QLabel(this);
    maskLabel->setObjectName("lblMask");
    // Every kind of file the conversion reads.
    QStringList patterns;
    // The patterns are joined with semicolons into one editable mask: wav and mp3 would give
    // "*.wav;*.mp3".
    for (const QString& extension : InputExtensions())
        patterns << "*." + extension;
    maskEdit = new QLineEdit(patterns.join(';'), this);
    // A line edit keeps its cursor at the end of its text and would show the tail of a long mask;
    // this brings the beginning into view.
    maskEdit->setCursorPosition(0);
    maskEdit->setObjectName("edMask");
    recursiveBox = new QCheckBox(this);
    recursiveBox->setObjectName("cbxRecursive");
    recursiveBox->setChecked(true);
    scanButton = new QPushButton(this);
    scanButton->setObjectName("btnScan");
    scanButton->setDefault(true);
    scanProgressBar = new QProgressBar(this);
    scanProgressBar->setObjectName("pbScanning");
    scanProgressBar->setRange(0, 0); // busy: the number of files is not known beforehand
    scanProgressBar->setTextVisible(false);
    progressLabel = new QLabel(this);
    progressLabel->setObjectName("lblProgress");
    cancelButton = new QPushButton(this);
    cancelButton->setObjectName("btnCancel");
    detailsButton = new QPushButton(this);
    detailsButton->setObjectName("btnDetails");

    // The design's places at its size (539 x 239); longer captions and
    // larger fonts widen the buttons and the window.
    folderEdit->setMinimumWidth(420);
    maskEdit->setMinimumWidth(200);
    scanProgressBar->setFixedHeight(16);
    // Shown only while scanning, without the window changing its size.
    for (QWidget* w :
         {static_cast<QWidget*>(scanProgressBar), static_cast<QWidget*>(cancelButton)}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }
    auto* folderRow = new QHBoxLayout;
    folderRow->setSpacing(8);
    folderRow->addWidget(folderEdit, 1);
    folderRow->addWidget(browseButton);
    auto* maskRow = new QHBoxLayout;
    maskRow->addWidget(maskEdit, 1);
    maskRow->addSpacing(88);
    auto* bottomRow = new QHBoxLayout;
    bottomRow->setSpacing(8);
    bottomRow->addWidget(progressLabel, 1);
    bottomRow->addWidget(cancelButton);
    bottomRow->addWidget(detailsButton); // never shown with Cancel
    bottomRow->addWidget(scanButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 15, 17);
    layout->setSpacing(4);
    layout->addWidget(folderLabel);
    layout->addLayout(folderRow);
    layout->addSpacing(12);
    layout->addWidget(maskLabel);
    layout->addLayout(maskRow);
    layout->addSpacing(12);
    layout->addWidget(recursiveBox);
    layout->addSpacing(12);
    layout->addWidget(scanProgressBar);
    layout->addSpacing(14);
    layout->addLayout(bottomRow);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    resize(539, 239);

    m_scan = new BackgroundScan(this);
    connect(m_scan, &BackgroundScan::progress, this, &ScanFolderWindow::onProgress);
    connect(m_scan, &BackgroundScan::finished, this, &ScanFolderWindow::onFinished);
    connect(browseButton, &QPushButton::clicked, this, &ScanFolderWindow::chooseFolder);
    connect(scanButton, &QPushButton::clicked, this, &ScanFolderWindow::startScan);
    connect(cancelButton, &QPushButton::clicked, this, &ScanFolderWindow::cancelScan);
    connect(detailsButton, &QPushButton::clicked, this, &ScanFolderWindow::showSkipped);

    // Puts the widgets in their idle state. Details is not touched by this; showEvent() hides it
    // before the window first appears.
    showScanning(false);
    retranslate();
}

ScanFolderWindow::~ScanFolderWindow() = default;

void ScanFolderWindow::retranslate() {
    setWindowTitle(Caption("FrmScanFolder.Caption", "Scan folders..."));
    folderLabel->setText(Caption("FrmScanFolder.lblFolder.Caption", "Select folder to scan:"));
    browseButton->setText(Caption("FrmScanFolder.btnBrowse.Caption", "Browse"));
    maskLabel->setText(Caption("FrmScanFolder.lblMask.Caption", "Select file mask:"));
    recursiveBox->setText(Caption("FrmScanFolder.cbxRecursive.Caption", "Also scan subfolders"));
    scanButton->setText(Caption("FrmScanFolder.btnScan.Caption", "Scan"));
    cancelButton->setText(Caption("FrmScanFolder.btnCancel.Caption", "Cancel"));
    detailsButton->setText(Caption("FrmScanFolder.btnDetails.Caption", "Details..."));
    // The width depends on the caption, so the buttons are fitted after their texts are set.
    for (QPushButton* button : {browseButton, scanButton, cancelButton, detailsButton})
        FitButtonToText(button, QSize(80, 26));
    // Screen readers name each field by its caption, and the bar by the window.
    folderLabel->setBuddy(folderEdit);
    maskLabel->setBuddy(maskEdit);
    // Read back from the labels, so these lines have to follow the setText() calls above.
    folderEdit->setAccessibleName(WithoutMnemonic(folderLabel->text()));
    maskEdit->setAccessibleName(WithoutMnemonic(maskLabel->text()));
    scanProgressBar->setAccessibleName(windowTitle());
}

bool ScanFolderWindow::isScanning() const {
    return m_scan->isRunning();
}

void ScanFolderWindow::showEvent(QShowEvent* event) {
    // The language may have changed since the window was last open.
    retranslate();
    // The last scan's message and its Details button do not carry over to a new opening. While a
    // scan runs its count is left alone.
    if (!isScanning()) {
        progressLabel->clear();
        detailsButton->hide();
    }
    QDialog::showEvent(event);
}

// Switches the widgets between scanning and idle. Details is only hidden here, never shown:
// whether there is anything to list is known in onFinished().
void ScanFolderWindow::showScanning(bool scanning) {
    scanProgressBar->setVisible(scanning);
    cancelButton->setVisible(scanning);
    if (scanning)
        detailsButton->hide();
    scanButton->setEnabled(!scanning);
    browseButton->setEnabled(!scanning);
    folderEdit->setEnabled(!scanning);
    maskEdit->setEnabled(!scanning);
    recursiveBox->setEnabled(!scanning);
}

void ScanFolderWindow::chooseFolder() {
    // The variable carries the field's text in and the chosen folder out. When the call gives
    // false the field keeps what it had.
    QString folder = folderEdit->text();
    if (BrowseForFolder(Text(Msg::SelectFolder), this, folder))
        folderEdit->setText(folder);
}

void ScanFolderWindow::startScan() {
    // A second start is ignored, so the running scan keeps its request and its count.
    if (isScanning())
        return;
    // Blanks alone count as no folder: the cursor goes back to the field and nothing starts.
    const QString folder = folderEdit->text().trimmed();
    if (folder.isEmpty()) {
        folderEdit->setFocus();
        return;
    }
    FolderScanRequest request;
    request.patterns = ParseFileMask(maskEdit->text());
    request.recursive = recursiveBox->isChecked();
    // Shows a count of 0 at once, in place of the message left by an earlier scan.
    progressLabel->setText(
        AfterLabel(Caption("FrmScanFolder.lblProgress.Caption", "Files found:"), "0"));
    showScanning(true);
    m_closeWhenCancelled = false;
    // Comes last, so that even a scan that ends at once finds the widgets and the flag prepared,
    // and onFinished() has the last word on them.
    m_scan->start({folder}, request);
}

// This is only a request. The fields stay locked and the bar stays visible until onFinished()
// runs.
void ScanFolderWindow::cancelScan() {
    m_scan->cancel();
}

// Escape and the title bar's close come here too. During a scan the window stays open, and the
// flag tells onFinished() to close it.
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
    // A report that comes in after the end must not write over the outcome shown in the same
    // label.
    if (isScanning())
        progressLabel->setText(
            AfterLabel(Caption("FrmScanFolder.lblProgress.Caption", "Files found:"),
                       InterfaceLocale().toString(filesFound)));
}

// The order of the checks matters: a requested close comes first, then a cancellation, then a
// missing folder, and only a scan that passes all three hands its files on.
void ScanFolderWindow::onFinished(const QStringList& files, bool cancelled, bool folderFound) {
    showScanning(false);
    // Checked before the result is looked at, so the files are dropped even if the scan completed
    // just before the cancellation reached it.
    if (m_closeWhenCancelled) {
        m_closeWhenCancelled = false;
        // The base version closes directly; the override would first ask isScanning() again.
        QDialog::reject();
        return;
    }
    if (cancelled) {
        progressLabel->setText(Caption("FrmScanFolder.sCancelled", "Scan cancelled"));
        return;
    }
    if (!folderFound) {
        progressLabel->setText(
            Caption("FrmScanFolder.sFolderNotFound", "The folder does not exist"));
        folderEdit->setFocus();
        return;
    }
    // Sent before the skipped paths are looked at, so unreadable folders do not hold back the
    // files that were found. An empty list is sent as well when nothing matched the mask.
    emit filesFound(files);
    // With nothing skipped the window closes as accepted. Otherwise it stays idle, and another
    // scan can be started from it.
    const SkippedPaths& skipped = m_scan->skipped();
    if (skipped.isEmpty()) {
        accept();
        return;
    }
    // The found files are in; the window stays to say what is not.
    m_skippedLines = SkippedPathLines(skipped);
    progressLabel->setText(skippedCountText());
    detailsButton->show();
}

// The count goes in twice: to Text() along with the message, and as digits written the way the
// interface language does. The label and the list dialog share this wording.
QString ScanFolderWindow::skippedCountText() const {
    const int count = m_scan->skipped().count();
    return Text(Msg::Unreadable, count).arg(InterfaceLocale().toString(count));
}

// Shows the lines kept by onFinished() in a dialog built anew for each press.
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
    // One line of text stays one line on screen, and a long path is scrolled sideways instead of
    // being broken.
    list->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog->resize(640, 320);
    // open() returns at once and blocks only this window, so the dialog has to live on the heap
    // and delete itself when closed.
    dialog->open();
}
