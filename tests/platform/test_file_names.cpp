#include "platform/FileOperations.h"

#include <gtest/gtest.h>

// ---- FileNameWithoutExt ------------------------------------------------------

TEST(FileNameWithoutExt, DropsOnlyTheLastExtensionOfTheName) {
    const std::pair<QString, QString> cases[] = {
        {"/music/live.set.mp3", "live.set"},
        {"/music/track", "track"},
        {"/music/.mp3", ""},
        {"song.flac", "song"},
        {"/music.d/track", "track"}, // a dot in the folder is not an extension
        {"/music/a:b.wav", "a:b"},   // ":" is an ordinary character here
        {"/music/", ""},
        {"", ""},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(FileNameWithoutExt(path), name) << path.toStdString();
}
