/*
 * Fills a read-only dialog with one row of the file list: its path, status, failure reason,
 * loudness levels and encoder log. The constructor creates and lays out the widgets once, and
 * showRow() then copies the row's values out of the model, so later changes to the row appear only
 * after another showRow(). Captions come from retranslate(), which the constructor and showRow()
 * both call, so a changed language is picked up whenever a row is shown.
 */
#include "gui/FileDetailsWindow.h"

#include "gui/FileList.h"
#include "gui/LevelPicture.h"
#include "engine/levels/LoudnessBlocks.h"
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

    fileLabel = new QLabel(this);
    fileLabel->setObjectName("lblFile");
    fileEdit = ReadOnlyLine(this, "edFile");
    statusLabel = new QLabel(this);
    statusLabel->setObjectName("lblStatus");
    statusEdit = ReadOnlyLine(this, "edStatus");
    reasonLabel = new QLabel(this);
    reasonLabel->setObjectName("lblReason");
    reasonLabel->setWordWrap(true);
    reasonLabel->hide();
    levelPicture = new LevelPicture(this);
    levelPicture->hide();
    logLabel = new QLabel(this);
    logLabel->setObjectName("lblLog");
    logView = new QPlainTextEdit(this);
    logView->setObjectName("memLog");
    logView->setReadOnly(true);
    // Encoder output lines its numbers up in columns.
    logView->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    logView->setLineWrapMode(QPlainTextEdit::NoWrap);
    closeButton = new QPushButton(this);
    closeButton->setObjectName("btnClose");
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    layout->addWidget(fileLabel, 0, 0);
    layout->addWidget(fileEdit, 0, 1);
    layout->addWidget(statusLabel, 1, 0);
    layout->addWidget(statusEdit, 1, 1);
    layout->addWidget(reasonLabel, 2, 0, 1, 2);
    layout->addWidget(levelPicture, 3, 0, 1, 2);
    layout->addWidget(logLabel, 4, 0, 1, 2);
    layout->addWidget(logView, 5, 0, 1, 2);
    layout->addWidget(closeButton, 6, 1, Qt::AlignRight);
    // Row 5, the log, takes the spare height and column 1 the spare width, so the one-line fields
    // keep their height when the window grows.
    layout->setRowStretch(5, 1);
    layout->setColumnStretch(1, 1);

    // Comes last because it writes to the labels, the log view and the button, which are null
    // until created above.
    retranslate();
}

void FileDetailsWindow::retranslate() {
    setWindowTitle(Caption("FrmFileDetails.Caption", "File details"));
    fileLabel->setText(Caption("FrmFileDetails.lblFile.Caption", "File:"));
    statusLabel->setText(Caption("FrmFileDetails.lblStatus.Caption", "Status:"));
    logLabel->setText(Caption("FrmFileDetails.lblLog.Caption", "Encoder log:"));
    closeButton->setText(Caption("FrmFileDetails.btnClose.Caption", "Close"));
    // Screen readers name each field by its caption.
    const std::pair<QLabel*, QWidget*> captioned[] = {
        {fileLabel, fileEdit}, {statusLabel, statusEdit}, {logLabel, logView}};
    // A buddy gets the focus when its label's mnemonic is pressed. The accessible name is a copy
    // of the translated caption, so it has to be set again whenever the caption changes.
    for (const auto& [label, field] : captioned) {
        label->setBuddy(field);
        field->setAccessibleName(WithoutMnemonic(label->text()));
    }
    // Shown while the log is empty.
    logView->setPlaceholderText(
        Caption("FrmFileDetails.sNoLog", "This file has not been converted in this session."));
}

// A row outside the model leaves the window as it was, with the content shown before.
void FileDetailsWindow::showRow(const FileListModel& model, int row) {
    if (row < 0 || row >= model.rowCount())
        return;
    retranslate();
    fileEdit->setText(model.folder(row) + model.caption(row));
    // Brings the start of a long path into view, since setText() leaves the cursor at the end.
    fileEdit->setCursorPosition(0);
    // The encoder's phrase too, which the list leaves out.
    statusEdit->setText(model.statusSentence(row));
    statusEdit->setCursorPosition(0);
    const QString reason = model.status(row).reason();
    reasonLabel->setText(reason);
    reasonLabel->setVisible(!reason.isEmpty());
    logView->setPlainText(model.log(row));

    // The source as measured when listed, the output as its check heard it.
    std::vector<float> before;
    // Without a measurement `before` stays empty and is handed on that way.
    if (const std::optional<SourceMeasurement> measured = model.measurement(row)) {
        std::vector<float> momentary;
        for (const LoudnessBlock& block : measured->analysis.loudnessBlocks)
            momentary.push_back(block.momentaryLufs);
        before = ShortTermPerSecond(momentary);
    }
    const RowStatus status = model.status(row);
    // Stays empty unless the run ended in one of the three completions that concern a loudness
    // target, so targetLufs() is asked of those alone.
    std::optional<int> target;
    if (status.isCompleted() && (status.completion() == RowStatus::Completion::ToLoudness ||
                                 status.completion() == RowStatus::Completion::MissedTarget ||
                                 status.completion() == RowStatus::Completion::VoicesToLoudness))
        target = status.targetLufs();
    levelPicture->setLevels(std::move(before), model.row(row).outputTrace, target);
    // Asked after setLevels(), so the answer concerns this row and not the one shown before.
    levelPicture->setVisible(levelPicture->hasLevels());
}
