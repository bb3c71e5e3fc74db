#pragma once

// Helpers that talk to the desktop: opening addresses and folders, and the
// folder picker. They need the GUI libraries and so live apart from the rest.

#include <QString>
#include <QUrl>

class QWidget;

// Opens a web address or a document with the desktop's default handler.
// Every failure is ignored.
void OpenUrl(const QString& address);

// Opens the folder in the file manager when it exists; nothing otherwise.
// When no program opens it (no launcher installed, or the launcher gave up),
// a box over `owner` says so, with the folder's path for the user to open
// by hand.
void OpenFolder(const QString& folder, QWidget* owner = nullptr);

// Shows a folder picker (file-system folders only) with the title and owner.
// On a choice sets `folder` (without adding a delimiter) and returns true.
bool BrowseForFolder(const QString& title, QWidget* owner, QString& folder);

// Tests replace the picker so that no real dialog is shown.
using FolderPicker = bool (*)(const QString& title, QWidget* owner, QString& folder);
void SetFolderPicker(FolderPicker picker); // nullptr restores the real one

// What the desktop is asked to open for a target: an absolute path as a
// local file (so "#" or "?" in a name stay part of the name), anything else
// as an address typed by a user ("www.example.org" becomes an http address).
QUrl DesktopUrlFor(const QString& target);

// Tests replace the desktop's handler so that no browser or file manager is
// started. The opener receives the address the desktop would be given.
using UrlOpener = void (*)(const QUrl& url);
void SetUrlOpener(UrlOpener opener); // nullptr restores the desktop's handler
