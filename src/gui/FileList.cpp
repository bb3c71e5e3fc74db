#include "FileList.h"

#include "gui/FileIcons.h"
#include "gui/FileSize.h"
#include "platform/FileOperations.h"

#include <QFileInfo>
#include <algorithm>

FileListModel::FileListModel(QObject* parent)
    : QAbstractTableModel(parent), m_headers{"File", "Path", "Size", "Status"} {}

int FileListModel::addFiles(const QStringList& paths) {
    // Paths are compared as the file system compares them: on Linux two names
    // that differ only in letter case are two files, and two paths to one
    // file (through a linked folder) are one.
    std::vector<FileRow> added;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        FileRow row;
        row.caption = info.fileName();
        row.path = info.path();
        if (!row.path.endsWith('/'))
            row.path += '/';
        if (!m_listed.take(row.path + row.caption))
            continue;
        row.bytes = FileSize(path);
        row.status = RowStatus::ready();
        row.imageIndex = int(m_imageList.size()) + int(added.size());
        added.push_back(std::move(row));
    }
    if (added.empty())
        return 0;

    const int first = rowCount();
    beginInsertRows(QModelIndex(), first, first + int(added.size()) - 1);
    for (FileRow& row : added) {
        m_imageList.append(SmallFileTypeIcon(row.caption));
        m_rows.push_back(std::move(row));
    }
    endInsertRows();
    return int(added.size());
}

void FileListModel::removeRows(QList<int> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // From the bottom up, one contiguous block at a time.
    int i = int(rows.size()) - 1;
    while (i >= 0) {
        const int last = rows[i];
        int first = last;
        while (i > 0 && rows[i - 1] == first - 1)
            first = rows[--i];
        --i;
        if (first < 0 || last >= rowCount())
            continue;
        beginRemoveRows(QModelIndex(), first, last);
        for (int r = first; r <= last; ++r)
            m_listed.forget(m_rows[size_t(r)].path + m_rows[size_t(r)].caption);
        m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
        endRemoveRows();
    }
}

void FileListModel::clear() {
    if (m_rows.empty())
        return;
    beginResetModel();
    m_rows.clear();
    m_listed.clear();
    endResetModel();
}

void FileListModel::recaptionStatuses() {
    if (m_rows.empty())
        return;
    // Sizes carry the language's decimal mark and unit words.
    emit dataChanged(createIndex(0, ColSize), createIndex(rowCount() - 1, ColStatus),
                     {Qt::DisplayRole, Qt::ToolTipRole});
}

void FileListModel::setStatus(int index, const RowStatus& status) {
    if (index < 0 || index >= rowCount())
        return;
    m_rows[size_t(index)].status = status;
    const QModelIndex cell = createIndex(index, ColStatus);
    emit dataChanged(cell, cell, {Qt::DisplayRole});
}

void FileListModel::setLog(int index, const QString& log) {
    if (index < 0 || index >= rowCount())
        return;
    m_rows[size_t(index)].log = log;
}

void FileListModel::setProgress(int index, int percent) {
    if (index < 0 || index >= rowCount() || m_rows[size_t(index)].progress == percent)
        return;
    m_rows[size_t(index)].progress = percent;
    const QModelIndex cell = createIndex(index, ColStatus);
    emit dataChanged(cell, cell, {ProgressRole});
}

QString FileListModel::log(int index) const {
    if (index < 0 || index >= rowCount())
        return {};
    return m_rows[size_t(index)].log;
}

int FileListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int FileListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const FileRow& row = m_rows[size_t(index.row())];
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        switch (index.column()) {
        case ColFile:
            return row.caption;
        case ColPath:
            return row.path;
        case ColSize:
            return FormatFileSize(row.bytes);
        case ColStatus:
            // The tooltip adds the encoder's own phrase to a known failure.
            return role == Qt::ToolTipRole ? row.status.detailedText() : row.status.text();
        }
    } else if (role == ProgressRole && index.column() == ColStatus) {
        return row.progress;
    } else if (role == Qt::DecorationRole && index.column() == ColFile && row.imageIndex >= 0 &&
               row.imageIndex < m_imageList.size()) {
        return m_imageList[row.imageIndex];
    }
    return {};
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_headers.size())
        return m_headers[section];
    return {};
}

bool FileListModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                                  int role) {
    if (orientation != Qt::Horizontal || role != Qt::EditRole || section < 0 ||
        section >= m_headers.size())
        return false;
    m_headers[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}
