#include "gui/DesktopShell.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

namespace {

FolderPicker g_folderPicker = nullptr;
UrlOpener g_urlOpener = nullptr;

void open(const QString& target) {
    if (target.isEmpty())
        return;
    const QUrl url = DesktopUrlFor(target);
    if (!url.isValid())
        return;
    if (g_urlOpener)
        g_urlOpener(url);
    else
        QDesktopServices::openUrl(url);
}

} // namespace

QUrl DesktopUrlFor(const QString& target) {
    if (QDir::isAbsolutePath(target))
        return QUrl::fromLocalFile(target);
    return QUrl::fromUserInput(target);
}

void OpenUrl(const QString& address) {
    open(address);
}

void OpenFolder(const QString& folder) {
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        open(folder);
}

bool BrowseForFolder(const QString& title, QWidget* owner, QString& folder) {
    if (g_folderPicker)
        return g_folderPicker(title, owner, folder);
    const QString chosen =
        QFileDialog::getExistingDirectory(owner, title, QString(), QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty())
        return false;
    folder = chosen;
    return true;
}

void SetFolderPicker(FolderPicker picker) {
    g_folderPicker = picker;
}

void SetUrlOpener(UrlOpener opener) {
    g_urlOpener = opener;
}
