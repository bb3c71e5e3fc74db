#pragma once

// The list of files to convert: one row per file, in the order added. A row
// holds the file name, its folder (ending with "/"), its size in bytes, its
// status (a value, shown in the language selected at the time) and the index
// of its icon in the image list. The full path is the
// folder followed by the name.

#include "engine/analysis/ChangePrediction.h"
#include "engine/run/BatchRun.h"
#include "platform/ListedFiles.h"
#include "settings/Options.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QHash>
#include <QList>
#include <QStringList>
#include <vector>

struct FileRow {
    QString caption; // file name
    QString path;    // folder, ending with "/"
    qint64 bytes = 0; // the size when added; shown in the language of the moment
    RowStatus status;
    int imageIndex = -1;
    // The encoder's log of the row's last conversion in this session; empty
    // until the row has been converted.
    QString log;
    // How far its conversion has come, 0..100; -1 while no file of it runs.
    int progress = -1;
    // The output's short-term loudness once a second, from its decode check.
    std::vector<float> outputTrace;
    // What the options will do to its level, worked out when first shown.
    mutable std::optional<PredictedChange> predicted;
};

class BackgroundMeasuring;

class FileListModel : public QAbstractTableModel, public FileRows {
    Q_OBJECT
public:
    enum Column {
        ColFile,
        ColPath,
        ColSize,
        ColLoudness, // integrated loudness, as measured when listed
        ColPeak,     // true peak
        ColChange,   // what the options will do; after a run, what the output measured
        ColStatus,
        ColumnCount
    };
    // The status cell's progress (an int 0..100, or -1), for the list's delegate.
    static constexpr int ProgressRole = Qt::UserRole + 1;

    explicit FileListModel(QObject* parent = nullptr);

    // Every file added is measured in the background by `measuring`, and its
    // level columns follow what it finds.
    void setMeasuring(BackgroundMeasuring* measuring);
    // The options the Change column plans with: the ones Start would take.
    void setPlanningOptions(const Options& options);

    // Appends a row for each file not listed yet, in the given order; a path
    // already listed, or another path to a listed file, is skipped silently.
    // Returns how many rows were added.
    int addFiles(const QStringList& paths);
    // Deletes the rows, keeping the order of the others.
    void removeRows(QList<int> rows);
    void clear();
    // The language has changed: the views ask for every status's text again.
    void recaptionStatuses();

    const FileRow& row(int index) const { return m_rows[size_t(index)]; }

    // The image list: one icon appended per added row, never removed, so the
    // indexes of remaining rows stay valid.
    const QList<QIcon>& imageList() const { return m_imageList; }

    // FileRows, read and written by a conversion run.
    int rowCount() const override { return int(m_rows.size()); }
    QString caption(int index) const override { return m_rows[size_t(index)].caption; }
    QString folder(int index) const override { return m_rows[size_t(index)].path; }
    RowStatus status(int index) const override { return m_rows[size_t(index)].status; }
    void setStatus(int index, const RowStatus& status) override;
    void setLog(int index, const QString& log) override;
    void setProgress(int index, int percent) override;
    QString log(int index) const;
    // The row's status in a whole sentence, "Completed! (+5.7 dB)", where the
    // Status column shows a word: for its tooltip, the details and screen readers.
    QString statusSentence(int index) const;
    std::optional<SourceMeasurement> measurement(int index) const override;
    // In album mode, the level of the row's album once all of it is measured.
    std::optional<AlbumLevel> albumLevel(int index) const;
    void setOutputTrace(int index, const std::vector<float>& shortTermLufs) override;

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;

private:
    QString fullPath(int index) const;
    bool unreadable(const FileRow& row) const;
    void onMeasured(const QString& path);
    void rebuildRowIndex();
    // A level column's cell, or with `whole` its tooltip.
    QVariant levelData(const FileRow& row, int column, bool whole) const;
    QString changeText(const FileRow& row, bool whole) const;
    // Album mode: the level of the album in `folder` once every listed file
    // of it is measured; worked out when first needed and kept until the
    // options, the folder's files or their measurements change.
    std::optional<AlbumLevel> albumOf(const QString& folder) const;
    void forgetAlbums();

    std::vector<FileRow> m_rows;
    BackgroundMeasuring* m_measuring = nullptr;
    Options m_planning;
    QHash<QString, int> m_rowOf; // full path -> row
    mutable QHash<QString, std::optional<AlbumLevel>> m_albums; // by folder
    ListedFiles m_listed; // the rows' files, for the duplicate test
    QList<QIcon> m_imageList;
    QStringList m_headers;
};
