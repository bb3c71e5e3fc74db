#pragma once

// Ten seconds of a listed file around its loudest passage, as it is and as a
// run with the current options would make it, each decoded to a WAV file a
// player can play. The result goes through what the whole file would: the
// same level plan made from the whole file's measurement (so a loudness
// target's gain is the file's, not the passage's), the same encoder
// arguments, limiter and bitrate, and the same decode check with its
// re-encodes. The encode starts a few seconds before the passage, so the
// limiter and the voice leveller arrive at it in the state the whole file's
// encode has them there; the extra seconds are cut away when it is decoded.
//
// What a passage cannot tell is left out: the check's loudness correction,
// which needs the whole output. A lossless MP3 change is the decoded
// passage raised by its steps, which is what the edited frames decode to.

#include "engine/analysis/SourceMeasurement.h"
#include "engine/ffmpeg/EncoderJob.h"
#include "engine/levels/LevelPlan.h"
#include "settings/Options.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// Where the passage lies in the file, in seconds.
struct PreviewSpan {
    double startSeconds = 0;
    double seconds = 0;
};

// The `seconds` whose 100 ms blocks are loudest on the whole (by their mean
// energy), within a file of `fileSeconds`; the whole file when it is shorter.
// Without blocks (silence, a short sound), the file's start.
PreviewSpan LoudestSpan(const std::vector<LoudnessBlock>& blocks, double fileSeconds,
                        double seconds);

class FilePreview : public QObject {
    Q_OBJECT
public:
    static constexpr double kSeconds = 10.0;

    // `measured`: the whole file's measurement with its blocks, as the list
    // took it when the file was listed. `folder`: where the WAV files and
    // the encoded passage go (the program's private working folder).
    FilePreview(const Options& options, const QString& sourcePath,
                const SourceMeasurement& measured, const QString& folder,
                std::optional<AlbumLevel> album = std::nullopt, QObject* parent = nullptr);
    ~FilePreview() override; // ends an encoder still at work

    // Makes both files; finished() follows in every case, never from inside.
    void start();
    void stop();

    const PreviewSpan& span() const { return m_span; }
    // The passage as it is and as it will be, as 16-bit WAV; set once finished(true).
    const QString& originalWav() const { return m_originalWav; }
    const QString& resultWav() const { return m_resultWav; }
    // Each pass's command line and output, for whoever wants to know why it failed.
    const QString& log() const { return m_log; }

signals:
    void finished(bool made);

private:
    enum class Step { Original, Analysis, Encode, Check, Result };

    void run(Step step, const QStringList& arguments, Metering metering = Metering::None);
    void onJobFinished();
    bool jobSucceeded() const;
    void startAfterOriginal();
    void startEncode();
    void afterCheck();
    void finish(bool made);

    const Options m_options;
    const QString m_sourcePath;
    const SourceMeasurement m_measured;
    // In album mode the album's one level, which the whole file would take.
    const std::optional<AlbumLevel> m_album;
    PreviewSpan m_span;
    double m_prerollSeconds = 0; // encoded before the passage, cut away after
    QString m_encodedPath;
    QString m_originalWav;
    QString m_resultWav;
    QString m_logPath;
    QString m_log;
    Step m_step = Step::Original;
    std::optional<LevelPlan> m_plan;
    std::optional<double> m_losslessDb; // the MP3 edit's gain, for a lossless change
    int m_reEncodes = 0;
    std::unique_ptr<EncoderJob> m_job;
    bool m_finished = false;
};
