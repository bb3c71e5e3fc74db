/*
 * Checks the shell helpers with a recording opener and a scripted folder picker in place of real
 * ones, so no browser or dialog is needed.
 */
#include "util/uShell.h"

#include "TestEnvironment.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

QStringList g_opened;

void RecordOpen(const QString& target) {
    g_opened << target;
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_opened.clear();
        SetUrlOpener(&RecordOpen);
    }
    // The replacements are installed globally and would otherwise stay in place for later tests.
    void TearDown() override {
        SetUrlOpener(nullptr);
        SetFolderPicker(nullptr);
    }
};

} // namespace

TEST_F(ShellTest, OpenUrlHandsTheAddressOver) {
    OpenUrl("https://example.org/page?a=1&b=2");
    EXPECT_EQ(g_opened, QStringList{"https://example.org/page?a=1&b=2"});
}

TEST_F(ShellTest, OpenFolderOnlyOpensExistingFolders) {
    const QString folder = MakeTestFolder("open me");
    OpenFolder(folder + "/missing");
    OpenFolder(QString());
    OpenFolder(folder);
    // The single entry also shows that the missing folder and the empty path opened nothing.
    EXPECT_EQ(g_opened, QStringList{folder});
}

TEST_F(ShellTest, BrowseForFolderUsesTheInstalledPicker) {
    SetFolderPicker([](const QString& title, QWidget*, QString& folder) {
        if (title == "cancel")
            return false;
        folder = "/chosen/folder";
        return true;
    });
    QString folder = "/before";
    EXPECT_FALSE(BrowseForFolder("cancel", nullptr, folder));
    // The picker returned false before assigning a folder, so the caller's earlier choice must
    // survive a cancel.
    EXPECT_EQ(folder, "/before");
    EXPECT_TRUE(BrowseForFolder("Output folder", nullptr, folder));
    EXPECT_EQ(folder, "/chosen/folder");
}
