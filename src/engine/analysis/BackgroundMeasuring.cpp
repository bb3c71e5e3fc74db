/*
 * Works through a queue of paths in the event loop and keeps one measurement, or one refusal, per
 * file. measure() only queues; pump() answers from memory or the cache and otherwise starts an
 * encoder job, whose end stores the result and schedules the pump again. Each result carries the
 * stamp of the file it was taken from, so a file that has changed counts as unmeasured. Blocks
 * stay in memory only when the cache could not store them, and whole() joins them to the summary
 * again.
 */
#include "engine/analysis/BackgroundMeasuring.h"

#include "engine/ffmpeg/EncoderPaths.h"
#include "engine/outputs/WorkFolder.h"
#include "platform/FileOperations.h"

#include <QTimer>

#include <algorithm>

namespace {

// Cache look-ups handled in one turn of the event loop: a folder of ten
// thousand files is looked up without freezing the window.
constexpr int kLookUpsPerTurn = 200;

} // namespace

// One running encoder with its log. The stamp is taken before decoding starts, so if the file
// changes meanwhile, known() rejects the result.
struct BackgroundMeasuring::Job {
    QString path;
    FileStamp stamp;
    QString logPath;
    std::unique_ptr<EncoderJob> encoder;
};

BackgroundMeasuring::BackgroundMeasuring(MeasurementCache cache, QObject* parent)
    : QObject(parent), m_cache(std::move(cache)) {}

BackgroundMeasuring::~BackgroundMeasuring() {
    stopAll();
}

// A lower count ends no running job; it only holds back new ones.
void BackgroundMeasuring::setFilesAtOnce(int count) {
    m_filesAtOnce = std::max(1, count);
    schedulePump();
}

// Only paths waiting or running are dropped here; files already measured are sorted out in pump().
void BackgroundMeasuring::measure(const QStringList& paths) {
    for (const QString& path : paths) {
        if (m_asked.contains(path))
            continue;
        m_asked.insert(path, true);
        m_waiting.push_back(path);
    }
    schedulePump();
}

// Disconnecting comes first, so that an encoder ended here can no longer call onJobFinished.
// Finished measurements and refusals are kept.
void BackgroundMeasuring::stopAll() {
    m_waiting.clear();
    for (const std::unique_ptr<Job>& job : m_running) {
        disconnect(job->encoder.get(), nullptr, this, nullptr);
        ForceDeleteFile(job->logPath);
    }
    m_running.clear(); // each job ends its own encoder
    m_asked.clear();
}

std::optional<SourceMeasurement> BackgroundMeasuring::known(const QString& path) const {
    const auto it = m_known.constFind(path);
    if (it == m_known.constEnd())
        return std::nullopt;
    const std::optional<FileStamp> now = StampOf(path);
    if (!now || *now != it->stamp)
        return std::nullopt;
    return *it;
}

// The pointer leads into m_known, so use it at once: a later insertion there may invalidate it.
const SourceMeasurement* BackgroundMeasuring::lastKnown(const QString& path) const {
    const auto it = m_known.constFind(path);
    return it == m_known.constEnd() ? nullptr : &*it;
}

std::optional<SourceMeasurement> BackgroundMeasuring::whole(const QString& path) const {
    std::optional<SourceMeasurement> summary = known(path);
    // A file without blocks is already complete as a summary, so the cache need not be read.
    if (!summary || !m_hasBlocks.value(path))
        return summary;
    if (std::optional<SourceMeasurement> stored = m_cache.find(path, summary->stamp))
        return stored;
    const auto held = m_blocksHeld.constFind(path);
    if (held == m_blocksHeld.constEnd())
        return std::nullopt; // the cache lost it: the run measures the file itself
    summary->analysis.loudnessBlocks = *held;
    return summary;
}

// Splits a measurement into the small summary and its blocks. Whether there were blocks is noted
// even when they are dropped, since whole() must tell a file that has none from one whose blocks
// it has to fetch.
void BackgroundMeasuring::keep(const QString& path, SourceMeasurement measurement, bool stored) {
    std::vector<LoudnessBlock> blocks = std::move(measurement.analysis.loudnessBlocks);
    measurement.analysis.loudnessBlocks = {};
    m_hasBlocks.insert(path, !blocks.empty());
    if (!stored && !blocks.empty())
        m_blocksHeld.insert(path, std::move(blocks));
    else
        m_blocksHeld.remove(path);
    m_known.insert(path, std::move(measurement));
}

bool BackgroundMeasuring::unreadable(const QString& path) const {
    const auto it = m_unreadable.constFind(path);
    if (it == m_unreadable.constEnd())
        return false;
    const std::optional<FileStamp> now = StampOf(path);
    return now && *now == *it;
}

// Many requests in one turn share a single pump. The zero timer also keeps measured() from being
// emitted inside measure().
void BackgroundMeasuring::schedulePump() {
    if (m_pumpScheduled)
        return;
    m_pumpScheduled = true;
    QTimer::singleShot(0, this, &BackgroundMeasuring::pump);
}

void BackgroundMeasuring::pump() {
    m_pumpScheduled = false;
    int lookUps = 0;
    while (!m_waiting.empty() && int(m_running.size()) < m_filesAtOnce) {
        // Checked before the path is taken from the queue, so the 201st stays in front for the
        // next turn.
        if (++lookUps > kLookUpsPerTurn) {
            schedulePump();
            return;
        }
        const QString path = m_waiting.front();
        m_waiting.pop_front();
        const std::optional<FileStamp> stamp = StampOf(path);
        if (!stamp) {
            // Gone, or no regular file: a run says so when it reaches it.
            m_asked.remove(path);
            emit measured(path);
            continue;
        }
        const auto known = m_known.constFind(path);
        const auto refused = m_unreadable.constFind(path);
        if ((known != m_known.constEnd() && known->stamp == *stamp) ||
            (refused != m_unreadable.constEnd() && *refused == *stamp)) {
            // The path is released before the signal, so a handler may ask for the same file again
            // at once.
            m_asked.remove(path);
            emit measured(path);
            continue;
        }
        if (std::optional<SourceMeasurement> stored = m_cache.find(path, *stamp)) {
            keep(path, std::move(*stored), true);
            m_asked.remove(path);
            emit measured(path);
            continue;
        }
        startJob(path, *stamp);
    }
}

void BackgroundMeasuring::startJob(const QString& path, const FileStamp& stamp) {
    const QString folder = WorkFolder();
    if (folder.isEmpty()) {
        m_asked.remove(path); // nowhere to log: the run measures the file itself
        emit measured(path);
        return;
    }
    auto job = std::make_unique<Job>();
    job->path = path;
    job->stamp = stamp;
    // The number goes up with every job and is not reset by stopAll(), so a new log never takes
    // the name of an earlier one of this object.
    job->logPath = folder + m_logName + QStringLiteral("%1.txt").arg(m_nextLog++);
    EncoderRequest request;
    request.program = GetEncoderPath();
    request.arguments = MeasurementArguments(path);
    request.workingFolder = GetEncoderFolder();
    request.logPath = job->logPath;
    request.quotedPaths = {path};
    request.metering = Metering::Loudness;
    request.background = true;
    job->encoder = std::make_unique<EncoderJob>(request);
    // The raw pointer stays valid when m_running grows, because only the owning pointers move. The
    // job is connected and listed before start(), so onJobFinished can find it however early the
    // signal comes.
    Job* raw = job.get();
    connect(raw->encoder.get(), &EncoderJob::finished, this, [this, raw] { onJobFinished(raw); });
    m_running.push_back(std::move(job));
    raw->encoder->start();
}

void BackgroundMeasuring::onJobFinished(Job* finished) {
    const auto it = std::find_if(m_running.begin(), m_running.end(),
                                 [finished](const std::unique_ptr<Job>& job) {
                                     return job.get() == finished;
                                 });
    if (it == m_running.end())
        return;
    // Taken out of the list before any signal goes out, so a handler that calls stopAll() cannot
    // delete this job while it is in use.
    std::unique_ptr<Job> job = std::move(*it);
    m_running.erase(it);
    const EncoderOutcome& outcome = job->encoder->outcome();
    ForceDeleteFile(job->logPath);
    m_asked.remove(job->path);
    // The result is stored before measured() is emitted, so known() can already answer in the
    // handler.
    if (std::optional<SourceMeasurement> measurement = ReadMeasurement(outcome, job->stamp)) {
        const bool stored = m_cache.store(job->path, *measurement);
        keep(job->path, std::move(*measurement), stored);
        emit measured(job->path);
    } else if (outcome.started && !outcome.stopped && outcome.exitedNormally) {
        // The encoder ran to its end and found no audio it could decode.
        m_unreadable.insert(job->path, job->stamp);
        emit measured(job->path);
    } else {
        emit measured(job->path);
    }
    // The job is deleted after its own signal has returned.
    job->encoder.release()->deleteLater();
    // A place is free again; without this call the waiting files would stay in the queue.
    schedulePump();
}
