#include "BatchRun.h"

#include "engine/run/AlbumMeasuring.h"
#include "engine/run/FileConversion.h"
#include "engine/outputs/OutputNames.h"
#include "engine/run/RunEnd.h"
#include "engine/outputs/WorkFolder.h"
#include "settings/Options.h"
#include "texts/Messages.h"
#include "platform/FileOperations.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// The bar's steps per file when it covers the whole batch.
constexpr int kStepsPerFile = 1000;

} // namespace

BatchRun::BatchRun(FileRows& rows, RunView& view, RunEnd& runEnd, QObject* parent)
    : QObject(parent), m_rows(rows), m_view(view), m_runEnd(runEnd) {}

BatchRun::~BatchRun() {
    // Each file ends its encoder and deletes what it wrote as it goes.
    for (const auto& file : m_files)
        disconnect(file.get(), nullptr, this, nullptr);
    m_files.clear();
}

// Why Start must not begin, as the box's text; empty when it may.
QString BatchRun::refusal(const Options& options) const {
    if (m_rows.rowCount() == 0)
        return Text(Msg::NoFilesListed);
    const QString folder = options.outputFolder;
    // The encoder runs in its own folder: a relative folder would name
    // another place there than the one the user sees.
    if (!folder.isEmpty() && !QDir::isAbsolutePath(folder))
        return Text(Msg::OutputFolderNotAbsolute);
    // Without its trailing "/", a file standing there is seen as a file.
    const QFileInfo folderInfo(QDir::cleanPath(folder));
    if (!folderInfo.isDir() && !options.sameFolderAsSource) {
        // Something that is not a folder stands where the folder should be.
        if (folderInfo.exists() || folderInfo.isSymLink())
            return Text(Msg::OutputFolderUnwritable).arg(QDir::toNativeSeparators(folder));
        return Text(Msg::DestinationMissing);
    }
    if (!folderInfo.isDir())
        return Text(Msg::DestinationMissing);
    if (!IsUsableNameTemplate(options.nameTemplate))
        return Text(Msg::UnusableNameTemplate);
    if (WorkFolder().isEmpty())
        return Text(Msg::WorkFolderUnusable);
    // Checked by making a file there: neither the folder's mode bits (root
    // passes them) nor its owner say whether it is on a read-only mount.
    if (!options.sameFolderAsSource && FolderWriteError(folder) != 0)
        return Text(Msg::OutputFolderUnwritable).arg(QDir::toNativeSeparators(folder));
    return QString();
}

int BatchRun::filesAtOnce() const {
    return std::max(1, m_options.filesAtOnce());
}

void BatchRun::start(const Options& options) {
    // Start is enabled again while stopped files are still being ended; that
    // click must not begin a second run inside the first.
    if (m_running)
        return;
    const QString refused = refusal(options);
    if (!refused.isEmpty()) {
        m_view.showWarning(refused);
        return;
    }
    m_options = options;
    CleanUpAfterEndedPrograms();

    m_running = true;
    m_ending = false;
    m_view.showRunState(RunState::Running);
    m_stopRequested = false;
    m_closeRequested = false;
    m_rowTotal = m_rows.rowCount();
    m_nextRow = 0;
    m_rowsDone = 0;
    m_outputs.start(m_rows);
    if (m_options.existingOutput() == ExistingOutput::Replace) {
        for (int row = 0; row < m_rowTotal; ++row) {
            const QString folder = WithDelimiter(
                m_options.sameFolderAsSource ? m_rows.folder(row) : m_options.outputFolder);
            m_outputs.noteBeforeRun(folder + OutputNameFor(m_options, m_rows.caption(row)));
        }
    }
    m_wholeBatchBar = filesAtOnce() > 1;
    m_view.setPosition(0);
    m_view.setMaximum(m_wholeBatchBar ? m_rowTotal * kStepsPerFile : 0);
    m_albums.reset();
    if (m_options.albumLevels()) {
        // A track's gain depends on its whole album: every file is measured
        // before the first one is converted.
        m_statusesBeforeAlbums.clear();
        for (int row = 0; row < m_rowTotal; ++row)
            m_statusesBeforeAlbums.push_back(m_rows.status(row));
        m_albums = std::make_unique<AlbumMeasuring>(m_rows, m_options, this);
        connect(m_albums.get(), &AlbumMeasuring::done, this, &BatchRun::onAlbumsMeasured);
        m_albums->start(m_rowTotal);
        return;
    }
    startMoreFiles();
}

void BatchRun::onAlbumsMeasured() {
    if (stopAsked()) {
        // Nothing was converted: the rows say what they said before Start.
        for (int row = 0; row < m_rowTotal && row < m_rows.rowCount(); ++row)
            if (m_rows.status(row) == RowStatus::analysing())
                m_rows.setStatus(row, m_statusesBeforeAlbums[size_t(row)]);
        endRun();
        return;
    }
    startMoreFiles();
}

void BatchRun::stop() {
    if (!m_running || m_ending) {
        m_stopRequested = true;
        return;
    }
    m_stopRequested = true;
    m_view.showRunState(RunState::Stopping);
    if (m_albums && m_albums->isMeasuring()) {
        m_albums->stop(); // the run ends once it has
        return;
    }
    for (const auto& file : m_files)
        file->stop();
    if (m_files.empty() && !m_startingFiles)
        endRun();
}

void BatchRun::close() {
    m_closeRequested = true;
    if (!m_running) {
        emit finished();
        return;
    }
    if (m_ending)
        return; // finished() follows once the end-of-run actions are done
    if (m_albums && m_albums->isMeasuring()) {
        m_albums->stop();
        return;
    }
    for (const auto& file : m_files)
        file->stop();
    if (m_files.empty() && !m_startingFiles)
        endRun();
}

void BatchRun::startMoreFiles() {
    m_startingFiles = true;
    while (!stopAsked() && m_nextRow < m_rowTotal && m_nextRow < m_rows.rowCount() &&
           int(m_files.size()) < filesAtOnce()) {
        startFile(m_nextRow++);
        showProgress();
    }
    m_startingFiles = false;
    if (m_files.empty())
        endRun();
}

void BatchRun::startFile(int row) {
    if (!m_wholeBatchBar) {
        m_view.setPosition(0);
        m_view.setMaximum(0);
    }
    int slot = 0;
    while (m_slotsInUse.count(slot))
        ++slot;
    const FileConversion::Run run{m_options, m_rows, m_outputs, [this] { return stopAsked(); },
                                  m_albums.get()};
    auto file = std::make_unique<FileConversion>(run, row, slot, this);
    FileConversion* raw = file.get();
    connect(raw, &FileConversion::barRangeKnown, this, [this](int maximum) {
        if (!m_wholeBatchBar)
            m_view.setMaximum(maximum);
    });
    connect(raw, &FileConversion::barMoved, this, [this](int position) {
        if (!m_wholeBatchBar)
            m_view.setPosition(position);
    });
    connect(raw, &FileConversion::progressed, this, [this] {
        if (m_wholeBatchBar)
            showProgress();
    });
    connect(raw, &FileConversion::finished, this,
            [this, raw](const RowStatus& status) { onFileFinished(raw, status); });
    try {
        if (const std::optional<RowStatus> early = raw->prepare()) {
            endRowEarly(row, *early);
            return;
        }
        m_slotsInUse.insert(slot);
        m_files.push_back(std::move(file));
        raw->begin();
    } catch (const std::exception& e) {
        // A refused deletion or copy...: this file's failure, not the run's.
        const auto it = std::find_if(m_files.begin(), m_files.end(),
                                     [raw](const auto& f) { return f.get() == raw; });
        if (it != m_files.end()) {
            disconnect(raw, nullptr, this, nullptr);
            m_files.erase(it);
            m_slotsInUse.erase(slot);
        }
        endRowEarly(row, RowStatus::error(QString::fromUtf8(e.what())));
    }
}

// A file that ends before any encoder starts for it.
void BatchRun::endRowEarly(int row, const RowStatus& status) {
    m_rows.setStatus(row, status);
    ++m_rowsDone;
    emit rowFinished(row, status.isCompleted());
}

// The file has written its row: its place goes to the next file.
void BatchRun::onFileFinished(FileConversion* file, const RowStatus& status) {
    if (status.isCompleted() && !file->outputPath().isEmpty())
        m_lastOutputFolder = QFileInfo(file->outputPath()).absolutePath();
    emit rowFinished(file->row(), status.isCompleted());
    if (!m_wholeBatchBar)
        m_view.setPosition(0);

    const auto it = std::find_if(m_files.begin(), m_files.end(),
                                 [file](const auto& f) { return f.get() == file; });
    if (it == m_files.end())
        return;
    // The file is inside its own signal: it goes once that has returned.
    disconnect(file, nullptr, this, nullptr);
    m_slotsInUse.erase(file->slot());
    it->release()->deleteLater();
    m_files.erase(it);
    ++m_rowsDone;
    showProgress();
    startMoreFiles();
}

void BatchRun::showProgress() {
    if (!m_wholeBatchBar)
        return;
    double done = m_rowsDone;
    for (const auto& file : m_files)
        done += file->fraction();
    m_view.setPosition(int(done * kStepsPerFile));
}

// After the last file, however the run ended: the power-off request, then the
// sound; the buttons come back once the sound has ended.
void BatchRun::endRun() {
    if (m_ending || !m_running)
        return;
    m_ending = true;
    const QString sound = GetAppFolder() + "sound/music-box-big-daddy.wav";
    const bool playSound = m_options.playSoundWhenDone && QFileInfo::exists(sound);
    connect(
        &m_runEnd, &RunEnd::finished, this,
        [this] {
            m_view.showRunState(RunState::Idle);
            m_running = false;
            m_ending = false;
            emit finished();
        },
        Qt::SingleShotConnection);
    m_runEnd.begin(m_options.shutdownWhenDone, playSound ? sound : QString());
}
