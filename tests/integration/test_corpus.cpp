// A corpus of real-world-shaped inputs through every output format, one batch
// per format at 250 %: every row ends with the status that file and format
// can truthfully give, no source changes, a failed row leaves nothing in the
// output folder and a completed one decodes to the source's whole length.

#include "BatchFakes.h"
#include "Corpus.h"
#include "QStringPrinter.h"
#include "RowStatusPrinter.h"
#include "TestEnvironment.h"
#include "settings/Options.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

const RowStatus* const OK = &kCompleted;
// Not given to this format: converting two hours costs seconds per format,
// and the other formats add nothing about long files that MP3 and WAV do not.
const RowStatus* const NOT_RUN = nullptr;
// The encoder's own complaints.
const RowStatus kNoEncoder = RowStatus::error("Error while opening encoder for output stream");
const RowStatus kNoData = RowStatus::error("Invalid data found when processing input");
const RowStatus kBadArgument = RowStatus::error("Invalid argument");
const RowStatus kNoLength = RowStatus::error("DURATION_UNKNOWN");
const RowStatus* const NO_ENC = &kNoEncoder;
const RowStatus* const NO_DATA = &kNoData;
const RowStatus* const BAD_ARG = &kBadArgument;
const RowStatus* const NO_LEN = &kNoLength;

// The output format's extension, by its index in the format list.
QString Extension(int format) {
    return QString::fromLatin1(FormatList()[size_t(format)].extension);
}

constexpr size_t kFormats = 9;
using Statuses = std::array<const RowStatus*, kFormats>; // by format index

struct Expectation {
    const char* file;
    Statuses status;
};

Statuses All(const RowStatus* status) {
    return {status, status, status, status, status, status, status, status, status};
}

// What each input gives in each format. Any change here is a change in what
// users see: measure it, and keep a failure only where it is the truth.
// clang-format off
const Expectation kTable[] = {
    //                           MP3     WAV      WMA      OGG      FLAC     AC3      AAC      M4A      Opus
    // The length is guessed from the bitrate; the output still holds it all.
    {"vbr-no-xing.mp3",         All(OK)},
    // The cover goes along where the container holds one, is dropped elsewhere.
    {"tagged-cover.mp3",        All(OK)},
    // Doubtful, reported: the MP3 encoder picks 8 kbit/s for 8 kHz mono, so
    // any such input under about 5 s makes a valid MP3 under 5000 bytes.
    {"speech-8k-mono.wav",      {OK,      OK,      OK,      OK,      OK,      OK,      OK,      OK,      OK}},
    {"pcm-24bit.wav",           All(OK)},
    // The WMA encoder takes at most 48 kHz and at most two channels. The Opus
    // encoder refuses this source's 5.1(side) layout without "-mapping_family 1"
    // (measured: "Invalid channel layout 5.1(side) for specified mapping family -1").
    {"hires-96k.wav",           {OK,      OK,      NO_ENC,  OK,      OK,      OK,      OK,      OK,      OK}},
    {"surround-51.ac3",         {OK,      OK,      NO_ENC,  OK,      OK,      OK,      OK,      OK,      NO_ENC}},
    {"oggenc.ogg",              All(OK)},
    {"flac-tool.flac",          All(OK)},
    // Just over 5000 bytes in every format (MP3 and AAC by a few hundred).
    {"clip-300ms.wav",          All(OK)},
    {"clip-300ms-lame.mp3",     All(OK)},
    // Valid outputs of 2-5 KB, refused as too small: only WAV and FLAC pass.
    {"clip-100ms.wav",          {OK,      OK,      OK,      OK,      OK,      OK,      OK,      OK,      OK}},
    {"two-hours-8k.mp3",        {OK,      OK,      NOT_RUN, NOT_RUN, NOT_RUN, NOT_RUN, NOT_RUN, NOT_RUN, NOT_RUN}},
    {"empty.wav",               All(NO_DATA)},
    {"empty.mp3",               All(BAD_ARG)},
    // The log's "Duration: N/A" names the failure before its codec complaint.
    {"random.mp3",              All(NO_LEN)},
    {"random-wav.wav",          All(NO_DATA)},
    // All before the cut is converted: the output is as long as the source plays.
    {"truncated-mp3.mp3",       All(OK)},
    // The encoder converts the 30 % that is there and exits 0, but its log
    // complains about the cut, and a complaint marks the file as failed.
    {"truncated-wav.wav",       All(NO_DATA)},
    // Doubtful, reported: the encoder decodes around the bad frames and exits
    // 0 with a whole output, but its log complains, so the file fails.
    {"damaged-frames.mp3",      All(NO_DATA)},
    // Damaged samples are only noise to any reader: nothing to complain about.
    {"damaged-samples.wav",     All(OK)},
    // A fault this table found: the encoder prints every tag into its log,
    // and this title ("Logic 101: Invalid argument") was taken for a
    // complaint, so a good file read "Error: Invalid argument", no output.
    {"title-like-error.mp3",    All(OK)},
    // The same fault: the title "Duration: N/A, live" was read as the
    // input's length, so a good file read "Error: DURATION_UNKNOWN".
    {"title-like-duration.mp3", All(OK)},
    {"text.wav",                All(NO_DATA)},
};
// clang-format on

// Every file in a folder, hidden ones included.
QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

class CorpusTest : public ::testing::TestWithParam<int> {
protected:
    static QString s_corpus;
    static QStringList s_corpusEntries;
    static QMap<QString, QByteArray> s_sha1;

    static void SetUpTestSuite() {
        s_corpus = MakeTestFolder("corpus");
        const QString failure = corpus::MakeCorpus(s_corpus);
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        s_corpusEntries = Entries(s_corpus);
        for (const QString& name : corpus::FileNames())
            s_sha1[name] = Sha1Of(s_corpus + "/" + name);
    }

    void SetUp() override {
        ASSERT_FALSE(s_corpusEntries.isEmpty()) << "no corpus";
    }
};

QString CorpusTest::s_corpus;
QStringList CorpusTest::s_corpusEntries;
QMap<QString, QByteArray> CorpusTest::s_sha1;

TEST(CorpusTable, HasAColumnForEveryFormat) {
    EXPECT_EQ(FormatList().size(), kFormats);
}

TEST(CorpusTable, CoversEveryCorpusFile) {
    QStringList inTable;
    for (const Expectation& e : kTable)
        inTable << e.file;
    EXPECT_EQ(inTable, corpus::FileNames());
}

TEST_P(CorpusTest, EveryRowIsTruthfulAndNoSourceChanges) {
    const int format = GetParam();
    const QString extension = Extension(format);
    const QString out = MakeTestFolder("out-" + extension);

    Options options;
    // One at a time: the bar's maximum is each file's duration.
    options.filesAtOnceIndex = 1;
    options.outputFolder = out + "/";
    options.formatIndex = format;
    options.volumeIndex = 3; // 250%
    options.playSoundWhenDone = false;
    VectorRows rows;
    std::vector<const Expectation*> expected;
    for (const Expectation& e : kTable) {
        if (e.status[size_t(format)] == NOT_RUN)
            continue;
        rows.add(s_corpus + "/" + e.file);
        expected.push_back(&e);
    }
    RecordingView view;
    // The progress bar's end for each row, as it stood when the row got its
    // final status.
    std::vector<int> maximum(expected.size(), -1);
    rows.onStatus = [&](int row, const RowStatus&) { maximum[size_t(row)] = view.maximum; };
    RecordingRunEnd ends;
    {
        BatchRun batch(rows, view, ends);
        RunToEnd(batch, options);
    }

    QStringList completedOutputs;
    for (size_t r = 0; r < expected.size(); ++r) {
        const QString file = expected[r]->file;
        // A boost's measured figure ("Completed! (+7.5 dB)") is held against
        // the decoded audio elsewhere; here a completion is a completion.
        const RowStatus& shown = rows.rows[r].status;
        const bool measured = shown.isCompleted() &&
                              (shown.completion() == RowStatus::Completion::Raised ||
                               shown.completion() == RowStatus::Completion::PeaksLowered);
        const RowStatus status = measured ? RowStatus::completed() : shown;
        const QString output = out + "/" + QFileInfo(file).completeBaseName() + "." + extension;
        SCOPED_TRACE(file.toStdString() + " -> " + extension.toStdString());
        EXPECT_EQ(status, *expected[r]->status[size_t(format)]);
        EXPECT_EQ(Sha1Of(s_corpus + "/" + file), s_sha1[file]) << "the source changed";
        if (status != *OK) {
            EXPECT_FALSE(QFile::exists(output)) << "a failed row left an output";
            continue;
        }
        completedOutputs << QFileInfo(output).fileName();
        const double seconds = corpus::DecodedSeconds(output);
        if (std::isnan(seconds)) {
            ADD_FAILURE() << "a completed output does not decode";
            continue;
        }
        // Codecs pad by up to two frames (a quarter second at 8 kHz); a
        // cut-off output is short by far more.
        // Measured here, for the rows this format completes: each format runs
        // in a program of its own.
        const double source = corpus::DecodedSeconds(s_corpus + "/" + file);
        EXPECT_NEAR(seconds, source, 0.25 + source * 0.01) << "the output is not the whole source";
        if (source >= 3600) { // hours in the length line reach the progress bar
            EXPECT_NEAR(maximum[r], source, source * 0.01);
        }
    }

    // Nothing but the completed outputs: no partial under its hidden name,
    // no half output under the real one.
    completedOutputs.sort();
    EXPECT_EQ(Entries(out), completedOutputs);
    EXPECT_EQ(Entries(s_corpus), s_corpusEntries);
    // The outputs of the long file are large; later formats need the room.
    QDir(out).removeRecursively();
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, CorpusTest, ::testing::Range(0, int(kFormats)),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return Extension(info.param).toUpper().toStdString();
                         });
