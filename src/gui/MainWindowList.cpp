// The main window's list: adding (the file dialog, the folder scan, dropped
// files and folders, paths from outside), removing, the keys and the context
// menu of the rows, and a file's details.

#include "gui/BackgroundScan.h"
#include "gui/DesktopShell.h"
#include "gui/FileDetailsWindow.h"
#include "gui/MainWindow.h"
#include "gui/PreviewWindow.h"
#include "gui/ScanFolderWindow.h"
#include "engine/ffmpeg/AudioFiles.h"
#include "engine/run/RowStatus.h"
#include "engine/tags/LosslessUndo.h"
#include "texts/LanguageLocale.h"
#include "texts/LanguageText.h"
#include "texts/Messages.h"
#include "texts/SkippedPathLines.h"
#include "platform/FolderScan.h"
#include "platform/Folders.h"
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>

ScanFolderWindow* MainWindow::scanFolderWindow() {
    if (!m_scanFolder) {
        m_scanFolder = new ScanFolderWindow(this);
        connect(m_scanFolder, &ScanFolderWindow::filesFound, this, &MainWindow::addScannedFiles);
    }
    return m_scanFolder;
}

FileDetailsWindow* MainWindow::detailsWindow() {
    if (!m_details)
        m_details = new FileDetailsWindow(this);
    return m_details;
}

PreviewWindow* MainWindow::previewWindow() {
    if (!m_preview)
        m_preview = new PreviewWindow(this);
    return m_preview;
}

void MainWindow::chooseFolderToAdd() {
    if (!addFilesButton->isEnabled())
        return;
    ScanFolderWindow* window = scanFolderWindow();
    window->move(geometry().center() - window->rect().center());
    // Window-modal without a nested event loop: the scan reports back through
    // filesFound().
    window->open();
}

void MainWindow::addScannedFiles(const QStringList& files) {
    // A run that started while the scan was going on owns the list now.
    if (!addFilesButton->isEnabled())
        return;
    m_model->addFiles(files);
    setListButtonsByRowCount();
}

void MainWindow::addDroppedUrls(const QList<QUrl>& urls) {
    QStringList paths;
    for (const QUrl& url : urls) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    addPaths(paths);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (addFilesButton->isEnabled() && event->mimeData()->hasUrls() && !m_dropScan->isRunning()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
    if (addFilesButton->isEnabled() && event->mimeData()->hasUrls() && !m_dropScan->isRunning()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
}

void MainWindow::dropEvent(QDropEvent* event) {
    if (!addFilesButton->isEnabled() || !event->mimeData()->hasUrls() || m_dropScan->isRunning())
        return;
    // Only ever a copy: a source that offers Move would delete the originals.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    addDroppedUrls(event->mimeData()->urls());
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == fileTable && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool opens = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                           key->key() == Qt::Key_Space;
        if (opens && key->modifiers() == Qt::NoModifier && fileTable->currentIndex().isValid()) {
            showDetails(fileTable->currentIndex().row());
            return true;
        }
        // The row menu from the keyboard, under the current row.
        const bool menuKey = key->key() == Qt::Key_Menu ||
                             (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier);
        if (menuKey) {
            const QModelIndex current = fileTable->currentIndex();
            const QRect cell = fileTable->visualRect(current);
            showListMenu(current.isValid() ? cell.bottomLeft() : QPoint(0, 0));
            return true;
        }
        // Home and End go to the first and last file: in a list of rows,
        // not to the first and last column of the row.
        const bool ends = key->key() == Qt::Key_Home || key->key() == Qt::Key_End;
        if (ends && !(key->modifiers() & Qt::ControlModifier) && m_model->rowCount() > 0) {
            if (key->modifiers() & Qt::ShiftModifier) {
                // The view extends the selection as for Ctrl+Shift+Home.
                QKeyEvent whole(key->type(), key->key(), key->modifiers() | Qt::ControlModifier);
                QCoreApplication::sendEvent(fileTable, &whole);
            } else {
                const int row = key->key() == Qt::Key_Home ? 0 : m_model->rowCount() - 1;
                fileTable->setCurrentIndex(
                    m_model->index(row, qMax(0, fileTable->currentIndex().column())));
            }
            return true;
        }
    }
    if (watched == fileTable->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
            dragEnterEvent(static_cast<QDragEnterEvent*>(event));
            return true;
        case QEvent::DragMove:
            dragMoveEvent(static_cast<QDragMoveEvent*>(event));
            return true;
        case QEvent::Drop:
            dropEvent(static_cast<QDropEvent*>(event));
            return true;
        case QEvent::Resize:
            // The status column has what the others leave: a narrower list
            // may leave it too little.
            fitStatusColumn();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::removeSelectedRows() {
    if (removeButton->isEnabled())
        removeSelection();
}

QMenu* MainWindow::makeListMenu(int row) {
    const auto text = [](const char* key, const char* fallback) {
        return TranslatedText(QString::fromLatin1(key), QString::fromLatin1(fallback));
    };
    const bool onRow = row >= 0 && row < m_model->rowCount();
    auto* menu = new QMenu(this);
    QAction* addFiles = menu->addAction(text("Form1.mnuAddFiles.Caption", "Add files..."), this,
                                        &MainWindow::chooseFilesToAdd);
    addFiles->setObjectName("mnuAddFiles");
    addFiles->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    addFiles->setEnabled(addFilesButton->isEnabled());
    QAction* addFolder = menu->addAction(text("Form1.mnuAddFolder.Caption", "Add folder..."), this,
                                         &MainWindow::chooseFolderToAdd);
    addFolder->setObjectName("mnuAddFolder");
    addFolder->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    addFolder->setEnabled(addFilesButton->isEnabled());
    QAction* remove = menu->addAction(text("Form1.mnuRemove.Caption", "Remove"), this,
                                      &MainWindow::removeSelection);
    remove->setObjectName("mnuRemove");
    remove->setShortcut(QKeySequence(Qt::Key_Delete));
    remove->setEnabled(removeButton->isEnabled() && fileTable->selectionModel()->hasSelection());
    menu->addSeparator();
    QAction* again = menu->addAction(text("Form1.mnuConvertAgain.Caption", "Convert again"), this,
                                     &MainWindow::convertSelectedAgain);
    again->setObjectName("mnuConvertAgain");
    bool anyFinished = false;
    for (const QModelIndex& index : fileTable->selectionModel()->selectedRows())
        anyFinished = anyFinished || m_model->status(index.row()).isCompleted();
    again->setEnabled(addFilesButton->isEnabled() && anyFinished);
    QAction* openFolder =
        menu->addAction(text("Form1.mnuOpenFolder.Caption", "Open containing folder"), this,
                        [this, row] { openContainingFolder(row); });
    openFolder->setObjectName("mnuOpenFolder");
    openFolder->setEnabled(onRow);
    QAction* details = menu->addAction(text("Form1.mnuDetails.Caption", "Show details"), this,
                                       [this, row] { showDetails(row); });
    details->setObjectName("mnuDetails");
    details->setEnabled(onRow);
    QAction* preview = menu->addAction(text("Form1.mnuPreview.Caption", "Preview"), this,
                                       [this, row] { previewRow(row); });
    preview->setObjectName("mnuPreview");
    preview->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    preview->setEnabled(canPreview(row));
    // Offered on an MP3 that records a lossless change it can take back.
    QAction* undo = menu->addAction(text("Form1.mnuUndoLossless.Caption", "Undo lossless boost"),
                                    this, [this, row] { undoLosslessBoost(row); });
    undo->setObjectName("mnuUndoLossless");
    undo->setEnabled(onRow && !m_runGoing &&
                     m_model->caption(row).endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive) &&
                     StepsToUndo(m_model->folder(row) + m_model->caption(row)).has_value());
    return menu;
}

void MainWindow::showListMenu(const QPoint& pos) {
    const QModelIndex index = fileTable->indexAt(pos);
    // The menu acts on the row under the pointer, as the selection shows it.
    if (index.isValid() && !fileTable->selectionModel()->isRowSelected(index.row(), QModelIndex()))
        fileTable->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect |
                                                       QItemSelectionModel::Rows);
    QMenu* menu = makeListMenu(index.isValid() ? index.row() : -1);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(fileTable->viewport()->mapToGlobal(pos));
}

void MainWindow::convertSelectedAgain() {
    if (!addFilesButton->isEnabled())
        return; // a run owns the rows
    for (const QModelIndex& index : fileTable->selectionModel()->selectedRows()) {
        if (m_model->status(index.row()).isCompleted())
            m_model->setStatus(index.row(), RowStatus::ready());
    }
}

void MainWindow::openContainingFolder(int row) {
    if (row >= 0 && row < m_model->rowCount())
        OpenFolder(m_model->folder(row), this);
}

void MainWindow::undoLosslessBoost(int row) {
    if (row < 0 || row >= m_model->rowCount() || m_runGoing)
        return;
    // Milliseconds: the frames' gains and the tags only, no encoder.
    const QString path = m_model->folder(row) + m_model->caption(row);
    QString why;
    const bool undone = UndoLosslessInPlace(path, &why);
    m_model->setStatus(row, undone ? RowStatus::completedLosslessUndone()
                                   : RowStatus::failed(RowStatus::Failure::CannotConvert));
    m_model->setLog(row, undone ? QStringLiteral("Lossless MP3 level change taken back: %1\n").arg(path)
                                : why + QLatin1Char('\n'));
}

void MainWindow::showDetails(int row) {
    if (row < 0 || row >= m_model->rowCount())
        return;
    FileDetailsWindow* window = detailsWindow();
    window->showRow(*m_model, row);
    window->show();
    window->raise();
    window->activateWindow();
}

bool MainWindow::canPreview(int row) const {
    // The passage is found in the measurement made when the file was listed.
    // In album mode the album's gain needs all of its tracks measured.
    return row >= 0 && row < m_model->rowCount() && m_model->measurement(row).has_value() &&
           (!m_settings.current().albumLevels() || m_model->albumLevel(row).has_value());
}

void MainWindow::previewRow(int row) {
    if (!canPreview(row))
        return;
    const std::optional<SourceMeasurement> measured = m_model->measurement(row);
    PreviewWindow* window = previewWindow();
    // The options Start would take now.
    window->preview(m_settings.current(), m_model->folder(row) + m_model->caption(row), *measured,
                    m_model->albumLevel(row));
    window->show();
    window->raise();
    window->activateWindow();
}

void MainWindow::addKeysAndDrops() {
    // Keyboard: each key does what its button does, and only when that
    // button could be pressed.
    auto* addFiles = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), this);
    connect(addFiles, &QShortcut::activated, this, [this] {
        if (addFilesButton->isEnabled())
            chooseFilesToAdd();
    });
    auto* addFolder = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), this);
    connect(addFolder, &QShortcut::activated, this, &MainWindow::chooseFolderToAdd);
    auto* preview = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), fileTable);
    preview->setContext(Qt::WidgetWithChildrenShortcut);
    connect(preview, &QShortcut::activated, this,
            [this] { previewRow(fileTable->currentIndex().row()); });
    auto* remove = new QShortcut(QKeySequence(Qt::Key_Delete), fileTable);
    remove->setContext(Qt::WidgetWithChildrenShortcut);
    connect(remove, &QShortcut::activated, this, &MainWindow::removeSelectedRows);
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* start = new QShortcut(keys, this);
        connect(start, &QShortcut::activated, this, [this] {
            if (startButton->isEnabled())
                startConverting();
        });
    }
    // Escape stops the run; the window stays open.
    auto* stop = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(stop, &QShortcut::activated, this, [this] {
        if (stopButton->isEnabled())
            stopConverting();
    });

    fileTable->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(fileTable, &QWidget::customContextMenuRequested, this, &MainWindow::showListMenu);
    connect(fileTable, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { showDetails(index.row()); });
    // Enter and Space on a row open its details, as a double click does.
    fileTable->installEventFilter(this);

    // Drops land on the window and on the list, which has a drop handling of
    // its own that knows nothing about files.
    setAcceptDrops(true);
    fileTable->viewport()->setAcceptDrops(true);
    fileTable->viewport()->installEventFilter(this);
    m_dropScan = new BackgroundScan(this);
    connect(m_dropScan, &BackgroundScan::finished, this,
            [this](const QStringList& files, bool cancelled, bool) {
                if (!cancelled)
                    addScannedFiles(files);
                m_heldBackJoining = false;
                reportSkippedPaths(m_dropScan->skipped());
                addWaitingPaths();
            });
}

QStringList MainWindow::ChooseAudioFiles(QWidget* owner, const QString& folder) {
    // Qt's own dialog: it matches the filter's extensions in any letter case,
    // so SONG.MP3 is offered as well as song.mp3.
    QFileDialog dialog(owner);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // Qt reads the patterns from the brackets; the list shows only the
    // language's name for them, as the one filter needs no more.
    dialog.setNameFilter(Text(Msg::AudioFilesFilter) + " (" + AudioFileDialogFilter() + ")");
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

void MainWindow::setListButtonsByRowCount() {
    // During a run (also while it stops) rows must keep their places: a
    // removed row would shift a later status onto the wrong file.
    if (m_run && m_run->isRunning())
        return;
    const bool any = m_model->rowCount() > 0;
    removeButton->setEnabled(any);
    clearButton->setEnabled(any);
    // Nothing to convert: Start waits for files rather than refusing.
    startButton->setEnabled(any);
}

void MainWindow::chooseFilesToAdd() {
    // The folder of the last choice, kept across restarts; one since removed
    // (or none yet) gives way to the music folder.
    const QString last = m_settings.current().lastAddFolder;
    const QString folder = !last.isEmpty() && QFileInfo(last).isDir() ? last : GetMusicFolder();
    const QStringList chosen = m_chooseFiles(this, folder);
    // Best effort: a store that refuses the folder only costs the next
    // dialog its starting place.
    if (!chosen.isEmpty())
        (void)m_settings.setText(OptionEntries::LastAddFolder,
                                 QFileInfo(chosen.first()).absolutePath());
    m_model->addFiles(chosen);
    setListButtonsByRowCount();
}

void MainWindow::removeSelection() {
    QList<int> rows;
    for (const QModelIndex& index : fileTable->selectionModel()->selectedRows())
        rows.append(index.row());
    m_model->removeRows(rows);
    setListButtonsByRowCount();
}

void MainWindow::clearList() {
    m_model->clear();
    setListButtonsByRowCount();
}

void MainWindow::addPaths(const QStringList& paths) {
    // While a run owns the list or a scan is adding, the files wait their turn.
    if (!addFilesButton->isEnabled() || m_dropScan->isRunning()) {
        m_waitingPaths << paths;
        // A run may take an hour: files handed over meanwhile (a second start,
        // the file manager's "Open with") are said to wait, not lost. Rows
        // are not added during a run: its rows are chosen at Start, and a
        // row that joins unconverted would read as forgotten.
        if (!addFilesButton->isEnabled())
            showWaitingPaths();
        return;
    }
    if (paths.isEmpty())
        return;
    FolderScanRequest folders;
    folders.patterns = PatternsForExtensions(InputExtensions());
    folders.recursive = true;
    m_dropScan->start(paths, folders, [](const QString& path) { return IsAudioFileName(path); });
}

void MainWindow::reportSkippedPaths(const SkippedPaths& skipped) {
    if (skipped.isEmpty())
        return;
    const QString count =
        Text(Msg::Unreadable, skipped.count()).arg(InterfaceLocale().toString(skipped.count()));
    // On the line under the bar, as a run's outcome is: no box to dismiss
    // for a stray file in a drop; the paths and reasons in its tooltip.
    runSummaryLabel->setText(count.toHtmlEscaped());
    runSummaryLabel->setToolTip(SkippedPathLines(skipped).join('\n'));
    runSummaryLabel->show();
}

void MainWindow::showWaitingPaths() {
    if (m_waitingPaths.isEmpty())
        return;
    runSummaryLabel->setText(Text(Msg::WaitingToAdd, m_waitingPaths.size())
                                 .arg(InterfaceLocale().toString(m_waitingPaths.size()))
                                 .toHtmlEscaped());
    runSummaryLabel->setToolTip(m_waitingPaths.join('\n'));
    runSummaryLabel->show();
}

void MainWindow::addWaitingPaths() {
    if (m_waitingPaths.isEmpty() || !addFilesButton->isEnabled() || m_dropScan->isRunning())
        return;
    // The files held back during a run join the list, but the run's outcome
    // stays on the line under the bar: the user did not change the list.
    m_heldBackJoining = true;
    addPaths(std::exchange(m_waitingPaths, {}));
}
