#pragma once

// Listed files measured in the background: each path asked for is looked up
// in the cache of earlier measurements, and otherwise decoded once by the
// encoder at a lower priority, a few files at once, with the meter reading
// the loudness, peaks and length (SourceMeasurement). A file the encoder
// cannot decode is known at once as no audio file, before any run.

#include "engine/analysis/MeasurementCache.h"
#include "engine/analysis/SourceMeasurement.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

class BackgroundMeasuring : public QObject {
    Q_OBJECT
public:
    explicit BackgroundMeasuring(MeasurementCache cache, QObject* parent = nullptr);
    ~BackgroundMeasuring() override;

    // How many files are decoded at once (at least one).
    void setFilesAtOnce(int count);
    // The start of the measuring encoders' log names in the work folder;
    // two measurings of one program need two.
    void setLogName(const QString& start) { m_logName = start; }
    // Asks for these files; one known, unreadable or waiting already is not
    // asked twice, unless it changed since.
    void measure(const QStringList& paths);
    // Ends every measuring encoder and forgets what waits.
    void stopAll();

    // What is known of the file as it is now, without its 100 ms blocks
    // (a list of ten thousand files keeps only these few numbers each);
    // nothing when it is not measured yet or changed since.
    std::optional<SourceMeasurement> known(const QString& path) const;
    // The same without asking whether the file changed: for painting a row.
    const SourceMeasurement* lastKnown(const QString& path) const;
    // The whole measurement with its blocks, read back from the cache, as a
    // run takes it; nothing when it is not to be had whole.
    std::optional<SourceMeasurement> whole(const QString& path) const;
    // The encoder could not decode the file as it is now: damaged, or not audio.
    bool unreadable(const QString& path) const;

signals:
    // The file asked for is done with: known() or unreadable() now answers
    // for it, or neither when it could not be measured (gone meanwhile, no
    // regular file, the encoder ended by a signal).
    void measured(const QString& path);

private:
    struct Job;
    void schedulePump();
    void pump();
    void startJob(const QString& path, const FileStamp& stamp);
    void onJobFinished(Job* job);

    MeasurementCache m_cache;
    int m_filesAtOnce = 2;
    bool m_pumpScheduled = false;
    int m_nextLog = 0;
    QString m_logName = QStringLiteral("measure");
    void keep(const QString& path, SourceMeasurement measurement, bool stored);

    QHash<QString, SourceMeasurement> m_known; // without blocks
    // Blocks the cache could not take, and which files have blocks at all.
    QHash<QString, std::vector<LoudnessBlock>> m_blocksHeld;
    QHash<QString, bool> m_hasBlocks;
    QHash<QString, FileStamp> m_unreadable;
    QHash<QString, bool> m_asked; // waiting or running
    std::deque<QString> m_waiting;
    std::vector<std::unique_ptr<Job>> m_running;
};
