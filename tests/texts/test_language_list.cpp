// The language list against a real folder: what counts as a language file,
// what its name is, and the order of the names.

#include "TestEnvironment.h"

#include "texts/LanguageList.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

TEST(FileTitle, IsTheNameWithoutFolderAndLastExtension) {
    // Only the part after the last slash counts and only its last extension goes: "/a.b/c" keeps
    // "c", since the dot belongs to the folder. ".ini" is all extension, so its title is empty.
    const struct {
        const char* path;
        const char* title;
    } cases[] = {
        {"English.ini", "English"},
        {"/opt/loudmill/Langs/My.Lang.ini", "My.Lang"},
        {"Langs/NoExtension", "NoExtension"},
        {"/a.b/c", "c"},
        {".Hidden.ini", ".Hidden"},
        {".ini", ""},
        {"/folder/", ""},
        // Ordinary characters of a file name here, not separators.
        {"Langs/De:CH.ini", "De:CH"},
        {"Langs/a\\b.ini", "a\\b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileTitle(QString::fromUtf8(c.path)), QString::fromUtf8(c.title)) << c.path;
}

TEST(ListLanguageNames, ListsIniFilesInNameOrder) {
    const QString folder = MakeTestFolder("Langs");
    for (const char* name : {"English.ini", "Deutsch.ini", "francais.ini", "My.Lang.ini",
                             ".Hidden.ini", "Upper.INI", "readme.txt", "ini", "Notes.ini.bak"}) {
        QFile file(folder + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Language]\n");
    }
    // Folders do not count even when their name ends in ".ini", neither directly nor through a
    // link. A link to a file is listed under its own name, "Link", and one whose target does not
    // exist is left out.
    ASSERT_TRUE(QDir(folder).mkdir("Sub.ini"));
    ASSERT_TRUE(QFile::link(folder + "/Sub.ini", folder + "/LinkToFolder.ini"));
    ASSERT_TRUE(QFile::link(folder + "/English.ini", folder + "/Link.ini"));
    ASSERT_TRUE(QFile::link(folder + "/Gone.ini", folder + "/Dangling.ini"));

    // "francais" stands between "English" and "Link", so the order ignores letter case; by
    // character code it would come last. "Upper.INI" shows that the extension ignores case too.
    const QStringList expected{".Hidden", "Deutsch", "English", "francais",
                               "Link",    "My.Lang", "Upper"};
    EXPECT_EQ(ListLanguageNames(folder), expected);
}

TEST(ListLanguageNames, MissingOrEmptyFolderGivesNoNames) {
    EXPECT_TRUE(ListLanguageNames(TestHome() + "/no-such-folder").isEmpty());
    EXPECT_TRUE(ListLanguageNames(MakeTestFolder("EmptyLangs")).isEmpty());
    EXPECT_TRUE(ListLanguageNames(QString()).isEmpty());
    // A file where the folder should be.
    QFile file(TestHome() + "/NotAFolder");
    // Opening for writing creates the file, so the path exists but is no folder.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_TRUE(ListLanguageNames(file.fileName()).isEmpty());
}

} // namespace
