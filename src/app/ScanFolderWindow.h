#pragma once

#include <QDialog>

// A folder-scan window that is created at start-up but never shown; nothing
// opens it yet and none of its controls does anything.
class TFrmScanFolder : public QDialog {
    Q_OBJECT
public:
    explicit TFrmScanFolder(QWidget* parent = nullptr);
};
