#pragma once

// Details of one listed file: its name and folder, its full status and the
// encoder's log of its last conversion in this session, all read-only. The
// log is where a user finds out why a file failed.

#include <QDialog>

class FileListModel;
class LevelPicture;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class FileDetailsWindow : public QDialog {
    Q_OBJECT
public:
    explicit FileDetailsWindow(QWidget* parent = nullptr);

    // Fills the window from the row as it is now.
    void showRow(const FileListModel& model, int row);
    void retranslate();

    QLabel* fileLabel = nullptr;
    QLineEdit* fileEdit = nullptr;
    QLabel* statusLabel = nullptr;
    QLineEdit* statusEdit = nullptr;
    // Why a failed file failed, in plain words; hidden for the others.
    QLabel* reasonLabel = nullptr;
    // The source's and the output's loudness over time, when known.
    LevelPicture* levelPicture = nullptr;
    QLabel* logLabel = nullptr;
    QPlainTextEdit* logView = nullptr;
    QPushButton* closeButton = nullptr;
};
