#include "texts/LanguageList.h"

#include "platform/FileOperations.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

// The language name is the file's name without its folder and last
// extension; only "/" separates folders here: a ":" or "\\" is an ordinary
// character of a file name on Linux, and cutting there would list a name
// whose file cannot be found again.
QString FileTitle(const QString& path) {
    return FileNameWithoutExt(path);
}

QStringList ListLanguageNames(const QString& folder) {
    QStringList names;
    QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return names;
    // Hidden files count as languages. Files only: folders, links to folders,
    // dangling links and special files are left out. Without
    // QDir::CaseSensitive the "*.ini" filter ignores letter case, as the
    // wildcard listing the language files were made for does.
    dir.setNameFilters({QStringLiteral("*.ini")});
    dir.setFilter(QDir::Files | QDir::Hidden);
    dir.setSorting(QDir::Unsorted);
    QStringList files = dir.entryList();
    // Letter case ignored first, as the listing the files were made for orders
    // them; exact comparison breaks ties so the order never depends on the
    // folder's history.
    std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    for (const QString& file : files)
        names.append(FileTitle(file));
    return names;
}
