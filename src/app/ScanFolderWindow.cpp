#include "app/ScanFolderWindow.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TFrmScanFolder::TFrmScanFolder(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint) {
    setObjectName("FrmScanFolder");
    setWindowTitle("Scan folders...");
    setFixedSize(539, 239);
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);
    auto* folderLabel = new QLabel("Select folder to scan:", this);
    auto* folder = new QLineEdit(this);
    auto* browse = new QPushButton("Browse", this);
    auto* maskLabel = new QLabel("Select file mask:", this);
    auto* mask = new QLineEdit("*.mp3;*.wav", this);
    auto* recursive = new QCheckBox("Scan also subfolders recursively", this);
    auto* scan = new QPushButton("Scan", this);
    folderLabel->move(16, 16);
    folder->setGeometry(16, 36, 420, 24);
    browse->setGeometry(444, 35, 80, 26);
    maskLabel->move(16, 76);
    mask->setGeometry(16, 96, 200, 24);
    recursive->setGeometry(16, 134, 400, 17);
    scan->setGeometry(444, 196, 80, 26);
}
