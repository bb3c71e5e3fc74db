// Several files at once, and two programs at once: every row its own truth,
// Stop and close with two encoders running, and no program ending another's
// work.

#include "RecordFigures.h"
#include "BatchFixture.h"
#include "QStringPrinter.h"
#include "TestEnvironment.h"
#include "platform/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The last status of each row a batch_driver printed.
QMap<int, QString> LastStatuses(const QByteArray& output) {
    QMap<int, QString> statuses;
    for (const QString& line : QString::fromUtf8(output).split('\n')) {
        const int tab = line.indexOf('\t');
        if (tab > 0)
            statuses[line.left(tab).toInt()] = line.mid(tab + 1);
    }
    return statuses;
}

class ParallelRunTest : public BatchTest<> {
protected:
    static QString s_tone, s_long;

    static void SetUpTestSuite() {
        const QString media = MakeTestFolder("media");
        s_tone = media + "/tone.wav";
        s_long = media + "/long.wav";
        ASSERT_TRUE(MakeTone(s_tone, 3.0));
        ASSERT_TRUE(MakeTone(s_long, 120.0));
    }

    // Stops (or closes) once two files are converting and both have moved.
    void endWhenTwoRun(bool close) {
        rows.onStatus = [this](int, const RowStatus& status) {
            if (status == kConverting)
                ++converting;
        };
        view.onPosition = [this, close](int) {
            if (!current || converting < 2 || current->runningFiles() < 2 ||
                current->stopRequested() || current->closeRequested())
                return;
            if (close)
                current->close();
            else
                current->stop();
        };
    }

    int converting = 0;

    QStringList partials() const {
        return QDir(out).entryList({".loudmill-partial-*"}, QDir::Files | QDir::Hidden);
    }
};

QString ParallelRunTest::s_tone, ParallelRunTest::s_long;

// Two at a time: rows start in list order as slots free up, each row ends
// on its own, a failing file beside good ones fails alone, and the bar ends
// covering the whole batch.
TEST_F(ParallelRunTest, TwoAtATimeEachRowItsOwnOutcome) {
    options.filesAtOnceIndex = 2;
    rows.add(copyIn(s_tone, "a.wav"));
    ASSERT_TRUE(WriteTestFile(in + "/broken.wav", QByteArray(20000, 'x')));
    rows.add(in + "/broken.wav");
    rows.add(copyIn(s_tone, "c.wav"));
    rows.add(copyIn(s_tone, "d.wav"));
    int running = 0, mostAtOnce = 0;
    QList<int> startOrder;
    rows.onStatus = [&](int row, const RowStatus& status) {
        if (status == kConverting) {
            startOrder << row;
            mostAtOnce = std::max(mostAtOnce, ++running);
        } else {
            --running;
        }
    };
    run();
    EXPECT_EQ(statuses(),
              std::vector<RowStatus>({kCompleted,
                                      RowStatus::error("Invalid data found when processing input"),
                                      kCompleted, kCompleted}));
    EXPECT_EQ(startOrder, QList<int>({0, 1, 2, 3}));
    EXPECT_EQ(mostAtOnce, 2);
    EXPECT_EQ(view.maximum, 4 * 1000);
    EXPECT_EQ(view.position, 4 * 1000);
    EXPECT_EQ(Entries(out), QStringList({"a.mp3", "c.mp3", "d.mp3"}));
    EXPECT_FALSE(EncoderRunning());
}

TEST_F(ParallelRunTest, StopWithTwoRunningStopsBoth) {
    options.filesAtOnceIndex = 2;
    for (const char* name : {"one.wav", "two.wav", "three.wav"})
        rows.add(copyIn(s_long, name));
    endWhenTwoRun(false);
    run();
    EXPECT_EQ(statuses(), std::vector<RowStatus>({kStopped, kStopped, kReady}));
    EXPECT_EQ(Entries(out), QStringList());
    EXPECT_EQ(view.states,
              (std::vector<RunState>{RunState::Running, RunState::Stopping, RunState::Idle}));
    EXPECT_FALSE(EncoderRunning());
}

TEST_F(ParallelRunTest, CloseWithTwoRunningStopsBothThenTheEndActions) {
    options.filesAtOnceIndex = 2;
    options.shutdownWhenDone = true;
    for (const char* name : {"one.wav", "two.wav", "three.wav"})
        rows.add(copyIn(s_long, name));
    endWhenTwoRun(true);
    run();
    EXPECT_EQ(statuses(), std::vector<RowStatus>({kStopped, kStopped, kReady}));
    EXPECT_EQ(Entries(out), QStringList());
    EXPECT_EQ(ends.calls, QStringList{"shutdown"});
    EXPECT_FALSE(EncoderRunning());
}

// Two copies of the program converting at the same time, in one home (so
// one private temporary folder), both reading private copies of their
// sources: neither ends the other's encoder or takes its log or copy.
TEST_F(ParallelRunTest, TwoProgramsAtOnceBothComplete) {
    QList<QProcess*> drivers;
    QStringList folders;
    for (int copy = 0; copy < 2; ++copy) {
        const QString folder = MakeTestFolder(QString("program-%1").arg(copy));
        folders << folder;
        QStringList arguments{"--same-folder", "--jobs", "1", folder, "0", "3"};
        for (const char* name : {"song.wav", "other.wav", "third.wav"}) {
            const QString path = folder + "/" + name;
            EXPECT_TRUE(QFile::copy(s_tone, path));
            arguments << path;
        }
        auto* driver = new QProcess;
        driver->start(GetAppFolder() + "batch_driver", arguments);
        ASSERT_TRUE(driver->waitForStarted());
        drivers << driver;
    }
    for (int copy = 0; copy < 2; ++copy) {
        SCOPED_TRACE(copy);
        QProcess* driver = drivers[copy];
        ASSERT_TRUE(driver->waitForFinished(120000));
        EXPECT_EQ(driver->exitCode(), 0) << driver->readAllStandardError().toStdString();
        const QMap<int, QString> statuses = LastStatuses(driver->readAllStandardOutput());
        EXPECT_EQ(WithoutFigures(statuses.values()), QStringList(3, kCompleted.text()));
        for (const char* name : {"song.mp3", "other.mp3", "third.mp3"})
            EXPECT_GT(QFileInfo(folders[copy] + "/" + name).size(), 0) << name;
        delete driver;
    }
    // Each program took its working folder with it.
    QStringList left = QDir(GetTempFolder()).entryList({"run-*"}, QDir::Dirs | QDir::Hidden);
    left.removeAll(QString("run-%1").arg(QCoreApplication::applicationPid()));
    EXPECT_EQ(left, QStringList());
}

} // namespace
