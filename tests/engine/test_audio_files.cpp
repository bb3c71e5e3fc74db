/*
 * Checks that the ways of recognising an audio input agree: by a file's name, in the open dialog's
 * filter and in a folder scan. The extension list is the common measure, so its own form is
 * checked first, and the filter and the scan patterns are then held against it. Only the scan test
 * touches the disk, in a test folder of its own.
 */
#include "engine/ffmpeg/AudioFiles.h"

#include "QStringPrinter.h"
#include "TestEnvironment.h"
#include "settings/Options.h"
#include "platform/FolderScan.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

TEST(InputExtensions, LowerCaseUniqueAndTheOutputFormatsFirst) {
    const QStringList& extensions = InputExtensions();
    EXPECT_EQ(extensions.size(), 21);
    // A set drops repeats, so equal sizes mean that no extension is listed twice.
    EXPECT_EQ(QSet<QString>(extensions.begin(), extensions.end()).size(), extensions.size());
    for (const QString& extension : extensions)
        EXPECT_EQ(extension, extension.toLower());
    // Whatever Loudmill writes it can read again.
    QStringList outputs;
    for (const FormatItem& format : FormatList())
        outputs << QString::fromLatin1(format.extension);
    // Order counts here: the list must open with the output formats' extensions in the order of
    // FormatList().
    EXPECT_EQ(extensions.mid(0, outputs.size()), outputs);
}

// Only what follows the last dot of the last path part decides: "a.mp3.txt" is no audio file, and
// in "/dir.mp3/file" the dot belongs to the folder.
TEST(IsAudioFileName, ExtensionOfTheLastPathPartInAnyCase) {
    const struct {
        const char* name;
        bool audio;
    } cases[] = {
        {"a.mp3", true},          {"A.MP3", true},      {"b.FlAc", true},
        {"c.aiff", true},         {"c.Opus", true},     {"/music/x/file.m4b", true},
        {"song.1.wv", true},      {"x.txt", false},     {"mp3", false},
        {"a.mp3.txt", false},     {"a.mp33", false},    {"file.", false},
        {"/dir.mp3/file", false}, {"/dir.mp3/", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsAudioFileName(c.name), c.audio) << c.name;
}

TEST(AudioFileDialogFilter, EveryExtensionInLowerAndUpperCase) {
    const QStringList patterns = AudioFileDialogFilter().split(' ');
    // 21 extensions in two spellings make 42 patterns; a doubled blank would add an empty entry
    // and break the count.
    EXPECT_EQ(patterns.size(), 2 * InputExtensions().size());
    for (const QString& extension : InputExtensions()) {
        EXPECT_TRUE(patterns.contains("*." + extension)) << extension.toStdString();
        EXPECT_TRUE(patterns.contains("*." + extension.toUpper())) << extension.toStdString();
    }
    // Qt's dialog reads the patterns between the brackets, separated by blanks.
    EXPECT_FALSE(AudioFileDialogFilter().contains(QRegularExpression("[()]|  ")));
}

TEST(AudioFilePatterns, ScanFindsTheAudioFilesOnly) {
    const QString folder = MakeTestFolder("audio-mask");
    // "e.mp3x" shows that a pattern must match the extension to its end, and the mixed cases that
    // letter case is ignored.
    for (const char* name : {"a.OPUS", "b.m4b", "c.txt", "d.Aiff", "e.mp3x", "f.Au"})
        ASSERT_TRUE(WriteTestFile(folder + "/" + name, "data"));
    FolderScanRequest request;
    request.root = folder;
    request.patterns = PatternsForExtensions(InputExtensions());
    // Lists are compared, so the scan must also return the paths in this order.
    EXPECT_EQ(ScanFolder(request).files, (QStringList{folder + "/a.OPUS", folder + "/b.m4b",
                                                      folder + "/d.Aiff", folder + "/f.Au"}));
}

} // namespace
