#include "gui/FileDetailsWindow.h"

#include "gui/FileList.h"
#include "texts/LanguageText.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

QString Caption(const char* key, const char* fallback) {
    return TranslatedText(QString::fromLatin1(key), QString::fromLatin1(fallback));
}

QLineEdit* ReadOnlyLine(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    return edit;
}

} // namespace

FileDetailsWindow::FileDetailsWindow(QWidget* parent) : QDialog(parent) {
    setObjectName("FrmFileDetails");
    resize(720, 480);

    lblFile = new QLabel(this);
    lblFile->setObjectName("lblFile");
    edFile = ReadOnlyLine(this, "edFile");
    lblStatus = new QLabel(this);
    lblStatus->setObjectName("lblStatus");
    edStatus = ReadOnlyLine(this, "edStatus");
    lblReason = new QLabel(this);
    lblReason->setObjectName("lblReason");
    lblReason->setWordWrap(true);
    lblReason->hide();
    lblLog = new QLabel(this);
    lblLog->setObjectName("lblLog");
    memLog = new QPlainTextEdit(this);
    memLog->setObjectName("memLog");
    memLog->setReadOnly(true);
    // Encoder output lines its numbers up in columns.
    memLog->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    memLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    btnClose = new QPushButton(this);
    btnClose->setObjectName("btnClose");
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    layout->addWidget(lblFile, 0, 0);
    layout->addWidget(edFile, 0, 1);
    layout->addWidget(lblStatus, 1, 0);
    layout->addWidget(edStatus, 1, 1);
    layout->addWidget(lblReason, 2, 0, 1, 2);
    layout->addWidget(lblLog, 3, 0, 1, 2);
    layout->addWidget(memLog, 4, 0, 1, 2);
    layout->addWidget(btnClose, 5, 1, Qt::AlignRight);
    layout->setRowStretch(4, 1);
    layout->setColumnStretch(1, 1);

    retranslate();
}

void FileDetailsWindow::retranslate() {
    setWindowTitle(Caption("FrmFileDetails.Caption", "File details"));
    lblFile->setText(Caption("FrmFileDetails.lblFile.Caption", "File:"));
    lblStatus->setText(Caption("FrmFileDetails.lblStatus.Caption", "Status:"));
    lblLog->setText(Caption("FrmFileDetails.lblLog.Caption", "Encoder log:"));
    btnClose->setText(Caption("FrmFileDetails.btnClose.Caption", "Close"));
    // Shown while the log is empty.
    memLog->setPlaceholderText(
        Caption("FrmFileDetails.sNoLog", "This file has not been converted in this session."));
}

void FileDetailsWindow::showRow(const FileListModel& model, int row) {
    if (row < 0 || row >= model.rowCount())
        return;
    retranslate();
    edFile->setText(model.folder(row) + model.caption(row));
    edFile->setCursorPosition(0);
    edStatus->setText(model.status(row).text());
    edStatus->setCursorPosition(0);
    const QString reason = model.status(row).reason();
    lblReason->setText(reason);
    lblReason->setVisible(!reason.isEmpty());
    memLog->setPlainText(model.log(row));
}
