#include "gui/DesktopShell.h"

#include "texts/Messages.h"
#include "texts/ProductInfo.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <functional>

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

// Opens the address with the desktop's launcher and calls `failed` (from
// the event loop) when it cannot: QDesktopServices starts xdg-open and does
// not wait, so a launcher that finds no file manager would fail unseen.
// This one is waited for without blocking; without one, Qt's own way is
// tried (a desktop portal in a sandbox), and its refusal counts.
void OpenWithLauncher(const QUrl& url, const std::function<void()>& failed) {
    const QString launcher = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (launcher.isEmpty()) {
        if (!QDesktopServices::openUrl(url))
            QTimer::singleShot(0, failed);
        return;
    }
    // Not a child of any window: a launcher that waits for the file manager
    // it started must not be ended when the window closes.
    auto* process = new QProcess;
    process->setProgram(launcher);
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process,
                     [process, failed](int code, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || code != 0)
                             failed();
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, failed](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return;
                         failed();
                         process->deleteLater();
                     });
    process->start();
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

void OpenFolder(const QString& folder, QWidget* owner) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    if (g_urlOpener) {
        open(folder);
        return;
    }
    QPointer<QWidget> guard(owner);
    const auto failed = [guard, folder] {
        auto* box = new QMessageBox(
            QMessageBox::Warning, ProductInfo::ApplicationTitle,
            Text(Msg::CannotOpenFolder).arg(QDir::toNativeSeparators(QDir::cleanPath(folder))),
            QMessageBox::Ok, guard);
        box->setObjectName("cannotOpenFolder");
        box->setAttribute(Qt::WA_DeleteOnClose);
        // The path is there to be copied into a terminal or another program.
        box->setTextInteractionFlags(Qt::TextSelectableByMouse);
        box->open();
    };
    OpenWithLauncher(DesktopUrlFor(folder), failed);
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
