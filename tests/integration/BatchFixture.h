#pragma once

// What the whole-run tests share: a fresh input and output folder per test,
// default options with the sound off, the window's stand-ins, and a run of
// BatchRun over them.

#include "BatchFakes.h"
#include "RowStatusPrinter.h"
#include "TestEnvironment.h"
#include "engine/ffmpeg/EncoderPaths.h"
#include "settings/Options.h"
#include "ProcessList.h"
#include "WaitUntil.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <gtest/gtest.h>
#include <unistd.h>

// Every entry of a folder, hidden ones and folders included.
inline QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Whether an encoder this test started (itself or through a driver) still
// runs; other test programs' encoders are theirs.
inline bool EncoderRunning() {
    const QString encoder = GetEncoderPath();
    for (const auto& p : ListProcesses())
        if (p.executable == encoder && StartedByThisTest(p.pid))
            return true;
    return false;
}

template <class View = RecordingView> class BatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        name.replace('/', '-');
        in = MakeTestFolder("in-" + name);
        out = MakeTestFolder("out-" + name);
        options.outputFolder = out + "/";
        options.playSoundWhenDone = false;
        // One at a time, unless a test asks for more: the bar follows each file.
        options.filesAtOnceIndex = 1;
    }

    // Copies a generated file into the input folder (or `folder`) as `name`.
    QString copyIn(const QString& source, const QString& name, const QString& folder = {}) {
        const QString path = (folder.isEmpty() ? in : folder) + "/" + name;
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(source, path)) << path.toStdString();
        return path;
    }
    // Puts a generated file into the input folder as `name` without copying
    // its bytes: a hard link, for large inputs the run only reads. Never for
    // a file a test writes, or one a run may replace (same-folder output):
    // that would change the shared original too.
    QString linkIn(const QString& source, const QString& name) {
        const QString path = in + "/" + name;
        QFile::remove(path);
        if (::link(QFile::encodeName(source).constData(), QFile::encodeName(path).constData()) != 0) {
            EXPECT_TRUE(QFile::copy(source, path)) << path.toStdString();
        }
        return path;
    }
    // Presses Start and lets the event loop run until the run has ended;
    // `current` lets the recorders' handlers press Stop meanwhile.
    void run() {
        BatchRun batch(rows, view, ends);
        current = &batch;
        RunToEnd(batch, options);
        current = nullptr;
    }
    // A boost's completed row carries the change its decode check measured
    // ("Completed! (+7.5 dB)"); tests about outputs and outcomes compare it
    // as a plain completion. The figures are held against the decoded audio
    // in test_row_texts.
    std::vector<RowStatus> statuses() const {
        std::vector<RowStatus> result;
        for (const auto& r : rows.rows) {
            const bool measured = r.status.isCompleted() &&
                                  (r.status.completion() == RowStatus::Completion::Raised ||
                                   r.status.completion() == RowStatus::Completion::PeaksLowered);
            result.push_back(measured ? RowStatus::completed() : r.status);
        }
        return result;
    }

    QString in, out;
    Options options;
    VectorRows rows;
    View view;
    RecordingRunEnd ends;
    BatchRun* current = nullptr;
};
