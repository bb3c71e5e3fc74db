// The store file itself: its text form, what survives a round trip, what
// happens to a file that does not parse or is not a plain file, and two
// programs writing at the same moment.

#include "QStringPrinter.h"
#include "StoredOptions.h"
#include "TestEnvironment.h"

#include "settings/OptionStore.h"
#include "platform/UserStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <ostream>

namespace {

using platform::StoredValue;
using platform::UserStore;
using platform::ValueType;

const QString kKey = QStringLiteral("Software\\Loudmill\\Options");

// A file that is missing or cannot be opened reads as empty bytes, just like an empty one.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE leaves just this helper when the write fails; the calling test is marked failed but
// runs on.
void WriteAll(const QString& path, const QByteArray& bytes) {
    ASSERT_TRUE(WriteTestFile(path, bytes));
}

class Store : public ::testing::Test {
protected:
    // The tests of one run share a home folder, so the store, its lock and any leftovers of the
    // test before are cleared here. The folder is made again because WriteAll creates files but no
    // folders.
    void SetUp() override {
        QDir(folder()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder()));
    }
    static QString path() { return UserStore::defaultPath(); }
    static QString folder() { return QFileInfo(path()).path(); }
    // Every file of the store's folder but the store and its lock.
    static QStringList OtherFiles() {
        // Hidden and System widen the listing to dot files and to links whose target is missing,
        // so a stray entry of such a kind is noticed too.
        QStringList files = QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden |
                                                     QDir::NoDotAndDotDot | QDir::System);
        files.removeAll("registry.reg");
        files.removeAll("registry.reg.lock");
        return files;
    }
};

TEST_F(Store, DefaultPathFollowsXdgConfigHome) {
    EXPECT_EQ(UserStore::defaultPath(), TestHome() + "/.config/Loudmill/registry.reg");
}

// Compares the whole file byte for byte, which also fixes the order: values stand in the order
// they were first written, and the value with the empty name is spelled "@".
TEST_F(Store, WritesRegeditText) {
    RegWriteString(OptionsKey, "cbLang", "English");
    RegWriteInteger(OptionsKey, "ComboBox4", 0);
    // A negative number is stored as its 32-bit two's complement: -2 becomes fffffffe.
    RegWriteInteger(OptionsKey, "TrackBar1", -2);
    RegWriteString(OptionsKey, "edOutputDir", "C:\\a \"b\"");
    UserStore store;
    // The length 4 is given because the bytes hold NULs, at which a plain literal would be cut.
    // They are "A" and a terminator in UTF-16, low byte first, and come out as 41,00,00,00.
    ASSERT_TRUE(store.setValue(kKey, "x", {quint32(ValueType::ExpandString), {"A\0\0\0", 4}}));
    ASSERT_TRUE(store.setValue(kKey, "", {quint32(ValueType::Binary), "\x01\xff"}));
    EXPECT_EQ(ReadAll(path()), QByteArray("REGEDIT4\n"
                                          "\n"
                                          "[Software\\Loudmill\\Options]\n"
                                          "\"cbLang\"=\"English\"\n"
                                          "\"ComboBox4\"=dword:00000000\n"
                                          "\"TrackBar1\"=dword:fffffffe\n"
                                          "\"edOutputDir\"=\"C:\\\\a \\\"b\\\"\"\n"
                                          "\"x\"=hex(2):41,00,00,00\n"
                                          "@=hex:01,ff\n"));
    // A finished write must leave nothing beside the store and its lock, neither a new file
    // waiting to be renamed nor a file set aside.
    EXPECT_TRUE(OtherFiles().isEmpty()) << OtherFiles().join(' ').toStdString();
}

TEST_F(Store, HostileTextsAndNamesRoundTrip) {
    // Quotes and backslashes test the escaping, line breaks the one-line rule, and texts that look
    // like a section or a value the parser. The lone surrogate has no valid UTF-8 form, yet must
    // come back unchanged.
    const QString texts[] = {
        "",
        "say \"hi\"",
        "C:\\path\\",
        "\\",
        "\\\"",
        "\"",
        "line1\nline2",
        "cr\ronly",
        "tab\there",
        QString::fromUtf8("Größe – 音量 😀"),
        "  blanks  ",
        "=;[Software\\Other]",
        "\"x\"=dword:00000001",
        QString(QChar(0xD800)) + "lone surrogate",
        QString("embedded") + QChar(0x7f),
    };
    // A running number is added to each name, so the 6 names and 15 texts make 90 different
    // values. The empty name and "@" therefore appear here as "45" or "@60", not bare.
    const QString names[] = {"plain", "na\"me\\", QString::fromUtf8("Ünïcode"), "", "@", "a=b"};
    int i = 0;
    for (const QString& name : names)
        for (const QString& text : texts)
            RegWriteString(OptionsKey, name + QString::number(i++), text);

    // One line per value, so nothing in a text can start a line of its own.
    const QList<QByteArray> lines = ReadAll(path()).split('\n');
    // Three lines come first (signature, blank line, section), then one per value, and the split
    // yields an empty piece after the last line break: 3 + 90 + 1 = 94.
    EXPECT_EQ(lines.size(), 3 + i + 1) << ReadAll(path()).toStdString();

    // The count starts again so that both loops rebuild the names in the order they were written.
    i = 0;
    for (const QString& name : names)
        for (const QString& text : texts) {
            const QString n = name + QString::number(i++);
            EXPECT_EQ(StoredOptionText(n), text) << n.toStdString();
        }
}

TEST_F(Store, ReadsRegeditTextWrittenByHand) {
    // Covers what a person or another tool may write: a byte order mark, CRLF line ends, a
    // comment, blanks around "=", backslashes at both ends of a key, other letter case, a hex
    // value continued on a second line, and a key that appears twice.
    WriteAll(path(), "\xEF\xBB\xBFREGEDIT4\r\n"
                     "; written by hand\r\n"
                     "[Software\\Other]\r\n"
                     "\"cbLang\"=\"wrong key\"\r\n"
                     "\r\n"
                     "[\\Software\\Loudmill\\Options\\]\r\n"
                     "  \"cbLang\" = \"Deutsch\"  \r\n"
                     "\"edOutputDir\"=\"C:\\Music\\Pop\"\r\n"
                     "\"cbxShutdownPCWhenDone\"=DWORD:0000000A\r\n"
                     "\"long\"=hex(2):41,00,42,\\\r\n"
                     "  00,00,00\r\n"
                     "\"twice\"=dword:1\r\n"
                     "[SOFTWARE\\LOUDMILL\\OPTIONS]\r\n"
                     "\"twice\"=dword:2\r\n");
    EXPECT_EQ(StoredOptionText("cbLang"), QString("Deutsch"));
    // A backslash that escapes nothing is kept as written.
    EXPECT_EQ(StoredOptionText("edOutputDir"), QString("C:\\Music\\Pop"));
    // The digits are hexadecimal whatever the case of the "DWORD" before them, so 0000000A is 10.
    EXPECT_EQ(StoredOptionNumber("cbxShutdownPCWhenDone"), 10);
    // The two lines join to 41,00,42,00,00,00: "A", "B" and the terminator, which is not part of
    // the text.
    EXPECT_EQ(StoredOptionText("long"), QString("AB"));
    // Key names match without regard to case, so both sections are one key and the later value
    // replaces the earlier.
    EXPECT_EQ(StoredOptionNumber("twice"), 2);
    // A change keeps the other key and every value.
    RegWriteBool(OptionsKey, "new", true);
    // "wrong key" has 9 characters; with the terminator that is 10 UTF-16 units, or 20 bytes.
    EXPECT_EQ(UserStore().value("Software\\Other", "cbLang")->data.size(), 20);
    EXPECT_EQ(StoredOptionText("long"), QString("AB"));
    EXPECT_EQ(StoredOptionNumber("twice"), 2);
    EXPECT_EQ(StoredOptionNumber("new"), 1);
}

TEST_F(Store, UnparsableFileIsSetAsideAndDefaultsUsed) {
    const QByteArray damaged[] = {
        QByteArray("\x00\x17garbage\xff", 10),
        "REGEDIT4\n\n[Software\\Loudmill\\Opt",                         // torn in a section header
        "REGEDIT4\n\n[Software\\Loudmill\\Options]\n\"cbLang\"=\"Engl", // torn in a text
        "REGEDIT4\n[Software\\Loudmill\\Options]\n\"n\"=dword:zz\n",
        "REGEDIT4\n[Software\\Loudmill\\Options]\n\"n\"=hex(2):4\n1,00\n",
        "REGEDIT4\n\"n\"=dword:00000001\n", // value outside any key
        "REGEDIT4\n[Software\\Loudmill\\Options]\n\"n\"=\"bad \xC3\x28 UTF-8\"\n",
        "Windows Registry Editor Version 5.00\n",
    };
    // Holds the contents of the files set aside so far. The damaged samples all differ, so its
    // size is also the number of such files expected in the folder.
    QSet<QByteArray> setAside;
    for (const QByteArray& bytes : damaged) {
        SCOPED_TRACE(bytes.toStdString());
        // The previous round ended with a working store, so that round's write must not have added
        // or removed a file here.
        ASSERT_TRUE(OtherFiles().size() == setAside.size());
        WriteAll(path(), bytes);
        // This first read meets the damaged file and sets it aside. Nothing is salvaged from it,
        // not even the torn "cbLang" of the third sample, and the next read already finds a fresh
        // store.
        EXPECT_FALSE(StoredOptionValue("n").has_value());
        EXPECT_FALSE(StoredOptionValue("cbLang").has_value());
        // Each damaged file is kept whole, under a name of its own.
        const QStringList others = OtherFiles();
        // Exactly one more file than before: the second read above had nothing left to set aside.
        ASSERT_EQ(others.size(), setAside.size() + 1);
        for (const QString& name : others) {
            EXPECT_TRUE(name.startsWith("registry.reg.damaged-")) << name.toStdString();
            setAside.insert(ReadAll(folder() + "/" + name));
        }
        EXPECT_TRUE(setAside.contains(bytes));
        // The store starts again, empty, and works.
        RegWriteInteger(OptionsKey, "n", 5);
        EXPECT_EQ(StoredOptionNumber("n"), 5);
    }
}

TEST_F(Store, EmptyFileIsAnEmptyStore) {
    // Zero bytes lack the signature line too, but count as a store without values, not as damage.
    WriteAll(path(), "");
    EXPECT_FALSE(StoredOptionValue("n").has_value());
    RegWriteInteger(OptionsKey, "n", 4);
    EXPECT_EQ(StoredOptionNumber("n"), 4);
    EXPECT_TRUE(OtherFiles().isEmpty());
}

// Not a plain file at the store's path: the store is unusable, and what the
// user put there is neither followed nor replaced.
TEST_F(Store, LinkOrFolderAtThePathIsLeftAlone) {
    const QString elsewhere = MakeTestFolder("elsewhere") + "/registry.reg";
    const QByteArray content = "REGEDIT4\n\n[Software\\Loudmill\\Options]\n\"n\"=dword:00000007\n";
    WriteAll(elsewhere, content);
    ASSERT_TRUE(QFile::link(elsewhere, path()));
    // The link's target does hold "n" with 7, so finding nothing proves that the link was not
    // followed.
    EXPECT_FALSE(StoredOptionValue("n").has_value());
    RegWriteInteger(OptionsKey, "n", 9);
    EXPECT_FALSE(StoredOptionValue("n").has_value());
    EXPECT_TRUE(QFileInfo(path()).isSymLink());
    // The 9 written above must have reached neither the target nor a new file in the link's place.
    EXPECT_EQ(ReadAll(elsewhere), content);

    // Removes the link itself; its target stays.
    ASSERT_TRUE(QFile::remove(path()));
    // With a link that leads nowhere, a write that followed it would show by creating the missing
    // file.
    ASSERT_TRUE(QFile::link(TestHome() + "/missing.reg", path()));
    RegWriteInteger(OptionsKey, "n", 9);
    EXPECT_FALSE(QFile::exists(TestHome() + "/missing.reg"));

    ASSERT_TRUE(QFile::remove(path()));
    ASSERT_TRUE(QDir().mkdir(path()));
    RegWriteInteger(OptionsKey, "n", 9);
    EXPECT_FALSE(StoredOptionValue("n").has_value());
    EXPECT_TRUE(QFileInfo(path()).isDir());
}

TEST_F(Store, FolderThatCannotBeMadeLeavesTheStoreUnusable) {
    QDir(folder()).removeRecursively();
    // A plain file now has the folder's name, so the folder cannot be created.
    WriteAll(folder(), "a file where the folder should be");
    EXPECT_FALSE(UserStore().openKey(kKey));
    EXPECT_FALSE(StoredOptionValue("n").has_value());
    // Writing an option to an unusable store is dropped without an exception.
    EXPECT_NO_THROW(RegWriteInteger(OptionsKey, "n", 2));
    // SetUp clears folders, not a file of that name, so its mkpath would fail in the next test if
    // this stayed.
    ASSERT_TRUE(QFile::remove(folder()));
}

// A writer killed between making its new file and renaming it leaves
// "registry.reg.new-XXXXXX" behind; the next write removes such files (no
// writer is inside that step while the lock is held) and nothing else.
TEST_F(Store, NewFilesOfKilledWritersGoAtTheNextWrite) {
    RegWriteInteger(OptionsKey, "before", 1);
    const QString left = path() + ".new-a1B2c3";
    WriteAll(left, "[Software\\Loudmill\\Options]\n\"torn\"=dwor");
    // Near misses of the pattern: a suffix of four characters instead of six, an ending after the
    // six, and another file's name before them.
    const QStringList kept{"registry.reg.new-keep", "registry.reg.new-a1B2c3.txt",
                           "other.reg.new-a1B2c3"};
    for (const QString& name : kept)
        WriteAll(folder() + "/" + name, "not ours to remove");
    const QString outside = TestHome() + "/outside.txt";
    WriteAll(outside, "a link's target");
    // This link and the folder below have matching names with six-character suffixes, but are not
    // plain files, so they must stay.
    ASSERT_TRUE(QFile::link(outside, path() + ".new-link00"));
    ASSERT_TRUE(QDir().mkpath(path() + ".new-dir000"));

    RegWriteInteger(OptionsKey, "after", 2);
    EXPECT_FALSE(QFileInfo::exists(left));
    QStringList expected = kept + QStringList{"registry.reg.new-dir000", "registry.reg.new-link00"};
    // Both lists are sorted the same way, so the comparison does not depend on the order of the
    // folder listing.
    expected.sort();
    QStringList others = OtherFiles();
    others.sort();
    EXPECT_EQ(others, expected);
    EXPECT_EQ(ReadAll(outside), "a link's target");
    EXPECT_EQ(StoredOptionNumber("before"), 1);
    EXPECT_EQ(StoredOptionNumber("after"), 2);
}

// Two running copies of the program each change options: every change
// must survive, whichever copy wrote last.
TEST_F(Store, TwoWritersAtOnceLoseNothing) {
    constexpr int kCount = 60;
    const QString writer = QCoreApplication::applicationDirPath() + "/options_store_writer";
    ASSERT_TRUE(QFileInfo(writer).isExecutable()) << writer.toStdString();
    QProcess first;
    QProcess second;
    // The writers' messages go straight to the test's own output, where they help explain a
    // failure.
    for (QProcess* p : {&first, &second}) {
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->setStandardInputFile(QProcess::nullDevice());
    }
    // Both are started before either is waited for, so that their writes overlap.
    first.start(writer, {"a", QString::number(kCount)});
    second.start(writer, {"b", QString::number(kCount)});
    for (QProcess* p : {&first, &second}) {
        ASSERT_TRUE(p->waitForFinished(60000));
        // Checked along with the exit code, which means nothing after a crash.
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0);
    }
    for (const char* prefix : {"a", "b"})
        for (int i = 0; i < kCount; ++i) {
            // The writers use separate names, a0 to a59 and b0 to b59, each holding its own
            // number. A missing one was lost when a writer saved over the other's change.
            const QString name = prefix + QString::number(i);
            ASSERT_TRUE(StoredOptionValue(name).has_value()) << name.toStdString();
            EXPECT_EQ(StoredOptionNumber(name), i);
        }
    EXPECT_TRUE(OtherFiles().isEmpty()) << OtherFiles().join(' ').toStdString();
}

} // namespace
