/*
 * Works out which rows lack a usable measurement, has their files measured in the background, then
 * gives each album one level. start() queues the paths and onMeasured() counts the answers down.
 * The last answer, a stop or an empty queue leads to finish(), which decides the levels unless
 * stopped and emits done(). Until decide() has run, levelOf() returns nothing.
 */
#include "engine/run/AlbumMeasuring.h"

#include "engine/run/BatchRun.h"
#include "platform/TempFolder.h"

#include <QHash>
#include <QSet>
#include <QTimer>


AlbumMeasuring::AlbumMeasuring(FileRows& rows, const Options& options, QObject* parent)
    : QObject(parent), m_rows(rows), m_options(options),
      m_measuring(MeasurementCache(platform::PrivateMeasurementFolder())) {
    m_measuring.setLogName(QStringLiteral("album-measure"));
    m_measuring.setFilesAtOnce(options.filesAtOnce());
    connect(&m_measuring, &BackgroundMeasuring::measured, this, &AlbumMeasuring::onMeasured);
}

QString AlbumMeasuring::pathOf(int row) const {
    return m_rows.folder(row) + m_rows.caption(row);
}

void AlbumMeasuring::start(int rowTotal) {
    m_rowTotal = rowTotal;
    m_going = true;
    m_stopped = false;
    QStringList asked;
    QSet<QString> seen;
    for (int row = 0; row < m_rowTotal; ++row) {
        const std::optional<SourceMeasurement> listed = m_rows.measurement(row);
        const std::optional<FileStamp> stamp = StampOf(pathOf(row));
        // A file changed since it was listed, or whose stamp cannot be read, is asked for again.
        if (listed && stamp && listed->stamp == *stamp)
            continue;
        const QString path = pathOf(row);
        // Answers are counted per path, not per row: unmeasured rows a, b, a make m_waiting 2.
        if (seen.contains(path))
            continue;
        seen.insert(path);
        asked << path;
        m_rows.setStatus(row, RowStatus::analysing());
    }
    m_waiting = int(asked.size());
    if (asked.isEmpty()) {
        QTimer::singleShot(0, this, &AlbumMeasuring::finish);
        return;
    }
    m_measuring.measure(asked);
}

void AlbumMeasuring::stop() {
    if (!m_going || m_stopped)
        return;
    // Set before stopAll(), so that an answer arriving from here on can neither count down nor
    // finish.
    m_stopped = true;
    m_measuring.stopAll();
    QTimer::singleShot(0, this, &AlbumMeasuring::finish);
}

void AlbumMeasuring::onMeasured(const QString&) {
    if (m_stopped || m_waiting <= 0)
        return;
    if (--m_waiting == 0)
        finish();
}

void AlbumMeasuring::finish() {
    // A stop during an empty start queues finish() twice; the second call must not emit done()
    // again.
    if (!m_going)
        return;
    if (!m_stopped)
        decide();
    m_going = false;
    emit done();
}

std::optional<SourceMeasurement> AlbumMeasuring::measurement(int row) const {
    // Either measurement counts only if it matches the file as it is now.
    const std::optional<FileStamp> stamp = StampOf(pathOf(row));
    if (!stamp)
        return std::nullopt;
    std::optional<SourceMeasurement> listed = m_rows.measurement(row);
    if (listed && listed->stamp == *stamp)
        return listed;
    std::optional<SourceMeasurement> own = m_measuring.whole(pathOf(row));
    if (own && own->stamp == *stamp)
        return own;
    return std::nullopt;
}

void AlbumMeasuring::decide() {
    // Tracks of one album, in list order; an album is what the rows say it is.
    QHash<QString, int> albumIndex;
    std::vector<std::vector<FileAnalysis>> tracks;
    // An unmeasured row keeps -1 and has no say in its album's level.
    m_albumOfRow.assign(size_t(m_rowTotal), -1);
    for (int row = 0; row < m_rowTotal; ++row) {
        std::optional<SourceMeasurement> measured = measurement(row);
        if (!measured)
            continue;
        const QString key = m_rows.albumKey(row);
        auto it = albumIndex.constFind(key);
        if (it == albumIndex.constEnd()) {
            // The index is taken before the album is added: keys A, B, A give rows 0, 1, 0.
            // m_levels is filled in the same order.
            it = albumIndex.insert(key, int(tracks.size()));
            tracks.emplace_back();
        }
        m_albumOfRow[size_t(row)] = *it;
        tracks[size_t(*it)].push_back(AlbumTrackOf(std::move(*measured)));
    }
    m_levels.clear();
    for (const std::vector<FileAnalysis>& album : tracks)
        m_levels.push_back(DecideAlbumLevel(m_options, album));
}

std::optional<AlbumLevel> AlbumMeasuring::levelOf(int row) const {
    if (row < 0 || size_t(row) >= m_albumOfRow.size() || m_albumOfRow[size_t(row)] < 0)
        return std::nullopt;
    return m_levels[size_t(m_albumOfRow[size_t(row)])];
}
