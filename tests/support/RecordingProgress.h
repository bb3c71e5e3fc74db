#pragma once

#include "engine/ffmpeg/EncoderJob.h"

#include <QList>

// A progress view that keeps every maximum and position it is given.
class RecordingProgress : public ProgressView {
public:
    QList<int> maxima;
    QList<int> positions;
    void setMaximum(int seconds) override { maxima << seconds; }
    void setPosition(int seconds) override { positions << seconds; }
};
