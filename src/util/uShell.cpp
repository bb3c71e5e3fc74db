/*
 * Opens addresses and folders through the desktop and lets the user pick a folder in Qt's dialog.
 * Two file-wide hooks, null until set, replace these; OpenUrl and OpenFolder both end in open(),
 * so one opener hook catches both.
 */
#include "util/uShell.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

namespace {

FolderPicker g_folderPicker = nullptr;
UrlOpener g_urlOpener = nullptr;

// A path is opened as a local file; anything else is taken as an address
// ("www.example.com" becomes an http address).
QUrl toUrl(const QString& target) {
    if (QDir::isAbsolutePath(target))
        return QUrl::fromLocalFile(target);
    return QUrl::fromUserInput(target);
}

void open(const QString& target) {
    if (target.isEmpty())
        return;
    // The hook gets the target as given, before toUrl() converts it or its validity is checked.
    if (g_urlOpener) {
        g_urlOpener(target);
        return;
    }
    const QUrl url = toUrl(target);
    if (url.isValid())
        QDesktopServices::openUrl(url);
}

} // namespace

void OpenUrl(const QString& address) {
    open(address);
}

void OpenFolder(const QString& folder) {
    // A missing folder or a plain file is ignored silently, without reaching the hook.
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        open(folder);
}

bool BrowseForFolder(const QString& title, QWidget* owner, QString& folder) {
    if (g_folderPicker)
        return g_folderPicker(title, owner, folder);
    const QString chosen =
        QFileDialog::getExistingDirectory(owner, title, QString(), QFileDialog::ShowDirsOnly);
    // An empty result means the dialog was cancelled; `folder` then keeps its old value.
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
