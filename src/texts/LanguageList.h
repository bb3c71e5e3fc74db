#pragma once

#include <QString>
#include <QStringList>

// The file name after the last "/", without its last extension.
QString FileTitle(const QString& path);

// The language names (FileTitle of each "*.ini" file, hidden ones included,
// folders left out) in name order. Empty when the folder does not exist;
// a failure part-way keeps the names found so far.
QStringList ListLanguageNames(const QString& folder);
