#pragma once

// One encoder job run to its end in a local event loop, for tests of the job
// itself: the program never waits this way (each job's end starts the next).

#include "engine/ffmpeg/EncoderJob.h"

#include <QEventLoop>
#include <QObject>

#include <functional>

// `whileRunning` is called once the job has been started (a test may arrange
// a stop from it).
inline EncoderOutcome RunEncoder(const EncoderRequest& request, ProgressView& progress,
                                 const std::function<void(EncoderJob&)>& whileRunning = {}) {
    EncoderJob job(request);
    QEventLoop loop;
    QObject::connect(&job, &EncoderJob::durationKnown, &job,
                     [&progress](int seconds) { progress.setMaximum(seconds); });
    QObject::connect(&job, &EncoderJob::progressed, &job,
                     [&progress](int seconds) { progress.setPosition(seconds); });
    QObject::connect(&job, &EncoderJob::finished, &loop, &QEventLoop::quit);
    job.start();
    if (whileRunning)
        whileRunning(job);
    if (!job.isFinished())
        loop.exec();
    return job.outcome();
}
