#pragma once

// The "Scan folders..." window: a folder, a mask and whether to go into
// subfolders; Scan lists the matching files on a worker thread and hands
// them over with filesFound(), then closes; when it had to leave files or
// folders out, it stays open to say how many, and Details lists them. A long scan shows a busy bar and
// the count so far, and can be cancelled.

#include <QDialog>
#include <QStringList>

class BackgroundScan;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class ScanFolderWindow : public QDialog {
    Q_OBJECT
public:
    explicit ScanFolderWindow(QWidget* parent = nullptr);
    ~ScanFolderWindow() override;

    // Re-captions the window in the selected language.
    void retranslate();
    bool isScanning() const;

    QLabel* folderLabel = nullptr;
    QLineEdit* folderEdit = nullptr;
    QPushButton* browseButton = nullptr;
    QLabel* maskLabel = nullptr;
    QLineEdit* maskEdit = nullptr;
    QCheckBox* recursiveBox = nullptr;
    QPushButton* scanButton = nullptr;
    // Shown only while a scan is going on.
    QProgressBar* scanProgressBar = nullptr;
    QLabel* progressLabel = nullptr;
    QPushButton* cancelButton = nullptr;
    // Shown after a scan that had to leave files or folders out: lists them.
    QPushButton* detailsButton = nullptr;

signals:
    // Every matching regular file of the finished scan, in scan order.
    void filesFound(const QStringList& files);

public slots:
    void chooseFolder();
    void startScan();
    void cancelScan();
    // The files and folders the last scan left out, each with its reason.
    void showSkipped();
    // Closing the window ends a scan still going on; nothing is added then.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showScanning(bool scanning);
    QString skippedCountText() const;
    void onProgress(int foldersDone, int filesFound);
    void onFinished(const QStringList& files, bool cancelled, bool folderFound);

    BackgroundScan* m_scan = nullptr;
    bool m_closeWhenCancelled = false;
    QStringList m_skippedLines;
};
