/*
 * Keeps two views of one list in step: paths with the identity found at take(), and the identities
 * alone. Since no two paths share an identity, forget() can drop it without counting.
 */
#include "platform/ListedFiles.h"

#include "platform/FileOperations.h"

bool ListedFiles::take(const QString& path) {
    if (m_paths.contains(path))
        return false;
    const std::optional<Id> id = FileId(path);
    if (id && m_files.contains(*id))
        return false;
    m_paths.insert(path, id);
    if (id)
        m_files.insert(*id);
    return true;
}

void ListedFiles::forget(const QString& path) {
    const auto it = m_paths.constFind(path);
    if (it == m_paths.cend())
        return;
    if (it.value())
        m_files.remove(*it.value());
    m_paths.erase(it);
}

void ListedFiles::clear() {
    m_paths.clear();
    m_files.clear();
}
