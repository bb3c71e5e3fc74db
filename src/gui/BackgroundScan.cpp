#include "gui/BackgroundScan.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <atomic>

struct BackgroundScan::State {
    std::atomic<bool> cancel{false};
    QStringList files;
    SkippedPaths skipped;
    bool anyFolderFound = false;
};

BackgroundScan::BackgroundScan(QObject* parent) : QObject(parent) {}

BackgroundScan::~BackgroundScan() {
    if (!m_thread)
        return;
    m_state->cancel = true;
    m_thread->wait();
    delete m_thread;
}

bool BackgroundScan::start(const QStringList& sources, const FolderScanRequest& folders,
                           FileFilter acceptFile) {
    if (m_thread)
        return false;
    auto state = std::make_shared<State>();
    m_state = state;
    // The worker touches only the state and emits progress; `this` outlives
    // it because the destructor waits for the thread.
    m_thread = QThread::create([this, state, sources, folders, acceptFile] {
        int foldersBefore = 0;
        for (const QString& source : sources) {
            if (state->cancel)
                break;
            const QFileInfo info(source);
            if (info.isDir()) {
                FolderScanRequest request = folders;
                request.root = source;
                const int filesBefore = int(state->files.size());
                const FolderScanResult result =
                    ScanFolder(request, [&](int foldersDone, int filesFound) {
                        emit progress(foldersBefore + foldersDone, filesBefore + filesFound);
                        return !state->cancel;
                    });
                state->files += result.files;
                state->skipped.append(result.skipped);
                state->anyFolderFound = state->anyFolderFound || result.rootFound;
                foldersBefore += result.foldersDone;
                if (result.cancelled)
                    break;
            } else if (acceptFile && info.isFile() && acceptFile(source)) {
                state->files.append(source);
            } else if (acceptFile) {
                // Named on its own and left out (gone, or no audio file):
                // the user is told, never left to wonder.
                state->skipped.add(QFile::encodeName(source), SkipReason::Unreadable);
            }
        }
    });
    connect(m_thread, &QThread::finished, this, &BackgroundScan::onThreadFinished,
            Qt::QueuedConnection);
    m_thread->start();
    return true;
}

void BackgroundScan::cancel() {
    if (m_state)
        m_state->cancel = true;
}

void BackgroundScan::onThreadFinished() {
    if (!m_thread)
        return;
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    const std::shared_ptr<State> state = std::move(m_state);
    m_skipped = state->skipped;
    // A cancel that came after the worker's last file still counts: whoever
    // asked for it expects nothing to be added.
    emit finished(state->files, state->cancel, state->anyFolderFound);
}
