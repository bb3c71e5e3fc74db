/*
 * Keeps the rows of the conversion list and answers both the table view and a conversion run about
 * them. An added file is handed to the background measuring, whose signal returns to onMeasured(),
 * which finds the row through m_rowOf and has its level cells redrawn. Predicted changes are
 * worked out when data() first needs them and kept in two linked caches, `predicted` in each row
 * and m_albums by folder, so a change of options, tracks or measurements must drop what rests on
 * it. m_rows, m_rowOf and m_listed describe the same files and have to change together.
 */
#include "FileList.h"

#include "engine/analysis/BackgroundMeasuring.h"
#include "gui/FileIcons.h"
#include "gui/FileSize.h"
#include "platform/FileOperations.h"
#include "texts/LevelNumbers.h"
#include "texts/Messages.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

// The captions stand in the order of the Column enum, because headerData() uses the section number
// as the index.
FileListModel::FileListModel(QObject* parent)
    : QAbstractTableModel(parent),
      m_headers{"File", "Path", "Size", "Loudness", "Peak", "Change", "Status"} {}

// Files are handed over only as addFiles() runs, so rows added before this call are not queued by
// it. Until it is called the level columns stay blank.
void FileListModel::setMeasuring(BackgroundMeasuring* measuring) {
    m_measuring = measuring;
    connect(measuring, &BackgroundMeasuring::measured, this, &FileListModel::onMeasured);
}

// Whether two sets of options plan a file's level alike: the store changes
// for many reasons (a language, a folder), and only these move the Change column.
static bool PlanAlike(const Options& a, const Options& b) {
    return a.formatIndex == b.formatIndex && a.changeVolume == b.changeVolume &&
           a.volumeIndex == b.volumeIndex && a.clipModeIndex == b.clipModeIndex &&
           a.losslessMp3Boost == b.losslessMp3Boost && a.evenVoices == b.evenVoices &&
           a.changeBitrate == b.changeBitrate && a.bitrateIndex == b.bitrateIndex &&
           a.changeSampleRate == b.changeSampleRate && a.sampleRateIndex == b.sampleRateIndex &&
           a.albumMode == b.albumMode;
}

// The new options are stored even when they plan alike, but then the predictions are kept and
// nothing is redrawn. A change of clipModeIndex, for example, drops them all, while a change in a
// field PlanAlike() does not compare costs nothing.
void FileListModel::setPlanningOptions(const Options& options) {
    const bool alike = PlanAlike(m_planning, options);
    m_planning = options;
    if (alike)
        return;
    m_albums.clear();
    for (const FileRow& row : m_rows)
        row.predicted.reset();
    // An empty list must not get here: its last row would be -1, which makes no valid range.
    if (!m_rows.empty())
        emit dataChanged(createIndex(0, ColChange), createIndex(rowCount() - 1, ColChange),
                         {Qt::DisplayRole, Qt::ToolTipRole});
}

QString FileListModel::fullPath(int index) const {
    return m_rows[size_t(index)].path + m_rows[size_t(index)].caption;
}

// A result may arrive after its row was removed; the path is then no longer in m_rowOf and the
// result is ignored.
void FileListModel::onMeasured(const QString& path) {
    const auto it = m_rowOf.constFind(path);
    if (it == m_rowOf.constEnd())
        return;
    m_rows[size_t(*it)].predicted.reset();
    emit dataChanged(createIndex(*it, ColLoudness), createIndex(*it, ColStatus),
                     {Qt::DisplayRole, Qt::ToolTipRole});
    // A track measured moves its whole album's prediction.
    if (m_planning.albumLevels() && m_albums.remove(m_rows[size_t(*it)].path) > 0) {
        const QString folder = m_rows[size_t(*it)].path;
        for (const FileRow& row : m_rows)
            if (row.path == folder)
                row.predicted.reset();
        emit dataChanged(createIndex(0, ColChange), createIndex(rowCount() - 1, ColChange),
                         {Qt::DisplayRole, Qt::ToolTipRole});
    }
}

// The checks matter to albumOf(), which uses m_measuring and the row's folder without testing
// them.
std::optional<AlbumLevel> FileListModel::albumLevel(int index) const {
    if (!m_planning.albumLevels() || !m_measuring || index < 0 || index >= rowCount())
        return std::nullopt;
    return albumOf(m_rows[size_t(index)].path);
}

// Called when tracks come or go, since an album's level depends on all of its listed files. With
// no album kept there is nothing to drop: in album mode a row's prediction is stored only after
// albumOf() has kept a level for its folder.
void FileListModel::forgetAlbums() {
    if (!m_planning.albumLevels() || m_albums.isEmpty())
        return;
    m_albums.clear();
    for (const FileRow& row : m_rows)
        row.predicted.reset();
    if (!m_rows.empty())
        emit dataChanged(createIndex(0, ColChange), createIndex(rowCount() - 1, ColChange),
                         {Qt::DisplayRole, Qt::ToolTipRole});
}

// Gathers the folder's tracks by walking the whole list, so the kept answer spares a full walk for
// each painted cell. Of three tracks with two measured and one unreadable, the level is decided
// from the two. If the third is merely unmeasured, the method returns early and keeps nothing, so
// the next call tries again.
std::optional<AlbumLevel> FileListModel::albumOf(const QString& folder) const {
    const auto kept = m_albums.constFind(folder);
    if (kept != m_albums.constEnd())
        return *kept;
    std::vector<FileAnalysis> tracks;
    for (int i = 0; i < rowCount(); ++i) {
        if (m_rows[size_t(i)].path != folder)
            continue;
        const QString path = fullPath(i);
        if (std::optional<SourceMeasurement> whole = m_measuring->whole(path))
            tracks.push_back(AlbumTrackOf(std::move(*whole)));
        else if (!m_measuring->unreadable(path))
            return std::nullopt; // not every track is measured yet
    }
    // Stays empty when every track is unreadable; that answer is kept too, so the folder is not
    // walked again.
    std::optional<AlbumLevel> album;
    if (!tracks.empty())
        album = DecideAlbumLevel(m_planning, tracks);
    m_albums.insert(folder, album);
    return album;
}

// Needed after a removal because the rows below move up: with rows 1 and 2 gone, the file at row 5
// is now at row 3.
void FileListModel::rebuildRowIndex() {
    m_rowOf.clear();
    for (int i = 0; i < rowCount(); ++i)
        m_rowOf.insert(fullPath(i), i);
}

// Sends no dataChanged, because no column shows the trace.
void FileListModel::setOutputTrace(int index, const std::vector<float>& shortTermLufs) {
    if (index >= 0 && index < rowCount())
        m_rows[size_t(index)].outputTrace = shortTermLufs;
}

std::optional<SourceMeasurement> FileListModel::measurement(int index) const {
    if (!m_measuring || index < 0 || index >= rowCount())
        return std::nullopt;
    return m_measuring->whole(fullPath(index));
}

// Works in two passes: the first collects the accepted files in `added`, since beginInsertRows()
// must be told the exact range before m_rows grows. The second moves them into the list.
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
        // Gives "/music/" for "/music", while the root "/" already ends with the delimiter.
        // Joining folder and name then needs no further test.
        if (!row.path.endsWith('/'))
            row.path += '/';
        // Tests and records the file in one step, so a file given twice within `paths` is also
        // added once.
        if (!m_listed.take(row.path + row.caption))
            continue;
        row.bytes = FileSize(path);
        row.status = RowStatus::ready();
        // The icon is appended only in the second pass, so the files accepted before this one are
        // counted in. With 10 icons held and 2 files accepted, this row gets index 12.
        row.imageIndex = int(m_imageList.size()) + int(added.size());
        added.push_back(std::move(row));
    }
    // An empty range may not be announced to the views, so a call that adds nothing ends here.
    if (added.empty())
        return 0;

    const int first = rowCount();
    QStringList toMeasure;
    beginInsertRows(QModelIndex(), first, first + int(added.size()) - 1);
    for (FileRow& row : added) {
        m_imageList.append(SmallFileTypeIcon(row.caption));
        const QString full = row.path + row.caption;
        // Taken before push_back(), the row count is the index the new row is about to get. `full`
        // was built beforehand because the row is moved from below.
        m_rowOf.insert(full, rowCount());
        toMeasure << full;
        m_rows.push_back(std::move(row));
    }
    endInsertRows();
    // Waits until the insertion is closed, as it may send dataChanged for a range that includes
    // the new rows. Measuring starts after that, when m_rowOf can already lead a result to its
    // row.
    forgetAlbums();
    if (m_measuring)
        m_measuring->measure(toMeasure);
    return int(added.size());
}

// Sorting and removing duplicates lets neighbours be found by comparing adjacent entries. The list
// 7, 2, 3, 3 becomes 2, 3, 7: row 7 goes first, then 2 to 3 as one block. Going upwards keeps the
// smaller row numbers valid after each removal.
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
        // The paths are read from the rows, so they must be forgotten before the rows are erased.
        // A forgotten file can be added again.
        for (int r = first; r <= last; ++r)
            m_listed.forget(m_rows[size_t(r)].path + m_rows[size_t(r)].caption);
        m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
        endRemoveRows();
    }
    // Once is enough after the last block, as nothing in the loop reads m_rowOf.
    rebuildRowIndex();
    forgetAlbums();
}

// The icons stay, so rows added later get indexes after the old ones.
void FileListModel::clear() {
    if (m_rows.empty())
        return;
    beginResetModel();
    m_rows.clear();
    m_listed.clear();
    m_rowOf.clear();
    m_albums.clear();
    endResetModel();
}

void FileListModel::recaptionStatuses() {
    if (m_rows.empty())
        return;
    // Sizes carry the language's decimal mark and unit words.
    emit dataChanged(createIndex(0, ColSize), createIndex(rowCount() - 1, ColStatus),
                     {Qt::DisplayRole, Qt::ToolTipRole});
}

// The signal starts at the Change column because a completed status can replace the prediction
// there with a measured value.
void FileListModel::setStatus(int index, const RowStatus& status) {
    if (index < 0 || index >= rowCount())
        return;
    m_rows[size_t(index)].status = status;
    if (status.isReady())
        m_rows[size_t(index)].outputTrace.clear(); // a new run: the old output's levels go
    // A finished row's Change column shows what its output measured.
    emit dataChanged(createIndex(index, ColChange), createIndex(index, ColStatus),
                     {Qt::DisplayRole});
}

void FileListModel::setLog(int index, const QString& log) {
    if (index < 0 || index >= rowCount())
        return;
    m_rows[size_t(index)].log = log;
}

// An unchanged percentage sends no signal, which spares repaints during a run. The signal names
// ProgressRole alone, as the cell's word stays the same.
void FileListModel::setProgress(int index, int percent) {
    if (index < 0 || index >= rowCount() || m_rows[size_t(index)].progress == percent)
        return;
    m_rows[size_t(index)].progress = percent;
    const QModelIndex cell = createIndex(index, ColStatus);
    emit dataChanged(cell, cell, {ProgressRole});
}

bool FileListModel::unreadable(const FileRow& row) const {
    // A file the encoder could not decode when it was listed says so before
    // any run; the run still tries it and tells its own reason.
    return row.status.isReady() && m_measuring && m_measuring->unreadable(row.path + row.caption);
}

QString FileListModel::statusSentence(int index) const {
    if (index < 0 || index >= rowCount())
        return {};
    const FileRow& row = m_rows[size_t(index)];
    if (unreadable(row))
        return Text(Msg::NotAnAudioFile);
    // With the encoder's own phrase after a known failure's reason, and how
    // far a file at work has come.
    const QString sentence = row.status.detailedText();
    // Progress 0 counts as running and is added to the sentence; only -1 leaves it out.
    if (row.progress < 0)
        return sentence;
    return sentence + QLatin1Char(' ') + Text(Msg::RowProgressPercent).arg(row.progress);
}

QString FileListModel::log(int index) const {
    if (index < 0 || index >= rowCount())
        return {};
    return m_rows[size_t(index)].log;
}

// A valid parent means a cell, and cells in a flat table have no children, so Qt expects 0 here.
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
            // The folder's column may be hidden: the tooltip names the whole path.
            return role == Qt::ToolTipRole ? row.path + row.caption : row.caption;
        case ColPath:
            return row.path;
        case ColSize:
            return FormatFileSize(row.bytes);
        case ColLoudness:
        case ColPeak:
        case ColChange:
            return levelData(row, index.column(), role == Qt::ToolTipRole);
        case ColStatus:
            // A word in the cell, the whole sentence in its tooltip.
            if (role == Qt::ToolTipRole)
                return statusSentence(index.row());
            if (unreadable(row))
                return Text(Msg::StatusNotAudio);
            return row.status.shortText();
        }
    } else if (role == Qt::AccessibleDescriptionRole && index.column() == ColStatus) {
        // A screen reader reads the sentence, not the word the column has room for.
        return statusSentence(index.row());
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

// Only the edit role is accepted, and the signal makes the views fetch the new caption.
bool FileListModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                                  int role) {
    if (orientation != Qt::Horizontal || role != Qt::EditRole || section < 0 ||
        section >= m_headers.size())
        return false;
    m_headers[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

// What a finished row's output measured, when its status carries it: the
// change a listener hears, from the decode check (or the lossless steps).
static std::optional<double> MeasuredChangeDb(const RowStatus& status) {
    // No value means that levelData() falls back to the prediction, as it does for a row that is
    // waiting, failed or completed in a way not listed below.
    if (!status.isCompleted())
        return std::nullopt;
    switch (status.completion()) {
    case RowStatus::Completion::ToLoudness:
    case RowStatus::Completion::Raised:
    case RowStatus::Completion::PeaksLowered:
    case RowStatus::Completion::MissedTarget:
    case RowStatus::Completion::VoicesToLoudness:
        return status.gainDb();
    case RowStatus::Completion::Lossless:
    case RowStatus::Completion::LosslessPart:
        return status.losslessDb();
    default:
        return std::nullopt;
    }
}

QVariant FileListModel::levelData(const FileRow& row, int column, bool whole) const {
    if (!m_measuring)
        return {};
    const QString path = row.path + row.caption;
    // Comes before the look at the source's measurement, so a finished row shows its result even
    // when nothing is known of its source.
    if (column == ColChange) {
        if (const std::optional<double> measured = MeasuredChangeDb(row.status))
            return Text(Msg::ChangeMeasured).arg(SignedLevel(*measured, 1));
    }
    const SourceMeasurement* known = m_measuring->lastKnown(path);
    if (!known) {
        // While the measurement is pending only the Loudness column says so; Peak and Change stay
        // blank. For an unreadable file all three do.
        if (m_measuring->unreadable(path) || column != ColLoudness)
            return QVariant();
        // Said in full in the tooltip: the column is as narrow as its figures.
        return whole ? Text(Msg::Measuring) : QStringLiteral("\u2026");
    }
    switch (column) {
    case ColLoudness:
        // Must precede the next return, which reads loudnessLufs without testing that it holds a
        // value.
        if (known->silent())
            return Text(Msg::SilentLevel);
        return Text(Msg::LoudnessValue).arg(Level(*known->analysis.loudnessLufs, 1));
    case ColPeak:
        if (!known->analysis.truePeakDb)
            return QVariant();
        return Text(Msg::TruePeakValue).arg(Level(*known->analysis.truePeakDb, 1));
    case ColChange:
        return changeText(row, whole);
    }
    return {};
}

// Works out the prediction on first use and stores it in the row, so the cell and its tooltip word
// the same result differently. The caller has made sure that m_measuring is set.
QString FileListModel::changeText(const FileRow& row, bool whole) const {
    const QString path = row.path + row.caption;
    if (!row.predicted) {
        // The whole measurement is preferred, and the last known one stands in when it is not
        // available.
        const std::optional<SourceMeasurement> measured = m_measuring->whole(path);
        const SourceMeasurement* known = m_measuring->lastKnown(path);
        if (!measured && !known)
            return QString();
        const bool mp3 = QFileInfo(row.caption).suffix().compare(QLatin1String("mp3"),
                                                                  Qt::CaseInsensitive) == 0;
        std::optional<AlbumLevel> album;
        if (m_planning.albumLevels()) {
            album = albumOf(row.path);
            // The album's gain waits for its last track's measurement.
            if (!album)
                return whole ? Text(Msg::Measuring) : QStringLiteral("\u2026");
        }
        row.predicted = PredictChange(m_planning, measured ? *measured : *known, mp3, album);
    }
    const PredictedChange& c = *row.predicted;
    // The cell says the change in a few words, its tooltip in a sentence:
    // the target, and why a limited file gets less than asked.
    QString text;
    // The cases that return here skip the notes added at the end; those that break go on to them.
    switch (c.kind) {
    case PredictedChange::Kind::Unchanged:
        return Text(Msg::ChangeNone);
    case PredictedChange::Kind::Gain:
        text = Text(Msg::ChangeGain).arg(SignedLevel(c.changeDb, 1));
        break;
    case PredictedChange::Kind::PeaksLimited:
        text = Text(whole ? Msg::ChangePeaksLimited : Msg::ChangeCellLimited)
                   .arg(SignedLevel(c.changeDb, 1));
        break;
    case PredictedChange::Kind::ToTarget:
        text = whole ? Text(Msg::ChangeToTarget).arg(SignedLevel(c.changeDb, 1),
                                                     Level(*c.targetLufs, 0))
                     : Text(Msg::ChangeGain).arg(SignedLevel(c.changeDb, 1));
        break;
    case PredictedChange::Kind::TargetMissed:
        text = whole ? Text(Msg::ChangeTargetMissed)
                           .arg(SignedLevel(c.changeDb, 1), Level(c.reachedLufs, 1),
                                Level(*c.targetLufs, 0))
                     : Text(Msg::ChangeCellLimited).arg(SignedLevel(c.changeDb, 1));
        break;
    case PredictedChange::Kind::Lossless:
        text = Text(Msg::ChangeLossless).arg(SignedLevel(c.changeDb, 1));
        break;
    case PredictedChange::Kind::Silent:
        return Text(whole ? Msg::ChangeSilent : Msg::SilentLevel);
    case PredictedChange::Kind::TooQuiet:
        return Text(whole ? Msg::ChangeTooQuiet : Msg::ChangeCellTooQuiet);
    }
    // Each note takes the text so far as its argument, so they nest: for a short mono file with a
    // target in an album, the short-sound note is innermost and the album note outermost.
    if (c.shortSound)
        text = Text(Msg::ShortSoundNote).arg(text);
    if (c.mono && c.targetLufs)
        text = Text(Msg::MonoNote).arg(text);
    if (c.album)
        text = Text(Msg::AlbumNote).arg(text);
    return text;
}
