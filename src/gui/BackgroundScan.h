#pragma once

// Folder scans on a worker thread, so that a large tree never freezes a
// window: the window starts the scan, shows the counts it receives and gets
// the files at the end, all as queued signals in its own thread.

#include "platform/FolderScan.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

class QThread;

class BackgroundScan : public QObject {
    Q_OBJECT
public:
    // Whether a path that is not a folder is taken as it is; empty: never.
    using FileFilter = std::function<bool(const QString& path)>;

    explicit BackgroundScan(QObject* parent = nullptr);
    // Cancels a scan still going on and waits for its thread to end.
    ~BackgroundScan() override;

    // Goes through the sources in order: a folder is scanned as `folders`
    // asks (its root replaced by the source), any other existing regular file
    // is taken when `acceptFile` says so, else (also when it is missing)
    // noted as skipped. One scan at a time: false when one is still going on.
    bool start(const QStringList& sources, const FolderScanRequest& folders,
               FileFilter acceptFile = {});
    // Ends the scan as soon as possible; finished() still follows, reporting
    // it cancelled even when the files were all found by then.
    void cancel();
    bool isRunning() const { return m_thread != nullptr; }
    // What the last finished scan had to leave out, with the reasons; valid
    // from its finished() on.
    const SkippedPaths& skipped() const { return m_skipped; }

signals:
    void progress(int foldersDone, int filesFound);
    // The files found, in source order. `anyFolderFound` is false when no
    // source was an existing folder.
    void finished(const QStringList& files, bool cancelled, bool anyFolderFound);

private:
    struct State;
    void onThreadFinished();

    std::shared_ptr<State> m_state;
    QThread* m_thread = nullptr;
    SkippedPaths m_skipped;
};
