// The main window's list comforts: the folder scan, dropped files and
// folders, the keys and the context menu of the rows, a file's details, and
// the notification when a run ends.

#include "gui/BackgroundScan.h"
#include "gui/DesktopNotification.h"
#include "gui/DesktopShell.h"
#include "gui/FileDetailsWindow.h"
#include "gui/MainWindow.h"
#include "texts/ProductInfo.h"
#include "gui/ScanFolderWindow.h"
#include "gui/SettingsWindow.h"
#include "engine/ffmpeg/AudioFiles.h"
#include "texts/LanguageLocale.h"
#include "texts/LanguageText.h"
#include "texts/Messages.h"
#include "platform/FolderScan.h"
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFrame>
#include <QKeyEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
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

void MainWindow::chooseFolderToAdd() {
    if (!btnAddFiles->isEnabled())
        return;
    ScanFolderWindow* window = scanFolderWindow();
    window->move(geometry().center() - window->rect().center());
    // Window-modal without a nested event loop: the scan reports back through
    // filesFound().
    window->open();
}

void MainWindow::addScannedFiles(const QStringList& files) {
    // A run that started while the scan was going on owns the list now.
    if (!btnAddFiles->isEnabled())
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
    if (btnAddFiles->isEnabled() && event->mimeData()->hasUrls() && !m_dropScan->isRunning())
        event->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
    if (btnAddFiles->isEnabled() && event->mimeData()->hasUrls() && !m_dropScan->isRunning())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    if (!btnAddFiles->isEnabled() || !event->mimeData()->hasUrls() || m_dropScan->isRunning())
        return;
    event->acceptProposedAction();
    addDroppedUrls(event->mimeData()->urls());
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Lv && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool opens = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                           key->key() == Qt::Key_Space;
        if (opens && key->modifiers() == Qt::NoModifier && Lv->currentIndex().isValid()) {
            showDetails(Lv->currentIndex().row());
            return true;
        }
    }
    if (watched == Lv->viewport()) {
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
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::removeSelectedRows() {
    if (btnRemove->isEnabled())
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
    addFiles->setEnabled(btnAddFiles->isEnabled());
    QAction* addFolder = menu->addAction(text("Form1.mnuAddFolder.Caption", "Add folder..."), this,
                                         &MainWindow::chooseFolderToAdd);
    addFolder->setObjectName("mnuAddFolder");
    addFolder->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    addFolder->setEnabled(btnAddFiles->isEnabled());
    QAction* remove = menu->addAction(text("Form1.mnuRemove.Caption", "Remove"), this,
                                      &MainWindow::removeSelection);
    remove->setObjectName("mnuRemove");
    remove->setShortcut(QKeySequence(Qt::Key_Delete));
    remove->setEnabled(btnRemove->isEnabled() && Lv->selectionModel()->hasSelection());
    menu->addSeparator();
    QAction* openFolder =
        menu->addAction(text("Form1.mnuOpenFolder.Caption", "Open containing folder"), this,
                        [this, row] { openContainingFolder(row); });
    openFolder->setObjectName("mnuOpenFolder");
    openFolder->setEnabled(onRow);
    QAction* details = menu->addAction(text("Form1.mnuDetails.Caption", "Show details"), this,
                                       [this, row] { showDetails(row); });
    details->setObjectName("mnuDetails");
    details->setEnabled(onRow);
    return menu;
}

void MainWindow::showListMenu(const QPoint& pos) {
    const QModelIndex index = Lv->indexAt(pos);
    // The menu acts on the row under the pointer, as the selection shows it.
    if (index.isValid() && !Lv->selectionModel()->isRowSelected(index.row(), QModelIndex()))
        Lv->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect |
                                                QItemSelectionModel::Rows);
    QMenu* menu = makeListMenu(index.isValid() ? index.row() : -1);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(Lv->viewport()->mapToGlobal(pos));
}

void MainWindow::openContainingFolder(int row) {
    if (row >= 0 && row < m_model->rowCount())
        OpenFolder(m_model->folder(row));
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

void MainWindow::notifyRunEnded(int completed, int failed) {
    // Someone watching the window sees the outcome there.
    if (isActiveWindow() || !m_notify)
        return;
    const QLocale locale = InterfaceLocale();
    QString body = AfterLabel(Text(Msg::RunCompletedLabel), locale.toString(completed));
    if (failed > 0)
        body += '\n' + AfterLabel(Text(Msg::RunFailedLabel), locale.toString(failed));
    m_notify(Text(Msg::RunEnded), body);
}
