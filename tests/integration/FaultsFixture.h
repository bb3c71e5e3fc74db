#pragma once

// What the fault tests share: small file helpers, the batch driver run in a
// process of its own, a view that keeps every progress maximum, and the
// fixture with its generated sources.

#include "BatchFixture.h"
#include "ProcessList.h"
#include "QStringPrinter.h"
#include "TestEnvironment.h"
#include "engine/ffmpeg/EncoderPaths.h"
#include "settings/Options.h"
#include "platform/FileOperations.h"
#include "platform/Folders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace faults {

const RowStatus kNoSuchFile = RowStatus::error("No such file or directory");
const RowStatus kCannotWrite = RowStatus::failed(RowStatus::Failure::CannotWriteOutputFolder);

QString Listing(const QString& folder) {
    return Entries(folder).join(" | ");
}

// Whether a hidden partial output in the folder has been written to.
bool PartialBeingWritten(const QString& folder) {
    for (const QString& e : Entries(folder))
        if (e.startsWith(".loudmill-partial-") && QFileInfo(folder + "/" + e).size() > 0)
            return true;
    return false;
}

// Whether users other than the owner may run the file: every folder on the
// way must let them through, and the file itself let them execute it.
inline bool OthersCanRun(const QString& path) {
    struct stat st {};
    QString at = QFileInfo(path).absoluteFilePath();
    for (bool file = true;; file = false) {
        if (::stat(QFile::encodeName(at).constData(), &st) != 0 || !(st.st_mode & S_IXOTH))
            return false;
        if (!file && at == "/")
            return true;
        at = QFileInfo(at).path();
    }
}

double DurationSeconds(const QString& path) {
    QString text;
    if (RunTool("ffprobe",
                {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path},
                &text) != 0)
        return NAN;
    bool ok = false;
    const double seconds = text.trimmed().toDouble(&ok);
    return ok ? seconds : NAN;
}

// The last status of each row printed by a batch_driver run, as its text:
// compare with RowStatus::text().
struct DriverRun {
    bool hung = false; // still running after the limit, and ended here
    int exitCode = -1;
    QMap<int, QString> statuses;
    QString errors;
};

// The limit only tells a hang from a run: the runs here take a second or so.
DriverRun
RunDriver(const QStringList& arguments,
          const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
          int hangLimitMs = 60000) {
    DriverRun result;
    QProcess driver;
    driver.setProcessEnvironment(environment);
    driver.start(GetAppFolder() + "batch_driver", arguments);
    if (!driver.waitForStarted())
        return result;
    if (!driver.waitForFinished(hangLimitMs)) {
        result.hung = true;
        driver.kill();
        driver.waitForFinished();
        // Its encoder follows it out, a moment later.
        WaitUntil([] { return !EncoderRunning(); }, 2000);
    } else if (driver.exitStatus() == QProcess::NormalExit) {
        result.exitCode = driver.exitCode();
    }
    for (const QString& line : QString::fromUtf8(driver.readAllStandardOutput()).split('\n')) {
        const int tab = line.indexOf('\t');
        if (tab > 0)
            result.statuses[line.left(tab).toInt()] = line.mid(tab + 1);
    }
    result.errors = QString::fromUtf8(driver.readAllStandardError());
    return result;
}

// A view that also keeps every progress maximum a run sets (0 excluded).
struct MaximaView : RecordingView {
    std::vector<int> maxima;
    void setMaximum(int seconds) override {
        RecordingView::setMaximum(seconds);
        if (seconds > 0)
            maxima.push_back(seconds);
    }
};

} // namespace faults

using namespace faults;

class FaultsTest : public BatchTest<MaximaView> {
protected:
    inline static QString s_tone;   // 3 s stereo WAV
    inline static QString s_medium; // 60 s: about 10 MB as WAV, under a second to convert
    inline static QString s_long;   // 300 s: seconds to convert to MP3, time to act mid-file

    static void SetUpTestSuite() {
        const QString media = MakeTestFolder("media");
        s_tone = media + "/tone.wav";
        s_medium = media + "/medium.wav";
        s_long = media + "/long.wav";
        ASSERT_TRUE(MakeTone(s_tone, 3.0));
        ASSERT_TRUE(MakeTone(s_medium, 60.0));
        ASSERT_TRUE(MakeTone(s_long, 300.0));
    }

    void SetUp() override {
        BatchTest::SetUp();
        // A killed run elsewhere may have left copies here; each test starts clean.
        for (const QString& e : Entries(GetTempFolder()))
            QFile::remove(GetTempFolder() + e);
    }
    void TearDown() override {
        BatchTest::TearDown();
        EXPECT_FALSE(EncoderRunning());
    }

    // Staged copies still in the private temporary folder: the files in the
    // working folders of this and of other (killed) programs, by name, the
    // logs and the folders' locks aside.
    QStringList strayCopies() const {
        QStringList result;
        QDirIterator it(GetTempFolder(), QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QString name = it.fileName();
            // The lock, the logs and the list of partials the program claimed.
            if (name == ".lock" || name == "partials" ||
                (name.startsWith("conversion_output") && name.endsWith(".txt")))
                continue;
            result << name;
        }
        result.sort();
        return result;
    }
};
