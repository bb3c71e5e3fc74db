/*
 * Asks in a modal box whether to stop the conversion and quit, and gives true only when the
 * stopping button was pressed.
 */
#include "gui/QuitQuestion.h"

#include "texts/ProductInfo.h"
#include "texts/Messages.h"

#include <QMessageBox>
#include <QPushButton>

bool AskStopAndQuit(QWidget* owner) {
    QMessageBox box(QMessageBox::Question, ProductInfo::ApplicationTitle, Text(Msg::QuitDuringRun),
                    QMessageBox::NoButton, owner);
    box.setObjectName(QStringLiteral("quitDuringRun"));
    QPushButton* stop = box.addButton(Text(Msg::StopAndQuit), QMessageBox::DestructiveRole);
    stop->setObjectName(QStringLiteral("stopAndQuit"));
    QPushButton* keep = box.addButton(Text(Msg::KeepConverting), QMessageBox::RejectRole);
    keep->setObjectName(QStringLiteral("keepConverting"));
    // The safe answer is the one a stray Enter gives.
    box.setDefaultButton(keep);
    // Escape and the title bar's close count as pressing this button, so both give false.
    box.setEscapeButton(keep);
    box.exec();
    return box.clickedButton() == stop;
}
