// Inputs found while fuzzing the readers of outside text (the option store,
// the language files, the encoder's log), kept as plain cases so that a fix
// stays fixed. scripts/fuzz.sh runs the fuzzers themselves.

#include "QStringPrinter.h"
#include "RecordingProgress.h"
#include "RunEncoder.h"
#include "TestEnvironment.h"

#include "engine/ffmpeg/EncoderJob.h"
#include "platform/UserStore.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <optional>

namespace {

using platform::StoredValue;
using platform::UserStore;

const QString kKey = QStringLiteral("Software\\Loudmill\\Options");

StoredValue Dword(quint32 n) {
    QByteArray data(4, '\0');
    for (int i = 0; i < 4; ++i)
        data[i] = char((n >> (8 * i)) & 0xff);
    return StoredValue{4, data};
}

class StoreNames : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = MakeTestFolder(QStringLiteral("fuzz-store"));
        m_store.emplace(m_folder + QStringLiteral("/registry.reg"));
    }
    UserStore& store() { return *m_store; }
    QString m_folder;
    std::optional<UserStore> m_store;
};

// FAULT (fuzz_user_store; smallest input: an empty store and the key path U+DDF6): a value name
// or key path holding a lone UTF-16 surrogate is accepted, but UTF-8 cannot carry it, so the file
// gets "?" in its place. setValue() reports success, the value cannot be read back under its
// name, and it lands on whatever value is really named with the "?", changing a value nobody
// asked to change. Either refusing such a name or giving the value back is right.
TEST_F(StoreNames, NameThatUtf8CannotCarryIsRefusedOrKept) {
    const QString lone = QString(QChar(0xD800));
    struct Case {
        const char* what;
        QString key;
        QString name;
        QString neighbourKey; // what the name turns into in the file
        QString neighbourName;
    };
    const Case cases[] = {
        {"value name", kKey, lone + QStringLiteral("x"), kKey, QStringLiteral("?x")},
        {"key path", QStringLiteral("Software\\") + lone, QStringLiteral("n"),
         QStringLiteral("Software\\?"), QStringLiteral("n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(store().setValue(c.neighbourKey, c.neighbourName, Dword(1)));
        if (store().setValue(c.key, c.name, Dword(2))) {
            const std::optional<StoredValue> got = store().value(c.key, c.name);
            EXPECT_TRUE(got && got->data == Dword(2).data) << "set, but not read back";
        }
        const std::optional<StoredValue> neighbour = store().value(c.neighbourKey, c.neighbourName);
        EXPECT_TRUE(neighbour && neighbour->data == Dword(1).data) << "another value was changed";
    }
}

// FAULT (fuzz_encoder_log; smallest input: the log line " time=N/A.0 bitrate="): the progress
// is read from the log's last three lines, whatever they are. Before the first progress line
// (the encoder has printed its header and waits for input) or right after a "time=N/A" one, the
// last lines of an OGG or FLAC header are the input's own tags, which FFmpeg prints there one per
// line. A tag holding "time=" and " bitrate=" is then taken for a progress time; one that is not
// a time fails a good file with "'...' is not a valid time value". "time=N/A.01" fails too: the
// "N/A" check comes before the fraction is cut. The encoder here is a stand-in that prints what
// FFmpeg prints for a tagged input and exits at once, so the last read sees exactly that log.
TEST(ProgressFromTags, TagTextIsNoProgress) {
    const QString folder = MakeTestFolder(QStringLiteral("fuzz-progress"));
    // A private copy: ending the encoder ends every process started from its file.
    const QString encoder = folder + QStringLiteral("/fake-encoder");
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sh"), encoder));
    ASSERT_TRUE(QFile::setPermissions(encoder, QFile::ReadOwner | QFile::ExeOwner));
    const QString header =
        QStringLiteral("  Duration: 00:00:20.00, start: 0.000000, bitrate: 1411 kb/s\n"
                       "Output #0, ogg, to 'out.ogg':\n"
                       "  Stream #0:0: Audio: vorbis, 44100 Hz, stereo, fltp\n"
                       "    Metadata:\n"
                       "      encoder         : Lavc59.37.100 libvorbis\n"
                       "      title           : %1\n");
    struct Case {
        const char* title;
        const char* after; // what the encoder printed after its header
    };
    const Case cases[] = {
        {"Show time=late bitrate= low", ""},
        {"Show time=late bitrate= low", "size=N/A time=N/A bitrate=N/A speed=N/A    \r"},
        {"time=N/A.01 bitrate=", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title + std::string(" / ") + c.after);
        const QString log = header.arg(QString::fromUtf8(c.title)) + QString::fromUtf8(c.after);
        RecordingProgress progress;
        EncoderRequest request;
        request.program = encoder;
        request.arguments = QStringList{QStringLiteral("-c"), QStringLiteral("printf %s \"$1\""),
                                        QStringLiteral("fake-encoder"), log};
        request.workingFolder = folder;
        request.logPath = folder + QStringLiteral("/log.txt");
        const EncoderOutcome outcome = RunEncoder(request, progress);
        EXPECT_TRUE(outcome.started);
        EXPECT_EQ(outcome.errorText, QString());
        EXPECT_EQ(progress.maxima, QList<int>{20});
        EXPECT_TRUE(progress.positions.isEmpty()) << progress.positions.size();
    }
}

} // namespace
